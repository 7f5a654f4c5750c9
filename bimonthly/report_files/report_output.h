#pragma once
// The report's files: PDF (A4, PDF/A-1b, author and creator set) and spreadsheet (.xlsx). Both are
// written whole or not at all: into a temporary file beside the target, renamed over it at the end;
// a failure raises AppError (ErrorKind::Other) with msg::kReportCannotWrite, the path and the reason,
// and leaves an existing file of that name as it was.
//
// This header has no Qt in it, so the command line can include it. writeReportPdf needs a
// QGuiApplication (fonts); writeReportPdfWithoutDisplay creates one on the offscreen platform when
// the process has none, for a batch run without a display.

#include <string>

#include "bimonthly/report.h"

namespace siops {

void writeReportPdf(const BimonthlyReport& report, const std::string& path);
void writeReportPdfWithoutDisplay(const BimonthlyReport& report, const std::string& path);
void writeReportXlsx(const BimonthlyReport& report, const std::string& path);

}  // namespace siops
