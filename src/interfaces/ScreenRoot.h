#pragma once

#include <QImage>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "interfaces/screens/BaseScreen.h"
class CubeTransition;
class Ultracker;

// The root of the display tree: the navigator of the app's nine screens, the
// one analytics client, and the two navigation handlers through which every
// change of screen goes.
class ScreenRoot : public QWidget {
    Q_OBJECT
  public:
    using ScreenClass = std::function<BaseScreen*()>;

    template <class Screen>
    static ScreenClass screen() {
        return [] { return new Screen; };
    }

    // One navigator item: a screen class and the notice types it maps to screens.
    struct NavigatorItem {
        QString id;
        ScreenClass screenClass;
        std::map<QString, QString> events;
    };

    explicit ScreenRoot(QWidget* parent = nullptr);
    ~ScreenRoot() override;

    static ScreenRoot* instance();

    static std::function<void()> gotoScreen(QWidget* ctxt, const QString& id);
    static std::function<void(QWidget* target)> gotoScreenEvent(const QString& id);

    static inline std::optional<std::string> current_screen;
    static Ultracker* tracker();
    // The cube transition's length; tests may shorten it to 0 (no transition).
    static inline int transition_ms = 1000;

    void addScreen(const QString& id, ScreenClass screenClass);
    const QStringList& navigation_ids() const { return navigation_ids_; }
    const std::vector<NavigatorItem>& navigation_items() const { return navigation_items_; }

    // The screen on show, and the identifier it was shown under.
    BaseScreen* currentScreen() const { return current_; }
    QString shownId() const { return shownId_; }
    bool transitionRunning() const;

    // Shows a screen without a navigation (no screen view, no settings write),
    // as the first screen is shown; tests use it to start on any screen.
    void showScreen(const QString& id);

    // A navigation notice that reached the screen `from`.
    void onNavigation(BaseScreen* from, const QString& type);

    // Drops the analytics client so the next use makes a new one (tests).
    static void resetForTests();

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    static void navigate(QWidget* from, const QString& id);
    void changeTo(const QString& id);
    void finishTransition();
    const NavigatorItem* item(const QString& id) const;
    BaseScreen* screenOf(QWidget* widget) const;

    QStringList navigation_ids_;
    std::vector<NavigatorItem> navigation_items_;
    QPointer<BaseScreen> current_;
    QString shownId_;
    CubeTransition* transition_ = nullptr;
    std::optional<QString> pending_;
};
