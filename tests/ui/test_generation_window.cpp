// The generation window on a demo installation: its settings, pickers, check boxes, the bimester
// list, the refusals and full runs on the worker thread (status rows, files, report).
#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QToolButton>
#include <QtTest>
#include <filesystem>

#include "bimonthly/messages.h"
#include "bimonthly/ui/generation_window.h"
#include "bimonthly/ui/report_preview.h"
#include "collector/ui/status_list.h"
#include "fixtures/demo_installation.h"
#include "shell/action_guard.h"
#include "shell/data_module.h"
#include "shell/ui/dialog_service.h"
#include "shell/ui/entity_search.h"
#include "support/demo_copy.h"
#include "support/generation_window_harness.h"
#include "support/scripted_dialog_service.h"
#include "support/test_support.h"

using namespace siops;
namespace fs = std::filesystem;

namespace {

using Window = test::GenerationWindowHarness;

// Collects the names of the entries directly inside folder and sorts them, so a comparison with an
// expected list does not depend on the order the directory iterator yields; an empty folder gives
// an empty vector, and a folder that does not exist makes the iterator throw.
std::vector<std::string> filesIn(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace

// Every slot builds its own harness window over the one demo installation held by the test object,
// so settings saved, history written and output folders made by one slot are still there for later
// slots; a slot that depends on them clears them first.
class GenerationWindowTest : public QObject {
    Q_OBJECT

    // Made with the test object, after the application.
    test::DemoInstallation inst_;
    // Counter behind freshFolder, raised before use, so no two output folders share a name.
    int outputs_ = 0;

    // Makes and returns a new output folder ending in "/": the first call gives root + "out1/",
    // the second root + "out2/". Starting empty, it lets filesIn show exactly what one run wrote
    // there.
    std::string freshFolder() {
        const std::string folder = inst_.root() + "out" + std::to_string(++outputs_) + "/";
        fs::create_directories(folder);
        return folder;
    }

private slots:
    // The window as first opened: six bimesters with none chosen (index -1, so the placeholder
    // shows), both export kinds ticked, printing off, and the status list's four column headings.
    void showsEveryControlWithItsCaption() {
        Window w;
        QCOMPARE(w.window->cboReferencia->count(), 6);
        QCOMPARE(w.window->cboReferencia->itemText(0), QStringLiteral("1º Bimestre (Janeiro -  Fevereiro)"));
        QCOMPARE(w.window->cboReferencia->currentIndex(), -1);
        QCOMPARE(w.window->cboReferencia->placeholderText(), QStringLiteral(" <Escolha o Mês>"));
        // The captions as they stand, each with its Alt+letter.
        QCOMPARE(w.window->chReceitas->text(), QStringLiteral("Exportar &Receitas"));
        QCOMPARE(w.window->chDespesas->text(), QStringLiteral("Exportar &Despesas"));
        QCOMPARE(w.window->CheckRel->text(), QStringLiteral("&Imprimir Relatórios"));
        QVERIFY(w.window->chReceitas->isChecked() && w.window->chDespesas->isChecked());
        QVERIFY(!w.window->CheckRel->isChecked());
        QCOMPARE(w.window->btnGeraArq->text(), QStringLiteral("&Gerar Arquivos"));
        // Being the default button is what lets Enter in a typed field start a run, which
        // altLettersReachEveryFieldAndEnterGenerates relies on.
        QVERIFY(w.window->btnGeraArq->isDefault());
        QCOMPARE(w.window->BitHelp->toolTip(), QStringLiteral("Qual valor preencher?"));
        QCOMPARE(
            w.window->Label1->text(),
            QStringLiteral("* - Deixe o campo entidade sem preencher para Exportar os Dados Consolidados."));
        QStringList headers;
        for (int c = 0; c < 4; ++c) headers << w.window->lstStatus->headerItem()->text(c);
        QCOMPARE(headers, QStringList({QStringLiteral("Arquivo Gerado"), QStringLiteral("Ocorrência"),
                                       QStringLiteral("Data"), QStringLiteral("Erros")}));
    }

    // Two windows in turn: the first saves its fields through a successful run and is destroyed,
    // then a new one must show them back.
    void settingsComeBackWhenTheWindowIsOpenedAgain() {
        const std::string folder = freshFolder();
        {
            Window w;
            w.window->cboReferencia->setCurrentIndex(0);
            w.window->edEmpresa->setText(QStringLiteral("2"));
            w.window->lblNome->setText(QStringLiteral("FUNDO MUNICIPAL DE SAÚDE"));
            w.window->edCaminho->setText(QString::fromStdString(inst_.root() + "missing/folder/"));
            w.window->edIBGE->setText(QStringLiteral("221100"));
            w.window->edVersao->setText(QStringLiteral("3.1.2"));
            QVERIFY(w.run());
            // A folder that does not exist is refused before anything is saved, and the folder field
            // gets the focus.
            const auto texts = w.dialogs.messageTexts();
            QCOMPARE(texts.size(), size_t(1));
            // The reported path drops the final "/": the field held root + "missing/folder/", and
            // the message ends with root + "missing/folder".
            QCOMPARE(texts[0], std::string(msg::kOutputFolderMissing) + inst_.root() + "missing/folder");
            QVERIFY(w.window->btnGeraArq->isEnabled());
            QCOMPARE(w.window->focusWidget(), w.window->edCaminho);
            // Typed without its final "/", the folder is the folder meant, and saved so.
            w.window->edCaminho->setText(QString::fromStdString(folder.substr(0, folder.size() - 1)));
            QVERIFY(w.run());
            QVERIFY(fs::exists(folder + "EXP_18_M221100_1612312_Despesa.IMPT"));  // a health fund: no revenue
        }
        // Built after the first window is gone, so every value here can only come from the saved
        // settings; the folder reads back with its "/" restored.
        Window again;
        QCOMPARE(again.window->edEmpresa->text(), QStringLiteral("2"));
        QCOMPARE(again.window->lblNome->text(), QStringLiteral("FUNDO MUNICIPAL DE SAÚDE"));
        QCOMPARE(again.window->edCaminho->text(), QString::fromStdString(folder));
        QCOMPARE(again.window->edIBGE->text(), QStringLiteral("221100"));
        QCOMPARE(again.window->edVersao->text(), QStringLiteral("3.1.2"));
        QCOMPARE(again.window->cboReferencia->currentIndex(), -1);  // the bimester is not a setting
    }

    // The entity search is scripted three times through queueDialog; each callback works the
    // TFrmPesquisaEmpresa and returns its result as the dialog's exit code.
    void entitySearchOkTakesTheRowCancelKeepsTheFields() {
        Window w;
        // OK on the second row (by name).
        w.dialogs.queueDialog([](QDialog& d) {
            auto& search = static_cast<TFrmPesquisaEmpresa&>(d);
            search.grid->selectRow(1);
            search.btnOk->click();
            return d.result();
        });
        w.window->btnEntidade->click();
        // The grid lists entities by name, so the entity expected at row 1 is found by sorting the
        // model's entities the same way.
        auto byName = inst_.model.current.entities;
        std::sort(byName.begin(), byName.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
        QCOMPARE(w.window->edEmpresa->text(), QString::number(byName[1].number));
        QCOMPARE(w.window->lblNome->text(), QString::fromStdString(byName[1].name));

        // Cancel after moving the selection.
        w.window->edEmpresa->setText(QStringLiteral("7"));
        w.window->lblNome->setText(QStringLiteral("X"));
        w.dialogs.queueDialog([](QDialog& d) {
            auto& search = static_cast<TFrmPesquisaEmpresa&>(d);
            search.grid->selectRow(2);
            search.btnCancela->click();
            return d.result();
        });
        w.window->btnEntidade->click();
        QCOMPARE(w.window->edEmpresa->text(), QStringLiteral("7"));
        QCOMPARE(w.window->lblNome->text(), QStringLiteral("X"));
        // Cancel also hands the focus back to the entity number field.
        QCOMPARE(w.window->focusWidget(), w.window->edEmpresa);

        // A double click on a row does what OK does.
        w.dialogs.queueDialog([](QDialog& d) {
            auto& search = static_cast<TFrmPesquisaEmpresa&>(d);
            // The first click selects row 0 through the centre of its column-1 cell; the double
            // click on the same point then accepts it, with OK never pressed.
            const QRect cell = search.grid->visualRect(search.grid->model()->index(0, 1));
            QTest::mouseClick(search.grid->viewport(), Qt::LeftButton, {}, cell.center());
            QTest::mouseDClick(search.grid->viewport(), Qt::LeftButton, {}, cell.center());
            return d.result();
        });
        w.window->btnEntidade->click();
        QCOMPARE(w.window->edEmpresa->text(), QString::number(byName[0].number));
        // Three dialogs shown and no message at all: none of the three ways raised an error.
        QCOMPARE(w.dialogs.dialogs().size(), size_t(3));
        QVERIFY(w.dialogs.messages().empty());
    }

    // Leaving the entity field names the entity typed by hand, or clears the name when there is
    // none with that number (or no number at all).
    void leavingTheEntityFieldLooksItsNameUp() {
        Window w;
        // at(1) needs the demo model to hold at least two entities, and throws otherwise.
        const auto& entity = inst_.model.current.entities.at(1);
        // For each case a stale name is put in the label before edEmpresaExit is called directly.
        // Blank, unknown (99) and non-numeric entries must clear the name, and spaces around a
        // real number are ignored.
        const struct {
            QString typed;
            QString name;
        } cases[] = {
            {QStringLiteral("  "), QString()},
            {QString::number(entity.number), QString::fromStdString(entity.name)},
            {QStringLiteral(" %1 ").arg(entity.number), QString::fromStdString(entity.name)},
            {QStringLiteral("99"), QString()},
            {QStringLiteral("abc"), QString()},
        };
        for (const auto& c : cases) {
            w.window->edEmpresa->setText(c.typed);
            w.window->lblNome->setText(QStringLiteral("NOME ANTERIOR"));
            w.window->edEmpresaExit();
            QCOMPARE(w.window->lblNome->text(), c.name);
        }
        QVERIFY(w.dialogs.messages().empty());
    }

    // Ticking "Imprimir Relatórios" ticks Despesas again although it had just been unticked, and
    // locks both kind boxes; unticking it unlocks them but leaves both ticked.
    void printingChecksAndLocksBothKindsUntilUnchecked() {
        Window w;
        w.window->chDespesas->setChecked(false);
        w.window->CheckRel->setChecked(true);
        QVERIFY(w.window->chReceitas->isChecked() && w.window->chDespesas->isChecked());
        QVERIFY(!w.window->chReceitas->isEnabled() && !w.window->chDespesas->isEnabled());
        w.window->CheckRel->setChecked(false);
        QVERIFY(w.window->chReceitas->isChecked() && w.window->chDespesas->isChecked());
        QVERIFY(w.window->chReceitas->isEnabled() && w.window->chDespesas->isEnabled());
    }

    // With no kind of file ticked the run is refused before anything is saved, with the focus on the
    // first box.
    void nothingTickedIsRefused() {
        Window w;
        const std::string folder = freshFolder();
        w.fill(1, folder);
        w.window->chReceitas->setChecked(false);
        w.window->chDespesas->setChecked(false);
        // Removed first, so that its absence afterwards shows the refusal came before any setting
        // was saved.
        fs::remove(inst_.data() + "SIOPSNUVA.INI");
        QVERIFY(w.run());
        QCOMPARE(w.dialogs.messageTexts(), std::vector<std::string>{msg::kChooseKinds});
        QCOMPARE(w.window->focusWidget(), static_cast<QWidget*>(w.window->chReceitas));
        QVERIFY(filesIn(folder).empty());
        QVERIFY(!fs::exists(inst_.data() + "SIOPSNUVA.INI"));
        // Still hidden because no run took place.
        QVERIFY(w.window->lblConferencia->isHidden());
    }

    // Every field and button has its Alt+letter (a group's letter goes to its first field), and Enter
    // in a typed field presses "Gerar Arquivos", the default button.
    // After a run, under the conferência's line: what changed since the run before it of the same
    // bimester and entity, the history naming the user that started the program.
    void aRunEndsWithTheHistoryLine() {
        Window w;
        // The name recorded in every history entry's manifesto.json, checked below.
        w.window->setLaunchingUser("maria");
        const std::string folder = freshFolder();
        const std::string history = inst_.data() + "HISTORICO_SIOPS/";
        fs::remove_all(history);  // another test's runs
        w.fill(2, folder);
        QVERIFY(w.window->lblHistorico->isHidden());
        QVERIFY(w.run());
        QVERIFY(!w.window->lblHistorico->isHidden());
        // The first run of bimester 2 for this entity has nothing earlier to compare with.
        QCOMPARE(w.window->lblHistorico->text(), QStringLiteral("Primeira geração deste bimestre"));
        // An identical second run changes nothing; only the start of the text is checked, because
        // the parenthesis that follows varies.
        QVERIFY(w.run());
        QVERIFY2(w.window->lblHistorico->text().startsWith(
                     QStringLiteral("Nenhuma mudança desde a geração anterior (")),
                 qPrintable(w.window->lblHistorico->text()));
        // One history folder per run: two runs must leave exactly two entries, each naming
        // "maria".
        int entries = 0;
        for (const auto& e : fs::directory_iterator(history)) {
            ++entries;
            QVERIFY(test::readFile(e.path() / "manifesto.json").find("\"usuario\": \"maria\"") !=
                    std::string::npos);
        }
        QCOMPARE(entries, 2);
    }

    void altLettersReachEveryFieldAndEnterGenerates() {
        Window w;
        w.window->activateWindow();
        // Keyboard shortcuts only reach an active window, so the test waits until the window is
        // actually activated.
        QVERIFY(QTest::qWaitForWindowActive(w.window.data()));
        // Each Alt+letter paired with the widget that must take the focus; for a labelled group
        // the letter lands on its first field.
        const std::pair<Qt::Key, QWidget*> keys[] = {
            {Qt::Key_S, w.window->cboReferencia}, {Qt::Key_A, w.window->edCaminho},
            {Qt::Key_E, w.window->edEmpresa},     {Qt::Key_M, w.window->edIBGE},
            {Qt::Key_V, w.window->edVersao},      {Qt::Key_R, w.window->chReceitas},
            {Qt::Key_D, w.window->chDespesas},    {Qt::Key_I, w.window->CheckRel}};
        for (const auto& [key, widget] : keys) {
            QTest::keyClick(w.window.data(), key, Qt::AltModifier);
            // QTRY_COMPARE retries, because the focus can move only after the key event has been
            // processed.
            QTRY_COMPARE(QApplication::focusWidget(), widget);
        }
        // The boxes are set back to both kinds ticked and printing off, whatever the Alt+letters
        // on them left behind, so the runs below export without a report.
        w.window->CheckRel->setChecked(false);
        w.window->chReceitas->setChecked(true);
        w.window->chDespesas->setChecked(true);

        // Alt+G and Enter generate.
        w.fill(1, freshFolder());
        QSignalSpy done(w.window.data(), &TfrmGerarBimestral::runCompleted);
        QTest::keyClick(w.window.data(), Qt::Key_G, Qt::AltModifier);
        // count() == 1 covers a run that finished before the wait began; otherwise up to 120 s is
        // allowed for it.
        QVERIFY(done.count() == 1 || done.wait(120000));
        w.window->edIBGE->setFocus();
        // Return in a line edit presses the default button, starting the second run.
        QTest::keyClick(w.window->edIBGE, Qt::Key_Return);
        QVERIFY(done.count() == 2 || done.wait(120000));
        QCOMPARE(w.dialogs.messageTexts(), (std::vector<std::string>{"Arquivos Gerados Com Sucesso!",
                                                                     "Arquivos Gerados Com Sucesso!"}));
    }

    // Alt+Down or F4 opens the list, and Enter on an item picks it; Esc closes it unchanged.
    void theBimesterListOpensFromTheKeyboard() {
        Window w;
        w.window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w.window.data()));
        QComboBox* list = w.window->cboReferencia;
        // Both ways of opening the popup are tried, and Esc must close it with no bimester chosen.
        for (const QKeyCombination open :
             {QKeyCombination(Qt::AltModifier, Qt::Key_Down), QKeyCombination(Qt::Key_F4)}) {
            list->setFocus();
            QTest::keyClick(list, open.key(), open.keyboardModifiers());
            QTRY_VERIFY(list->view()->isVisible());
            QTest::keyClick(list->view(), Qt::Key_Escape);
            QTRY_VERIFY(!list->view()->isVisible());
            QCOMPARE(list->currentIndex(), -1);
        }
        QTest::keyClick(list, Qt::Key_F4);
        QTRY_VERIFY(list->view()->isVisible());
        // Moving the view's current row only highlights the item; the combo's index becomes 2 only
        // after Return.
        list->view()->setCurrentIndex(list->model()->index(2, 0));
        QTest::keyClick(list->view(), Qt::Key_Return);
        QTRY_VERIFY(!list->view()->isVisible());
        QCOMPARE(list->currentIndex(), 2);
    }

    // Arrow keys, End, a digit, Return and a wheel step sent to the closed list all leave it at
    // -1: only a pick from the opened list sets a bimester.
    void onlyAPickChangesTheBimester() {
        Window w;
        for (Qt::Key key : {Qt::Key_Down, Qt::Key_Up, Qt::Key_End, Qt::Key_2, Qt::Key_Return})
            QTest::keyClick(w.window->cboReferencia, key);
        QCOMPARE(w.window->cboReferencia->currentIndex(), -1);
        // One wheel notch (angle delta -120) at a point inside the combo.
        QWheelEvent wheel(QPointF(5, 5), QPointF(5, 5), QPoint(), QPoint(0, -120), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(w.window->cboReferencia, &wheel);
        QCOMPARE(w.window->cboReferencia->currentIndex(), -1);
    }

    void folderPickerAddsTheSeparator() {
        Window w;
        w.window->edCaminho->setText(QStringLiteral("antes"));
        // A cancelled picker (nullopt) leaves the typed text untouched.
        w.dialogs.queueFolder(std::nullopt);  // cancelled
        w.window->btnAbrir->click();
        QCOMPARE(w.window->edCaminho->text(), QStringLiteral("antes"));
        w.dialogs.queueFolder(std::string("/srv/siops"));
        w.window->btnAbrir->click();
        // The chosen path gets the platform separator appended: "/srv/siops" becomes "/srv/siops/"
        // on Unix.
        QCOMPARE(w.window->edCaminho->text(), QStringLiteral("/srv/siops") + QDir::separator());
        // Both picker calls are recorded with their kind and title, the cancelled one included.
        QCOMPARE(w.dialogs.pickers(), std::vector<std::string>(2, "folder|Selecione o Diretório"));
    }

    void helpButtonShowsTheHelpPicture() {
        Window w;
        w.window->BitHelp->click();
        QCOMPARE(w.dialogs.dialogs(), std::vector<std::string>{"frmHelp"});
    }

    void refusalsShowTheirMessageAndFocusTheirField_data() {
        QTest::addColumn<int>("bimester");  // 0: none chosen
        QTest::addColumn<QString>("ibge");
        QTest::addColumn<QString>("version");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("field");
        QTest::newRow("no bimester") << 0 << "221100"
                                     << "3.1.2"
                                     << "Escolha o Bimestre de Referência !"
                                     << "cboReferencia";
        // Both fields are bad, yet only the municipality message appears, with the focus on
        // edIBGE, because the checks stop at the first failure.
        QTest::newRow("municipality and version empty: only the first")
            << 1 << " "
            << ""
            << "Informe o Código do Municípo, Antes de Gerar o Arquivo!"
            << "edIBGE";
        QTest::newRow("version without digits")
            << 1 << "221100"
            << "v."
            << "Informe o Número da Versão do Coletor do SIOPS, Antes de Gerar o Arquivo!"
            << "edVersao";
        // A seven-digit code is refused with the text built by msg::municipalityCodeForm for it.
        QTest::newRow("municipality code with its check digit")
            << 1 << "2211001"
            << "3.1.2" << QString::fromStdString(msg::municipalityCodeForm("2211001")) << "edIBGE";
    }
    void refusalsShowTheirMessageAndFocusTheirField() {
        QFETCH(int, bimester);
        QFETCH(QString, ibge);
        QFETCH(QString, version);
        QFETCH(QString, message);
        QFETCH(QString, field);
        Window w;
        const std::string folder = freshFolder();
        // fill needs a real bimester, so 1 stands in for 0 and the index is then set to bimester -
        // 1; for the "no bimester" row that is -1, which clears the choice.
        w.fill(std::max(bimester, 1), folder);
        w.window->cboReferencia->setCurrentIndex(bimester - 1);
        w.window->edIBGE->setText(ibge);
        w.window->edVersao->setText(version);
        QVERIFY(w.run());
        QCOMPARE(w.dialogs.messageTexts(), std::vector<std::string>{message.toStdString()});
        QCOMPARE(w.dialogs.messages()[0].caption, std::string("Atenção"));
        // Compared by objectName, since the column holds the name of the field expected to take
        // the focus.
        QCOMPARE(w.window->focusWidget()->objectName(), field);
        // Nothing is written and the button is enabled again, so the user can correct the field
        // and retry.
        QVERIFY(filesIn(folder).empty());
        QVERIFY(w.window->btnGeraArq->isEnabled());
    }

    void sixthBimesterFillsTheStatusListAndWritesTheFiles() {
        Window w;
        const std::string folder = freshFolder();
        w.fill(6, folder);
        QSignalSpy running(w.window.data(), &TfrmGerarBimestral::runningChanged);
        QSignalSpy done(w.window.data(), &TfrmGerarBimestral::runCompleted);
        w.window->btnGeraArq->click();
        // The run goes on a worker: the window answers and its inputs wait.
        QVERIFY(w.window->running());
        QVERIFY(!w.window->btnGeraArq->isEnabled());
        QVERIFY(!w.window->edIBGE->isEnabled());
        QVERIFY(!w.window->close());    // a running window does not close: it says to wait
        w.window->btnGeraArq->click();  // no second run inside the first
        // While a pass's query runs the part bar is busy (no percentage standing at 0 %).
        QTRY_VERIFY_WITH_TIMEOUT(w.window->GParte->maximum() == 0 || done.count() > 0, 60000);
        QVERIFY(done.count() > 0 || done.wait(120000));
        QCOMPARE(done.count(), 1);
        QCOMPARE(done.at(0).at(0).toInt(), static_cast<int>(RunOutcome::Success));
        // runningChanged fires twice, once when the run starts and once when it ends.
        QCOMPARE(running.count(), 2);

        // Exactly one wait message comes before the success message, although both the close and
        // the second click happened during the run.
        QCOMPARE(w.dialogs.messageTexts(),
                 (std::vector<std::string>{"Aguarde o fim da geração", "Arquivos Gerados Com Sucesso!"}));
        // For the sixth bimester each kind has two dataset rows, one for 2016 and one for 2017,
        // and the three file rows come only after all of them.
        QCOMPARE(w.rowTexts(),
                 QStringList(
                     {QStringLiteral("Receita da Administração Direta - Bimestral - Exercicio 2016|1"),
                      QStringLiteral("Receita da Administração Direta - Exercicio 2017|1"),
                      QStringLiteral("Despeas da Administração Direta - Bimestral - Exercicio 2016|1"),
                      QStringLiteral("Despeas da Administração Direta - Exercicio 2017|1"),
                      QStringLiteral(
                          "Despeas da Administração Direta - Por SubFunção - Bimestral - Exercicio 2016|1"),
                      QStringLiteral("Despeas da Administração Direta - Por SubFunção - Exercicio 2017|1"),
                      // Then the files, once all of them are put in place.
                      QString::fromStdString("Arquivo gravado: " + folder +
                                             "EXP_17_M221100_1602312_Receita.IMPT|1"),
                      QString::fromStdString("Arquivo gravado: " + folder +
                                             "EXP_18_M221100_1602312_Despesa.IMPT|1"),
                      QString::fromStdString("Arquivo gravado: " + folder +
                                             "EXP_19_M221100_1602312_SubFunc.IMPT|1")}));
        QTreeWidgetItem* first = w.window->lstStatus->topLevelItem(0);
        // The first row has a positive count in column 1, today's date as dd/MM/yyyy in column 2,
        // and zero errors in column 3.
        QVERIFY(first->text(1).toInt() > 0);
        QCOMPARE(first->text(2), QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy")));
        QCOMPARE(first->text(3), QStringLiteral("0"));
        QCOMPARE(filesIn(folder), (std::vector<std::string>{"EXP_17_M221100_1602312_Receita.IMPT",
                                                            "EXP_18_M221100_1602312_Despesa.IMPT",
                                                            "EXP_19_M221100_1602312_SubFunc.IMPT"}));
        // The frame is reset and the window answers again.
        QCOMPARE(w.window->GParte->value(), 0);
        QVERIFY(w.window->GParte->maximum() > 0);  // no longer busy
        QCOMPARE(w.window->GTodos->value(), 0);
        QCOMPARE(w.window->lblStatus->text(), QString());
        QVERIFY(w.window->btnGeraArq->isEnabled() && w.window->edIBGE->isEnabled());
        QVERIFY(w.window->chReceitas->isEnabled() && w.window->chDespesas->isEnabled());
        QCOMPARE(w.dialogs.waits(), 2);  // the two pre-checks
        // Zero depth means every wait opened during the run was closed again.
        QCOMPARE(w.dialogs.waitDepth(), 0);
    }

    void printingRunShowsTheReportOfTheThreeDatasets() {
        Window w;
        const std::string folder = freshFolder();
        w.fill(1, folder);
        w.window->CheckRel->setChecked(true);
        QStringList titles;
        int rows = 0;
        QString statusWhileShown = QStringLiteral("(not shown)");
        // The preview is scripted: it notes the status text while shown, records every section
        // title, and adds up rows for the first three sections only, leaving out the conferência.
        w.dialogs.queueDialog([&](QDialog& d) {
            auto& preview = static_cast<ReportPreviewWindow&>(d);
            // "Montando o relatório..." was for the wait before it; the preview shown, it goes.
            statusWhileShown = w.window->lblStatus->text();
            for (const auto& s : preview.report().sections) {
                titles << QString::fromStdString(s.title);
                if (titles.size() <= 3) rows += static_cast<int>(s.rows.size());
            }
            return int(QDialog::Accepted);
        });
        QVERIFY(w.run());
        QCOMPARE(w.dialogs.messageTexts(), std::vector<std::string>{"Arquivos Gerados Com Sucesso!"});
        QCOMPARE(w.dialogs.dialogs(), std::vector<std::string>{"reportPreviewWindow"});
        QCOMPARE(statusWhileShown, QString());
        // The three sections, each ending with its totals row, and the conferência last.
        QCOMPARE(titles,
                 QStringList({QStringLiteral("RECEITA "), QStringLiteral("DESPESA"),
                              QStringLiteral("DESPESA POR SUBFUNÇÃO"), QStringLiteral("CONFERÊNCIA")}));
        const GenerationRun& run = w.window->generation();
        // Each of the three sections holds its dataset's rows plus one totals row, hence the + 3:
        // datasets of 10, 8 and 5 rows would give 26.
        QCOMPARE(rows, static_cast<int>(run.cdsGERAR_REC.rowCount() + run.cdsGERAR_DES.rowCount() +
                                        run.cdsGERAR_DES_SUB.rowCount() + 3));
        QVERIFY(rows > 0);
    }

    void printingRunWithoutDataSaysSoInsteadOfTheReport() {
        Window w;
        const std::string folder = freshFolder();
        w.fill(1, folder);
        // The empty name label and the number 99 go to the run unchecked; 99 matches no entity,
        // which the messages below name.
        w.window->edEmpresa->setText(QStringLiteral("99"));  // an entity without any figure
        w.window->CheckRel->setChecked(true);
        QVERIFY(w.run());
        // No success without a file: the run says that the entity had nothing, then that there is
        // nothing to print.
        QCOMPARE(w.dialogs.messageTexts(),
                 (std::vector<std::string>{"Nenhum arquivo gerado: a entidade 99 não tem dados no bimestre.",
                                           "Não existe dados a ser impressos!"}));
        QVERIFY(w.dialogs.dialogs().empty());
        QVERIFY(filesIn(folder).empty());
        for (int i = 0; i < w.window->lstStatus->topLevelItemCount(); ++i) {
            // Every status row is marked NothingFound, and column 1 stays empty because no
            // sub-items were added.
            QCOMPARE(w.window->lstStatus->rowState(i), StatusState::NothingFound);
            QCOMPARE(w.window->lstStatus->topLevelItem(i)->text(1), QString());  // no sub-items
        }
    }
};

// QTEST_MAIN creates the application before the test object, which the DemoInstallation member
// needs, as its comment says.
QTEST_MAIN(GenerationWindowTest)
#include "test_generation_window.moc"
