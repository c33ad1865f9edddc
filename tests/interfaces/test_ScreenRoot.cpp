/*
 * Checks how ScreenRoot moves between screens: what is built, disposed, recorded, saved and sent
 * to analytics at a change. Tests reach a starting point with showScreen(), which sends no view,
 * then navigate by calling the handler that gotoScreenEvent() returns with the screen, or its
 * group, that the request comes from. A local HTTP server takes the analytics requests, and
 * views() reads the screen names back from them, so a test waits for a view before comparing the
 * list.
 */
#include <QElapsedTimer>
#include <QLabel>
#include <fstream>

#include "interfaces/ScreenRoot.h"
#include "interfaces/screens/Landing.h"
#include "interfaces/screens/Loading.h"
#include "interfaces/widgets/CubeTransition.h"
#include "support/HttpTestServer.h"
#include "support/ShellFixture.h"

namespace {

// A screen that counts how often it was built and disposed.
class ProbeScreen : public BaseScreen {
  public:
    ProbeScreen() { ++built; }
    void dispose() override { ++disposed; }
    // The counters are static because the root creates the screens itself and a test needs the
    // totals after they are gone. They carry over between tests, so a test resets them first.
    static inline int built = 0;
    static inline int disposed = 0;
};

class Navigation : public ShellFixture {
  protected:
    void adjust(DeploymentSettings& settings) override {
        server.route("/collect", HttpTestServer::Route(""));
        settings.collect_url = server.url("/collect");
    }

    // The screen names of the views the analytics server received, in order.
    std::vector<std::string> views() const {
        std::vector<std::string> names;
        for (const auto& request : server.requests()) {
            // The name is all that follows the four characters of "&cd=", so it is read correctly
            // only as the last parameter.
            auto at = request.target.find("&cd=");
            if (request.target.find("t=screenview") != std::string::npos && at != std::string::npos)
                names.push_back(request.target.substr(at + 4));
        }
        return names;
    }
    // Runs the event loop while waiting, and is content with more than count views, so callers
    // compare the exact list afterwards.
    bool waitForViews(std::size_t count) const {
        return QTest::qWaitFor([&] { return views().size() >= count; }, 3000);
    }

