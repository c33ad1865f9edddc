#include "platform/CameraStill.h"

#include <QImageReader>
#include <QMap>
#include <cmath>

QImage CameraStill::load(const QString& path) {
    static QMap<QString, QImage> loaded;
    auto found = loaded.find(path);
    if (found != loaded.end()) return *found;
    QImageReader reader(path);
    reader.setAutoTransform(true);
    QImage picture = reader.read();
    if (picture.isNull()) return {};
    picture = picture.convertToFormat(QImage::Format_RGB32);
    loaded.insert(path, picture);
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
}
