#include "bimonthly/report_files/report_painter.h"

#include <QDateTime>
#include <QFontMetricsF>
#include <QPageSize>
#include <QPagedPaintDevice>
#include <QPainter>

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
                if (y_ + rowHeight() > bottom()) {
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

    void detailRow(const std::vector<ReportCell>& row, bool striped) {
        const double rh = rowHeight();
        if (p_) {
            if (striped) p_->fillRect(QRectF(0, y_, width_, rh), kStripe);
            p_->setFont(detail_);
            p_->setPen(kInk);
            const QFontMetricsF fm(detail_, &device_);
            for (int c = 0; c < static_cast<int>(row.size()) && c < 6; ++c) {
                const QRectF cell(columnLeft(c) + px(3), y_, columnRight(c) - columnLeft(c) - px(6), rh);
                const QString text = fm.elidedText(q(row[c].text), Qt::ElideRight, cell.width());
                p_->drawText(cell,
                             static_cast<int>((c == 0 ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignVCenter),
                             text);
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
