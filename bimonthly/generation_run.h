#pragma once
// The bimonthly generation run: from the accounting database to the staging datasets, the staging
// files and the collector import files of one bimester. One operation, driven by the generation
// window and by the command line alike; it tells its caller what happens through GenerationEvents
// and UserInterface, never through widgets.

#include <optional>
#include <string>
#include <vector>

#include "bimonthly/run_queries.h"
#include "bimonthly/walk.h"
#include "collector/collector_file.h"
#include "collector/status.h"
#include "shell/data_module.h"
#include "shell/ini_file.h"
#include "shell/mem_table.h"
#include "shell/user_interface.h"

namespace siops {

// What the generation window holds when "Gerar Arquivos" is pressed.
struct GenerationInput {
    int bimesterPosition = -1;  // 0..5; -1: no bimester chosen
    std::string entity;         // entity number as typed; blank: consolidated
    std::string entityName;     // the chosen entity's name, kept in the settings
    std::string folder;         // output folder as typed
    std::string municipalityCode;
    std::string version;
    bool revenue = true;  // "Exportar Receitas"
    bool expense = true;  // "Exportar Despesas"
    bool print = false;   // "Imprimir Relatórios"
};

// The field a refusal sends the user back to.
enum class InputField {
    Bimester,
    Kinds,
    Entity,
    Folder,
    MunicipalityCode,
    Version
};  // Kinds: the check boxes

class GenerationRun;

class GenerationEvents {
public:
    virtual ~GenerationEvents() = default;
    // ESCREVE_ESTATUS: Filling opens a row with its caption; NothingFound marks the last row empty;
    // any other state closes the last row with the count, today's date and the errors.
    virtual void ESCREVE_ESTATUS(const std::string& caption, StatusState state, int count, int errors) = 0;
    virtual void passCaption(const std::string& caption) = 0;   // empty when idle
    virtual void partProgress(int position, int maximum) = 0;   // GParte
    virtual void totalProgress(int position, int maximum) = 0;  // GTodos
    virtual void clearStatus() = 0;                             // empties the status list
    virtual void focus(InputField) {}
    virtual void processEvents() {}
    virtual void runFinished() {}  // the frame is reset, the button enabled
    // The report of the three staging datasets, when asked for (at least one holds records).
    virtual void printReport(const GenerationRun&) {}
    // A collector file was put in place, whole; replaced: a file of that name was there before. The
    // files of a run are put in place together, after its last pass: none before.
    virtual void collectorFileWritten(const std::string& /*path*/, bool /*replaced*/) {}
    // Asked between the steps of a run: true ends it there (RunOutcome::Interrupted). No collector
    // file of the run is put in place then; the folder keeps the earlier ones as they were.
    virtual bool stopRequested() { return false; }
    // A caller that writes the report to a file has it written before the success message, so that
    // the message means that everything asked for was written.
    virtual bool reportBeforeSuccess() const { return false; }
};

enum class RunOutcome {
    Success,         // "Arquivos Gerados Com Sucesso!": at least one collector file put in place
    NothingWritten,  // the passes found nothing to write: "Nenhum arquivo gerado" and why
    Refused,         // a check refused the run
    Stopped,         // a code table is missing
    WriteFailed,     // a collector file could not be written or put in place
    Busy,            // a run was already in progress: nothing done
    Interrupted,     // stopped between two steps at the caller's request (stopRequested)
};

class GenerationRun {
public:
    GenerationRun(Tdm& dm, UserInterface& ui, GenerationEvents& events);

    // One run. Refusals and stops are shown through the user interface and returned; any other
    // error (database, files, a year or an entity that is not a number) is raised after the frame is
    // reset; the silent abort of a missing following-year database is raised as SilentAbort.
    RunOutcome run(const GenerationInput& input);
    bool running() const { return running_; }
    // The run's query slots, as its last run left them.
    const RunQueries& queries() const { return queries_; }

