/*
 * Sets up the application in two steps and then supplies the layout arithmetic its widgets are
 * built with. Construction fits and fixes the window size, then waits for a resize or show event,
 * because the stage size, text styles and scale are computed only then, ahead of the root widget.
 * A timer separately brings up the worker and the OCR engine, so both pointers are null until it
 * fires. The builders read that shared stage state, so they give usable sizes only once the first
 * resize has been handled.
 */
#include "Main.h"

#include <tesseract/baseapi.h>

#include <QCheckBox>
#include <QEvent>
#include <QLabel>
#include <QTimer>
#include <QWidget>
#include <cmath>
#include <cstdio>
#include <iostream>

#include "file/Explorateur.h"
#include "file/Trace.h"
#include "interfaces/ScreenRoot.h"
#include "interfaces/widgets/Button.h"
#include "interfaces/widgets/Panel.h"
#include "interfaces/widgets/Quad.h"
#include "platform/Deployment.h"
#include "platform/DeviceWindow.h"
#include "statiques/Config.h"
#include "workers/WorkerFullOps.h"
#include "workers/WorkerManager.h"

std::unique_ptr<Explorateur> Main::explorer;
std::unique_ptr<WorkerManager> Main::worker;
std::unique_ptr<tesseract::TessBaseAPI> Main::tesseract;

namespace {

// Created with the stage as its parent and held here as a plain pointer; null until onFirstResize
// has run.
ScreenRoot* rootWidget = nullptr;
const char* REAL_GEOMETRY = "orlavineRealGeometry";

// Below this many pixels a side, a window fitted to the screen cannot show
// the screens' bars and buttons (or is not shown at all).
constexpr int MIN_WINDOW_SIDE = 90;

// The window's full-screen size: the setting's size shrunk to the screen.
QSize fittedWindowSize() {
    const QSize fallback(540, 960);
    const std::string text = Deployment::current().window_size;
    int w = 0, h = 0;
    // Both numbers must be read and be positive: "540x960" passes, while "540" alone yields one
    // number and takes the fallback.
    if (std::sscanf(text.c_str(), "%dx%d", &w, &h) != 2 || w <= 0 || h <= 0)
        return DeviceWindow::fullScreenSize(fallback);
    const QSize fitted = DeviceWindow::fullScreenSize({w, h});
    if (fitted.width() < MIN_WINDOW_SIDE || fitted.height() < MIN_WINDOW_SIDE) {
        std::cerr << "orlavine.json: window_size \"" << text << "\" leaves a window of "
                  << fitted.width() << "x" << fitted.height() << " on this screen, under "
                  << MIN_WINDOW_SIDE << " pixels a side; using " << fallback.width() << "x"
                  << fallback.height() << "\n";
        return DeviceWindow::fullScreenSize(fallback);
    }
    return fitted;
}

// Position and size are rounded separately, so x 10.4 with width 20.4 becomes 10 and 20.
// realGeometry relies on setRealGeometry using this same rounding.
QRect rounded(QRectF r) {
    return {qRound(r.x()), qRound(r.y()), qRound(r.width()), qRound(r.height())};
}

}  // namespace

Main::Main(QWidget* window) {
    Trace::reset();
    if (window) {
        STAGE = window;
        explorer = std::make_unique<Explorateur>();
        explorer->files_types_to_display({"pdf", "txt"});
        DeviceWindow::keepAwake();
        // A phone app's window: fixed, portrait, never scaled by us.
        fullScreen_ = fittedWindowSize();
        window->setFixedSize(fullScreen_);
        window->installEventFilter(this);
        // A window that is already visible may send no further show event, so the setup is run
        // directly.
        if (window->isVisible()) onFirstResize();
    }
    // With this object as the timer's context, the call is dropped if the object is destroyed
    // first.
    QTimer::singleShot(500, this, [this] { startWorker(); });
}

Main::~Main() {
    if (STAGE) STAGE->removeEventFilter(this);
}

