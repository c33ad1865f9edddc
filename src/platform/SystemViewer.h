#pragma once

#include <QUrl>
#include <functional>

// Hands a web address to the system browser, or a local file to the viewer
// the system pairs with its type. Replaceable, so tests never start one.
class SystemViewer {
  public:
    using Opener = std::function<bool(const QUrl&)>;

    // False when the system found nothing to open the address with.
    static bool openUrl(const QUrl& url);
    // Puts `opener` in the system's place (an empty one brings the system
    // back) and returns the one it replaces.
    static Opener install(Opener opener);
};
