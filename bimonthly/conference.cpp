/*
 * Checks a generation run's money, kind by kind (revenue, expense, sub-function) and year by year
 * (the bimester's and, when walked, the following one). conferPass turns each pass of the run's
 * walk into two column totals, the base once per query row and the files once per record given
 * that row, and records each departure as a finding keyed by reason and code. Conferir then reads
 * the account-level queries the findings need, attaches the accounts behind them, adds the expense
 * categories outside TABCATEC, and pairs the expense files' totals with the sub-function files'.
 * readAhead must run before any account query so that results sent ahead are taken, and ahead_ is
 * dropped once all are read. CONFERIR walks without writing files, and RunConference keeps the
 * first result or failure.
 */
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
#include "bimonthly/run_queries.h"
#include "collector/formatting.h"
#include "shell/config.h"
#include "shell/data_packet.h"
#include "shell/encoding.h"

namespace siops {
namespace {

constexpr int kAcceptedYear = 2016;  // the one fiscal year a run accepts

// The return after the switch only serves a value outside the enum, which is treated as revenue.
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

// Adds values times times into sum, position by position; sum's size drives the loop, so values
// needs at least that many entries. Example: sum {10, 0}, values {3, 4}, times -2 gives {4, -8}.
void addInto(std::vector<Cents>& sum, const std::vector<Cents>& values, Cents times = 1) {
    for (size_t c = 0; c < sum.size(); ++c) sum[c] += values[c] * times;
}

std::vector<Cents> centsOfRow(const std::vector<double>& values) {
    std::vector<Cents> out;
    out.reserve(values.size());
    for (const double v : values) out.push_back(centsOf(v));
    return out;
}

// An empty vector counts as all zero; this decides which findings and accounts are dropped as
// empty.
bool anyNonZero(const std::vector<Cents>& values) {
    return std::any_of(values.begin(), values.end(), [](Cents v) { return v != 0; });
}

// An account-level result of the conferência's own queries.
struct AccountRow {
    std::optional<std::string> code;  // the SIOPS code it is related to
    std::optional<std::string> subFunction;
    // Only expense lines set this, from the KNOWN column; revenue accounts keep true and are never
    // skipped by attachAccounts.
    bool inTabcatec = true;
    FindingAccount account;        // values in the expense (or revenue) columns
    std::vector<Cents> subValues;  // expense lines: values in the sub-function columns
};

// The columns of the conferência's expense lines: those of the expense query, and those of the
// sub-function query (whose updated appropriation sums DOTAC + ALTDO row by row).
const std::vector<std::string>& expenseColumns(bool following) {
    // Static, returned by reference; expenseLines pushes each line's values in this order, and
    // attachAccounts finds the kind's columns by name among them.
    static const std::vector<std::string> bimester{"PREV_INICIAL", "PREV_ATUAL", "EMPENHADO", "LIQUIDADO",
                                                   "PAGO"};
    static const std::vector<std::string> next{"DOTACAO"};
    return following ? next : bimester;
}
// These land in AccountRow::subValues in this order and are summed by position into the
// sub-function kind's findings, so they must line up with that kind's columns.
const std::vector<std::string>& subFunctionColumns(bool following) {
    static const std::vector<std::string> bimester{"PREV_ATUAL_SUB", "EMPENHADO", "LIQUIDADO", "PAGO"};
    static const std::vector<std::string> next{"DOTACAO"};
    return following ? next : bimester;
}

// A row the walk passed over in favour of a later one becomes a RowPassedOver finding.
FindingReason reasonOf(LeftOutReason r) {
    switch (r) {
        case LeftOutReason::NoCode:
            return FindingReason::NoCode;
        case LeftOutReason::CodeNotInTable:
            return FindingReason::CodeNotInTable;
        case LeftOutReason::LaterRow:
            return FindingReason::RowPassedOver;
        case LeftOutReason::CategoryInFile:
            return FindingReason::CategoryInFile;
    }
    return FindingReason::NoCode;
}

// One kind and year: the totals and findings of the walk a run made (or would make).
KindConference conferPass(const KindWalkRecord& kind, const PassWalk& pass, int year) {
    KindConference k;
    k.kind = conferenceKind(kind.collector);
    k.following = pass.following;
    // The following pass reports the next year: a 2016 run's following pass has year 2017.
    k.year = pass.following ? year + 1 : year;
    k.columns = pass.columns;
    const size_t n = k.columns.size();
    k.totalBase.assign(n, 0);
    k.totalFiles.assign(n, 0);

    // The staging records and the query row whose values each one ends with; in the following
    // year a record may be given the same value more than once.
    std::vector<std::optional<size_t>> rowOfRecord;
    std::vector<size_t> headingRecords(pass.rows.size(), 0);
    for (const WalkStep& step : pass.steps) {
        // A record given values more than once keeps only the last row, so each record is counted
        // under one row.
        if (step.record >= rowOfRecord.size()) rowOfRecord.resize(step.record + 1);
        rowOfRecord[step.record] = step.queryRow;
    }
    std::vector<size_t> records(pass.rows.size(), 0);  // how many records end with each row's values
    // Records never given a row stay empty and count toward no row.
    for (const auto& row : rowOfRecord)
        if (row) ++records[*row];
    // Heading records among them: the code-table row that made the record has no TAG.
    for (size_t rec = 0; rec < rowOfRecord.size(); ++rec)
        if (rowOfRecord[rec] && kind.codeRows[kind.recordRows[rec]].heading())
            ++headingRecords[*rowOfRecord[rec]];

    // Findings by reason and code, in the order they are met.
    std::map<std::pair<FindingReason, std::string>, size_t> index;
    // Keys pair the reason with the code, an absent code taking the empty text; the map holds each
    // finding's position, so findings keep the order met. Heading codes are warnings, every other
    // reason an error. The returned reference is used at once, before another finding is added.
    auto findingFor = [&](FindingReason reason, const std::optional<std::string>& code) -> Finding& {
        const auto [at, added] = index.try_emplace({reason, code.value_or("")}, k.findings.size());
        if (added) {
            Finding f;
            f.severity = reason == FindingReason::HeadingCode ? Severity::Warning : Severity::Error;
            f.reason = reason;
            f.code = code;
            f.values.assign(n, 0);
            k.findings.push_back(std::move(f));
        }
        return k.findings[at->second];
    };
    // Example: a row holding 100 given to 3 records adds 100 to the base, 300 to the files, and
    // -200 to a RepeatedTableRow finding. A left-out row goes whole into its reason's finding and
    // skips the heading and repeated checks.
    for (size_t r = 0; r < pass.rows.size(); ++r) {
        const std::vector<Cents> values = centsOfRow(pass.rows[r].values);
        const auto& key = pass.rows[r].key;
        addInto(k.totalBase, values);
        addInto(k.totalFiles, values, static_cast<Cents>(records[r]));
        if (const auto& reason = pass.leftOut[r]) {
            addInto(findingFor(reasonOf(*reason), key).values, values);
            continue;
        }
        // The heading finding takes the row's values once per heading record that ended with them.
        if (headingRecords[r] > 0)
            addInto(findingFor(FindingReason::HeadingCode, key).values, values,
                    static_cast<Cents>(headingRecords[r]));
        // A code the table holds more than once: the files hold the row's money once a record.
        if (records[r] > 1)
            addInto(findingFor(FindingReason::RepeatedTableRow, key).values, values,
                    -static_cast<Cents>(records[r] - 1));
    }
    return k;
}

// Built for one conference; it keeps references to dm and record, which must outlive it. Slot 0 of
// each pair runs on dm.Conexao, slot 1 on dm.ConexaoSeg.
class Conferir {
public:
    Conferir(Tdm& dm, const RunRecord& record)
        : dm_(dm),
          record_(record),
          revenueSlots_{QuerySlot("conferenciaReceita", dm.Conexao),
                        QuerySlot("conferenciaReceita", dm.ConexaoSeg)},
          expenseSlots_{QuerySlot("conferenciaDespesa", dm.Conexao),
                        QuerySlot("conferenciaDespesa", dm.ConexaoSeg)} {}
    Conference perform();

private:
    // The readings of accounts the findings need, sent to the database at once (each year's revenue
    // accounts, then each year's expense lines) when more than one may run.
    void readAhead(const bool revenue[2], const bool expense[2]);
    // An account query: its slot, its text with the accounts' descriptions and without, its dates.
    struct Reading {
        // Points into Conferir's own slot arrays, so readAhead and accountQuery fill the same slot
        // for the same reading.
        QuerySlot* slot;
        std::string withName, withoutName;
        fb::Date first, last;
    };
    Reading revenueReading(bool following);
    Reading expenseReading(bool following);
    MemTable accountQuery(const Reading& reading, const char* note, std::vector<std::string>& notes);
    std::vector<AccountRow> revenueAccounts(bool following, std::vector<std::string>& notes);
    // Read once a year; the notes of the reading in expenseNotes_.
    const std::vector<AccountRow>& expenseLines(bool following);
    void completeExpense(KindConference* expense, KindConference* subFunction, const PassWalk* expensePass,
                         const PassWalk* subFunctionPass, bool following);
    static bool expenseLinesNeeded(const KindConference* expense, const KindConference* subFunction,
                                   const PassWalk* expensePass, const PassWalk* subFunctionPass);
    void attachAccounts(KindConference& k, const std::vector<AccountRow>& accounts,
                        const std::vector<std::string>& accountColumns);

