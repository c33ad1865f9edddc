#include "platform/SystemViewer.h"

#include <QDesktopServices>
#include <utility>

namespace {

SystemViewer::Opener& installed() {
    static SystemViewer::Opener opener;
    return opener;
}

}  // namespace

bool SystemViewer::openUrl(const QUrl& url) {
    if (installed()) return installed()(url);
    return QDesktopServices::openUrl(url);
}

SystemViewer::Opener SystemViewer::install(Opener opener) {
    return std::exchange(installed(), std::move(opener));
}
