/*
 * Shows the live scanner inside a turned container, with a back button and a shutter that hands
 * its click to the scanner.
 */
#include "interfaces/screens/CameraScan.h"

#include "Main.h"
#include "RTScanner.h"
#include "file/Trace.h"
#include "interfaces/widgets/Button.h"
#include "interfaces/widgets/TurnedContainer.h"
#include "statiques/MaterialDesignIcons.h"

CameraScan::CameraScan() {
    Trace::tick("nouveau scanner");
    const QRectF frame = Main::getRectangle(95, 5, 90);
    scanner = new RTScanner(frame.width(), 88, false);
    // A quarter turn clockwise about the frame's point: the picture's top edge
    // lies along the screen's right side.
    turned_ = new TurnedContainer(scanner, frame.topLeft(), 1);
    turned_->setObjectName("cameraPicture");
    // The scanner's own repaint is not relied on: each change redraws the container. qOverload
    // picks the update() that takes no arguments.
    connect(scanner, &RTScanner::changed, turned_, qOverload<>(&QWidget::update));
    add(turned_);

    auto* back = add(
        Main::button_nav(MaterialDesignIcons::keyboard_return.texture(), "Accueil", 15, 20, 88));
    back->setObjectName("back");
    auto* shutter = add(Main::button_action(
        MaterialDesignIcons::check.texture(),
        [this](QWidget* target) { scanner->takePhoto(target); }, 15, 80, 88));
    shutter->setObjectName("shutter");
}

// ScreenRoot::showScreen calls this before deleteLater, so scanner still exists here.
void CameraScan::dispose() {
    scanner->remove();
    scanner->releasePicture();
    BaseScreen::dispose();
}
