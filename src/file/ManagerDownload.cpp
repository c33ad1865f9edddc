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
            fail("no byte received in " + std::to_string(idle_.interval()) + " ms from " +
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
                [this](uint64_t pending) { checkComplete(pending); },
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
        reply_ = network_.get(request);
        // A server that stalls without an error would hold the queue for ever.
        idle_.start();
        connect(reply_, &QNetworkReply::redirected, this, [this] { idle_.start(); });
        connect(reply_, &QNetworkReply::metaDataChanged, this, [this] { idle_.start(); });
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

    void takeBytes() {
        // The body of an error answer is not the file asked for.
        if (over_ || !successful()) return;
        const QByteArray bytes = reply_->readAll();
        if (bytes.isEmpty()) return;
        idle_.start();
        writer_->write(std::vector<uint8_t>(bytes.begin(), bytes.end()));
        received_ += uint32_t(bytes.size());
        onProgress_(received_);
    }

    void streamEnded() {
        if (over_) return;
        if (reply_->error() != QNetworkReply::NoError)
            return fail(reply_->errorString().toStdString());
        if (!successful())
            return fail("HTTP status " + std::to_string(status()) + " for " +
                        reply_->url().toString().toStdString());
        takeBytes();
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
        ended_ = true;
        checkComplete(writer_->pending());
    }

    void checkComplete(uint64_t pending) {
        if (over_ || !ended_ || pending != 0) return;
        // On the disk before the caller renames it into place.
        const std::string error = writer_->closeOnDisk();
        if (!error.empty()) return fail(error);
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
    uint32_t received_ = 0;
    bool ended_ = false;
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
