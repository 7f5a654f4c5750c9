// The code picker window over a small code table: how it opens, the two search boxes and their keys,
// choosing with Enter, OK, a double click (headings refused) or going back, the help and the colours.
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QToolButton>
#include <QtTest>

#include "relationship/code_picker.h"
#include "relationship/ui/code_picker_window.h"
#include "shell/action_guard.h"
#include "shell/ui/dialog_service.h"
#include "support/scripted_dialog_service.h"

using namespace siops;

namespace {

// Six rows, each stored behind a first field of "1". The third column holds "N", is empty, or
// holds a value; the colour test treats the first two cases as headings.
MemTable codeTable() {
    MemTable t;
    t.defineFields(codeTableFields());
    const char* rows[][4] = {{"1100000000", "RECEITA TRIBUTÁRIA", "N", ""},
                             {"1110000000", "IMPOSTOS", "", ""},
                             {"1112020000", "Imposto Predial e Territorial Urbano", "#L1", "#C4"},
                             {"1112043100", "Imposto de Renda Retido", "#L2", "#C5"},
                             {"1113050000", "Imposto sobre Serviços", "#L3", "#C6"},
                             {"1721010200", "Cota-Parte do FPM", "#L4", "#C7"}};
    // Each row is passed as five strings in the field order that codeTableFields defines.
    for (const auto& r : rows)
        t.appendRow(
            {std::string("1"), std::string(r[0]), std::string(r[1]), std::string(r[2]), std::string(r[3])});
    return t;
}

struct Picker {
    // With the default prefix "11", five rows match: the four codes starting with 111 and
    // 1100000000. 1721010200 is filtered out.
    explicit Picker(const std::string& prefix = "11") {
        // The picker is fully set up before the window is built from it, so the window opens
        // already filtered and showing these texts.
        picker.setTable(codeTable());
        picker.setTitle("Lista de Códigos da Receita do SIOPS");
        picker.setCodePrefix(prefix);
        picker.setStatus("1112020000 - IPTU");
        window = std::make_unique<TFLista>(picker, dialogs, guard);
        window->show();
    }
    int rows() const { return window->DBGrid1->model()->rowCount(); }
    QRect cellRect(int row) const {
        // The rectangle of a row's column 1, used both as a click target and as the place where
        // colours are read.
        return window->DBGrid1->visualRect(window->DBGrid1->model()->index(row, 1));
    }
    QColor colour(int row) const {
        // Grabs the grid as it is painted, so the check covers the delegate's colours and not just
        // the model's.
        const QImage image = window->DBGrid1->viewport()->grab().toImage();
        const QRect r = cellRect(row);
        // The rectangle is in logical pixels and the image in device pixels, so the point is
        // scaled. The colour is sampled 4 pixels inside the cell's right edge, at mid-height.
        const qreal ratio = image.devicePixelRatio();
        return image.pixelColor(QPoint(int((r.right() - 4) * ratio), int(r.center().y() * ratio)));
    }

    CodePicker picker;
    ScriptedDialogService dialogs;
    // Declared after dialogs because it is built from it, and members are initialised in
    // declaration order.
    ActionGuard guard{dialogs};
    // Declared last so it is destroyed first, before the picker, dialogs and guard it was given.
    std::unique_ptr<TFLista> window;
};

}  // namespace

class PickerWindowTest : public QObject {
    Q_OBJECT
private slots:
    void opensFilteredWithTheCallersTexts() {
        Picker p;
        QCOMPARE(p.window->windowTitle(), QStringLiteral("LISTA"));
        QCOMPARE(p.window->size(), QSize(743, 457));
        QCOMPARE(p.window->pNome->text(), QStringLiteral("Lista de Códigos da Receita do SIOPS"));
        QCOMPARE(p.window->lblStatus->text(), QStringLiteral("1112020000 - IPTU"));
        QCOMPARE(p.window->edCodigo->text(), QStringLiteral("11"));
        // Five rows because of the "11" prefix; the first one starts as current.
        QCOMPARE(p.rows(), 5);
        QCOMPARE(p.window->DBGrid1->currentIndex().row(), 0);
        QCOMPARE(p.window->DBGrid1->model()->headerData(0, Qt::Horizontal).toString(),
                 QStringLiteral("Código"));
        QCOMPARE(p.window->DBGrid1->columnWidth(0), 96);
    }

