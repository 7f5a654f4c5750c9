// The history of generations from the generation window, on a demo installation: "Histórico" lists
// the kept runs of the bimester and entity, compares two (or one with the files its folder holds),
// saves the comparison, restores a run's files; by keyboard alone; and the report's section of
// changes when its box is ticked.
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QPdfDocument>
#include <QPdfSelection>
#include <QPushButton>
#include <QTreeWidget>
#include <QtTest>
#include <filesystem>
#include <map>

#include "bimonthly/history/messages.h"
#include "bimonthly/messages.h"
#include "bimonthly/ui/generation_window.h"
#include "bimonthly/ui/history_window.h"
#include "bimonthly/ui/messages.h"
#include "bimonthly/ui/report_preview.h"
#include "collector/formatting.h"
#include "shell/ui/accessible_names.h"
#include "support/demo_copy.h"
#include "support/generation_window_harness.h"
#include "support/test_support.h"

using namespace siops;
namespace fs = std::filesystem;

namespace {

using Window = test::GenerationWindowHarness;

const char* const kRevenueFile = "EXP_17_M221100_1602312_Receita.IMPT";

// 1.000,00 more on the first posting of the first revenue code with figures; the code.
std::string addToAPosting(Tdm& dm, const std::string& revenueFile) {
    for (const auto& [code, text] : test::collectorLinesByCode(revenueFile)) {
        if (text.find("V14:[>0,00<]") != std::string::npos) continue;  // nothing collected
        test::execute(dm,
                      "UPDATE RECLAN SET VALOR = VALOR + 1000 WHERE ID = (SELECT MIN(L.ID) FROM RECLAN L "
                      "JOIN RECDIS R ON R.FICHA = L.FICHA WHERE R.CONTA_SIOPS_2016 = ?)",
                      {{"", SO_NUMEROS(code)}});
        return code;
    }
    return {};
}

QTreeWidgetItem* childNamed(QTreeWidgetItem* parent, const QString& text) {
    for (int i = 0; parent && i < parent->childCount(); ++i)
        if (parent->child(i)->text(0) == text) return parent->child(i);
    return nullptr;
}

}  // namespace

class HistoryWindowTest : public QObject {
    Q_OBJECT

    test::DemoInstallation inst_;
    int outputs_ = 0;

    std::string freshFolder() {
        const std::string folder = inst_.root() + "out" + std::to_string(++outputs_) + "/";
        fs::create_directories(folder);
        return folder;
    }
    std::string history() const { return inst_.data() + "HISTORICO_SIOPS/"; }

private slots:
    void init() { fs::remove_all(history()); }  // each test's runs of its own

