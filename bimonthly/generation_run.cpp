#include "bimonthly/generation_run.h"

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <optional>
#include <tuple>
#include <type_traits>
#include <unordered_map>
#include <unordered_set>

#include "bimonthly/generation_sql.h"
#include "bimonthly/messages.h"
#include "bimonthly/run_queries.h"
#include "bimonthly/walk.h"
#include "collector/collector_file.h"
#include "collector/formatting.h"
#include "collector/staging.h"
#include "relationship/code_table.h"
#include "shell/config.h"
#include "shell/data_packet.h"
#include "shell/encoding.h"
#include "shell/errors.h"
#include "shell/ini_file.h"
#include "shell/safe_file.h"
#include "shell/system_error_text.h"

namespace siops {
namespace {

constexpr const char* kSettingsFile = "SIOPSNUVA.INI";
constexpr const char* kSettingsSection = "SIOPS";
constexpr int kTotalMaximum = 3;  // GTodos

// ---------------------------------------------------------------------------------------------------
// The three kinds of a run, as data: for each, what its passes read and where the values go.

// A pass query: its dataset, and its text per entity (an entity chosen) and consolidated.
struct PassQuery {
    QuerySlot RunQueries::*slot;
    const char* perEntity;
    const char* consolidated;
};

// When a code-table row that the bimester query has figures for gets a staging record.
enum class AppendWhen {
    Always,
    CategoryNotStaged,  // no record holds the row's CODIGO as its category already
};

// What differs between the kinds: a column of the pass table.
struct Kind {
    bool GenerationInput::*runsWhen;  // the check box that asks for the kind
    CollectorKind collector;
    const char* codeTables[6];      // loaded for each bimester position
    const char* existenceCheck[6];  // the file whose presence is tested first
    bool walkInCodeOrder;           // the code table is ordered by CODIGO before the walk
    const char* keyColumn;          // of both query results, compared with CODIGO
    PassQuery bimesterQuery;
    PassQuery followingQuery;
    int followingStartMonth;         // the following year's dates: this month to December
    const char* bimesterColumns[5];  // the query columns the records take; ends at the first nullptr
    const char* followingColumn;     // the following year's
    bool rounded;                    // every value through ARREDONDA to 2 decimals
    AppendWhen appendWhen;
    const char* bimesterStatus;   // + ano
    const char* followingStatus;  // + (ano + 1)
    // The kind's records: a new one for a code-table row (its texts, and for expense its category),
    // the bimester columns' values in their order, the following year's value.
    size_t (*append)(StagingRecords& records, const CodeTableRow& row);
    void (*setBimester)(StagingRecords& records, size_t record, const double* values);
    void (*setFollowing)(StagingRecords& records, size_t record, double value);
    MemTable GenerationRun::*staging;  // the dataset of its data packets
    void (*create)(MemTable& staging, const std::string& dataDir);
    const char* stagingBimester;  // saved after the bimester pass
    const char* stagingPlain;     // saved after the following-year pass
};

template <class Record>
size_t appendTo(std::vector<Record>& records, const CodeTableRow& row) {
    Record& rec = records.emplace_back();
    rec.tipo = row.tipo;
    rec.codigo = row.codigo;
    rec.chave = row.chave;
    rec.tag = row.tag;
    if constexpr (std::is_same_v<Record, ExpenseRecord>) rec.catec = row.codigo.substr(0, 9);
    return records.size() - 1;
}

// In the order of a run: revenue, expense, expense by sub-function.
constexpr Kind kKinds[] = {
    {
        .runsWhen = &GenerationInput::revenue,
        .collector = CollectorKind::Revenue,
        .codeTables = {kRevenueCodeTable1, kRevenueCodeTable1, kRevenueCodeTable, kRevenueCodeTable,
                       kRevenueCodeTable, kRevenueCodeTable6},
        .existenceCheck = {kRevenueCodeTable1, kRevenueCodeTable1, kRevenueCodeTable, kRevenueCodeTable,
                           kRevenueCodeTable, kRevenueCodeTable6},
        .walkInCodeOrder = true,
        .keyColumn = "CODRE",
        .bimesterQuery = {.slot = &RunQueries::cdsRECEITAS_BIM,
                          .perEntity = sql::kRevenueBimesterPerEntity,
                          .consolidated = sql::kRevenueBimesterConsolidated},
        .followingQuery = {.slot = &RunQueries::cdsRECEITAS_SEG,
                           .perEntity = sql::kRevenueFollowingPerEntity,
                           .consolidated = sql::kRevenueFollowingConsolidated},
        .followingStartMonth = 1,
        .bimesterColumns = {"ORCADA_INICIAL", "ORCADA_ATUAL", "REALIZADO", "DEDUCOES", "FUNDEB"},
        .followingColumn = "ORCADA_INICIAL_ATUAL",
        .rounded = false,
        .appendWhen = AppendWhen::Always,
        .bimesterStatus = msg::kRevenueBimesterStatus,
        .followingStatus = msg::kRevenueFollowingStatus,
        .append = [](StagingRecords& r, const CodeTableRow& row) { return appendTo(r.revenue, row); },
        .setBimester =
            [](StagingRecords& r, size_t i, const double* v) {
                RevenueRecord& rec = r.revenue[i];
                rec.orcadaInicial = v[0];
                rec.orcadaAtual = v[1];
                rec.realizado = v[2];
                rec.deducoes = v[3];
                rec.fundeb = v[4];
            },
        .setFollowing = [](StagingRecords& r, size_t i, double v) { r.revenue[i].orcadaInicialSeguinte = v; },
        .staging = &GenerationRun::cdsGERAR_REC,
        .create = CRIA_XML_RECEITA,
        .stagingBimester = kRevenueStagingFileBim,
        .stagingPlain = kRevenueStagingFile,
    },
    {
        .runsWhen = &GenerationInput::expense,
        .collector = CollectorKind::Expense,
        .codeTables = {kExpenseCodeTable1, kExpenseCodeTable1, kExpenseCodeTable, kExpenseCodeTable,
                       kExpenseCodeTable, kExpenseCodeTable6},
        .existenceCheck = {kExpenseCodeTable1, kExpenseCodeTable1, kExpenseCodeTable, kExpenseCodeTable,
                           kExpenseCodeTable, kExpenseCodeTable6},
        .walkInCodeOrder = false,
        .keyColumn = "CATEC",
        .bimesterQuery = {.slot = &RunQueries::cdsDESPESA_BIM,
                          .perEntity = sql::kExpenseBimesterPerEntity,
                          .consolidated = sql::kExpenseBimesterConsolidated},
        .followingQuery = {.slot = &RunQueries::cdsDESPESA_SEG,
                           .perEntity = sql::kExpenseFollowingPerEntity,
                           .consolidated = sql::kExpenseFollowingConsolidated},
        .followingStartMonth = 11,
        .bimesterColumns = {"PREV_INICIAL", "PREV_ATUAL", "EMPENHADO", "LIQUIDADO", "PAGO"},
        .followingColumn = "DOTACAO",
        .rounded = true,
        .appendWhen = AppendWhen::CategoryNotStaged,
        .bimesterStatus = msg::kExpenseBimesterStatus,
        .followingStatus = msg::kExpenseFollowingStatus,
        .append = [](StagingRecords& r, const CodeTableRow& row) { return appendTo(r.expense, row); },
        .setBimester =
            [](StagingRecords& r, size_t i, const double* v) {
                ExpenseRecord& rec = r.expense[i];
                rec.previsaoInicial = v[0];
                rec.previsaoAtual = v[1];
                rec.empenhado = v[2];
                rec.liquidado = v[3];
                rec.pago = v[4];
            },
        .setFollowing = [](StagingRecords& r, size_t i, double v) { r.expense[i].dotacaoSeguinte = v; },
        .staging = &GenerationRun::cdsGERAR_DES,
        .create = CRIA_XML_DESPESA,
        .stagingBimester = kExpenseStagingFileBim,
        .stagingPlain = kExpenseStagingFile,
    },
    {
        .runsWhen = &GenerationInput::expense,
        .collector = CollectorKind::SubFunction,
        .codeTables = {kSubFunctionCodeTable, kSubFunctionCodeTable, kSubFunctionCodeTable,
                       kSubFunctionCodeTable, kSubFunctionCodeTable, kSubFunctionCodeTable6},
        // Tested under its plain name for every bimester, also for the sixth, which then loads its
        // own variant.
        .existenceCheck = {kSubFunctionCodeTable, kSubFunctionCodeTable, kSubFunctionCodeTable,
                           kSubFunctionCodeTable, kSubFunctionCodeTable, kSubFunctionCodeTable},
        .walkInCodeOrder = false,
        .keyColumn = "SUBFUNCAO",
        .bimesterQuery = {.slot = &RunQueries::cdsSUB_BIM,
                          .perEntity = sql::kSubFunctionBimesterPerEntity,
                          .consolidated = sql::kSubFunctionBimesterConsolidated},
        .followingQuery = {.slot = &RunQueries::cdsSUB_SEG,
                           .perEntity = sql::kSubFunctionFollowingPerEntity,
                           .consolidated = sql::kSubFunctionFollowingConsolidated},
        .followingStartMonth = 11,
        .bimesterColumns = {"PREV_ATUAL", "EMPENHADO", "LIQUIDADO", "PAGO", nullptr},
        .followingColumn = "DOTACAO",
        .rounded = true,
        .appendWhen = AppendWhen::Always,
        .bimesterStatus = msg::kSubFunctionBimesterStatus,
        .followingStatus = msg::kSubFunctionFollowingStatus,
        .append = [](StagingRecords& r, const CodeTableRow& row) { return appendTo(r.subFunction, row); },
        .setBimester =
            [](StagingRecords& r, size_t i, const double* v) {
                SubFunctionRecord& rec = r.subFunction[i];
                rec.previsaoAtual = v[0];
                rec.empenhado = v[1];
                rec.liquidado = v[2];
                rec.pago = v[3];
            },
        .setFollowing = [](StagingRecords& r, size_t i, double v) { r.subFunction[i].dotacaoSeguinte = v; },
        .staging = &GenerationRun::cdsGERAR_DES_SUB,
        .create = CRIA_XML_DESPESA_SUB,
        .stagingBimester = kSubFunctionStagingFileBim,
        .stagingPlain = kSubFunctionStagingFile,
    },
};

// ---------------------------------------------------------------------------------------------------
// A run.

// A code table stopped the run: the message to show (with what the folder then holds under it).
struct StopRun {
    UserMessage message;
};
// The caller asked the run to stop (GenerationEvents::stopRequested).
struct RunInterrupted {};

void stopIfRequested(GenerationEvents& events) {
    if (events.stopRequested()) throw RunInterrupted{};
}

// "C:\SIOPS\", "\\server\share\": a folder from a Windows installation's settings, which this
// machine would take as part of a file name in the current folder.
bool isWindowsFolder(const std::string& folder) {
    const std::string f = trimBlanks(folder);
    const bool drive =
        f.size() >= 2 && f[1] == ':' && ((f[0] >= 'A' && f[0] <= 'Z') || (f[0] >= 'a' && f[0] <= 'z'));
    return drive || f.find('\\') != std::string::npos;
}

fb::Date dateOf(int day, int month, int year) { return {year, month, day}; }

// What the passes of a run share, fixed by the run's checks.
struct RunContext {
    Tdm& dm;
    RunQueries& queries;
    UserInterface& ui;
    GenerationEvents& events;
    const GenerationInput& in;
    std::optional<long long> entity;  // the entity filter; none: consolidated
    std::string ano;                  // the year as the database gives it
    int year;
    int bimester;  // 1..6
    fb::Date periodStart, periodEnd;
    std::string dataDir, tableDir;
    int total = 0;                  // GTodos position
    QueriesAhead* ahead = nullptr;  // the pass queries sent ahead of their walks, if they were
};

// The slot of a kind's bimester or following-year pass, loaded with its SQL and dates for the run.
QuerySlot& passSlot(const Kind& kind, bool following, const RunContext& run) {
    const PassQuery& query = following ? kind.followingQuery : kind.bimesterQuery;
    QuerySlot& slot = run.queries.*query.slot;
    slot.close();
    slot.setSql(run.entity ? query.perEntity : query.consolidated);
    if (following)
        slot.setDates(dateOf(1, kind.followingStartMonth, run.year + 1), dateOf(31, 12, run.year + 1));
    else
        slot.setDates(run.periodStart, run.periodEnd);
    return slot;
}

// The queries of a run sent to the database before they are needed: the checks' counts (on
// qrAux_Atual, in their order), then the pass queries of the kinds asked for, in the order their
// walks take them; as many at once as QueriesAhead::width allows. Nothing when that is one: each
// count and each pass then runs its query when it comes to it. A connection that cannot be opened
// is raised when its query is taken, where the pass would have raised it.
std::unique_ptr<QueriesAhead> startQueriesAhead(const RunContext& run,
                                                const std::vector<std::string>& counts) {
    std::vector<std::pair<const Kind*, bool>> passes;  // each kind's, and whether following
    for (const Kind& kind : kKinds) {
        if (!(run.in.*kind.runsWhen)) continue;
        passes.emplace_back(&kind, false);
        if (run.bimester == 6) passes.emplace_back(&kind, true);
    }
    const unsigned width = QueriesAhead::width(counts.size() + passes.size());
    if (width <= 1) return nullptr;
    std::vector<QueriesAhead::Query> queries;
    for (const std::string& count : counts) {
        run.queries.qrAux_Atual.setSql(count);
        queries.push_back(QueriesAhead::of(run.queries.qrAux_Atual));
    }
    for (const auto& [kind, following] : passes)
        queries.push_back(QueriesAhead::of(passSlot(*kind, following, run)));
    return std::make_unique<QueriesAhead>(std::move(queries), width);
}

// The checks that may refuse a run, in their order, and what they fix.
class RunChecks {
public:
    RunChecks(Tdm& dm, RunQueries& queries, UserInterface& ui, GenerationEvents& events,
              const GenerationInput& in, std::unique_ptr<QueriesAhead>& ahead)
        : dm_(dm), queries_(queries), ui_(ui), events_(events), in_(in), ahead_(ahead) {}

