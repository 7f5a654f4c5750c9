#include "bimonthly/report_files/report_painter.h"

#include <QDateTime>
#include <QFontMetricsF>
#include <QPageSize>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QTextLayout>

#include "shell/messages.h"

namespace siops {
namespace {

constexpr double kMarginMm = 6.35;
const QColor kInk(0x1f, 0x24, 0x28);
const QColor kMuted(0x5c, 0x66, 0x6e);
const QColor kAccent(0x0b, 0x6e, 0x69);  // the program's teal
const QColor kStripe(0xef, 0xf5, 0xf2);  // every other detail line
const QColor kHeadingFill(0xdf, 0xec, 0xe8);

QFont reportFont(double points, bool bold = false) {
    QFont f;
    f.setFamilies(
        {QStringLiteral("Arial"), QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans")});
    f.setPointSizeF(points);
    f.setBold(bold);
    f.setStyleStrategy(QFont::PreferOutline);
    return f;
}

QString q(const std::string& s) { return QString::fromStdString(s); }

// Lays the report out page by page; paints when a painter is given, else only counts the pages.
class Pages {
public:
    Pages(const BimonthlyReport& report, QPainter* painter, QPagedPaintDevice& device, int totalPages)
        : report_(report),
          p_(painter),
          device_(device),
          totalPages_(totalPages),
          dpi_(device.logicalDpiY()),
          title_(reportFont(16, true)),
          heading_(reportFont(10, true)),
          detail_(reportFont(8)),
          small_(reportFont(7)) {
        width_ = device.width();
        height_ = device.height();
        stamp_ = QDateTime::currentDateTime().toString(QStringLiteral("dd/MM/yyyy hh:mm"));
    }

    int run() {
        beginPage();
        for (const ReportSection& s : report_.sections) {
            // Keep the title band together with its first line.
            if (y_ + titleBandHeight(atTop()) + (s.rows.empty() ? 0 : rowHeight()) > bottom()) nextPage();
            titleBand(s, atTop());
            for (size_t r = 0; r < s.rows.size(); ++r) {
                if (y_ + detailRowHeight(s.rows[r]) > bottom() && !atTitleBandEnd()) {
                    nextPage();
                    titleBand(s, true);
                }
                detailRow(s.rows[r], r % 2 == 1);
            }
        }
        endPage();
        return page_;
    }

private:
    double px(double points) const { return points * dpi_ / 72.0; }
    double lineHeight(const QFont& f, double factor) const {
        return QFontMetricsF(f, &device_).height() * factor;
    }
    double rowHeight() const { return lineHeight(detail_, 1.45); }
    // The extra height of each further line of a wrapped label.
    double wrapLineHeight() const { return lineHeight(detail_, 1.0); }
    double headerHeight() const { return lineHeight(small_, 1.0) * 2 + px(8); }
    double footerHeight() const { return lineHeight(small_, 1.0) + px(8); }
    double top() const { return headerHeight(); }
    bool atTop() const { return y_ <= top() + 0.5; }
    double bottom() const { return height_ - footerHeight(); }
    double titleBandHeight(bool atTop) const {
        return (atTop ? 0 : px(12)) + lineHeight(title_, 1.15) + px(4) + lineHeight(heading_, 1.5) + px(3);
    }

    // Column edges: the code takes a quarter of the width, the five values share the rest.
    double columnLeft(int c) const {
        const double code = width_ * 0.25;
        if (c == 0) return 0;
        return code + (width_ - code) / 5.0 * (c - 1);
    }
    double columnRight(int c) const { return c >= 5 ? width_ : columnLeft(c + 1); }

    void beginPage() {
        ++page_;
        y_ = top();
        if (!p_) return;
        p_->setPen(QPen(kMuted, px(0.4)));
        p_->setFont(small_);
        const double h = lineHeight(small_, 1.0);
        p_->setPen(kAccent);
        p_->setFont(reportFont(7, true));
        p_->drawText(QRectF(0, 0, width_ * 0.6, h), Qt::AlignLeft | Qt::AlignVCenter,
                     QString::fromUtf8(msg::kApplicationTitle));
        p_->setFont(small_);
        p_->setPen(kMuted);
        p_->drawText(QRectF(width_ * 0.4, 0, width_ * 0.6, h), Qt::AlignRight | Qt::AlignVCenter,
                     QString::fromUtf8(msg::kReportIssuedOn) + stamp_);
        p_->drawText(QRectF(0, h, width_, h), Qt::AlignLeft | Qt::AlignVCenter, q(report_.subtitle));
        p_->setPen(QPen(kAccent, px(0.8)));
        p_->drawLine(QPointF(0, 2 * h + px(3)), QPointF(width_, 2 * h + px(3)));
    }

    void endPage() {
        if (!p_) return;
        const double h = lineHeight(small_, 1.0);
        const double y = height_ - h;
        p_->setPen(QPen(kMuted, px(0.4)));
        p_->drawLine(QPointF(0, y - px(3)), QPointF(width_, y - px(3)));
        p_->setFont(small_);
        p_->drawText(QRectF(0, y, width_ * 0.6, h), Qt::AlignLeft | Qt::AlignVCenter, q(report_.title));
        p_->drawText(QRectF(width_ * 0.4, y, width_ * 0.6, h), Qt::AlignRight | Qt::AlignVCenter,
                     QString::fromUtf8(msg::kReportPageOf).arg(page_).arg(std::max(totalPages_, page_)));
    }

    void nextPage() {
        endPage();
        if (p_) device_.newPage();
        beginPage();
    }

    // Right under a title band at the top of a page: a row taller than the page is drawn there
    // rather than starting page after page.
    bool atTitleBandEnd() const { return std::abs(y_ - (top() + titleBandHeight(true))) < 0.5; }

    // A row with no value: its label has the whole width of the row (a title, a note, a summary).
    static bool textOnly(const std::vector<ReportCell>& row) {
        for (size_t c = 1; c < row.size(); ++c)
            if (!row[c].text.empty() || row[c].number) return false;
        return true;
    }
    double labelWidth(const std::vector<ReportCell>& row) const {
        return (textOnly(row) ? width_ : columnRight(0)) - px(6);
    }

    // The label broken into lines at word boundaries (a word longer than the width anywhere) so
    // that no part of it, above all the code at its end, is lost. A continued line keeps the
    // label's indentation.
    QStringList labelLines(const std::vector<ReportCell>& row) const {
        const QString text = row.empty() ? QString() : q(row[0].text);
        const double width = labelWidth(row);
        const QFontMetricsF fm(detail_, &device_);
        if (fm.horizontalAdvance(text) <= width) return {text};
        qsizetype indentLength = 0;
        while (indentLength < text.size() && text[indentLength] == u' ') ++indentLength;
        const QString indent(indentLength, u' ');
        QTextLayout layout(text.mid(indentLength), detail_, &device_);
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        const double inner = std::max(width - fm.horizontalAdvance(indent), width / 2);
        QStringList lines;
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(inner);
            lines << indent + layout.text().mid(line.textStart(), line.textLength()).trimmed();
        }
        layout.endLayout();
        return lines;
    }
    double detailRowHeight(const std::vector<ReportCell>& row) const {
        return rowHeight() +
               static_cast<double>(std::max<qsizetype>(labelLines(row).size(), 1) - 1) * wrapLineHeight();
    }

    void titleBand(const ReportSection& s, bool atTop) {
        if (!atTop) y_ += px(12);
        const double th = lineHeight(title_, 1.15);
        if (p_) {
            p_->setFont(title_);
            p_->setPen(kInk);
            p_->drawText(QRectF(0, y_, width_, th), Qt::AlignLeft | Qt::AlignVCenter, q(s.title));
        }
        y_ += th + px(4);
        const double hh = lineHeight(heading_, 1.5);
        if (p_) {
            p_->fillRect(QRectF(0, y_, width_, hh), kHeadingFill);
            p_->setFont(heading_);
            p_->setPen(kInk);
            for (int c = 0; c < static_cast<int>(s.headings.size()) && c < 6; ++c) {
                const QRectF cell(columnLeft(c) + px(3), y_, columnRight(c) - columnLeft(c) - px(6), hh);
                p_->drawText(cell,
                             static_cast<int>((c == 0 ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignVCenter),
                             q(s.headings[c]));
            }
            p_->setPen(QPen(kInk, px(1.0)));
            p_->drawLine(QPointF(0, y_ + hh), QPointF(width_, y_ + hh));
        }
        y_ += hh + px(3);
    }

    // One detail line: the label wrapped at its column (or across the row when the row has no
    // value), the values right-aligned on its first line and never cut: a value wider than its
    // column reaches into the space left of it.
    void detailRow(const std::vector<ReportCell>& row, bool striped) {
        const QStringList lines = labelLines(row);
        const double rh = detailRowHeight(row);
        if (p_) {
            if (striped) p_->fillRect(QRectF(0, y_, width_, rh), kStripe);
            p_->setFont(detail_);
            p_->setPen(kInk);
            const double first = rowHeight();
            for (int l = 0; l < lines.size(); ++l) {
                const double lineTop =
                    l == 0 ? y_ : y_ + (first - wrapLineHeight()) / 2 + l * wrapLineHeight();
                p_->drawText(QRectF(px(3), lineTop, labelWidth(row), l == 0 ? first : wrapLineHeight()),
                             static_cast<int>(Qt::AlignLeft | Qt::AlignVCenter), lines[l]);
            }
            for (int c = 1; c < static_cast<int>(row.size()) && c < 6; ++c) {
                const QRectF cell(columnLeft(c) + px(3), y_, columnRight(c) - columnLeft(c) - px(6), first);
                p_->drawText(cell, static_cast<int>(Qt::AlignRight | Qt::AlignVCenter | Qt::TextDontClip),
                             q(row[c].text));
            }
        }
        y_ += rh;
    }

    const BimonthlyReport& report_;
    QPainter* p_;
    QPagedPaintDevice& device_;
    int totalPages_;
    double dpi_;
    QFont title_, heading_, detail_, small_;
    double width_ = 0, height_ = 0, y_ = 0;
    int page_ = 0;
    QString stamp_;
};

}  // namespace

QPageLayout reportPageLayout() {
    return QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                       QMarginsF(kMarginMm, kMarginMm, kMarginMm, kMarginMm), QPageLayout::Millimeter);
}

int paintReport(const BimonthlyReport& report, QPainter& painter, QPagedPaintDevice& device) {
    const int total = Pages(report, nullptr, device, 0).run();
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    const int pages = Pages(report, &painter, device, total).run();
    painter.restore();
    return pages;
}

}  // namespace siops
