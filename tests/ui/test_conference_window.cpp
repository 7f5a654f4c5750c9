// The conferência from the generation window on a demo installation: "Conferir" on the worker
// thread and its window (totals, findings tree, the files compared), a double-click on an account
// into the relationship editor on that account, and the summary line after a run.
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTableView>
#include <QTableWidget>
#include <QTreeWidget>
#include <QtTest>
#include <filesystem>

#include "bimonthly/conference.h"
#include "bimonthly/ui/conference_window.h"
#include "bimonthly/ui/generation_window.h"
#include "collector/ui/status_list.h"
#include "fixtures/demo_installation.h"
#include "relationship/relationship_model.h"
#include "relationship/ui/relationship_editor.h"
#include "shell/action_guard.h"
#include "shell/data_module.h"
#include "support/demo_copy.h"
#include "support/generation_window_harness.h"
#include "support/scripted_dialog_service.h"
#include "support/test_support.h"

using namespace siops;
namespace fs = std::filesystem;

namespace {

using Window = test::GenerationWindowHarness;
using test::topItem;

}  // namespace

class ConferenceWindowTest : public QObject {
    Q_OBJECT

    // Made with the test object, after the application.
    test::DemoInstallation inst_;

private slots:
    void conferirShowsTotalsFindingsAndTheFilesCompared() {
        Window w;
        QCOMPARE(w.window->btnConferir->text(), QStringLiteral("&Conferir"));
        ConferenceWindow* c = w.conferir(1);
        QVERIFY(c);
        QVERIFY(w.dialogs.messageTexts().empty());
        QVERIFY(w.window->btnGeraArq->isEnabled() && w.window->btnConferir->isEnabled());
        // Nothing was generated.
        QVERIFY(!fs::exists(inst_.inst() + "ARQ2016/IMPORTAR_RECEITA_SIOPS_BIM.XML"));

        QCOMPARE(c->totalsTree->topLevelItemCount(), 3);
        QTreeWidgetItem* revenue = topItem(c->totalsTree, QStringLiteral("Receita - exercício 2016"));
        QVERIFY(revenue);
        QCOMPARE(revenue->childCount(), 5);
        QCOMPARE(revenue->child(0)->text(0), QStringLiteral("ORC. INICIAL"));  // the report's words
        QCOMPARE(revenue->child(0)->textAlignment(1) & Qt::AlignRight, int(Qt::AlignRight));

        QTreeWidgetItem* findings = topItem(c->findingsTree, QStringLiteral("Receita - exercício 2016"));
        QVERIFY(findings);
        QStringList reasons;
        for (int i = 0; i < findings->childCount(); ++i) reasons << findings->child(i)->text(0);
        QVERIFY2(reasons.contains(
                     QStringLiteral("erro: Código que a tabela do bimestre não tem - código 2421000000")),
                 qPrintable(reasons.join(QStringLiteral(" | "))));
        QCOMPARE(c->crossFileTable->rowCount(), 4);
        // A finding's whole title, its code included, is in its tooltip.
        const QTreeWidgetItem* notInTable = nullptr;
        for (int i = 0; i < findings->childCount(); ++i)
            if (findings->child(i)->text(0).endsWith(QStringLiteral("código 2421000000")))
                notInTable = findings->child(i);
        QVERIFY(notInTable);
        QCOMPARE(notInTable->toolTip(0), notInTable->text(0));
        QCOMPARE(c->findingsTree->textElideMode(), Qt::ElideMiddle);  // the code at the end stays
        // The window fits the screen it opens on (the offscreen screen is smaller than its 980 x 700).
        const QRect screen = c->screen()->availableGeometry();
        QVERIFY2(c->width() <= screen.width() && c->height() <= screen.height(),
                 qPrintable(QStringLiteral("%1x%2 on %3x%4")
                                .arg(c->width())
                                .arg(c->height())
                                .arg(screen.width())
                                .arg(screen.height())));
        // Tab leaves the cross-file table for the buttons.
        c->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(c));
        c->crossFileTable->setFocus();
        QTest::keyClick(c->crossFileTable, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), c->copyButton);
        QVERIFY(c->summaryLabel->text().startsWith(QStringLiteral("Conferência: ")));

        // Saved as CSV, PDF and spreadsheet, each saying where; the text form goes to the clipboard,
        // and the button says so.
        const std::string csv = inst_.root() + "conferencia.csv", pdf = inst_.root() + "conferencia.pdf",
                          xlsx = inst_.root() + "conferencia.xlsx";
        w.dialogs.queueFile(csv);
        c->saveCsvButton->click();
        w.dialogs.queueFile(pdf);
        c->savePdfButton->click();
        w.dialogs.queueFile(xlsx);
        c->saveSpreadsheetButton->click();
        QCOMPARE(w.dialogs.messageTexts(),
                 (std::vector<std::string>{"Conferência salva em:\r" + csv, "Conferência salva em:\r" + pdf,
                                           "Conferência salva em:\r" + xlsx}));
        QVERIFY(test::readFile(csv).rfind("tipo,exercicio,registro,", 0) == 0);
        QVERIFY(test::readFile(pdf).rfind("%PDF", 0) == 0);
        QVERIFY(fs::file_size(xlsx) > 0);
        c->copyButton->click();
        QVERIFY(QApplication::clipboard()->text().contains(QStringLiteral("Na base")));
        QCOMPARE(c->copyButton->text(), QStringLiteral("Copiado"));
        QTRY_COMPARE_WITH_TIMEOUT(c->copyButton->text(), QStringLiteral("Copiar"), 10000);

        c->close();
    }

    void doubleClickOpensTheRelationshipEditorOnTheAccount() {
        Window w;
        ConferenceWindow* c = w.conferir(6);
        QVERIFY(c);
        // The following year's account without a code.
        const demo::RevenueAccount* account = nullptr;
        for (const auto& a : inst_.model.following.revenue)
            if (a.codre == "172199990001") account = &a;
        QVERIFY(account);
        QTreeWidgetItem* item = c->accountItem(ConferenceKind::Revenue, true, std::to_string(account->ficha));
        QVERIFY(item);

        // A real double-click on the account's row, then Enter on it: each opens the editor once.
        for (const bool byKeyboard : {false, true}) {
            YearTab tab = YearTab::Current;
            std::string selected;
            int opened = 0, gridRow = -1, cursorRow = -2;
            bool inView = false;
            w.dialogs.queueDialog([&](QDialog& d) {
                ++opened;
                auto& editor = static_cast<TFRelacionar&>(d);
                QCoreApplication::processEvents();  // the editor places itself on the account from its event
                                                    // loop
                tab = editor.model().activeTab();
                if (const auto position = editor.model().cursor(tab)) {
                    selected = asText(
                        editor.model().table(tab).value(editor.model().rowAt(tab, *position), "FICHA"));
                    // The grid shows that row as the current one, in view.
                    QTableView* grid = editor.grid(tab);
                    gridRow = grid->currentIndex().row();
                    cursorRow = static_cast<int>(*position);
                    inView = grid->viewport()->rect().intersects(grid->visualRect(grid->currentIndex()));
                }
                return int(QDialog::Rejected);
            });
            c->findingsTree->scrollToItem(item);
            c->findingsTree->setCurrentItem(item);
            if (byKeyboard) {
                QTest::keyClick(c->findingsTree, Qt::Key_Return);
            } else {
                const QPoint at = c->findingsTree->visualItemRect(item).center();
                QTest::mouseClick(c->findingsTree->viewport(), Qt::LeftButton, {}, at);
                QTest::mouseDClick(c->findingsTree->viewport(), Qt::LeftButton, {}, at);
            }
            QCOMPARE(opened, 1);
            QCOMPARE(tab, YearTab::Following);
            QCOMPARE(selected, std::to_string(account->ficha));  // that account, not another of its code
            QCOMPARE(gridRow, cursorRow);
            QVERIFY(inView);
            QCOMPARE(w.dialogs.dialogs().size(), size_t(byKeyboard ? 2 : 1));
        }
        c->close();
    }

    // The account given a code in the editor: the conferência comes back to the front with
    // "Conferir novamente" as its default button, and Enter shows the account no longer left out.
    void afterTheEditorConferirNovamenteShowsTheFix() {
        Window w;
        QPointer<ConferenceWindow> c = w.conferir(6);
        QVERIFY(c);
        c->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(c.data()));
        QVERIFY(c->closeButton->isDefault() && !c->recheckButton->isDefault());
        // The following year's account without a code, and the code of one the files take.
        const demo::RevenueAccount* account = nullptr;
        std::string code;
        for (const auto& a : inst_.model.following.revenue) {
            if (a.codre == "172199990001") account = &a;
            if (code.empty() && a.codre.rfind("1721", 0) == 0 && !a.siopsCode.empty() &&
                !c->accountItem(ConferenceKind::Revenue, true, std::to_string(a.ficha)))
                code = a.siopsCode;
        }
        QVERIFY(account && !code.empty());
        const std::string key = std::to_string(account->ficha);
        QTreeWidgetItem* item = c->accountItem(ConferenceKind::Revenue, true, key);
        QVERIFY(item);

        bool saved = false;
        w.dialogs.queueDialog([&](QDialog& d) {
            auto& editor = static_cast<TFRelacionar&>(d);
            QCoreApplication::processEvents();  // the editor places itself on the account
            RelationshipModel& m = editor.model();
            if (const auto position = m.cursor(m.activeTab()))
                saved = m.typeCode(*position, code) && m.save(RelationshipModel::SaveMode::Quiet).saved;
            return int(QDialog::Accepted);
        });
        c->findingsTree->scrollToItem(item);
        c->findingsTree->setCurrentItem(item);
        QTest::keyClick(c->findingsTree, Qt::Key_Return);
        QVERIFY(saved);
        QTRY_VERIFY(QApplication::activeWindow() == c.data());
        QVERIFY(c->recheckButton->isDefault() && !c->closeButton->isDefault());
        QCOMPARE(QApplication::focusWidget(), c->recheckButton);

        w.window->cboReferencia->setCurrentIndex(0);  // the generation window moved on meanwhile
        QSignalSpy shown(w.window.data(), &TfrmGerarBimestral::conferenceShown);
        QSignalSpy done(w.window.data(), &TfrmGerarBimestral::conferenceDone);
        QTest::keyClick(c->recheckButton, Qt::Key_Return);
        QCOMPARE(c->summaryLabel->text(), QStringLiteral("Conferindo os arquivos..."));  // at once
        QVERIFY(!c->recheckButton->isEnabled());
        QVERIFY(done.wait(120000));
        QCOMPARE(shown.count(), 1);
        auto* again = qobject_cast<ConferenceWindow*>(shown.at(0).at(0).value<QWidget*>());
        QVERIFY(again && again != c.data());
        QTRY_VERIFY(!c);  // the window it replaces is gone
        QVERIFY(!again->accountItem(ConferenceKind::Revenue, true, key));
        // The same bimester, whatever the generation window's fields say meanwhile.
        QCOMPARE(again->conference().bimester, 6);
        again->close();
    }

    // Enter on an account of each kind and year opens the editor once, on that year's tab with
    // exactly that account current (revenue by its FICHA, expense by its CATEC).
    void enterLandsOnTheAccountOfEachKindAndYear_data() {
        QTest::addColumn<bool>("revenue");
        QTest::addColumn<bool>("following");
        QTest::newRow("revenue, this year") << true << false;
        QTest::newRow("revenue, following year") << true << true;
        QTest::newRow("expense, this year") << false << false;
        QTest::newRow("expense, following year") << false << true;
    }
    void enterLandsOnTheAccountOfEachKindAndYear() {
        QFETCH(bool, revenue);
        QFETCH(bool, following);
        Window w;
        ConferenceWindow* c = w.conferir(6);
        QVERIFY(c);
        // An account behind a finding of that kind and year, as the conferência found it.
        ConferenceInput in;
        in.bimesterPosition = 5;
        const Conference conference = CONFERIR(w.dm, in);
        const ConferenceKind kind = revenue ? ConferenceKind::Revenue : ConferenceKind::Expense;
        std::string key;
        for (const KindConference& k : conference.kinds)
            if (k.kind == kind && k.following == following)
                for (const Finding& f : k.findings)
                    if (key.empty() && !f.accounts.empty()) key = f.accounts.back().key;
        QVERIFY(!key.empty());
        QTreeWidgetItem* item = c->accountItem(kind, following, key);
        QVERIFY(item);

        int opened = 0;
        YearTab tab = YearTab::Current;
        std::string selected;
        w.dialogs.queueDialog([&](QDialog& d) {
            ++opened;
            auto& editor = static_cast<TFRelacionar&>(d);
            QCoreApplication::processEvents();  // the editor places itself on the account
            tab = editor.model().activeTab();
            if (const auto position = editor.model().cursor(tab))
                selected = asText(editor.model().table(tab).value(editor.model().rowAt(tab, *position),
                                                                  revenue ? "FICHA" : "CATEC"));
            return int(QDialog::Rejected);
        });
        c->findingsTree->scrollToItem(item);
        c->findingsTree->setCurrentItem(item);
        QTest::keyClick(c->findingsTree, Qt::Key_Return);
        QCOMPARE(opened, 1);
        QCOMPARE(tab, following ? YearTab::Following : YearTab::Current);
        QCOMPARE(selected, key);
        c->close();
    }

    // A second "Conferir" takes the place of the first window; Esc closes it, and so does Enter.
    void aSecondConferirReplacesTheWindowAndEscClosesIt() {
        Window w;
        QPointer<ConferenceWindow> first = w.conferir(1);
        QVERIFY(first);
        QPointer<ConferenceWindow> second = w.conferir(1);
        QVERIFY(second);
        QTRY_VERIFY(!first);  // closed and deleted
        QCOMPARE(w.window->findChildren<ConferenceWindow*>().size(), 1);
        second->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(second.data()));
        QTest::keyClick(second.data(), Qt::Key_Escape);
        QTRY_VERIFY(!second);
        // Enter in the totals presses the default button, "Fechar" until the editor has been open.
        QPointer<ConferenceWindow> third = w.conferir(1);
        QVERIFY(third && third->closeButton->isDefault());
        third->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(third.data()));
        third->totalsTree->setFocus();
        QTest::keyClick(third->totalsTree, Qt::Key_Return);
        QTRY_VERIFY(!third);
    }

    void aRunEndsWithTheSummaryLine() {
        Window w;
        const std::string folder = inst_.out();
        fs::create_directories(folder);
        w.fill(1, folder);
        QVERIFY(w.window->lblConferencia->isHidden());
        QVERIFY(w.run());
        QCOMPARE(w.dialogs.messageTexts(), std::vector<std::string>{"Arquivos Gerados Com Sucesso!"});
        QVERIFY(!w.window->lblConferencia->isHidden());
        QVERIFY2(w.window->lblConferencia->text().endsWith(QStringLiteral(" fora dos arquivos")),
                 qPrintable(w.window->lblConferencia->text()));
        QVERIFY(!w.window->imgConferencia->pixmap().isNull());

        // The first "Conferir" with the run's inputs opens the run's own conferência at once: no
        // worker, no reading; its figures are the summary line's.
        QSignalSpy shown(w.window.data(), &TfrmGerarBimestral::conferenceShown);
        w.window->btnConferir->click();
        QCOMPARE(shown.count(), 1);
        auto* first = qobject_cast<ConferenceWindow*>(shown.at(0).at(0).value<QWidget*>());
        QVERIFY(first);
        QCOMPARE(first->summaryLabel->text(), w.window->lblConferencia->text());
        // The next one reads the database again (the user may have related accounts meanwhile).
        QSignalSpy done(w.window.data(), &TfrmGerarBimestral::conferenceDone);
        w.window->btnConferir->click();
        QCOMPARE(shown.count(), 1);
        QVERIFY(done.wait(120000));
        QCOMPARE(shown.count(), 2);
        auto* second = qobject_cast<ConferenceWindow*>(shown.at(1).at(0).value<QWidget*>());
        QVERIFY(second);
        QCOMPARE(second->summaryLabel->text(), w.window->lblConferencia->text());
        second->close();
    }
};

QTEST_MAIN(ConferenceWindowTest)
#include "test_conference_window.moc"
