#pragma once

#include <QRect>
#include <QSize>
#include <functional>

class QWidget;

// The window facts of the device: its full-screen size, the part of the main
// screen that system bars leave visible, and keep-awake. On the desktop the
// app is a portrait phone window, so the "full screen" is a 9:16 window
// shrunk to fit the available screen area. Tests replace the facts.
class DeviceWindow {
  public:
    struct Facts {
        QSize fullScreen;
        QRect visibleBounds;
    };

    // The full-screen size for a window asked to be `wanted` (a deployment
    // setting), fitted into the screen's available geometry.
    static QSize fullScreenSize(QSize wanted);
    // The available geometry of the main screen, read once on first call.
    static QRect visibleBounds();

    // Puts fixed facts in place of the screen's (tests); an empty fullScreen
    // brings the screen back.
    static void override(const Facts& facts);

    // Keeps the display awake while the app runs: inhibits the desktop's
    // screensaver over D-Bus where a session bus exists, else logs and does
    // nothing.
    static void keepAwake();
};
