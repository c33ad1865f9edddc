#pragma once

#include <QColor>
#include <QFont>
#include <QString>

// A shared text style: font family, size in pixels (a real: 960 / 25 = 38.4),
// colour and alignment. Components that change a size or alignment take a copy.
struct TextStyle {
    QString font = "Verdana";
    double size = 12;
    QColor color = Qt::black;
    Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter;

    // The Qt font at this size, in whole pixels since Qt sizes pixels so.
    QFont qfont() const;
    // Applies font, colour and alignment to a label-like widget.
    void applyTo(class QWidget& widget) const;
};
