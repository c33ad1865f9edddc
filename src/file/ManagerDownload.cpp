#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QObject>
#include <QThread>
#include <QTimer>
#include <QUrl>
#include <filesystem>
#include <memory>
#include <stdexcept>

#include "file/AsyncFileWriter.h"
#include "file/Manager.h"
#include "file/Trace.h"

namespace {

// A transfer that brings less than this in the inactivity limit counts as
// stalled: a server that trickles a byte now and then would hold the queue.
constexpr uint64_t STALL_BYTES = 1024;

// One download: its HTTP stream, its file stream, the bytes received and
// whether the stream has ended. It lives on the calling thread and deletes
// itself once it has completed or failed.
class Download : public QObject {
  public:
    Download(std::function<void()> onComplete, std::function<void(const std::string&)> onError,
             std::function<void(uint32_t)> onProgress, QObject* parent)
        : QObject(parent),
          onComplete_(std::move(onComplete)),
          onError_(std::move(onError)),
          onProgress_(std::move(onProgress)) {
        // Found by tests, which wait for it to be gone before they conclude.
        setObjectName(OBJECT_NAME);
        idle_.setSingleShot(true);
        idle_.setInterval(Manager::download_inactivity_limit);
        connect(&idle_, &QTimer::timeout, this, [this] {
            fail("under " + std::to_string(STALL_BYTES) + " bytes received in " +
                 std::to_string(idle_.interval()) + " ms from " +
                 reply_->url().toString().toStdString());
        });
    }

    static constexpr const char* OBJECT_NAME = "orlavine-download";

    ~Download() override {
        // No notice of the writer may arrive once this object is going.
        writer_.reset();
    }

    void start(const std::string& url, const std::filesystem::path& target) {
        try {
            writer_ = std::make_unique<AsyncFileWriter>(
                target,
                [this](AsyncFileWriter::Task task) {
                    QMetaObject::invokeMethod(this, std::move(task), Qt::QueuedConnection);
                },
                [this](uint64_t pending) { written(pending); },
                [this](const std::string& error) { fail(error); });
        } catch (const std::exception& error) {
            // Reported like every other failure: later, on the event loop.
            QMetaObject::invokeMethod(
                this, [this, text = std::string(error.what())] { fail(text); },
                Qt::QueuedConnection);
            return;
        }
        QNetworkRequest request(QUrl(QString::fromStdString(url)));
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                             QNetworkRequest::NoLessSafeRedirectPolicy);
        // The read buffer bounds only HTTP/1.1 transfers; over HTTP/2 the
        // client takes in whatever the server sends, however slow the disk.
        request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
        reply_ = network_.get(request);
        reply_->setReadBufferSize(qint64(Manager::download_read_buffer));
        startStallWindow();
        connect(reply_, &QNetworkReply::redirected, this, [this] { startStallWindow(); });
        connect(reply_, &QNetworkReply::metaDataChanged, this, [this] { startStallWindow(); });
        connect(reply_, &QNetworkReply::readyRead, this, [this] { takeBytes(); });
        connect(reply_, &QNetworkReply::finished, this, [this] { streamEnded(); });
    }

  private:
    // The HTTP status of the final answer, or 0 when the scheme has none.
    int status() const {
        return reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    }
    bool successful() const {
        const int code = status();
        return code == 0 || (code >= 200 && code < 300);
    }

    void startStallWindow() {
        windowStart_ = received_;
        idle_.start();
    }

