#pragma once

#include <QLabel>
#include <QPointF>
#include <cstdlib>
#include <optional>
#include <string>

#include "Main.h"
#include "interfaces/widgets/Button.h"
#include "statiques/Traduction.h"
#include "statiques/Traductions.h"

// Puts the device in a locale for one case, starting in English as a fresh run
// would, and gives the runner's locale back afterwards.
class DeviceLocale {
  public:
    explicit DeviceLocale(const char* locale) {
        if (const char* value = std::getenv("LC_ALL")) saved_ = value;
        Traductions::langue = "en";
        Traduction::langue = "en";
        setenv("LC_ALL", locale, 1);
    }
    ~DeviceLocale() {
        if (saved_)
            setenv("LC_ALL", saved_->c_str(), 1);
        else
            unsetenv("LC_ALL");
        Traductions::langue = "en";
        Traduction::langue = "en";
    }
    DeviceLocale(const DeviceLocale&) = delete;
    DeviceLocale& operator=(const DeviceLocale&) = delete;

  private:
    std::optional<std::string> saved_;
};

// The screen's button centred on the point, in percent of the usable screen.
inline Button* buttonAt(QWidget* screen, double x, double y) {
    const QPointF centre = Main::getRectangle(x, y).topLeft();
    for (Button* button : screen->findChildren<Button*>())
        if ((Main::realGeometry(button).center() - centre).manhattanLength() < 1e-6) return button;
    return nullptr;
}

// The screen's label whose box has its top-left corner on the point.
inline QLabel* labelAt(QWidget* screen, double x, double y) {
    const QPointF corner = Main::getRectangle(x, y).topLeft();
    for (QLabel* label : screen->findChildren<QLabel*>())
        if ((Main::realGeometry(label).topLeft() - corner).manhattanLength() < 1e-6) return label;
    return nullptr;
}
