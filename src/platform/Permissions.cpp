/*
 * Plays the part of a phone's permission service with answers taken from the deployment settings.
 * A request reads its answer at once but delivers it through a zero-delay timer, and a grant goes
 * into a process-wide set. State queries look in that set before the configured state, so a grant
 * shows in every Permissions object.
 */
#include "platform/Permissions.h"

#include <QPointer>
#include <QTimer>
#include <set>
#include <stdexcept>

#include "platform/Deployment.h"

namespace {

std::set<std::string>& grantedThisRun() {
    static std::set<std::string> granted;
    return granted;
}

struct SourceSettings {
    std::string state;
    std::string request;
};

SourceSettings settingsOf(const std::string& source) {
    const DeploymentSettings settings = Deployment::current();
    if (source == Permissions::STORAGE)
        return {settings.permission_storage_state, settings.permission_storage_request};
    if (source == Permissions::CAMERA)
        return {settings.permission_camera_state, settings.permission_camera_request};
    // Both public calls come through here first, so a misspelt source fails at once, whatever was
    // granted before.
    throw std::invalid_argument("unknown permission source \"" + source + "\"");
}

int wholeNumber(const std::string& text, const std::string& source) {
    std::size_t used = 0;
    int value = 0;
    try {
        value = std::stoi(text, &used);
    } catch (const std::exception&) {
        used = 0;
    }
    // The whole text must be used: "12x" stops after 2 of 3 characters and is refused, as are
    // empty text and numbers too large for an int.
    if (used == 0 || used != text.size())
        throw std::invalid_argument("permission answer \"" + text + "\" for " + source +
                                    " is not a whole number");
    return value;
}

}  // namespace

int Permissions::permissionState(const std::string& source) const {
    const SourceSettings settings = settingsOf(source);
    // 0 is neither NOT_DETERMINED nor DENIED, so callers read it as granted.
    if (grantedThisRun().count(source)) return 0;
    return wholeNumber(settings.state, source);
}

void Permissions::requestPermission(const std::string& source, QObject* context,
                                    Callback callback) {
    const SourceSettings settings = settingsOf(source);
    // An answer that is not a number is a refusal: a request never fails.
    int answer = 0;
    try {
        answer = wholeNumber(settings.request, source);
    } catch (const std::invalid_argument&) {
        answer = 0;
    }
    // The system keeps a grant even when the asker is gone before the answer.
    QPointer<QObject> asker(context);
    // Tells a caller that gave no context from one whose context has died, since the pointer is
    // null in both cases.
    const bool guarded = context != nullptr;
    QTimer::singleShot(0, [source, answer, asker, guarded, callback = std::move(callback)] {
        // Recorded before the callback runs, so a state query made inside it already sees the
        // grant.
        if (answer == GRANTED) grantedThisRun().insert(source);
        if (callback && (!guarded || asker)) callback(answer);
    });
}

void Permissions::resetForTests() {
    grantedThisRun().clear();
}
