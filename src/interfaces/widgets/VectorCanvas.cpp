/*
 * Keeps a list of filled shapes and replays it at each repaint, so later shapes cover earlier
 * ones. Shapes pile up until clear() is called, and each change to the list asks for a repaint.
 */
#include "interfaces/widgets/VectorCanvas.h"

#include <QPainter>

VectorCanvas::VectorCanvas(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void VectorCanvas::clear() {
    shapes_.clear();
    update();
}

void VectorCanvas::fillPolygon(const QPolygonF& polygon, QColor color) {
    shapes_.push_back({polygon, {}, 0, color});
    update();
}

void VectorCanvas::fillCircle(QPointF centre, double radius, QColor color) {
    // The empty polygon is what marks the entry as a circle for paintEvent().
    shapes_.push_back({{}, centre, radius, color});
    update();
}

void VectorCanvas::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Without a pen a shape covers its fill only, with no outline widening it.
    painter.setPen(Qt::NoPen);
    for (const Shape& shape : shapes_) {
        painter.setBrush(shape.color);
        if (shape.polygon.isEmpty())
            painter.drawEllipse(shape.centre, shape.radius, shape.radius);
        else
            painter.drawPolygon(shape.polygon);
    }
}
