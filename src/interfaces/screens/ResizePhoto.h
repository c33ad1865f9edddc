#pragma once

#include <QMetaObject>
#include <QPointF>
#include <QPolygonF>
#include <nlohmann/json.hpp>
#include <optional>
#include <vector>

#include "interfaces/screens/BaseScreen.h"
#include "platform/Bitmap.h"

class Button;
class QProgressBar;
class Quad;
class TurnedContainer;
class VectorCanvas;

// The corner-adjustment screen: finds the page's corners again on the
// captured photo in the worker, draws them with every candidate corner over
// the photo, and lets a touch move the nearest corner onto the nearest free
// candidate. It leaves the four corners in Main::points for "Process".
class ResizePhoto : public BaseScreen {
    Q_OBJECT
  public:
    ResizePhoto();
    void dispose() override;

    // The width of the copy sent to the worker, and the divisor of the result.
    static constexpr int width_min = 240;
    // The threshold only picks pixels of a black-and-white edge map, so past
    // a few lowered sends the same answer keeps coming back.
    static constexpr int MAX_SENDS = 4;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void initAspect();
    void onWorkerState();
    void sendCommand();
    void onProgress(double progress);
    void onResult(const nlohmann::json& points_arr);
    void select_point(QPointF touch);
    void redraw_quad();
    void showBack();
    void showForward();
    // After the last send found no page: the capture's own corners, so the
    // user can still go on.
    void fallBackToCapture();

    std::optional<Bitmap> img_full;
    std::vector<Point2D> target_points;
    // The live corners the capture brought (four or none), for the fallback.
    std::vector<Point2D> captured_points;
    double seuilBasOuf = 30;
    int sends = 0;
    bool left = false;

    TurnedContainer* container = nullptr;
    Quad* quad = nullptr;
    VectorCanvas* overlay = nullptr;
    QProgressBar* progressBar = nullptr;
    Quad* touchArea = nullptr;
    Button* back = nullptr;
    Button* forward = nullptr;
    QMetaObject::Connection frames;
};
