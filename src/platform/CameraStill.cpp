#include "platform/CameraStill.h"

#include <QFile>
#include <QImageReader>
#include <QTransform>
#include <cmath>

#include "file/Manager.h"

QImage CameraStill::load(const QString& path, QString* why) {
    // The reader would wait in open() on a named pipe, on the interface
    // thread; resources are not files.
    if (!path.startsWith(':') && !path.startsWith("qrc:")) {
        if (const auto odd = Manager::whyNotARegularFile(QFile::encodeName(path).toStdString())) {
            if (why) *why = QString::fromStdString(*odd);
            return {};
        }
    }
    // Not kept once the camera is gone: a phone photo is hundreds of
    // megabytes, and the road keeps its own copy of the capture.
    QImageReader reader(path);
    reader.setAllocationLimit(ALLOCATION_LIMIT_MB);
    // The file's orientation and the turn to the sensor's are applied as one
    // step, so that a large picture is copied at most once.
    reader.setAutoTransform(false);
    const QImageIOHandler::Transformations orientation = reader.transformation();
    QImage picture = reader.read();
    if (picture.isNull()) {
        if (why) *why = reader.errorString();
        return {};
    }
    picture = std::move(picture).convertToFormat(QImage::Format_RGB32);

    // The file's orientation is a mirror or flip followed by an optional
    // quarter turn clockwise; an upright portrait then turns back a quarter.
    const bool mirror = orientation & QImageIOHandler::TransformationMirror;
    const bool flip = orientation & QImageIOHandler::TransformationFlip;
    const bool quarter = orientation & QImageIOHandler::TransformationRotate90;
    if (mirror || flip) picture = std::move(picture).mirrored(mirror, flip);
    const int width = quarter ? picture.height() : picture.width();
    const int height = quarter ? picture.width() : picture.height();
    const int degrees = (quarter ? 90 : 0) - (height > width ? 90 : 0);
    if (degrees != 0) picture = picture.transformed(QTransform().rotate(degrees));
    return picture;
}

CameraStill::CameraStill(QImage picture) : picture_(std::move(picture)) {
    requested_ = picture_.size();
    timer_.setTimerType(Qt::PreciseTimer);
    setMode(picture_.width(), picture_.height(), 30);
    connect(&timer_, &QTimer::timeout, this, [this] { present(picture_); });
}

void CameraStill::setMode(int, int, double fps) {
    // The picture has one size whatever is asked; only the rate follows.
    timer_.setInterval(int(std::lround(1000 / (fps > 0 ? fps : 30))));
}

void CameraStill::startStream() {
    timer_.start();
}

void CameraStill::stopStream() {
    timer_.stop();
    // Only a release stops the stream, and a released camera never starts
    // again: the picture, as large as a phone's photo, need not wait for the
    // camera screen to go.
    picture_ = {};
}
