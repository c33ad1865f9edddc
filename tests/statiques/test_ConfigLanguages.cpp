/*
 * Checks how language data is found at start-up, downloaded, queued and removed, against a local
 * HTTP server that stands in for the real source. A case sets routes for the codes it needs, calls
 * download_packages and then waits, with Qt events running, until the final file exists. The first
 * code to go is the last one given, and a code joins ocr_languages when its turn comes, not when
 * it is queued. Waiting for the code that goes last therefore means that the whole queue has been
 * worked through. Routes and leftover files have to be in place before the first call to Config,
 * which looks through the folder.
 */
#include <gtest/gtest.h>

#include <QTest>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>

#include "file/Manager.h"
#include "statiques/ConfigTestSupport.h"
#include "support/HttpTestServer.h"

namespace {

namespace fs = std::filesystem;
using Codes = std::vector<std::string>;
using namespace std::chrono_literals;

// Laid out as the engine reads language data: the count of entries, one
// offset per entry (-1 for an absent one), then the entries back to back.
std::string traineddata(const std::vector<std::string>& entries, bool bigEndian = false) {
    std::string out;
    // Appends the low bytes of a value in the chosen order: 3 in four bytes is 03 00 00 00, or 00
    // 00 00 03 when big-endian.
    auto put = [&](uint64_t value, int bytes) {
        for (int i = 0; i < bytes; ++i) {
            const int shift = 8 * (bigEndian ? bytes - 1 - i : i);
            out += char((value >> shift) & 0xFF);
        }
    };
    put(entries.size(), 4);
    // The entries start right after the table. For {"config", "", "model"} that is 4 + 8 * 3 = 28,
    // so the offsets are 28, -1 and 34, and the whole data is 39 bytes long.
    int64_t offset = 4 + 8 * int64_t(entries.size());
    for (const std::string& entry : entries) {
        put(uint64_t(entry.empty() ? -1 : offset), 8);
        offset += int64_t(entry.size());
    }
    for (const std::string& entry : entries)
        out += entry;
    return out;
}

// Language data large enough to arrive in several pieces, told apart by code.
std::string languageData(const std::string& code, std::size_t size = 20000) {
    // Whole pieces are added until the size is reached, so the text can run slightly over. For
    // "eng", 2223 pieces of 9 bytes make 20007, and the 28-byte header brings the file to 20035.
    std::string text;
    while (text.size() < size)
        text += code + "-data ";
    return traineddata({"", text, ""});
}

class ConfigLanguagesTest : public ConfigTestBase {
  protected:
    // SetUp calls this before it stores the settings and resets Config, so the store sees the
    // server's address from its first use. The server is a member and already exists by then.
    void adjust(DeploymentSettings& settings) override {
        settings.tessdata_url = server.baseUrl() + "/";
    }