    int year() const { return record_.year; }
    fb::Date periodStart() const { return {record_.year, 1, 1}; }
    // The end date is the bimester's last month, day from ULTIMO_DIA_MES: bimester 3 ends in month
    // 6.
    fb::Date periodEnd() const {
        return {record_.year, 2 * record_.bimester, ULTIMO_DIA_MES(2 * record_.bimester, record_.year)};
    }

    Tdm& dm_;
    const RunRecord& record_;
    // The expense lines of each year, read once for the expense and the sub-function kinds.
    std::optional<std::vector<AccountRow>> expenseLines_[2];
    std::vector<std::string> expenseNotes_[2];
    QuerySlot revenueSlots_[2], expenseSlots_[2];  // by year: the bimester's, the following
    // Set by readAhead only when more than one query may run at once; null otherwise, and after
    // perform resets it.
    std::unique_ptr<QueriesAhead> ahead_;
};

Conference Conferir::perform() {
    Conference out;
    out.year = record_.year;
    out.bimester = record_.bimester;
    out.entity = record_.entity;
    // Pointers into record_.kinds, which outlive the call; revenue passes are not kept, since only
    // expense and sub-function sums are compared.
    const PassWalk* passes[2][2] = {{nullptr, nullptr}, {nullptr, nullptr}};  // [following][sub-function]
    for (const KindWalkRecord& kind : record_.kinds) {
        // Each kind's bimester pass, and its following pass when the walk made one.
        for (const PassWalk* pass : {&kind.bimester, kind.following ? &*kind.following : nullptr}) {
            if (!pass) continue;
            out.kinds.push_back(conferPass(kind, *pass, record_.year));
            const KindConference& k = out.kinds.back();
            if (k.kind != ConferenceKind::Revenue)
                passes[pass->following ? 1 : 0][k.kind == ConferenceKind::SubFunction ? 1 : 0] = pass;
        }
    }
    // Null when the run did not include that kind and year.
    auto find = [&](ConferenceKind k, bool following) -> KindConference* {
        for (auto& c : out.kinds)
            if (c.kind == k && c.following == following) return &c;
        return nullptr;
    };

    // The accounts behind each finding: which readings it takes, read together.
    bool revenue[2] = {false, false}, expense[2] = {false, false};
    // Revenue accounts are read only for the years whose revenue kind has findings.
    for (const KindConference& k : out.kinds)
        if (k.kind == ConferenceKind::Revenue && !k.findings.empty()) revenue[k.following ? 1 : 0] = true;
    for (const bool following : {false, true}) {
        const int f = following ? 1 : 0;
        expense[f] =
            expenseLinesNeeded(find(ConferenceKind::Expense, following),
                               find(ConferenceKind::SubFunction, following), passes[f][0], passes[f][1]);
    }
    // Must precede attachAccounts and completeExpense so their account queries take the results
    // sent ahead.
    readAhead(revenue, expense);
    for (KindConference& k : out.kinds)
        if (k.kind == ConferenceKind::Revenue && !k.findings.empty())
            attachAccounts(k, revenueAccounts(k.following, k.notes), k.columns);
    // Expense and sub-function: completeExpense, once both are known.
    for (bool following : {false, true}) {
        const int f = following ? 1 : 0;
        completeExpense(find(ConferenceKind::Expense, following),
                        find(ConferenceKind::SubFunction, following), passes[f][0], passes[f][1], following);
    }
    // From here any account query would open its slot directly.
    ahead_.reset();

    // Expense file against sub-function file.
    for (bool following : {false, true}) {
        const KindConference* e = find(ConferenceKind::Expense, following);
        const KindConference* s = find(ConferenceKind::SubFunction, following);
        if (!e || !s) continue;
        // Only columns both files share are paired, each with the sub-function kind's year; others
        // are skipped.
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

// The sum of a column over the rows of a pass, unrounded.
double columnSum(const PassWalk& pass, const std::string& column) {
    // A column the pass lacks sums to zero.
    const auto at = std::find(pass.columns.begin(), pass.columns.end(), column);
    if (at == pass.columns.end()) return 0;
    const auto c = static_cast<size_t>(at - pass.columns.begin());
    double sum = 0;
    for (const WalkRow& row : pass.rows) sum += row.values[c];
    return sum;
}

// The expense records whose category TABCATEC does not hold reach the sub-function query but not
// the expense query: they are added to the expense kind's base as a finding of their own. The
// expense lines that show them (and the accounts behind every expense and sub-function finding)
// are read only when there is something to show: a finding, or sub-function rows that sum to
// other amounts than the expense rows in a column they share.
void Conferir::completeExpense(KindConference* e, KindConference* sub, const PassWalk* expensePass,
                               const PassWalk* subFunctionPass, bool following) {
    // Nothing to show for this year: no lines are read and neither kind changes.
    if (!expenseLinesNeeded(e, sub, expensePass, subFunctionPass)) return;
    const std::vector<AccountRow>& lines = expenseLines(following);
    const std::vector<std::string>& notes = expenseNotes_[following ? 1 : 0];
    if (e) {
        const size_t n = e->columns.size();
        Finding outside;
        outside.reason = FindingReason::CategoryNotInTabcatec;
        outside.values.assign(n, 0);
        // Groups lines by category, so a category met on several lines becomes one account.
        std::map<std::string, size_t> byCategory;
        for (const AccountRow& line : lines) {
            if (line.inTabcatec) continue;
            const auto [at, added] = byCategory.try_emplace(line.account.key, outside.accounts.size());
            if (added)
                outside.accounts.push_back({line.account.key, line.account.accountCode,
                                            line.account.description, std::vector<Cents>(n, 0)});
            addInto(outside.accounts[at->second].values, line.account.values);
            addInto(outside.values, line.account.values);
            // These records miss the expense query, so they are added to its base as well as to
            // their own finding.
            addInto(e->totalBase, line.account.values);
        }
        // The outside finding is kept only when an account or its total holds money.
        std::erase_if(outside.accounts, [](const FindingAccount& a) { return !anyNonZero(a.values); });
        if (!outside.accounts.empty() || anyNonZero(outside.values))
            e->findings.push_back(std::move(outside));
        // attachAccounts skips CategoryNotInTabcatec findings, so the accounts set just above stay
        // as they are.
        attachAccounts(*e, lines, expenseColumns(following));
        e->notes.insert(e->notes.end(), notes.begin(), notes.end());
    }
    if (sub) {
        // Empty account columns make attachAccounts sum the lines' sub-function values.
        attachAccounts(*sub, lines, {});
        sub->notes.insert(sub->notes.end(), notes.begin(), notes.end());
    }
}

// True when either kind has findings, or when only one of the two exists, since there is nothing
// to compare it with. Otherwise shared columns are compared unrounded, needing half a cent: sums
// 100.004 and 100.000 differ by 0.004 and need nothing. Both kinds present without their passes
// and without findings gives false.
bool Conferir::expenseLinesNeeded(const KindConference* e, const KindConference* sub,
                                  const PassWalk* expensePass, const PassWalk* subFunctionPass) {
    if (!e && !sub) return false;
    bool needed = (e && !e->findings.empty()) || (sub && !sub->findings.empty()) || !e || !sub;
    if (e && sub && expensePass && subFunctionPass)
        for (size_t c = 0; c < sub->columns.size() && !needed; ++c) {
            const std::string& column = sub->columns[c];
            if (std::find(e->columns.begin(), e->columns.end(), column) == e->columns.end()) continue;
            if (std::abs(columnSum(*expensePass, column) - columnSum(*subFunctionPass, column)) >= 0.005)
                needed = true;
        }
    return needed;
}

// Each finding's accounts: those related to its code (none for NoCode), or for the sub-function
// kind the categories spent under its sub-function; amounts summed per account, and only accounts
// with an amount in the period. accountColumns names the columns of the accounts' values; empty:
// the sub-function values of expense lines.
void Conferir::attachAccounts(KindConference& k, const std::vector<AccountRow>& accounts,
                              const std::vector<std::string>& accountColumns) {
    // Where each of the kind's columns sits among the accounts' columns.
    std::vector<size_t> from;
    // A kind column missing from accountColumns gets an index one past the end, which the at()
    // below rejects by throwing, so when accountColumns is given it must hold every kind column.
    for (const auto& c : k.columns)
        from.push_back(static_cast<size_t>(std::find(accountColumns.begin(), accountColumns.end(), c) -
                                           accountColumns.begin()));
    for (Finding& f : k.findings) {
        if (f.reason == FindingReason::CategoryNotInTabcatec) continue;
        std::map<std::string, size_t> byKey;
        for (const AccountRow& a : accounts) {
            // Lines outside TABCATEC belong to the outside finding only.
            if (!a.inTabcatec) continue;
            const auto& code = k.kind == ConferenceKind::SubFunction ? a.subFunction : a.code;
            // Compared as optionals: equal texts, or both empty.
            if (code != f.code) continue;
            // Rows of the same account key are summed into one account.
            const auto [at, added] = byKey.try_emplace(a.account.key, f.accounts.size());
            if (added)
                f.accounts.push_back({a.account.key, a.account.accountCode, a.account.description,
                                      std::vector<Cents>(k.columns.size(), 0)});
            std::vector<Cents>& sum = f.accounts[at->second].values;
            if (accountColumns.empty())
                addInto(sum, a.subValues);
            else
                for (size_t c = 0; c < from.size(); ++c) sum[c] += a.account.values.at(from[c]);
        }
        std::erase_if(f.accounts, [](const FindingAccount& a) { return !anyNonZero(a.values); });
    }
}

// Runs an account query, first with its description, then, on a database without it, without. A
// reading sent ahead is taken from there; when it failed (or another one that ended it) other than
// by a lost connection, it is read here as it would have been without.
MemTable Conferir::accountQuery(const Reading& reading, const char* note, std::vector<std::string>& notes) {
    QuerySlot& slot = *reading.slot;
    slot.setDates(reading.first, reading.last);
    slot.setSql(reading.withName);
    // A failure taking the reading ahead, other than a lost connection, falls through to reading
    // it here.
    if (ahead_) {
        try {
            ahead_->take(slot, {});
            return slot.table();
        } catch (const AppError& e) {
            if (e.connectionBroken()) throw;
        }
    }
    // A database error that is not a lost connection retries without the descriptions; other
    // errors propagate.
    try {
        slot.open();
        return slot.table();
    } catch (const AppError& e) {
        if (e.kind() != ErrorKind::Database || e.connectionBroken()) throw;
    }
    slot.setSql(reading.withoutName);
    slot.open();
    // The note tells the reader the accounts came without their descriptions.
    notes.emplace_back(note);
    return slot.table();
}

// Readings gather in order: revenue bimester, revenue following, expense bimester, expense
// following. When QueriesAhead::width allows one at most, nothing goes ahead and accountQuery
// opens each slot itself. Slots are given the text with descriptions, matching accountQuery's
// first attempt.
void Conferir::readAhead(const bool revenue[2], const bool expense[2]) {
    std::vector<Reading> readings;
    for (const bool following : {false, true})
        if (revenue[following ? 1 : 0]) readings.push_back(revenueReading(following));
    for (const bool following : {false, true})
        if (expense[following ? 1 : 0]) readings.push_back(expenseReading(following));
    const unsigned width = QueriesAhead::width(readings.size());
    if (width <= 1) return;
    std::vector<QueriesAhead::Query> queries;
    for (const Reading& reading : readings) {
        QuerySlot& slot = *reading.slot;
        slot.setDates(reading.first, reading.last);
        slot.setSql(reading.withName);
        queries.push_back(QueriesAhead::of(slot));
    }
    ahead_ = std::make_unique<QueriesAhead>(std::move(queries), width);
}

// A null value gives no text rather than an empty one.
std::optional<std::string> optionalText(const Value& v) {
    return isNull(v) ? std::nullopt : std::optional<std::string>(asText(v));
}

// The bimester reading runs from 1 January to the bimester's end; the following one covers the
// next year, 2017-01-01 to 2017-12-31 for a 2016 run.
Conferir::Reading Conferir::revenueReading(bool following) {
    const std::string tail = following ? sql::kConferenceRevenueFollowing : sql::kConferenceRevenueBimester;
    return {&revenueSlots_[following ? 1 : 0],
            sql::kConferenceRevenueAccountsHead + std::string(sql::kConferenceRevenueName) + tail,
            sql::kConferenceRevenueAccountsHead + std::string(sql::kConferenceNoName) + tail,
            following ? fb::Date{year() + 1, 1, 1} : periodStart(),
            following ? fb::Date{year() + 1, 12, 31} : periodEnd()};
}

// The following year's expense reading covers only its last two months: 2017-11-01 to 2017-12-31
// for a 2016 run.
Conferir::Reading Conferir::expenseReading(bool following) {
    const std::string tail = following ? sql::kConferenceExpenseFollowing : sql::kConferenceExpenseBimester;
    return {&expenseSlots_[following ? 1 : 0],
            sql::kConferenceExpenseLinesHead + std::string(sql::kConferenceExpenseName) + tail,
            sql::kConferenceExpenseLinesHead + std::string(sql::kConferenceExpenseNoName) + tail,
            following ? fb::Date{year() + 1, 11, 1} : periodStart(),
            following ? fb::Date{year() + 1, 12, 31} : periodEnd()};
}

// Read on each call, unlike expense lines. With an entity asked, rows of other EMPRESA values are
// dropped. Key FICHA, code CODRE, description NOMRE.
std::vector<AccountRow> Conferir::revenueAccounts(bool following, std::vector<std::string>& notes) {
    const MemTable t = accountQuery(revenueReading(following), msg::kConferenceNoRectab, notes);
    const std::vector<std::string> columns =
        following
            ? std::vector<std::string>{"ORCADA_INICIAL_ATUAL"}
            : std::vector<std::string>{"ORCADA_INICIAL", "ORCADA_ATUAL", "REALIZADO", "DEDUCOES", "FUNDEB"};
    std::vector<AccountRow> out;
    for (size_t r = 0; r < t.rowCount(); ++r) {
        if (record_.entity && asInteger(t.value(r, "EMPRESA")) != *record_.entity) continue;
        AccountRow a;
        a.code = optionalText(t.value(r, "CODIGO"));
        a.account = {
            asText(t.value(r, "FICHA")), asText(t.value(r, "CODRE")), asText(t.value(r, "NOMRE")), {}};
        for (const auto& c : columns) a.account.values.push_back(centsOf(asDouble(t.value(r, c))));
        out.push_back(std::move(a));
    }
    return out;
}

// Cached per year for both expense and sub-function kinds. With an entity asked, rows with a null
// EMPRESA are dropped too. Key and account code are both CATEC, so accountLabel shows it once.
const std::vector<AccountRow>& Conferir::expenseLines(bool following) {
    auto& cached = expenseLines_[following ? 1 : 0];
    if (!cached) {
        const MemTable t = accountQuery(expenseReading(following), msg::kConferenceNoCategoryName,
                                        expenseNotes_[following ? 1 : 0]);
        const std::vector<std::string>& columns = expenseColumns(following);
        cached.emplace();
        for (size_t r = 0; r < t.rowCount(); ++r) {
            if (record_.entity) {
                const Value& e = t.value(r, "EMPRESA");
                if (isNull(e) || asInteger(e) != *record_.entity) continue;
            }
            AccountRow a;
            a.code = optionalText(t.value(r, "CODIGO"));
            a.subFunction = optionalText(t.value(r, "SUBFUNCAO"));
            a.inTabcatec = !isNull(t.value(r, "KNOWN"));
            const std::string catec = asText(t.value(r, "CATEC"));
            a.account = {catec, catec, asText(t.value(r, "NOME")), {}};
            for (const auto& c : columns) a.account.values.push_back(centsOf(asDouble(t.value(r, c))));
            for (const auto& c : subFunctionColumns(following))
                a.subValues.push_back(centsOf(asDouble(t.value(r, c))));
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

// Warnings alone, such as heading codes, do not count.
bool Conference::hasErrors() const {
    for (const auto& k : kinds)
        for (const auto& f : k.findings)
            if (f.severity == Severity::Error) return true;
    return false;
}

std::vector<Cents> KindConference::differences() const {
    std::vector<Cents> out;
    for (size_t c = 0; c < columns.size(); ++c) out.push_back(difference(c));
    return out;
}

// The largest absolute difference over the columns; zero when there are none.
Cents KindConference::largestDifference() const {
    Cents largest = 0;
    for (size_t c = 0; c < columns.size(); ++c) largest = std::max(largest, std::abs(difference(c)));
    return largest;
}

// Sums each kind's largest column difference, not every column: kinds with 500 and 300 give 800.
Cents Conference::amountLeftOut() const {
    Cents total = 0;
    for (const auto& k : kinds) total += k.largestDifference();
    return total;
}

// Example: key "12", code "4.1", description "X", gap " - " gives "12 - 4.1 - X"; an empty
// description adds nothing.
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

// Reopens qrCliente before reading the fiscal year. Position 0 to 5 becomes bimester 1 to 6; a
// blank entity means every entity. Any year but 2016 is refused before the walk, which writes no
// files.
Conference CONFERIR(Tdm& dm, const ConferenceInput& in) {
    dm.qrCliente.close();
    dm.qrCliente.open();
    const std::string ano = dm.fiscalYear();
    if (in.bimesterPosition < 0 || in.bimesterPosition > 5) throw otherError(msg::kChooseBimester);
    std::optional<long long> entity;
    if (!trimBlanks(in.entity).empty()) entity = toInteger(in.entity);
    const long long year = toInteger(ano);
    if (year != kAcceptedYear) throw otherError(std::string(msg::kYearNotAvailable) + ano + " !");
    const RunRecord record = walkWithoutWriting(dm, static_cast<int>(year), in.bimesterPosition + 1, entity,
                                                in.revenue, in.expense);
    return conferenceOfRun(dm, record);
}

Conference conferenceOfRun(Tdm& dm, const RunRecord& record) { return Conferir(dm, record).perform(); }

// Keeps the first result, or the first failure, which every later call rethrows until reset; dm
// and record matter only on the call that computes.
const Conference& RunConference::of(Tdm& dm, const RunRecord& record) {
    if (error_) std::rethrow_exception(error_);
    if (!conference_) {
        try {
            conference_ = conferenceOfRun(dm, record);
        } catch (...) {
            error_ = std::current_exception();
            throw;
        }
    }
    return *conference_;
}

void RunConference::reset() {
    conference_.reset();
    error_ = nullptr;
}

// Example: 3 findings read as prefix, "3", the plural text, amountLeftOut formatted as money, then
// the closing text.
std::string conferenceSummary(const Conference& c) {
    const int n = c.findingCount();
    if (n == 0) return msg::kConferenceNothing;
    return std::string(msg::kConferencePrefix) + std::to_string(n) +
           (n == 1 ? msg::kConferenceOneFinding : msg::kConferenceFindings) + formatCents(c.amountLeftOut()) +
           msg::kConferenceLeftOut;
}

// Plain identifiers; an out-of-range value gives the empty text.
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

// Anything other than Error is named a warning.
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
        case FindingReason::RepeatedTableRow:
            return "linha_repetida_na_tabela";
        case FindingReason::CategoryInFile:
            return "categoria_ja_no_arquivo";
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
        case FindingReason::RepeatedTableRow:
            return msg::kReasonRepeatedTableRow;
        case FindingReason::CategoryInFile:
            return msg::kReasonCategoryInFile;
    }
    return "";
}

}  // namespace siops

namespace siops {

// Linear search of msg::kColumnTitles; an unknown column is shown under its own name.
std::string columnTitle(const std::string& column) {
    for (const auto& [name, title] : msg::kColumnTitles)
        if (column == name) return title;
    return column;
}

std::vector<std::string> columnTitles(const std::vector<std::string>& columns) {
    std::vector<std::string> titles;
    titles.reserve(columns.size());
    for (const std::string& c : columns) titles.push_back(columnTitle(c));
    return titles;
}

}  // namespace siops
