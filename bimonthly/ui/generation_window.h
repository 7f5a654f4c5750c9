#pragma once
// The bimonthly generation window TfrmGerarBimestral: a child window of the main window. Its frame
// (settings in SIOPSNUVA.INI, entity and folder pickers, status list, progress bars, help picture)
// and the run of the core's GenerationRun.
//
// A run goes on a worker thread so that the window stays responsive; the window's inputs (and
// "Gerar Arquivos") are disabled meanwhile and the data module is used by the worker alone. The
// run's events come back to this thread queued; its messages go through the dialog service, which
// answers calls from the worker on this thread; an error of the run is carried back and shown here
// through the guard. While a run is in progress the window refuses to close and says "Aguarde o
// fim da geração"; while a pass's query runs the part bar shows a busy indicator.

#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include "bimonthly/conference.h"
#include "bimonthly/generation_run.h"
#include "bimonthly/report.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QThread;
class QToolButton;

namespace siops {

class ActionGuard;
class ConferenceWindow;
class DialogService;
class HistoryWindow;
class StatusList;

class TfrmGerarBimestral : public QWidget {
    Q_OBJECT
public:
    TfrmGerarBimestral(Tdm& dm, DialogService& dialogs, ActionGuard& guard, QWidget* parent = nullptr);
    ~TfrmGerarBimestral() override;

    bool running() const { return running_; }
    GenerationRun& generation() { return *generation_; }
    GenerationInput input() const;  // what the controls hold now

    // On this thread only.
    void ESCREVE_ESTATUS(const std::string& caption, StatusState state, int count, int errors);

    QWidget* pTitulo = nullptr;
    QComboBox* cboReferencia = nullptr;
    QLineEdit* edCaminho = nullptr;
    QToolButton* btnAbrir = nullptr;
    QLineEdit* edEmpresa = nullptr;
    QToolButton* btnEntidade = nullptr;
    QLabel* lblNome = nullptr;
    QLineEdit* edIBGE = nullptr;
    QLineEdit* edVersao = nullptr;
    QToolButton* BitHelp = nullptr;
    QCheckBox* chReceitas = nullptr;
    QCheckBox* chDespesas = nullptr;
    QCheckBox* CheckRel = nullptr;
    QCheckBox* changesInReportBox = nullptr;  // the report ends with what changed since the run before
    QLabel* Label1 = nullptr;
    QLabel* lblStatus = nullptr;
    StatusList* lstStatus = nullptr;
    QProgressBar* GParte = nullptr;
    QProgressBar* GTodos = nullptr;
    QPushButton* btnGeraArq = nullptr;
    QPushButton* btnConferir = nullptr;   // the conferência of what the window holds
    QLabel* lblConferencia = nullptr;     // the conferência's summary after a run
    QLabel* imgConferencia = nullptr;     // its picture: a warning when something was left out
    QLabel* lblHistorico = nullptr;       // what changed since the run before, after a run
    QPushButton* btnHistorico = nullptr;  // the kept runs of the bimester and entity shown

    // The user that the history of generations names for this window's runs (the accounting
    // system's user that started the program); the login name when none was given.
    void setLaunchingUser(const std::string& user) { launchingUser_ = user; }

public slots:
    void FormShow();
    void btnGeraArqClick();
    void btnEntidadeClick();
    void btnAbrirClick();
    void BitHelpClick();
    void CheckRelClick(bool checked);
    void edEmpresaExit();
    void btnConferirClick();
    void btnHistoricoClick();

signals:
    void runningChanged(bool running);
    void runCompleted(int outcome);  // a RunOutcome; after the frame is reset and any error shown
    // The conferência window it opened: shown, and its accounts lead to the relationship editor.
    void conferenceShown(QWidget* window);
    void conferenceDone();  // after a "Conferir", its window shown or its error
    void relationshipAccountRequested(bool revenue, bool following, const QString& key);
    void historyShown(QWidget* window);  // the history window it opened

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    class Events;
    void setRunning(bool running);
    void startWorker(const QString& name, std::function<void()> work,
                     std::function<void(std::exception_ptr)> done);
    void runDone(RunOutcome outcome, const std::exception_ptr& error);
    void focusField(InputField field);
    void printReport(const BimonthlyReport& report, const QString& outputFolder);
    QWidget* fieldWidget(InputField field) const;
    void conferAfterRun(const GenerationInput& in);  // on the worker, after a successful run
    void showConferenceSummary();                    // and the history's line
    void keepInHistory(const GenerationInput& in, const std::string& started, const std::string& finished);
    void startConference(const GenerationInput& in, bool fresh);
    void conferirDone(std::optional<Conference> conference, const std::exception_ptr& error,
                      const GenerationInput& in);
    std::optional<Conference> takeRunConference(const ConferenceInput& in);
    std::string runUser() const;  // the user the history names for this window's runs

    Tdm& dm_;
    DialogService& dialogs_;
    ActionGuard& guard_;
    std::unique_ptr<Events> events_;
    std::unique_ptr<GenerationRun> generation_;
    QThread* worker_ = nullptr;
    bool running_ = false;
    bool shown_ = false;
    std::optional<InputField> pendingFocus_;
    QPointer<ConferenceWindow> conferenceWindow_;  // the conferência window open, if any
    QPointer<HistoryWindow> historyWindow_;        // the history window open, if any
    RunConference runConference_;                  // the last run's, for its report and summary line
    std::optional<Conference> afterRun_;           // set by the worker; handed to the first "Conferir"
    ConferenceInput afterRunInput_;                // the inputs of the run it is of
    std::string conferenceFailure_;  // set by the worker when the run's conferência could not be made
    std::string launchingUser_;
    std::string historyLine_;  // set by the worker after a successful run: the summary line, and
                               // on a line of its own why the run was not kept, when it was not
};

}  // namespace siops
