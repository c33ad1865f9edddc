/*
 * Shows two pictures; the timer is tied to this screen, so a destroyed screen switches to nothing.
 */
#include "interfaces/screens/Loading.h"

#include <QTimer>

#include "Main.h"
#include "interfaces/ScreenRoot.h"
#include "interfaces/widgets/Quad.h"
#include "statiques/Icones.h"

Loading::Loading() {
    add(Main::image(Icones::logo(), 40, 50, 30));
    add(Main::image(Icones::titre(), 40, 50, 70));
    QTimer::singleShot(1000, this, ScreenRoot::gotoScreen(this, "Accueil"));
}
