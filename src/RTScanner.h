#pragma once

#include <QPointF>
#include <QPolygonF>
#include <QWidget>
#include <memory>
#include <nlohmann/json.hpp>
#include <vector>

#include "platform/Bitmap.h"

class Camera;
class Quad;
class VectorCanvas;

// The live camera scanner: shows the camera picture and, over it, the outline
// of the page found on the last analysed picture. On every frame with no
// request of its own in flight it sends an 88 x 66 thumbnail to the worker
// ("find_edges") and draws the four corners that come back; the shutter
// captures the frame as the photo with those corners and moves on to "Resize".
// Its coordinates are its own pixels, before any turn its host gives it.
//
// The fields are read by hosts and tests; only the scanner writes them.
class RTScanner : public QWidget {
    Q_OBJECT
  public:
    // _width is the picture's display width, or its height when isWidth is
    // false; _width_mini the thumbnail's width.
    RTScanner(double _width, double _width_mini, bool isWidth = true, QWidget* parent = nullptr);
    ~RTScanner() override;

    // Captures the photo and its corners into Main, releases the camera and
    // navigates to "Resize" from e, the button that asked. Does nothing
    // without a camera picture or once removed, so that a tap before the
    // first picture or a second tap while the screen changes is harmless.
    void takePhoto(QWidget* e);
    // Stops the scanner for good: no request afterwards, the camera released.
    void remove();
    // Drops the displayed picture (the camera screen's disposal).
    void releasePicture();

    // The band polygon of a segment: 2 × thickness wide, centred on it, cut
    // square at both ends.
    static QPolygonF line(QPointF from, QPointF to, double thickness = 2);

    std::unique_ptr<Camera> camera;
    Quad* affichage = nullptr;
    VectorCanvas* overlay = nullptr;
    Bitmap bd_mini{1, 1, false};
    AffineMatrix miniature_matrix;
    double rewidth = 0;
    double width_mini = 0;
    double video_ratio = 320.0 / 240.0;
    bool working = false;
    bool isDestroyed = false;
    std::vector<Point2D> res;

  signals:
    // The picture or the outline changed; a host that paints the scanner
    // through a transform repaints.
    void changed();

  private:
    void texture_ready();
    void picture_changed();
    void enter_frame();
    void extract_trucs();
    void onProgress(double value);
    void onResult(const nlohmann::json& values);
    void drawRect(const std::vector<Point2D>& input);
    void finished_extraction();
    void removed();
    QSize pictureSize() const;
};
