/*
 * Implements the frameless wait dialog. The constructor places a 96-pixel logo left of the caption
 * and the progress bar, and paintEvent stretches a background picture over the whole dialog.
 * showEvent sets the application's wait override cursor and decides from the tag and the maximum
 * whether the bar shows. hideEvent and the destructor restore the cursor. cursorSet_ pairs each
 * setOverrideCursor with exactly one restore, since override cursors stack.
 */
#include "shell/ui/wait_window.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QScreen>
#include <QVBoxLayout>

#include "shell/ui/messages.h"
#include "shell/ui/pictures.h"

namespace siops {

TfrmAguardeVista::TfrmAguardeVista(QWidget* parent) : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint) {
    setObjectName(QStringLiteral("frmAguardeVista"));
    // Because the size is fixed, the background in paintEvent is always requested at this size and
    // comes from a single cache entry.
    setFixedSize(399, 100);
    setModal(false);

    auto* icon = new QLabel(this);
    icon->setFixedSize(96, 96);
    icon->setPixmap(picture(QStringLiteral("wait-logo"), QSize(96, 96)));

    lblCaption = new QLabel(QString::fromUtf8(uitext::kWaitCaption), this);
    lblCaption->setObjectName(QStringLiteral("lblCaption"));
    lblCaption->setAlignment(Qt::AlignCenter);
    QFont f = lblCaption->font();
    f.setPointSize(16);
    f.setBold(true);
    lblCaption->setFont(f);
    lblCaption->setStyleSheet(QStringLiteral("color: #123b36; background: transparent;"));

    PROGRESS = new QProgressBar(this);
    PROGRESS->setObjectName(QStringLiteral("PROGRESS"));
    PROGRESS->setTextVisible(true);
    // setMaximum later changes only the upper end. A maximum of 1 makes showEvent hide the bar.
    PROGRESS->setRange(0, 100);
    PROGRESS->setValue(0);

    auto* right = new QVBoxLayout;
    right->addStretch(1);
    right->addWidget(lblCaption);
    right->addWidget(PROGRESS);
    right->addStretch(1);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(2, 2, 12, 2);
    layout->addWidget(icon);
    layout->addLayout(right, 1);
}

TfrmAguardeVista::~TfrmAguardeVista() {
    if (isVisible()) hide();
    restoreCursor();
}

void TfrmAguardeVista::setTag(int tag) {
    tag_ = tag;
    // The value is kept twice: as tag_ for showEvent and as the dynamic property "tag" for code
    // that reads properties by name.
    setProperty("tag", tag);
}

void TfrmAguardeVista::setMaximum(int maximum) { PROGRESS->setMaximum(maximum); }

void TfrmAguardeVista::showEvent(QShowEvent* event) {
    // A second show without a hide would otherwise stack a second override cursor that
    // restoreCursor never undoes.
    if (!cursorSet_) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        cursorSet_ = true;
    }
    if (tag_ == 99) {
        PROGRESS->hide();
    } else {
        // Only this branch resets the caption, so with tag 99 the text the caller set stays.
        PROGRESS->setVisible(PROGRESS->maximum() != 1);
        lblCaption->setText(QString::fromUtf8(uitext::kWaitCaption));
    }
    if (const QScreen* screen = parentWidget() ? parentWidget()->screen() : QGuiApplication::primaryScreen())
        move(screen->geometry().center() - rect().center());
    QDialog::showEvent(event);
}

void TfrmAguardeVista::hideEvent(QHideEvent* event) {
    restoreCursor();
    QDialog::hideEvent(event);
}

void TfrmAguardeVista::restoreCursor() {
    if (!cursorSet_) return;
    QApplication::restoreOverrideCursor();
    cursorSet_ = false;
}

void TfrmAguardeVista::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.drawPixmap(rect(), picture(QStringLiteral("wait-background"), size()));
}

}  // namespace siops
