#include "routeur/Ultracker.h"

#include "file/Trace.h"
#include "platform/Deployment.h"

Ultracker::Ultracker(std::string trackingID)
    : trackingID_(trackingID.empty() ? Deployment::current().tracking_id : std::move(trackingID)) {}

Ultracker::~Ultracker() = default;

void Ultracker::sendPageview(const std::string& screen) {
    Trace::out("sendPageview() " + screen);
}

void Ultracker::trackEvent(const std::string& event_category, const std::string& event_action,
                           const std::string& event_label, double) {
    Trace::out("trackEvent() " + event_category + " " + event_action + " " + event_label);
}
