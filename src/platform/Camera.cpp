/*
 * Chooses a camera, matches a requested mode against those on offer, and holds the current picture
 * with two scaled copies of it. A subclass delivers pictures through present(), which takes them
 * only while the camera is active and stores them as RGB32 in frame_. The drawing methods read
 * frame_ and do nothing while it is null. The preview and the display copy are made on demand and
 * remade once frame_'s cache key differs from the remembered one.
 */
#include "platform/Camera.h"

#include <QMediaDevices>
#include <QString>
#include <algorithm>
#include <cmath>
#include <cstring>

#include "file/Trace.h"
#include "platform/CameraQt.h"
#include "platform/CameraStill.h"
#include "platform/Deployment.h"

namespace {

// Case is ignored but spaces are not: "YES" counts as set, " yes" does not.
bool isSet(std::string value) {
    std::transform(value.begin(), value.end(), value.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return value == "1" || value == "true" || value == "yes" || value == "on";
}

// Row copies into an opaque bitmap: an RGB32 image already holds its words.
void copyRows(const QImage& image, Bitmap& target, int width, int height) {
    // Going row by row lets the image and the bitmap differ in row length; width and height must
    // fit inside both, as nothing is checked here.
    for (int y = 0; y < height; ++y) {
        std::memcpy(target.pixels.data() + std::size_t(y) * target.width, image.constScanLine(y),
                    std::size_t(width) * 4);
    }
}

}  // namespace

std::unique_ptr<Camera> Camera::getCamera() {
    const DeploymentSettings settings = Deployment::current();
    if (!isSet(settings.camera_still)) {
        QCameraDevice device = QMediaDevices::defaultVideoInput();
        if (!device.isNull()) return std::make_unique<CameraQt>(device);
    }
    QString why;
    QImage picture = CameraStill::load(QString::fromStdString(settings.camera_image), &why);
    if (picture.isNull()) {
        Trace::out(nlohmann::json{{"camera", "none"},
                                  {"camera_image", settings.camera_image},
                                  {"failed", why.toStdString()}});
        return nullptr;
    }
    return std::make_unique<CameraStill>(picture);
}

// Asked for 640 x 480 at 30, a 1280 x 960 mode at 29.97 passes the 29.95 limit and beats a 1920 x
// 1080 one, whose ratio of 1.78 is too far from 1.33. A height of 0 matches no shape, which leaves
// the largest; an empty list gives nothing.
std::optional<CameraMode> Camera::nearestMode(const std::vector<CameraMode>& modes, int width,
                                              int height, double fps) {
    const double ratio = double(width) / height;
    auto better = [](const CameraMode& a, const CameraMode& b) {
        const double areaA = double(a.width) * a.height, areaB = double(b.width) * b.height;
        if (areaA != areaB) return areaA > areaB;
        if (a.compressed != b.compressed) return !a.compressed;
        return a.maxFps > b.maxFps;
    };
    std::optional<CameraMode> fitting, largest;
    for (const CameraMode& m : modes) {
        if (m.width < 1 || m.height < 1) continue;
        if (!largest || better(m, *largest)) largest = m;
        const bool sameShape = std::abs(double(m.width) / m.height - ratio) < 0.01;
        // A mode's rate list often gives 29.97 for 30.
        if (sameShape && m.maxFps >= fps - 0.05 && (!fitting || better(m, *fitting))) fitting = m;
    }
    return fitting ? fitting : largest;
}

Camera::~Camera() = default;

void Camera::start() {
    if (active_ || released_) return;
    active_ = true;
    startStream();
}

void Camera::release() {
    if (released_) return;
    released_ = true;
    // The pictures are cleared after the stop, so one delivered while the stream is stopping is
    // dropped too.
    if (active_) stopStream();
    active_ = false;
    frame_ = {};
    preview_.reset();
    display_ = {};
}

QSize Camera::captureSize() const {
    return hasPicture() ? frame_.size() : requested_;
}

void Camera::present(const QImage& picture) {
    if (!active_ || picture.isNull()) return;
    // An RGB32 picture is stored sharing its data, and so its key: serving it again ends here,
    // without signals.
    if (!frame_.isNull() && picture.cacheKey() == frame_.cacheKey()) return;
    const bool first = frame_.isNull();
    frame_ = picture.format() == QImage::Format_RGB32
                 ? picture
                 : picture.convertToFormat(QImage::Format_RGB32);
    // Signals come after the store, so that directly connected slots already see the new picture.
    if (first) emit textureReady();
    emit pictureChanged();
}

void Camera::drawPreview(Bitmap& target, const AffineMatrix& matrix, bool smoothing) {
    if (!hasPicture()) return;
    if (!preview_ || previewKey_ != frame_.cacheKey()) {
        // The preview is made once per picture, however often it is drawn.
        QImage small = frame_.size() == QSize(PREVIEW_WIDTH, PREVIEW_HEIGHT)
                           ? frame_
                           : frame_
                                 .scaled(PREVIEW_WIDTH, PREVIEW_HEIGHT, Qt::IgnoreAspectRatio,
                                         Qt::SmoothTransformation)
                                 .convertToFormat(QImage::Format_RGB32);
        // No fill is needed, since the copy below overwrites all 320 x 240 pixels.
        preview_.emplace(Bitmap::unfilled(PREVIEW_WIDTH, PREVIEW_HEIGHT, false));
        copyRows(small, *preview_, PREVIEW_WIDTH, PREVIEW_HEIGHT);
        previewKey_ = frame_.cacheKey();
    }
    target.draw(*preview_, matrix, smoothing);
}

void Camera::drawFrame(Bitmap& target) const {
    if (!hasPicture()) return;
    copyRows(frame_, target, std::min(frame_.width(), target.width),
             std::min(frame_.height(), target.height));
}

QImage Camera::texture(QSize size) {
    if (!hasPicture() || size.isEmpty()) return {};
    if (display_.size() != size || displayKey_ != frame_.cacheKey()) {
        display_ = frame_.size() == size
                       ? frame_
                       : frame_.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        displayKey_ = frame_.cacheKey();
    }
    return display_;
}
