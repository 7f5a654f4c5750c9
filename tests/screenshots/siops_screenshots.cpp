// siops-screenshots: takes the README's pictures of the desktop program's windows (docs/screenshots/).
//
//   siops-screenshots FOLDER [WINDOW...]
//
// Each window is shown on a demo installation of its own, driven into the state the README shows
// (through the window harnesses of the Qt Tests) and written into FOLDER as a PNG. Without WINDOW,
// every window in the order below. A picture taken at a device pixel ratio other than 1 gets it in
// its name: generation-window-200.png under QT_SCALE_FACTOR=2. scripts/screenshots.sh runs it on the
// offscreen platform.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QPdfPageRenderer>
#include <QPixmap>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>
#include <cmath>
#include <cstdio>
#include <exception>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/ui/first_run_window.h"
#include "bimonthly/ui/conference_window.h"
#include "bimonthly/ui/generation_window.h"
#include "bimonthly/ui/history_window.h"
#include "bimonthly/ui/report_preview.h"
#include "collector/formatting.h"
#include "relationship/relationship_fixture.h"
#include "relationship/ui/carry_over_window.h"
#include "relationship/ui/code_picker_window.h"
#include "relationship/ui/relationship_editor.h"
#include "shell/firebird_environment.h"
#include "shell/installation.h"
#include "shell/ui/entity_search.h"
#include "shell/ui/main_window.h"
#include "shell/ui/screen_fit.h"
#include "shell/ui/translations.h"
#include "support/demo_copy.h"
#include "support/generation_window_harness.h"
#include "support/main_window_harness.h"
#include "support/relationship_editor_harness.h"
#include "support/scripted_dialog_service.h"

using namespace siops;

namespace {

// A window that did not reach the state its picture shows.
struct ShotFailed : std::runtime_error {
    using std::runtime_error::runtime_error;
};

void require(bool holds, const char* what) {
    if (!holds) throw ShotFailed(what);
}

// The folder the pictures go to.
class Pictures {
public:
    explicit Pictures(QString folder) : folder_(std::move(folder)) {}

