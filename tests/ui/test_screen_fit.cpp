// The windows added to the program's own fit the screen they open on: a table of windows × screens,
// 1024 × 768 at 100 % and 1920 × 1080 at 200 % (960 × 540 to the windows). Each window's frame lies
// within the screen's available area and each of its buttons lies whole inside the window, as wide
// as its text needs. The two screens come from the offscreen platform's configuration, written
// before the application starts.
#include <QAbstractScrollArea>
#include <QApplication>
#include <QFile>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>
#include <filesystem>
#include <functional>
#include <memory>

#include "app/ui/first_run_window.h"
#include "bimonthly/report.h"
#include "bimonthly/ui/conference_window.h"
#include "bimonthly/ui/generation_window.h"
#include "bimonthly/ui/history_window.h"
#include "bimonthly/ui/report_preview.h"
#include "relationship/ui/carry_over_window.h"
#include "shell/installation.h"
#include "support/demo_copy.h"
#include "support/generation_window_harness.h"
#include "support/main_window_harness.h"
#include "support/scripted_dialog_service.h"

using namespace siops;

namespace {

// Logical sizes: the second screen is 1920 × 1080 at a device pixel ratio of 2.
const char* const kScreens = R"({
  "windowFrameMargins": true,
  "screens": [
    {"name": "1024x768", "x": 0, "y": 0, "width": 1024, "height": 768, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1},
    {"name": "1920x1080@200", "x": 1024, "y": 0, "width": 960, "height": 540, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 2}
  ]
})";

// Builds a carry-over plan with forty proposals, giving the carry-over window a long list to lay
// out. The outcome alternates by index parity: i = 0 gives NotAccepted and i = 1 gives Different.
// Each proposal also carries its index, a number counted up from 100 and a long description ending
// in the index.
CarryOverPlan carryOverPlan() {
    CarryOverPlan plan;
    plan.mode = RelationshipMode::Revenue;
    plan.codeTable = "TABREC_6.DBF";
    plan.currentYear = 2016;
    for (int i = 0; i < 40; ++i)
        plan.proposals.push_back(
            {i % 2 ? CarryOutcome::Different : CarryOutcome::NotAccepted, size_t(i), std::to_string(100 + i),
             "1112020000" + std::to_string(10 + i),
             "Imposto sobre a Propriedade Predial e Territorial Urbana - parcela " + std::to_string(i),
             "1112020000", "1112020100", "código que a tabela do exercício seguinte não tem"});
    return plan;
}

// Formats a rectangle for failure messages; a 900 × 640 rectangle at 40,30 prints as "40,30
// 900x640".
QString text(const QRect& r) {
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

// Two kept runs of the 1st bimester, forty revenue lines apart: the history window's comparison.
std::string keepTwoRuns(const std::string& dir) {
    // Both paths are built by appending to dir, so dir must end with a separator, as
    // historyDir_.str() is expected to. The returned root is the one HistoryWindow reads.
    const std::string out = dir + "out/", root = dir + "HISTORICO_SIOPS/";
    std::filesystem::create_directories(out);
    // Run 0 writes 1000 on every line, while run 1 writes 1000 + i. At i = 7, the two runs
    // therefore read 1000 and 1007.
    for (int run = 0; run < 2; ++run) {
        std::string bytes;
        for (int i = 0; i < 40; ++i)
            bytes += "01;1.1.12." + std::to_string(10 + i) + ".00.00;V0:[>" + std::to_string(1000 + i * run) +
                     ",00<];V1:[>0,00<];#L1;#C1;\r\n";
        // Both runs write the same file name, but the second pass overwrites it only after keepRun
        // has been called for the first run.
        const std::string path = out + "EXP_17_M221100_1612312_Receita.IMPT";
        test::writeFile(path, bytes);
        history::RunToKeep r;
        r.year = 2016;
        r.bimester = 1;
        r.municipalityCode = "221100";
        r.version = "3.1.2";
        r.user = "maria";
        // The run index goes into the time text, so the two kept runs have distinct start and
        // finish times.
        r.started = r.finished = "2026-12-13T14:0" + std::to_string(run) + ":00.000Z";
        r.kindsAsked = {"receita"};
        r.files = {path};
        history::keepRun(root, r);
    }
    return root;
}

// A minimal report for the preview window, with one section, six column headings and a single row.
BimonthlyReport smallReport() {
    BimonthlyReport r;
    r.title = "SIOPS - Relatório Bimestral";
    r.subtitle = "Exercício 2016 - teste";
    r.sections.push_back({"RECEITA ", {"CÓDIGO", "A", "B", "C", "D", "E"}, {{{"1112020000", std::nullopt}}}});
    return r;
}

}  // namespace

