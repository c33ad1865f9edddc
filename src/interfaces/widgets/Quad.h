#pragma once

#include <QImage>
#include <QWidget>

// A textured quad: paints its texture stretched over its whole rectangle. It
// lets pointer input through to what lies beneath, as a display quad does.
class Quad : public QWidget {
    Q_OBJECT
  public:
    explicit Quad(QImage texture = {}, QWidget* parent = nullptr);

    const QImage& texture() const { return texture_; }
    void setTexture(QImage texture);
    // Turns the quad about its centre, in radians (the save screen's wait glyph).
    void setRotation(double radians);
    double rotation() const { return rotation_; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QImage texture_;
    double rotation_ = 0;
};