    // Writes the widget's picture as NAME.png (NAME-200.png at a device pixel ratio of 2); false when
    // it could not be written. For the dialog scripts, which run inside the window's own action.
    [[nodiscard]] bool write(QWidget& widget, const QString& name) const {
        const QPixmap picture = widget.grab();
        const qreal ratio = picture.devicePixelRatio();
        const QString scale =
            std::abs(ratio - 1.0) < 0.01 ? QString() : QStringLiteral("-%1").arg(qRound(ratio * 100));
        return !picture.isNull() &&
               picture.save(folder_ + QLatin1Char('/') + name + scale + QStringLiteral(".png"));
    }
    void save(QWidget& widget, const QString& name) const {
        if (!write(widget, name)) throw ShotFailed("the picture could not be written into the folder");
    }

private:
    QString folder_;
};

const std::vector<std::string> kSucceeded{"Arquivos Gerados Com Sucesso!"};

// The main window as the program opens it.
void mainWindow(const Pictures& pictures) {
    test::DemoInstallation inst;
    test::MainWindowHarness p;
    p.window.resize(1100, 720);
    require(p.show(), "the main window did not appear");
    test::MainWindowHarness::settle();
    pictures.save(p.window, QStringLiteral("main-window"));
}

// The generation window in the main window after a 6th-bimester run.
void generationWindow(const Pictures& pictures) {
    test::DemoInstallation inst;
    test::MainWindowHarness p;
    p.window.resize(1100, 720);
    require(p.show(), "the main window did not appear");
    test::MainWindowHarness::settle();
    p.window.spGeraBim->click();
    test::MainWindowHarness::settle();
    TfrmGerarBimestral* g = p.generation();
    require(g != nullptr, "\"SIOPS BASE\" opened no generation window");
    test::fillForARun(*g, 6, inst.out());
    require(test::runToTheEnd(*g), "the run did not end");
    require(p.dialogs.messageTexts() == kSucceeded, "the run did not succeed");
    test::MainWindowHarness::settle();
    pictures.save(p.window, QStringLiteral("generation-window"));
}

// The first-run window as the installed package shows it.
void firstRun(const Pictures& pictures) {
    InstallationLookup lookup;
    lookup.programFolder = "/usr/bin/";
    lookup.settingsFile = "/home/maria/.config/siops-nuva/instalacao.ini";
    ScriptedDialogService dialogs;
    FirstRunWindow w(dialogs, lookup);
    w.show();
    require(QTest::qWaitForWindowExposed(&w), "the first-run window did not appear");
    pictures.save(w, QStringLiteral("first-run"));
}

// The entity search opened from the generation window, the second entity by name chosen.
void entitySearch(const Pictures& pictures) {
    test::DemoInstallation inst;
    test::GenerationWindowHarness w;
    bool written = false;
    w.dialogs.queueDialog([&](QDialog& d) {
        auto& search = static_cast<TFrmPesquisaEmpresa&>(d);
        (void)QTest::qWaitForWindowExposed(&search);
        search.grid->selectRow(1);
        written = pictures.write(search, QStringLiteral("entity-search"));
        return int(QDialog::Rejected);
    });
    w.window->btnEntidade->click();
    require(w.dialogs.dialogs().size() == 1, "the entity search did not open");
    require(written, "the picture could not be written into the folder");
}

// The report preview of a 6th-bimester run, a code searched and found.
void reportPreview(const Pictures& pictures) {
    test::DemoInstallation inst;
    test::GenerationWindowHarness w;
    w.fill(6, inst.out());
    w.window->CheckRel->setChecked(true);
    bool written = false;
    w.dialogs.queueDialog([&](QDialog& d) {
        auto& preview = static_cast<ReportPreviewWindow&>(d);
        preview.resize(1100, 760);
        (void)QTest::qWaitForWindowExposed(&preview);
        // The pages in view are rendered on a thread of the view's own renderer.
        QSignalSpy rendered(preview.findChild<QPdfPageRenderer*>(), &QPdfPageRenderer::pageRendered);
        QTest::keyClicks(preview.searchField, QStringLiteral("1721010200"));
        QTest::keyClick(preview.searchField, Qt::Key_Return);
        (void)(rendered.count() > 0 || rendered.wait());
        written = pictures.write(preview, QStringLiteral("report-preview"));
        return int(QDialog::Accepted);
    });
    require(w.run(), "the run did not end");
    require(w.dialogs.dialogs() == std::vector<std::string>{"reportPreviewWindow"},
            "the preview did not open");
    require(written, "the picture could not be written into the folder");
}

// The conferência of the 1st bimester, the accounts of the code the bimester's table lacks unfolded.
void conferenceWindow(const Pictures& pictures) {
    test::DemoInstallation inst;
    test::GenerationWindowHarness w;
    ConferenceWindow* c = w.conferir(1);
    require(c != nullptr, "\"Conferir\" showed no window");
    QTreeWidgetItem* findings = test::topItem(c->findingsTree, QStringLiteral("Receita - exercício 2016"));
    require(findings != nullptr, "the conferência has no revenue findings");
    QTreeWidgetItem* lacking = nullptr;
    for (int i = 0; i < findings->childCount() && !lacking; ++i)
        if (findings->child(i)->text(0).contains(QStringLiteral("Código que a tabela do bimestre não tem")))
            lacking = findings->child(i);
    require(lacking != nullptr, "the conferência found no code the bimester's table lacks");
    c->resize(1000, 760);
    lacking->setExpanded(true);
    require(QTest::qWaitForWindowExposed(c), "the conferência window did not appear");
    pictures.save(*c, QStringLiteral("conference-window"));
    c->close();
}

// The generation window after a 1st-bimester run, with the conferência's summary line.
void generationConference(const Pictures& pictures) {
    test::DemoInstallation inst;
    test::GenerationWindowHarness w;
    w.fill(1, inst.out());
    require(w.run(), "the run did not end");
    require(w.dialogs.messageTexts() == kSucceeded, "the run did not succeed");
    require(!w.window->lblConferencia->isHidden(), "the run showed no conferência summary");
    require(QTest::qWaitForWindowExposed(w.window.data()), "the generation window did not appear");
    pictures.save(*w.window, QStringLiteral("generation-conference"));
}

// The history window after two 6th-bimester runs of two users, with postings changed and an
// account left without its code between them: the two runs compared.
void historyWindow(const Pictures& pictures) {
    test::DemoInstallation inst;
    test::GenerationWindowHarness w;
    w.window->setLaunchingUser("maria");
    w.fill(6, inst.out());
    require(w.run(), "the first run did not end");
    // The codes of three revenue lines with money collected (item V14).
    std::vector<std::string> codes;
    const std::string revenue = test::readFile(inst.out() + "EXP_17_M221100_1602312_Receita.IMPT");
    for (const auto& [code, line] : test::collectorLinesByCode(revenue))
        if (codes.size() < 3 && line.find("V14:[>0,00<]") == std::string::npos)
            codes.push_back(SO_NUMEROS(code));
    require(codes.size() == 3, "the revenue file has no three lines with money collected");
    for (const std::string& code : {codes[0], codes[1]})
        test::execute(w.dm,
                      "UPDATE RECLAN SET VALOR = VALOR + 1250.5 WHERE ID = (SELECT MIN(L.ID) FROM RECLAN L "
                      "JOIN RECDIS R ON R.FICHA = L.FICHA WHERE R.CONTA_SIOPS_2016 = ?)",
                      {{"", code}});
    test::execute(w.dm, "UPDATE RECDIS SET CONTA_SIOPS_2016 = NULL WHERE CONTA_SIOPS_2016 = ?",
                  {{"", codes[2]}});
    w.window->setLaunchingUser("joao");
    require(w.run(), "the second run did not end");
    require(w.dialogs.messageTexts() == std::vector<std::string>(2, kSucceeded[0]), "a run did not succeed");
    HistoryWindow* h = w.history();
    require(h != nullptr, "\"Histórico\" opened no window");
    h->resize(1000, 720);
    fitToScreen(h);  // as it opened: within its screen (at 200 %, 960 x 540)
    h->compare();
    require(h->comparison().has_value(), "the two runs were not compared");
    require(QTest::qWaitForWindowExposed(h), "the history window did not appear");
    pictures.save(*h, QStringLiteral("history-window"));
    h->close();
}

// The revenue editor of a municipality half-way through (some accounts without a code, one on a
// heading), then the code picker F2 opens on an account without a code.
void relationshipEditor(const Pictures& pictures) {
    test::Installation inst;
    inst.execute(2016, "UPDATE RECDIS SET CONTA_SIOPS_2016 = NULL WHERE CODRE STARTING WITH '1112020000'");
    inst.execute(2016, "UPDATE RECDIS SET CONTA_SIOPS_2016 = '1110000000' WHERE CODRE = '111208000001'");
    test::RelationshipEditorHarness e(RelationshipMode::Revenue);
    require(QTest::qWaitForWindowExposed(&e.window), "the relationship editor did not appear");
    require(e.select("111204310001") >= 0, "the editor lists no account 111204310001");
    e.grid()->setFocus();
    require(QTest::qWaitFor([&e] { return e.grid()->hasFocus(); }),
            "the editor's grid did not take the focus");
    pictures.save(e.window, QStringLiteral("relationship-editor"));

    require(e.select("1112020000") >= 0, "the editor lists no account 1112020000");
    bool written = false;
    e.dialogs.queueDialog([&](QDialog& d) {
        auto& list = static_cast<TFLista&>(d);
        (void)QTest::qWaitForWindowExposed(&list);
        list.DBGrid1->setFocus();
        list.DBGrid1->setCurrentIndex(list.DBGrid1->model()->index(3, 0));
        (void)QTest::qWaitFor([&list] { return list.DBGrid1->hasFocus(); });
        written = pictures.write(list, QStringLiteral("code-picker"));
        return int(QDialog::Rejected);
    });
    QTest::keyClick(e.grid(), Qt::Key_F2);
    require(e.dialogs.dialogs().size() == 1, "F2 opened no code picker");
    require(written, "the picture could not be written into the folder");
}

// "Copiar para o Exercício Seguinte" in the revenue editor: the preview, then the following year's
// tab once it is applied.
void carryOver(const Pictures& pictures) {
    test::Installation inst;
    test::RelationshipEditorHarness e(RelationshipMode::Revenue);
    require(QTest::qWaitForWindowExposed(&e.window), "the relationship editor did not appear");
    bool written = false;
    e.dialogs.queueDialog([&](QDialog& d) {
        auto& preview = static_cast<CarryOverWindow&>(d);
        (void)QTest::qWaitForWindowExposed(&preview);
        preview.proposalsView->setFocus();
        (void)QTest::qWaitFor([&preview] { return preview.proposalsView->hasFocus(); });
        written = pictures.write(preview, QStringLiteral("carry-over-preview"));
        QTest::mouseClick(preview.applyButton, Qt::LeftButton);
        return preview.result();
    });
    QTest::mouseClick(e.window.BitCopiarSeguinte, Qt::LeftButton);
    require(e.dialogs.dialogs().size() == 1, "the carry-over preview did not open");
    require(written, "the picture could not be written into the folder");
    require(e.window.model().activeTab() == YearTab::Following,
            "\"Aplicar\" did not show the following year");
    QCoreApplication::processEvents();  // the editor shows the codes applied from its event loop
    pictures.save(e.window, QStringLiteral("carry-over-applied"));
}

// The folder picker of "Selecione o Diretório" as the program shows it, in Portuguese. Qt's texts stay
// in Portuguese for the rest of the process: this window comes last.
void folderPicker(const Pictures& pictures) {
    test::DemoInstallation inst;
    require(installPortugueseTranslations(*QCoreApplication::instance()),
            "Qt's Portuguese catalogue is missing (qt6-translations-l10n)");
    QFileDialog picker(nullptr, QStringLiteral("Selecione o Diretório"), QString::fromStdString(inst.inst()));
    picker.setOption(QFileDialog::DontUseNativeDialog);
    picker.setFileMode(QFileDialog::Directory);
    picker.setOption(QFileDialog::ShowDirsOnly);
    picker.resize(900, 460);
    // The folder's contents are read on a thread of the dialog's own.
    QSignalSpy loaded(picker.findChild<QFileSystemModel*>(), &QFileSystemModel::directoryLoaded);
    picker.show();
    require(QTest::qWaitForWindowExposed(&picker), "the folder picker did not appear");
    require(loaded.count() > 0 || loaded.wait(), "the folder picker did not read the folder");
    pictures.save(picker, QStringLiteral("folder-picker"));
}

struct Window {
    const char* name;
    const char* files;
    void (*take)(const Pictures&);
};

const Window kWindows[] = {
    {"main-window", "main-window.png", mainWindow},
    {"generation-window", "generation-window.png", generationWindow},
    {"first-run", "first-run.png", firstRun},
    {"entity-search", "entity-search.png", entitySearch},
    {"report-preview", "report-preview.png", reportPreview},
    {"conference-window", "conference-window.png", conferenceWindow},
    {"generation-conference", "generation-conference.png", generationConference},
    {"history-window", "history-window.png", historyWindow},
    {"relationship-editor", "relationship-editor.png code-picker.png", relationshipEditor},
    {"carry-over", "carry-over-preview.png carry-over-applied.png", carryOver},
    {"folder-picker", "folder-picker.png", folderPicker},
};

void usage(std::FILE* to) {
    std::fputs(
        "usage: siops-screenshots FOLDER [WINDOW...]\n"
        "Writes the pictures of the windows into FOLDER (every window without WINDOW):\n",
        to);
    for (const Window& w : kWindows) std::fprintf(to, "  %-22s %s\n", w.name, w.files);
}

}  // namespace

