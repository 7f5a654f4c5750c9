#pragma once
// The report's PDF shown page under page, with text search: every match of the search text is
// highlighted on the pages, the current one stronger, and the view scrolls to it.
//   ReportPdfView view(parent);
//   view.setDocument(&document);         // a loaded QPdfDocument
//   view.search("1112020000");          // all matches, none current yet
//   view.findNext();                     // the first match at or after the page shown, scrolled to
// The view keeps QPdfView's own layout (pages centred, spacing and margins of the view); matches are
// found by QPdfSearchModel, which searches one page at a time.

#include <QPdfView>
#include <QRectF>
#include <vector>

class QPdfSearchModel;

namespace siops {

class ReportPdfView : public QPdfView {
    Q_OBJECT
public:
    struct Match {
        int page = 0;
        QList<QRectF> rects;  // in points, from the page's top left corner
    };

    explicit ReportPdfView(QWidget* parent = nullptr);

    // Finds every match of text in the document (no match for an empty text). None is current.
    void search(const QString& text);
    const QString& searchText() const { return searchText_; }
    const std::vector<Match>& matches() const { return matches_; }
    // Makes the next (previous) match current and scrolls to it; from the last (first) one it goes
    // round to the first (last). The first step after a search starts at the page shown. False when
    // there is no match.
    bool findNext();
    bool findPrevious();
    int currentMatch() const { return current_; }  // -1: none

    // Where each page is drawn, in the coordinates of the whole scrolled document.
    std::vector<QRect> pageGeometries() const;
    QRect pageGeometry(int page) const;
    // The page at the top of the visible area.
    int firstVisiblePage() const;

signals:
    void currentMatchChanged(int index);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool step(int direction);
    void scrollToMatch(int index);
    QRectF matchRect(const Match& match, const QRect& page) const;

    QPdfSearchModel* model_ = nullptr;
    QString searchText_;
    std::vector<Match> matches_;
    int current_ = -1;
    qreal screenResolution_ = 1.0;
};

}  // namespace siops
