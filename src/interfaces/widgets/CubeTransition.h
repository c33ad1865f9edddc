#pragma once

#include <QElapsedTimer>
#include <QImage>
#include <QWidget>

// The screen change: a cube turning to the right, drawn in perspective from
// snapshots of the screen left and the screen shown. It lies over the new
// screen and takes every pointer event while it runs.
class CubeTransition : public QWidget {
    Q_OBJECT
  public:
    CubeTransition(QImage before, QImage after, int durationMs, QWidget* parent);

    // 0 at the start, 1 at the end.
    double progress() const;

  signals:
    void finished();

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

  private:
    void onFrame();

    QImage before_;
    QImage after_;
    int durationMs_;
    QElapsedTimer clock_;
    bool done_ = false;
};
