/*
 * The constructor takes over the photo and the captured corners, lays out the screen, then checks
 * on each frame whether the worker runs. Once it does, sendCommand() sends a reduced copy and
 * onResult() scales the answer back to photo pixels. Fewer than four points lead to another send
 * with a lower threshold, and after the last one to fallBackToCapture(). In target_points the
 * first four entries are the live corners and the rest are candidates; redraw_quad() draws them
 * and publishes the corners, so it has to follow every change to them.
 */
#include "interfaces/screens/ResizePhoto.h"

#include <QMouseEvent>
#include <QPointer>
#include <QProgressBar>
#include <algorithm>
#include <cmath>
#include <exception>

#include "Main.h"
#include "RTScanner.h"
#include "file/Trace.h"
#include "imaging/BmdTools.h"
#include "interfaces/screens/PhotoTexture.h"
#include "interfaces/widgets/Button.h"
#include "interfaces/widgets/Quad.h"
#include "interfaces/widgets/TurnedContainer.h"
#include "interfaces/widgets/VectorCanvas.h"
#include "platform/FrameClock.h"
#include "statiques/MaterialDesignIcons.h"
#include "workers/WorkerFullOps.h"
#include "workers/WorkerManager.h"
#include "workers/WorkerMessages.h"

namespace {

const char* stateName(WorkerState state) {
    switch (state) {
        case WorkerState::NotStarted:
            return "not started";
        case WorkerState::Running:
            return "running";
        case WorkerState::Terminated:
            return "terminated";
    }
    return "unknown";
}

double distance(Point2D a, Point2D b) {
    return std::hypot(a.x - b.x, a.y - b.y);
}

}  // namespace

ResizePhoto::ResizePhoto() {
    if (Main::photo) {
        img_full = *Main::photo;
        target_points = std::move(Main::points);
        captured_points = target_points;
    }
    // Stays empty until redraw_quad() writes four corners, so old ones are not taken for this
    // screen's result.
    Main::points.clear();
    initAspect();
    if (!img_full) {
        // Nothing was captured: the only thing to offer is the way back.
        showBack();
        return;
    }
    frames =
        connect(&FrameClock::instance(), &FrameClock::frame, this, &ResizePhoto::onWorkerState);
}

// The flag makes worker answers that arrive after leaving do nothing, even while the object still
// exists.
void ResizePhoto::dispose() {
    left = true;
    disconnect(frames);
}

// The content is laid out unturned, L long and S high, and the container shows it turned, so the
// photo's height spans the screen's width. With S = 900, a 4000 by 3000 photo gives L = 1200.
// Without a photo a 4 by 3 shape stands in.
void ResizePhoto::initAspect() {
    const double W = img_full ? img_full->width : 4;
    const double H = img_full ? img_full->height : 3;
    const double S = Main::getRectangle(0, 0, 90).width();
    const double L = S * W / H;

    auto* content = new QWidget;
    content->resize(int(std::ceil(L)), int(std::ceil(S)));
    quad = new Quad({}, content);
    Main::setRealGeometry(quad, QRectF(0, 0, L, S));
    if (img_full) quad->setTexture(PhotoTexture::make(*img_full, QSizeF(L, S)));
    overlay = new VectorCanvas(content);
    Main::setRealGeometry(overlay, QRectF(0, 0, L, S));
    container = add(new TurnedContainer(content, Main::getRectangle(95, 5).topLeft(), 1));

    progressBar = new QProgressBar;
    progressBar->setRange(0, 100);
    progressBar->setValue(5);
    progressBar->setTextVisible(false);
    Main::setCoords(progressBar, 5, 95, 90, 2);
    add(progressBar);

    QImage veil(1, 1, QImage::Format_ARGB32);
    veil.fill(QColor(0, 0, 0, int(std::lround(0.01 * 255))));
    touchArea = add(new Quad(veil));
    touchArea->setObjectName("touchArea");
    // Lets the area receive the mouse events that eventFilter() waits for.
    touchArea->setAttribute(Qt::WA_TransparentForMouseEvents, false);
    // Width and height are swapped against the quad's, as this area lies on the screen unturned.
    Main::setRealGeometry(touchArea, QRectF(Main::getRectangle(5, 5).topLeft(), QSizeF(S, L)));
    touchArea->installEventFilter(this);
}

void ResizePhoto::onWorkerState() {
    const WorkerState state = Main::worker ? Main::worker->state() : WorkerState::NotStarted;
    if (state != WorkerState::Running) {
        Trace::out(stateName(state));
        return;
    }
    // Stops the frame checks first, so that the wait ends in a single first send.
    disconnect(frames);
    sendCommand();
}

void ResizePhoto::sendCommand() {
    const double factor = double(width_min) / img_full->width;
    std::optional<Bitmap> copy;
    try {
        copy = BmdTools::rescale(*img_full, factor);
    } catch (const std::exception& e) {
        // A photo too thin to keep a row at the detector's width: as a page
        // that cannot be made, the reason logged and only the way back.
        Trace::out(std::string("the photo cannot be scaled for the corner detector: ") + e.what());
        showBack();
        return;
    }
    nlohmann::json arguments = PixelBuffer::fromBitmap(*copy);
    arguments.push_back(
        {{"pas", 0.4}, {"debug", false}, {"nb_lignes", 10}, {"seuilBasOuf", seuilBasOuf}});
    ++sends;
    // The worker may answer after this screen is destroyed; the guarded pointer is then null and
    // the answer is dropped.
    QPointer<ResizePhoto> self(this);
    const bool sent = Main::worker->command(
        WorkerFullOps::FIND_EDGES,
        [self](double value) {
            if (self && !self->left) self->onProgress(value);
        },
        [self](const nlohmann::json& values) {
            if (self && !self->left) self->onResult(values.at(0));
        },
        arguments);
    // No answer will come for a refused send: let the user go back.
    if (!sent) showBack();
}

