/*
 * Climbs the parent chain to the nearest BaseScreen and passes it to ScreenRoot; without a screen
 * or a root, nothing happens.
 */
#include "interfaces/NavigationEvent.h"

#include <QWidget>

#include "interfaces/ScreenRoot.h"
#include "interfaces/screens/BaseScreen.h"

void NavigationEvent::raise(QWidget* from, const QString& type) {
    for (QWidget* w = from; w; w = w->parentWidget()) {
        if (auto* screen = qobject_cast<BaseScreen*>(w)) {
            if (auto* root = ScreenRoot::instance()) root->onNavigation(screen, type);
            return;
        }
    }
}
