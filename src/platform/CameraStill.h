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
    // Phone photos reach 200 megapixels; Qt's default of 128 MB stops at about
    // 32. A picture past this is refused rather than risked.
    static constexpr int ALLOCATION_LIMIT_MB = 1024;

    // The picture at path (a file or a resource) as a phone's camera delivers
    // its frames: in the sensor's landscape orientation, the top of what the
    // upright phone saw at the frame's left. So a picture that is taller than
    // wide once its file's orientation is applied is turned a quarter
    // counter-clockwise; a wider one is served as it stands. Null when it
    // cannot be read or is not a regular file (a link to one is followed),
    // with the reason in why.
    static QImage load(const QString& path, QString* why = nullptr);

    explicit CameraStill(QImage picture);
    void setMode(int width, int height, double fps) override;

  protected:
    void startStream() override;
    void stopStream() override;

  private:
    QImage picture_;
    QTimer timer_;
};
