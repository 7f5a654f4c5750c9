/*
 * Renders run history and run differences as plain text, JSON, CSV and report sections. The entry
 * listings show each run with the first-column total of each kind for its own year, or only its
 * damage when the entry cannot be used. The difference renderings walk a Differences kind by kind
 * and year by year: the text and report forms list each line with its situation and the columns
 * columnMoved selects, then the totals that changed, then the changed-line count and amount, while
 * JSON and CSV write every column. The report forms write six-cell rows through SectionRows, and
 * changesSinceLastRunSection finds the previous kept run itself and turns any exception into a
 * message row.
 */
#include "bimonthly/history/history_format.h"

#include <algorithm>
#include <cstdio>
#include <sstream>

#include "bimonthly/history/messages.h"
#include "collector/formatting.h"
#include "relationship/relationship_rules.h"
#include "shell/system_error_text.h"

namespace siops::history {
namespace {

// Any kind other than revenue and expense gets the sub-function title.
std::string kindTitle(const std::string& kind) {
    if (kind == msg::kKindRevenue) return msg::kKindRevenueTitle;
    if (kind == msg::kKindExpense) return msg::kKindExpenseTitle;
    return msg::kKindSubFunctionTitle;
}

// Widths count characters (a column's name may have accents).
std::string padLeft(const std::string& s, std::size_t width) {
    // Counts UTF-8 characters, not bytes, so accented names align with ASCII ones; a string
    // already as wide or wider is returned whole, never cut.
    const std::size_t n = utf8Length(s);
    return n >= width ? s : std::string(width - n, ' ') + s;
}

std::string padRight(const std::string& s, std::size_t width) {
    const std::size_t n = utf8Length(s);
    return n >= width ? s : s + std::string(width - n, ' ');
}

// A text row is a 28-character label followed by three right-aligned 20-character figures, 88
// characters before the newline.
constexpr std::size_t kTextLabelWidth = 28;
constexpr std::size_t kTextValueWidth = 20;

// A line of the text: its label, then before, after and the difference.
std::string textRow(const std::string& label, const std::string& before, const std::string& after,
                    const std::string& difference) {
    return padRight(label, kTextLabelWidth) + padLeft(before, kTextValueWidth) +
           padLeft(after, kTextValueWidth) + padLeft(difference, kTextValueWidth) + "\n";
}

// A column's three figures on one line: before, after and the difference.
std::string figures(const std::string& column, Cents before, Cents after) {
    // Four spaces indent a column's figures under the two-space headings and line titles.
    return textRow("    " + column, formatCents(before), formatCents(after), formatCents(after - before));
}

std::string figuresHeading(const char* what) {
    return textRow(std::string("  ") + what, msg::kBefore, msg::kAfter, msg::kDifference);
}

bool totalMoved(const KindDifference& k, std::size_t column) {
    // A total is shown only when it changed, whatever its lines did.
    return k.totalBefore[column] != k.totalAfter[column];
}

// The rows of a report section: a text across the row, or a label and its three figures.
class SectionRows {
public:
    // Holds a reference, so the section must outlive the SectionRows.
    explicit SectionRows(ReportSection& section) : s_(section) {}
    void text(const std::string& label) {
        // The label fills the first cell with no number; resize pads the row with empty cells to
        // the section's six headings.
        std::vector<ReportCell> row{{label, std::nullopt}};
        row.resize(6);
        s_.rows.push_back(std::move(row));
    }
    void values(const std::string& label, Cents before, Cents after) {
        std::vector<ReportCell> row{{label, std::nullopt}};
        for (const Cents v : {before, after, after - before})
            row.push_back({formatCents(v), static_cast<double>(v) / 100});
        row.resize(6);
        s_.rows.push_back(std::move(row));
    }

private:
    ReportSection& s_;
};

// Six headings matching the six cells of every row, the last two blank.
ReportSection differencesSection(const char* title) {
    ReportSection s;
    s.title = title;
    s.headings = {
        msg::kLineOrColumnHeading, msg::kBeforeHeading, msg::kAfterHeading, msg::kDifferenceHeading, "", ""};
    return s;
}

}  // namespace

std::string kindYearTitle(const KindDifference& k) {
    return kindTitle(k.kind) + msg::kYearOf + std::to_string(k.year);
}

const char* situationTitle(Situation situation) {
    switch (situation) {
        case Situation::Added:
            return msg::kSituationAddedTitle;
        case Situation::Removed:
            return msg::kSituationRemovedTitle;
        case Situation::Changed:
            return msg::kSituationChangedTitle;
    }
    // Falls back to an empty string for a value outside the enumeration.
    return "";
}

namespace {

// Per kind and year its lines, each with the columns that moved, then the totals that moved; the
// count of the lines and the amount last.
void addDifferences(ReportSection& section, const Differences& d) {
    SectionRows rows(section);
    // Identical sets give a single row, with no count or amount.
    if (d.identical) {
        rows.text(msg::kNoDifference);
        return;
    }
    for (const KindDifference& k : d.kinds) {
        rows.text(kindYearTitle(k));
        // Set by any printed line or moved total, so a kind with neither still gets its own
        // no-difference row.
        bool any = false;
        for (const LineDifference& l : k.lines) {
            any = true;
            rows.text(std::string("   ") + situationTitle(l.situation) + ": " + l.code);
            bool moved = false;
            for (std::size_t i = 0; i < k.columns.size(); ++i) {
                if (!columnMoved(l, i)) continue;
                moved = true;
                rows.values("      " + k.titles[i], l.before[i], l.after[i]);
            }
            // A line none of whose columns moved differs only in its non-value items; an added or
            // removed line whose figures are all zero also lands here.
            if (!moved) rows.text(std::string("      ") + msg::kOnlyOtherItemsChanged);
        }
        for (std::size_t i = 0; i < k.columns.size(); ++i) {
            if (!totalMoved(k, i)) continue;
            any = true;
            rows.values(std::string("   ") + msg::kTotalOf + k.titles[i], k.totalBefore[i], k.totalAfter[i]);
        }
        if (!any) rows.text(std::string("   ") + msg::kNoDifference);
    }
    // Always closes with the count and amount, even when every kind showed no difference because
    // only the bytes differed.
    rows.text(msg::changedLinesAndAmount(d.changedLines, formatCents(d.amount)));
}

}  // namespace

std::string entityText(const Manifest& m) {
    // A manifest without entity is the consolidated run.
    return m.entity ? msg::entityNumber(*m.entity) : std::string(msg::kConsolidated);
}

std::optional<Cents> listedTotal(const Manifest& m, const std::string& kind) {
    // Only totals for the manifest's own year count, so a 6th bimester's following-year totals are
    // ignored; of those, the first column's total is taken, and nothing when none exists.
    for (const KindTotals& t : m.totals)
        if (t.kind == kind && t.year == m.year && !t.totals.empty()) return t.totals.front();
    return std::nullopt;
}

std::string runLabel(const Manifest& m) {
    // An empty id marks the current output folder rather than a kept run, so the folder is shown
    // instead of time and user.
    if (m.id.empty()) return std::string(msg::kCurrentFiles) + " (" + m.folder + ")";
    return m.id + " (" + localTimeText(m.finished) + ", " + m.user + ")";
}

std::string entriesText(const std::vector<Entry>& entries) {
    std::ostringstream out;
    for (const Entry& e : entries) {
        out << e.id << "\n";
        // With no manifest only the damage can be printed.
        if (!e.manifest) {
            out << "  " << msg::kDamagedPrefix << e.damage << "\n";
            continue;
        }
        const Manifest& m = *e.manifest;
        out << "  " << localTimeText(m.finished) << "  " << m.user << "  " << entityText(m) << "  versão "
            << m.version << "  bimestre " << m.bimester << "  município " << m.municipalityCode << "\n";
        // Kinds with no listed total are left out of this line.
        out << " ";
        for (const std::string& kind : {std::string(msg::kKindRevenue), std::string(msg::kKindExpense),
                                        std::string(msg::kKindSubFunction)})
            if (const auto total = listedTotal(m, kind))
                out << " " << kindTitle(kind) << " " << formatCents(*total);
        out << "\n";
        // An entry with a manifest may still carry damage, printed after its details.
        if (!e.damage.empty()) out << "  " << msg::kDamagedPrefix << e.damage << "\n";
    }
    return out.str();
}

std::string entriesJson(const std::vector<Entry>& entries) {
    std::string out = "[";
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const Entry& e = entries[i];
        // Each element starts on its own line indented two spaces; an empty list prints '[]'.
        out += i ? ",\n  " : "\n  ";
        // Entries that are not usable, even those with a manifest, are written as just their id
        // and damage.
        if (e.usable()) {
            out += manifestJson(*e.manifest, true, 2);
        } else {
            out += "{\"id\": " + jsonString(e.id) + ", \"danificada\": " + jsonString(e.damage) + "}";
        }
    }
    return out + (entries.empty() ? "]\n" : "\n]\n");
}

