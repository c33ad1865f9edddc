#pragma once

#include <QString>

class QWidget;

// A navigation notice: its type is the target screen's identifier. Raised
// from a widget, it bubbles up to the screen that holds the widget, and the
// navigator acts on it only when that screen is the current one.
class NavigationEvent {
  public:
    static void raise(QWidget* from, const QString& type);
};
