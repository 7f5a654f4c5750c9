/*
 * Builds the fixed-size help window around one picture label and, on each show, places it over the
 * centre of its parent's top-level window.
 */
#include "shell/ui/help_window.h"

#include <QLabel>

#include "shell/ui/messages.h"
#include "shell/ui/pictures.h"

namespace siops {

TfrmHelp::TfrmHelp(QWidget* parent)
    : QDialog(parent,
              Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint) {
    setObjectName(QStringLiteral("frmHelp"));
    setWindowTitle(QString::fromUtf8(uitext::kHelpCaption));
    setFixedSize(570, 144);
    picture = new QLabel(this);
    picture->setObjectName(QStringLiteral("Image1"));
    picture->setGeometry(5, 7, 559, 129);
    picture->setPixmap(siops::picture(QStringLiteral("help-picture"), QSize(559, 129)));
}

void TfrmHelp::showEvent(QShowEvent* event) {
    // This runs on every show, so the window follows its parent wherever that window has moved
    // since the last show.
    if (const QWidget* p = parentWidget()) move(p->window()->geometry().center() - rect().center());
    QDialog::showEvent(event);
}

}  // namespace siops
