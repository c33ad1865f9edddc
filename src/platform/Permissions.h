#pragma once

#include <QObject>
#include <functional>
#include <string>

// The runtime-permission service, as a phone offers it: a state query per
// source and a request whose answer comes later, from the event loop. The
// desktop has no such service, so the answers come from the deployment
// settings (granted by default); a request answered "granted" is remembered
// for the rest of the run, as a phone remembers it. Interface thread only.
class Permissions {
  public:
    static inline const std::string STORAGE = "onStoragePermissionState";
    static inline const std::string CAMERA = "onCameraPermissionState";
    // The state answers that mean "not granted"; any other one is granted.
    static constexpr int NOT_DETERMINED = 2;
    static constexpr int DENIED = 3;
    // The one request answer that means "granted".
    static constexpr int GRANTED = 1;

    using Callback = std::function<void(int state)>;

    // The source's state. An unknown source, or a setting that is not a
    // whole number, raises std::invalid_argument.
    int permissionState(const std::string& source) const;
    // Asks for the source's permission. The callback hears the answer from
    // the event loop, never during this call, and not at all once `context`
    // (when given) is gone. An unknown source raises std::invalid_argument at once.
    void requestPermission(const std::string& source, QObject* context, Callback callback);

    // Forgets the grants of this run (tests).
    static void resetForTests();
};