std::string entriesCsv(const std::vector<Entry>& entries) {
    // Eleven columns: usable rows leave the last one (situacao) empty, damaged rows leave the nine
    // between id and situacao empty.
    std::string out =
        "id,fim,usuario,empresa,versao,bimestre,codigo_municipio,receita,despesa,subfuncao,situacao\n";
    for (const Entry& e : entries) {
        out += csvField(e.id);
        if (!e.usable()) {
            out += ",,,,,,,,,," + csvField(std::string(msg::kDamagedPrefix) + e.damage) + "\n";
            continue;
        }
        const Manifest& m = *e.manifest;
        out += "," + csvField(m.finished) + "," + csvField(m.user) + "," +
               (m.entity ? std::to_string(*m.entity) : std::string()) + "," + csvField(m.version) + "," +
               std::to_string(m.bimester) + "," + csvField(m.municipalityCode);
        for (const char* kind : {msg::kKindRevenue, msg::kKindExpense, msg::kKindSubFunction}) {
            const auto total = listedTotal(m, kind);
            // A kind with no listed total leaves its field empty.
            out += "," + (total ? centsNumber(*total) : std::string());
        }
        // The trailing comma closes the empty situacao field.
        out += ",\n";
    }
    return out;
}

std::string differencesText(const Manifest& from, const Manifest& to, const Differences& d) {
    std::ostringstream out;
    out << msg::kFrom << runLabel(from) << "\n" << msg::kTo << runLabel(to) << "\n";
    // Identical sets print only the two run labels and the no-difference line.
    if (d.identical) {
        out << msg::kNoDifference << "\n";
        return out.str();
    }
    for (const KindDifference& k : d.kinds) {
        out << "\n" << kindYearTitle(k) << "\n";
        // The line heading appears only above actual lines; the total heading only before the
        // first moved total.
        if (!k.lines.empty()) out << figuresHeading(msg::kLineHeading);
        for (const LineDifference& l : k.lines) {
            out << "  " << situationTitle(l.situation) << "  " << l.code << "\n";
            bool moved = false;
            for (std::size_t i = 0; i < k.columns.size(); ++i)
                if (columnMoved(l, i)) {
                    moved = true;
                    out << figures(k.titles[i], l.before[i], l.after[i]);
                }
            if (!moved) out << "    " << msg::kOnlyOtherItemsChanged << "\n";
        }
        bool any = false;
        for (std::size_t i = 0; i < k.columns.size(); ++i) {
            if (!totalMoved(k, i)) continue;
            if (!any) out << figuresHeading(msg::kTotalHeading);
            any = true;
            out << figures(k.titles[i], k.totalBefore[i], k.totalAfter[i]);
        }
        // A kind with no lines and no moved total still gets a line saying so.
        if (k.lines.empty() && !any) out << "  " << msg::kNoDifference << "\n";
    }
    out << "\n" << msg::changedLinesAndAmount(d.changedLines, formatCents(d.amount)) << "\n";
    return out.str();
}

