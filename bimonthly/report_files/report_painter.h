#pragma once
// Draws the bimonthly report on a paged device (printer, print preview, PDF writer): A4 with
// 6.35 mm margins; per section a title band (title 16 pt, headings 10 pt, a rule under the headings)
// and the detail lines (8 pt, values right-aligned); a title band is repeated at the top of every
// page a section continues on. Every page carries the program's name, the subtitle and
// "Página n de m".

#include <QPageLayout>

#include "bimonthly/report.h"

class QPainter;
class QPagedPaintDevice;

namespace siops {

// The page layout of the report: A4 portrait, 6.35 mm on every side.
QPageLayout reportPageLayout();

// Paints every page on the device; the painter is active on it. Returns the number of pages.
int paintReport(const BimonthlyReport& report, QPainter& painter, QPagedPaintDevice& device);

}  // namespace siops
