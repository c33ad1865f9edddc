#include "statiques/MaterialDesignIcons.h"

#include <QFont>
#include <QFontDatabase>

#include "file/Trace.h"

void MaterialDesignIcons::registerFont() {
    static const bool registered = [] {
        const int id =
            QFontDatabase::addApplicationFont(":/mdi/fonts/materialdesignicons-webfont.ttf");
        const QStringList families = QFontDatabase::applicationFontFamilies(id);
        if (id < 0 || families.isEmpty()) {
            Trace::out("the icon font could not be registered");
            return false;
        }
        // An alias rather than a renamed copy: the font's licence reserves its
        // own name, so the file is carried unchanged.
        QFont::insertSubstitution(font_name, families.front());
        return true;
    }();
    (void)registered;
}
