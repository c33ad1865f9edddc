#pragma once

#include <QImage>
#include <QObject>
#include <QSize>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "platform/Bitmap.h"

// One capture mode a camera offers.
struct CameraMode {
    int width = 0;
    int height = 0;
    double maxFps = 0;
    bool compressed = false;  // the camera sends it as JPEG
    friend bool operator==(const CameraMode&, const CameraMode&) = default;
};

// The device's camera as the live scanner uses it: a requested mode, a
// 320 x 240 preview that can be drawn into a bitmap on every frame, a live
// texture for display, the capture size, and the capture of the current frame.
// A system camera feeds it through Qt Multimedia; where there is none, a still
// picture stands in for the live one. Everything runs on the interface thread.
class Camera : public QObject {
    Q_OBJECT
  public:
    static constexpr int PREVIEW_WIDTH = 320;
    static constexpr int PREVIEW_HEIGHT = 240;

    // The default camera, a new one on each call: the system's, unless there is
    // none or the deployment forces the still picture (`camera_still`), in
    // which case the picture named by `camera_image`; none when that cannot be
    // read either.
    static std::unique_ptr<Camera> getCamera();

    // The mode a camera gives for a request: among the modes of the requested
    // proportions that reach the frame rate, the largest; when none does, the
    // largest of all. Ties go to uncompressed, then to the faster mode.
    static std::optional<CameraMode> nearestMode(const std::vector<CameraMode>& modes, int width,
                                                 int height, double fps);

    ~Camera() override;

    // Asks for a mode; takes effect from the next start.
    virtual void setMode(int width, int height, double fps) = 0;
    // Starts the stream. A released camera does not start again.
    void start();
    // Stops the stream for good and drops the pictures.
    void release();
    bool isActive() const { return active_; }

    // A picture has arrived since the start.
    bool hasPicture() const { return !frame_.isNull(); }
    // The size of the camera's pictures (its capture size), or of the mode
    // asked for until the first picture arrives.
    QSize captureSize() const;

    // Draws the current picture, as a 320 x 240 preview, into target through
    // matrix. Nothing before the first picture.
    void drawPreview(Bitmap& target, const AffineMatrix& matrix, bool smoothing);
    // Draws the current picture unscaled at target's origin, as much of it as
    // fits.
    void drawFrame(Bitmap& target) const;
    // The current picture scaled to size, for display (kept until the picture
    // or the size changes); null before the first picture.
    QImage texture(QSize size);

  signals:
    // The first picture after the start is there.
    void textureReady();
    // A new picture is there (the first one included).
    void pictureChanged();

  protected:
    Camera() = default;
    virtual void startStream() = 0;
    virtual void stopStream() = 0;
    // Hands over a picture from the stream; one the camera already showed
    // (the same image data) changes nothing.
    void present(const QImage& picture);
    QSize requested_;

  private:
    bool active_ = false;
    bool released_ = false;
    QImage frame_;  // Format_RGB32: the words of an opaque bitmap
    std::optional<Bitmap> preview_;
    qint64 previewKey_ = 0;
    QImage display_;
    qint64 displayKey_ = 0;
};
