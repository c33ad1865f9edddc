#pragma once

#include <QObject>
#include <QTimer>

// The display's frame loop: one `frame` signal about 60 times a second on the
// interface thread. Screens hang their per-frame work on it; tests may call
// `tick` to run one frame at a moment of their choosing.
class FrameClock : public QObject {
    Q_OBJECT
  public:
    static FrameClock& instance();

    void tick() { emit frame(); }

  signals:
    void frame();

  private:
    FrameClock();
    QTimer timer_;
};
