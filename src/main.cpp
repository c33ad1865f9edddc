#include "Main.h"

#include <QApplication>
#include <QStandardPaths>
#include <QWidget>
#include <filesystem>

#include "platform/Deployment.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName("Orlavine");
    QApplication::setOrganizationName("Orlavine");
    // Deployment settings: the defaults, overridden by an optional
    // orlavine.json in the app's config folder.
    Deployment::load(std::filesystem::path(
        QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation).toStdString()));

    QWidget window;
    window.setWindowTitle("Orlavine");
    Main entry(&window);
    window.show();
    return app.exec();
}
