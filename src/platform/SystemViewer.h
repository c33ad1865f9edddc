#pragma once

#include <QUrl>
#include <filesystem>
#include <functional>

// Hands a web address to the system browser, or a local file to the viewer
// the system pairs with its type. Replaceable, so tests never start one.
class SystemViewer {
  public:
    using Opener = std::function<bool(const QUrl&)>;

    // The file address of a local path, naming its very bytes: a name that is
    // not UTF-8 keeps them percent-encoded instead of a replacement character.
    static QUrl fileUrl(const std::filesystem::path& file);
    // False when the system found nothing to open the address with.
    static bool openUrl(const QUrl& url);
    // Puts `opener` in the system's place (an empty one brings the system
    // back) and returns the one it replaces.
    static Opener install(Opener opener);
};
