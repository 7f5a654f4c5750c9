/*
 * Writes a Conference out in four forms: aligned text, JSON, CSV and a six-column report section.
 * Each form walks the kinds in their stored order, and for each kind its totals, differences,
 * findings with their accounts, and notes, then the cross-file rows, so all forms carry the same
 * figures in the same order. The text and report forms end with the line from conferenceSummary.
 * Text widths are fixed per kind before any line of that kind is written, so every figure lines up
 * under its column title.
 */
#include "bimonthly/conference_format.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "bimonthly/generation_run.h"
#include "bimonthly/messages.h"
#include "collector/formatting.h"
#include "relationship/relationship_rules.h"

namespace siops {
namespace {

// Width of the label column in characters: with five value columns of 15, a line is 24 + 75 = 99
// characters.
constexpr size_t kLabelWidth = 24;
constexpr size_t kValueWidth = 15;

// The text cut to at most n characters (never inside a character).
std::string cut(const std::string& s, size_t n) {
    // Counts characters, not bytes: a byte of the form 10xxxxxx continues a UTF-8 character, so
    // only lead bytes are counted. The loop stops at the lead byte of character n+1, which drops
    // its continuation bytes too. For example, "ação" with n=2 keeps "aç" (3 bytes); a shorter
    // text is kept whole.
    size_t chars = 0, i = 0;
    for (; i < s.size(); ++i) {
        if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) {
            if (chars == n) break;
            ++chars;
        }
    }
    return s.substr(0, i);
}

std::string padRight(const std::string& s, size_t n) {
    // Cuts first, so the text is at most n characters before it is padded; the padding is counted
    // in characters, so accented labels stay aligned.
    const std::string c = cut(s, n);
    return c + std::string(n - utf8Length(c), ' ');
}
std::string padLeft(const std::string& s, size_t n) {
    const std::string c = cut(s, n);
    return std::string(n - utf8Length(c), ' ') + c;
}

// A label longer than 24 characters is cut. Each value is right-aligned in its own field of
// valueWidth characters.
void valueLine(std::ostream& out, const std::string& label, const std::vector<Cents>& values,
               size_t valueWidth = kValueWidth) {
    out << padRight(label, kLabelWidth);
    for (const Cents v : values) out << padLeft(formatCents(v), valueWidth);
    out << "\n";
}

// Wide enough for every column name of the kind (a lone following-year column has room for a long
// name; five columns of 15 fit 100 characters with the labels), and for every amount written in it
// with a blank before it: an amount is never cut (from a billion on, the lines grow past 100).
size_t valueWidth(const KindConference& k) {
    size_t w = kValueWidth;
    // A kind with one column gets its title length plus 2, so the title keeps at least two blanks
    // before it.
    if (k.columns.size() == 1) w = std::max(w, utf8Length(columnTitle(k.columns[0])) + 2);
    const auto fit = [&w](Cents v) { w = std::max(w, formatCents(v).size() + 1); };
    // One width serves every column of the kind, so a single long amount in a finding or an
    // account widens all of that kind's columns.
    for (size_t i = 0; i < k.columns.size(); ++i) {
        fit(k.totalBase[i]);
        fit(k.totalFiles[i]);
    }
    for (const Cents v : k.differences()) fit(v);
    for (const Finding& f : k.findings) {
        for (const Cents v : f.values) fit(v);
        for (const FindingAccount& a : f.accounts)
            for (const Cents v : a.values) fit(v);
    }
    return w;
}

// Follows the same rule as valueWidth for the three cross-file figures; the three headings are not
// measured, so padLeft cuts any heading longer than the width.
size_t crossFileWidth(const std::vector<CrossFileRow>& rows) {
    size_t w = kValueWidth;
    for (const CrossFileRow& r : rows)
        for (const Cents v : {r.expense, r.subFunction, r.difference()})
            w = std::max(w, formatCents(v).size() + 1);
    return w;
}

std::string yearTitle(const KindConference& k) {
    // For example, the kind's title, then the year message, then the year number.
    return std::string(kindTitle(k.kind)) + msg::kConferenceYear + std::to_string(k.year);
}

}  // namespace

