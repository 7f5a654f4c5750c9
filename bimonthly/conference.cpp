#include "bimonthly/conference.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <unordered_map>
#include <unordered_set>

#include "bimonthly/conference_sql.h"
#include "bimonthly/generation_run.h"
#include "bimonthly/messages.h"
#include "collector/formatting.h"
#include "shell/config.h"
#include "shell/data_packet.h"
#include "shell/encoding.h"

namespace siops {
namespace {

constexpr int kAcceptedYear = 2016;  // the one fiscal year a run accepts

ConferenceKind conferenceKind(CollectorKind k) {
    switch (k) {
        case CollectorKind::Revenue:
            return ConferenceKind::Revenue;
        case CollectorKind::Expense:
            return ConferenceKind::Expense;
        case CollectorKind::SubFunction:
            return ConferenceKind::SubFunction;
    }
    return ConferenceKind::Revenue;
}

void addInto(std::vector<double>& sum, const std::vector<double>& values) {
    for (size_t c = 0; c < sum.size(); ++c) sum[c] += values[c];
}

// The code table of a kind, as the passes walk it.
struct CodeWalk {
    MemTable table{"QrAux1"};
    std::vector<size_t> order;
    std::unordered_map<std::string, size_t> firstRow;  // CODIGO -> its first row in walk order

    std::string codigo(size_t r) const { return asText(table.value(r, "CODIGO")); }
    bool heading(size_t r) const { return trimBlanks(asText(table.value(r, "TAG"))).empty(); }
};

// The rows of a query result that pass the entity filter, with their values in column order.
struct QueryRows {
    std::vector<std::optional<std::string>> keys;
    std::vector<std::vector<double>> values;
    std::unordered_map<std::string, size_t> first;  // key -> first row with it
};

QueryRows filteredRows(const MemTable& t, const char* keyColumn, const std::vector<std::string>& columns,
                       std::optional<long long> entity) {
    QueryRows out;
    const int key = t.field(keyColumn);
    const int empresa = t.field("EMPRESA");
    std::vector<int> fields;
    fields.reserve(columns.size());
    for (const auto& c : columns) fields.push_back(t.field(c));
    for (size_t r = 0; r < t.rowCount(); ++r) {
        if (entity) {
            const Value& e = t.value(r, empresa);
            if (isNull(e) || asInteger(e) != *entity) continue;
        }
        const Value& k = t.value(r, key);
        std::vector<double> v;
        v.reserve(fields.size());
        for (int f : fields) v.push_back(asDouble(t.value(r, f)));
        if (!isNull(k)) out.first.try_emplace(asText(k), out.keys.size());
        out.keys.push_back(isNull(k) ? std::nullopt : std::optional<std::string>(asText(k)));
        out.values.push_back(std::move(v));
    }
    return out;
}

// An account-level result of the conferência's own queries.
struct AccountRow {
    std::optional<std::string> code;  // the SIOPS code it is related to
    std::optional<std::string> subFunction;
    bool inTabcatec = true;
    FindingAccount account;         // values in the expense (or revenue) columns
    std::vector<double> subValues;  // expense lines: values in the sub-function columns
};

// The columns of the conferência's expense lines: those of the expense query, and those of the
// sub-function query (whose updated appropriation sums DOTAC + ALTDO row by row).
const std::vector<std::string>& expenseColumns(bool following) {
    static const std::vector<std::string> bimester{"PREV_INICIAL", "PREV_ATUAL", "EMPENHADO", "LIQUIDADO",
                                                   "PAGO"};
    static const std::vector<std::string> next{"DOTACAO"};
    return following ? next : bimester;
}
const std::vector<std::string>& subFunctionColumns(bool following) {
    static const std::vector<std::string> bimester{"PREV_ATUAL_SUB", "EMPENHADO", "LIQUIDADO", "PAGO"};
    static const std::vector<std::string> next{"DOTACAO"};
    return following ? next : bimester;
}

class Conferir {
public:
    Conferir(Tdm& dm, const ConferenceInput& in) : dm_(dm), in_(in) {}
    Conference perform();

private:
    void loadWalk(const GenerationKindOutline& kind, CodeWalk& walk) const;
    bool reusable(const QuerySlot& slot, const char* text, const fb::Date& first, const fb::Date& last) const;
    const MemTable& queryResult(QuerySlot& slot, const char* text, const fb::Date& first,
                                const fb::Date& last);
    QueryRows subFunctionRows(bool following);
    KindConference conferKind(const GenerationKindOutline& kind, const CodeWalk& walk, bool following);
    std::vector<AccountRow> revenueAccounts(bool following, std::vector<std::string>& notes);
    // Read once a year; the notes of the reading in expenseNotes_.
    const std::vector<AccountRow>& expenseLines(bool following);
    void completeExpense(KindConference* expense, KindConference* subFunction, bool following);
    void attachAccounts(KindConference& k, const std::vector<AccountRow>& accounts,
                        const std::vector<std::string>& accountColumns);

