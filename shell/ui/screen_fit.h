#pragma once
// Keeps a top-level window on the screen it opens on: when it is shown, a window larger than the
// screen's available area (at 200 % a screen of 1920 x 1080 is 960 x 540) is made smaller, and one
// that reaches past an edge is moved back, its frame included. The window's own layout decides what
// gives way (its lists and scroll areas), so that its buttons stay in view. A widget shown inside
// another window (a work area's child) is left to that window.

class QWidget;

namespace siops {

// Installs the fitting on the window (its parent is the object that does it).
void keepOnScreen(QWidget* window);

// Fits the window now, on the screen it is on.
void fitToScreen(QWidget* window);

}  // namespace siops
