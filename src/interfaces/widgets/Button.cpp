/*
 * Stretches a textured quad over a push button, refits it at every resize, and passes the button
 * itself to its click handlers.
 */
#include "interfaces/widgets/Button.h"

#include "interfaces/widgets/Quad.h"

Button::Button(const QImage& texture, double side, QWidget* parent)
    : QPushButton(parent), quad_(new Quad(texture, this)) {
    setObjectName("Button");
    setFocusPolicy(Qt::NoFocus);
    int margin = int(side / 10);
    setContentsMargins(margin, margin, margin, margin);
    quad_->setGeometry(0, 0, width(), height());
}

void Button::onTrigger(Handler handler) {
    // Each call adds a connection, so earlier handlers keep running too.
    connect(this, &QPushButton::clicked, this,
            [this, handler = std::move(handler)] { handler(this); });
}

void Button::resizeEvent(QResizeEvent* event) {
    QPushButton::resizeEvent(event);
    quad_->setGeometry(0, 0, width(), height());
}
