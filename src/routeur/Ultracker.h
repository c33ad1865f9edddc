#pragma once

#include <QString>
#include <functional>
#include <memory>
#include <string>

class KeyValueStore;
class QNetworkAccessManager;
class QNetworkReply;

// The usage-analytics client: Measurement Protocol v1 hits by HTTP GET, one
// request per hit, nothing queued, retried or kept. Its client identifier
// lives in the key-value store "_ga", so it stays the same across runs.
// Nothing it does throws or reports to the caller: every step goes to the
// debug log.
class Ultracker {
  public:
    using StoreOpener = std::function<std::unique_ptr<KeyValueStore>(const QString& name)>;

    // An empty id takes the deployment's tracking id. Tests hand in their own
    // store; the app uses the platform's.
    explicit Ultracker(std::string trackingID = "", StoreOpener openStore = {});
    ~Ultracker();
    Ultracker(const Ultracker&) = delete;
    Ultracker& operator=(const Ultracker&) = delete;

    void sendPageview(const std::string& screen);
    // A label of "" and a negative value leave their fields out.
    void trackEvent(const std::string& event_category, const std::string& event_action,
                    const std::string& event_label = "", double event_value = -1);

    const std::string& trackingID() const { return trackingID_; }
    const std::string& clientID() const { return clientID_; }

    // Every step is logged; the design keeps the switch, always on.
    static constexpr bool debugTracker = true;

  private:
    void obtainClientID(const StoreOpener& openStore);
    void send(const std::string& fields);
    void onFinished(QNetworkReply* reply);

    std::string trackingID_;
    std::string clientID_;
    // Kept for the run: a write that waits for consent reports through it later.
    std::unique_ptr<KeyValueStore> store_;
    std::unique_ptr<QNetworkAccessManager> network_;
};
