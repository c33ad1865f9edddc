#include "routeur/Ultracker.h"

#include <QByteArray>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QUrl>
#include <array>
#include <charconv>
#include <cstdint>
#include <exception>

#include "file/Trace.h"
#include "platform/Deployment.h"
#include "platform/KeyValueStore.h"
#include "statiques/Config.h"

namespace {

const QString STORE_NAME = "_ga";
const QString CLIENT_ID_FIELD = "clientid";
constexpr qint64 STORE_RESERVE_BYTES = 1024;
// A hit that hangs is dropped rather than kept alive for the rest of the run.
constexpr int TRANSFER_TIMEOUT_MS = 30000;

void logLine(const std::string& line) {
    if (Ultracker::debugTracker) Trace::out(line);
}

// UTF-8 bytes as %XX, upper-case digits, all but letters, digits and - _ . ! ~ * ' ( ).
std::string encoded(const std::string& text) {
    return QByteArray::fromStdString(text).toPercentEncoding("!*'()").toStdString();
}

// The shortest decimal form that reads back as the same number: 0, 3, 2.5.
std::string decimal(double value) {
    std::array<char, 32> buffer{};
    const auto end = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value).ptr;
    return std::string(buffer.data(), end);
}

// A version-4 UUID (RFC 4122) from the system's cryptographic random source.
std::string newClientID() {
    std::array<quint32, 4> words{};
    QRandomGenerator::system()->generate(words.begin(), words.end());
    std::array<uint8_t, 16> bytes{};
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = uint8_t(words[i / 4] >> (8 * (i % 4)));
    bytes[6] = (bytes[6] & 0x0F) | 0x40;
    bytes[8] = (bytes[8] & 0x3F) | 0x80;
    static constexpr char HEX[] = "0123456789abcdef";
    std::string id;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10) id += '-';
        id += HEX[bytes[i] >> 4];
        id += HEX[bytes[i] & 0x0F];
    }
    return id;
}

// Only the form newClientID() writes is taken back: a damaged store could
// otherwise break, or add to, the fields of every hit.
bool isClientID(const QString& text) {
    static const QRegularExpression form(QRegularExpression::anchoredPattern(
        "[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}"));
    return form.match(text).hasMatch();
}

std::string joined(std::initializer_list<std::string> fields) {
    std::string out;
    for (const std::string& field : fields) {
        if (field.empty()) continue;
        if (!out.empty()) out += '&';
        out += field;
    }
    return out;
}

// Qt reports an answer's own 4xx or 5xx status as an error too; only a failure
// of the connection or of the protocol means the answer was not taken in whole.
bool brokenOff(QNetworkReply::NetworkError error) {
    return (error > QNetworkReply::NoError && error < QNetworkReply::ProxyConnectionRefusedError) ||
           error == QNetworkReply::ProtocolFailure;
}

}  // namespace

Ultracker::Ultracker(std::string trackingID, StoreOpener openStore)
    : trackingID_(trackingID.empty() ? Deployment::current().tracking_id : std::move(trackingID)),
      network_(std::make_unique<QNetworkAccessManager>()) {
    logLine("Ultracker: analytics client starting");
    logLine("trackingID = " + trackingID_);
    logLine("obtain the Client ID");
    obtainClientID(openStore ? openStore : StoreOpener(KeyValueStore::open));
    logLine("clientID = " + clientID_);
}

Ultracker::~Ultracker() {
    // Requests still in flight are lost; their notices must not reach a
    // client that is going away.
    for (QNetworkReply* reply : network_->findChildren<QNetworkReply*>())
        reply->disconnect();
}

