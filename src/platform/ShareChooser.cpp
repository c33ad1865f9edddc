/*
 * Shows shared files in the desktop's file manager and reports the outcome to one status handler.
 * share first turns every path into an existing file, then asks the file manager over D-Bus to
 * show them; if that is impossible or fails, it opens their folders instead. Each outcome reaches
 * the handler through report, from the event loop, so a caller may set its handler just after
 * calling share. open hands out this desktop version unless a factory has been installed.
 */
#include "platform/ShareChooser.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QUrl>
#include <set>
#include <utility>

#include "platform/Device.h"
#include "platform/SystemViewer.h"

// The freedesktop file manager interface is used when the app is linked with
// Qt's D-Bus module; without it, or when no file manager answers, the
// folders of the files are opened instead.
#if defined(QT_DBUS_LIB)
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#endif

namespace fs = std::filesystem;

namespace {

class DesktopShareChooser : public ShareChooser {
  public:
    // A desktop file manager has no title line, so the title goes unused.
    void share(const std::string& /*title*/, const std::vector<std::string>& paths) override {
        std::vector<fs::path> files;
        for (const auto& path : paths) {
            auto file = resolve(path, Device::applicationDirectory());
            // One path that cannot be resolved fails the whole share; the shorter list is caught
            // by the size comparison below.
            if (!file) break;
            files.push_back(*file);
        }
        if (files.empty() || files.size() != paths.size()) {
            later([this] { report("ERROR"); });
            return;
        }
        showInFileManager(files);
    }

  private:
    void showInFileManager(const std::vector<fs::path>& files) {
#if defined(QT_DBUS_LIB)
        QDBusConnection bus = QDBusConnection::sessionBus();
        if (bus.isConnected()) {
            QStringList uris;
            for (const auto& file : files)
                uris << SystemViewer::fileUrl(file).toString(QUrl::FullyEncoded);
            QDBusMessage call = QDBusMessage::createMethodCall(
                "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
                "org.freedesktop.FileManager1", "ShowItems");
            // ShowItems takes the file addresses and a startup id, which is left empty.
            call << uris << QString();
            // The call does not block the interface; the watcher delivers the reply, or the error
            // when no file manager answers.
            auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), &context_);
            QObject::connect(watcher, &QDBusPendingCallWatcher::finished, &context_,
                             [this, files](QDBusPendingCallWatcher* reply) {
                                 // The watcher is still emitting its signal here, so it is deleted
                                 // later, and this is arranged before a handler gets to run.
                                 reply->deleteLater();
                                 if (reply->isError()) {
                                     openFolders(files);
                                 } else {
                                     report("RETURNED");
                                 }
                             });
            return;
        }
#endif
        // Reached when there is no session bus or no D-Bus support; the detour through the event
        // loop keeps the report out of share().
        later([this, files] { openFolders(files); });
    }

    void openFolders(const std::vector<fs::path>& files) {
        std::set<fs::path> folders;
        bool opened = true;
        for (const auto& file : files) {
            // Files in the same folder open it once: /a/x.pdf, /a/y.pdf and /b/z.pdf open /a and
            // /b.
            if (folders.insert(file.parent_path()).second) {
                // openUrl stands on the left of && so that the remaining folders are still opened
                // after one has failed.
                opened = SystemViewer::openUrl(SystemViewer::fileUrl(file.parent_path())) && opened;
            }
        }
        report(opened ? "RETURNED" : "ERROR");
    }

    // Reports come from the event loop, never from inside share().
    void later(std::function<void()> step) {
        QTimer::singleShot(0, &context_, std::move(step));
    }

    // Owns the pending reply and timers, so none outlives the connection.
    QObject context_;
};

ShareChooser::Factory& installed() {
    static ShareChooser::Factory factory;
    return factory;
}

}  // namespace

// An answer still on its way may arrive after this; report then drops it.
void ShareChooser::close() {
    closed_ = true;
    handler_ = nullptr;
}

void ShareChooser::report(const std::string& status) {
    if (closed_ || !handler_) return;
    // A copy, since the handler may close the connection and drop itself.
    StatusHandler handler = handler_;
    handler(status);
}

std::unique_ptr<ShareChooser> ShareChooser::open() {
    if (installed()) return installed()();
    return std::make_unique<DesktopShareChooser>();
}

ShareChooser::Factory ShareChooser::install(Factory factory) {
    // Returning the old factory lets a caller put it back when it is done.
    return std::exchange(installed(), std::move(factory));
}

std::optional<fs::path> ShareChooser::resolve(const std::string& shared,
                                              const std::string& applicationFolder,
                                              const std::string& externalRoot) {
    std::string rest = shared;
    // The slash test keeps a folder "/opt/app" from matching "/opt/app2/x.pdf", and the length
    // test makes that index valid. "/opt/app/home/a.pdf" becomes "/home/a.pdf", slash included.
    if (!applicationFolder.empty() && shared.size() > applicationFolder.size() &&
        shared.starts_with(applicationFolder) && shared[applicationFolder.size()] == '/') {
        rest = shared.substr(applicationFolder.size());
    }
    if (!rest.starts_with('/')) return std::nullopt;
    // That example is tried as "/home/a.pdf" and then "/sdcard/home/a.pdf". The texts are joined
    // as strings because joining paths with an absolute right-hand side would discard the root.
    for (const fs::path& candidate : {fs::path(rest), fs::path(externalRoot + rest)}) {
        std::error_code error;
        // A lookup that fails, for instance on an unreadable folder, counts as not existing and
        // does not throw.
        if (fs::exists(candidate, error)) return candidate.lexically_normal();
    }
    return std::nullopt;
}
