/*
 * Checks how deployment settings come from an optional orlavine.json in a folder and from the
 * environment. The load tests write that file into a temporary folder, call Deployment::load and
 * compare what it returns and, in places, what Deployment::current() then holds, since a load also
 * replaces those shared settings. The defaults tests set three environment variables and read
 * Deployment::defaults() again for each row. Both the shared settings and the environment outlive
 * a test, so each fixture puts them back.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "platform/Deployment.h"
#include "support/TestSupport.h"

namespace {

class DeploymentLoad : public ::testing::Test {
  protected:
    // A load leaves its result in Deployment::current(), so without this reset a root such as
    // /srv/scans would reach later tests in the same process.
    void TearDown() override { Deployment::set(Deployment::defaults()); }
    // The unnamed stream closes at the end of the statement, so the text is on disk before load
    // reads it. Opening truncates: a second write in one test replaces the first file whole.
    void write(const std::string& text) { std::ofstream(dir / "orlavine.json") << text; }
    TempDir dir;
};

TEST_F(DeploymentLoad, NoFileKeepsTheDefaults) {
    const DeploymentSettings loaded = Deployment::load(dir.path());
    const DeploymentSettings defaults = Deployment::defaults();
    EXPECT_EQ(loaded.save_root, defaults.save_root);
    EXPECT_EQ(loaded.trace_file, defaults.trace_file);
    EXPECT_EQ(Deployment::current().tessdata_url, defaults.tessdata_url);
}

TEST_F(DeploymentLoad, TheFileOverridesOnlyTheFieldsItNames) {
    write(R"({"save_root": "/srv/scans", "pdf_creator": "Créateur", "unknown": 3,
              "tracking_id": 42})");
    const DeploymentSettings loaded = Deployment::load(dir.path());
    EXPECT_EQ(loaded.save_root, "/srv/scans");
    EXPECT_EQ(loaded.pdf_creator, "Créateur");
    // A value of the wrong type is ignored like an unknown key.
    EXPECT_EQ(loaded.tracking_id, Deployment::defaults().tracking_id);
    EXPECT_EQ(loaded.trace_file, Deployment::defaults().trace_file);
    // The returned copy is not enough: code elsewhere reads current(), so the load must have
    // stored the same root there.
    EXPECT_EQ(Deployment::current().save_root, "/srv/scans");
}

// Settings, documents and the browser stay in one tree.
TEST_F(DeploymentLoad, TheBrowsingRootFollowsTheSaveRootUnlessItIsSetItself) {
    write(R"({"save_root": "/srv/scans"})");
    EXPECT_EQ(Deployment::load(dir.path()).racine_desktop, "/srv/scans");
    write(R"({"save_root": "/srv/scans", "racine_desktop": "/srv/browse"})");
    EXPECT_EQ(Deployment::load(dir.path()).racine_desktop, "/srv/browse");
    write(R"({"racine_desktop": "/srv/browse"})");
    // The link runs one way: a browsing root set alone leaves the save root at its default.
    const DeploymentSettings alone = Deployment::load(dir.path());
    EXPECT_EQ(alone.racine_desktop, "/srv/browse");
    EXPECT_EQ(alone.save_root, Deployment::defaults().save_root);
}

// Standard error says what is wrong, with the parser's own position for a
// text that is not JSON: one byte that is not UTF-8 was told as a file that
// is not an object.
TEST_F(DeploymentLoad, AFileThatIsNotAnObjectKeepsTheDefaultsAndSaysWhy) {
    struct Case {
        std::string text, said;
    };
    // The columns count bytes from 1. In "not json" the n could begin null, so the o at column 2
    // is the first wrong byte. In the last text the opening brace, the quoted key, the colon and
    // the space take 14 bytes, the quote is the 15th, /srv/ fills 16 to 20, and the bad byte is
    // the 21st.
    const Case cases[] = {
        {"not json", "orlavine.json is not valid JSON (parse error at line 1, column 2"},
        {"[1, 2]", "orlavine.json is not a JSON object"},
        {"\"text\"", "orlavine.json is not a JSON object"},
        {"{\"save_root\": \"/srv/\xff\"}",
         "orlavine.json is not valid JSON (parse error at line 1, column 21: syntax error while "
         "parsing value - invalid string: ill-formed UTF-8 byte"},
    };
    for (const Case& c : cases) {
        write(c.text);
        ::testing::internal::CaptureStderr();
        const DeploymentSettings loaded = Deployment::load(dir.path());
        // This ends the capture begun just before the load; it must be taken in every round, as
        // only one capture of standard error can be open at a time.
        const std::string said = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(loaded.save_root, Deployment::defaults().save_root) << c.text;
        EXPECT_NE(said.find(c.said), std::string::npos) << said;
        EXPECT_NE(said.find("using the defaults"), std::string::npos) << said;
    }
}

// Such a root put params.json and temp.pdf beside the program and had every
// save refused as outside the root.
TEST_F(DeploymentLoad, ASaveRootThatIsNotAnAbsolutePathLeavesTheDefaultAndSaysWhy) {
    const std::string fallback = Deployment::defaults().save_root;
    // The tilde is expanded by a shell, not by the file system, so "~/Scanned" is as relative as
    // "Scanned".
    for (const char* root : {"", "Scanned", "./Scanned", "~/Scanned"}) {
        write(nlohmann::json{{"save_root", root}}.dump());
        ::testing::internal::CaptureStderr();
        const DeploymentSettings loaded = Deployment::load(dir.path());
        const std::string said = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(loaded.save_root, fallback) << root;
        // The browsing root follows the save root that was kept, not the one that was refused.
        EXPECT_EQ(loaded.racine_desktop, fallback) << root;
        EXPECT_EQ(Deployment::current().save_root, fallback) << root;
        EXPECT_NE(said.find("save_root \"" + std::string(root) + "\" is not an absolute path"),
                  std::string::npos)
            << said;
    }
    // A browsing root set itself stays, whatever becomes of the save root.
    write(R"({"save_root": "", "racine_desktop": "/srv/browse"})");
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(Deployment::load(dir.path()).racine_desktop, "/srv/browse");
    ::testing::internal::GetCapturedStderr();
}

// The desktop folders come from the environment, read at each call; each
// case sets the three variables and gives the runner's back.
class DeploymentDefaults : public ::testing::Test {
  protected:
    // The order matters: saved holds the old values at the same indexes.
    static constexpr const char* VARIABLES[] = {"HOME", "XDG_DATA_HOME", "XDG_DOCUMENTS_DIR"};
    void SetUp() override {
        for (const char* name : VARIABLES) {
            // The text is copied because a later setenv may invalidate the pointer getenv
            // returned. Null becomes nullopt, which keeps a variable that was unset apart from one
            // that was set but empty.
            const char* value = std::getenv(name);
            saved.emplace_back(value ? std::optional<std::string>(value) : std::nullopt);
        }
    }
    void TearDown() override {
        for (std::size_t i = 0; i < saved.size(); ++i) {
            if (saved[i])
                ::setenv(VARIABLES[i], saved[i]->c_str(), 1);
            else
                ::unsetenv(VARIABLES[i]);
        }
    }
    // A null value removes the variable while "" leaves it set and empty; the table below needs
    // both.
    static void put(const char* name, const char* value) {
        if (value)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    }
    std::vector<std::optional<std::string>> saved;
};

TEST_F(DeploymentDefaults, FollowTheDesktopFolders) {
    struct Case {
        const char* what;
        const char* home;
        const char* data;
        const char* documents;
        std::string save_root, trace_file;
    };
    const std::string tmp = std::filesystem::temp_directory_path().string();
    // Each XDG folder replaces only its own part of the path: /data stands in for
    // /home/ann/.local/share and /docs for /home/ann/Documents, while Orlavine/trace.log and
    // Scanned are still appended.
    const Case cases[] = {
        {"home only", "/home/ann", nullptr, nullptr, "/home/ann/Documents/Scanned",
         "/home/ann/.local/share/Orlavine/trace.log"},
        {"empty XDG values count as unset", "/home/ann", "", "", "/home/ann/Documents/Scanned",
         "/home/ann/.local/share/Orlavine/trace.log"},
        {"XDG folders win over home", "/home/ann", "/data", "/docs", "/docs/Scanned",
         "/data/Orlavine/trace.log"},
        {"no home: the temporary folder", nullptr, nullptr, nullptr, tmp + "/Documents/Scanned",
         tmp + "/.local/share/Orlavine/trace.log"},
    };
    for (const Case& c : cases) {
        // All three are set in every round, so no value of the row before leaks into this one.
        put("HOME", c.home);
        put("XDG_DATA_HOME", c.data);
        put("XDG_DOCUMENTS_DIR", c.documents);
        const DeploymentSettings s = Deployment::defaults();
        EXPECT_EQ(s.save_root, c.save_root) << c.what;
        EXPECT_EQ(s.racine_desktop, c.save_root) << c.what;
        EXPECT_EQ(s.trace_file, c.trace_file) << c.what;
    }
    // Addresses that callers extend.
    const DeploymentSettings s = Deployment::defaults();
    EXPECT_TRUE(s.tessdata_url.ends_with("/"));
    EXPECT_TRUE(s.collect_url.ends_with("/collect"));
}

}  // namespace