    // Takes what the stream holds, unless the disk is behind: the bytes then
    // wait in the stream's bounded buffer and the network is not read.
    void takeBytes(bool evenIfBehind = false) {
        // The body of an error answer is not the file asked for.
        if (over_ || !successful()) return;
        const bool behind = !evenIfBehind && writer_->pending() >= Manager::download_backlog_limit;
        if (behind != waitingForDisk_) {
            waitingForDisk_ = behind;
            // Time spent waiting for the disk is not the server's.
            if (behind)
                idle_.stop();
            else
                startStallWindow();
        }
        if (behind) return;
        const qint64 available = reply_->bytesAvailable();
        if (available <= 0) return;
        std::vector<uint8_t> bytes(static_cast<std::size_t>(available));
        const qint64 got = reply_->read(reinterpret_cast<char*>(bytes.data()), available);
        if (got <= 0) return;
        bytes.resize(std::size_t(got));
        writer_->write(std::move(bytes));
        received_ += uint64_t(got);
        if (received_ - windowStart_ >= STALL_BYTES) startStallWindow();
        // The running total keeps its 32-bit form; only the count is wider.
        onProgress_(uint32_t(received_));
    }

    void written(uint64_t pending) {
        if (waitingForDisk_ && pending < Manager::download_backlog_limit) takeBytes();
    }

    void streamEnded() {
        if (over_) return;
        if (reply_->error() != QNetworkReply::NoError)
            return fail(reply_->errorString().toStdString());
        if (!successful())
            return fail("HTTP status " + std::to_string(status()) + " for " +
                        reply_->url().toString().toStdString());
        // What is left is at most the stream's buffer.
        takeBytes(true);
        idle_.stop();
        // No language file is empty, and a body cut short without a notice
        // from the transport is no file either.
        if (received_ == 0)
            return fail("empty body from " + reply_->url().toString().toStdString());
        const QVariant announced = reply_->header(QNetworkRequest::ContentLengthHeader);
        const bool decoded = !reply_->rawHeader("Content-Encoding").isEmpty() &&
                             reply_->rawHeader("Content-Encoding") != "identity";
        if (announced.isValid() && !decoded && received_ < announced.toULongLong())
            return fail("body of " + std::to_string(received_) + " bytes of the " +
                        announced.toString().toStdString() + " announced");
        // Complete once every byte is written and the file is on the disk,
        // before the caller renames it into place.
        writer_->finish([this](const std::string& error) {
            if (!error.empty()) return fail(error);
            complete();
        });
    }

    void complete() {
        if (over_) return;
        over_ = true;
        reply_->close();
        deleteLater();
        onComplete_();
    }

    void fail(const std::string& error) {
        if (over_) return;
        over_ = true;
        idle_.stop();
        if (writer_) writer_->close();
        if (reply_) reply_->abort();
        deleteLater();
        onError_(error);
    }

    std::function<void()> onComplete_;
    std::function<void(const std::string&)> onError_;
    std::function<void(uint32_t)> onProgress_;
    QNetworkAccessManager network_;
    QTimer idle_;
    QNetworkReply* reply_ = nullptr;  // a child of network_
    std::unique_ptr<AsyncFileWriter> writer_;
    uint64_t received_ = 0;
    // The count when the current stall window began.
    uint64_t windowStart_ = 0;
    bool waitingForDisk_ = false;
    bool over_ = false;
};

}  // namespace

void Manager::download_file(const std::string& url, const std::string& save_path,
                            std::function<void()> onComplete, bool /*overwrite: always*/,
                            std::function<void(const std::string&)> onError,
                            std::function<void(uint32_t)> onProgress) {
    if (!std::filesystem::path(save_path).is_absolute())
        throw std::invalid_argument("download_file: save_path is not an absolute path: \"" +
                                    save_path + "\"");
    if (!onComplete) onComplete = [] {};
    if (!onError) onError = [](const std::string& error) { Trace::out(error); };
    if (!onProgress) onProgress = [](uint32_t) {};
    // Owned by the application where it runs on its thread, so a download
    // still going at exit is cleaned up; otherwise it deletes itself when over.
    QObject* owner = QCoreApplication::instance();
    if (owner && owner->thread() != QThread::currentThread()) owner = nullptr;
    auto* download =
        new Download(std::move(onComplete), std::move(onError), std::move(onProgress), owner);
    download->start(url, std::filesystem::path(save_path));
}