    // The context of the passes, or nothing when a check refused the run (its message shown).
    // `ano` is set to the database's year first of all. Once the checks that need no database are
    // passed, the run's queries are sent ahead (startQueriesAhead) into `ahead`.
    std::optional<RunContext> perform(std::string& ano);

private:
    std::nullopt_t refuse(const std::string& text, std::optional<InputField> field) {
        ahead_.reset();  // the queries sent ahead end before the user reads why
        ui_.showMessage({true, msg::kCaption, text, MessageIcon::Information, false});
        if (field) events_.focus(*field);
        return std::nullopt;
    }
    std::vector<std::string> preChecks(const std::string& year) const;
    const char* nothingRelated(const std::string& year);
    long long preCheck(const std::string& sqlText);
    void resetFrame();
    void checkOutputFiles(int bimester);

    Tdm& dm_;
    RunQueries& queries_;
    UserInterface& ui_;
    GenerationEvents& events_;
    const GenerationInput& in_;
    std::unique_ptr<QueriesAhead>& ahead_;
};

std::optional<RunContext> RunChecks::perform(std::string& ano) {
    // The fiscal year of the database.
    dm_.qrCliente.close();
    dm_.qrCliente.open();
    ano = dm_.fiscalYear();

    // A bimester must be chosen.
    if (in_.bimesterPosition < 0 || in_.bimesterPosition > 5)
        return refuse(msg::kChooseBimester, InputField::Bimester);
    // A run with no kind of file asked for would write nothing: refused before anything is saved.
    if (!in_.revenue && !in_.expense) return refuse(msg::kChooseKinds, InputField::Kinds);

    // The settings are written before every other check but these: a typed text that the settings
    // file and the collector files cannot hold as typed, an output folder that is not one, and a
    // municipality code the collector would not take are refused here, before they are saved.
    if (const auto refusal = typedFieldRefusal(in_)) return refuse(refusal->message, refusal->field);
    if (const auto refusal = outputFolderRefusal(in_.folder)) return refuse(refusal->message, refusal->field);
    if (const auto refusal = municipalityCodeRefusal(in_.municipalityCode))
        return refuse(refusal->message, refusal->field);
    saveGenerationSettings({in_.entity, in_.entityName, in_.folder, in_.municipalityCode, in_.version});

    // The entity is compared as a number: a text that is not one ends the run here, with the
    // conversion error, before any query.
    std::optional<long long> entity;
    if (!trimBlanks(in_.entity).empty()) entity = toInteger(in_.entity);

    // Only 2016. The year goes into SQL text below: it must be four digits.
    const long long year = toInteger(ano);
    if (year != 2016) return refuse(std::string(msg::kYearNotAvailable) + ano + " !", InputField::Bimester);

    // The period: from 1 January to the last day of the bimester's last month.
    const int y = static_cast<int>(year);
    const int bimester = in_.bimesterPosition + 1;
    RunContext context{.dm = dm_,
                       .queries = queries_,
                       .ui = ui_,
                       .events = events_,
                       .in = in_,
                       .entity = entity,
                       .ano = ano,
                       .year = y,
                       .bimester = bimester,
                       .periodStart = dateOf(1, 1, y),
                       .periodEnd = dateOf(ULTIMO_DIA_MES(2 * bimester, y), 2 * bimester, y),
                       .dataDir = RETORNA_CAMINHO("D"),
                       .tableDir = RETORNA_CAMINHO("TD")};
    ahead_ = startQueriesAhead(context, preChecks(std::to_string(year)));
    context.ahead = ahead_.get();

    // Something must be related, for each kind asked for.
    if (const char* text = nothingRelated(std::to_string(year))) return refuse(text, std::nullopt);

    // The window's status list and progress bars start afresh.
    resetFrame();

    // A municipality code and a version are needed for the file names.
    if (trimBlanks(in_.municipalityCode).empty())
        return refuse(msg::kNoMunicipalityCode, InputField::MunicipalityCode);
    if (SO_NUMEROS(trimBlanks(in_.version)).empty()) return refuse(msg::kNoVersion, InputField::Version);

    // The file names and their folder.
    checkOutputFiles(bimester);
    events_.totalProgress(0, kTotalMaximum);
    return context;
}

// The counts that tell whether something is related, one per kind asked for, in their order.
std::vector<std::string> RunChecks::preChecks(const std::string& year) const {
    std::vector<std::string> counts;
    if (in_.revenue)
        counts.push_back(std::string(sql::kRevenuePreCheckHead) + year + sql::kRevenuePreCheckMiddle + year +
                         sql::kRevenuePreCheckTail);
    if (in_.expense) counts.emplace_back(sql::kExpensePreCheck);
    return counts;
}

// The message of the first kind asked for that has nothing related, or nullptr.
const char* RunChecks::nothingRelated(const std::string& year) {
    const std::vector<std::string> counts = preChecks(year);
    if (in_.revenue && preCheck(counts.front()) == 0) return msg::kNoRevenueRelated;
    if (in_.expense && preCheck(counts.back()) == 0) return msg::kNoExpenseRelated;
    return nullptr;
}

long long RunChecks::preCheck(const std::string& sqlText) {
    WaitScope wait(ui_);
    queries_.qrAux_Atual.close();
    queries_.qrAux_Atual.setSql(sqlText);
    if (ahead_)
        ahead_->take(queries_.qrAux_Atual, [this] { stopIfRequested(events_); });
    else
        queries_.qrAux_Atual.open();
    const MemTable& t = queries_.qrAux_Atual.table();
    return t.empty() ? 0 : asInteger(t.value(0, "tot"));
}

void RunChecks::resetFrame() {
    dm_.qrCliente.close();
    events_.clearStatus();
    events_.partProgress(0, 0);
    events_.totalProgress(0, kTotalMaximum);
    events_.passCaption("");
}

// The file names (a municipality code that would leave the folder is refused here, before
// anything is written) and the folder they go to.
void RunChecks::checkOutputFiles(int bimester) {
    for (CollectorKind k : {CollectorKind::Revenue, CollectorKind::Expense, CollectorKind::SubFunction})
        collectorFilePath(k, in_.folder, in_.municipalityCode, bimester, in_.version);
    const std::filesystem::path probe =
        collectorFilePath(CollectorKind::Revenue, in_.folder, in_.municipalityCode, bimester, in_.version);
    const std::filesystem::path folder = probe.has_parent_path() ? probe.parent_path() : ".";
    if (!std::filesystem::is_directory(folder))
        throw otherError(std::string(msg::kOutputFolderMissing) + folder.string());
}

// The query columns a kind's records take, in the staging order.
std::vector<std::string> bimesterColumnsOf(const Kind& kind) {
    std::vector<std::string> columns;
    for (const char* c : kind.bimesterColumns)
        if (c) columns.emplace_back(c);
    return columns;
}

// The passes of one kind: its code table (QrAux1), walked by the bimester pass and, in the sixth
// bimester, by the following-year pass. With staging records the walk's records are made there,
// saved through the kind's staging dataset after each pass, and the run's events told; without them
// (the conferência, or a table without rows) the walk is only recorded.
class KindPass {
public:
    KindPass(const Kind& kind, RunContext& run, StagingRecords* records, MemTable* table)
        : kind_(kind), run_(run), records_(records), table_(table) {
        record_.collector = kind.collector;
    }

