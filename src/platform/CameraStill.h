#pragma once

#include <QImage>
#include <QString>
#include <QTimer>

#include "platform/Camera.h"

// The camera of a system without one: serves a still picture as if it were the
// live one, at the camera's frame rate, so the whole road can be taken.
class CameraStill : public Camera {
    Q_OBJECT
  public:
    // The picture at path (a file or a resource), upright as its file says;
    // null when it cannot be read. Kept once read, since each new camera
    // screen asks for it again.
    static QImage load(const QString& path);

    explicit CameraStill(QImage picture);
    void setMode(int width, int height, double fps) override;

  protected:
    void startStream() override;
    void stopStream() override;

  private:
    QImage picture_;
    QTimer timer_;
};
