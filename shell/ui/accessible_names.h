#pragma once
// Names for assistive technology (screen readers): every button and input control of every window
// gets an accessible name when its window is shown, unless it has one: a button its caption
// (without the accelerator mark and line breaks) or else its hint; a field the label that names it
// (its buddy) or else the title of the group box around it, or else its hint or placeholder. The
// main window creates one namer for the whole program.
//   nameControls(window);   // one window now (tests, windows shown before the namer exists)

#include <QObject>
#include <QString>

class QWidget;

namespace siops {

// The accessible name a control would get (empty when it needs none or nothing names it).
QString accessibleNameFor(const QWidget* control);
// Gives every button and input control under root (root included) its accessible name.
void nameControls(QWidget* root);

class AccessibleNamer : public QObject {
    Q_OBJECT
public:
    explicit AccessibleNamer(QObject* parent = nullptr);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

}  // namespace siops
