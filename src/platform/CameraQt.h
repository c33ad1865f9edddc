#pragma once

#include <QCamera>
#include <QCameraDevice>
#include <QMediaCaptureSession>
#include <QVideoSink>

#include "platform/Camera.h"

// A system camera through Qt Multimedia: the session streams into a video
// sink, whose frames become the camera's pictures.
class CameraQt : public Camera {
    Q_OBJECT
  public:
    explicit CameraQt(const QCameraDevice& device);
    ~CameraQt() override;
    void setMode(int width, int height, double fps) override;

  protected:
    void startStream() override;
    void stopStream() override;

  private:
    QCamera camera_;
    QMediaCaptureSession session_;
    QVideoSink sink_;
};
