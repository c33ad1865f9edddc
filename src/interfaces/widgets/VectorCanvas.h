#pragma once

#include <QColor>
#include <QPointF>
#include <QPolygonF>
#include <QWidget>
#include <vector>

// A vector canvas: a list of filled shapes painted in order over a
// transparent background, in the canvas's own pixel coordinates.
class VectorCanvas : public QWidget {
    Q_OBJECT
  public:
    struct Shape {
        QPolygonF polygon;  // empty for a circle
        QPointF centre;
        double radius = 0;
        QColor color;
    };

    explicit VectorCanvas(QWidget* parent = nullptr);

    void clear();
    void fillPolygon(const QPolygonF& polygon, QColor color);
    void fillCircle(QPointF centre, double radius, QColor color);
    const std::vector<Shape>& shapes() const { return shapes_; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    std::vector<Shape> shapes_;
};
