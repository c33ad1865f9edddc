#include "RTScanner.h"

#include <QColor>
#include <QPointer>
#include <cmath>
#include <exception>

#include "Main.h"
#include "file/Trace.h"
#include "interfaces/ScreenRoot.h"
#include "interfaces/widgets/Quad.h"
#include "interfaces/widgets/VectorCanvas.h"
#include "platform/Camera.h"
#include "platform/FrameClock.h"
#include "workers/WorkerFullOps.h"
#include "workers/WorkerManager.h"
#include "workers/WorkerMessages.h"

namespace {

const QColor FILL_COLOR(0x8B, 0xF3, 0xB5, int(std::lround(0.2 * 255)));
const QColor BAND_COLOR(0x80, 0x80, 0xFF);

QPointF qpoint(const Point2D& p) {
    return {p.x, p.y};
}

}  // namespace

RTScanner::RTScanner(double _width, double _width_mini, bool isWidth, QWidget* parent)
    : QWidget(parent) {
    working = false;
    rewidth = _width;
    width_mini = _width_mini;

    // The sizes first, so that a scanner without a camera still has its place.
    video_ratio = 320.0 / 240.0;
    if (!isWidth) rewidth = rewidth * video_ratio;
    const double scale = width_mini / 320;
    bd_mini = Bitmap(int(width_mini), int(240 * scale), false);
    miniature_matrix = AffineMatrix{scale, 0, 0, scale, 0, 0};
    const QRectF picture(0, 0, rewidth, rewidth / 320 * 240);
    resize(int(std::ceil(picture.width())), int(std::ceil(picture.height())));

    affichage = new Quad({}, this);
    Main::setRealGeometry(affichage, picture);
    affichage->hide();
    overlay = new VectorCanvas(this);
    Main::setRealGeometry(overlay, picture);
    overlay->hide();

    camera = Camera::getCamera();
    if (!camera) return;
    camera->setMode(64000, 48000, 30);
    connect(camera.get(), &Camera::textureReady, this, &RTScanner::texture_ready);
    connect(camera.get(), &Camera::pictureChanged, this, &RTScanner::picture_changed);
    camera->start();
    connect(&FrameClock::instance(), &FrameClock::frame, this, &RTScanner::enter_frame);
}

RTScanner::~RTScanner() {
    removed();
}

QSize RTScanner::pictureSize() const {
    return affichage->size();
}

void RTScanner::texture_ready() {
    affichage->setTexture(camera->texture(pictureSize()));
    affichage->show();
    overlay->show();
    overlay->raise();
    emit changed();
}

void RTScanner::picture_changed() {
    if (isDestroyed || affichage->isHidden()) return;
    affichage->setTexture(camera->texture(pictureSize()));
    emit changed();
}

void RTScanner::enter_frame() {
    if (!working && !isDestroyed) extract_trucs();
}

void RTScanner::extract_trucs() {
    if (!camera || !Main::worker || Main::worker->state() != WorkerState::Running) return;
    working = true;
    camera->drawPreview(bd_mini, miniature_matrix, false);
    // The answer may come after the scanner is gone: the callbacks hold it weakly.
    QPointer<RTScanner> self(this);
    const bool sent = Main::worker->command(
        WorkerFullOps::FIND_EDGES,
        [self](double value) {
            if (self) self->onProgress(value);
        },
        [self](const nlohmann::json& values) {
            if (self) self->onResult(values);
        },
        PixelBuffer::fromBitmap(bd_mini));
    if (!sent) working = false;
}

void RTScanner::onProgress(double) {}

void RTScanner::onResult(const nlohmann::json& values) {
    std::vector<Point2D> found;
    try {
        found = CornerArray::toPoints(values.at(0));
    } catch (const std::exception& failure) {
        Trace::out(nlohmann::json{{"RTScanner", "answer dropped"}, {"failed", failure.what()}});
    }
    // To display pixels, one scale for both axes; only points strictly inside
    // count. Dividing first keeps a point on the thumbnail's edge exactly on
    // the picture's edge.
    std::vector<Point2D> kept;
    const double height = rewidth / video_ratio;
    for (const Point2D& p : found) {
        const Point2D q{p.x / width_mini * rewidth, p.y / width_mini * rewidth};
        if (q.x > 0 && q.x < rewidth && q.y > 0 && q.y < height) kept.push_back(q);
    }
    if (kept.size() >= 4) {
        res.assign(kept.begin(), kept.begin() + 4);
        overlay->clear();
        drawRect(res);
        if (!isDestroyed) emit changed();
    }
    finished_extraction();
}

void RTScanner::drawRect(const std::vector<Point2D>& input) {
    QPolygonF outline;
    for (const Point2D& p : input)
        outline << qpoint(p);
    overlay->fillPolygon(outline, FILL_COLOR);
    for (std::size_t i = 0; i < input.size(); ++i) {
        overlay->fillPolygon(line(qpoint(input[i]), qpoint(input[(i + 1) % input.size()]), 2),
                             BAND_COLOR);
    }
}

void RTScanner::finished_extraction() {
    working = false;
}

QPolygonF RTScanner::line(QPointF from, QPointF to, double thickness) {
    const double a = M_PI / 2 + std::atan2(to.y() - from.y(), to.x() - from.x());
    const QPointF o(std::cos(a) * thickness, std::sin(a) * thickness);
    return QPolygonF{{from + o, from - o, to - o, to + o}};
}

void RTScanner::takePhoto(QWidget* e) {
    if (isDestroyed || !camera || !camera->hasPicture()) return;
    const QSize size = camera->captureSize();
    const int W = size.width(), H = size.height();
    if (W < 2 || H < 2) return;

    // The photo is the frame less its last row and column, drawn straight
    // into it: a phone's frame is hundreds of megabytes, too many for a
    // second whole copy.
    Bitmap photo = Bitmap::unfilled(W - 1, H - 1, false);
    camera->drawFrame(photo);

    std::vector<Point2D> corners;
    const double factor = (W - 1) / rewidth;
    for (const Point2D& p : res)
        corners.push_back({p.x * factor, p.y * factor});
    Main::points = std::move(corners);
    Main::photo = std::move(photo);

    remove();
    disconnect(&FrameClock::instance(), nullptr, this, nullptr);
    ScreenRoot::gotoScreenEvent("Resize")(e);
}

void RTScanner::remove() {
    if (isDestroyed) return;
    isDestroyed = true;
    // The last picture stays on the quad until the host releases it, so that
    // the screen's way out does not show an empty frame.
    if (camera) camera->release();
}

void RTScanner::releasePicture() {
    affichage->setTexture({});
    affichage->hide();
}

void RTScanner::removed() {
    remove();
}