    // The staging records keep their last content between runs; the collector files and the report
    // are made of them.
    const StagingRecords& staging() const { return staging_; }
    // The staging datasets: the records as their data packets were last saved.
    MemTable cdsGERAR_REC{"cdsGERAR_REC"};
    MemTable cdsGERAR_DES{"cdsGERAR_DES"};
    MemTable cdsGERAR_DES_SUB{"cdsGERAR_DES_SUB"};
    const std::string& ano() const { return ano_; }
    // What the last run walked, kind by kind, when it reached its end (Success or NothingWritten);
    // empty after a run that did not.
    const RunRecord& record() const { return record_; }
    // The collector files the last run put in place, in order, and which of them replaced a file.
    const std::vector<std::string>& filesWritten() const { return filesWritten_; }
    const std::vector<std::string>& filesReplaced() const { return filesReplaced_; }
    // Where a run stands with its files, readable from any thread: before the first is put in place
    // (a stop leaves the folder as it was), putting them in place, or all in place (the run has
    // succeeded; what follows is its conferência and history).
    enum class Placing { Before, Underway, Done };
    Placing placing() const { return placing_.load(); }
    // What the folder holds of the run's set when a run is ended from outside before its files are
    // put in place: the files of the set that lie in its folder, all from earlier runs. Any thread;
    // typed fields as the run takes them. Empty when the inputs name no set.
    static std::string earlierSetNote(const GenerationInput& input);
    // The bytes of each file the last run put in place, by its path, as the run wrote them.
    const std::map<std::string, std::string>& bytesWritten() const { return bytesWritten_; }
    // The collector files of the last run's set (its folder, bimester, municipality code and
    // version) that lie in the folder and are not this run's: from an earlier run, as they were.
    const std::vector<std::string>& earlierFiles() const { return earlierFiles_; }
    // What the caller still has to say after it reports a failure that the run raised or an
    // interruption: which collector files are in the folder and from which run. Empty when the run
    // said it itself (in its own messages) or stopped before its checks were passed.
    const std::string& noteAfterFailure() const { return noteAfterFailure_; }

private:
    RunOutcome runSteps(const GenerationInput& input);
    void lookAtTheSet(const GenerationInput& input, int bimester);
    std::string setState() const;
    std::vector<std::string> filesOfEarlierRuns() const;

    Tdm& dm_;
    RunQueries queries_;
    UserInterface& ui_;
    GenerationEvents& events_;
    bool running_ = false;
    std::atomic<Placing> placing_{Placing::Before};
    std::string ano_;
    RunRecord record_;
    StagingRecords staging_;
    std::vector<std::string> setPaths_;  // the run's set, once its checks are passed
    std::vector<std::string> filesWritten_;
    std::map<std::string, std::string> bytesWritten_;
    std::vector<std::string> filesReplaced_;
    std::vector<std::string> earlierFiles_;
    std::string noteAfterFailure_;
};

// The settings file of the module, in the data directory ("D"): section "SIOPS", keys EMPRESA,
// NOME, CAMINHO, IBGE and VERSAO.
struct GenerationSettings {
    std::string entity, entityName, folder, municipalityCode, version;
};
GenerationSettings loadGenerationSettings();
void saveGenerationSettings(const GenerationSettings& settings);
// The same, on a settings file in memory (the other keys and sections of the file stay as they are).
GenerationSettings generationSettingsFrom(const IniFile& ini);
void putGenerationSettings(IniFile& ini, const GenerationSettings& settings);

// The typed fields of a run as the run takes them: without blanks around them (the file names are
// built from the folder, the municipality code and the version, and the settings file keeps no
// blanks around a value).
GenerationInput typedFieldsTrimmed(GenerationInput input);
// A typed field that the settings file or the collector files could not hold as typed: a character
// outside Windows-1252 (it would come back as "?"), a control character (a line break would come
// back as a blank, and none of them belongs in a file name or a line of the collector), or bytes that
// are not UTF-8 (they would come back as other characters), and a folder written the Windows way.
// The message and the field to go back to; nothing when every field can be kept as typed.
struct TypedFieldRefusal {
    std::string message;
    InputField field;
};
std::optional<TypedFieldRefusal> typedFieldRefusal(const GenerationInput& input);

// The output folder as the run takes it and saves it: a relative folder taken from the current
// folder, and a final "/" added when it has none, so that the files go into the folder meant and not
// beside it. An empty text and a folder written the Windows way stay as they are (both are refused).
std::string outputFolderAsMeant(const std::string& folder);
// An output folder not given, not there, or not a folder: the message. Nothing for a folder.
std::optional<TypedFieldRefusal> outputFolderRefusal(const std::string& folder);
// Why the report cannot be written at path (a PDF file named by the user), checked before a run
// saves or writes anything: a Windows path, a folder in the file's place, or a folder that does not
// exist, is no folder, or this user may not write into. Nothing when it can be written.
std::optional<std::string> reportPathRefusal(const std::string& path);
// A municipality code other than six digits (the IBGE code without its check digit): the message
// with the form expected. An empty code passes here: it has its own message, after the settings
// are saved.
std::optional<TypedFieldRefusal> municipalityCodeRefusal(const std::string& code);

// The walk record of a run of these inputs, made as the passes make it but without writing anything
// and without events: the conferência of a run not made. A missing code table raises the run's
// message (kind Other); database errors pass unchanged.
RunRecord walkWithoutWriting(Tdm& dm, int year, int bimester, std::optional<long long> entity, bool revenue,
                             bool expense);

}  // namespace siops
