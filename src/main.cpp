#include "Main.h"

#include <QApplication>
#include <QStandardPaths>
#include <QWidget>
#include <filesystem>
#include <iostream>

#include "platform/Deployment.h"
#include "platform/SingleInstance.h"

namespace {

// How long a second start waits for the running copy's answer.
constexpr int RAISE_TIMEOUT_MS = 5000;

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName("Orlavine");
    QApplication::setOrganizationName("Orlavine");
    // The config folder is the account: its settings, its store and its lock.
    const QString configFolder =
        QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);

    // One copy per account; a second start brings the running one forward.
    SingleInstance instance(configFolder);
    switch (instance.claim(RAISE_TIMEOUT_MS)) {
        case SingleInstance::Claim::First:
            break;
        case SingleInstance::Claim::Raised:
            return 0;
        case SingleInstance::Claim::Unreachable:
            std::cerr << "Orlavine is already running for " << configFolder.toStdString()
                      << "; its window could not be brought forward\n";
            return 1;
    }

    // Deployment settings: the defaults, overridden by an optional
    // orlavine.json in the app's config folder.
    Deployment::load(std::filesystem::path(configFolder.toStdString()));

    QWidget window;
    window.setWindowTitle("Orlavine");
    QObject::connect(&instance, &SingleInstance::raiseRequested, &window, [&window] {
        window.setWindowState((window.windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
        window.show();
        window.raise();
        window.activateWindow();
    });
    Main entry(&window);
    window.show();
    return app.exec();
}