std::string conferenceText(const Conference& c, const std::string& title) {
    std::ostringstream out;
    out << title << "\n";
    for (const KindConference& k : c.kinds) {
        // Computed before the heading, because the column titles use the same width as the figures
        // below them.
        const size_t w = valueWidth(k);
        out << "\n" << yearTitle(k) << "\n";
        out << std::string(kLabelWidth, ' ');
        for (const auto& col : k.columns) out << padLeft(columnTitle(col), w);
        out << "\n";
        valueLine(out, msg::kConferenceBase, k.totalBase, w);
        valueLine(out, msg::kConferenceFiles, k.totalFiles, w);
        valueLine(out, msg::kConferenceDifference, k.differences(), w);
        for (const Finding& f : k.findings) {
            out << "\n  " << severityName(f.severity) << ": " << reasonTitle(f.reason);
            if (f.code) out << msg::kConferenceCode << *f.code;
            out << "\n";
            // The finding's own total is indented four blanks; its code, when it has one, was
            // written on the line above.
            valueLine(out, "    " + std::string(msg::kConferenceFindingTotal), f.values, w);
            for (const FindingAccount& a : f.accounts) {
                // The account label gets a line of its own, cut to 100 characters. Its amounts
                // follow on the next line with an empty label, so they fall under the column
                // titles.
                out << cut("    " + accountLabel(a), 100) << "\n";
                valueLine(out, "", a.values, w);
            }
        }
        // Notes are written as they are, with no cut and no alignment.
        for (const auto& note : k.notes) out << "  " << note << "\n";
    }
    if (!c.crossFile.empty()) {
        const size_t w = crossFileWidth(c.crossFile);
        out << "\n" << msg::kConferenceCrossFile << "\n";
        out << std::string(kLabelWidth, ' ') << padLeft(msg::kConferenceExpense, w)
            << padLeft(msg::kConferenceSubFunctionShort, w) << padLeft(msg::kConferenceDifference, w) << "\n";
        for (const CrossFileRow& r : c.crossFile)
            valueLine(out, "  " + columnTitle(r.column), {r.expense, r.subFunction, r.difference()}, w);
    }
    // The summary closes the text even when there are no kinds.
    out << "\n" << conferenceSummary(c) << "\n";
    return out.str();
}

std::string conferenceJson(const Conference& c) {
    std::ostringstream out;
    // The JSON is built by hand: texts go through jsonString and amounts through jsonNumbers or
    // centsNumber. A consolidated conferência writes "empresa" as null.
    out << "{\n  \"exercicio\": " << c.year << ",\n  \"bimestre\": " << c.bimester
        << ",\n  \"empresa\": " << (c.entity ? std::to_string(*c.entity) : "null") << ",\n  \"tipos\": [";
    for (size_t ki = 0; ki < c.kinds.size(); ++ki) {
        const KindConference& k = c.kinds[ki];
        // A comma is written before every item except the first (ki ? "," : ""). The same pattern
        // is used at every level, so no item is followed by a trailing comma.
        out << (ki ? "," : "") << "\n    {\"tipo\": " << jsonString(kindName(k.kind))
            << ", \"exercicio\": " << k.year << ",\n     \"colunas\": [";
        for (size_t i = 0; i < k.columns.size(); ++i) out << (i ? ", " : "") << jsonString(k.columns[i]);
        out << "],\n     \"total_base\": " << jsonNumbers(k.totalBase)
            << ",\n     \"total_arquivos\": " << jsonNumbers(k.totalFiles) << ",\n     \"pendencias\": [";
        for (size_t fi = 0; fi < k.findings.size(); ++fi) {
            const Finding& f = k.findings[fi];
            out << (fi ? "," : "") << "\n       {\"gravidade\": " << jsonString(severityName(f.severity))
                << ", \"motivo\": " << jsonString(reasonName(f.reason))
                << ", \"codigo\": " << (f.code ? jsonString(*f.code) : "null")
                << ", \"valores\": " << jsonNumbers(f.values) << ",\n        \"contas\": [";
            for (size_t ai = 0; ai < f.accounts.size(); ++ai) {
                const FindingAccount& a = f.accounts[ai];
                out << (ai ? "," : "") << "\n          {\"chave\": " << jsonString(a.key)
                    << ", \"codigo_conta\": " << jsonString(a.accountCode)
                    << ", \"descricao\": " << jsonString(a.description)
                    << ", \"valores\": " << jsonNumbers(a.values) << "}";
            }
            out << "]}";
        }
        out << "],\n     \"notas\": [";
        for (size_t i = 0; i < k.notes.size(); ++i) out << (i ? ", " : "") << jsonString(k.notes[i]);
        out << "]}";
    }
    out << "\n  ],\n  \"entre_arquivos\": [";
    for (size_t i = 0; i < c.crossFile.size(); ++i) {
        const CrossFileRow& r = c.crossFile[i];
        out << (i ? "," : "") << "\n    {\"coluna\": " << jsonString(r.column)
            << ", \"despesa\": " << centsNumber(r.expense)
            << ", \"subfuncao\": " << centsNumber(r.subFunction)
            << ", \"diferenca\": " << centsNumber(r.difference()) << "}";
    }
    out << "\n  ]\n}\n";
    return out.str();
}

