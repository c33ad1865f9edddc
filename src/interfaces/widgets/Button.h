#pragma once

#include <QImage>
#include <QPushButton>
#include <functional>

class Quad;

// A square button: the theme's skin beneath a quad that shows its texture over
// the whole square. Its trigger notice hands the button itself to the handler.
class Button : public QPushButton {
    Q_OBJECT
  public:
    using Handler = std::function<void(QWidget* target)>;

    Button(const QImage& texture, double side, QWidget* parent = nullptr);

    Quad* quad() const { return quad_; }
    // Runs `handler` with this button on every trigger.
    void onTrigger(Handler handler);

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    Quad* quad_;
};
