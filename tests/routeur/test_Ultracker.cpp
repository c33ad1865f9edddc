/*
 * Runs the Ultracker client against a local HTTP server and a store folder of the case's own, and
 * judges it by the request targets the server recorded and by the log entries written since a
 * mark. The fixture points the store folder and the deployment settings, both shared by the whole
 * process, at the case and resets them afterwards. A hit is answered later, so a test sets its
 * mark, sends, waits for the ending entries and then reads the log or the requests. The
 * parameterised suites reuse that path for fields, encoding, broken answers, damaged stores and
 * the user's consent.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QString>
#include <QTest>
#include <algorithm>
#include <fstream>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <ostream>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "platform/Deployment.h"
#include "platform/KeyValueStore.h"
#include "routeur/Ultracker.h"
#include "support/ClosedPort.h"
#include "support/HttpTestServer.h"
#include "support/QtTestApp.h"
#include "support/TestSupport.h"

namespace {

const auto& LOG = logToTempFolder();
const std::string TID = "UA-TEST-1";
// The form of every identifier the client makes: a version-4 UUID, lower case.
const std::regex CLIENT_ID("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}");

// The log entries (JSON texts) from a mark on, without their quotes.
std::vector<std::string> entries(const LogSince& since) {
    // An entry that is not a JSON string makes the parse throw, which fails the test. The last
    // line may lack its line feed: for "a" and "b" in quotes with one line feed between, the ends
    // are 3 and 7, and both lines are kept.
    std::vector<std::string> lines;
    std::string text = since.text();
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        // Left at npos, end + 1 would wrap to 0 and the loop would start over for good.
        if (end == std::string::npos) end = text.size();
        lines.push_back(nlohmann::json::parse(text.substr(start, end - start)).get<std::string>());
        start = end + 1;
    }
    return lines;
}

// The entries `expected` appear in this order (others may stand between).
::testing::AssertionResult inOrder(const std::vector<std::string>& lines,
                                   const std::vector<std::string>& expected) {
    // Index of the next entry to find. A log line moves it by one at most, so an entry expected
    // twice must be logged twice: for lines a, x, b and expected a, b it goes 1, 1, 2. An empty
    // expectation succeeds at once.
    std::size_t at = 0;
    for (const std::string& line : lines)
        if (at < expected.size() && line == expected[at]) ++at;
    if (at == expected.size()) return ::testing::AssertionSuccess();
    std::string all;
    for (const std::string& line : lines)
        all += "\n  " + line;
    return ::testing::AssertionFailure() << "missing \"" << expected[at] << "\" in:" << all;
}

// A store that asks the user before it writes, as a phone's may.
class ConsentStore : public KeyValueStore {
  public:
    ConsentStore() : KeyValueStore("_ga", {}) {}
    // Reports the write as pending and does nothing more, so an answer comes when a test emits
    // flushStatus itself.
    FlushResult flush(qint64) override { return {Flush::Pending, {}}; }
};

class UltrackerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Must come before a test builds a tracker, because the tracker opens its store and
        // settles its client ID in the constructor.
        KeyValueStore::setFolder(QString::fromStdString(storeDir.path().string()));
        server.route("/collect", HttpTestServer::Route("GIF89a"));
        pointAt(server.url("/collect"));
    }
    void TearDown() override {
        // Both settings are static and outlive the fixture, while storeDir and the server go away
        // with it.
        KeyValueStore::setFolder({});
        Deployment::set(saved);
    }

    void pointAt(const std::string& collect) {
        // Changes the address in a copy and keeps the other settings, such as the tracking ID. A
        // tracker already built is expected to use the new address from its next hit on.
        DeploymentSettings settings = Deployment::current();
        settings.collect_url = collect;
        Deployment::set(settings);
    }

    // Waits until the log holds `count` endings of requests since the mark.
    static bool waitForEndings(const LogSince& since, std::size_t count) {
        // The wait runs the event loop, without which the answers would not be handled, and reads
        // the log anew on each look. An answer taken in whole ends with "done", even with status
        // 500, and a transport failure with "onLoaderIOError()", so endings count hits. After ten
        // seconds it returns false.
        return QTest::qWaitFor(
            [&] {
                std::size_t ends = 0;
                for (const std::string& line : entries(since))
                    if (line == "done" || line == "onLoaderIOError()") ++ends;
                return ends >= count;
            },
            10000);
    }

    // The query of the one request a hit made.
    std::string queryOf(const std::function<void(Ultracker&)>& hit) {
        // Built ahead of the mark, so that the entries of its constructor are not among those
        // waited on.
        Ultracker tracker(TID);
        const LogSince since;
        const std::size_t before = server.requests().size();
        hit(tracker);
        EXPECT_TRUE(waitForEndings(since, 1));
        const auto requests = server.requests();
        EXPECT_EQ(requests.size(), before + 1);
        // The expectation above does not stop the function, and back() on an empty list would be
        // undefined.
        if (requests.size() != before + 1) return {};
        const std::string target = requests.back().target;
        // The client ID is random, so it is checked here against the tracker's own and cut off,
        // which leaves the callers a fixed text to compare.
        const std::string prefix = "/collect?v=1&tid=" + TID + "&cid=" + tracker.clientID() + "&";
        EXPECT_EQ(target.substr(0, prefix.size()), prefix);
        // substr throws when its start lies past the end, so a target shorter than the prefix
        // gives an empty text and an ordinary failure.
        return target.substr(std::min(prefix.size(), target.size()));
    }

    // Copied while the fixture is built, before SetUp changes the address.
    DeploymentSettings saved = Deployment::current();
    TempDir storeDir;
    HttpTestServer server;
};

struct Hit {
    std::string what;
    std::function<void(Ultracker&)> send;
    std::string query;  // after v, tid and cid
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of Hit.
void PrintTo(const Hit& hit, std::ostream* os) {
    *os << hit.what;
}

// UltrackerTest is already a test class, so just the parameter half is added; TestWithParam would
// bring in a second Test base.
class UltrackerHit : public UltrackerTest, public ::testing::WithParamInterface<Hit> {};

}  // namespace

TEST_P(UltrackerHit, SendsTheFieldsInOrderAndEncoded) {
    EXPECT_EQ(queryOf(GetParam().send), GetParam().query);
}

// The encoded form is passed in by hand, so the expectation does not lean on the encoder under
// test.
Hit view(const std::string& screen, const std::string& cd) {
    return {"view " + screen, [screen](Ultracker& t) { t.sendPageview(screen); },
            "an=OrlavineFREE&t=screenview&av=0.4.1&aid=Play.Google&cd=" + cd};
}

Hit event(const std::string& what, const std::string& label, double value,
          const std::string& tail) {
    // The lambda runs long after this function has returned, so it holds copies of label and
    // value.
    return {what, [label, value](Ultracker& t) { t.trackEvent("save", "category", label, value); },
            "t=event&ec=save&ea=category" + tail};
}

// A value of -1 leaves ev out, while 0 is a value like others and is sent. An empty label leaves
// el out. Whole numbers go without a decimal point: 3 gives ev=3, and 2.5 stays 2.5.
INSTANTIATE_TEST_SUITE_P(
    Hits, UltrackerHit,
    testing::Values(view("Accueil", "Accueil"), view("Edit categories", "Edit%20categories"),
                    view("OCR Parameters", "OCR%20Parameters"),
                    Hit{"event share", [](Ultracker& t) { t.trackEvent("action", "share"); },
                        "t=event&ec=action&ea=share"},
                    event("no category chosen", "/", -1, "&el=%2F"),
                    event("label and value", "Work/Bills/", 3, "&el=Work%2FBills%2F&ev=3"),
                    event("value 0 is sent", "", 0, "&ev=0"),
                    event("fractional value", "", 2.5, "&ev=2.5")),
    PrintedName());

struct Encoding {
    std::string what;
    std::string text;
    std::string expected;
};

void PrintTo(const Encoding& e, std::ostream* os) {
    *os << e.what;
}

class UltrackerEncoding : public UltrackerTest, public ::testing::WithParamInterface<Encoding> {};

// Through a real request, so that the URL class cannot re-encode behind our back.
TEST_P(UltrackerEncoding, PercentEncodesUtf8BytesOutsideTheUnreservedSet) {
    const std::string label = GetParam().text;
    EXPECT_EQ(queryOf([&](Ultracker& t) { t.trackEvent("c", "a", label); }),
              "t=event&ec=c&ea=a&el=" + GetParam().expected);
}

// The kept marks are those that JavaScript's encodeURIComponent keeps too. Other characters are
// escaped byte by byte, so é, the bytes C3 A9, becomes %C3%A9, and a percent sign becomes %25
// instead of passing as the start of an escape.
INSTANTIATE_TEST_SUITE_P(
    Labels, UltrackerEncoding,
    testing::Values(Encoding{"space", "a b", "a%20b"}, Encoding{"solidus", "/", "%2F"},
                    Encoding{"marks kept", "~*'()!", "~*'()!"},
                    Encoding{"letters digits", "Az09-_.", "Az09-_."},
                    Encoding{"query syntax", "&=?#+%", "%26%3D%3F%23%2B%25"},
                    Encoding{"two byte", "\xC3\xA9t\xC3\xA9", "%C3%A9t%C3%A9"},  // "été"
                    Encoding{"four byte", "\xF0\x9F\x93\x84", "%F0%9F%93%84"}),  // U+1F4C4
    PrintedName());

TEST_F(UltrackerTest, LogsEveryStepOfAHit) {
    server.route("/refused", HttpTestServer::Route("", 500));
    Ultracker tracker(TID);
    const LogSince since;
    tracker.sendPageview("Help");
    // The first hit has to end before the second is sent, or their entries could mix and the fixed
    // order below would not hold.
    ASSERT_TRUE(waitForEndings(since, 1));
    pointAt(server.url("/refused"));
    tracker.trackEvent("action", "share");
    ASSERT_TRUE(waitForEndings(since, 2));
    const std::string base = "?v=1&tid=" + TID + "&cid=" + tracker.clientID();
    EXPECT_TRUE(
        inOrder(entries(since),
                {"sendPageview()",
                 "request is: " + server.url("/collect") + base +
                     "&an=OrlavineFREE&t=screenview&av=0.4.1&aid=Play.Google&cd=Help",
                 "Loader send request", "onLoaderHTTPStatus()", "status: 200",
                 "the request was accepted", "onLoaderComplete()", "done", "trackEvent()",
                 "request is: " + server.url("/refused") + base + "&t=event&ec=action&ea=share",
                 "Loader send request", "onLoaderHTTPStatus()", "status: 500",
                 "the request was not accepted", "onLoaderComplete()", "done"}));
}

TEST_F(UltrackerTest, WithoutAServerEveryHitFailsOnItsOwnAndIsOnlyLogged) {
    const ClosedPort closed;
    pointAt(closed.url("/collect"));
    Ultracker tracker(TID);
    const LogSince since;
    tracker.sendPageview("Save");
    tracker.trackEvent("save", "category", "/");
    ASSERT_TRUE(waitForEndings(since, 2));
    const auto lines = entries(since);
    // Both hits must report their own failure. No connection was made, so there is no status to
    // log.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "onLoaderIOError()"), 2);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "onLoaderHTTPStatus()"), 0);
    EXPECT_TRUE(inOrder(lines, {"sendPageview()", "Loader send request", "trackEvent()",
                                "Loader send request", "onLoaderIOError()"}));
}

class UltrackerCutShort : public UltrackerTest, public ::testing::WithParamInterface<int> {};

// The status came, so it is logged; the body broken off after it is a
// transport failure, not an answer taken in whole.
TEST_P(UltrackerCutShort, AnAnswerBrokenOffAfterItsStatusIsAnIOError) {
    const int status = GetParam();
    // The server has 100 bytes to send and closes after 10, so the status gets through but the
    // body does not.
    server.route("/collect", HttpTestServer::Route(std::string(100, 'x'), status).closingAfter(10));
    Ultracker tracker(TID);
    const LogSince since;
    tracker.sendPageview("Help");
    ASSERT_TRUE(waitForEndings(since, 1));
    const auto lines = entries(since);
    EXPECT_TRUE(inOrder(
        lines, {"Loader send request", "onLoaderHTTPStatus()", "status: " + std::to_string(status),
                status == 200 ? "the request was accepted" : "the request was not accepted",
                "onLoaderIOError()"}));
    for (const char* end : {"onLoaderComplete()", "done"})
        EXPECT_EQ(std::count(lines.begin(), lines.end(), end), 0) << end;
}

INSTANTIATE_TEST_SUITE_P(Statuses, UltrackerCutShort, testing::Values(200, 500),
                         [](const auto& info) { return "status" + std::to_string(info.param); });

TEST_F(UltrackerTest, AnAddressThatCannotBeRequestedIsLoggedAtOnce) {
    pointAt("nope://collector/collect");
    Ultracker tracker(TID);
    const LogSince since;
    tracker.sendPageview("Help");
    // Read without waiting: no event loop has run since the call, so the entry must have been
    // written inside sendPageview.
    const auto lines = entries(since);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back().rfind("unable to load requested page: ", 0), 0u) << lines.back();
}

TEST_F(UltrackerTest, EmptyIdTakesTheDeploymentsTrackingId) {
    EXPECT_EQ(Ultracker().trackingID(), Deployment::current().tracking_id);
    EXPECT_EQ(Ultracker(TID).trackingID(), TID);
}

TEST_F(UltrackerTest, FirstRunMakesAndStoresTheIdThatLaterClientsRestore) {
    const LogSince since;
    const std::string made = Ultracker(TID).clientID();
    EXPECT_TRUE(
        inOrder(entries(since),
                {"trackingID = " + TID, "obtain the Client ID", "opening the key-value store _ga",
                 "CID not found, generate Client ID", "saving the Client ID into the store _ga",
                 "Value flushed to disk", "clientID = " + made}));
    // A fresh mark keeps the first run's "CID not found" out of the count below. The first tracker
    // is gone by now, so the second can get the same ID from the store alone.
    const LogSince again;
    EXPECT_EQ(Ultracker(TID).clientID(), made);
    const auto lines = entries(again);
    EXPECT_TRUE(
        inOrder(lines, {"obtain the Client ID", "opening the key-value store _ga",
                        "Client ID found in the store _ga, restored", "clientID = " + made}));
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "CID not found, generate Client ID"), 0);
}

struct Damaged {
    std::string what;
    std::string stored;
};

void PrintTo(const Damaged& d, std::ostream* os) {
    *os << d.what;
}

class UltrackerDamagedStore : public UltrackerTest,
                              public ::testing::WithParamInterface<Damaged> {};

// A stored text that is not an identifier the client made would break or
// add to the fields of every hit, run after run.
TEST_P(UltrackerDamagedStore, ReplacesAStoredIdThatIsNotOneItMakes) {
    {
        // The block ends this store's life before the tracker opens the same one, and the flush
        // puts the damaged text on disk first.
        auto store = KeyValueStore::open("_ga");
        store->setValue("clientid", QString::fromStdString(GetParam().stored));
        ASSERT_EQ(store->flush(1024).status, KeyValueStore::Flush::Done);
    }
    const LogSince since;
    const std::string made = Ultracker(TID).clientID();
    EXPECT_TRUE(std::regex_match(made, CLIENT_ID)) << made;
    EXPECT_TRUE(inOrder(entries(since),
                        {"opening the key-value store _ga", "CID not found, generate Client ID",
                         "saving the Client ID into the store _ga", "Value flushed to disk",
                         "clientID = " + made}));
    // The new ID must have replaced the damaged one on disk, so that the next client restores it
    // instead of making another.
    EXPECT_EQ(KeyValueStore::open("_ga")->value("clientid").toStdString(), made);
    EXPECT_EQ(Ultracker(TID).clientID(), made);
}

// The last two begin with a well-formed ID, so a check of the beginning alone would accept them.
// The line feed also catches a pattern whose end anchor matches before a final line break.
INSTANTIATE_TEST_SUITE_P(
    Stored, UltrackerDamagedStore,
    testing::Values(Damaged{"space", "abc def"}, Damaged{"extra field", "abc&t=event"},
                    Damaged{"id then a field", "0f1e2d3c-4b5a-4968-8776-655443322110&t=event"},
                    Damaged{"id then a line feed", "0f1e2d3c-4b5a-4968-8776-655443322110\n"}),
    PrintedName());

TEST_F(UltrackerTest, AFailedWriteLeavesTheIdForThisRunOnly) {
    // A folder under a plain file can never be made.
    const auto blocker = storeDir / "blocker";
    std::ofstream(blocker) << "x";
    KeyValueStore::setFolder(QString::fromStdString((blocker / "config").string()));
    const LogSince since;
    const std::string first = Ultracker(TID).clientID();
    const auto lines = entries(since);
    const auto failed = std::find_if(lines.begin(), lines.end(), [](const std::string& l) {
        return l.rfind("the store _ga was not written: ", 0) == 0;
    });
    EXPECT_NE(failed, lines.end());
    // Nothing reached the disk, so a second client finds no ID and makes its own.
    EXPECT_NE(Ultracker(TID).clientID(), first);
}

TEST_F(UltrackerTest, ClientIdsAreRandomVersion4Uuids) {
    std::set<std::string> seen;
    for (int i = 0; i < 64; ++i) {
        // A new, empty store for each tracker forces a new ID each time; with the fixture's folder
        // the later trackers would restore the first one.
        const std::string id = Ultracker(TID, [](const QString&) {
                                   return std::make_unique<ConsentStore>();
                               }).clientID();
        ASSERT_TRUE(std::regex_match(id, CLIENT_ID)) << id;
        seen.insert(id);
    }
    EXPECT_EQ(seen.size(), 64u);
}

class UltrackerConsent : public UltrackerTest, public ::testing::WithParamInterface<bool> {};

TEST_P(UltrackerConsent, LogsTheUsersAnswerOnceItComes) {
    const bool granted = GetParam();
    ConsentStore* store = nullptr;
    const LogSince since;
    Ultracker tracker(TID, [&](const QString&) {
        auto made = std::make_unique<ConsentStore>();
        // The store is handed over and a bare pointer kept, so the tracker has to outlive the
        // signals emitted below.
        store = made.get();
        return made;
    });
    ASSERT_NE(store, nullptr);
    // The client ID is ready for use before the user has answered.
    EXPECT_TRUE(inOrder(entries(since), {"CID not found, generate Client ID",
                                         "Requesting permission to save object...",
                                         "clientID = " + tracker.clientID()}));
    const LogSince answer;
    emit store->flushStatus(granted);
    emit store->flushStatus(!granted);  // no longer listened to
    const std::vector<std::string> expected = {"User closed permission dialog...",
                                               granted ? "User granted permission, value saved"
                                                       : "User denied permission, value not saved"};
    // Compared in whole and not with inOrder, so that an entry caused by the second, opposite
    // answer would fail the test.
    EXPECT_EQ(entries(answer), expected);
}

INSTANTIATE_TEST_SUITE_P(Answers, UltrackerConsent, testing::Values(true, false),
                         [](const auto& info) { return info.param ? "granted" : "denied"; });