    void codeBoxSearchesAsYouTypeDescriptionOnEnterOrPesquisa() {
        Picker p("");
        // An empty prefix shows all six rows.
        QCOMPARE(p.rows(), 6);
        QTest::keyClicks(p.window->edCodigo, QStringLiteral("111"));
        // "111" leaves 1110000000, 1112020000, 1112043100 and 1113050000. Adding "2" makes "1112",
        // which leaves the two codes starting with 1112.
        QCOMPARE(p.rows(), 4);
        QTest::keyClicks(p.window->edCodigo, QStringLiteral("2"));
        QCOMPARE(p.rows(), 2);

        p.window->edCodigo->clear();
        QTest::keyClicks(p.window->edPesquisa, QStringLiteral("imposto"));
        // The description box does not filter as you type; only Enter or "Pesquisa" applies it.
        QCOMPARE(p.rows(), 6);  // not yet
        QTest::keyClick(p.window->edPesquisa, Qt::Key_Return);
        // "imposto" matches regardless of case, so "IMPOSTOS" counts with the three "Imposto"
        // rows: four in all.
        QCOMPARE(p.rows(), 4);
        QVERIFY(p.window->isVisible());  // Enter in a box searches, it does not choose
        p.window->edPesquisa->setText(QStringLiteral("fpm"));
        QTest::mouseClick(p.window->BitPesquisar, Qt::LeftButton);
        QCOMPARE(p.rows(), 1);
        QCOMPARE(p.picker.currentCodigo(), "1721010200");

        // Typing in the code box searches with the description box as it stands, searched or not.
        p.window->edPesquisa->setText(QStringLiteral("predial"));
        // Code "1" together with "predial" leaves only IPTU. The description is applied here even
        // though it was set without Enter or "Pesquisa".
        QTest::keyClicks(p.window->edCodigo, QStringLiteral("1"));
        QCOMPARE(p.rows(), 1);
        QCOMPARE(p.picker.currentCodigo(), "1112020000");

        p.window->activateWindow();
        p.window->edPesquisa->setFocus();
        // Down in the description box moves focus into the grid.
        QTest::keyClick(p.window->edPesquisa, Qt::Key_Down);
        QTRY_VERIFY(p.window->DBGrid1->hasFocus() || QApplication::focusWidget() == p.window->DBGrid1);
    }

    void aDoubleClickOnAHeadingIsRefusedEnterAndOkChooseAnyRow() {
        Picker p;
        QCOMPARE(p.picker.codigoAt(1), "1110000000");
        // Row 1 is IMPOSTOS, whose third column is empty. It is clicked first so that it becomes
        // current before the double click.
        QTest::mouseClick(p.window->DBGrid1->viewport(), Qt::LeftButton, {}, p.cellRect(1).center());
        QTest::mouseDClick(p.window->DBGrid1->viewport(), Qt::LeftButton, {}, p.cellRect(1).center());
        QCOMPARE(p.dialogs.messageTexts(),
                 std::vector<std::string>{"A Conta Relacionada Não Pode Ser Título!"});
        QVERIFY(p.window->isVisible());
        // The refused heading stays current, and the window stays open.
        QCOMPARE(p.picker.currentCodigo(), "1110000000");

        QTest::mouseClick(p.window->DBGrid1->viewport(), Qt::LeftButton, {}, p.cellRect(3).center());
        QTest::mouseDClick(p.window->DBGrid1->viewport(), Qt::LeftButton, {}, p.cellRect(3).center());
        QVERIFY(!p.window->isVisible());
        QCOMPARE(p.window->result(), int(QDialog::Accepted));
        // Row 3 has a value in its third column, so the double click chooses it and accepts.
        QCOMPARE(p.picker.currentCodigo(), "1112043100");

        Picker enter;
        // Row 0 has "N" in its third column, yet Enter still accepts it.
        enter.window->DBGrid1->setCurrentIndex(enter.window->DBGrid1->model()->index(0, 0));
        QTest::keyClick(enter.window->DBGrid1, Qt::Key_Return);  // Enter does not test the TAG
        QCOMPARE(enter.window->result(), int(QDialog::Accepted));
        QCOMPARE(enter.picker.currentCodigo(), "1100000000");

        Picker back;
        // A fresh Picker for each case, so each result comes from a window that has not yet
        // closed.
        QTest::mouseClick(back.window->btncancelar, Qt::LeftButton);
        QCOMPARE(back.window->result(), int(QDialog::Rejected));
        Picker esc;
        QTest::keyClick(esc.window.get(), Qt::Key_Escape);
        QVERIFY(!esc.window->isVisible());
        QCOMPARE(esc.window->result(), int(QDialog::Rejected));
        Picker ok;
        QTest::mouseClick(ok.window->btnOK, Qt::LeftButton);
        QCOMPARE(ok.window->result(), int(QDialog::Accepted));
    }

    void helpButtonShowsTheHelpMessage() {
        Picker p;
        QTest::mouseClick(p.window->spHelp, Qt::LeftButton);
        // Exactly one message, with the caption checked and the text checked by its start.
        QCOMPARE(p.dialogs.messages().size(), 1u);
        QCOMPARE(p.dialogs.messages()[0].caption, std::string("ATENÇÃO"));
        QVERIFY(p.dialogs.messages()[0].text.rfind("Atulize o Arquivo XML", 0) == 0);
    }

    void headingsHaveTheirColourAndTheSelectionIsOrange() {
        Picker p;
        // The colours can only be grabbed once the window has really been painted on screen.
        QVERIFY(QTest::qWaitForWindowExposed(p.window.get()));
        // Row 2 is made current, so it shows the selection colour instead of its own.
        p.window->DBGrid1->setCurrentIndex(p.window->DBGrid1->model()->index(2, 0));
        QCOMPARE(p.colour(0), QColor(106, 181, 181));  // CHAVE "N"
        QCOMPARE(p.colour(1), QColor(106, 181, 181));  // CHAVE empty
        QCOMPARE(p.colour(2), QColor(255, 182, 108));  // selected
        // Rows alternate between two colours by record number, which is the row index plus one.
        QCOMPARE(p.colour(3), QColor(249, 249, 247));  // record 4: even
        QCOMPARE(p.colour(4), QColor(218, 218, 197));  // record 5: odd
    }
};

// Creates the application object and runs the private slots in order.
QTEST_MAIN(PickerWindowTest)
#include "test_picker_window.moc"