    // Two 6th-bimester runs with a posting changed between them: "Histórico" → the two chosen →
    // "Comparar" → saved as CSV, PDF and spreadsheet; a run's files restored byte for byte; one run
    // against the files its folder holds.
    void twoRunsComparedSavedAndRestored() {
        Window w;
        w.window->setLaunchingUser("maria");
        const std::string folder = freshFolder();
        w.fill(6, folder);
        QVERIFY(w.run());
        const std::string before = test::readFile(folder + kRevenueFile);
        const std::string code = addToAPosting(w.dm, before);
        QVERIFY(!code.empty());
        QVERIFY(w.run());
        const std::string after = test::readFile(folder + kRevenueFile);
        QVERIFY(before != after);
        // An entry of the same bimester and entity that lost its manifest.
        fs::create_directories(history() + "2016-B6-CONS-20200101T000000Z-00000000");

        HistoryWindow* h = w.history();
        QVERIFY(h);
        QCOMPARE(h->entries().size(), size_t(3));
        const std::string newer = h->entries()[0].id, older = h->entries()[1].id;
        QVERIFY(h->entries()[0].usable() && h->entries()[1].usable());
        QTreeWidgetItem* damaged = h->runItem("2016-B6-CONS-20200101T000000Z-00000000");
        QVERIFY(damaged);
        QVERIFY(!(damaged->flags() & Qt::ItemIsSelectable));
        QVERIFY(damaged->text(6).startsWith(QStringLiteral("danificada: sem manifesto")));
        QCOMPARE(h->runItem(newer)->text(1), QStringLiteral("maria"));
        QCOMPARE(h->runItem(newer)->textAlignment(3), int(Qt::AlignRight | Qt::AlignVCenter));
        // The two newest are chosen: "Comparar" compares the older with the newer.
        QVERIFY(h->runItem(newer)->isSelected() && h->runItem(older)->isSelected());
        QVERIFY(!h->saveCsvButton->isEnabled());
        h->compareButton->click();
        QVERIFY(h->comparison());
        QCOMPARE(h->comparison()->from.id, older);
        QCOMPARE(h->comparison()->to.id, newer);
        const history::Differences& d = h->comparison()->differences;
        const auto oldLines = test::collectorLinesByCode(before);
        long long differing = 0;
        for (const auto& [c, text] : test::collectorLinesByCode(after))
            differing += oldLines.at(c) != text ? 1 : 0;
        QCOMPARE(d.changedLines, differing);
        QVERIFY(h->summaryLabel->text().contains(QString::fromStdString(older)));

        // Grouped by kind and year; the line with its columns in the report's words, right-aligned.
        QTreeWidgetItem* revenue =
            test::topItem(h->differencesTree, QStringLiteral("Receita - exercício 2016"));
        QVERIFY(revenue);
        QTreeWidgetItem* line = childNamed(revenue, QString::fromStdString(code));
        QVERIFY(line);
        QCOMPARE(line->text(1), QStringLiteral("alterada"));
        QTreeWidgetItem* collected = childNamed(line, QStringLiteral("REALIZADO"));
        QVERIFY(collected);
        QCOMPARE(collected->text(4), QStringLiteral("1.000,00"));
        QCOMPARE(collected->textAlignment(4), int(Qt::AlignRight | Qt::AlignVCenter));
        QVERIFY(childNamed(line, QStringLiteral("20% REALIZADO")));
        QTreeWidgetItem* totals = childNamed(revenue, QStringLiteral("Total"));
        QVERIFY(totals && childNamed(totals, QStringLiteral("REALIZADO")));

        // Saved: the CSV, the PDF and the spreadsheet, each said with where it went.
        const std::string csv = inst_.root() + "diferencas.csv", pdf = inst_.root() + "diferencas.pdf",
                          xlsx = inst_.root() + "diferencas.xlsx";
        for (const std::string& path : {csv, pdf, xlsx}) w.dialogs.queueFile(path);
        h->saveCsvButton->click();
        h->savePdfButton->click();
        h->saveSpreadsheetButton->click();
        const std::string csvText = test::readFile(csv);
        QVERIFY(csvText.rfind("tipo,exercicio,codigo,situacao,coluna,antes,depois,diferenca,nome_coluna\n",
                              0) == 0);
        QVERIFY2(csvText.find("receita,2016," + code + ",alterada,V14,") != std::string::npos,
                 csvText.c_str());
        QVERIFY(csvText.find(",1000.00,REALIZADO\n") != std::string::npos);
        QPdfDocument document;
        QCOMPARE(document.load(QString::fromStdString(pdf)), QPdfDocument::Error::None);
        const QString pdfText = document.getAllText(0).text();
        for (const QString& shown :
             {QStringLiteral("DIFERENÇAS ENTRE GERAÇÕES"), QString::fromStdString(code),
              QStringLiteral("REALIZADO"), QStringLiteral("1.000,00")})
            QVERIFY2(pdfText.contains(shown), qPrintable(shown));
        QCOMPARE(test::readFile(xlsx).substr(0, 2), std::string("PK"));
        const auto texts = w.dialogs.messageTexts();
        QCOMPARE(texts.size(), size_t(3 + 2));  // two runs' success, then the three saves
        QCOMPARE(texts[2], std::string(uitext::kHistorySaved) + csv);
        QCOMPARE(texts[4], std::string(uitext::kHistorySaved) + xlsx);

        // The older run's files back in a folder, byte for byte; never over a file without a Yes.
        h->runsList->clearSelection();
        h->runItem(older)->setSelected(true);
        QVERIFY(h->restoreButton->isEnabled() && h->compareButton->isEnabled());
        const std::string back = inst_.root() + "restaurado/";
        fs::create_directories(back);
        w.dialogs.queueFolder(back);
        h->restoreButton->click();
        QCOMPARE(test::readFile(back + kRevenueFile), before);
        size_t restored = 0;
        for (const auto& e : fs::directory_iterator(history() + older)) {
            const std::string name = e.path().filename().string();
            if (name.find(".IMPT") == std::string::npos) continue;
            ++restored;
            QVERIFY(test::readFile(back + name) == test::readFile(e.path()));
        }
        QCOMPARE(restored, size_t(3));
        QVERIFY(w.dialogs.messageTexts().back().rfind(uitext::kHistoryRestored, 0) == 0);
        for (const Answer answer : {Answer::No, Answer::Yes}) {
            test::writeFile(back + kRevenueFile, "mine");
            w.dialogs.queueFolder(back);
            w.dialogs.queueAnswer(answer);
            const size_t asked = w.dialogs.questions().size();
            h->restoreButton->click();
            QCOMPARE(w.dialogs.questions().size(), asked + 1);
            QVERIFY(w.dialogs.questions().back().find(back + kRevenueFile) != std::string::npos);
            QCOMPARE(test::readFile(back + kRevenueFile),
                     answer == Answer::Yes ? before : std::string("mine"));
        }

        // One run: compared with what its output folder holds now (the newer run's files).
        h->runsList->clearSelection();
        h->runItem(newer)->setSelected(true);
        h->compareButton->click();
        QVERIFY(h->comparison() && h->comparison()->differences.identical);
        QVERIFY(h->comparison()->to.id.empty());
        QVERIFY(h->summaryLabel->text().endsWith(QStringLiteral("nenhuma diferença")));
        QCOMPARE(h->differencesTree->topLevelItemCount(), 1);
        QCOMPARE(h->differencesTree->topLevelItem(0)->text(0), QStringLiteral("nenhuma diferença"));
        // A damaged entry is never compared: choosing it chooses nothing.
        h->runsList->clearSelection();
        damaged->setSelected(true);
        QVERIFY(!h->compareButton->isEnabled() && !h->restoreButton->isEnabled());

        // A run that ends while the window is open shows in it, newest first.
        QVERIFY(w.run());
        QCOMPARE(h->entries().size(), size_t(4));
        QVERIFY(h->entries()[0].id != newer && h->entries()[1].id == newer);
    }