// A data-driven test that builds its shared fixtures once. Members are constructed in declaration
// order, and two initializers below depend on that order.
class ScreenFitTest : public QObject {
    Q_OBJECT

    std::unique_ptr<test::DemoInstallation> inst_;
    // Created in initTestCase, then reused by the "generation" and "generation-in-main" rows, and
    // reset in cleanupTestCase.
    std::unique_ptr<test::GenerationWindowHarness> generation_;
    // Copied in initTestCase from the harness's conference window, so that each "conference" row
    // can build a fresh window from it after the original window is closed.
    Conference conference_;
    test::TempDir historyDir_;
    // Depends on historyDir_ being declared, and therefore constructed, before this line.
    std::string historyRoot_ = keepTwoRuns(historyDir_.str());
    ScriptedDialogService dialogs_;
    // Takes dialogs_, which is declared just above and is therefore constructed first.
    ActionGuard guard_{dialogs_};

    // A window of the table, made for the test (it owns it).
    std::unique_ptr<QWidget> make(const QString& name) {
        // Names not handled here return nullptr, including the two generation rows that the test
        // builds itself; the caller then fails on QVERIFY(w).
        if (name == QLatin1String("conference"))
            return std::make_unique<ConferenceWindow>(conference_, "Exercício 2016 - 1º Bimestre", dialogs_,
                                                      guard_);
        if (name == QLatin1String("carry-over")) return std::make_unique<CarryOverWindow>(carryOverPlan());
        if (name == QLatin1String("history")) {
            auto history = std::make_unique<HistoryWindow>(
                historyRoot_, history::RunSet{1, std::nullopt, "221100"},
                "Exercício 2016 - 1º Bimestre - Dados Consolidados", dialogs_, guard_);
            // Runs the comparison before the window is shown, so the fit is checked with the
            // compared runs laid out.
            history->compare();  // the two runs, forty lines apart
            return history;
        }
        if (name == QLatin1String("report-preview"))
            return std::make_unique<ReportPreviewWindow>(smallReport(), dialogs_, guard_);
        // The lookup holds fixed path strings; nothing is created at those paths here.
        if (name == QLatin1String("first-run")) {
            InstallationLookup lookup;
            lookup.programFolder = "/usr/bin/";
            lookup.settingsFile = "/home/maria/.config/siops-nuva/instalacao.ini";
            return std::make_unique<FirstRunWindow>(dialogs_, lookup);
        }
        return nullptr;
    }

    // Returns the first screen whose name matches one of the "name" fields in kScreens, or nullptr
    // when none does.
    static QScreen* screenNamed(const QString& name) {
        for (QScreen* s : QGuiApplication::screens())
            if (s->name() == name) return s;
        return nullptr;
    }

private slots:
    // Fails early if the offscreen configuration did not take effect, before any window exists.
    void initTestCase() {
        QCOMPARE(QGuiApplication::screens().size(), 2);
        QCOMPARE(screenNamed(QStringLiteral("1920x1080@200"))->devicePixelRatio(), 2.0);
        inst_ = std::make_unique<test::DemoInstallation>();
        generation_ = std::make_unique<test::GenerationWindowHarness>();
        // Copies the Conference out of the harness's window, then closes that window and hides the
        // generation window so no window is shown when the rows start.
        ConferenceWindow* c = generation_->conferir(1);
        QVERIFY(c);
        conference_ = c->conference();
        QVERIFY(!conference_.kinds.empty());
        c->close();
        generation_->window->hide();
    }

    // Seven windows times two screens gives fourteen rows, named like "history on 1024x768".
    void everyWindowFitsItsScreen_data() {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("screen");
        for (const char* w : {"conference", "carry-over", "report-preview", "first-run", "generation",
                              "generation-in-main", "history"})
            for (const char* s : {"1024x768", "1920x1080@200"})
                QTest::addRow("%s on %s", w, s) << QString::fromLatin1(w) << QString::fromLatin1(s);
    }

