#pragma once

#include <string>

// The usage-analytics client: Measurement Protocol hits by HTTP GET.
class Ultracker {
  public:
    // An empty id takes the deployment's tracking id.
    explicit Ultracker(std::string trackingID = "");
    ~Ultracker();

    void sendPageview(const std::string& screen);
    void trackEvent(const std::string& event_category, const std::string& event_action,
                    const std::string& event_label = "", double event_value = -1);

    const std::string& trackingID() const { return trackingID_; }
    const std::string& clientID() const { return clientID_; }

  private:
    std::string trackingID_;
    std::string clientID_;
};
