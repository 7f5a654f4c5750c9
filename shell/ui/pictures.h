#pragma once
// The program's own pictures (resources/siops.qrc): drawn from their SVG at the size asked, for the
// screen's pixel ratio, and kept in the pixmap cache. A PNG of the same name is used as it is.

#include <QIcon>
#include <QPixmap>
#include <QString>

namespace siops {

QPixmap picture(const QString& name, QSize size);
QIcon pictureIcon(const QString& name);

}  // namespace siops
