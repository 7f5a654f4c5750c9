/*
 * Reads collector files back into lines of centavo values and compares two runs' files kind by
 * kind and line by line. parseCollectorLines turns each file into FileLine records keyed by code,
 * with "#n" for repeats. compareFileSets merges both sides' keys, splits the value columns into
 * this year's group and, in the 6th bimester, the following year's group, and classifies each line
 * as added, removed or changed while summing the totals. previousKeptRun, changesSummary,
 * compareRuns and keepAndCompare pick the runs to compare from the history root and turn the
 * Differences into a summary line or a Comparison. valueColumnTitle names the columns from the
 * kItemMeanings table.
 */
#include "bimonthly/history/history_diff.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <set>
#include <string_view>

#include "bimonthly/conference.h"
#include "bimonthly/history/messages.h"

namespace siops::history {
namespace {

// "V12:[>-1.234,56<]" -> column "V12" and -123456 centavos.
bool parseValueItem(std::string_view item, std::string& column, Cents& cents) {
    // The shortest valid item is 'V', a digit, ':[>', two decimals and '<]', so anything under
    // seven characters, or not starting with 'V', is no value item.
    if (item.size() < 7 || item[0] != 'V') return false;
    const std::size_t open = item.find(":[>");
    // open >= 2 guarantees at least one character between 'V' and ':[>', and the digit check below
    // requires all of them to be digits; the item must end with '<]'.
    if (open == std::string_view::npos || open < 2 || item.substr(item.size() - 2) != "<]") return false;
    for (std::size_t i = 1; i < open; ++i)
        if (item[i] < '0' || item[i] > '9') return false;
    // The amount lies between ':[>' (three characters after open) and the final '<]' (two
    // characters), which is size - open - 5 characters.
    const std::string_view amount = item.substr(open + 3, item.size() - open - 5);
    bool negative = false;
    Cents whole = 0;
    // Stays -1 until the decimal comma is seen, then counts the digits after it; exactly two are
    // required.
    int decimals = -1;
    for (std::size_t i = 0; i < amount.size(); ++i) {
        const char c = amount[i];
        if (c == '-' && i == 0) {
            negative = true;
        } else if (c == '.' && decimals < 0) {
            continue;
        } else if (c == ',' && decimals < 0) {
            decimals = 0;
        } else if (c >= '0' && c <= '9') {
            // A third decimal digit rejects the item rather than rounding it.
            if (decimals >= 2) return false;
            if (decimals >= 0) ++decimals;
            // Digits accumulate into one integer regardless of the comma, so '1.234,56' becomes
            // 123456, which is already centavos once exactly two decimals are checked.
            whole = whole * 10 + (c - '0');
        } else {
            return false;
        }
    }
    // '10' (no comma) or '10,5' (one decimal) fail here, as does an empty amount.
    if (decimals != 2) return false;
    // The outputs are written only once the whole item is valid, so a rejected item leaves column
    // and cents untouched.
    column = std::string(item.substr(0, open));
    cents = negative ? -whole : whole;
    return true;
}

// The number after 'V', used to order columns numerically: 'V2' sorts before 'V10', which a string
// comparison would not do.
int columnNumber(const std::string& column) { return std::atoi(column.c_str() + 1); }

// The fixed order in which kinds are compared and reported: revenue, expense, sub-function.
const std::vector<std::string>& kindOrder() {
    static const std::vector<std::string> order = {msg::kKindRevenue, msg::kKindExpense,
                                                   msg::kKindSubFunction};
    return order;
}

// With no explicit list of kinds, a kind counts as asked exactly when the set holds bytes for it.
bool asked(const FileSet& set, const std::string& kind) {
    if (set.kindsAsked.empty()) return set.bytes.contains(kind);
    return std::find(set.kindsAsked.begin(), set.kindsAsked.end(), kind) != set.kindsAsked.end();
}

// The columns of the lines, in the order of their numbers.
std::vector<std::string> columnsOf(const std::vector<const std::vector<FileLine>*>& files) {
    // seen keeps each column's first occurrence across all given files, so a column present in
    // either run appears once.
    std::set<std::string> seen;
    std::vector<std::string> columns;
    for (const auto* lines : files)
        for (const FileLine& l : *lines)
            for (const std::string& c : l.columns)
                if (seen.insert(c).second) columns.push_back(c);
    std::sort(columns.begin(), columns.end(),
              [](const std::string& a, const std::string& b) { return columnNumber(a) < columnNumber(b); });
    return columns;
}

// The kind's columns split by year: this year's, then the following year's (6th bimester).
std::vector<std::pair<int, std::vector<std::string>>> yearGroups(const std::string& kind,
                                                                 const std::vector<std::string>& columns,
                                                                 int year, int bimester) {
    // Outside the 6th bimester there is no following-year column, so every column stays in the
    // current group.
    const std::optional<std::string> following = followingYearColumn(kind, bimester);
    std::vector<std::string> current, next;
    for (const std::string& c : columns) (following && c == *following ? next : current).push_back(c);
    std::vector<std::pair<int, std::vector<std::string>>> groups;
    // The current year's group is always emitted, even with no columns; the following year's only
    // when its column occurs.
    groups.emplace_back(year, std::move(current));
    if (!next.empty()) groups.emplace_back(year + 1, std::move(next));
    return groups;
}

std::vector<Cents> valuesIn(const FileLine& line, const std::vector<std::string>& columns) {
    // One slot per requested column, zero where the line lacks that item; the line's other columns
    // are ignored, and a column repeated in the line adds up.
    std::vector<Cents> values(columns.size(), 0);
    for (std::size_t i = 0; i < line.columns.size(); ++i) {
        const auto at = std::find(columns.begin(), columns.end(), line.columns[i]);
        if (at != columns.end()) values[static_cast<std::size_t>(at - columns.begin())] += line.values[i];
    }
    return values;
}

// total must be at least as long as values.
void addTo(std::vector<Cents>& total, const std::vector<Cents>& values) {
    for (std::size_t i = 0; i < values.size(); ++i) total[i] += values[i];
}

bool allZero(const std::vector<Cents>& values) {
    return std::all_of(values.begin(), values.end(), [](Cents c) { return c == 0; });
}

// What an item of a collector file carries: a figure of the run, taken from a query column of the
// run (named as the conferência names it), as it is, as the deductions of a stage, or as 20 % of it.
enum class Form { Plain, Deductions, TwentyPercent };
// One row of kItemMeanings; its strings are compared by value against std::string arguments in
// valueColumnTitle.
struct ItemMeaning {
    const char* kind;
    bool fromThirdBimester;  // the revenue file's layout from the 3rd bimester on
    const char* item;
    const char* source;
    Form form;
};
// The layouts of collector/collector_file.cpp: which staging value each item carries, by the query
// column the value comes from. The items not listed carry a value the run never fills.
constexpr ItemMeaning kItemMeanings[] = {
    {msg::kKindRevenue, false, "V0", "ORCADA_INICIAL", Form::Plain},
    {msg::kKindRevenue, false, "V1", "ORCADA_ATUAL", Form::Plain},
    {msg::kKindRevenue, false, "V2", "REALIZADO", Form::Plain},
    {msg::kKindRevenue, false, "V3", "DEDUCOES", Form::Plain},
    {msg::kKindRevenue, false, "V5", "FUNDEB", Form::Plain},
    {msg::kKindRevenue, true, "V0", "ORCADA_INICIAL", Form::Plain},
    {msg::kKindRevenue, true, "V4", "ORCADA_INICIAL", Form::Deductions},
    {msg::kKindRevenue, true, "V5", "ORCADA_INICIAL", Form::TwentyPercent},
    {msg::kKindRevenue, true, "V7", "ORCADA_ATUAL", Form::Plain},
    {msg::kKindRevenue, true, "V9", "ORCADA_ATUAL", Form::Deductions},
    {msg::kKindRevenue, true, "V12", "ORCADA_ATUAL", Form::TwentyPercent},
    {msg::kKindRevenue, true, "V14", "REALIZADO", Form::Plain},
    {msg::kKindRevenue, true, "V16", "REALIZADO", Form::Deductions},
    {msg::kKindRevenue, true, "V19", "REALIZADO", Form::TwentyPercent},
    {msg::kKindRevenue, true, "V21", "ORCADA_INICIAL_ATUAL", Form::Plain},
    {msg::kKindExpense, false, "V0", "PREV_INICIAL", Form::Plain},
    {msg::kKindExpense, false, "V1", "PREV_ATUAL", Form::Plain},
    {msg::kKindExpense, false, "V2", "EMPENHADO", Form::Plain},
    {msg::kKindExpense, false, "V3", "LIQUIDADO", Form::Plain},
    {msg::kKindExpense, false, "V4", "PAGO", Form::Plain},
    {msg::kKindExpense, false, "V6", "DOTACAO", Form::Plain},
    {msg::kKindSubFunction, false, "V0", "PREV_ATUAL", Form::Plain},
    {msg::kKindSubFunction, false, "V1", "EMPENHADO", Form::Plain},
    {msg::kKindSubFunction, false, "V2", "LIQUIDADO", Form::Plain},
    {msg::kKindSubFunction, false, "V3", "PAGO", Form::Plain},
    {msg::kKindSubFunction, false, "V4", "DOTACAO", Form::Plain},
};

}  // namespace

// Falls back to an empty string for a value outside the enumeration.
const char* situationName(Situation situation) {
    switch (situation) {
        case Situation::Added:
            return msg::kSituationAdded;
        case Situation::Removed:
            return msg::kSituationRemoved;
        case Situation::Changed:
            return msg::kSituationChanged;
    }
    return "";
}

std::string valueColumnTitle(const std::string& kind, int bimester, const std::string& column) {
    // Only revenue switches layout: from the 3rd bimester on, its entries with fromThirdBimester
    // apply, before that the others; expense and sub-function always use entries without the flag.
    const bool late = kind == msg::kKindRevenue && bimester >= 3;
    for (const ItemMeaning& m : kItemMeanings) {
        // The first entry matching kind, layout and item decides; e.g. revenue in bimester 4 with
        // 'V12' gives the twenty-percent form of the ORCADA_ATUAL title.
        if (kind != m.kind || late != m.fromThirdBimester || column != m.item) continue;
        std::string title = columnTitle(m.source);
        switch (m.form) {
            case Form::Plain:
                return title;
            case Form::Deductions:
                return msg::deductionsOf(title);
            case Form::TwentyPercent:
                return msg::twentyPercentOf(title);
        }
    }
    // An item absent from the table, e.g. 'V8', keeps its own name.
    return column;
}

// column must index before, after and difference, which compareFileSets sizes to the kind's
// columns for the year.
bool columnMoved(const LineDifference& line, std::size_t column) {
    switch (line.situation) {
        case Situation::Added:
            return line.after[column] != 0;
        case Situation::Removed:
            return line.before[column] != 0;
        case Situation::Changed:
            return line.difference[column] != 0;
    }
    return false;
}

std::optional<std::string> followingYearColumn(const std::string& kind, int bimester) {
    if (bimester != 6) return std::nullopt;
    if (kind == msg::kKindRevenue) return "V21";
    if (kind == msg::kKindExpense) return "V6";
    if (kind == msg::kKindSubFunction) return "V4";
    return std::nullopt;
}

std::vector<FileLine> parseCollectorLines(const std::string& bytes) {
    std::vector<FileLine> lines;
    std::map<std::string, int> seen;
    std::size_t start = 0;
    // Lines split on '\n'; a last line without newline is still read, and a trailing newline adds
    // no empty line.
    while (start < bytes.size()) {
        std::size_t end = bytes.find('\n', start);
        if (end == std::string::npos) end = bytes.size();
        std::string_view text(bytes.data() + start, end - start);
        start = end + 1;
        // Drops a trailing CR so CRLF files parse the same as LF files.
        if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
        std::vector<std::string_view> items;
        std::size_t from = 0;
        // Splits on ';': empty items between semicolons are kept, but the empty item after a final
        // ';' is dropped.
        while (from <= text.size()) {
            const std::size_t semi = text.find(';', from);
            if (semi == std::string_view::npos) {
                if (from < text.size()) items.push_back(text.substr(from));
                break;
            }
            items.push_back(text.substr(from, semi - from));
            from = semi + 1;
        }
        // Lines with fewer than four items, empty lines included, are skipped.
        if (items.size() < 4) continue;
        FileLine line;
        // The second item is the line's code; the first starts the joined text of the non-value
        // items.
        line.code = std::string(items[1]);
        line.items = std::string(items[0]);
        for (std::size_t i = 2; i < items.size(); ++i) {
            std::string column;
            Cents cents = 0;
            // The last two items are never read as values (i + 2 < size); e.g.
            // 'R;1.1;V0:[>10,00<];V1:[>2,50<];K;T' gives V0 = 1000, V1 = 250 and items 'R;K;T'.
            if (i + 2 < items.size() && parseValueItem(items[i], column, cents)) {
                line.columns.push_back(std::move(column));
                line.values.push_back(cents);
            } else {
                line.items += ";";
                line.items += items[i];
            }
        }
        // Occurrences of this code so far: the first keeps the plain code as key, the second
        // becomes 'code#2', so repeated codes are matched across runs by their rank among equals.
        const int n = ++seen[line.code];
        line.key = n == 1 ? line.code : line.code + "#" + std::to_string(n);
        lines.push_back(std::move(line));
    }
    return lines;
}

std::vector<KindTotals> fileTotals(const std::string& kind, const std::string& bytes, int year,
                                   int bimester) {
    const std::vector<FileLine> lines = parseCollectorLines(bytes);
    std::vector<KindTotals> totals;
    // Columns come from this file alone; e.g. a 6th-bimester revenue file yields one KindTotals
    // for year without V21 and one for year + 1 with V21 only.
    for (auto& [groupYear, columns] : yearGroups(kind, columnsOf({&lines}), year, bimester)) {
        KindTotals t{kind, groupYear, columns, std::vector<Cents>(columns.size(), 0)};
        // Every line, repeated codes included, adds into its group's totals.
        for (const FileLine& l : lines) addTo(t.totals, valuesIn(l, t.columns));
        totals.push_back(std::move(t));
    }
    return totals;
}

Differences compareFileSets(const FileSet& before, const FileSet& after, int year, int bimester) {
    Differences d;
    // Keyed by kind, a newline and the line key, so a line differing in both year groups counts
    // once in changedLines.
    std::set<std::string> changed;  // kind + key
    for (const std::string& kind : kindOrder()) {
        // A kind not asked on both sides is left out entirely and cannot clear identical.
        if (!asked(before, kind) || !asked(after, kind)) continue;
        const auto b = before.bytes.find(kind);
        const auto a = after.bytes.find(kind);
        // A missing file is compared as empty, so every line on the other side comes out added or
        // removed.
        const std::string none;
        const std::string& bytesBefore = b == before.bytes.end() ? none : b->second;
        const std::string& bytesAfter = a == after.bytes.end() ? none : a->second;
        // Differing presence or differing bytes clears identical; a missing file and an empty one
        // still differ by presence.
        if ((b == before.bytes.end()) != (a == after.bytes.end()) || bytesBefore != bytesAfter)
            d.identical = false;
        const std::vector<FileLine> linesBefore = parseCollectorLines(bytesBefore);
        const std::vector<FileLine> linesAfter = parseCollectorLines(bytesAfter);
        // The maps point into linesBefore and linesAfter, which live until the end of this kind's
        // iteration.
        std::map<std::string, const FileLine*> byKeyBefore, byKeyAfter;
        for (const FileLine& l : linesBefore) byKeyBefore[l.key] = &l;
        for (const FileLine& l : linesAfter) byKeyAfter[l.key] = &l;
        // Every line once, in the files' order (by code), a removed line where it stood.
        std::vector<std::string> keys;
        keys.reserve(byKeyBefore.size() + byKeyAfter.size());
        for (const auto& [key, line] : byKeyBefore) keys.push_back(key);
        for (const auto& [key, line] : byKeyAfter)
            if (!byKeyBefore.contains(key)) keys.push_back(key);
        // Plain string order: e.g. '1.10' sorts before '1.2', and 'X#2' sorts after 'X'.
        std::sort(keys.begin(), keys.end());

        // True only for the current year's group, which yearGroups always puts first.
        bool first = true;
        for (auto& [groupYear, columns] :
             yearGroups(kind, columnsOf({&linesBefore, &linesAfter}), year, bimester)) {
            KindDifference k{kind,
                             groupYear,
                             columns,
                             {},
                             {},
                             std::vector<Cents>(columns.size(), 0),
                             std::vector<Cents>(columns.size(), 0)};
            for (const std::string& c : columns) k.titles.push_back(valueColumnTitle(kind, bimester, c));
            // Per column, the sum of the absolute differences of the lines listed in this group.
            std::vector<Cents> moved(columns.size(), 0);
            for (const std::string& key : keys) {
                const auto ib = byKeyBefore.find(key);
                const auto ia = byKeyAfter.find(key);
                const FileLine* lb = ib == byKeyBefore.end() ? nullptr : ib->second;
                const FileLine* la = ia == byKeyAfter.end() ? nullptr : ia->second;
                LineDifference line;
                // Every key comes from one of the two maps, so at least one side is set; the after
                // side's code is preferred.
                line.code = (la ? la : lb)->code;
                line.before = lb ? valuesIn(*lb, columns) : std::vector<Cents>(columns.size(), 0);
                line.after = la ? valuesIn(*la, columns) : std::vector<Cents>(columns.size(), 0);
                // Totals take every line, unchanged ones included, before the line is skipped or
                // kept.
                addTo(k.totalBefore, line.before);
                addTo(k.totalAfter, line.after);
                line.difference.resize(columns.size());
                for (std::size_t i = 0; i < columns.size(); ++i)
                    line.difference[i] = line.after[i] - line.before[i];
                if (!lb || !la) {
                    // A line of one run only shows in the following year's part when it has a figure there.
                    if (!first && allZero(lb ? line.before : line.after)) continue;
                    line.situation = lb ? Situation::Removed : Situation::Added;
                } else if (line.before != line.after || (first && lb->items != la->items)) {
                    line.situation = Situation::Changed;
                } else {
                    continue;
                }
                // e.g. two changed lines differing by +100 and -30 in V0 and by +50 in V1 give
                // moved = [130, 50].
                for (std::size_t i = 0; i < columns.size(); ++i) moved[i] += std::llabs(line.difference[i]);
                std::string changedKey = kind;
                changedKey += "\n";
                changedKey += key;
                changed.insert(std::move(changedKey));
                k.lines.push_back(std::move(line));
            }
            // Only the largest column counts: moved = [130, 50] adds 130 to amount; a group
            // without columns adds nothing, and max_element is not called on it.
            if (!moved.empty()) d.amount += *std::max_element(moved.begin(), moved.end());
            d.kinds.push_back(std::move(k));
            first = false;
        }
    }
    d.changedLines = static_cast<long long>(changed.size());
    return d;
}

std::optional<KeptRun> previousKeptRun(const std::string& root, const std::vector<Entry>& entries,
                                       const Manifest& run) {
    for (const Entry& e : entries) {
        // Skips entries not usable, the run itself (by id) and entries of another set.
        if (!e.usable() || e.id == run.id || !sameSet(*e.manifest, run)) continue;
        // Only runs finished strictly earlier qualify; the first one in entries' order wins, which
        // is the latest when entries are listed newest first.
        if (e.manifest->finished >= run.finished) continue;
        std::string damage;
        std::optional<FileSet> files = readEntryFiles(root, *e.manifest, damage);
        if (!files) continue;  // a damaged entry is skipped in comparisons
        return KeptRun{*e.manifest, std::move(*files)};
    }
    return std::nullopt;
}

std::string changesSummary(const std::string& root, const std::vector<Entry>& entries, const Manifest& run,
                           const FileSet& runFiles) {
    const std::optional<KeptRun> previous = previousKeptRun(root, entries, run);
    // With no earlier run of the set, the first-run message is returned and no comparison is made.
    if (!previous) return msg::kFirstRunOfBimester;
    // Year and bimester come from the new run's manifest.
    const Differences d = compareFileSets(previous->files, runFiles, run.year, run.bimester);
    const std::string when = localTimeText(previous->manifest.finished);
    // Identical files give the no-change text with only the previous run's time; otherwise the
    // previous user, changed-line count and amount are added.
    if (d.identical) return msg::noChangeSinceLastRun(when);
    return msg::changesSinceLastRun(when, previous->manifest.user, d.changedLines, formatCents(d.amount));
}

std::optional<Comparison> compareRuns(const std::string& root, const Manifest& first,
                                      const std::optional<Manifest>& second, std::string& refusal) {
    // Without a second run, from stays the given run.
    Comparison c;
    c.from = first;
    if (second) {
        if (!sameSet(first, *second)) {
            refusal = msg::kNotOneSet;
            return std::nullopt;
        }
        // The older run becomes from; on equal finish times first stays from.
        if (second->finished < first.finished) c.from = *second;
        // to is whichever of the two is not from, decided by id.
        c.to = c.from.id == first.id ? *second : first;
    }
    std::string damage;
    // A run whose files fail to read or check refuses the comparison, naming its id and the damage
    // text.
    const std::optional<FileSet> before = readEntryFiles(root, c.from, damage);
    if (!before) {
        refusal = msg::entryDamaged(c.from.id, damage);
        return std::nullopt;
    }
    FileSet after;
    if (second) {
        std::optional<FileSet> files = readEntryFiles(root, c.to, damage);
        if (!files) {
            refusal = msg::entryDamaged(c.to.id, damage);
            return std::nullopt;
        }
        after = std::move(*files);
    } else {
        // With no second run, from's kept files are compared with what its folder holds now, and
        // to is built from those current files.
        after = readCurrentFiles(c.from);
        c.to = manifestOfFiles(c.from, after);
    }
    // Year and bimester are taken from the older run.
    c.differences = compareFileSets(*before, after, c.from.year, c.from.bimester);
    return c;
}

AfterRun keepAndCompare(const std::string& root, const RunToKeep& run) {
    AfterRun after;
    const KeepResult kept = keepRun(root, run);
    // notKept carries keepRun's reason, but the summary below is still computed against history.
    if (!kept.kept) after.notKept = msg::runNotKept(kept.notKeptReason);
    after.kept = kept.kept;
    // A run that was not kept is still compared, through the manifest keepRun built.
    Manifest current = kept.kept ? *kept.kept : kept.manifest;
    // A history that cannot be read says so, once: it is no first run of the bimester.
    if (const std::optional<std::string> problem = historyFolderProblem(root)) {
        // When the run was kept the problem goes into summary; otherwise it replaces the not-kept
        // reason set above, so only one message is given.
        if (kept.kept)
            after.summary = msg::historyNotRead(*problem);
        else
            after.notKept = msg::runNotKept(*problem);
        return after;
    }
    // Entries are listed after keepRun, so a newly kept entry is among them; previousKeptRun skips
    // it by id.
    after.summary = changesSummary(root, listEntries(root), current, kept.files);
    return after;
}

}  // namespace siops::history
