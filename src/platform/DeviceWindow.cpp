/*
 * Reports how large the app's window may be and asks the desktop not to blank the screen. Both
 * size queries look first at the facts set through override and only then at the primary screen.
 * Those facts sit in one process-wide optional, so they apply to every later query until an empty
 * size clears them.
 */
#include "platform/DeviceWindow.h"

#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusReply>
#include <QGuiApplication>
#include <QScreen>
#include <optional>

#include "file/Trace.h"

namespace {

std::optional<DeviceWindow::Facts>& overridden() {
    static std::optional<DeviceWindow::Facts> facts;
    return facts;
}

QRect screenAvailable() {
    QScreen* screen = QGuiApplication::primaryScreen();
    // With no screen attached, a 540x960 area keeps the size arithmetic working.
    return screen ? screen->availableGeometry() : QRect(0, 0, 540, 960);
}

}  // namespace

QSize DeviceWindow::fullScreenSize(QSize wanted) {
    if (overridden()) return overridden()->fullScreen;
    if (wanted.isEmpty()) wanted = QSize(540, 960);
    QSize room = screenAvailable().size();
    if (wanted.width() <= room.width() && wanted.height() <= room.height()) return wanted;
    // The proportions are kept: 540x960 on a 1366x768 area becomes 432x768.
    return wanted.scaled(room, Qt::KeepAspectRatio);
}

QRect DeviceWindow::visibleBounds() {
    if (overridden()) return overridden()->visibleBounds;
    // The screen is not read while an override is in force, so test facts never end up in this
    // cached value.
    static const QRect bounds = screenAvailable();
    return bounds;
}

void DeviceWindow::override(const Facts& facts) {
    if (facts.fullScreen.isEmpty())
        overridden().reset();
    else
        overridden() = facts;
}

void DeviceWindow::keepAwake() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        Trace::out("keep-awake: no session bus, the screensaver is left alone");
        return;
    }
    QDBusInterface saver("org.freedesktop.ScreenSaver", "/org/freedesktop/ScreenSaver",
                         "org.freedesktop.ScreenSaver", bus);
    // The call blocks until the screensaver service replies or the call fails; a failure is only
    // logged, and the app carries on.
    QDBusReply<uint> cookie = saver.call("Inhibit", "Orlavine", "Scanning documents");
    if (!cookie.isValid())
        Trace::out("keep-awake: screensaver not inhibited: " +
                   cookie.error().message().toStdString());
}
