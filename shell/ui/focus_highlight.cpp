#include "shell/ui/focus_highlight.h"

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace siops {

FocusHighlighter::FocusHighlighter(QObject* parent) : QObject(parent) {
    connect(qApp, &QApplication::focusChanged, this, &FocusHighlighter::focusChanged);
}

bool FocusHighlighter::highlights(const QWidget* w) {
    if (!w || w->property("tag").toInt() == 99) return false;
    // The line edit inside an editable combo box or a spin box belongs to its owner.
    if (qobject_cast<const QLineEdit*>(w) && (qobject_cast<const QComboBox*>(w->parentWidget()) ||
                                              qobject_cast<const QAbstractSpinBox*>(w->parentWidget())))
        return false;
    return qobject_cast<const QLineEdit*>(w) || qobject_cast<const QComboBox*>(w) ||
           qobject_cast<const QAbstractSpinBox*>(w) || qobject_cast<const QAbstractItemView*>(w) ||
           qobject_cast<const QTextEdit*>(w) || qobject_cast<const QPlainTextEdit*>(w);
}

void FocusHighlighter::focusChanged(QWidget*, QWidget* now) {
    // The focus proxy's owner (an editable combo box) is the control.
    if (now && qobject_cast<QLineEdit*>(now) && qobject_cast<QComboBox*>(now->parentWidget()))
        now = now->parentWidget();
    if (now == current_) return;
    if (current_) current_->setPalette(saved_);
    current_ = nullptr;
    if (!highlights(now)) return;
    current_ = now;
    saved_ = now->palette();
    QPalette green = saved_;
    for (auto group : {QPalette::Active, QPalette::Inactive}) {
        // Dark text on the green whatever the desktop's colours are (a dark theme's light text
        // would be unreadable on it).
        green.setColor(group, QPalette::Base, kMoneyGreen);
        green.setColor(group, QPalette::Text, kHighlightText);
        if (qobject_cast<QComboBox*>(now)) {
            green.setColor(group, QPalette::Button, kMoneyGreen);
            green.setColor(group, QPalette::ButtonText, kHighlightText);
        }
    }
    now->setPalette(green);
}

}  // namespace siops
