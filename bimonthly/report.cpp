#include "bimonthly/report.h"

#include "collector/formatting.h"

namespace siops {
namespace {

ReportSection section(const char* title, const char* codeHeading, const MemTable& staging) {
    ReportSection s;
    s.title = title;
    s.headings.push_back(codeHeading);
    for (const char* h : msg::kValueHeadings) s.headings.push_back(h);

    const int code = staging.fieldIndex("CODIGO");
    int values[5];
    for (int i = 0; i < 5; ++i) values[i] = staging.fieldIndex("VALOR" + std::to_string(i + 1));
    if (code < 0) return s;  // never created: nothing to list

    s.rows.reserve(staging.rowCount());
    for (size_t r = 0; r < staging.rowCount(); ++r) {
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
    report.sections.push_back(section(msg::kRevenueSection, msg::kCodeCatecHeading, cdsGERAR_REC));
    report.sections.push_back(section(msg::kExpenseSection, msg::kCodeCatecHeading, cdsGERAR_DES));
    report.sections.push_back(section(msg::kSubFunctionSection, msg::kCodeHeading, cdsGERAR_DES_SUB));
    return report;
}

std::string formatReportValue(const Value& value) {
    if (isNull(value)) return {};
    return formatMoney(asDouble(value));
}

}  // namespace siops
