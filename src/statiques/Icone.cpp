#include "statiques/Icone.h"

#include <QFont>
#include <QPainter>

#include "statiques/Config.h"
#include "statiques/MaterialDesignIcons.h"

QImage Icone::texture(int color, int taille, int taille_icone) const {
    MaterialDesignIcons::registerFont();
    const int glyph = taille_icone != 0 ? taille_icone : int(taille * 0.66);
    const QColor ink = QColor(QRgb(color != -1 ? uint32_t(color) : Config::COLOR_TXT_DARK));
    QImage image(taille, taille, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QFont font(font_name_);
    font.setPixelSize(std::max(1, glyph));
    QPainter painter(&image);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setFont(font);
    painter.setPen(ink);
    const double offset = (taille - glyph) / 2.0;
    painter.translate(0, offset);
    // One line at the glyph size, centred across a box of the square's width.
    QRectF box(0, 0, taille, glyph);
    painter.drawText(box, Qt::AlignHCenter | Qt::AlignTop | Qt::TextDontClip,
                     QString::fromUcs4(&symbol_, 1));
    return image;
}
