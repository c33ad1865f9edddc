/*
 * Paints an image stretched over the widget, turned about its centre if a rotation is set.
 */
#include "interfaces/widgets/Quad.h"

#include <QPainter>
#include <cmath>

Quad::Quad(QImage texture, QWidget* parent) : QWidget(parent), texture_(std::move(texture)) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // Only the first texture sets the size; setTexture() leaves the geometry alone and the new
    // image is stretched to it.
    if (!texture_.isNull()) resize(texture_.size());
}

void Quad::setTexture(QImage texture) {
    texture_ = std::move(texture);
    update();
}

void Quad::setRotation(double radians) {
    rotation_ = radians;
    update();
}

void Quad::paintEvent(QPaintEvent*) {
    if (texture_.isNull()) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    if (rotation_ != 0) {
        // Calls on the painter apply to the drawing in reverse: the centre moves to the corner,
        // the turn is made, and the centre moves back.
        painter.translate(width() / 2.0, height() / 2.0);
        painter.rotate(rotation_ * 180.0 / M_PI);
        painter.translate(-width() / 2.0, -height() / 2.0);
    }
    painter.drawImage(rect(), texture_);
}