int main(int argc, char** argv) {
    fb::prepareClient();  // before any thread starts
    QApplication app(argc, argv);
    QApplication::setAttribute(Qt::AA_Use96Dpi, true);  // as the Qt Tests run the windows

    QStringList args = QApplication::arguments();
    args.removeFirst();
    if (args.contains(QStringLiteral("--help")) || args.contains(QStringLiteral("-h"))) {
        usage(stdout);
        return 0;
    }
    if (args.isEmpty()) {
        usage(stderr);
        return 2;
    }
    const QString folder = QDir(args.takeFirst()).absolutePath();
    std::vector<const Window*> chosen;
    for (const QString& name : args) {
        const Window* found = nullptr;
        for (const Window& w : kWindows)
            if (name == QLatin1String(w.name)) found = &w;
        if (!found) {
            std::fprintf(stderr, "siops-screenshots: no window %s\n", qPrintable(name));
            usage(stderr);
            return 2;
        }
        chosen.push_back(found);
    }
    if (chosen.empty())
        for (const Window& w : kWindows) chosen.push_back(&w);
    if (!QDir().mkpath(folder)) {
        std::fprintf(stderr, "siops-screenshots: cannot create the folder %s\n", qPrintable(folder));
        return 1;
    }

    const Pictures pictures(folder);
    for (const Window* w : chosen) {
        try {
            w->take(pictures);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "siops-screenshots: %s: %s\n", w->name, e.what());
            return 1;
        }
    }
    return 0;
}
