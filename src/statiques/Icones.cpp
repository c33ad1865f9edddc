#include "statiques/Icones.h"

#include "file/Trace.h"

namespace {

// One embedded PNG in the bitmap layout. A missing resource is a broken
// build; it is logged and leaves an empty image rather than stopping the app.
QImage embedded(const QString& path) {
    QImage image(path);
    if (image.isNull()) Trace::out("embedded image missing: " + path.toStdString());
    return image.convertToFormat(QImage::Format_ARGB32);
}

}  // namespace

const QImage& Icones::logo() {
    static const QImage image = embedded(":/assets/logo.png");
    return image;
}

const QImage& Icones::titre() {
    static const QImage image = embedded(":/assets/titre.png");
    return image;
}