    fs::path tessdata(const std::string& name) const { return root() / "tessdata" / name; }
    fs::path installed(const std::string& code) const { return tessdata(code + ".traineddata"); }
    fs::path partial(const std::string& code) const { return tessdata(code + ".traineddata_temp"); }
    // Serves the code's data, slowly when a download must still run while
    // the test acts.
    void serve(const std::string& code, bool slowly = false) {
        HttpTestServer::Route route(languageData(code));
        // About 20 kB in pieces of 1000 bytes, 10 ms apart, keeps a download going for roughly 200
        // ms.
        if (slowly) route.inChunks(1000, 10ms);
        server.route("/" + code + ".traineddata", route);
    }
    Codes requested() const {
        Codes paths;
        for (const auto& request : server.requests())
            paths.push_back(request.target);
        return paths;
    }
    // Keeps handling Qt events while it waits, and returns false if the condition still fails
    // after 10 s.
    static bool waitUntil(const std::function<bool()>& done) {
        return QTest::qWaitFor(done, 10000);
    }
    // Cases read the file as soon as it appears, so they rely on the final name existing only once
    // the data is complete.
    bool waitForFile(const fs::path& file) const {
        return waitUntil([&] { return fs::exists(file); });
    }
    HttpTestServer server;
};

// The folder decides, not the settings: "zzz" and the doubled "eng" vanish, and the file for "xyz"
// is passed over because the table lacks that code. The expected log is one unbroken run of lines,
// so an extra message in between would fail the case.
TEST_F(ConfigLanguagesTest, StartUpListsTheFilesPresentInTableOrderWhateverTheSettingsHeld) {
    put(root() / "params.json", R"({"ocr_languages":["zzz","eng","eng"]})");
    put(installed("fra"), "f");
    put(installed("eng"), "e");
    put(tessdata("xyz.traineddata"), "not a table language");

    EXPECT_EQ(Config::ocr_languages(), (Codes{"eng", "fra"}));
    EXPECT_TRUE(logged("\"checking packages\"\n\"package eng found\"\n\"package fra found\"\n"))
        << newLog();
    EXPECT_TRUE(requested().empty());
}

TEST_F(ConfigLanguagesTest, NoLanguageFolderFindsNothingAndMakesNoFolder) {
    EXPECT_TRUE(Config::ocr_languages().empty());
    // An empty name gives the path of the tessdata folder itself.
    EXPECT_FALSE(fs::exists(tessdata("")));
}

TEST_F(ConfigLanguagesTest, TwoCodesInOneRequestTheLaterOneFirst) {
    serve("eng");
    serve("fra");
    Config::download_packages({"eng", "fra"});
    EXPECT_EQ(Config::ocr_languages(), Codes{"fra"}) << "a code joins when its download starts";

    ASSERT_TRUE(waitForFile(installed("eng")));
    EXPECT_EQ(requested(), (Codes{"/fra.traineddata", "/eng.traineddata"}));
    EXPECT_EQ(readText(installed("fra")), languageData("fra"));
    EXPECT_EQ(readText(installed("eng")), languageData("eng"));
    EXPECT_FALSE(fs::exists(partial("fra")));
    EXPECT_FALSE(fs::exists(partial("eng")));
    EXPECT_EQ(Config::ocr_languages(), (Codes{"fra", "eng"}));
}

// The slow route keeps "eng" running while the second call arrives. That call's codes wait, then
// go from the back: "deu" before "fra".
TEST_F(ConfigLanguagesTest, CodesSentDuringADownloadWaitAndGoLastFirst) {
    serve("eng", true);
    serve("deu");
    serve("fra");
    Config::download_packages({"eng"});
    Config::download_packages({"fra", "deu"});
    EXPECT_EQ(Config::ocr_languages(), Codes{"eng"}) << "waiting codes are not listed yet";

    ASSERT_TRUE(waitForFile(installed("fra")));
    EXPECT_EQ(requested(), (Codes{"/eng.traineddata", "/deu.traineddata", "/fra.traineddata"}));
    EXPECT_EQ(Config::ocr_languages(), (Codes{"eng", "deu", "fra"}));
}

// No route is set: the file on disk stands for a finished download, so the code is listed a second
// time without a request. One removal has to clear both entries as well as the file.
TEST_F(ConfigLanguagesTest, AnInstalledCodeQueuedAgainIsListedTwiceAndRemovedEveryTime) {
    put(installed("eng"), "e");
    Config::download_packages({"eng"});
    EXPECT_EQ(Config::ocr_languages(), (Codes{"eng", "eng"}));
    EXPECT_TRUE(requested().empty());

    Config::remove_packages({"eng"});
    EXPECT_TRUE(Config::ocr_languages().empty());
    EXPECT_FALSE(fs::exists(installed("eng")));
}

TEST_F(ConfigLanguagesTest, ACodeQueuedTwiceIsFetchedOnce) {
    serve("eng");
    Config::download_packages({"eng", "eng"});
    ASSERT_TRUE(waitForFile(installed("eng")));
    EXPECT_EQ(requested(), Codes{"/eng.traineddata"});
    EXPECT_EQ(Config::ocr_languages(), (Codes{"eng", "eng"}));
}

// Removal leaves a running download alone: the code stays listed and the file still arrives.
TEST_F(ConfigLanguagesTest, RemovingADownloadUnderWayDeletesNothingAndItCompletes) {
    serve("eng", true);
    Config::download_packages({"eng"});
    Config::remove_packages({"eng"});
    EXPECT_EQ(Config::ocr_languages(), Codes{"eng"});

    ASSERT_TRUE(waitForFile(installed("eng")));
    EXPECT_EQ(readText(installed("eng")), languageData("eng"));
    EXPECT_EQ(Config::ocr_languages(), Codes{"eng"});
}

TEST_F(ConfigLanguagesTest, ALeftoverPartialFileIsFetchedAgainFromItsFirstByte) {
    serve("eng");
    serve("fra");
    // The leftover is longer than the 20035 bytes served, so appending to it, or writing over it
    // without cutting it first, would leave x's that the comparison below finds.
    put(partial("eng"), std::string(30000, 'x'));
    // An installed file wins over its partial one.
    put(installed("fra"), "f");
    put(partial("fra"), "stale");

    EXPECT_EQ(Config::ocr_languages(), Codes{"fra"});
    EXPECT_TRUE(logged("eng leftover found 0.03")) << newLog();
    // The leftover is only noted at start-up; its download begins later, which the 10 s wait below
    // leaves room for.
    EXPECT_TRUE(requested().empty()) << "fetched only once nothing writes the file";

    ASSERT_TRUE(waitForFile(installed("eng")));
    EXPECT_TRUE(logged("resume download eng"));
    EXPECT_EQ(readText(installed("eng")), languageData("eng"));
    EXPECT_FALSE(fs::exists(partial("eng")));
    EXPECT_EQ(requested(), Codes{"/eng.traineddata"});
    EXPECT_EQ(Config::ocr_languages(), (Codes{"fra", "eng"}));
}

// The body is 3034 bytes in pieces of 100, one every 100 ms, so it takes about 3 s and is still
// arriving at the 2 s check. The check must then leave the partial file to the download that is
// writing it, which the single request confirms.
TEST_F(ConfigLanguagesTest, ALeftoverThatADownloadIsWritingIsNotQueuedAgain) {
    // Still running when the leftover check comes, 2 s after start-up.
    server.route("/eng.traineddata",
                 HttpTestServer::Route(languageData("eng", 3000)).inChunks(100, 100ms));
    put(partial("eng"), "stale");
    Config::download_packages({"eng"});

    ASSERT_TRUE(waitForFile(installed("eng")));
    EXPECT_FALSE(logged("resume download eng")) << newLog();
    EXPECT_EQ(requested(), Codes{"/eng.traineddata"});
    EXPECT_EQ(Config::ocr_languages(), Codes{"eng"});
}

struct FailureCase {
    const char* name;
    HttpTestServer::Route route;
    // What the log must say about it, besides the failure itself.
    const char* why = "";
};

void PrintTo(const FailureCase& c, std::ostream* out) {
    *out << c.name;
}

class ConfigLanguagesFailureTest : public ConfigLanguagesTest,
                                   public ::testing::WithParamInterface<FailureCase> {
  protected:
    // The limit is static and outlives the case, so TearDown sets 30 s again; otherwise later
    // cases would run with 300 ms.
    void SetUp() override {
        ConfigLanguagesTest::SetUp();
        Manager::download_inactivity_limit = 300ms;
    }
    void TearDown() override {
        Manager::download_inactivity_limit = 30s;
        ConfigLanguagesTest::TearDown();
    }
};

// A failed download leaves no file, is not counted as installed, and the
// queue goes on with the next code.
TEST_P(ConfigLanguagesFailureTest, AFailedDownloadIsDroppedAndTheQueueGoesOn) {
    server.route("/deu.traineddata", GetParam().route);
    serve("eng");
    // "deu" goes first because it is last in the list, so the arrival of "eng" proves that the
    // failure released the queue.
    Config::download_packages({"eng", "deu"});

    ASSERT_TRUE(waitForFile(installed("eng")));
    EXPECT_EQ(requested(), (Codes{"/deu.traineddata", "/eng.traineddata"}));
    EXPECT_FALSE(fs::exists(installed("deu")));
    EXPECT_FALSE(fs::exists(partial("deu")));
    // "deu" was listed when its download started, so the failure has to take it out again.
    EXPECT_EQ(Config::ocr_languages(), Codes{"eng"});
    EXPECT_TRUE(logged("download of package deu failed")) << newLog();
    EXPECT_TRUE(logged(GetParam().why)) << newLog();
    EXPECT_FALSE(logged("package deu installed"));
}

// The cases fail at different stages: the HTTP status, a connection closed after 5000 bytes,
// silence, or a complete answer whose content is refused. The trickling server sends a byte every
// 100 ms, so a timer restarted by each byte would never reach 300 ms; only counting the bytes
// received catches it.
INSTANTIATE_TEST_SUITE_P(
    Downloads, ConfigLanguagesFailureTest,
    ::testing::Values(
        FailureCase{"NotFound", HttpTestServer::Route("Not Found", 404)},
        FailureCase{"ServerError", HttpTestServer::Route("oops", 500)},
        FailureCase{
            "BrokenHalfWay",
            HttpTestServer::Route(languageData("deu")).inChunks(1000, 1ms).closingAfter(5000)},
        FailureCase{"EmptyBody", HttpTestServer::Route("")},
        // A server that stops sending would otherwise hold the queue for the run.
        FailureCase{"Stalled", HttpTestServer::Route(languageData("deu")).inChunks(1000, 1h)},
        // Half the file, then a byte now and then, would hold it as well.
        FailureCase{
            "Trickling",
            HttpTestServer::Route(languageData("deu")).startingWith(10000).inChunks(1, 100ms),
            "under 1024 bytes received"},
        // A portal or a proxy answering in the server's place.
        FailureCase{"HtmlPage",
                    HttpTestServer::Route("<!DOCTYPE html><html><body>Sign in</body></html>")
                        .withHeader("Content-Type", "text/html"),
                    "not language data"},
        FailureCase{"Zeros", HttpTestServer::Route(std::string(4096, '\0')), "not language data"},
        FailureCase{"TableCutShort", HttpTestServer::Route(readText(DEBIAN_ENG).substr(0, 100)),
                    "not language data"},
        FailureCase{"EntriesCutShort",
                    HttpTestServer::Route(readText(DEBIAN_ENG).substr(0, 1000000)),
                    "not language data"}),
    PrintedName());

struct AcceptedCase {
    const char* name;
    std::string body;
};

void PrintTo(const AcceptedCase& c, std::ostream* out) {
    *out << c.name;
}

class ConfigLanguagesAcceptedTest : public ConfigLanguagesTest,
                                    public ::testing::WithParamInterface<AcceptedCase> {};

// The installed file must equal the body byte for byte, so big-endian data is kept as it came. Its
// count of 3 would read as 50331648 in the other byte order, so the check has to try both.
TEST_P(ConfigLanguagesAcceptedTest, LanguageDataAsTheEngineReadsItIsInstalled) {
    server.route("/eng.traineddata", HttpTestServer::Route(GetParam().body));
    Config::download_packages({"eng"});

    ASSERT_TRUE(waitForFile(installed("eng"))) << newLog();
    EXPECT_EQ(readText(installed("eng")), GetParam().body);
    EXPECT_EQ(Config::ocr_languages(), Codes{"eng"});
    EXPECT_TRUE(logged("package eng installed"));
}

INSTANTIATE_TEST_SUITE_P(
    Downloads, ConfigLanguagesAcceptedTest,
    ::testing::Values(AcceptedCase{"DebianEnglish", readText(DEBIAN_ENG)},
                      // The engine reads data written on a machine of either byte order.
                      AcceptedCase{"BigEndian", traineddata({"config", "", "model"}, true)}),
    PrintedName());

TEST_F(ConfigLanguagesTest, AnUnwritableFolderDropsTheCode) {
    serve("eng");
    put(root() / "tessdata", "a file where the folder should be");
    Config::download_packages({"eng"});
    // No file can appear here, so the wait watches for the code to leave the list instead.
    ASSERT_TRUE(waitUntil([] { return Config::ocr_languages().empty(); }));
    EXPECT_TRUE(logged("download of package eng failed")) << newLog();

    // The queue is free again.
    fs::remove(root() / "tessdata");
    Config::download_packages({"eng"});
    EXPECT_TRUE(waitForFile(installed("eng")));
}

TEST_F(ConfigLanguagesTest, CodesOutsideTheTableNeverBecomePathsOrAddresses) {
    // From the tessdata folder, "../evil" plus the extension leads to exactly this file, so a
    // removal that trusted the code would delete it.
    put(root() / "evil.traineddata", "kept");
    const Codes codes = {"../evil", "../../x", "eng/../fra", "", "ENG", "http://elsewhere/"};
    Config::download_packages(codes);
    Config::remove_packages(codes);
    EXPECT_TRUE(Config::ocr_languages().empty());

    // A download of any of them would have started before this one ends.
    serve("eng");
    Config::download_packages({"eng"});
    ASSERT_TRUE(waitForFile(installed("eng")));
    EXPECT_EQ(requested(), Codes{"/eng.traineddata"});
    EXPECT_TRUE(fs::exists(root() / "evil.traineddata"));
    EXPECT_TRUE(logged("unknown language code ignored: ../evil"));
}

}  // namespace
