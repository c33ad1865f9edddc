/*
 * Turns a style's values into a Qt font and a widget's palette and alignment.
 */
#include "interfaces/widgets/TextStyle.h"

#include <QLabel>
#include <QPalette>
#include <QWidget>
#include <cmath>

QFont TextStyle::qfont() const {
    QFont f(font);
    // Verdana is rarely installed on Linux: let the system pick a sans face.
    f.setStyleHint(QFont::SansSerif);
    // Rounds to the nearest pixel, 38.4 to 38, and stays at 1 or more because Qt refuses a pixel
    // size of zero or less.
    f.setPixelSize(std::max(1, int(std::lround(size))));
    return f;
}

void TextStyle::applyTo(QWidget& widget) const {
    widget.setFont(qfont());
    QPalette palette = widget.palette();
    // Labels, text views and buttons take their text colour from different palette roles, so all
    // three are set.
    palette.setColor(QPalette::WindowText, color);
    palette.setColor(QPalette::Text, color);
    palette.setColor(QPalette::ButtonText, color);
    widget.setPalette(palette);
    if (auto* label = qobject_cast<QLabel*>(&widget)) label->setAlignment(align);
}
