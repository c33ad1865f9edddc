/*
 * Gives a screen its panel and group; the panel follows each resize, the group keeps its first
 * size.
 */
#include "interfaces/screens/BaseScreen.h"

#include <cmath>

#include "Main.h"
#include "interfaces/widgets/Panel.h"

BaseScreen::BaseScreen() : panel(Main::panel()), group(new QWidget) {
    group->setParent(panel->content());
    group->setGeometry(0, 0, int(std::lround(Main::_stageWidth)),
                       int(std::lround(Main::_stageHeight)));
    panel->setParent(this);
    resize(group->size());
}

void BaseScreen::addToGroup(QWidget* widget) {
    // setParent leaves the widget hidden, hence the show() after it.
    widget->setParent(group);
    widget->show();
}

void BaseScreen::resizeEvent(QResizeEvent*) {
    panel->setGeometry(rect());
}
