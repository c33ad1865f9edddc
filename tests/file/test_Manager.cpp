#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>

#include "file/Manager.h"
#include "platform/Device.h"
#include "support/TestSupport.h"

namespace fs = std::filesystem;

namespace {

Manager::Bytes bytesOf(const std::string& text) {
    return Manager::Bytes(text.begin(), text.end());
}

void touch(const fs::path& file) {
    fs::create_directories(file.parent_path());
    std::ofstream(file) << "old";
}

struct FreeNameCase {
    const char* name;
    std::vector<std::string> existing;  // relative to the test folder
    std::string requested;
    std::string chosen;
};

void PrintTo(const FreeNameCase& c, std::ostream* out) {
    *out << c.name;
}

class SaveFileFreeName : public ::testing::TestWithParam<FreeNameCase> {};

INSTANTIATE_TEST_SUITE_P(
    CounterRule, SaveFileFreeName,
    ::testing::Values(
        FreeNameCase{"FreeNameIsKept", {}, "scan.pdf", "scan.pdf"},
        FreeNameCase{"TakenNameGetsCounterOne", {"scan.pdf"}, "scan.pdf", "scan (1).pdf"},
        FreeNameCase{
            "TakenCounterIsSkipped", {"scan.pdf", "scan (1).pdf"}, "scan.pdf", "scan (2).pdf"},
        FreeNameCase{"CounterGoesUp", {"scan (1).pdf"}, "scan (1).pdf", "scan (2).pdf"},
        FreeNameCase{"EveryCounterBecomesTheFirstPlusOne",
                     {"a (3) b (7).pdf"},
                     "a (3) b (7).pdf",
                     "a (4) b (4).pdf"},
        FreeNameCase{"LeadingZerosAreDropped", {"x (007).pdf"}, "x (007).pdf", "x (8).pdf"},
        FreeNameCase{
            "FolderInTheWayCountsAsTaken", {"scan.pdf/inside"}, "scan.pdf", "scan (1).pdf"},
        FreeNameCase{"NoExtensionCounterGoesAtTheEnd", {"notes"}, "notes", "notes (1)"},
        FreeNameCase{"NoExtensionCounterGoesUp", {"notes", "notes (1)"}, "notes", "notes (2)"},
        // the file stays in its folder
        FreeNameCase{"FolderCountersAreLeftAlone",
                     {"v (2)/scan.pdf"},
                     "v (2)/scan.pdf",
                     "v (2)/scan (1).pdf"},
        FreeNameCase{"LastDotNamesTheExtension",
                     {"archive.tar.gz"},
                     "archive.tar.gz",
                     "archive.tar (1).gz"}),
    PrintedName());

TEST_P(SaveFileFreeName, PicksTheNameOfTheRule) {
    const FreeNameCase& c = GetParam();
    TempDir dir;
    for (const auto& name : c.existing)
        touch(dir / name);
    const fs::path written = Manager::saveFile(bytesOf("new"), (dir / c.requested).string());
    EXPECT_EQ(written, fs::weakly_canonical(dir / c.chosen));
    EXPECT_EQ(readText(dir / c.chosen), "new");
    for (const auto& name : c.existing) {
        if (!fs::is_regular_file(dir / name)) continue;
        EXPECT_EQ(readText(dir / name), "old") << name;
    }
}

TEST(SaveFile, OverwritingReplacesTheFileAsAWhole) {
    TempDir dir;
    touch(dir / "params.json");
    // A reader that opened the old file keeps reading the old one: the new
    // file takes its place, the old one is not truncated under it.
    std::ifstream reader(dir / "params.json");
    const fs::path written =
        Manager::saveFile(bytesOf("{\"new\":true}"), (dir / "params.json").string(), true);
    EXPECT_EQ(written, fs::weakly_canonical(dir / "params.json"));
    EXPECT_EQ(readText(dir / "params.json"), "{\"new\":true}");
    std::string seen;
    std::getline(reader, seen);
    EXPECT_EQ(seen, "old");
    // only the file itself, no working file beside it
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
}

TEST(SaveFile, MakesMissingFoldersAndWritesEmptyBuffers) {
    TempDir dir;
    Manager::saveFile({}, (dir / "a" / "b" / "empty.bin").string(), true);
    EXPECT_TRUE(fs::is_regular_file(dir / "a" / "b" / "empty.bin"));
    EXPECT_EQ(fs::file_size(dir / "a" / "b" / "empty.bin"), 0u);
}

TEST(SaveFile, FolderInTheWayWithOverwritingIsAnErrorAndLeavesNothing) {
    TempDir dir;
    fs::create_directories(dir / "temp.pdf" / "x");
    EXPECT_THROW(Manager::saveFile(bytesOf("pdf"), (dir / "temp.pdf").string(), true),
                 std::runtime_error);
    EXPECT_TRUE(fs::is_directory(dir / "temp.pdf"));
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
}

TEST(SaveFile, RelativePathsLandInTheApplicationFolder) {
    const std::string name = "orlavine-manager-test-" + std::to_string(::getpid()) + ".bin";
    const fs::path expected = fs::path(Device::applicationDirectory()) / name;
    const fs::path written = Manager::saveFile(bytesOf("here"), name, true);
    EXPECT_EQ(written, fs::weakly_canonical(expected));
    EXPECT_EQ(Manager::readFile(name), bytesOf("here"));
    fs::remove(expected);
}

TEST(ReadFile, GivesTheWholeFileOrThrows) {
    TempDir dir;
    Manager::Bytes binary(70000);
    for (std::size_t i = 0; i < binary.size(); ++i)
        binary[i] = uint8_t(i * 31);
    Manager::saveFile(binary, (dir / "data.bin").string(), true);
    EXPECT_EQ(Manager::readFile((dir / "data.bin").string()), binary);
    EXPECT_THROW(Manager::readFile((dir / "missing.bin").string()), std::runtime_error);
    EXPECT_THROW(Manager::readFile(dir.path().string()), std::runtime_error);
}

TEST(PathParts, NameExtensionAndFolder) {
    struct Case {
        std::string path;
        std::string name, nameWithExtension;
        std::optional<std::string> extension;
    };
    for (const Case& c : {Case{"/a/b/archive.tar.gz", "archive.tar", "archive.tar.gz", "gz"},
                          Case{"/a/b/README", "README", "README", std::nullopt},
                          Case{"/a/b/trailing.", "trailing", "trailing.", ""},
                          Case{"/a/folder.d/", "folder", "folder.d", "d"},
                          Case{"/a/v (2)/scan (1).pdf", "scan (1)", "scan (1).pdf", "pdf"}}) {
        EXPECT_EQ(Manager::getFileName(c.path), c.name) << c.path;
        EXPECT_EQ(Manager::getFileName(c.path, true), c.nameWithExtension) << c.path;
        EXPECT_EQ(Manager::getFileExtension(c.path), c.extension) << c.path;
    }
    TempDir dir;
    fs::create_directories(dir / "sub");
    EXPECT_EQ(Manager::getFileDir((dir / "sub" / ".." / "sub" / "x.pdf").string()),
              fs::canonical(dir / "sub").string());
}

}  // namespace
