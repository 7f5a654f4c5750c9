#pragma once
// The generation window as the Qt Tests drive it: on the installation NUVA_CONFIG_DIR names, with
// scripted dialogs, wired as the program wires it (an account of the conferência opens the
// relationship editor on it).

#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QStringList>
#include <QTreeWidget>
#include <string>

#include "bimonthly/ui/conference_window.h"
#include "bimonthly/ui/generation_window.h"
#include "bimonthly/ui/history_window.h"
#include "collector/ui/status_list.h"
#include "relationship/ui/relationship_editor.h"
#include "shell/action_guard.h"
#include "shell/data_module.h"
#include "shell/firebird.h"
#include "support/scripted_dialog_service.h"

namespace siops::test {

// Fills a generation window for a run that can succeed: bimester 1..6, municipality 221100,
// version 3.1.2, the output folder, no entity (the consolidated data).
inline void fillForARun(TfrmGerarBimestral& window, int bimester, const std::string& folder) {
    window.cboReferencia->setCurrentIndex(bimester - 1);
    window.edIBGE->setText(QStringLiteral("221100"));
    window.edVersao->setText(QStringLiteral("3.1.2"));
    window.edCaminho->setText(QString::fromStdString(folder));
    window.edEmpresa->clear();
    window.lblNome->clear();
}

// Starts a run and waits for its end; false when it did not end in time.
inline bool runToTheEnd(TfrmGerarBimestral& window) {
    QSignalSpy done(&window, &TfrmGerarBimestral::runCompleted);
    window.btnGeraArq->click();
    return done.count() > 0 || done.wait(120000);
}

// The top-level item of a tree with that caption, or nullptr.
inline QTreeWidgetItem* topItem(QTreeWidget* tree, const QString& caption) {
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        if (tree->topLevelItem(i)->text(0) == caption) return tree->topLevelItem(i);
    return nullptr;
}

// A statement on the current year's database of the window, between two runs.
inline void execute(Tdm& dm, const std::string& sql, const std::vector<fb::NamedParam>& params = {}) {
    fb::Transaction tr(dm.Conexao.connection());
    fb::execute(tr, sql, params);
    tr.commit();
}

struct GenerationWindowHarness {
    GenerationWindowHarness() : window(new TfrmGerarBimestral(dm, dialogs, guard)) {
        dm.initialize();
        window->resize(900, 640);
        window->show();
        QObject::connect(window.data(), &TfrmGerarBimestral::relationshipAccountRequested, window.data(),
                         [this](bool revenue, bool following, const QString& code) {
                             openRelationshipEditorOn(dm, dialogs, guard, revenue,
                                                      following ? YearTab::Following : YearTab::Current,
                                                      code.toStdString(), window);
                         });
    }
    ~GenerationWindowHarness() {
        if (window) {
            window->close();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }
    GenerationWindowHarness(const GenerationWindowHarness&) = delete;
    GenerationWindowHarness& operator=(const GenerationWindowHarness&) = delete;

    void fill(int bimester, const std::string& folder) { fillForARun(*window, bimester, folder); }
    bool run() { return runToTheEnd(*window); }
    // "Conferir", waiting for its window.
    ConferenceWindow* conferir(int bimester) {
        window->cboReferencia->setCurrentIndex(bimester - 1);
        window->edEmpresa->clear();
        QSignalSpy shown(window.data(), &TfrmGerarBimestral::conferenceShown);
        QSignalSpy done(window.data(), &TfrmGerarBimestral::conferenceDone);
        window->btnConferir->click();
        if (done.count() == 0 && !done.wait(120000)) return nullptr;
        return shown.isEmpty() ? nullptr
                               : qobject_cast<ConferenceWindow*>(shown.at(0).at(0).value<QWidget*>());
    }
    // "Histórico", and the window it opened (nullptr when it opened none).
    HistoryWindow* history() {
        QSignalSpy shown(window.data(), &TfrmGerarBimestral::historyShown);
        window->btnHistorico->click();
        return shown.isEmpty() ? nullptr : qobject_cast<HistoryWindow*>(shown.at(0).at(0).value<QWidget*>());
    }
    // The status rows: caption|state.
    QStringList rowTexts() const {
        QStringList rows;
        for (int i = 0; i < window->lstStatus->topLevelItemCount(); ++i)
            rows << window->lstStatus->topLevelItem(i)->text(0) + QStringLiteral("|") +
                        QString::number(static_cast<int>(window->lstStatus->rowState(i)));
        return rows;
    }

    ScriptedDialogService dialogs;
    Tdm dm{dialogs};
    ActionGuard guard{dialogs};
    QPointer<TfrmGerarBimestral> window;
};

}  // namespace siops::test