std::string conferenceCsv(const Conference& c) {
    std::ostringstream out;
    // Rows end with CRLF. Every row has all eleven fields, and fields that do not apply to the
    // record are left empty.
    out << "tipo,exercicio,registro,gravidade,motivo,codigo,chave,codigo_conta,descricao,coluna,valor\r\n";
    // tipo, severity and reason come from the fixed name functions and are written without
    // csvField. Every other text passes through csvField.
    auto row = [&](const std::string& tipo, int year, const char* record, const std::string& severity,
                   const std::string& reason, const std::string& code, const std::string& key,
                   const std::string& accountCode, const std::string& description, const std::string& column,
                   Cents value) {
        out << tipo << "," << year << "," << record << "," << severity << "," << reason << ","
            << csvField(code) << "," << csvField(key) << "," << csvField(accountCode) << ","
            << csvField(description) << "," << csvField(column) << "," << centsNumber(value) << "\r\n";
    };
    for (const KindConference& k : c.kinds) {
        const std::string tipo = kindName(k.kind);
        for (size_t i = 0; i < k.columns.size(); ++i) {
            // A total takes two rows per column: one for the base and one for the files.
            row(tipo, k.year, "total_base", "", "", "", "", "", "", k.columns[i], k.totalBase[i]);
            row(tipo, k.year, "total_arquivos", "", "", "", "", "", "", k.columns[i], k.totalFiles[i]);
        }
        for (const Finding& f : k.findings) {
            const std::string sev = severityName(f.severity), why = reasonName(f.reason);
            const std::string code = f.code.value_or("");
            // The loop is bounded by the kind's column count, so f.values and a.values must each
            // hold one value per column.
            for (size_t i = 0; i < k.columns.size(); ++i)
                row(tipo, k.year, "pendencia", sev, why, code, "", "", "", k.columns[i], f.values[i]);
            for (const FindingAccount& a : f.accounts)
                for (size_t i = 0; i < k.columns.size(); ++i)
                    row(tipo, k.year, "conta", sev, why, code, a.key, a.accountCode, a.description,
                        k.columns[i], a.values[i]);
        }
    }
    // Each cross-file value takes two rows, named "despesa" and "subfuncao", with the row's own
    // year. The difference is not written here and is left to the reader.
    for (const CrossFileRow& r : c.crossFile) {
        row("despesa", r.year, "entre_arquivos", "", "", "", "", "", "", r.column, r.expense);
        row("subfuncao", r.year, "entre_arquivos", "", "", "", "", "", "", r.column, r.subFunction);
    }
    return out.str();
}

ReportSection conferenceReportSection(const Conference& c) {
    ReportSection s;
    s.title = msg::kConferenceSection;
    // The heading holds the item label and five blank columns, one per value position.
    s.headings = {msg::kConferenceItemHeading, "", "", "", "", ""};
    auto textRow = [&](const std::string& label, const std::vector<std::string>& texts) {
        std::vector<ReportCell> row{{label, std::nullopt}};
        // Pads every row to six cells; a sixth value or a later one would be dropped.
        for (size_t i = 0; i < 5; ++i) row.push_back({i < texts.size() ? texts[i] : "", std::nullopt});
        s.rows.push_back(std::move(row));
    };
    auto valueRow = [&](const std::string& label, const std::vector<Cents>& values) {
        std::vector<ReportCell> row{{label, std::nullopt}};
        for (size_t i = 0; i < 5; ++i)
            row.push_back(i < values.size()
                              ? ReportCell{formatCents(values[i]), static_cast<double>(values[i]) / 100}
                              : ReportCell{});
        s.rows.push_back(std::move(row));
    };
    for (const KindConference& k : c.kinds) {
        textRow(yearTitle(k), columnTitles(k.columns));
        valueRow(msg::kConferenceBase, k.totalBase);
        valueRow(msg::kConferenceFiles, k.totalFiles);
        valueRow(msg::kConferenceDifference, k.differences());
        for (const Finding& f : k.findings) {
            valueRow(std::string(severityName(f.severity)) + ": " + reasonTitle(f.reason) +
                         (f.code ? msg::kConferenceCode + *f.code : std::string()),
                     f.values);
            // Accounts are indented three blanks, and their label parts are joined by one space
            // instead of two.
            for (const FindingAccount& a : f.accounts) valueRow("   " + accountLabel(a, " "), a.values);
        }
        for (const auto& note : k.notes) textRow(note, {});
    }
    if (!c.crossFile.empty()) {
        textRow(msg::kConferenceCrossFile,
                {msg::kConferenceExpense, msg::kConferenceSubFunctionShort, msg::kConferenceDifference});
        for (const CrossFileRow& r : c.crossFile)
            valueRow(columnTitle(r.column), {r.expense, r.subFunction, r.difference()});
    }
    // The summary is the last row of the section.
    textRow(conferenceSummary(c), {});
    return s;
}

BimonthlyReport conferenceReport(const Conference& c, const std::string& subtitle) {
    BimonthlyReport r;
    r.title = msg::kConferenceReportTitle;
    r.subtitle = subtitle;
    // The section is the report's only section.
    r.sections.push_back(conferenceReportSection(c));
    return r;
}

BimonthlyReport buildRunReport(const GenerationRun& run, const Conference* conference,
                               const std::string& subtitle) {
    BimonthlyReport report = buildBimonthlyReport(run.staging(), subtitle);
    // With no conferência (a null pointer), this is the run's report unchanged.
    if (conference) report.sections.push_back(conferenceReportSection(*conference));
    return report;
}

}  // namespace siops
