/*
 * Builds file addresses from raw path bytes and sends addresses to one process-wide opener, or to
 * the desktop's while that is empty.
 */
#include "platform/SystemViewer.h"

#include <QByteArray>
#include <QDesktopServices>
#include <utility>

namespace {

SystemViewer::Opener& installed() {
    static SystemViewer::Opener opener;
    return opener;
}

}  // namespace

QUrl SystemViewer::fileUrl(const std::filesystem::path& file) {
    // Slashes stay as separators; a lone byte 0xE9 becomes "%E9".
    const QByteArray encoded = QByteArray::fromStdString(file.native()).toPercentEncoding("/");
    QUrl url;
    url.setScheme("file");
    // The default decoded mode would escape each "%" again, as "%25".
    url.setPath(QString::fromLatin1(encoded), QUrl::TolerantMode);
    return url;
}

bool SystemViewer::openUrl(const QUrl& url) {
    if (installed()) return installed()(url);
    return QDesktopServices::openUrl(url);
}

SystemViewer::Opener SystemViewer::install(Opener opener) {
    return std::exchange(installed(), std::move(opener));
}