    HttpTestServer server;
};

TEST_F(Navigation, SplashGivesWayToHomeAfterASecondWithTheFirstScreenView) {
    // Started before start(), so the measured time cannot come out shorter than the splash's own.
    QElapsedTimer clock;
    clock.start();
    start();
    EXPECT_TRUE(qobject_cast<Loading*>(root()->currentScreen()));
    EXPECT_EQ(ScreenRoot::current_screen, "Loading");
    ASSERT_TRUE(QTest::qWaitFor([] { return root()->shownId() == "Accueil"; }, 3000));
    EXPECT_GE(clock.elapsed(), 1000);
    EXPECT_EQ(ScreenRoot::current_screen, "Accueil");
    ASSERT_TRUE(waitForViews(1));
    // The splash itself sends no view.
    EXPECT_EQ(views(), std::vector<std::string>{"Accueil"});
}

TEST_F(Navigation, EveryScreenReachesEveryOtherButNotItself) {
    start();
    const auto& items = root()->navigation_items();
    ASSERT_EQ(root()->navigation_ids(),
              QStringList({"Loading", "Accueil", "Camera", "Help", "Resize", "Process",
                           "Edit categories", "Save", "OCR Parameters"}));
    for (const auto& item : items) {
        // Nine screens, so 9 - 1 = 8 events each.
        EXPECT_EQ(item.events.size(), 8u) << item.id.toStdString();
        EXPECT_EQ(item.events.count(item.id), 0u) << item.id.toStdString();
    }
}

TEST_F(Navigation, OwnIdentifierOrUnknownTextChangesNoScreenYetIsRecordedAndSent) {
    start();
    root()->showScreen("Accueil");
    BaseScreen* home = root()->currentScreen();
    for (const char* id : {"Accueil", "Nowhere"}) {
        ScreenRoot::gotoScreenEvent(id)(home->group);
        QCoreApplication::processEvents();
        EXPECT_EQ(root()->currentScreen(), home);
        // This holds the last identifier asked for, not the screen shown: it becomes "Nowhere"
        // while home stays up.
        EXPECT_EQ(ScreenRoot::current_screen, id);
    }
    ASSERT_TRUE(waitForViews(2));
    EXPECT_EQ(views(), (std::vector<std::string>{"Accueil", "Nowhere"}));
}

TEST_F(Navigation, EachShowBuildsANewScreenAndLeavingDisposesIt) {
    start();
    root()->addScreen("Probe", ScreenRoot::screen<ProbeScreen>());
    ProbeScreen::built = ProbeScreen::disposed = 0;
    root()->showScreen("Accueil");
    ScreenRoot::gotoScreenEvent("Probe")(root()->currentScreen());
    // A QPointer turns null when its object is deleted, which the last check relies on.
    QPointer<BaseScreen> first = root()->currentScreen();
    ScreenRoot::gotoScreenEvent("Accueil")(first);
    EXPECT_EQ(ProbeScreen::disposed, 1);
    ScreenRoot::gotoScreenEvent("Probe")(root()->currentScreen());
    EXPECT_EQ(ProbeScreen::built, 2);
    // A deferred deletion waits for the event loop, which this test does not otherwise run, so it
    // is carried out here by hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(first.isNull());
}

TEST_F(Navigation, ALeftScreenLeadsNowhere) {
    start();
    root()->showScreen("Accueil");
    // The wait below runs the event loop, which may delete the screen that was left; the QPointer
    // then gives null instead of a dangling address.
    QPointer<BaseScreen> home = root()->currentScreen();
    ScreenRoot::gotoScreenEvent("Help")(home->group);
    BaseScreen* help = root()->currentScreen();
    ASSERT_NE(help, home);
    ASSERT_TRUE(waitForViews(1));
    ScreenRoot::gotoScreenEvent("Camera")(home.data());  // a late notice from the old screen
    EXPECT_EQ(root()->currentScreen(), help);
    EXPECT_EQ(ScreenRoot::current_screen, "Help");
    // Gives a wrongly sent "Camera" view time to arrive, so that its absence means something.
    QTest::qWait(100);
    EXPECT_EQ(views(), std::vector<std::string>{"Help"});
}

TEST_F(Navigation, SettingsAreWrittenAtANavigationOnlyWhenOneChanged) {
    start();
    root()->showScreen("Accueil");
    const auto params = saveRoot() / "params.json";
    ASSERT_TRUE(std::filesystem::exists(params));
    // With the file gone, its mere existence shows whether a navigation wrote it again.
    std::filesystem::remove(params);
    ScreenRoot::gotoScreenEvent("Help")(root()->currentScreen());
    EXPECT_FALSE(std::filesystem::exists(params));
    Config::file_save_name("invoice");
    ScreenRoot::gotoScreenEvent("Accueil")(root()->currentScreen());
    ASSERT_TRUE(std::filesystem::exists(params));
    EXPECT_NE(readText(params).find("invoice"), std::string::npos);
}

TEST_F(Navigation, CubeTakesInputWhileTurningAndAskedChangesWaitForItsEnd) {
    start();
    root()->showScreen("Accueil");
    // Long enough that the turn is still running at the checks that follow.
    ScreenRoot::transition_ms = 400;
    ScreenRoot::gotoScreenEvent("Help")(root()->currentScreen());
    ASSERT_TRUE(root()->transitionRunning());
    auto* cube = root()->findChild<CubeTransition*>();
    ASSERT_TRUE(cube);
    // The cube lies on top at the centre, so input there goes to it and not to a screen beneath.
    EXPECT_EQ(root()->childAt(root()->rect().center()), cube);
    ScreenRoot::gotoScreenEvent("Camera")(root()->currentScreen());
    EXPECT_EQ(root()->shownId(), "Help");
    ASSERT_TRUE(QTest::qWaitFor([] { return root()->shownId() == "Camera"; }, 3000));
    // The waiting change to Camera may turn the cube again, so the test lets that finish too.
    ASSERT_TRUE(QTest::qWaitFor([] { return !root()->transitionRunning(); }, 3000));
}

}  // namespace