std::string differencesJson(const Manifest& from, const Manifest& to, const Differences& d) {
    // Both manifests are embedded with manifestJson at indent 2, and identicos carries
    // d.identical.
    std::string out = "{\n  \"de\": " + manifestJson(from, true, 2) +
                      ",\n  \"para\": " + manifestJson(to, true, 2) +
                      ",\n  \"identicos\": " + (d.identical ? "true" : "false") + ",\n  \"tipos\": [";
    for (std::size_t ki = 0; ki < d.kinds.size(); ++ki) {
        const KindDifference& k = d.kinds[ki];
        out += (ki ? ",\n    {" : "\n    {");
        out += "\"tipo\": " + jsonString(k.kind) + ", \"exercicio\": " + std::to_string(k.year) +
               ", \"colunas\": [";
        // colunas and nomes are parallel arrays: the i-th name belongs to the i-th column.
        for (std::size_t i = 0; i < k.columns.size(); ++i) out += (i ? ", " : "") + jsonString(k.columns[i]);
        out += "],\n     \"nomes\": [";
        for (std::size_t i = 0; i < k.titles.size(); ++i) out += (i ? ", " : "") + jsonString(k.titles[i]);
        out += "],\n     \"linhas\": [";
        for (std::size_t li = 0; li < k.lines.size(); ++li) {
            const LineDifference& l = k.lines[li];
            out += (li ? ",\n       {" : "\n       {");
            // Every column's before, after and difference are written, not only the moved ones.
            out += "\"codigo\": " + jsonString(l.code) +
                   ", \"situacao\": " + jsonString(situationName(l.situation)) +
                   ", \"antes\": " + jsonNumbers(l.before) + ", \"depois\": " + jsonNumbers(l.after) +
                   ", \"diferenca\": " + jsonNumbers(l.difference) + "}";
        }
        // Empty arrays close on the same line, as in entriesJson.
        out += k.lines.empty() ? "]" : "\n     ]";
        out += ",\n     \"total_antes\": " + jsonNumbers(k.totalBefore) +
               ", \"total_depois\": " + jsonNumbers(k.totalAfter) + "}";
    }
    out += d.kinds.empty() ? "]\n}\n" : "\n  ]\n}\n";
    return out;
}

