#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// One connection to the system share chooser. Paths are given relative to the
// device's external storage root, each led by the application's own folder
// (empty on a phone). A phone build offers the files to the apps that take
// them; this desktop build shows them in the desktop's file manager.
class ShareChooser {
  public:
    using StatusHandler = std::function<void(const std::string& status)>;
    using Factory = std::function<std::unique_ptr<ShareChooser>()>;

    virtual ~ShareChooser() = default;

    // Offers the files under `title`. Later, from the event loop, the handler
    // hears "RETURNED" once the user is back in the app, or "ERROR".
    virtual void share(const std::string& title, const std::vector<std::string>& paths) = 0;
    void onStatus(StatusHandler handler) { handler_ = std::move(handler); }
    // No report comes after this; safe to call from within the handler.
    void close();
    bool closed() const { return closed_; }

    // A new connection, from the installed factory or the system's own.
    static std::unique_ptr<ShareChooser> open();
    // Puts `factory` in the system's place (an empty one brings the system
    // back) and returns the one it replaces.
    static Factory install(Factory factory);

    // The file a shared path names on this desktop: the application's folder
    // in front is dropped; what is left is the file's own path, or, for a
    // file of the phone's layout whose "sdcard" piece was dropped, a path
    // under `externalRoot`. The first of the two that exists wins; none when
    // neither does.
    static std::optional<std::filesystem::path> resolve(
        const std::string& shared, const std::string& applicationFolder,
        const std::string& externalRoot = "/sdcard");

  protected:
    // Hands `status` to the handler unless the connection is closed.
    void report(const std::string& status);

  private:
    StatusHandler handler_;
    bool closed_ = false;
};
