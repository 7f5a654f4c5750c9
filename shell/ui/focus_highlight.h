#pragma once
// The application-wide focus highlight: in every window, the input control (edit field, combo box,
// list, spin box, text area) that has the keyboard focus is painted on money green (#C0DCC0) and gets
// its own colours back when it loses the focus; its text is black on it. A control with the dynamic property
// tag = 99 is exempt. The main window creates one for the whole program.

#include <QColor>
#include <QObject>
#include <QPalette>
#include <QPointer>

class QWidget;

namespace siops {

inline const QColor kMoneyGreen(0xC0, 0xDC, 0xC0);
inline const QColor kHighlightText(Qt::black);  // the text on it: a contrast ratio of about 14 to 1

class FocusHighlighter : public QObject {
    Q_OBJECT
public:
    explicit FocusHighlighter(QObject* parent = nullptr);
    static bool highlights(const QWidget* widget);  // an input control without tag 99

private:
    void focusChanged(QWidget* old, QWidget* now);
    QPointer<QWidget> current_;
    QPalette saved_;
};

}  // namespace siops