std::string differencesCsv(const Differences& d) {
    std::string out = "tipo,exercicio,codigo,situacao,coluna,antes,depois,diferenca,nome_coluna\n";
    for (const KindDifference& k : d.kinds) {
        const std::string head = std::string(k.kind) + "," + std::to_string(k.year) + ",";
        // One row per line and column, moved or not, so n lines over m columns give n × m rows.
        for (const LineDifference& l : k.lines)
            for (std::size_t i = 0; i < k.columns.size(); ++i)
                out += head + csvField(l.code) + "," + situationName(l.situation) + "," + k.columns[i] + "," +
                       centsNumber(l.before[i]) + "," + centsNumber(l.after[i]) + "," +
                       centsNumber(l.difference[i]) + "," + csvField(k.titles[i]) + "\n";
        // Then one TOTAL row per column, changed or not, with an empty situation field.
        for (std::size_t i = 0; i < k.columns.size(); ++i)
            out += head + "TOTAL,," + k.columns[i] + "," + centsNumber(k.totalBefore[i]) + "," +
                   centsNumber(k.totalAfter[i]) + "," + centsNumber(k.totalAfter[i] - k.totalBefore[i]) +
                   "," + csvField(k.titles[i]) + "\n";
    }
    return out;
}

BimonthlyReport differencesReport(const Manifest& from, const Manifest& to, const Differences& d,
                                  const std::string& subtitle) {
    BimonthlyReport report;
    report.title = msg::kDifferencesReportTitle;
    report.subtitle = subtitle;
    ReportSection section = differencesSection(msg::kDifferencesSection);
    // The from and to rows go in first; addDifferences then appends to the same section.
    SectionRows rows(section);
    rows.text(msg::kFrom + runLabel(from));
    rows.text(msg::kTo + runLabel(to));
    addDifferences(section, d);
    report.sections.push_back(std::move(section));
    return report;
}

ReportSection changesSinceLastRunSection(const std::string& root, const RunToKeep& run) {
    ReportSection section = differencesSection(msg::kChangesSection);
    SectionRows rows(section);
    // Any exception while reading or comparing becomes a cannot-compare row instead of escaping,
    // after any rows already added.
    try {
        RunFiles read;
        std::string reason;
        // The run's files are read from the run itself, not from the history.
        if (!readRunFiles(run, read, reason)) {
            rows.text(msg::cannotCompare(reason));
            return section;
        }
        const std::optional<KeptRun> previous = previousKeptRun(root, listEntries(root), read.manifest);
        if (!previous) {
            rows.text(msg::kFirstRunOfBimester);
            return section;
        }
        // Year and bimester come from the run rather than from its manifest.
        const Differences d = compareFileSets(previous->files, read.files, run.year, run.bimester);
        const std::string when = localTimeText(previous->manifest.finished);
        if (d.identical) {
            rows.text(msg::noChangeSinceLastRun(when));
            return section;
        }
        // A row naming the previous run's time, user and version precedes the differences.
        rows.text(msg::comparedWith(when, previous->manifest.user, previous->manifest.version));
        addDifferences(section, d);
    } catch (const std::exception& e) {
        rows.text(msg::cannotCompare(exceptionReason(e)));
    }
    return section;
}

}  // namespace siops::history
