/*
 * Keeps a top-level window inside its screen's available area. keepOnScreen attaches a ScreenFit
 * child that watches the window's Show events and calls fitToScreen on each one. fitToScreen first
 * shrinks the window so that its content plus the window system's frame fits the area. It then
 * shifts the frame inside the area. It can also be called directly at any time.
 */
#include "shell/ui/screen_fit.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <algorithm>

namespace siops {
namespace {

// The window is the QObject parent, so this filter is destroyed with the window and needs no
// cleanup.
class ScreenFit : public QObject {
public:
    explicit ScreenFit(QWidget* window) : QObject(window) { window->installEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show && watched == parent()) fitToScreen(static_cast<QWidget*>(watched));
        // False lets the Show event go on to the window unchanged.
        return false;
    }
};

}  // namespace

void keepOnScreen(QWidget* window) { new ScreenFit(window); }

void fitToScreen(QWidget* window) {
    const QScreen* screen = window->screen();
    if (!screen) screen = QGuiApplication::primaryScreen();
    if (!screen || !window->isWindow() || window->isMaximized() || window->isFullScreen()) return;
    const QRect available = screen->availableGeometry();
    // The frame the window system adds (known once the window is shown; none before).
    const QRect frame = window->frameGeometry();
    const QRect inner = window->geometry();
    const int extraWidth = std::max(0, frame.width() - inner.width());
    const int extraHeight = std::max(0, frame.height() - inner.height());
    const QSize room(available.width() - extraWidth, available.height() - extraHeight);
    if (window->width() > room.width() || window->height() > room.height())
        window->resize(window->size().boundedTo(room).expandedTo(window->minimumSize()));
    QRect placed = window->frameGeometry();
    // The right and bottom edges are clamped before the left and top. For a frame 2000 wide at
    // x=100 on an area 0..1919, the frame first moves to left -80 and then to 0, so the top-left
    // corner stays visible.
    placed.moveRight(std::min(placed.right(), available.right()));
    placed.moveBottom(std::min(placed.bottom(), available.bottom()));
    placed.moveLeft(std::max(placed.left(), available.left()));
    placed.moveTop(std::max(placed.top(), available.top()));
    if (placed.topLeft() != window->frameGeometry().topLeft()) window->move(placed.topLeft());
}

}  // namespace siops
