#pragma once

#include <QTransform>
#include <QWidget>
#include <functional>

// A container turned by quarter turns about a point of its parent. Its content
// (an ordinary widget tree, never shown on its own) is painted through one
// transform, content-to-widget, and pointer positions are mapped back through
// its inverse before anyone looks at them.
class TurnedContainer : public QWidget {
    Q_OBJECT
  public:
    // `content` becomes the container's; `origin` is where the content's
    // top-left corner lands in the parent, `quarterTurns` clockwise.
    TurnedContainer(QWidget* content, QPointF origin, int quarterTurns, QWidget* parent = nullptr);

    QWidget* content() const { return content_; }
    // Content coordinates to this widget's, and back.
    QTransform contentToWidget() const { return toWidget_; }
    QTransform widgetToContent() const { return toWidget_.inverted(); }
    // Where the content's rectangle lies in the parent.
    QRectF boundsInParent() const;

    // Re-reads the content's size after it changed. A change inside the
    // content is not seen by the container: call update() after one.
    void relayout();

  signals:
    // A press, in content coordinates.
    void pressed(QPointF contentPosition);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(class QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    QWidget* content_;
    QPointF origin_;
    int quarterTurns_;
    QTransform toWidget_;
};
