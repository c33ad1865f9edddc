#pragma once

#include <QImage>
#include <QObject>
#include <QRectF>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "interfaces/widgets/TextStyle.h"
#include "platform/Bitmap.h"

class Button;
class Explorateur;
class Panel;
class Quad;
class QCheckBox;
class QLabel;
class QWidget;
class WorkerManager;
namespace tesseract {
class TessBaseAPI;
}

// The app's entry object, built once at start: it prepares the window, creates
// the file browser (which loads the settings), starts the screen navigator
// once the usable screen size is known, and half a second after it was built
// starts the background worker and obtains the OCR engine. Its static fields
// are the state that several screens share; its static builders place every
// widget in percent of the usable screen.
class Main : public QObject {
    Q_OBJECT
  public:
    explicit Main(QWidget* window);
    ~Main() override;

    static inline QWidget* STAGE = nullptr;
    static inline double _stageWidth = 0;
    static inline double _stageHeight = 0;
    static inline TextStyle police_base;
    static inline TextStyle police_claire;
    static inline TextStyle police_foncee;
    static inline double scale = 1;
    static std::unique_ptr<Explorateur> explorer;
    static inline std::optional<Bitmap> photo;
    static inline std::vector<Point2D> points;
    static std::unique_ptr<WorkerManager> worker;
    static std::unique_ptr<tesseract::TessBaseAPI> tesseract;
    // The data folder given to the engine: the save root and a separator.
    static inline std::string tesseract_datapath;

    // The navigator's root widget, once the first resize notice made it.
    static QWidget* root();

    using Handler = std::function<void(QWidget* target)>;

    static QRectF getRectangle(double x_percent = 0, double y_percent = 0, double w_percent = 0,
                               double h_percent = 0);
    static void setCoords(QWidget* target, double x_percent = 0, double y_percent = 0,
                          double w_percent = 0, double h_percent = 0);
    static Panel* panel();
    static Button* button_nav(const QImage& texture, const QString& action, double width_percent,
                              double x_percent = 0, double y_percent = 0);
    static Button* button_action(const QImage& texture, Handler action, double width_percent,
                                 double x_percent = 0, double y_percent = 0);
    static QLabel* label(const QString& txt, double coeff_size_font, double x_, double y_,
                         double width, double height);
    static QCheckBox* checker(bool initial_state, std::function<void(bool)> cb, double coeff_size,
                              double x_, double y_, double width = 0, double height = 0);
    static Quad* image(const QImage& texture, double width_percent, double x_percent = 0,
                       double y_percent = 0);

    // Where a builder put a widget, in real pixels of its parent (Qt keeps
    // whole pixels; the layout is given in reals).
    static QRectF realGeometry(const QWidget* widget);
    static void setRealGeometry(QWidget* widget, QRectF rect);

    // Brings the shared state back to its start values (tests).
    static void resetForTests();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void onFirstResize();
    void startWorker();

    static inline bool resized_ = false;
    // Decided once at start, so a refused setting is reported once.
    QSize fullScreen_;
};
