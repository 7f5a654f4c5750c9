#include "bimonthly/report.h"

#include "bimonthly/messages.h"
#include "collector/formatting.h"
#include "collector/staging.h"
#include "shell/encoding.h"

namespace siops {
namespace {

// The value fields under the five value headings. The revenue records keep FUNDEB in VALOR6 (their
// VALOR5 is never assigned), so the revenue section shows VALOR6 under "FUNDEB".
constexpr const char* kRevenueValues[5] = {"VALOR1", "VALOR2", "VALOR3", "VALOR4", "VALOR6"};
constexpr const char* kOtherValues[5] = {"VALOR1", "VALOR2", "VALOR3", "VALOR4", "VALOR5"};

ReportSection section(const char* title, const char* codeHeading, const MemTable& staging,
                      const char* const (&fields)[5]) {
    ReportSection s;
    s.title = title;
    s.headings.emplace_back(codeHeading);
    for (const char* h : msg::kValueHeadings) s.headings.emplace_back(h);

    const int code = staging.fieldIndex("CODIGO");
    int values[5];
    for (int i = 0; i < 5; ++i) values[i] = staging.fieldIndex(fields[i]);
    if (code < 0) return s;  // never created: nothing to list

    s.rows.reserve(staging.rowCount());
    for (const size_t r : codigoOrder(staging)) {
        std::vector<ReportCell> row;
        row.push_back({asText(staging.value(r, code)), std::nullopt});
        for (int f : values) {
            if (f < 0 || isNull(staging.value(r, f))) {
                row.push_back({});
                continue;
            }
            const Value& v = staging.value(r, f);
            row.push_back({formatReportValue(v), asDouble(v)});
        }
        s.rows.push_back(std::move(row));
    }
    // The section ends with the totals of its value columns.
    if (!s.rows.empty()) {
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

BimonthlyReport buildBimonthlyReport(const MemTable& cdsGERAR_REC, const MemTable& cdsGERAR_DES,
                                     const MemTable& cdsGERAR_DES_SUB, const std::string& subtitle) {
    BimonthlyReport report;
    report.title = msg::kReportTitle;
    report.subtitle = subtitle;
    report.sections.push_back(
        section(msg::kRevenueSection, msg::kCodeCatecHeading, cdsGERAR_REC, kRevenueValues));
    report.sections.push_back(
        section(msg::kExpenseSection, msg::kCodeCatecHeading, cdsGERAR_DES, kOtherValues));
    report.sections.push_back(
        section(msg::kSubFunctionSection, msg::kCodeHeading, cdsGERAR_DES_SUB, kOtherValues));
    return report;
}

std::string reportSubtitle(const std::string& ano, int bimesterPosition, const std::string& entity,
                           const std::string& entityName) {
    std::string subtitle = msg::kReportYear + ano;
    if (bimesterPosition >= 0 && bimesterPosition < 6)
        subtitle += std::string(" - ") + msg::kBimesters[bimesterPosition];
    subtitle += " - ";
    const std::string number = trimBlanks(entity);
    if (number.empty()) return subtitle + msg::kReportConsolidated;
    return subtitle + msg::kReportEntity + number + (entityName.empty() ? "" : " - " + entityName);
}

std::string formatReportValue(const Value& value) {
    if (isNull(value)) return {};
    return formatMoney(asDouble(value));
}

}  // namespace siops
