#include "statiques/Icones.h"

#include <QPainter>

namespace {

QImage placeholder(int w, int h, QColor color) {
    QImage image(w, h, QImage::Format_ARGB32);
    image.fill(color);
    return image;
}

}  // namespace

const QImage& Icones::logo() {
    static const QImage image = placeholder(400, 400, QColor(0x06AAA6));
    return image;
}

const QImage& Icones::titre() {
    static const QImage image = placeholder(400, 100, QColor(0x0C2936));
    return image;
}
