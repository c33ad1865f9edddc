/*
 * Streams a system camera into a video sink and passes each frame as an image to present(), which
 * drops null images and whatever comes while the camera is inactive.
 */
#include "platform/CameraQt.h"

#include <QVideoFrame>
#include <vector>

namespace {

CameraMode modeOf(const QCameraFormat& f) {
    return {f.resolution().width(), f.resolution().height(), double(f.maxFrameRate()),
            f.pixelFormat() == QVideoFrameFormat::Format_Jpeg};
}

}  // namespace

CameraQt::CameraQt(const QCameraDevice& device) : camera_(device) {
    session_.setCamera(&camera_);
    connect(&sink_, &QVideoSink::videoFrameChanged, this,
            [this](const QVideoFrame& frame) { present(frame.toImage()); });
}

CameraQt::~CameraQt() {
    // Members are destroyed in reverse order, the sink first, so the camera is stopped while sink
    // and session still exist.
    camera_.stop();
}

void CameraQt::setMode(int width, int height, double fps) {
    const QList<QCameraFormat> formats = camera_.cameraDevice().videoFormats();
    std::vector<CameraMode> modes;
    for (const QCameraFormat& f : formats)
        modes.push_back(modeOf(f));
    std::optional<CameraMode> chosen = nearestMode(modes, width, height, fps);
    if (!chosen) return;
    // A CameraMode does not say which format it came from, so the formats are searched again; the
    // first equal one wins.
    for (const QCameraFormat& f : formats) {
        if (modeOf(f) == *chosen) {
            camera_.setCameraFormat(f);
            requested_ = f.resolution();
            return;
        }
    }
}

void CameraQt::startStream() {
    session_.setVideoSink(&sink_);
    camera_.start();
}

void CameraQt::stopStream() {
    camera_.stop();
    session_.setVideoSink(nullptr);
}