    void everyWindowFitsItsScreen() {
        QFETCH(QString, window);
        QFETCH(QString, screen);
        QScreen* s = screenNamed(screen);
        QVERIFY(s);
        std::unique_ptr<QWidget> made;
        std::unique_ptr<test::MainWindowHarness> main;
        QWidget* w = nullptr;     // the top-level window
        QWidget* root = nullptr;  // the window whose buttons are checked (inside w)
        // The generation window is shared across rows. It is hidden and resized to 900 × 640 so
        // each row starts from the same size, whatever the previous row left behind.
        if (window == QLatin1String("generation")) {
            w = generation_->window.data();  // as it opens on its own: 900 × 640
            w->hide();
            w->resize(900, 640);
        } else if (window == QLatin1String("generation-in-main")) {
            // As the program shows it: in the main window's work area, the main window maximized.
            main = std::make_unique<test::MainWindowHarness>();
            w = &main->window;
        } else {
            made = make(window);
            w = made.get();
        }
        QVERIFY(w);
        // The screen is set before moving and showing, so the window opens on the row's screen. On
        // the second screen, which starts at 1024,0, the move lands at 1064,30 when the available
        // area covers the whole screen.
        w->setScreen(s);
        w->move(s->availableGeometry().topLeft() + QPoint(40, 30));
        if (main)
            w->showMaximized();
        else
            w->show();
        // Draining events after exposure lets the layout and screen assignment settle before any
        // geometry is read.
        QVERIFY(QTest::qWaitForWindowExposed(w));
        QCoreApplication::processEvents();
        QCOMPARE(w->screen(), s);
        root = w;
        // Clicking spGeraBim puts the generation widget into the main window's work area. Its
        // buttons are then checked, while the frame check below still uses the maximized main
        // window.
        if (main) {
            main->window.spGeraBim->click();
            test::MainWindowHarness::settle();
            root = main->generation();
            QVERIFY(root);
        }

        // The configuration turns frame margins on, so the frame including its decorations must
        // fit. Sizes are logical: 960 × 540 on the second screen.
        const QRect available = s->availableGeometry();
        QVERIFY2(available.contains(w->frameGeometry()),
                 qPrintable(QStringLiteral("frame %1 on %2").arg(text(w->frameGeometry()), text(available))));
        int buttons = 0;
        for (QAbstractButton* b : root->findChildren<QAbstractButton*>()) {
            // Only push and tool buttons are checked; other button types, such as check boxes, are
            // skipped.
            if (!qobject_cast<QPushButton*>(b) && !qobject_cast<QToolButton*>(b)) continue;
            // Skips buttons that are hidden themselves or sit under a hidden ancestor relative to
            // w.
            if (!b->isVisibleTo(w)) continue;
            // A button inside a scrolled area is reached by scrolling it: it need not be in view,
            // only whole.
            bool scrolled = false;
            // The walk stops at root, not at w. Only a scroll area between the button and root
            // marks the button as scrolled.
            for (QWidget* p = b->parentWidget(); p && p != root; p = p->parentWidget())
                if (qobject_cast<QAbstractScrollArea*>(p)) scrolled = true;
            ++buttons;
            // The button's origin is mapped into w's coordinates so it can be compared with
            // w->rect(), whose origin is 0,0.
            const QRect inWindow(b->mapTo(w, QPoint(0, 0)), b->size());
            const QString what = b->objectName() + QLatin1Char(' ') + b->text();
            QVERIFY2(
                scrolled || w->rect().contains(inWindow),
                qPrintable(what + QStringLiteral(" at %1 outside %2").arg(text(inWindow), text(w->rect()))));
            // Every ancestor shows the whole button (none clips it).
            for (QWidget* p = b->parentWidget(); p && p != w && !scrolled; p = p->parentWidget())
                QVERIFY2(p->rect().contains(QRect(b->mapTo(p, QPoint(0, 0)), b->size())), qPrintable(what));
            // As wide as its text needs, and as tall (at its width, for a button whose text wraps).
            const QSize needed(b->sizeHint().width(), b->hasHeightForWidth() ? b->heightForWidth(b->width())
                                                                             : b->sizeHint().height());
            // Buttons without text, such as icon-only ones, skip the size check but are still
            // counted and have their position checked.
            if (!b->text().isEmpty())
                QVERIFY2(b->width() >= needed.width() && b->height() >= needed.height(),
                         qPrintable(what + QStringLiteral(" %1 needs %2x%3")
                                               .arg(text(b->rect()))
                                               .arg(needed.width())
                                               .arg(needed.height())));
        }
        // Keeps a row from passing only because no button was found.
        QVERIFY2(buttons > 0, "the window shows no button");
        // Hiding matters because the generation window is shared and is reused by later rows.
        w->hide();
    }

    // Destroys the generation harness at the end of the run, while the application still exists.
    void cleanupTestCase() { generation_.reset(); }
};

// The configuration file is written and QT_QPA_PLATFORM is set before QApplication is constructed,
// because the platform plugin is chosen at that point. The function returns 2 if the file cannot
// be written. Unsetting QT_SCALE_FACTOR keeps an inherited scale factor from altering the logical
// sizes.
int main(int argc, char** argv) {
    QTemporaryDir dir;
    QFile config(dir.filePath(QStringLiteral("screens.json")));
    if (!config.open(QIODevice::WriteOnly) || config.write(kScreens) < 0) return 2;
    config.close();
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + config.fileName().toLocal8Bit());
    qunsetenv("QT_SCALE_FACTOR");
    QApplication app(argc, argv);
    ScreenFitTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_screen_fit.moc"
