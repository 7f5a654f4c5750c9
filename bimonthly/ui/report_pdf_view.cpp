/*
 * Adds text search with highlighted matches to a Qt PDF view. search hands the text to a
 * QPdfSearchModel and collects every hit as a page number plus rectangles in page points, in page
 * order. findNext and findPrevious move an index through those hits, scroll to the chosen one and
 * emit currentMatchChanged. To turn page points into scroll-area pixels, the view rebuilds
 * QPdfView's multi-page layout in pageGeometries; scrolling and painting both rely on that layout.
 * Replacing the document restarts the search with empty text, which clears all matches.
 */
#include "bimonthly/ui/report_pdf_view.h"

#include <QGuiApplication>
#include <QPaintEvent>
#include <QPainter>
#include <QPdfDocument>
#include <QPdfLink>
#include <QPdfSearchModel>
#include <QScreen>
#include <QScrollBar>
#include <algorithm>

namespace siops {
namespace {

// The fill colours carry an alpha value, so the page text stays visible under the highlight; only
// the current match gets an opaque outline.
const QColor kMatchFill(255, 214, 0, 90);
const QColor kCurrentFill(255, 140, 0, 120);
const QColor kCurrentOutline(214, 90, 0);

}  // namespace

// The view is the search model's Qt parent, so the model is destroyed with the view.
ReportPdfView::ReportPdfView(QWidget* parent) : QPdfView(parent), model_(new QPdfSearchModel(this)) {
    // The ratio QPdfView draws a point at, at zoom 1.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        screenResolution_ = screen->logicalDotsPerInch() / 72.0;
    // With the empty text, search clears the matches and emits -1, so old highlights never appear
    // on a new document.
    connect(this, &QPdfView::documentChanged, this, [this](QPdfDocument* document) {
        model_->setDocument(document);
        search(QString());
    });
}

void ReportPdfView::search(const QString& text) {
    // Clearing first means an empty text or a document that is not Ready leaves no matches,
    // current_ at -1, a repaint and the signal with -1.
    searchText_ = text;
    matches_.clear();
    current_ = -1;
    QPdfDocument* doc = document();
    if (doc && doc->status() == QPdfDocument::Status::Ready && !text.isEmpty()) {
        // The model sizes its results by the page count when the text is set: set it on the loaded
        // document, and set it anew so that a reloaded document is searched again.
        model_->setDocument(doc);
        model_->setSearchString(QString());
        model_->setSearchString(text);
        for (int page = 0; page < doc->pageCount(); ++page)
            for (const QPdfLink& link : model_->resultsOnPage(page))
                matches_.push_back({page, link.rectangles()});
    }
    viewport()->update();
    emit currentMatchChanged(current_);
}

bool ReportPdfView::findNext() { return step(+1); }
bool ReportPdfView::findPrevious() { return step(-1); }

bool ReportPdfView::step(int direction) {
    // Returns false with nothing to move to, which the caller can use to show that there is no
    // match.
    if (matches_.empty()) return false;
    const int n = static_cast<int>(matches_.size());
    int next;
    // The first step after a search starts from the first visible page rather than from the
    // document's start.
    if (current_ < 0) {
        const int shown = firstVisiblePage();
        if (direction > 0) {
            const auto it = std::find_if(matches_.begin(), matches_.end(),
                                         [shown](const Match& m) { return m.page >= shown; });
            // Forward takes the first hit on or after the shown page and wraps to hit 0 if there
            // is none. With hits on pages 0, 2 and 5 and page 3 shown, it picks index 2.
            next = it == matches_.end() ? 0 : static_cast<int>(it - matches_.begin());
        } else {
            const auto it = std::find_if(matches_.rbegin(), matches_.rend(),
                                         [shown](const Match& m) { return m.page <= shown; });
            // The reverse iterator maps back to index rend() - it - 1. In the same example, going
            // backward from page 3 finds the page-2 hit at index 1. With no hit at or before the
            // shown page, it takes the last hit.
            next = it == matches_.rend() ? n - 1 : static_cast<int>(matches_.rend() - it) - 1;
        }
    } else {
        // The step wraps around: with 3 hits, current 0 and direction -1, the result is (0 - 1 +
        // 3) % 3, which is 2.
        next = (current_ + direction + n) % n;
    }
    current_ = next;
    scrollToMatch(current_);
    viewport()->update();
    emit currentMatchChanged(current_);
    return true;
}

std::vector<QRect> ReportPdfView::pageGeometries() const {
    // The same layout as QPdfView's own in MultiPage mode at a custom zoom: pages one under the other,
    // pageSpacing apart, inside documentMargins, each centred in the wider of the document and the
    // viewport.
    std::vector<QRect> pages;
    const QPdfDocument* doc = document();
    if (!doc || doc->status() != QPdfDocument::Status::Ready) return pages;
    // Points times screenResolution_ times the zoom give pixels; at scale 1.0 a 595×842-point page
    // is 595×842 pixels.
    const qreal scale = screenResolution_ * zoomFactor();
    int widest = 0;
    int y = documentMargins().top();
    for (int p = 0; p < doc->pageCount(); ++p) {
        const QSize size = QSizeF(doc->pagePointSize(p) * scale).toSize();
        widest = std::max(widest, size.width());
        pages.emplace_back(QPoint(0, y), size);
        y += size.height() + pageSpacing();
    }
    // The layout is as wide as the widest page plus its side margins, or as wide as the viewport
    // if that is wider. Each page is then centred in that width.
    const int total =
        std::max(widest + documentMargins().left() + documentMargins().right(), viewport()->width());
    for (QRect& r : pages) r.moveLeft((total - r.width()) / 2);
    return pages;
}

QRect ReportPdfView::pageGeometry(int page) const {
    const std::vector<QRect> pages = pageGeometries();
    // A page outside the document gives a null rectangle.
    return page >= 0 && page < static_cast<int>(pages.size()) ? pages[static_cast<size_t>(page)] : QRect();
}

int ReportPdfView::firstVisiblePage() const {
    const std::vector<QRect> pages = pageGeometries();
    const int top = verticalScrollBar()->value();
    for (size_t page = 0; page < pages.size(); ++page)
        if (pages[page].bottom() >= top) return static_cast<int>(page);
    return std::max(0, static_cast<int>(pages.size()) - 1);
}

QRectF ReportPdfView::matchRect(const Match& match, const QRect& page) const {
    QRectF all;
    const qreal scale = screenResolution_ * zoomFactor();
    for (const QRectF& r : match.rects) {
        const QRectF onScreen(page.x() + r.x() * scale, page.y() + r.y() * scale, r.width() * scale,
                              r.height() * scale);
        // The rectangles are offset by the page origin and united, so the result is in scroll-area
        // coordinates, not viewport coordinates. The 1-pixel padding keeps the outline clear of
        // the glyphs.
        all = all.isNull() ? onScreen : all.united(onScreen);
    }
    return all.adjusted(-1, -1, 1, 1);
}

void ReportPdfView::scrollToMatch(int index) {
    // index must be a valid position in matches_.
    const Match& m = matches_[static_cast<size_t>(index)];
    const QRectF r = matchRect(m, pageGeometry(m.page));
    // The match a third of the way down the visible area, and inside it across (whole pixels).
    const int third = viewport()->height() / 3;
    const int half = viewport()->width() / 2;
    // With a 900-pixel-high viewport, the match top lands 300 pixels below the top edge, unless
    // the scroll bar's range clamps the value.
    verticalScrollBar()->setValue(static_cast<int>(r.top() - third));
    QScrollBar* h = horizontalScrollBar();
    // The horizontal position changes only when the match is not wholly visible across, so a match
    // already in view does not jump sideways.
    if (r.left() < h->value() || r.right() > h->value() + viewport()->width())
        h->setValue(static_cast<int>(r.center().x() - half));
}

void ReportPdfView::paintEvent(QPaintEvent* event) {
    QPdfView::paintEvent(event);
    if (matches_.empty()) return;
    QPainter painter(viewport());
    painter.setRenderHint(QPainter::Antialiasing);
    const QRect visible(QPoint(horizontalScrollBar()->value(), verticalScrollBar()->value()),
                        viewport()->size());
    // The translation by the scroll offset lets the scroll-area rectangles from pageGeometries be
    // drawn directly onto the viewport.
    painter.translate(-visible.topLeft());
    const std::vector<QRect> pages = pageGeometries();
    for (size_t i = 0; i < matches_.size(); ++i) {
        const Match& m = matches_[i];
        // A hit on a page past the current document's end stops the drawing.
        if (m.page >= static_cast<int>(pages.size())) break;
        const QRect& geometry = pages[static_cast<size_t>(m.page)];
        if (geometry.top() > visible.bottom()) break;  // matches are in page order
        if (!geometry.intersects(visible)) continue;
        const QRectF r = matchRect(m, geometry);
        if (static_cast<int>(i) == current_) {
            painter.setPen(QPen(kCurrentOutline, 1.5));
            painter.setBrush(kCurrentFill);
        } else {
            painter.setPen(Qt::NoPen);
            painter.setBrush(kMatchFill);
        }
        painter.drawRoundedRect(r, 2, 2);
    }
}

}  // namespace siops