void Ultracker::obtainClientID(const StoreOpener& openStore) {
    logLine("opening the key-value store " + STORE_NAME.toStdString());
    store_ = openStore(STORE_NAME);
    const QString stored = store_->value(CLIENT_ID_FIELD);
    if (isClientID(stored)) {
        clientID_ = stored.toStdString();
        logLine("Client ID found in the store " + STORE_NAME.toStdString() + ", restored");
        return;
    }
    logLine("CID not found, generate Client ID");
    clientID_ = newClientID();
    logLine("saving the Client ID into the store " + STORE_NAME.toStdString());
    store_->setValue(CLIENT_ID_FIELD, QString::fromStdString(clientID_));
    const KeyValueStore::FlushResult written = store_->flush(STORE_RESERVE_BYTES);
    switch (written.status) {
        case KeyValueStore::Flush::Done:
            logLine("Value flushed to disk");
            break;
        case KeyValueStore::Flush::Pending:
            logLine("Requesting permission to save object...");
            QObject::connect(
                store_.get(), &KeyValueStore::flushStatus, store_.get(),
                [](bool granted) {
                    logLine("User closed permission dialog...");
                    logLine(granted ? "User granted permission, value saved"
                                    : "User denied permission, value not saved");
                },
                Qt::SingleShotConnection);
            break;
        case KeyValueStore::Flush::Failed:
            logLine("the store " + STORE_NAME.toStdString() +
                    " was not written: " + written.error.toStdString());
            break;
    }
}

void Ultracker::sendPageview(const std::string& screen) {
    logLine("sendPageview()");
    send(joined({"v=1", "tid=" + trackingID_, "cid=" + clientID_,
                 std::string("an=Orlavine") + (Config::PRO_VERSION ? "PRO" : "FREE"),
                 "t=screenview", "av=" + Config::VERSION, "aid=" + encoded(Config::PLATFORM),
                 "cd=" + encoded(screen)}));
}

void Ultracker::trackEvent(const std::string& event_category, const std::string& event_action,
                           const std::string& event_label, double event_value) {
    logLine("trackEvent()");
    send(joined({"v=1", "tid=" + trackingID_, "cid=" + clientID_, "t=event",
                 "ec=" + encoded(event_category), "ea=" + encoded(event_action),
                 event_label.empty() ? "" : "el=" + encoded(event_label),
                 event_value >= 0 ? "ev=" + decimal(event_value) : ""}));
}

void Ultracker::send(const std::string& fields) {
    const std::string address = Deployment::current().collect_url + "?" + fields;
    logLine("request is: " + address);
    logLine("Loader send request");
    const QUrl url = QUrl::fromEncoded(QByteArray::fromStdString(address), QUrl::StrictMode);
    if (!url.isValid() || !network_->supportedSchemes().contains(url.scheme())) {
        const QString why =
            url.isValid() ? "unsupported scheme \"" + url.scheme() + "\"" : url.errorString();
        logLine("unable to load requested page: " + why.toStdString());
        return;
    }
    QNetworkRequest request(url);
    request.setTransferTimeout(TRANSFER_TIMEOUT_MS);
    QNetworkReply* reply = network_->get(request);
    QObject::connect(reply, &QNetworkReply::finished, reply, [this, reply] { onFinished(reply); });
}

void Ultracker::onFinished(QNetworkReply* reply) {
    // The client stops listening to this request whatever happened to it.
    reply->deleteLater();
    try {
        const auto ioError = [reply] {
            logLine("onLoaderIOError()");
            logLine(reply->errorString().toStdString());
        };
        const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        if (!status.isValid()) return ioError();
        logLine("onLoaderHTTPStatus()");
        logLine("status: " + std::to_string(status.toInt()));
        logLine(status.toInt() == 200 ? "the request was accepted"
                                      : "the request was not accepted");
        // The body is not used, but it is measured: with a 4xx or 5xx status Qt may
        // report the status alone although the connection broke off inside the body.
        const qint64 received = reply->readAll().size();
        const QVariant announced = reply->header(QNetworkRequest::ContentLengthHeader);
        const bool cutShort = announced.isValid() && received < announced.toLongLong();
        if (brokenOff(reply->error()) || cutShort) return ioError();
        logLine("onLoaderComplete()");
        logLine("done");
    } catch (const std::exception& error) {
        logLine("onLoaderUncaughtError()");
        logLine(error.what());
    }
}