QWidget* Main::root() {
    return rootWidget;
}

bool Main::eventFilter(QObject* watched, QEvent* event) {
    // Either event may come first, and onFirstResize ignores the later ones. The event is passed
    // on, so the window still handles it.
    if (watched == STAGE && (event->type() == QEvent::Resize || event->type() == QEvent::Show))
        onFirstResize();
    return QObject::eventFilter(watched, event);
}

void Main::onFirstResize() {
    if (resized_) return;
    resized_ = true;
    QRect visible = DeviceWindow::visibleBounds();
    // The smaller of the two sizes wins on each axis: a 540x960 window with 900 visible pixels of
    // height gives a stage of 540x900.
    _stageWidth = std::min(fullScreen_.width(), visible.width());
    _stageHeight = std::min(fullScreen_.height(), visible.height());
    Trace::out("-------------------");
    Trace::out(_stageHeight);
    Trace::out(_stageWidth);

    police_base = TextStyle{"Verdana", STAGE->height() / 25.0, QColor(0xC3C3C3)};
    police_claire = police_base;
    police_claire.color = QColor(QRgb(Config::COLOR_TXT_LIGHT));
    police_foncee = police_base;
    police_foncee.color = QColor(QRgb(Config::COLOR_TXT_DARK));
    // Amounts to the stage width over 500: at 540 wide, 7 percent is 37.8, and 37.8 / 35 gives
    // 1.08. The stage size must already be set.
    scale = getRectangle(0, 0, 7).width() / 35;

    rootWidget = new ScreenRoot(STAGE);
    rootWidget->setGeometry(0, 0, int(std::lround(_stageWidth)), int(std::lround(_stageHeight)));
    rootWidget->show();
}

void Main::startWorker() {
    worker = std::make_unique<WorkerManager>(WorkerManager::rootClass<WorkerFullOps>());
    worker->start();
    // One engine for the process; it stays without a language until a
    // recognition asks for one, so missing language data cannot fail start-up.
    tesseract = std::make_unique<tesseract::TessBaseAPI>();
    tesseract_datapath = Config::SAVE_PATH() + "/";
}

// Horizontal values are taken from the stage width and vertical ones from its height, so equal
// percentages are not square: on 540x960, 10 by 10 percent is 54x96.
QRectF Main::getRectangle(double x_percent, double y_percent, double w_percent, double h_percent) {
    return {x_percent / 100 * _stageWidth, y_percent / 100 * _stageHeight,
            w_percent / 100 * _stageWidth, h_percent / 100 * _stageHeight};
}

QRectF Main::realGeometry(const QWidget* widget) {
    // A widget without the property yields an empty rectangle, which fails the comparison unless
    // the widget's own geometry is equally empty, so the whole-pixel geometry is returned.
    QRectF stored = widget->property(REAL_GEOMETRY).toRectF();
    // A widget moved or sized since by plain Qt calls reports where it is now.
    return rounded(stored) == widget->geometry() ? stored : QRectF(widget->geometry());
}

void Main::setRealGeometry(QWidget* widget, QRectF rect) {
    widget->setProperty(REAL_GEOMETRY, rect);
    widget->setGeometry(rounded(rect));
}

void Main::setCoords(QWidget* target, double x_percent, double y_percent, double w_percent,
                     double h_percent) {
    QRectF r = getRectangle(x_percent, y_percent, w_percent, h_percent);
    QSizeF size = realGeometry(target).size();
    // Zero width keeps the current size and ignores the height; zero height with a width makes a
    // square, so width 10 on a 540 stage gives 54x54.
    if (r.width() != 0) size = QSizeF(r.width(), h_percent == 0 ? r.width() : r.height());
    setRealGeometry(target, QRectF(r.topLeft(), size));
}

Panel* Main::panel() {
    return new Panel(QColor(QRgb(Config::COLOR_BACKGROUND)));
}

