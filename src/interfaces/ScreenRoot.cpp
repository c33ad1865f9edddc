/*
 * Keeps one screen on show and swaps it for another. A button's handler runs navigate, which
 * records the move and raises a NavigationEvent; that comes back to onNavigation, which looks the
 * type up in the shown item's events and calls changeTo, with or without the cube. The old screen
 * is deleted and a new one built on each change, so nothing a screen keeps in its own members
 * outlives it. The static handlers work on theRoot, set by the constructor, and do nothing without
 * it.
 */
#include "interfaces/ScreenRoot.h"

#include <QStyleFactory>
#include <QTimer>

#include "file/Trace.h"
#include "interfaces/NavigationEvent.h"
#include "interfaces/screens/BaseScreen.h"
#include "interfaces/screens/CameraScan.h"
#include "interfaces/screens/EditCategories.h"
#include "interfaces/screens/Help.h"
#include "interfaces/screens/Landing.h"
#include "interfaces/screens/Loading.h"
#include "interfaces/screens/Parameters.h"
#include "interfaces/screens/ResizePhoto.h"
#include "interfaces/screens/SavePhoto.h"
#include "interfaces/screens/TraitePhoto.h"
#include "interfaces/widgets/CubeTransition.h"
#include "routeur/Ultracker.h"
#include "statiques/Config.h"

namespace {

ScreenRoot* theRoot = nullptr;
// Held outside the root, so the client stays when one root is destroyed and another made.
std::unique_ptr<Ultracker>& trackerSlot() {
    static std::unique_ptr<Ultracker> tracker;
    return tracker;
}

// The light mobile theme: flat skins in the palette's colours.
const char* THEME = R"(
QPushButton#Button { background: #F5F9FC; border: 1px solid #7FA9C6; border-radius: 8px; }
QPushButton#Button:pressed { background: #D4E6F2; }
QPushButton#Button:disabled { background: #E4EDF3; }
QLabel#PanelTitle { background: #7FA9C6; color: #0C2936; padding: 0 6px; }
QCheckBox::indicator { border: 2px solid #0C2936; border-radius: 4px; background: #F5F9FC; }
QCheckBox::indicator:checked { background: #06AAA6; image: url(:/assets/tick.png); }
)";

}  // namespace

ScreenRoot::ScreenRoot(QWidget* parent) : QWidget(parent) {
    theRoot = this;
    setStyleSheet(THEME);
    tracker();
    addScreen("Loading", screen<Loading>());
    addScreen("Accueil", screen<Landing>());
    addScreen("Camera", screen<CameraScan>());
    addScreen("Help", screen<Help>());
    addScreen("Resize", screen<ResizePhoto>());
    addScreen("Process", screen<TraitePhoto>());
    addScreen("Edit categories", screen<EditCategories>());
    addScreen("Save", screen<SavePhoto>());
    addScreen("OCR Parameters", screen<Parameters>());
    showScreen(navigation_ids_.front());
}

ScreenRoot::~ScreenRoot() {
    // A newer root may already have taken the place; then it stays.
    if (theRoot == this) theRoot = nullptr;
}

ScreenRoot* ScreenRoot::instance() {
    return theRoot;
}

Ultracker* ScreenRoot::tracker() {
    if (!trackerSlot()) trackerSlot() = std::make_unique<Ultracker>();
    return trackerSlot().get();
}

void ScreenRoot::resetForTests() {
    trackerSlot().reset();
    current_screen.reset();
}

void ScreenRoot::addScreen(const QString& id, ScreenClass screenClass) {
    NavigatorItem added{id, std::move(screenClass), {}};
    // Set here only while empty, so the first screen added names it.
    if (!current_screen) current_screen = id.toStdString();
    for (NavigatorItem& earlier : navigation_items_) {
        // Each pair is linked both ways, but no screen to itself: after Loading, Accueil and
        // Camera, the events of Accueil hold Loading and Camera, and a notice of type Accueil
        // raised on it finds nothing.
        earlier.events[id] = id;
        added.events[earlier.id] = earlier.id;
    }
    navigation_ids_.append(id);
    navigation_items_.push_back(std::move(added));
}

// The pointer goes into navigation_items_, so a later addScreen may leave it dangling.
const ScreenRoot::NavigatorItem* ScreenRoot::item(const QString& id) const {
    for (const NavigatorItem& i : navigation_items_)
        if (i.id == id) return &i;
    return nullptr;
}

std::function<void()> ScreenRoot::gotoScreen(QWidget* ctxt, const QString& id) {
    // QPointer turns null once the widget is deleted, and navigate then returns at once.
    QPointer<QWidget> from(ctxt);
    return [from, id] { navigate(from, id); };
}

std::function<void(QWidget*)> ScreenRoot::gotoScreenEvent(const QString& id) {
    return [id](QWidget* target) { navigate(target, id); };
}

void ScreenRoot::navigate(QWidget* from, const QString& id) {
    // A late notice from a screen already left (or gone) is no navigation at all.
    if (!from || !theRoot || theRoot->screenOf(from) != theRoot->current_) return;
    current_screen = id.toStdString();
    tracker()->sendPageview(id.toStdString());
    Config::save_params();
    NavigationEvent::raise(from, id);
}

BaseScreen* ScreenRoot::screenOf(QWidget* widget) const {
    for (QWidget* w = widget; w; w = w->parentWidget())
        if (auto* screen = qobject_cast<BaseScreen*>(w)) return screen;
    return nullptr;
}

void ScreenRoot::onNavigation(BaseScreen* from, const QString& type) {
    if (from != current_) return;  // a screen already left leads nowhere
    const NavigatorItem* shown = item(shownId_);
    if (!shown) return;
    auto target = shown->events.find(type);
    if (target == shown->events.end()) return;
    if (transitionRunning()) {
        // A later notice overwrites an earlier one, so only the last is followed.
        pending_ = target->second;  // taken once the cube has turned
        return;
    }
    changeTo(target->second);
}

void ScreenRoot::showScreen(const QString& id) {
    const NavigatorItem* target = item(id);
    if (!target) return;
    if (current_) {
        current_->dispose();
        current_->hide();
        // Deferred, because the click that led here may still be running inside a button of this
        // screen.
        current_->deleteLater();
    }
    shownId_ = id;
    current_ = target->screenClass();
    current_->setParent(this);
    current_->setGeometry(rect());
    current_->show();
}

bool ScreenRoot::transitionRunning() const {
    return transition_ != nullptr;
}

void ScreenRoot::changeTo(const QString& id) {
    if (transition_ms <= 0 || !isVisible()) {
        showScreen(id);
        return;
    }
    // Has to be grabbed before showScreen replaces the screen, just as the second picture needs
    // the new one in place.
    QImage before = grab().toImage();
    showScreen(id);
    QImage after = current_->grab().toImage();
    transition_ = new CubeTransition(before, after, transition_ms, this);
    transition_->setGeometry(rect());
    connect(transition_, &CubeTransition::finished, this, &ScreenRoot::finishTransition);
    transition_->show();
    transition_->raise();
}

void ScreenRoot::finishTransition() {
    transition_->deleteLater();
    // Cleared before changeTo, which may start the next transition and set it again.
    transition_ = nullptr;
    if (pending_) {
        // Moved to a local because changeTo takes a reference, and reset() destroys the string
        // held in pending_.
        QString next = *pending_;
        pending_.reset();
        changeTo(next);
    }
}

void ScreenRoot::resizeEvent(QResizeEvent*) {
    if (current_) current_->setGeometry(rect());
    if (transition_) transition_->setGeometry(rect());
}
