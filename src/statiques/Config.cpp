#include "statiques/Config.h"

#include <QtGlobal>

#include "platform/Deployment.h"

std::string Config::SAVE_PATH() {
#ifdef Q_OS_ANDROID
    return "/sdcard/Scanned";
#else
    return Deployment::current().save_root;
#endif
}
