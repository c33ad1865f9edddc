#include "interfaces/widgets/CubeTransition.h"

#include <QMouseEvent>
#include <QPainter>
#include <array>
#include <cmath>

#include "platform/FrameClock.h"

namespace {

// One face of the cube, turned by `angle` radians about the cube's vertical
// axis, projected onto the screen plane.
QPolygonF face(double w, double h, double angle) {
    const double half = w / 2, focal = 2.2 * w;
    QPolygonF out;
    for (auto [x, y] : std::array<std::pair<double, double>, 4>{{{0, 0}, {w, 0}, {w, h}, {0, h}}}) {
        // The face lies at z = -half before turning, the axis at the cube's centre.
        double px = x - half, pz = -half;
        double rx = px * std::cos(angle) - pz * std::sin(angle);
        double rz = px * std::sin(angle) + pz * std::cos(angle);
        double depth = focal / (focal + rz + half);
        out << QPointF(half + rx * depth, h / 2 + (y - h / 2) * depth);
    }
    return out;
}

void drawFace(QPainter& painter, const QImage& image, const QPolygonF& quad) {
    QTransform transform;
    QPolygonF source(QRectF(0, 0, image.width(), image.height()));
    source.pop_back();
    if (!QTransform::quadToQuad(source, quad, transform)) return;
    painter.save();
    painter.setTransform(transform);
    painter.drawImage(0, 0, image);
    painter.restore();
}

}  // namespace

CubeTransition::CubeTransition(QImage before, QImage after, int durationMs, QWidget* parent)
    : QWidget(parent),
      before_(std::move(before)),
      after_(std::move(after)),
      durationMs_(durationMs) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    clock_.start();
    connect(&FrameClock::instance(), &FrameClock::frame, this, &CubeTransition::onFrame);
}

double CubeTransition::progress() const {
    return std::min(1.0, double(clock_.elapsed()) / durationMs_);
}

void CubeTransition::onFrame() {
    if (done_) return;
    update();
    if (progress() >= 1) {
        done_ = true;
        emit finished();
    }
}

void CubeTransition::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    double t = progress();
    double eased = t * t * (3 - 2 * t);
    double angle = eased * M_PI / 2;
    double w = width(), h = height();
    // Turning to the right: the old face leaves to the right, the new one
    // comes in from the left, a quarter turn behind it.
    if (angle < M_PI / 2) drawFace(painter, before_, face(w, h, angle));
    drawFace(painter, after_, face(w, h, angle - M_PI / 2));
}

void CubeTransition::mousePressEvent(QMouseEvent* event) {
    event->accept();
}

void CubeTransition::mouseReleaseEvent(QMouseEvent* event) {
    event->accept();
}