    // The kind's code table of the bimester: false when it holds no row (the kind produces nothing).
    // A missing table shows its message and stops the run.
    bool loadCodeTable();
    void bimesterPass();
    void followingPass();
    // Without staging records from here on: the passes only record their walk.
    void recordOnly() { records_ = nullptr; }
    KindWalkRecord takeRecord() {
        if (walk_) record_.recordRows = walk_->recordRows();
        return std::move(record_);
    }

private:
    int rows() const { return static_cast<int>(walk_->size()); }
    void checkLineText(const std::string& tableName);
    void openStatus(const std::string& caption);
    std::vector<WalkRow> openQuery(bool following, const std::vector<std::string>& columns);
    void closePass(const std::string& caption, const char* stagingFile, int counter);

    const Kind& kind_;
    RunContext& run_;
    StagingRecords* records_;
    MemTable* table_;
    MemTable codes_{"QrAux1"};
    std::optional<CodeTableWalk> walk_;
    KindWalkRecord record_;
};

bool KindPass::loadCodeTable() {
    const int position = run_.bimester - 1;
    if (!std::filesystem::exists(fileInDirectory(run_.tableDir, kind_.existenceCheck[position])))
        throw StopRun{{true, msg::kCaption, msg::kCodeTableMissing, MessageIcon::Information, false}};
    const std::string path = fileInDirectory(run_.tableDir, kind_.codeTables[position]);
    loadDataPacket(codes_, path);
    if (records_) checkLineText(std::filesystem::path(path).filename().string());
    walk_.emplace(codes_, kind_.walkInCodeOrder, kind_.appendWhen == AppendWhen::CategoryNotStaged);
    record_.codeRows = walk_->codeRows();
    return !codes_.empty();
}

// The four fields that go into a line of the collector file as they stand (lineTextFault). A table
// holding a text that cannot stand there is refused, with its name and the row (counted from 1, in
// the file's order).
void KindPass::checkLineText(const std::string& tableName) {
    for (const char* field : {"TIPO", "CODIGO", "CHAVE", "TAG"}) {
        const int f = codes_.field(field);
        for (size_t r = 0; r < codes_.rowCount(); ++r) {
            const auto fault = lineTextFault(asText(codes_.value(r, f)));
            if (!fault) continue;
            const std::string problem = fault->kind == LineTextFault::Kind::Semicolon ? msg::kSemicolon
                                        : fault->kind == LineTextFault::Kind::LineBreak
                                            ? msg::kLineBreak
                                            : msg::characterProblem(fault->character);
            throw StopRun{{true, msg::kCaption,
                           msg::codeTableTextNotAccepted(tableName, r + 1, field, problem),
                           MessageIcon::Warning, false}};
        }
    }
}

// The bimester pass: the staging dataset made anew, the query, the walk, the staging file.
void KindPass::bimesterPass() {
    const std::vector<std::string> columns = bimesterColumnsOf(kind_);
    if (!records_) {
        record_.bimester = walk_->bimester(openQuery(false, columns), columns);
        return;
    }
    run_.events.partProgress(0, rows());
    kind_.create(*table_, run_.dataDir);
    records_->clear(kind_.collector);
    const std::string caption = kind_.bimesterStatus + run_.ano;
    openStatus(caption);
    record_.bimester = walk_->bimester(openQuery(false, columns), columns);
    const PassWalk& pass = record_.bimester;
    int counter = 0;
    auto step = pass.steps.begin();
    for (size_t position = 0; position < walk_->size(); ++position) {
        for (; step != pass.steps.end() && step->position == position; ++step) {
            const size_t rec = kind_.append(*records_, record_.codeRows[step->codeRow]);
            std::vector<double> values = pass.rows[step->queryRow].values;
            if (kind_.rounded)
                for (double& v : values) v = ARREDONDA(2, v);
            kind_.setBimester(*records_, rec, values.data());
            ++counter;
        }
        run_.events.partProgress(static_cast<int>(position) + 1, rows());
    }
    closePass(caption, kind_.stagingBimester, counter);
}

// The following year's budget, on the same code table and staging dataset.
void KindPass::followingPass() {
    const std::vector<std::string> columns{kind_.followingColumn};
    if (!records_) {
        record_.following = walk_->following(openQuery(true, columns), columns);
        return;
    }
    const std::string caption = kind_.followingStatus + std::to_string(run_.year + 1);
    openStatus(caption);
    run_.events.partProgress(0, rows());
    record_.following = walk_->following(openQuery(true, columns), columns);
    const PassWalk& pass = *record_.following;
    int counter = 0;
    auto step = pass.steps.begin();
    for (size_t position = 0; position < walk_->size(); ++position) {
        for (; step != pass.steps.end() && step->position == position; ++step) {
            const size_t rec =
                step->newRecord ? kind_.append(*records_, record_.codeRows[step->codeRow]) : step->record;
            const double v = pass.rows[step->queryRow].values[0];
            kind_.setFollowing(*records_, rec, kind_.rounded ? ARREDONDA(2, v) : v);
            ++counter;
        }
        run_.events.partProgress(static_cast<int>(position) + 1, rows());
    }
    closePass(caption, kind_.stagingPlain, counter);
}

void KindPass::openStatus(const std::string& caption) {
    run_.events.ESCREVE_ESTATUS(caption, StatusState::Filling, 0, 0);
    run_.events.passCaption(caption);
}

std::vector<WalkRow> KindPass::openQuery(bool following, const std::vector<std::string>& columns) {
    QuerySlot& slot = passSlot(kind_, following, run_);
    if (run_.ahead)
        run_.ahead->take(slot, [this] { stopIfRequested(run_.events); });
    else
        slot.open();
    return walkRowsOf(slot.table(), kind_.keyColumn, columns, run_.entity);
}

// The end of a pass: the staging file, GTodos, and the status row closed.
void KindPass::closePass(const std::string& caption, const char* stagingFile, int counter) {
    fillStagingTable(*records_, kind_.collector, *table_);
    saveDataPacket(*table_, run_.dataDir + stagingFile);
    run_.events.totalProgress(++run_.total, kTotalMaximum);
    run_.events.ESCREVE_ESTATUS(caption, table_->empty() ? StatusState::NothingFound : StatusState::Generated,
                                counter, 0);
    run_.events.processEvents();
}

// The collector file of a kind, complete beside its target and waiting to be put in place with the
// other files of the run.
struct PreparedFile {
    std::string path;
    std::unique_ptr<SafeFile> file;
    std::string bytes;  // what it holds, for the history: never read back from the folder
};

// One kind: its passes, then its collector file, prepared. Nothing when its staging dataset holds no
// record. A stop asked for is honoured before each pass and before the collector file. The walk of
// the passes goes to the run's record, also for a table without rows (its query rows are then all
// left out).
std::optional<PreparedFile> runKind(const Kind& kind, RunContext& run, StagingRecords& records,
                                    MemTable& table, RunRecord& record) {
    KindPass pass(kind, run, &records, &table);
    stopIfRequested(run.events);
    const bool rows = pass.loadCodeTable();
    if (!rows) pass.recordOnly();
    pass.bimesterPass();
    if (run.bimester == 6) {
        stopIfRequested(run.events);
        pass.followingPass();
    }
    record.kinds.push_back(pass.takeRecord());
    if (!rows) return std::nullopt;
    stopIfRequested(run.events);
    const GenerationInput& in = run.in;
    std::string path =
        collectorFilePath(kind.collector, in.folder, in.municipalityCode, run.bimester, in.version);
    std::string bytes;
    std::unique_ptr<SafeFile> file =
        prepareCollectorFile(kind.collector, records, run.bimester, path, &bytes);
    if (!file) return std::nullopt;
    return PreparedFile{std::move(path), std::move(file), std::move(bytes)};
}

// The files of the run put in place one after the other, and the folder synced. Each file they
// replace is kept aside (a second name) until the last is in place: a failure in the middle puts the
// earlier set back whole, and removes what this run had put in place, before it passes on.
struct SetPlaced {
    std::vector<std::string> written, replaced;
    std::map<std::string, std::string> bytes;  // by path, as written
};
// What a failure leaves of the run in the folder is in `set.written`: nothing, unless a file could not
// be put back (then the files of this run still there, so that the message says them).
void putSetInPlace(std::vector<PreparedFile>& prepared, GenerationEvents& events, SetPlaced& set) {
    struct Placed {
        std::string path;
        std::optional<Aside> aside;  // the file it replaced, under its second name
    };
    std::vector<Placed> placed;
    std::optional<Aside> aside;  // of the file being put in place
    std::string path;            // that file
    const auto putBack = [&] {
        std::vector<std::string> stillThisRun;
        if (aside) {
            // Not put in place: its earlier file is where it was, unless it was moved aside.
            if (aside->moved)
                ::rename(aside->name.c_str(), path.c_str());
            else
                ::unlink(aside->name.c_str());
        }
        // The last put in place first; each file back under its name, or gone where there was none.
        std::reverse(placed.begin(), placed.end());
        for (const Placed& p : placed) {
            const int undone =
                p.aside ? ::rename(p.aside->name.c_str(), p.path.c_str()) : ::unlink(p.path.c_str());
            if (undone != 0) stillThisRun.push_back(p.path);
        }
        if (!placed.empty()) {
            try {
                syncFolderOf(placed.front().path);
            } catch (const AppError&) {
            }
        }
        set = SetPlaced{};
        set.written = std::move(stillThisRun);
    };
    try {
        for (PreparedFile& file : prepared) {
            path = file.path;
            aside = linkAside(file.path);
            file.file->putInPlace();
            placed.push_back({file.path, aside});
            aside.reset();
            set.written.push_back(file.path);
            set.bytes[file.path] = file.bytes;
            if (placed.back().aside) set.replaced.push_back(file.path);
        }
        if (!prepared.empty()) syncFolderOf(prepared.front().path);
    } catch (const AppError& e) {
        putBack();
        throw CollectorWriteError(e);
    } catch (...) {
        putBack();
        throw;
    }
    for (const Placed& p : placed)
        if (p.aside) ::unlink(p.aside->name.c_str());
    for (const Placed& p : placed) events.collectorFileWritten(p.path, p.aside.has_value());
}

class RunFrame {
public:
    RunFrame(GenerationEvents& events, bool& running) : events_(events), running_(running) {
        running_ = true;
    }
    ~RunFrame() {
        events_.partProgress(0, 0);
        events_.totalProgress(0, kTotalMaximum);
        events_.passCaption("");
        running_ = false;
        events_.runFinished();
    }

private:
    GenerationEvents& events_;
    bool& running_;
};

}  // namespace

GenerationSettings generationSettingsFrom(const IniFile& ini) {
    return {ini.value(kSettingsSection, "EMPRESA"), ini.value(kSettingsSection, "NOME"),
            ini.value(kSettingsSection, "CAMINHO"), ini.value(kSettingsSection, "IBGE"),
            ini.value(kSettingsSection, "VERSAO")};
}

void putGenerationSettings(IniFile& ini, const GenerationSettings& s) {
    ini.setValue(kSettingsSection, "EMPRESA", s.entity);
    ini.setValue(kSettingsSection, "NOME", s.entityName);
    ini.setValue(kSettingsSection, "CAMINHO", s.folder);
    ini.setValue(kSettingsSection, "IBGE", s.municipalityCode);
    ini.setValue(kSettingsSection, "VERSAO", s.version);
}

GenerationSettings loadGenerationSettings() {
    return generationSettingsFrom(IniFile::load(fileInDirectory(RETORNA_CAMINHO("D"), kSettingsFile)));
}

void saveGenerationSettings(const GenerationSettings& s) {
    const std::string file = fileInDirectory(RETORNA_CAMINHO("D"), kSettingsFile);
    IniFile ini = IniFile::load(file);
    putGenerationSettings(ini, s);
    ini.save(file);
}

GenerationInput typedFieldsTrimmed(GenerationInput in) {
    for (std::string* text : {&in.entity, &in.folder, &in.municipalityCode, &in.version})
        *text = trimBlanks(*text);
    return in;
}

std::optional<TypedFieldRefusal> typedFieldRefusal(const GenerationInput& in) {
    for (const auto& [text, name, field] :
         {std::tuple{&in.folder, msg::kFieldFolder, InputField::Folder},
          std::tuple{&in.entity, msg::kFieldEntity, InputField::Entity},
          std::tuple{&in.municipalityCode, msg::kFieldMunicipalityCode, InputField::MunicipalityCode},
          std::tuple{&in.version, msg::kFieldVersion, InputField::Version}}) {
        if (!isValidUtf8(*text)) return TypedFieldRefusal{msg::notUtf8(name), field};
        for (const char c : *text)
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
                return TypedFieldRefusal{
                    msg::controlCharacterNotAccepted(name, static_cast<unsigned char>(c)), field};
        if (const auto c = firstOutsideWin1252(*text))
            return TypedFieldRefusal{msg::characterNotAccepted(name, *text, *c), field};
    }
    // A folder of a Windows installation's settings would be taken as part of a file name here.
    if (isWindowsFolder(in.folder))
        return TypedFieldRefusal{msg::windowsFolder(in.folder), InputField::Folder};
    return std::nullopt;
}

std::string outputFolderAsMeant(const std::string& folder) {
    if (folder.empty() || isWindowsFolder(folder)) return folder;
    std::string meant = folder;
    if (meant.front() != '/') {
        // Relative to the current folder now, and saved so: a later run from elsewhere means the same.
        std::error_code ec;
        const std::filesystem::path current = std::filesystem::current_path(ec);
        if (!ec) meant = (current / meant).lexically_normal().string();
    }
    if (meant.back() != '/') meant += '/';
    return meant;
}

std::optional<TypedFieldRefusal> outputFolderRefusal(const std::string& folder) {
    if (folder.empty()) return TypedFieldRefusal{msg::kOutputFolderNotGiven, InputField::Folder};
    // Looked at without its final "/": "file.txt/" is a file, not a missing folder.
    std::string named = folder;
    while (named.size() > 1 && named.back() == '/') named.pop_back();
    std::error_code ec;
    const auto status = std::filesystem::status(named, ec);
    if (status.type() == std::filesystem::file_type::not_found)
        return TypedFieldRefusal{msg::kOutputFolderMissing + named, InputField::Folder};
    if (ec) {
        const bool denied = ec == std::errc::permission_denied;
        return TypedFieldRefusal{
            msg::outputFolderUnreachable(named, denied ? msg::kNoAccessToFolder : systemErrorText(ec)),
            InputField::Folder};
    }
    if (!std::filesystem::is_directory(status))
        return TypedFieldRefusal{msg::kOutputFolderNotAFolder + named, InputField::Folder};
    return std::nullopt;
}

std::optional<std::string> reportPathRefusal(const std::string& path) {
    if (trimBlanks(path).empty()) return std::string(msg::kReportPathNotGiven);
    if (isWindowsFolder(path)) return msg::reportWindowsPath(path);
    std::error_code ec;
    if (path.back() == '/' || std::filesystem::is_directory(path, ec)) return msg::reportPathIsAFolder(path);
    std::string folder = std::filesystem::path(path).parent_path().string();
    if (folder.empty()) folder = ".";
    const auto status = std::filesystem::status(folder, ec);
    if (status.type() == std::filesystem::file_type::not_found) return msg::reportFolderMissing(folder);
    if (ec)
        return msg::reportFolderUnusable(
            folder, ec == std::errc::permission_denied ? msg::kNoAccessToFolder : systemErrorText(ec));
    if (!std::filesystem::is_directory(status)) return msg::reportFolderNotAFolder(folder);
    if (::access(folder.c_str(), W_OK | X_OK) != 0)
        return msg::reportFolderUnusable(folder, writeFailureReason(errno));
    return std::nullopt;
}

std::optional<TypedFieldRefusal> municipalityCodeRefusal(const std::string& code) {
    if (code.empty()) return std::nullopt;
    const bool sixDigits = code.size() == 6 &&
                           std::all_of(code.begin(), code.end(), [](char c) { return c >= '0' && c <= '9'; });
    if (sixDigits) return std::nullopt;
    return TypedFieldRefusal{msg::municipalityCodeForm(code), InputField::MunicipalityCode};
}

GenerationRun::GenerationRun(Tdm& dm, UserInterface& ui, GenerationEvents& events)
    : dm_(dm), queries_(dm), ui_(ui), events_(events) {}

RunOutcome GenerationRun::run(const GenerationInput& input) {
    if (running_) return RunOutcome::Busy;  // a run never starts inside a running one
    RunFrame frame(events_, running_);
    setPaths_.clear();
    record_ = {};
    placing_ = Placing::Before;
    filesWritten_.clear();
    bytesWritten_.clear();
    filesReplaced_.clear();
    earlierFiles_.clear();
    noteAfterFailure_.clear();
    // The typed fields as the run takes them, saves them and builds the file names from them.
    GenerationInput in = typedFieldsTrimmed(input);
    in.folder = outputFolderAsMeant(in.folder);
    // Under a message of the run: what the folder holds of the run's set.
    const auto withSetState = [this](const std::string& text) {
        const std::string state = setState();
        return state.empty() ? text : text + "\r\r" + state;
    };
    try {
        const RunOutcome outcome = runSteps(in);
        if (outcome != RunOutcome::Success && outcome != RunOutcome::NothingWritten) record_ = {};
        return outcome;
    } catch (const RunInterrupted&) {
        record_ = {};
        noteAfterFailure_ = setState();
        return RunOutcome::Interrupted;
    } catch (const CollectorWriteError& e) {
        record_ = {};
        // The file and the system's reason (disk full, folder gone, ...) first.
        ui_.showMessage({true, msg::kCaption, withSetState(e.text()), MessageIcon::Warning, false});
        return RunOutcome::WriteFailed;
    } catch (const StopRun& stop) {
        record_ = {};
        UserMessage message = stop.message;
        message.text = withSetState(message.text);
        ui_.showMessage(message);
        return RunOutcome::Stopped;
    } catch (...) {
        record_ = {};
        noteAfterFailure_ = setState();
        throw;
    }
}

namespace {
// A run's events that nobody hears: the walk of a run not made.
class SilentEvents : public GenerationEvents {
public:
    void ESCREVE_ESTATUS(const std::string&, StatusState, int, int) override {}
    void passCaption(const std::string&) override {}
    void partProgress(int, int) override {}
    void totalProgress(int, int) override {}
    void clearStatus() override {}
};
}  // namespace

RunRecord walkWithoutWriting(Tdm& dm, int year, int bimester, std::optional<long long> entity, bool revenue,
                             bool expense) {
    SilentEvents events;
    RunQueries queries(dm);
    GenerationInput in;
    in.bimesterPosition = bimester - 1;
    in.revenue = revenue;
    in.expense = expense;
    RunContext context{.dm = dm,
                       .queries = queries,
                       .ui = dm.ui(),
                       .events = events,
                       .in = in,
                       .entity = entity,
                       .ano = std::to_string(year),
                       .year = year,
                       .bimester = bimester,
                       .periodStart = dateOf(1, 1, year),
                       .periodEnd = dateOf(ULTIMO_DIA_MES(2 * bimester, year), 2 * bimester, year),
                       .dataDir = RETORNA_CAMINHO("D"),
                       .tableDir = RETORNA_CAMINHO("TD")};
    RunRecord record{.year = year,
                     .bimester = bimester,
                     .entity = entity,
                     .revenue = revenue,
                     .expense = expense,
                     .kinds = {}};
    const std::unique_ptr<QueriesAhead> ahead = startQueriesAhead(context, {});
    context.ahead = ahead.get();
    for (const Kind& kind : kKinds) {
        if (!(in.*kind.runsWhen)) continue;
        KindPass pass(kind, context, nullptr, nullptr);
        try {
            pass.loadCodeTable();
        } catch (const StopRun& stop) {
            throw otherError(stop.message.text);
        }
        pass.bimesterPass();
        if (bimester == 6) pass.followingPass();
        record.kinds.push_back(pass.takeRecord());
    }
    return record;
}

// The run's set: the three collector files of its folder, bimester, municipality code and version.
void GenerationRun::lookAtTheSet(const GenerationInput& in, int bimester) {
    for (const Kind& kind : kKinds)
        setPaths_.push_back(
            collectorFilePath(kind.collector, in.folder, in.municipalityCode, bimester, in.version));
}

// Which files of the set are this run's and which an earlier run's; empty before the checks are
// passed (the run then had no set).
// The files of the run's set that lie in the folder and are not this run's.
std::vector<std::string> GenerationRun::filesOfEarlierRuns() const {
    std::vector<std::string> earlier;
    for (const std::string& path : setPaths_) {
        std::error_code ec;
        const bool there = std::filesystem::exists(std::filesystem::symlink_status(path, ec));
        if (there && std::find(filesWritten_.begin(), filesWritten_.end(), path) == filesWritten_.end())
            earlier.push_back(path);
    }
    return earlier;
}

// kEarlierFiles and the files under it, one a line; empty when there are none.
static std::string earlierFilesText(const std::vector<std::string>& earlier) {
    if (earlier.empty()) return {};
    std::string text = msg::kEarlierFiles;
    for (const std::string& path : earlier) text += "\r  " + path;
    return text;
}

std::string GenerationRun::earlierSetNote(const GenerationInput& input) {
    GenerationInput in = typedFieldsTrimmed(input);
    in.folder = outputFolderAsMeant(in.folder);
    if (in.bimesterPosition < 0 || in.bimesterPosition > 5) return {};
    std::vector<std::string> earlier;
    try {
        for (const Kind& kind : kKinds) {
            const std::string path = collectorFilePath(kind.collector, in.folder, in.municipalityCode,
                                                       in.bimesterPosition + 1, in.version);
            std::error_code ec;
            if (std::filesystem::exists(std::filesystem::symlink_status(path, ec))) earlier.push_back(path);
        }
    } catch (const std::exception&) {
        return {};  // inputs that name no set: the run would have refused them
    }
    std::string text = msg::kNoFileOfThisRun;
    if (const std::string files = earlierFilesText(earlier); !files.empty()) text += "\r" + files;
    return text;
}

std::string GenerationRun::setState() const {
    if (setPaths_.empty()) return {};
    std::string text = filesWritten_.empty() ? msg::kNoFileOfThisRun : msg::kFilesOfThisRun;
    for (const std::string& path : filesWritten_) text += "\r  " + path;
    if (const std::string earlier = earlierFilesText(filesOfEarlierRuns()); !earlier.empty())
        text += "\r" + earlier;
    return text;
}

RunOutcome GenerationRun::runSteps(const GenerationInput& in) {
    // The checks.
    stopIfRequested(events_);
    std::unique_ptr<QueriesAhead> ahead;  // ended, when a failure or a stop leaves, with the scope
    std::optional<RunContext> context = RunChecks(dm_, queries_, ui_, events_, in, ahead).perform(ano_);
    if (!context) return RunOutcome::Refused;
    lookAtTheSet(in, context->bimester);

    // The passes: every file of the run is written beside its target; none is put in place yet.
    record_ = RunRecord{.year = context->year,
                        .bimester = context->bimester,
                        .entity = context->entity,
                        .revenue = in.revenue,
                        .expense = in.expense,
                        .kinds = {}};
    std::vector<PreparedFile> prepared;
    for (const Kind& kind : kKinds) {
        if (!(in.*kind.runsWhen)) continue;
        if (std::optional<PreparedFile> file =
                runKind(kind, *context, staging_, this->*kind.staging, record_))
            prepared.push_back(std::move(*file));
    }
    context->ahead = nullptr;
    ahead.reset();

    // The last moment a stop leaves the folder as it was. Then the files are put in place one
    // after the other, and the folder synced.
    stopIfRequested(events_);
    placing_ = Placing::Underway;
    SetPlaced set;
    try {
        putSetInPlace(prepared, events_, set);
    } catch (...) {
        filesWritten_ = std::move(set.written);  // what could not be put back, if anything
        placing_ = Placing::Before;
        throw;
    }
    filesWritten_ = std::move(set.written);
    filesReplaced_ = std::move(set.replaced);
    bytesWritten_ = std::move(set.bytes);
    placing_ = Placing::Done;
    earlierFiles_ = filesOfEarlierRuns();
    std::string earlierNote = earlierFilesText(earlierFiles_);
    if (!earlierNote.empty()) earlierNote.insert(0, "\r\r");

    // The message of the end, and the report when it is asked for.
    const bool nothingToPrint =
        staging_.revenue.empty() && staging_.expense.empty() && staging_.subFunction.empty();
    if (filesWritten_.empty()) {
        // No success without a file: the reason, and the files of an earlier run the folder holds.
        const std::string entity = trimBlanks(in.entity);
        const std::string reason = !entity.empty() ? msg::entityWithoutData(entity) : msg::kBaseWithoutData;
        ui_.showMessage({true, msg::kCaption, msg::kNothingWritten + reason + earlierNote,
                         MessageIcon::Information, false});
        if (in.print && nothingToPrint)
            ui_.showMessage({true, msg::kCaption, msg::kNothingToPrint, MessageIcon::Information, false});
        return RunOutcome::NothingWritten;
    }
    const bool reportFirst = in.print && !nothingToPrint && events_.reportBeforeSuccess();
    if (reportFirst) events_.printReport(*this);
    ui_.showMessage(
        {true, msg::kCaption, std::string(msg::kSuccess) + earlierNote, MessageIcon::Information, false});
    if (in.print && !reportFirst) {
        if (nothingToPrint)
            ui_.showMessage({true, msg::kCaption, msg::kNothingToPrint, MessageIcon::Information, false});
        else
            events_.printReport(*this);
    }
    return RunOutcome::Success;
}

}  // namespace siops
