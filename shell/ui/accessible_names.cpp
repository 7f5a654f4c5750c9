#include "shell/ui/accessible_names.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace siops {
namespace {

bool isField(const QWidget* w) {
    return qobject_cast<const QLineEdit*>(w) || qobject_cast<const QComboBox*>(w) ||
           qobject_cast<const QAbstractSpinBox*>(w) || qobject_cast<const QAbstractItemView*>(w) ||
           qobject_cast<const QTextEdit*>(w) || qobject_cast<const QPlainTextEdit*>(w);
}

// A caption as it is read: no accelerator mark, no line breaks, no blanks or colon at the ends.
QString spoken(QString text) {
    text.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    text.remove(QLatin1Char('&'));
    text.replace(QLatin1Char('\x01'), QLatin1Char('&'));
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    text.replace(QLatin1Char('\r'), QLatin1Char(' '));
    text = text.simplified();
    while (text.endsWith(QLatin1Char(':'))) text.chop(1);
    return text.trimmed();
}

// The label whose buddy the field is, in the field's window.
QString buddyText(const QWidget* field) {
    for (const QLabel* label : field->window()->findChildren<QLabel*>())
        if (label->buddy() == field) return spoken(label->text());
    return {};
}

}  // namespace

QString accessibleNameFor(const QWidget* w) {
    if (!w) return {};
    // The line edit inside an editable combo box or a spin box is named with its owner.
    if (qobject_cast<const QLineEdit*>(w) && (qobject_cast<const QComboBox*>(w->parentWidget()) ||
                                              qobject_cast<const QAbstractSpinBox*>(w->parentWidget())))
        return {};
    if (const auto* button = qobject_cast<const QAbstractButton*>(w)) {
        const QString caption = spoken(button->text());
        return caption.isEmpty() ? spoken(button->toolTip()) : caption;
    }
    if (!isField(w)) return {};
    if (QString name = buddyText(w); !name.isEmpty()) return name;
    for (const QWidget* p = w->parentWidget(); p && !p->isWindow(); p = p->parentWidget())
        if (const auto* box = qobject_cast<const QGroupBox*>(p); box && !spoken(box->title()).isEmpty())
            return spoken(box->title());
    if (!w->toolTip().isEmpty()) return spoken(w->toolTip());
    if (const auto* line = qobject_cast<const QLineEdit*>(w)) return spoken(line->placeholderText());
    if (const auto* combo = qobject_cast<const QComboBox*>(w)) return spoken(combo->placeholderText());
    return {};
}

void nameControls(QWidget* root) {
    if (!root) return;
    QList<QWidget*> all = root->findChildren<QWidget*>();
    all.prepend(root);
    for (QWidget* w : all) {
        if (!w->accessibleName().isEmpty()) continue;
        const QString name = accessibleNameFor(w);
        if (!name.isEmpty()) w->setAccessibleName(name);
    }
}

AccessibleNamer::AccessibleNamer(QObject* parent) : QObject(parent) { qApp->installEventFilter(this); }

bool AccessibleNamer::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Show && watched->isWidgetType()) {
        auto* w = static_cast<QWidget*>(watched);
        // A window when it is shown; a child window of the work area too.
        if (w->isWindow() || w->inherits("QMdiSubWindow")) nameControls(w);
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace siops
