/*
 * Checks that a named store holds new values in memory until flush writes them to an .ini file
 * named after it, in a folder shared by the whole process. Each test points that folder at its own
 * temporary one, changes a store, and then judges the result by flush's status, by opening the
 * store again or by looking at the disk.
 */
#include <gtest/gtest.h>

#include <QString>
#include <filesystem>
#include <fstream>
#include <limits>

#include "platform/KeyValueStore.h"
#include "support/TestSupport.h"

namespace {

class KeyValueStoreTest : public ::testing::Test {
  protected:
    void SetUp() override { KeyValueStore::setFolder(QString::fromStdString(dir.path().string())); }
    // This runs before dir is destroyed, so the shared setting does not go on naming a deleted
    // folder.
    void TearDown() override { KeyValueStore::setFolder({}); }
    TempDir dir;
};

}  // namespace

TEST_F(KeyValueStoreTest, AWrittenValueIsReadByTheNextOpening) {
    {
        // The inner block destroys this store before the next opening, so the value read there
        // must come from the file.
        auto store = KeyValueStore::open("_ga");
        EXPECT_TRUE(store->value("clientid").isEmpty());
        store->setValue("clientid", "abc");
        EXPECT_EQ(store->flush(1024).status, KeyValueStore::Flush::Done);
    }
    EXPECT_TRUE(std::filesystem::exists(dir / "_ga.ini"));
    EXPECT_EQ(KeyValueStore::open("_ga")->value("clientid"), "abc");
    EXPECT_TRUE(KeyValueStore::open("other")->value("clientid").isEmpty());
}

TEST_F(KeyValueStoreTest, AValueNeverWrittenIsGoneAtTheNextOpening) {
    // The store is a temporary that dies at the semicolon without a flush; its destruction must
    // not write.
    KeyValueStore::open("_ga")->setValue("clientid", "abc");
    EXPECT_TRUE(KeyValueStore::open("_ga")->value("clientid").isEmpty());
}

TEST_F(KeyValueStoreTest, AWriteThatCannotBeMadeFailsWithItsReason) {
    // A plain file stands where a parent folder is needed, so "file/config" cannot be created,
    // whatever rights the test runs with.
    std::ofstream(dir / "file") << "x";
    KeyValueStore::setFolder(QString::fromStdString((dir / "file" / "config").string()));
    auto store = KeyValueStore::open("_ga");
    store->setValue("clientid", "abc");
    const auto result = store->flush(1024);
    EXPECT_EQ(result.status, KeyValueStore::Flush::Failed);
    EXPECT_FALSE(result.error.isEmpty());
    EXPECT_TRUE(KeyValueStore::open("_ga")->value("clientid").isEmpty());
}

TEST_F(KeyValueStoreTest, AWriteWithoutTheRoomAskedForFails) {
    auto store = KeyValueStore::open("_ga");
    store->setValue("clientid", "abc");
    // No disk has this many bytes free, so the check for room must refuse before the file is
    // created.
    const auto result = store->flush(std::numeric_limits<qint64>::max());
    EXPECT_EQ(result.status, KeyValueStore::Flush::Failed);
    EXPECT_TRUE(result.error.contains("bytes free")) << result.error.toStdString();
    EXPECT_FALSE(std::filesystem::exists(dir / "_ga.ini"));
}

// People keep their settings as links: a write goes through the link, which stays.
TEST_F(KeyValueStoreTest, AStoreKeptAsALinkIsWrittenThroughIt) {
    std::filesystem::create_directories(dir / "kept");
    std::ofstream(dir / "kept" / "_ga.ini") << "[General]\nother=1\n";
    std::filesystem::create_symlink(dir / "kept" / "_ga.ini", dir / "_ga.ini");
    auto store = KeyValueStore::open("_ga");
    EXPECT_EQ(store->value("other"), "1");
    store->setValue("clientid", "abc");
    EXPECT_EQ(store->flush(1024).status, KeyValueStore::Flush::Done);
    // Writing a new file and renaming it over the link's own path would leave a plain file here
    // and the target unchanged.
    EXPECT_TRUE(std::filesystem::is_symlink(dir / "_ga.ini"));
    EXPECT_NE(readText(dir / "kept" / "_ga.ini").find("clientid=abc"), std::string::npos);
}
