#include "bimonthly/generation_run.h"

#include <filesystem>
#include <optional>
#include <unordered_map>
#include <unordered_set>

#include "bimonthly/generation_sql.h"
#include "bimonthly/messages.h"
#include "collector/collector_file.h"
#include "collector/formatting.h"
#include "collector/staging.h"
#include "relationship/code_table.h"
#include "shell/config.h"
#include "shell/data_packet.h"
#include "shell/encoding.h"
#include "shell/errors.h"
#include "shell/ini_file.h"

namespace siops {
namespace {

constexpr const char* kSettingsFile = "SIOPSNUVA.INI";
constexpr const char* kSettingsSection = "SIOPS";

// What differs between the three kinds of a run.
struct Kind {
    CollectorKind collector;
    const char* codeTables[6];      // loaded for each bimester position
    const char* existenceCheck[6];  // the file whose presence is tested first
    QuerySlot Tdm::*bimesterSlot;
    QuerySlot Tdm::*followingSlot;
    const char* keyColumn;
    const char* bimesterPerEntity;
    const char* bimesterConsolidated;
    const char* followingPerEntity;
    const char* followingConsolidated;
    const char* bimesterStatus;
    const char* followingStatus;
    void (*create)(MemTable&, const std::string&);
    const char* stagingBimester;
    const char* stagingPlain;
    MemTable GenerationRun::*staging;
    int followingStartMonth;
    bool walkInCodeOrder;
};

const Kind kRevenue = {CollectorKind::Revenue,
                       {kRevenueCodeTable1, kRevenueCodeTable1, kRevenueCodeTable, kRevenueCodeTable,
                        kRevenueCodeTable, kRevenueCodeTable6},
                       {kRevenueCodeTable1, kRevenueCodeTable1, kRevenueCodeTable, kRevenueCodeTable,
                        kRevenueCodeTable, kRevenueCodeTable6},
                       &Tdm::cdsRECEITAS_BIM,
                       &Tdm::cdsRECEITAS_SEG,
                       "CODRE",
                       sql::kRevenueBimesterPerEntity,
                       sql::kRevenueBimesterConsolidated,
                       sql::kRevenueFollowingPerEntity,
                       sql::kRevenueFollowingConsolidated,
                       msg::kRevenueBimesterStatus,
                       msg::kRevenueFollowingStatus,
                       CRIA_XML_RECEITA,
                       kRevenueStagingFileBim,
                       kRevenueStagingFile,
                       &GenerationRun::cdsGERAR_REC,
                       1,
                       true};

const Kind kExpense = {CollectorKind::Expense,
                       {kExpenseCodeTable1, kExpenseCodeTable1, kExpenseCodeTable, kExpenseCodeTable,
                        kExpenseCodeTable, kExpenseCodeTable6},
                       {kExpenseCodeTable1, kExpenseCodeTable1, kExpenseCodeTable, kExpenseCodeTable,
                        kExpenseCodeTable, kExpenseCodeTable6},
                       &Tdm::cdsDESPESA_BIM,
                       &Tdm::cdsDESPESA_SEG,
                       "CATEC",
                       sql::kExpenseBimesterPerEntity,
                       sql::kExpenseBimesterConsolidated,
                       sql::kExpenseFollowingPerEntity,
                       sql::kExpenseFollowingConsolidated,
                       msg::kExpenseBimesterStatus,
                       msg::kExpenseFollowingStatus,
                       CRIA_XML_DESPESA,
                       kExpenseStagingFileBim,
                       kExpenseStagingFile,
                       &GenerationRun::cdsGERAR_DES,
                       11,
                       false};

// The sub-function table is tested under its plain name for every bimester, also for the sixth,
// which then loads its own variant.
const Kind kSubFunction = {CollectorKind::SubFunction,
                           {kSubFunctionCodeTable, kSubFunctionCodeTable, kSubFunctionCodeTable,
                            kSubFunctionCodeTable, kSubFunctionCodeTable, kSubFunctionCodeTable6},
                           {kSubFunctionCodeTable, kSubFunctionCodeTable, kSubFunctionCodeTable,
                            kSubFunctionCodeTable, kSubFunctionCodeTable, kSubFunctionCodeTable},
                           &Tdm::cdsSUB_BIM,
                           &Tdm::cdsSUB_SEG,
                           "SUBFUNCAO",
                           sql::kSubFunctionBimesterPerEntity,
                           sql::kSubFunctionBimesterConsolidated,
                           sql::kSubFunctionFollowingPerEntity,
                           sql::kSubFunctionFollowingConsolidated,
                           msg::kSubFunctionBimesterStatus,
                           msg::kSubFunctionFollowingStatus,
                           CRIA_XML_DESPESA_SUB,
                           kSubFunctionStagingFileBim,
                           kSubFunctionStagingFile,
                           &GenerationRun::cdsGERAR_DES_SUB,
                           11,
                           false};

// A code table stopped the run: its message has been shown.
struct StopRun {};

// Rows of a query result by key: the first row (in result order, among the rows of the entity when
// one is chosen) whose key column equals the code. Built once per result.
std::unordered_map<std::string, size_t> indexByKey(const MemTable& result, const char* keyColumn,
                                                   std::optional<long long> entity) {
    const int key = result.field(keyColumn);
    const int empresa = result.field("EMPRESA");
    std::unordered_map<std::string, size_t> index;
    index.reserve(result.rowCount() * 2);
    for (size_t r = 0; r < result.rowCount(); ++r) {
        const Value& k = result.value(r, key);
        if (isNull(k)) continue;
        if (entity) {
            const Value& e = result.value(r, empresa);
            if (isNull(e) || asInteger(e) != *entity) continue;
        }
        index.try_emplace(asText(k), r);
    }
    return index;
}

fb::Date dateOf(int day, int month, int year) { return {year, month, day}; }

class RunFrame {
public:
    RunFrame(GenerationEvents& events, bool& running) : events_(events), running_(running) {
        running_ = true;
    }
    ~RunFrame() {
        events_.partProgress(0, 0);
        events_.totalProgress(0, 3);
        events_.passCaption("");
        running_ = false;
        events_.runFinished();
    }

private:
    GenerationEvents& events_;
    bool& running_;
};

}  // namespace

GenerationSettings loadGenerationSettings() {
    const std::string dir = RETORNA_CAMINHO("D");
    const IniFile ini = IniFile::load(fileInDirectory(dir, kSettingsFile));
    return {ini.value(kSettingsSection, "EMPRESA"), ini.value(kSettingsSection, "NOME"),
            ini.value(kSettingsSection, "CAMINHO"), ini.value(kSettingsSection, "IBGE"),
            ini.value(kSettingsSection, "VERSAO")};
}

void saveGenerationSettings(const GenerationSettings& s) {
    const std::string dir = RETORNA_CAMINHO("D");
    writeIniValues(fileInDirectory(dir, kSettingsFile), kSettingsSection,
                   {{"EMPRESA", s.entity},
                    {"NOME", s.entityName},
                    {"CAMINHO", s.folder},
                    {"IBGE", s.municipalityCode},
                    {"VERSAO", s.version}});
}

GenerationRun::GenerationRun(Tdm& dm, UserInterface& ui, GenerationEvents& events)
    : dm_(dm), ui_(ui), events_(events) {}

RunOutcome GenerationRun::run(const GenerationInput& input) {
    if (running_) return RunOutcome::Busy;  // a run never starts inside a running one
    RunFrame frame(events_, running_);
    filesWritten_.clear();
    try {
        return runSteps(input);
    } catch (const CollectorWriteError& e) {
        ui_.showMessage({true, msg::kCaption, e.what(), MessageIcon::Warning, false});
        return RunOutcome::WriteFailed;
    } catch (const StopRun&) {
        return RunOutcome::Stopped;
    }
}

RunOutcome GenerationRun::runSteps(const GenerationInput& in) {
    const auto refuse = [&](const std::string& text, std::optional<InputField> field) {
        ui_.showMessage({true, msg::kCaption, text, MessageIcon::Information, false});
        if (field) events_.focus(*field);
        return RunOutcome::Refused;
    };

    // The entity is compared as a number: a text that is not one ends the run before any query.
    std::optional<long long> entity;
    if (!trimBlanks(in.entity).empty()) entity = toInteger(in.entity);

    // 1. The fiscal year of the database.
    dm_.qrCliente.close();
    dm_.qrCliente.open();
    ano_ = dm_.clienteText("mexer");

    // 2. A bimester must be chosen.
    if (in.bimesterPosition < 0 || in.bimesterPosition > 5)
        return refuse(msg::kChooseBimester, InputField::Bimester);

    // 3. The settings are written before every other check.
    saveGenerationSettings({in.entity, in.entityName, in.folder, in.municipalityCode, in.version});

    // 4. Only 2016. The year goes into SQL text below: it must be four digits.
    const long long year = toInteger(ano_);
    if (year != 2016) return refuse(std::string(msg::kYearNotAvailable) + ano_ + " !", InputField::Bimester);
    const std::string y = std::to_string(year);

    // 5. and 6. Something must be related.
    const auto preCheck = [&](const std::string& sqlText) {
        WaitScope wait(ui_);
        dm_.qrAux_Atual.close();
        dm_.qrAux_Atual.setSql(sqlText);
        dm_.qrAux_Atual.open();
        const MemTable& t = dm_.qrAux_Atual.table();
        return t.empty() ? 0 : asInteger(t.value(0, "tot"));
    };
    if (in.revenue && preCheck(std::string(sql::kRevenuePreCheckHead) + y + sql::kRevenuePreCheckMiddle + y +
                               sql::kRevenuePreCheckTail) == 0)
        return refuse(msg::kNoRevenueRelated, std::nullopt);
    if (in.expense && preCheck(sql::kExpensePreCheck) == 0)
        return refuse(msg::kNoExpenseRelated, std::nullopt);

    // 7. The period: from 1 January to the last day of the bimester's last month.
    const int bimester = in.bimesterPosition + 1;
    const int lastMonth = 2 * bimester;
    const fb::Date periodStart = dateOf(1, 1, static_cast<int>(year));
    const fb::Date periodEnd =
        dateOf(ULTIMO_DIA_MES(lastMonth, static_cast<int>(year)), lastMonth, static_cast<int>(year));

    // 8. Reset the frame.
    dm_.qrCliente.close();
    events_.clearStatus();
    events_.partProgress(0, 0);
    events_.totalProgress(0, 3);
    events_.passCaption("");

    // 9. and 10.
    if (trimBlanks(in.municipalityCode).empty())
        return refuse(msg::kNoMunicipalityCode, InputField::MunicipalityCode);
    if (SO_NUMEROS(trimBlanks(in.version)).empty()) return refuse(msg::kNoVersion, InputField::Version);

    // 11. The file names (a municipality code that would leave the folder is refused here, before
    // anything is written) and the folder they go to.
    for (CollectorKind k : {CollectorKind::Revenue, CollectorKind::Expense, CollectorKind::SubFunction})
        collectorFilePath(k, in.folder, in.municipalityCode, bimester, in.version);
    {
        const std::filesystem::path probe =
            collectorFilePath(CollectorKind::Revenue, in.folder, in.municipalityCode, bimester, in.version);
        const std::filesystem::path folder = probe.has_parent_path() ? probe.parent_path() : ".";
        if (!std::filesystem::is_directory(folder))
            throw otherError(std::string(msg::kOutputFolderMissing) + folder.string());
    }
    const int totalMax = 3;
    int total = 0;
    events_.totalProgress(0, totalMax);

    const std::string dataDir = RETORNA_CAMINHO("D");
    const std::string tableDir = RETORNA_CAMINHO("TD");

    const auto kindRun = [&](const Kind& kind) {
        // Bimester pass, 1. The code table.
        if (!std::filesystem::exists(fileInDirectory(tableDir, kind.existenceCheck[in.bimesterPosition]))) {
            ui_.showMessage({true, msg::kCaption, msg::kCodeTableMissing, MessageIcon::Information, false});
            throw StopRun{};
        }
        MemTable QrAux1("QrAux1");
        loadDataPacket(QrAux1, fileInDirectory(tableDir, kind.codeTables[in.bimesterPosition]));
        // 3. An empty table: the kind produces nothing.
        if (QrAux1.empty()) return;
        if (kind.walkInCodeOrder) QrAux1.orderBy("CODIGO");
        const std::vector<size_t> walk = QrAux1.view();
        const int tipoF = QrAux1.field("TIPO"), codigoF = QrAux1.field("CODIGO"),
                  chaveF = QrAux1.field("CHAVE"), tagF = QrAux1.field("TAG");
        const int rows = static_cast<int>(walk.size());

        // 4.-6.
        MemTable& staging = this->*kind.staging;
        events_.partProgress(0, rows);
        kind.create(staging, dataDir);
        const std::string bimesterCaption = kind.bimesterStatus + ano_;
        events_.ESCREVE_ESTATUS(bimesterCaption, "2", 0, 0);
        events_.passCaption(bimesterCaption);
        int counter = 0;

        // 7. The query of the bimester.
        QuerySlot& slot = dm_.*kind.bimesterSlot;
        slot.close();
        slot.setSql(entity ? kind.bimesterPerEntity : kind.bimesterConsolidated);
        slot.setDates(periodStart, periodEnd);
        slot.open();
        const MemTable& result = slot.table();
        const auto index = indexByKey(result, kind.keyColumn, entity);

        // The staging records by code, and (expense) by category, as they are added.
        std::unordered_map<std::string, size_t> byCode;
        std::unordered_set<std::string> categories;
        const int catecF = kind.collector == CollectorKind::Expense ? staging.field("CATEC") : -1;
        const auto value = [&](size_t row, const char* column) {
            return asDouble(result.value(row, column));
        };
        const auto setValue = [&](size_t record, const char* field, double v) {
            staging.setValue(record, staging.field(field), v);
        };
        const auto append = [&](size_t codeRow) {
            const std::string codigo = asText(QrAux1.value(codeRow, codigoF));
            const size_t rec = staging.appendEmptyRow();
            staging.setValue(rec, staging.field("TIPO"), asText(QrAux1.value(codeRow, tipoF)));
            staging.setValue(rec, staging.field("CODIGO"), codigo);
            staging.setValue(rec, staging.field("CHAVE"), asText(QrAux1.value(codeRow, chaveF)));
            staging.setValue(rec, staging.field("TAG"), asText(QrAux1.value(codeRow, tagF)));
            if (catecF >= 0) {
                const std::string catec = codigo.substr(0, 9);
                staging.setValue(rec, catecF, catec);
                categories.insert(catec);
            }
            byCode.try_emplace(codigo, rec);
            return rec;
        };

        // 8. The walk.
        int position = 0;
        for (size_t codeRow : walk) {
            const std::string codigo = asText(QrAux1.value(codeRow, codigoF));
            if (const auto found = index.find(codigo); found != index.end()) {
                const size_t q = found->second;
                if (kind.collector == CollectorKind::Revenue) {
                    const size_t rec = append(codeRow);
                    setValue(rec, "VALOR1", value(q, "ORCADA_INICIAL"));
                    setValue(rec, "VALOR2", value(q, "ORCADA_ATUAL"));
                    setValue(rec, "VALOR3", value(q, "REALIZADO"));
                    setValue(rec, "VALOR4", value(q, "DEDUCOES"));
                    setValue(rec, "VALOR6", value(q, "FUNDEB"));
                    ++counter;
                } else if (kind.collector == CollectorKind::Expense) {
                    if (!categories.count(codigo)) {
                        const size_t rec = append(codeRow);
                        setValue(rec, "VALOR1", ARREDONDA(2, value(q, "PREV_INICIAL")));
                        setValue(rec, "VALOR2", ARREDONDA(2, value(q, "PREV_ATUAL")));
                        setValue(rec, "VALOR3", ARREDONDA(2, value(q, "EMPENHADO")));
                        setValue(rec, "VALOR4", ARREDONDA(2, value(q, "LIQUIDADO")));
                        setValue(rec, "VALOR5", ARREDONDA(2, value(q, "PAGO")));
                        ++counter;
                    }
                } else {
                    const size_t rec = append(codeRow);
                    setValue(rec, "VALOR1", ARREDONDA(2, value(q, "PREV_ATUAL")));
                    setValue(rec, "VALOR2", ARREDONDA(2, value(q, "EMPENHADO")));
                    setValue(rec, "VALOR3", ARREDONDA(2, value(q, "LIQUIDADO")));
                    setValue(rec, "VALOR4", ARREDONDA(2, value(q, "PAGO")));
                    ++counter;
                }
            }
            events_.partProgress(++position, rows);
        }

        // 9.-11.
        saveDataPacket(staging, dataDir + kind.stagingBimester);
        events_.totalProgress(++total, totalMax);
        events_.ESCREVE_ESTATUS(bimesterCaption, staging.empty() ? "3" : "1", counter, 0);
        events_.processEvents();

        // The following year's budget, in the sixth bimester.
        if (bimester == 6) {
            const std::string followingCaption = kind.followingStatus + std::to_string(year + 1);
            events_.ESCREVE_ESTATUS(followingCaption, "2", 0, 0);
            events_.passCaption(followingCaption);
            events_.partProgress(0, rows);
            counter = 0;
            QuerySlot& seg = dm_.*kind.followingSlot;
            seg.close();
            seg.setSql(entity ? kind.followingPerEntity : kind.followingConsolidated);
            seg.setDates(dateOf(1, kind.followingStartMonth, static_cast<int>(year + 1)),
                         dateOf(31, 12, static_cast<int>(year + 1)));
            seg.open();
            const MemTable& next = seg.table();
            const auto nextIndex = indexByKey(next, kind.keyColumn, entity);
            const char* column =
                kind.collector == CollectorKind::Revenue ? "ORCADA_INICIAL_ATUAL" : "DOTACAO";
            const char* field = kind.collector == CollectorKind::SubFunction ? "VALOR5" : "VALOR7";
            position = 0;
            for (size_t codeRow : walk) {
                const std::string codigo = asText(QrAux1.value(codeRow, codigoF));
                if (const auto found = nextIndex.find(codigo); found != nextIndex.end()) {
                    double v = asDouble(next.value(found->second, column));
                    if (kind.collector != CollectorKind::Revenue) v = ARREDONDA(2, v);
                    const auto existing = byCode.find(codigo);
                    const size_t rec = existing != byCode.end() ? existing->second : append(codeRow);
                    setValue(rec, field, v);
                    ++counter;
                }
                events_.partProgress(++position, rows);
            }
            saveDataPacket(staging, dataDir + kind.stagingPlain);
            events_.totalProgress(++total, totalMax);
            events_.ESCREVE_ESTATUS(followingCaption, staging.empty() ? "3" : "1", counter, 0);
            events_.processEvents();
        }

        // The collector file.
        const std::string path =
            collectorFilePath(kind.collector, in.folder, in.municipalityCode, bimester, in.version);
        if (writeCollectorFile(kind.collector, staging, bimester, path)) filesWritten_.push_back(path);
    };

    // 12. and 13.
    if (in.revenue) kindRun(kRevenue);
    if (in.expense) {
        kindRun(kExpense);
        kindRun(kSubFunction);
    }

    // 14. and 15.
    ui_.showMessage({true, msg::kCaption, msg::kSuccess, MessageIcon::Information, false});
    if (in.print) {
        if (cdsGERAR_REC.empty() && cdsGERAR_DES.empty() && cdsGERAR_DES_SUB.empty())
            ui_.showMessage({true, msg::kCaption, msg::kNothingToPrint, MessageIcon::Information, false});
        else
            events_.printReport(*this);
    }
    return RunOutcome::Success;
}

}  // namespace siops