// The given point is the button's centre: at width 20 and x 50 on a 540 stage, the side is 108 and
// the left edge 270 - 54 = 216. The button has no parent yet, so the caller must give it one.
Button* Main::button_action(const QImage& texture, Handler action, double width_percent,
                            double x_percent, double y_percent) {
    double s = width_percent / 100 * _stageWidth;
    QPointF point(x_percent / 100 * _stageWidth, y_percent / 100 * _stageHeight);
    auto* button = new Button(texture, s);
    setRealGeometry(button, QRectF(point.x() - s / 2, point.y() - s / 2, s, s));
    // Uses the button's size after rounding, so the quad covers exactly the pixels the button has.
    button->quad()->setGeometry(0, 0, button->width(), button->height());
    button->onTrigger(std::move(action));
    return button;
}

Button* Main::button_nav(const QImage& texture, const QString& action, double width_percent,
                         double x_percent, double y_percent) {
    return button_action(texture, ScreenRoot::gotoScreenEvent(action), width_percent, x_percent,
                         y_percent);
}

QLabel* Main::label(const QString& txt, double coeff_size_font, double x_, double y_, double width,
                    double height) {
    auto* label = new QLabel(txt);
    // A copy, so that the size factor and alignment do not leak into the shared style.
    TextStyle style = police_foncee;
    style.size *= coeff_size_font;
    style.align = Qt::AlignLeft | Qt::AlignVCenter;
    style.applyTo(*label);
    label->setProperty("textStyleSize", style.size);
    setCoords(label, x_, y_, width, height);
    return label;
}

QCheckBox* Main::checker(bool initial_state, std::function<void(bool)> cb, double coeff_size,
                         double x_, double y_, double width, double height) {
    auto* box = new QCheckBox;
    // Set before the signal is connected, so the initial state does not call the callback.
    box->setChecked(initial_state);
    box->setFocusPolicy(Qt::NoFocus);
    // The theme's box is 40 pixels at scale 1; a given size bounds it.
    double side = 40 * scale / (coeff_size == 0 ? 1 : coeff_size);
    setCoords(box, x_, y_, width, height);
    // Without a width, setCoords keeps the new box's default size, so the square is set here. The
    // coefficient divides: at scale 1.08, a coefficient of 2 gives 43.2 / 2 = 21.6.
    if (width == 0) setRealGeometry(box, QRectF(realGeometry(box).topLeft(), QSizeF(side, side)));
    QRectF area = realGeometry(box);
    side = std::min({side, area.width(), area.height()});
    // The theme draws a 2-pixel border around the indicator, inside the box.
    int px = std::max(8, int(side) - 4);
    box->setStyleSheet(QString("QCheckBox::indicator { width: %1px; height: %1px; }").arg(px));
    // The box is the connection's context, so the callback is released with it; an empty callback
    // is allowed.
    QObject::connect(box, &QCheckBox::toggled, box, [cb = std::move(cb)](bool on) {
        if (cb) cb(on);
    });
    return box;
}

Quad* Main::image(const QImage& texture, double width_percent, double x_percent, double y_percent) {
    QRectF r = getRectangle(x_percent, y_percent, width_percent);
    // One factor for both axes keeps the proportions: a 200x100 texture at 50 percent of a 540
    // stage gets 1.35 and becomes 270x135, centred on the point. An empty texture gets zero size
    // instead of a division by zero.
    double k = texture.width() > 0 ? r.width() / texture.width() : 0;
    auto* quad = new Quad(texture);
    double w = texture.width() * k, h = texture.height() * k;
    setRealGeometry(quad, QRectF(r.x() - w / 2, r.y() - h / 2, w, h));
    return quad;
}

void Main::resetForTests() {
    // Lets the next window go through onFirstResize again. The window and root widget are only
    // forgotten here, not deleted.
    resized_ = false;
    rootWidget = nullptr;
    STAGE = nullptr;
    _stageWidth = _stageHeight = 0;
    scale = 1;
    photo.reset();
    points.clear();
    worker.reset();
    tesseract.reset();
    explorer.reset();
}
