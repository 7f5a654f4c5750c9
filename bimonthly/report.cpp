/*
 * Turns a run's staging records into the report's plain data, and builds the line under its page
 * header. For each record kind, a valuesOf overload picks five amounts in the order of that
 * section's headings. The section template makes one row per record, with the code and then the
 * formatted amounts, and closes with a total row. buildBimonthlyReport always adds the three
 * sections in the same order (revenue, expense, sub-function), even when a kind has no records.
 */
#include "bimonthly/report.h"

#include <array>

#include "bimonthly/messages.h"
#include "collector/formatting.h"
#include "collector/staging.h"
#include "shell/encoding.h"

namespace siops {
namespace {

// The values under the five value headings. The revenue section shows FUNDEB (VALOR6) under
// "FUNDEB"; the sub-function section shows the following year's appropriation (VALOR5) in the fifth
// column, where the expense section shows what was paid.
std::array<StagingAmount, 5> valuesOf(const RevenueRecord& r) {
    // The order here must match msg::kRevenueHeadings, because section pairs value i with heading
    // i+1; the other two overloads follow the same rule for their headings.
    return {r.orcadaInicial, r.orcadaAtual, r.realizado, r.deducoes, r.fundeb};
}
std::array<StagingAmount, 5> valuesOf(const ExpenseRecord& r) {
    return {r.previsaoInicial, r.previsaoAtual, r.empenhado, r.liquidado, r.pago};
}
std::array<StagingAmount, 5> valuesOf(const SubFunctionRecord& r) {
    return {r.previsaoAtual, r.empenhado, r.liquidado, r.pago, r.dotacaoSeguinte};
}

template <class Record>
ReportSection section(const char* title, const char* codeHeading, const char* const (&valueHeadings)[5],
                      const std::vector<Record>& records) {
    ReportSection s;
    s.title = title;
    s.headings.emplace_back(codeHeading);
    for (const char* h : valueHeadings) s.headings.emplace_back(h);

    s.rows.reserve(records.size());
    // Rows follow the index order that codigoOrder returns. The code cell has no number, so it
    // never enters a total.
    for (const size_t r : codigoOrder(records)) {
        std::vector<ReportCell> row;
        row.push_back({records[r].codigo, std::nullopt});
        for (const StagingAmount& v : valuesOf(records[r])) {
            // An amount that was never assigned becomes an empty cell with no number: it shows
            // blank, and the totals skip it.
            if (!v) {
                row.push_back({});
                continue;
            }
            row.push_back({formatMoney(*v), *v});
        }
        s.rows.push_back(std::move(row));
    }
    // The section ends with the totals of its value columns.
    if (!s.rows.empty()) {
        // This row is added only when the section has rows, so a kind without records gives a
        // section with no rows and BimonthlyReport::empty can hold. Example: a column with the
        // amounts 10 and unassigned totals 10; a column with no assigned amount gets an empty
        // cell, not 0,00.
        std::vector<ReportCell> total{{msg::kReportTotal, std::nullopt}};
        for (size_t c = 1; c <= 5; ++c) {
            double sum = 0;
            bool any = false;
            for (const auto& row : s.rows)
                if (row[c].number) {
                    sum += *row[c].number;
                    any = true;
                }
            total.push_back(any ? ReportCell{formatMoney(sum), sum} : ReportCell{});
        }
        s.rows.push_back(std::move(total));
    }
    return s;
}

}  // namespace

bool BimonthlyReport::empty() const {
    for (const auto& s : sections)
        if (!s.rows.empty()) return false;
    return true;
}

BimonthlyReport buildBimonthlyReport(const StagingRecords& staging, const std::string& subtitle) {
    BimonthlyReport report;
    report.title = msg::kReportTitle;
    report.subtitle = subtitle;
    report.sections.push_back(
        section(msg::kRevenueSection, msg::kCodeHeading, msg::kRevenueHeadings, staging.revenue));
    report.sections.push_back(
        section(msg::kExpenseSection, msg::kCodeCatecHeading, msg::kExpenseHeadings, staging.expense));
    report.sections.push_back(
        section(msg::kSubFunctionSection, msg::kCodeHeading, msg::kSubFunctionHeadings, staging.subFunction));
    return report;
}

std::string reportSubtitle(const std::string& ano, int bimesterPosition, const std::string& entity,
                           const std::string& entityName) {
    std::string subtitle = msg::kReportYear + ano;
    // A position outside 0 to 5 leaves the bimester out, giving "Exercício 2016 - Dados
    // Consolidados".
    if (bimesterPosition >= 0 && bimesterPosition < 6)
        subtitle += std::string(" - ") + msg::kBimesters[bimesterPosition];
    subtitle += " - ";
    const std::string number = trimBlanks(entity);
    // An entity that is blank after trimming means consolidated data. Otherwise, entity " 2" with
    // the name "X" ends the line with "- Entidade 2 - X", and with no name it ends with "-
    // Entidade 2".
    if (number.empty()) return subtitle + msg::kReportConsolidated;
    return subtitle + msg::kReportEntity + number + (entityName.empty() ? "" : " - " + entityName);
}

}  // namespace siops
