#include "statiques/Icone.h"

#include <QFont>
#include <QPainter>
#include <algorithm>

#include "statiques/Config.h"
#include "statiques/MaterialDesignIcons.h"

QImage Icone::texture(int color, int taille, int taille_icone) const {
    MaterialDesignIcons::registerFont();
    const int glyph = taille_icone != 0 ? taille_icone : int(taille * 0.66);
    const QColor ink = QColor(QRgb(color != -1 ? uint32_t(color) : Config::COLOR_TXT_DARK));
    QImage image(std::max(0, taille), std::max(0, taille), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    if (image.isNull() || glyph <= 0) return image;

    QFont font(font_name_);
    font.setPixelSize(glyph);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setFont(font);
    painter.setPen(ink);
    // One line, centred across a box of the square's size, then moved down by
    // half the room the glyph leaves (a real offset: up when the glyph is larger).
    painter.translate(0, (taille - glyph) / 2.0);
    painter.drawText(QRectF(0, 0, taille, taille),
                     Qt::AlignHCenter | Qt::AlignTop | Qt::TextDontClip,
                     QString::fromUcs4(&symbol_, 1));
    return image;
}
