#pragma once

#include <QColor>
#include <QList>
#include <QSizeF>
#include <QStringList>
#include <QWidget>
#include <functional>

#include "interfaces/widgets/TextStyle.h"

class QLabel;
class QPushButton;

// How every alert looks, app-wide: the box, its header, message and button
// row, and the dimming overlay behind it. Sizes are in pixels of the screen.
struct AlertLook {
    QSizeF box;
    QColor background = Qt::white;
    int margin = 15;
    double header_height = 40;
    TextStyle title;
    TextStyle message;
    double button_row_height = 40;
    double button_gap = 10;
    QSizeF button{80, 30};
    TextStyle button_text;
    QColor overlay = Qt::black;
    double overlay_opacity = 0.75;
};

// A modal alert: an overlay over the whole host that takes every pointer
// event, with a centred box holding a title, a message and a row of buttons.
// Any button closes it and then tells the handler which one was pressed.
class Alert : public QWidget {
    Q_OBJECT
  public:
    using Handler = std::function<void(int button)>;

    // Installs the look of every alert shown from now on.
    static void setLook(const AlertLook& look);
    static const AlertLook& look();

    // Shows an alert over `host`, above everything the host holds so far.
    static Alert* show(QWidget* host, const QString& title, const QString& message,
                       const QStringList& buttons, Handler onClose);

    QWidget* box() const { return box_; }
    QLabel* titleLabel() const { return title_; }
    QLabel* messageLabel() const { return message_; }
    const QList<QPushButton*>& buttons() const { return buttons_; }

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

  private:
    Alert(QWidget* host, const QString& title, const QString& message, const QStringList& buttons,
          Handler onClose);
    void layOut(const AlertLook& look);
    void closeWith(int button);

    QWidget* box_;
    QLabel* title_;
    QLabel* message_;
    QList<QPushButton*> buttons_;
    Handler onClose_;
    bool closing_ = false;
};
