#include <gtest/gtest.h>

#include <fstream>

#include "platform/Deployment.h"
#include "support/TestSupport.h"

namespace {

class DeploymentLoad : public ::testing::Test {
  protected:
    void TearDown() override { Deployment::set(Deployment::defaults()); }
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
    EXPECT_EQ(Deployment::current().save_root, "/srv/scans");
}

// Settings, documents and the browser stay in one tree.
TEST_F(DeploymentLoad, TheBrowsingRootFollowsTheSaveRootUnlessItIsSetItself) {
    write(R"({"save_root": "/srv/scans"})");
    EXPECT_EQ(Deployment::load(dir.path()).racine_desktop, "/srv/scans");
    write(R"({"save_root": "/srv/scans", "racine_desktop": "/srv/browse"})");
    EXPECT_EQ(Deployment::load(dir.path()).racine_desktop, "/srv/browse");
    write(R"({"racine_desktop": "/srv/browse"})");
    const DeploymentSettings alone = Deployment::load(dir.path());
    EXPECT_EQ(alone.racine_desktop, "/srv/browse");
    EXPECT_EQ(alone.save_root, Deployment::defaults().save_root);
}

TEST_F(DeploymentLoad, AFileThatIsNotAnObjectKeepsTheDefaults) {
    for (const char* text : {"not json", "[1, 2]", "\"text\""}) {
        write(text);
        EXPECT_EQ(Deployment::load(dir.path()).save_root, Deployment::defaults().save_root) << text;
    }
}

TEST(DeploymentDefaults, FollowTheDesktopFolders) {
    const DeploymentSettings s = Deployment::defaults();
    EXPECT_TRUE(s.save_root.ends_with("/Scanned"));
    EXPECT_TRUE(s.trace_file.ends_with("/Orlavine/trace.log"));
    EXPECT_TRUE(s.tessdata_url.ends_with("/"));
    EXPECT_TRUE(s.collect_url.ends_with("/collect"));
    // Another link carries the store page with only its scheme's colon encoded.
    EXPECT_NE(
        s.help_facebook_url.find("u=https%3A//play.google.com/store/apps/details?id=air.Orlavine"),
        std::string::npos);
}

}  // namespace