    // Alt+H opens it, Enter compares the two newest runs, Down and Home choose the newest alone, Tab goes
    // through the lists and the buttons, Alt+G and Alt+C compare it with its folder, Alt+S saves, Esc
    // closes.
    void theWindowByKeyboardAlone() {
        Window w;
        w.fill(1, freshFolder());
        QVERIFY(w.run());
        QVERIFY(w.run());
        w.window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w.window.data()));
        QSignalSpy shown(w.window.data(), &TfrmGerarBimestral::historyShown);
        QTest::keyClick(w.window.data(), Qt::Key_H, Qt::AltModifier);
        QTRY_COMPARE(shown.count(), 1);
        QPointer<HistoryWindow> h = qobject_cast<HistoryWindow*>(shown.at(0).at(0).value<QWidget*>());
        QVERIFY(h);
        QVERIFY(QTest::qWaitForWindowActive(h.data()));
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(h->runsList));

        QTest::keyClick(h->runsList, Qt::Key_Return);
        QVERIFY(h->comparison());
        QVERIFY(h->comparison()->differences.identical);
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(h->differencesTree));

        h->runsList->setFocus();
        QTest::keyClick(h->runsList, Qt::Key_Down);  // an arrow chooses the run it moves to, alone
        QTest::keyClick(h->runsList, Qt::Key_Home);
        QVERIFY(h->restoreButton->isEnabled());  // one run chosen
        const std::vector<QWidget*> order = {h->compareButton, h->restoreButton, h->differencesTree,
                                             h->saveCsvButton, h->savePdfButton, h->saveSpreadsheetButton,
                                             h->closeButton,   h->runsList};
        for (QWidget* next : order) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QTRY_COMPARE(QApplication::focusWidget(), next);
        }
        h->closeButton->setFocus();
        QTest::keyClick(h.data(), Qt::Key_G, Qt::AltModifier);  // Alt+G: the runs
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(h->runsList));
        // Alt+C: "Comparar" (a button pressed by its key is released, and clicked, a moment later).
        QTest::keyClick(h.data(), Qt::Key_C, Qt::AltModifier);
        QTRY_VERIFY(h->comparison() && h->comparison()->to.id.empty());

        const std::string csv = inst_.root() + "teclado.csv";
        w.dialogs.queueFile(csv);
        QTest::keyClick(h.data(), Qt::Key_S, Qt::AltModifier);
        QTRY_VERIFY(fs::exists(csv));
        QTest::keyClick(h.data(), Qt::Key_Escape);
        QTRY_VERIFY(h.isNull());
    }

    // Every button and list of the window has a name for screen readers.
    void everyControlHasAnAccessibleName() {
        Window w;
        w.fill(1, freshFolder());
        HistoryWindow* h = w.history();
        QVERIFY(h);
        nameControls(w.window);
        nameControls(h);
        for (QWidget* c : std::initializer_list<QWidget*>{
                 h->runsList, h->differencesTree, h->compareButton, h->restoreButton, h->saveCsvButton,
                 h->savePdfButton, h->saveSpreadsheetButton, h->closeButton, w.window->btnHistorico,
                 w.window->changesInReportBox})
            QVERIFY2(!c->accessibleName().isEmpty(), qPrintable(c->objectName()));
        QCOMPARE(h->runsList->accessibleName(), QStringLiteral("Gerações guardadas"));
        QCOMPARE(w.window->changesInReportBox->accessibleName(), QStringLiteral("Mudanças no relatório"));
        // Without a bimester it asks for one, and opens nothing.
        w.window->cboReferencia->setCurrentIndex(-1);
        QVERIFY(!w.history());
        QCOMPARE(w.dialogs.messageTexts().back(), std::string(msg::kChooseBimester));
    }

    // The report ends with "MUDANÇAS DESDE A GERAÇÃO ANTERIOR" only when its box is ticked; the box
    // goes with "Imprimir Relatórios" and starts unticked.
    void theReportEndsWithTheChangesOnlyWhenTicked_data() {
        QTest::addColumn<bool>("ticked");
        QTest::newRow("ticked") << true;
        QTest::newRow("not ticked") << false;
    }
    void theReportEndsWithTheChangesOnlyWhenTicked() {
        QFETCH(bool, ticked);
        Window w;
        w.fill(1, freshFolder());
        QVERIFY(!w.window->changesInReportBox->isChecked() && !w.window->changesInReportBox->isEnabled());
        w.window->CheckRel->setChecked(true);
        QVERIFY(w.window->changesInReportBox->isEnabled());
        w.window->changesInReportBox->setChecked(ticked);
        QStringList firstRows;
        for (int run = 0; run < 2; ++run) {
            QStringList titles;
            QString first;
            w.dialogs.queueDialog([&](QDialog& d) {
                const auto& report = static_cast<ReportPreviewWindow&>(d).report();
                for (const auto& s : report.sections) titles << QString::fromStdString(s.title);
                first = QString::fromStdString(report.sections.back().rows.at(0).at(0).text);
                return int(QDialog::Accepted);
            });
            QVERIFY(w.run());
            QStringList expected = {QStringLiteral("RECEITA "), QStringLiteral("DESPESA"),
                                    QStringLiteral("DESPESA POR SUBFUNÇÃO"), QStringLiteral("CONFERÊNCIA")};
            if (ticked) expected << QStringLiteral("MUDANÇAS DESDE A GERAÇÃO ANTERIOR");
            QCOMPARE(titles, expected);
            firstRows << first;
        }
        if (ticked) {
            QCOMPARE(firstRows[0], QStringLiteral("Primeira geração deste bimestre"));
            QVERIFY2(firstRows[1].startsWith(QStringLiteral("Nenhuma mudança desde a geração anterior (")),
                     qPrintable(firstRows[1]));
        }
        w.window->CheckRel->setChecked(false);
        QVERIFY(!w.window->changesInReportBox->isEnabled());
    }
};

QTEST_MAIN(HistoryWindowTest)
#include "test_history_window.moc"
