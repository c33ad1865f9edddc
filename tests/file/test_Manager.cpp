/*
 * Checks saving, reading, clean-up and path splitting in Manager against real files. Most tests
 * build a small tree in a TempDir, call one or two Manager functions, then compare the returned
 * path, the file contents and often the number of entries left in the folder. Files that must
 * survive hold "old", so a wrongly touched one shows at once. Two groups take their cases from
 * tables: the free-name rule of saveFile, and the odd files that both reading and saving must
 * refuse.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>

#include "file/Manager.h"
#include "platform/Device.h"
#include "support/OddFiles.h"
#include "support/TestSupport.h"

namespace fs = std::filesystem;

namespace {

Manager::Bytes bytesOf(const std::string& text) {
    return Manager::Bytes(text.begin(), text.end());
}

// Makes the parent folders first, so an entry such as "scan.pdf/inside" turns "scan.pdf" into a
// folder. The unnamed stream closes at the end of its statement, so the text is on disk on return.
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

// GoogleTest finds this overload through the argument's type, so it has to stay in the same
// namespace as the struct.
void PrintTo(const FreeNameCase& c, std::ostream* out) {
    *out << c.name;
}

class SaveFileFreeName : public ::testing::TestWithParam<FreeNameCase> {};

// If the requested name is taken, its counter goes up until a name is free; without a counter, "
// (1)" goes in before the extension. With several counters the first one decides: in "a (3) b
// (7).pdf" 3 + 1 = 4 is written in both places. Counters are read as numbers, so 007 gives 8.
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
    // The overwrite argument is left out here, and this default is what makes saveFile look for a
    // free name instead of replacing the file.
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
    // The first read comes only after the save, so "old" has to come from the file that was
    // opened, not from the path's new contents.
    std::string seen;
    std::getline(reader, seen);
    EXPECT_EQ(seen, "old");
    // only the file itself, no working file beside it
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
}

// An empty buffer is a valid save: it has to leave a file of zero bytes, not skip the write.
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
    // The iterator does not descend, so the one entry is the folder "temp.pdf" itself; a leftover
    // temporary would make it two.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
}

TEST(SaveFile, RelativePathsAreTakenFromTheApplicationFolder) {
    // A relative path from the application folder into a temporary one, so
    // the build folder stays as it is.
    TempDir dir;
    // With the application in /home/u/build and the temporary folder at /tmp/t this gives
    // ../../../tmp/t/here.bin. Both ends are resolved, because ".." steps counted along a symbolic
    // link would lead elsewhere.
    const fs::path name =
        fs::relative(dir.path(), fs::canonical(Device::applicationDirectory())) / "here.bin";
    ASSERT_TRUE(name.is_relative());
    const fs::path written = Manager::saveFile(bytesOf("here"), name.string(), true);
    EXPECT_EQ(written, fs::canonical(dir.path()) / "here.bin");
    // The same relative name is read back, so readFile and saveFile must start from the same
    // folder.
    EXPECT_EQ(Manager::readFile(name.string()), bytesOf("here"));
}

// The temporary's name does not grow with the target's, so every name the
// file system takes can be saved.
TEST(SaveFile, TheLongestLegalNamesAreSaved) {
    TempDir dir;
    // 255 bytes is the longest file name that common Linux file systems take, so a temporary named
    // after the target plus a suffix would fail here.
    for (std::size_t length : {std::size_t(241), std::size_t(255)}) {
        // The extension takes 4 of the characters: for 255 that is 251 times 'n' and ".pdf".
        const std::string name = std::string(length - 4, 'n') + ".pdf";
        EXPECT_NO_THROW(Manager::saveFile(bytesOf("long"), (dir / name).string(), true)) << length;
        EXPECT_EQ(readText(dir / name), "long") << length;
    }
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 2);
}

// A link in the target's place is replaced; what it points to stays as it is.
TEST(SaveFile, ReplacesALinkRatherThanWritingThroughIt) {
    TempDir dir;
    touch(dir / "outside" / "victim.txt");
    fs::create_directories(dir / "root");
    fs::create_symlink(dir / "outside" / "victim.txt", dir / "root" / "temp.pdf");
    const fs::path written =
        Manager::saveFile(bytesOf("pdf"), (dir / "root" / "temp.pdf").string(), true);
    // Only the folder is resolved in the expected path: the result must name the link's own place,
    // not outside/victim.txt.
    EXPECT_EQ(written, fs::canonical(dir / "root") / "temp.pdf");
    // is_symlink looks at the entry itself, while readText below would follow a link and could not
    // tell the difference.
    EXPECT_FALSE(fs::is_symlink(dir / "root" / "temp.pdf"));
    EXPECT_EQ(readText(dir / "root" / "temp.pdf"), "pdf");
    EXPECT_EQ(readText(dir / "outside" / "victim.txt"), "old");
}

// A temporary's name has a fixed shape: the prefix, ten digits of process id, a hyphen, eight
// hexadecimal digits and ".tmp". Each rejected name breaks one part, for instance an id without
// its zeros, or a 'g' among the hexadecimal digits. A looser match would let the clean-up delete a
// user's files.
TEST(SaveFile, TellsItsTemporariesApart) {
    EXPECT_TRUE(Manager::isTemporaryName(".orlavine-0000012345-0badcafe.tmp"));
    for (const char* name :
         {"scan.pdf", ".orlavine-12345-0badcafe.tmp", ".orlavine-0000012345-0badcafe.pdf",
          ".orlavine-00000x2345-0badcafe.tmp", ".orlavine-0000012345-0badcafg.tmp",
          ".orlavine-0000012345_0badcafe.tmp"})
        EXPECT_FALSE(Manager::isTemporaryName(name)) << name;
}

// A save cut short by a crash leaves its temporary; the clean-up takes those
// of processes that no longer run, anywhere in the tree, and nothing else.
TEST(RemoveLeftoverTemporaries, RemovesThoseOfSavesCutShortAndNothingElse) {
    TempDir dir;
    const fs::path root = dir / "Scanned";
    char own[64];
    // Padded to the ten digits that the name check demands: process 4242 becomes 0000004242. This
    // process is running, so its file must stay.
    std::snprintf(own, sizeof own, ".orlavine-%010ld-00000001.tmp", long(::getpid()));
    // The largest 32-bit signed number lies above any process id Linux gives out, so no running
    // process can own this file.
    const std::string gone = ".orlavine-2147483647-0badcafe.tmp";
    for (const fs::path& file :
         {root / gone, root / "Bill" / "Gas" / gone, root / own, root / "scan.pdf",
          root / ".orlavine-notes.tmp", dir / "outside" / gone})
        touch(file);
    // The folder behind this link holds a file that would qualify for removal, so following the
    // link would show.
    fs::create_directory_symlink(dir / "outside", root / "link");

    Manager::removeLeftoverTemporaries(root.string());
    EXPECT_FALSE(fs::exists(root / gone));
    EXPECT_FALSE(fs::exists(root / "Bill" / "Gas" / gone));
    EXPECT_TRUE(fs::exists(root / own)) << "a save of a running process";
    EXPECT_TRUE(fs::exists(root / "scan.pdf"));
    EXPECT_TRUE(fs::exists(root / ".orlavine-notes.tmp"));
    EXPECT_TRUE(fs::exists(dir / "outside" / gone)) << "links are not followed";

    // A root that does not exist is not an error; there is simply nothing to clean.
    EXPECT_NO_THROW(Manager::removeLeftoverTemporaries((dir / "missing").string()));
}

TEST(ReadFile, GivesTheWholeFileOrThrows) {
    TempDir dir;
    // The pattern i * 31 wraps at 256 and, 31 being odd, runs through every byte value, zeros and
    // line ends included. A read that stops at a zero, translates line ends or returns only a
    // first block would therefore differ.
    Manager::Bytes binary(70000);
    for (std::size_t i = 0; i < binary.size(); ++i)
        binary[i] = uint8_t(i * 31);
    Manager::saveFile(binary, (dir / "data.bin").string(), true);
    EXPECT_EQ(Manager::readFile((dir / "data.bin").string()), binary);
    EXPECT_THROW(Manager::readFile((dir / "missing.bin").string()), std::runtime_error);
    EXPECT_THROW(Manager::readFile(dir.path().string()), std::runtime_error);
    // Settings kept as a link are read through it.
    fs::create_symlink(dir / "data.bin", dir / "link.bin");
    // Reading follows a link, whereas an overwriting save puts a plain file in the link's place.
    EXPECT_EQ(Manager::readFile((dir / "link.bin").string()), binary);
}

// A named pipe in the settings file's place hung the start-up in the read,
// and a save replaced whatever stood there by a plain file.
class NotARegularFile : public ::testing::TestWithParam<OddFile> {};

TEST_P(NotARegularFile, IsRefusedAtOnceAndNeverReplaced) {
    const OddFile& odd = GetParam();
    TempDir dir;
    const fs::path place = dir / "params.json";
    makeOddFile(odd, place, dir / "elsewhere");
    // Has to exist before the read: a read stuck on a pipe would block this thread, and nothing
    // after it would run.
    const PipeRelease release({place});

    try {
        Manager::readFile(place.string());
        // Records the failure without leaving the test, so the checks below still run.
        ADD_FAILURE() << "read";
    } catch (const std::runtime_error& e) {
        const std::string said = e.what();
        EXPECT_NE(said.find(place.string()), std::string::npos) << said;
        EXPECT_NE(said.find("not a regular file"), std::string::npos) << said;
    }
    EXPECT_FALSE(release.released()) << "the read waited on the pipe";
    EXPECT_THROW(Manager::saveFile(bytesOf("{}"), place.string(), true), std::runtime_error);
    EXPECT_TRUE(oddFileStands(odd, place));
    // Nothing at the path is no objection, so a missing file is told apart from one of the wrong
    // kind.
    EXPECT_EQ(Manager::whyNotARegularFile(dir / "missing"), std::nullopt);
}

INSTANTIATE_TEST_SUITE_P(Kinds, NotARegularFile, ::testing::ValuesIn(oddFiles()), PrintedName());

TEST(PathParts, NameExtensionAndFolder) {
    struct Case {
        std::string path;
        std::string name, nameWithExtension;
        std::optional<std::string> extension;
    };
    // The last dot splits name and extension. No dot gives no extension at all, while a dot at the
    // end gives an empty one, and callers can tell the two apart. A slash at the end is ignored,
    // so "/a/folder.d/" is treated like "/a/folder.d".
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
    // The ".." is resolved against the real folders; x.pdf itself need not exist.
    EXPECT_EQ(Manager::getFileDir((dir / "sub" / ".." / "sub" / "x.pdf").string()),
              fs::canonical(dir / "sub").string());
}

}  // namespace