void ResizePhoto::onProgress(double progress) {
    progressBar->setValue(int(progress));
}

void ResizePhoto::onResult(const nlohmann::json& points_arr) {
    // One factor for both axes: the copy was scaled by one factor.
    const double W = img_full->width, H = img_full->height;
    // Undoes the reduction: for a photo 1920 wide k is 8, so a found point (30, 20) becomes (240,
    // 160). Points on the photo's border or beyond are dropped, which can bring the count below
    // four.
    const double k = W / width_min;
    target_points.clear();
    for (Point2D p : CornerArray::toPoints(points_arr)) {
        const Point2D q{p.x * k, p.y * k};
        if (q.x > 0 && q.x < W && q.y > 0 && q.y < H) target_points.push_back(q);
    }
    progressBar->setValue(100);
    // Shown before the outcome is known, so the user can leave while further sends run.
    showBack();
    if (target_points.size() >= 4) {
        redraw_quad();
        showForward();
    } else if (sends < MAX_SENDS) {
        // Over the four sends the threshold goes 30, 27, 24.3, 21.87.
        seuilBasOuf *= 0.9;
        sendCommand();
    } else {
        fallBackToCapture();
    }
}

void ResizePhoto::fallBackToCapture() {
    const double W = img_full->width, H = img_full->height;
    if (captured_points.size() >= 4) {
        target_points = captured_points;
    } else {
        // No captured corners either: the whole photo is the page, its corners listed in order
        // around it so that the drawn sides do not cross.
        target_points = {{0, 0}, {W, 0}, {W, H}, {0, H}};
    }
    redraw_quad();
    showForward();
}

void ResizePhoto::showBack() {
    // Called again after each result, so an existing button is kept rather than added twice.
    if (back) return;
    back =
        add(Main::button_nav(MaterialDesignIcons::keyboard_return.texture(), "Camera", 15, 20, 88));
    back->setObjectName("back");
}

void ResizePhoto::showForward() {
    if (forward) return;
    forward =
        add(Main::button_nav(MaterialDesignIcons::content_save.texture(), "Process", 15, 80, 88));
    forward->setObjectName("forward");
}

bool ResizePhoto::eventFilter(QObject* watched, QEvent* event) {
    if (watched == touchArea &&
        (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseMove ||
         event->type() == QEvent::MouseButtonRelease)) {
        // Press, move and release are handled alike, so a corner can jump from candidate to
        // candidate during a drag.
        select_point(static_cast<QMouseEvent*>(event)->position());
        return true;
    }
    return BaseScreen::eventFilter(watched, event);
}

void ResizePhoto::select_point(QPointF touch) {
    // Before four corners are known there is nothing to move, and the code below reads indices 0
    // to 3.
    if (target_points.size() < 4) return;
    // From the touch area to the quad's own, unturned coordinates.
    const QPointF inGroup = Main::realGeometry(touchArea).topLeft() + touch;
    const QPointF inQuad = container->widgetToContent().map(inGroup - container->pos());
    const QRectF q = Main::realGeometry(quad);
    const double W = img_full->width, H = img_full->height;
    // Photo pixels, the unit of target_points: on a quad 1200 wide showing a photo 4000 wide, x =
    // 300 becomes 1000.
    const Point2D t{(inQuad.x() - q.x()) * W / q.width(), (inQuad.y() - q.y()) * H / q.height()};

    // The nearest corner; a tie goes to the lower index.
    std::size_t k = 0;
    for (std::size_t i = 1; i < 4; ++i) {
        if (distance(target_points[i], t) < distance(target_points[k], t)) k = i;
    }

    // The nearest candidate that is free or on corner k itself. A candidate
    // on another corner still lowers the running distance, as it would
    // otherwise pull that corner away.
    double smallest = 100000000;
    std::optional<std::size_t> chosen;
    // With exactly four points there are no candidates, so the loop is skipped and the corners
    // stay as they are.
    for (std::size_t i = 4; i < target_points.size(); ++i) {
        const double d = distance(target_points[i], t);
        if (!(d < smallest)) continue;
        smallest = d;
        const auto corners = target_points.begin() + 4;
        const bool onCorner =
            std::find(target_points.begin(), corners, target_points[i]) != corners;
        if (!onCorner || target_points[i] == target_points[k]) chosen = i;
    }
    // The candidate is copied and stays in the list, so it is free again once the corner moves
    // elsewhere.
    if (chosen) target_points[k] = target_points[*chosen];
    redraw_quad();
}

// Needs a photo and at least four points, which its callers ensure.
void ResizePhoto::redraw_quad() {
    const QRectF q = Main::realGeometry(quad);
    const double sx = q.width() / img_full->width, sy = q.height() / img_full->height;
    auto shown = [&](Point2D p) { return QPointF(p.x * sx, p.y * sy); };
    overlay->clear();
    for (Point2D p : target_points)
        overlay->fillCircle(shown(p), 5, QColor(0x00FF00));
    // The modulo closes the outline: side 3 runs from corner 3 back to corner 0.
    for (std::size_t i = 0; i < 4; ++i) {
        overlay->fillPolygon(
            RTScanner::line(shown(target_points[i]), shown(target_points[(i + 1) % 4]), 3),
            QColor(0x42A0FF));
    }
    container->update();
    // Published in photo pixels, not in the scaled coordinates used for drawing, and without the
    // candidates.
    Main::points.assign(target_points.begin(), target_points.begin() + 4);
}
