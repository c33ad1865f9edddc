#pragma once

#include <string>

// The settings store. SAVE_PATH is "/sdcard/Scanned" on a phone; on a desktop
// system it is the deployment's save_root.
class Config {
public:
    static std::string SAVE_PATH();
};