    fb::Date followingStart(const GenerationKindOutline& kind) const {
        return {year_ + 1, kind.followingStartMonth, 1};
    }

    Tdm& dm_;
    const ConferenceInput& in_;
    int year_ = 0, bimester_ = 0;
    std::optional<long long> entity_;
    fb::Date periodStart_, periodEnd_;
    std::string tableDir_;
    // The expense lines of each year, read once for the expense and the sub-function kinds.
    std::optional<std::vector<AccountRow>> expenseLines_[2];
    std::vector<std::string> expenseNotes_[2];
};

Conference Conferir::perform() {
    dm_.qrCliente.close();
    dm_.qrCliente.open();
    const std::string ano = dm_.fiscalYear();
    if (in_.bimesterPosition < 0 || in_.bimesterPosition > 5) throw otherError(msg::kChooseBimester);
    if (!trimBlanks(in_.entity).empty()) entity_ = toInteger(in_.entity);
    const long long year = toInteger(ano);
    if (year != kAcceptedYear) throw otherError(std::string(msg::kYearNotAvailable) + ano + " !");
    year_ = static_cast<int>(year);
    bimester_ = in_.bimesterPosition + 1;
    periodStart_ = {year_, 1, 1};
    periodEnd_ = {year_, 2 * bimester_, ULTIMO_DIA_MES(2 * bimester_, year_)};
    tableDir_ = RETORNA_CAMINHO("TD");

    Conference out;
    out.year = year_;
    out.bimester = bimester_;
    out.entity = entity_;
    GenerationInput asked;
    asked.revenue = in_.revenue;
    asked.expense = in_.expense;
    for (const GenerationKindOutline& kind : generationKinds()) {
        if (!(asked.*kind.runsWhen)) continue;
        CodeWalk walk;
        loadWalk(kind, walk);
        out.kinds.push_back(conferKind(kind, walk, false));
        if (bimester_ == 6) out.kinds.push_back(conferKind(kind, walk, true));
    }

    auto find = [&](ConferenceKind k, bool following) -> KindConference* {
        for (auto& c : out.kinds)
            if (c.kind == k && c.following == following) return &c;
        return nullptr;
    };
    for (bool following : {false, true})
        completeExpense(find(ConferenceKind::Expense, following),
                        find(ConferenceKind::SubFunction, following), following);

    // Expense file against sub-function file.
    for (bool following : {false, true}) {
        const KindConference* e = find(ConferenceKind::Expense, following);
        const KindConference* s = find(ConferenceKind::SubFunction, following);
        if (!e || !s) continue;
        for (size_t c = 0; c < s->columns.size(); ++c) {
            const auto at = std::find(e->columns.begin(), e->columns.end(), s->columns[c]);
            if (at == e->columns.end()) continue;
            out.crossFile.push_back({s->columns[c], s->year,
                                     e->totalFiles[static_cast<size_t>(at - e->columns.begin())],
                                     s->totalFiles[c]});
        }
    }
    return out;
}

// The kind's code table of the bimester, as the bimester pass loads it (a missing table: the run's
// own message).
void Conferir::loadWalk(const GenerationKindOutline& kind, CodeWalk& walk) const {
    const int position = bimester_ - 1;
    if (!std::filesystem::exists(fileInDirectory(tableDir_, kind.existenceCheck[position])))
        throw otherError(msg::kCodeTableMissing);
    loadDataPacket(walk.table, fileInDirectory(tableDir_, kind.codeTables[position]));
    if (walk.table.empty()) return;
    if (kind.walkInCodeOrder) walk.table.orderBy("CODIGO");
    walk.order = walk.table.view();
    for (size_t r : walk.order) walk.firstRow.try_emplace(walk.codigo(r), r);
}

// The run's own result, when the run has just left it in the slot for the same text and dates.
bool Conferir::reusable(const QuerySlot& slot, const char* text, const fb::Date& first,
                        const fb::Date& last) const {
    const auto param = [&](const char* name) -> std::optional<fb::Param> {
        const auto found = slot.params().find(name);
        return found == slot.params().end() ? std::nullopt : std::optional<fb::Param>(found->second);
    };
    return in_.reuseRunResults && slot.active() && slot.sql() == text &&
           param("DATAINI") == fb::Param(first) && param("DATAFIM") == fb::Param(last);
}

const MemTable& Conferir::queryResult(QuerySlot& slot, const char* text, const fb::Date& first,
                                      const fb::Date& last) {
    if (!reusable(slot, text, first, last)) {
        slot.close();
        slot.setSql(text);
        slot.setDates(first, last);
        slot.open();
    }
    return slot.table();
}

// The sub-function query's rows from the expense lines, grouped by sub-function as that query
// groups them (the lines carry its sums): one reading of the expense instead of two.
QueryRows Conferir::subFunctionRows(bool following) {
    QueryRows out;
    for (const AccountRow& line : expenseLines(following)) {
        const std::string key = line.subFunction.value_or("");
        size_t row;
        if (!line.subFunction) {
            const auto at = std::find(out.keys.begin(), out.keys.end(), std::nullopt);
            row = static_cast<size_t>(at - out.keys.begin());
            if (at == out.keys.end()) {
                out.keys.emplace_back(std::nullopt);
                out.values.emplace_back(line.subValues.size(), 0.0);
            }
        } else {
            const auto [at, added] = out.first.try_emplace(key, out.keys.size());
            row = at->second;
            if (added) {
                out.keys.emplace_back(key);
                out.values.emplace_back(line.subValues.size(), 0.0);
            }
        }
        addInto(out.values[row], line.subValues);
    }
    return out;
}

// One kind and year: the passes' walk over the query's rows, and what it leaves.
KindConference Conferir::conferKind(const GenerationKindOutline& kind, const CodeWalk& walk, bool following) {
    KindConference k;
    k.kind = conferenceKind(kind.collector);
    k.following = following;
    k.year = following ? year_ + 1 : year_;
    k.columns = following ? std::vector<std::string>{kind.followingColumn} : kind.bimesterColumns;
    const size_t n = k.columns.size();
    k.totalBase.assign(n, 0.0);
    k.totalFiles.assign(n, 0.0);

    QuerySlot& slot = dm_.*(following ? kind.followingSlot : kind.bimesterSlot);
    const char* text = following ? (entity_ ? kind.followingPerEntity : kind.followingConsolidated)
                                 : (entity_ ? kind.bimesterPerEntity : kind.bimesterConsolidated);
    const fb::Date first = following ? followingStart(kind) : periodStart_;
    const fb::Date last = following ? fb::Date{year_ + 1, 12, 31} : periodEnd_;
    // Without the run's result at hand, the sub-function rows come from the expense lines that the
    // conferência reads anyway.
    const QueryRows rows =
        k.kind == ConferenceKind::SubFunction && !reusable(slot, text, first, last)
            ? subFunctionRows(following)
            : filteredRows(queryResult(slot, text, first, last), kind.keyColumn, k.columns, entity_);

    // The walk: which rows reach a staging record, and through which code-table row.
    std::vector<std::optional<size_t>> takenBy(rows.keys.size());
    std::unordered_set<std::string> categories;
    for (size_t codeRow : walk.order) {
        const std::string code = walk.codigo(codeRow);
        const auto q = rows.first.find(code);
        if (q == rows.first.end()) continue;
        if (!following && kind.categoryFromCode) {
            if (categories.count(code)) continue;
            categories.insert(code.substr(0, 9));
        }
        if (!takenBy[q->second]) takenBy[q->second] = codeRow;
    }

    // Findings by reason and code, in the order they are met.
    std::map<std::pair<FindingReason, std::string>, size_t> index;
    auto findingFor = [&](FindingReason reason, const std::optional<std::string>& code) -> Finding& {
        const auto [at, added] = index.try_emplace({reason, code.value_or("")}, k.findings.size());
        if (added) {
            Finding f;
            f.severity = reason == FindingReason::HeadingCode ? Severity::Warning : Severity::Error;
            f.reason = reason;
            f.code = code;
            f.values.assign(n, 0.0);
            k.findings.push_back(std::move(f));
        }
        return k.findings[at->second];
    };
    for (size_t r = 0; r < rows.keys.size(); ++r) {
        addInto(k.totalBase, rows.values[r]);
        const auto& key = rows.keys[r];
        if (takenBy[r]) {
            addInto(k.totalFiles, rows.values[r]);
            if (walk.heading(*takenBy[r]))
                addInto(findingFor(FindingReason::HeadingCode, key).values, rows.values[r]);
            continue;
        }
        const FindingReason reason = !key                        ? FindingReason::NoCode
                                     : walk.firstRow.count(*key) ? FindingReason::RowPassedOver
                                                                 : FindingReason::CodeNotInTable;
        addInto(findingFor(reason, key).values, rows.values[r]);
    }

    // The accounts behind each finding (expense and sub-function: completeExpense, once both are
    // known).
    if (k.kind == ConferenceKind::Revenue && !k.findings.empty() && in_.withAccounts)
        attachAccounts(k, revenueAccounts(following, k.notes), k.columns);
    return k;
}

// The expense records whose category TABCATEC does not hold reach the sub-function query but not
// the expense query: they are added to the expense kind's base as a finding of their own. The
// expense lines that show them (and the accounts behind every expense and sub-function finding)
// are read only when there is something to show: a finding, or a sub-function base that differs
// from the expense base in a column they share.
void Conferir::completeExpense(KindConference* e, KindConference* sub, bool following) {
    if (!e && !sub) return;
    if (!in_.withAccounts && !expenseLines_[following ? 1 : 0]) {
        if (e && sub) {
            Finding outside;
            outside.reason = FindingReason::CategoryNotInTabcatec;
            outside.values.assign(e->columns.size(), 0.0);
            bool any = false;
            for (size_t c = 0; c < sub->columns.size(); ++c) {
                const auto at = std::find(e->columns.begin(), e->columns.end(), sub->columns[c]);
                if (at == e->columns.end()) continue;
                const size_t ec = static_cast<size_t>(at - e->columns.begin());
                const double d = sub->totalBase[c] - e->totalBase[ec];
                if (std::abs(d) < 0.005) continue;
                any = true;
                outside.values[ec] = d;
                e->totalBase[ec] += d;
            }
            if (any) e->findings.push_back(std::move(outside));
        }
        return;
    }
    bool needed = (e && !e->findings.empty()) || (sub && !sub->findings.empty()) || !e || !sub;
    if (e && sub)
        for (size_t c = 0; c < sub->columns.size() && !needed; ++c) {
            const auto at = std::find(e->columns.begin(), e->columns.end(), sub->columns[c]);
            if (at != e->columns.end() &&
                std::abs(e->totalBase[static_cast<size_t>(at - e->columns.begin())] - sub->totalBase[c]) >=
                    0.005)
                needed = true;
        }
    if (!needed) return;
    const std::vector<AccountRow>& lines = expenseLines(following);
    const std::vector<std::string>& notes = expenseNotes_[following ? 1 : 0];
    if (e) {
        const size_t n = e->columns.size();
        Finding outside;
        outside.reason = FindingReason::CategoryNotInTabcatec;
        outside.values.assign(n, 0.0);
        std::map<std::string, size_t> byCategory;
        for (const AccountRow& line : lines) {
            if (line.inTabcatec) continue;
            const auto [at, added] = byCategory.try_emplace(line.account.key, outside.accounts.size());
            if (added)
                outside.accounts.push_back({line.account.key, line.account.accountCode,
                                            line.account.description, std::vector<double>(n, 0.0)});
            addInto(outside.accounts[at->second].values, line.account.values);
            addInto(outside.values, line.account.values);
            addInto(e->totalBase, line.account.values);
        }
        if (!outside.accounts.empty()) e->findings.push_back(std::move(outside));
        attachAccounts(*e, lines, expenseColumns(following));
        e->notes.insert(e->notes.end(), notes.begin(), notes.end());
    }
    if (sub) {
        attachAccounts(*sub, lines, {});
        sub->notes.insert(sub->notes.end(), notes.begin(), notes.end());
    }
}

// Each finding's accounts: those related to its code (none for NoCode), or for the sub-function
// kind the categories spent under its sub-function; amounts summed per account. accountColumns
// names the columns of the accounts' values; empty: the sub-function values of expense lines.
void Conferir::attachAccounts(KindConference& k, const std::vector<AccountRow>& accounts,
                              const std::vector<std::string>& accountColumns) {
    // Where each of the kind's columns sits among the accounts' columns.
    std::vector<size_t> from;
    for (const auto& c : k.columns)
        from.push_back(static_cast<size_t>(std::find(accountColumns.begin(), accountColumns.end(), c) -
                                           accountColumns.begin()));
    for (Finding& f : k.findings) {
        if (f.reason == FindingReason::CategoryNotInTabcatec) continue;
        std::map<std::string, size_t> byKey;
        for (const AccountRow& a : accounts) {
            if (!a.inTabcatec) continue;
            const auto& code = k.kind == ConferenceKind::SubFunction ? a.subFunction : a.code;
            if (code != f.code) continue;
            const auto [at, added] = byKey.try_emplace(a.account.key, f.accounts.size());
            if (added)
                f.accounts.push_back({a.account.key, a.account.accountCode, a.account.description,
                                      std::vector<double>(k.columns.size(), 0.0)});
            std::vector<double>& sum = f.accounts[at->second].values;
            if (accountColumns.empty())
                addInto(sum, a.subValues);
            else
                for (size_t c = 0; c < from.size(); ++c) sum[c] += a.account.values.at(from[c]);
        }
    }
}

// Runs an account query, first with its description, then, on a database without it, without.
template <typename F>
MemTable accountQuery(DbConnection& connection, const std::string& withName, const std::string& withoutName,
                      const fb::Date& first, const fb::Date& last, const char* note,
                      std::vector<std::string>& notes, F&& toTable) {
    const std::vector<fb::NamedParam> dates = {{"DATAINI", first}, {"DATAFIM", last}};
    try {
        return toTable(connection.query(withName, dates));
    } catch (const AppError& e) {
        if (e.kind() != ErrorKind::Database || e.connectionBroken()) throw;
    }
    MemTable t = toTable(connection.query(withoutName, dates));
    notes.emplace_back(note);
    return t;
}

MemTable toTable(const fb::ResultSet& rs) {
    MemTable t;
    std::vector<FieldDef> fields;
    for (const auto& c : rs.columns) fields.push_back({c.name, c.type, c.width});
    t.defineFields(std::move(fields));
    t.reserve(rs.rows.size());
    for (const auto& r : rs.rows) t.appendRow(r);
    return t;
}

std::optional<std::string> optionalText(const Value& v) {
    return isNull(v) ? std::nullopt : std::optional<std::string>(asText(v));
}

std::vector<AccountRow> Conferir::revenueAccounts(bool following, std::vector<std::string>& notes) {
    DbConnection& connection = following ? dm_.ConexaoSeg : dm_.Conexao;
    const std::string tail = following ? sql::kConferenceRevenueFollowing : sql::kConferenceRevenueBimester;
    const fb::Date first = following ? fb::Date{year_ + 1, 1, 1} : periodStart_;
    const fb::Date last = following ? fb::Date{year_ + 1, 12, 31} : periodEnd_;
    const MemTable t = accountQuery(
        connection, sql::kConferenceRevenueAccountsHead + std::string(sql::kConferenceRevenueName) + tail,
        sql::kConferenceRevenueAccountsHead + std::string(sql::kConferenceNoName) + tail, first, last,
        msg::kConferenceNoRectab, notes, toTable);
    const std::vector<std::string> columns =
        following
            ? std::vector<std::string>{"ORCADA_INICIAL_ATUAL"}
            : std::vector<std::string>{"ORCADA_INICIAL", "ORCADA_ATUAL", "REALIZADO", "DEDUCOES", "FUNDEB"};
    std::vector<AccountRow> out;
    for (size_t r = 0; r < t.rowCount(); ++r) {
        if (entity_ && asInteger(t.value(r, "EMPRESA")) != *entity_) continue;
        AccountRow a;
        a.code = optionalText(t.value(r, "CODIGO"));
        a.account = {
            asText(t.value(r, "FICHA")), asText(t.value(r, "CODRE")), asText(t.value(r, "NOMRE")), {}};
        for (const auto& c : columns) a.account.values.push_back(asDouble(t.value(r, c)));
        out.push_back(std::move(a));
    }
    return out;
}

const std::vector<AccountRow>& Conferir::expenseLines(bool following) {
    auto& cached = expenseLines_[following ? 1 : 0];
    if (!cached) {
        DbConnection& connection = following ? dm_.ConexaoSeg : dm_.Conexao;
        const std::string tail =
            following ? sql::kConferenceExpenseFollowing : sql::kConferenceExpenseBimester;
        const fb::Date first = following ? fb::Date{year_ + 1, 11, 1} : periodStart_;
        const fb::Date last = following ? fb::Date{year_ + 1, 12, 31} : periodEnd_;
        const MemTable t = accountQuery(
            connection, sql::kConferenceExpenseLinesHead + std::string(sql::kConferenceExpenseName) + tail,
            sql::kConferenceExpenseLinesHead + std::string(sql::kConferenceExpenseNoName) + tail, first, last,
            msg::kConferenceNoCategoryName, expenseNotes_[following ? 1 : 0], toTable);
        const std::vector<std::string>& columns = expenseColumns(following);
        cached.emplace();
        for (size_t r = 0; r < t.rowCount(); ++r) {
            if (entity_) {
                const Value& e = t.value(r, "EMPRESA");
                if (isNull(e) || asInteger(e) != *entity_) continue;
            }
            AccountRow a;
            a.code = optionalText(t.value(r, "CODIGO"));
            a.subFunction = optionalText(t.value(r, "SUBFUNCAO"));
            a.inTabcatec = !isNull(t.value(r, "KNOWN"));
            const std::string catec = asText(t.value(r, "CATEC"));
            a.account = {catec, catec, asText(t.value(r, "NOME")), {}};
            for (const auto& c : columns) a.account.values.push_back(asDouble(t.value(r, c)));
            for (const auto& c : subFunctionColumns(following))
                a.subValues.push_back(asDouble(t.value(r, c)));
            cached->push_back(std::move(a));
        }
    }
    return *cached;
}

}  // namespace

int Conference::findingCount() const {
    int n = 0;
    for (const auto& k : kinds) n += static_cast<int>(k.findings.size());
    return n;
}

bool Conference::hasErrors() const {
    for (const auto& k : kinds)
        for (const auto& f : k.findings)
            if (f.severity == Severity::Error) return true;
    return false;
}

std::vector<double> KindConference::differences() const {
    std::vector<double> out;
    for (size_t c = 0; c < columns.size(); ++c) out.push_back(difference(c));
    return out;
}

double KindConference::largestDifference() const {
    double largest = 0;
    for (size_t c = 0; c < columns.size(); ++c) largest = std::max(largest, std::abs(difference(c)));
    return largest;
}

double Conference::amountLeftOut() const {
    double total = 0;
    for (const auto& k : kinds) total += k.largestDifference();
    return total;
}

std::string accountLabel(const FindingAccount& a, const std::string& gap) {
    std::string label = a.key;
    if (a.accountCode != a.key) label += gap + a.accountCode;
    if (!a.description.empty()) label += gap + a.description;
    return label;
}

ConferenceInput ConferenceInput::of(const GenerationInput& run) {
    ConferenceInput c;
    c.bimesterPosition = run.bimesterPosition;
    c.entity = run.entity;
    c.revenue = run.revenue;
    c.expense = run.expense;
    return c;
}

ConferenceInput ConferenceInput::afterRun(const GenerationInput& run) {
    ConferenceInput c = of(run);
    c.reuseRunResults = true;
    c.withAccounts = false;
    return c;
}

Conference CONFERIR(Tdm& dm, const ConferenceInput& input) { return Conferir(dm, input).perform(); }

std::string conferenceSummary(const Conference& c) {
    const int n = c.findingCount();
    if (n == 0) return msg::kConferenceNothing;
    return std::string(msg::kConferencePrefix) + std::to_string(n) +
           (n == 1 ? msg::kConferenceOneFinding : msg::kConferenceFindings) + formatMoney(c.amountLeftOut()) +
           msg::kConferenceLeftOut;
}

const char* kindName(ConferenceKind kind) {
    switch (kind) {
        case ConferenceKind::Revenue:
            return "receita";
        case ConferenceKind::Expense:
            return "despesa";
        case ConferenceKind::SubFunction:
            return "subfuncao";
    }
    return "";
}

const char* severityName(Severity s) { return s == Severity::Error ? "erro" : "aviso"; }

const char* reasonName(FindingReason r) {
    switch (r) {
        case FindingReason::NoCode:
            return "sem_codigo";
        case FindingReason::CodeNotInTable:
            return "codigo_fora_da_tabela";
        case FindingReason::HeadingCode:
            return "codigo_titulo";
        case FindingReason::CategoryNotInTabcatec:
            return "categoria_fora_de_tabcatec";
        case FindingReason::RowPassedOver:
            return "linha_repetida";
    }
    return "";
}

const char* kindTitle(ConferenceKind kind) {
    switch (kind) {
        case ConferenceKind::Revenue:
            return msg::kConferenceRevenue;
        case ConferenceKind::Expense:
            return msg::kConferenceExpense;
        case ConferenceKind::SubFunction:
            return msg::kConferenceSubFunction;
    }
    return "";
}

const char* reasonTitle(FindingReason r) {
    switch (r) {
        case FindingReason::NoCode:
            return msg::kReasonNoCode;
        case FindingReason::CodeNotInTable:
            return msg::kReasonNotInTable;
        case FindingReason::HeadingCode:
            return msg::kReasonHeading;
        case FindingReason::CategoryNotInTabcatec:
            return msg::kReasonNotInTabcatec;
        case FindingReason::RowPassedOver:
            return msg::kReasonPassedOver;
    }
    return "";
}

}  // namespace siops
