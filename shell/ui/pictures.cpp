/*
 * Loads a named picture from the program's Qt resources as a pixmap of the requested logical size,
 * scaled by the application's device pixel ratio. Each result is kept in QPixmapCache under a key
 * made of name, size and ratio. A PNG resource of that name is preferred, and is scaled when its
 * size differs; otherwise the SVG of the same name is rendered onto a transparent pixmap.
 * pictureIcon fills an icon with six square sizes, each taken through picture.
 */
#include "shell/ui/pictures.h"

#include <QFile>
#include <QGuiApplication>
#include <QPainter>
#include <QPixmapCache>
#include <QSvgRenderer>

// Resources of a static library are registered by hand.
static void registerSiopsResources() { Q_INIT_RESOURCE(siops); }

namespace siops {
namespace {

// The function-local static runs the registration once, on the first call, before any ":/siops"
// path is read.
void ensureResources() {
    static const bool registered = [] {
        registerSiopsResources();
        return true;
    }();
    (void)registered;
}

}  // namespace

QPixmap picture(const QString& name, QSize size) {
    ensureResources();
    // With no application object the ratio is 1. The ratio is part of the key, so a pixmap drawn
    // for ratio 1 is never returned at ratio 2.
    const qreal ratio = qApp ? qApp->devicePixelRatio() : 1.0;
    const QString key =
        QStringLiteral("siops:%1:%2x%3@%4").arg(name).arg(size.width()).arg(size.height()).arg(ratio);
    QPixmap pixmap;
    if (QPixmapCache::find(key, &pixmap)) return pixmap;

    const QString png = QStringLiteral(":/siops/%1.png").arg(name);
    if (QFile::exists(png)) {
        pixmap.load(png);
        // A PNG of exactly the requested size, or any PNG when the size is invalid, is kept as
        // loaded. Otherwise 96x96 at ratio 2 becomes 192x192, with the aspect ratio ignored.
        if (pixmap.size() != size && size.isValid())
            pixmap = pixmap.scaled(size * ratio, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    } else {
        QSvgRenderer svg(QStringLiteral(":/siops/%1.svg").arg(name));
        // A missing or invalid SVG still yields a transparent pixmap of the requested size, and
        // that pixmap is cached too.
        pixmap = QPixmap(size * ratio);
        pixmap.fill(Qt::transparent);
        if (svg.isValid()) {
            QPainter p(&pixmap);
            p.setRenderHint(QPainter::Antialiasing);
            svg.render(&p);
        }
    }
    pixmap.setDevicePixelRatio(ratio);
    QPixmapCache::insert(key, pixmap);
    return pixmap;
}

QIcon pictureIcon(const QString& name) {
    QIcon icon;
    // Every size goes through picture, so one name can fill six cache entries.
    for (int s : {16, 20, 24, 32, 48, 64}) icon.addPixmap(picture(name, QSize(s, s)));
    return icon;
}

}  // namespace siops
