/*
 * Covers a host widget with a dimming overlay and a message box, and reports the index of the
 * button that closed it. show() creates the alert as a child of the host, and the constructor
 * takes the host's current size, creates the buttons and lays everything out once. One look is
 * shared by the whole program: layout reads it at construction, while painting reads the overlay
 * colour and opacity anew each time. A click leads to closeWith(), which hides the alert,
 * schedules its deletion and then calls the handler.
 */
#include "interfaces/widgets/Alert.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <optional>

#include "Main.h"

namespace {

// Held inside a function so that it exists from the first call on, whatever the start-up order; it
// stays empty until setLook() fills it.
std::optional<AlertLook>& installedLook() {
    static std::optional<AlertLook> look;
    return look;
}

// Before any look is installed: the kit's plain box, half the host, centred.
AlertLook plainLook(QSizeF host) {
    AlertLook look;
    look.box = host / 2;
    return look;
}

}  // namespace

void Alert::setLook(const AlertLook& look) {
    installedLook() = look;
}

// The reference follows later setLook() calls once a look is installed. Before that it gives the
// defaults, whose box has no valid size, which is why the constructor takes plainLook() instead.
const AlertLook& Alert::look() {
    static const AlertLook plain;
    return installedLook() ? *installedLook() : plain;
}

Alert* Alert::show(QWidget* host, const QString& title, const QString& message,
                   const QStringList& buttons, Handler onClose) {
    auto* alert = new Alert(host, title, message, buttons, std::move(onClose));
    alert->QWidget::show();
    alert->raise();
    return alert;
}

Alert::Alert(QWidget* host, const QString& title, const QString& message,
             const QStringList& buttons, Handler onClose)
    : QWidget(host),
      box_(new QWidget(this)),
      title_(new QLabel(title, box_)),
      message_(new QLabel(message, box_)),
      onClose_(std::move(onClose)) {
    setObjectName("Alert");
    setGeometry(host->rect());
    // Plain text keeps markup characters in a title or message visible as typed.
    title_->setTextFormat(Qt::PlainText);
    message_->setTextFormat(Qt::PlainText);
    message_->setWordWrap(true);
    for (int i = 0; i < buttons.size(); ++i) {
        auto* button = new QPushButton(buttons[i], box_);
        button->setObjectName("AlertButton");
        button->setFocusPolicy(Qt::NoFocus);
        // The index is captured by value, so the handler receives the button's position in the
        // list, counted from 0.
        connect(button, &QPushButton::clicked, this, [this, i] { closeWith(i); });
        buttons_.append(button);
    }
    layOut(installedLook() ? *installedLook() : plainLook(host->size()));
}

void Alert::layOut(const AlertLook& look) {
    QPalette palette = box_->palette();
    palette.setColor(QPalette::Window, look.background);
    box_->setPalette(palette);
    box_->setAutoFillBackground(true);
    box_->setStyleSheet(QString("QPushButton#AlertButton { background: #E2F2FC; color: %1;"
                                " border: 1px solid #7FA9C6; border-radius: 6px; padding: 0; }"
                                "QPushButton#AlertButton:pressed { background: #C9E2F2; }")
                            .arg(look.button_text.color.name()));

    // Centring puts the box where the look's sizes place it.
    const QSizeF box = look.box;
    const QPointF corner((width() - box.width()) / 2, (height() - box.height()) / 2);
    Main::setRealGeometry(box_, QRectF(corner, box));

    const double m = look.margin;
    // A box 200 wide with margin 15 leaves 170; one narrower than both margins gives 0, not a
    // negative width.
    const double inner = std::max(0.0, box.width() - 2 * m);
    TextStyle titleStyle = look.title;
    titleStyle.align = Qt::AlignCenter;
    titleStyle.applyTo(*title_);
    Main::setRealGeometry(title_, QRectF(m, m, inner, look.header_height));

    // The button row is fixed to the bottom and the message takes what remains: with a box 400
    // high and the default sizes, the row starts at 345 and the message fills 55 to 345.
    const double rowTop = box.height() - m - look.button_row_height;
    TextStyle messageStyle = look.message;
    messageStyle.align = Qt::AlignCenter;
    messageStyle.applyTo(*message_);
    const double messageTop = m + look.header_height;
    Main::setRealGeometry(message_,
                          QRectF(m, messageTop, inner, std::max(0.0, rowTop - messageTop)));

    // The buttons side by side, the row centred across the box.
    const int n = int(buttons_.size());
    // Two buttons of 80 with a gap of 10 make 170, so in a box 200 wide they start at 15 and 105.
    const double rowWidth = n * look.button.width() + std::max(0, n - 1) * look.button_gap;
    double x = (box.width() - rowWidth) / 2;
    const double y = rowTop + (look.button_row_height - look.button.height()) / 2;
    for (QPushButton* button : buttons_) {
        look.button_text.applyTo(*button);
        Main::setRealGeometry(button, QRectF(QPointF(x, y), look.button));
        x += look.button.width() + look.button_gap;
    }
}

void Alert::closeWith(int button) {
    if (closing_) return;  // a second click before the deletion does nothing
    closing_ = true;
    hide();
    // Deletion waits for the event loop, because this runs inside the click signal of a child
    // button that must outlive the call.
    deleteLater();
    if (onClose_) onClose_(button);
}

void Alert::paintEvent(QPaintEvent*) {
    // Alerts stacked on one host dim it once, under the lowest of them.
    for (QObject* sibling : parentWidget()->children()) {
        // Qt keeps children in stacking order, so the siblings met before this one lie beneath it.
        // A hidden alert awaiting deletion does not count.
        if (sibling == this) break;
        if (auto* below = qobject_cast<Alert*>(sibling); below && below->isVisible()) return;
    }
    QColor dim = look().overlay;
    dim.setAlphaF(float(look().overlay_opacity));
    QPainter(this).fillRect(rect(), dim);
}

void Alert::mousePressEvent(QMouseEvent* event) {
    // Modal: nothing beneath the overlay hears the press.
    event->accept();
}
