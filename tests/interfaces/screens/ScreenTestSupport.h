#pragma once

#include <cstdlib>
#include <optional>
#include <string>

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
