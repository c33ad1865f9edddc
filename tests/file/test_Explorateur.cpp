/*
 * Exercises the file browser on a temporary tree: listing, filtering, sorting, recent files,
 * deletion, sharing and opening. The base fixture points the desktop root at a folder of its own
 * and replaces the share chooser and the system viewer with recorders, so a case can look at what
 * was asked of them. An explorer already lists its root when constructed, so cases make their
 * files before it or call refresh afterwards. Value-parameterised cases cover the extension filter
 * and the making of the root.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QUrl>
#include <chrono>
#include <deque>
#include <fstream>
#include <thread>

#include "file/Explorateur.h"
#include "platform/Deployment.h"
#include "platform/Device.h"
#include "platform/ShareChooser.h"
#include "platform/SystemViewer.h"
#include "support/QtTestApp.h"
#include "support/TestSupport.h"

namespace fs = std::filesystem;

namespace {

// Failures to list or make a folder go to the debug log, which cases read.
const fs::path& LOG = logToTempFolder();

// The settings store keeps its save root in a folder of its own, so its files
// never show up in the folders the cases list.
class SaveRootEnvironment : public ::testing::Environment {
  public:
    void SetUp() override {
        // Works on a copy of the current settings and changes one field, so the others stay as
        // they were.
        auto settings = Deployment::current();
        settings.save_root = (folder / "save-root").string();
        Deployment::set(settings);
    }

  private:
    TempDir folder;
};

// GoogleTest takes ownership of the environment, so nothing here deletes it. The static
// initialiser registers it before the tests run.
const auto* const SAVE_ROOT_ENVIRONMENT =
    ::testing::AddGlobalTestEnvironment(new SaveRootEnvironment);

// What one connection to the share chooser was asked, and what became of it.
struct ShareRecord {
    std::string title;
    std::vector<std::string> paths;
    bool destroyed = false;
    // Points to the chooser only while it lives; its destructor sets this back to null.
    class FakeChooser* chooser = nullptr;
};

class FakeChooser : public ShareChooser {
  public:
    explicit FakeChooser(ShareRecord& record) : record_(record) { record_.chooser = this; }
    ~FakeChooser() override {
        record_.destroyed = true;
        record_.chooser = nullptr;
    }
    void share(const std::string& title, const std::vector<std::string>& paths) override {
        record_.title = title;
        record_.paths = paths;
    }
    // Lets a case play the chooser's report with a status of its choice.
    void finish(const std::string& status) { report(status); }

  private:
    ShareRecord& record_;
};

class ExplorateurTest : public ::testing::Test {
  protected:
    void SetUp() override {
        auto settings = Deployment::current();
        settings.racine_desktop = root.string();
        Deployment::set(settings);
        // Each connection the explorer asks for adds a record at the back of shares, so
        // shares.back() is the newest and shares.size() counts the connections.
        previousChooser = ShareChooser::install(
            [this] { return std::make_unique<FakeChooser>(shares.emplace_back()); });
        // Records the address and answers true, so no viewer starts.
        previousViewer = SystemViewer::install([this](const QUrl& url) {
            opened.push_back(url);
            return true;
        });
    }
    void TearDown() override {
        // The installed functions capture this fixture, which is destroyed after the case, so the
        // earlier ones must be back in place by then.
        ShareChooser::install(previousChooser);
        SystemViewer::install(previousViewer);
    }

    // Makes a file (with its folders) under the root.
    fs::path touch(const fs::path& relative) const {
        fs::path file = root / relative;
        fs::create_directories(file.parent_path());
        std::ofstream(file) << "x";
        return file;
    }
    static std::vector<std::string> names(const std::vector<fs::path>& files) {
        std::vector<std::string> result;
        for (const auto& file : files)
            result.push_back(file.filename().string());
        return result;
    }
    // Birth times come from a coarse clock: waits until a file made now is
    // born later than `earlier`, so the next file made is too.
    void bornLaterThan(const fs::path& earlier) const {
        // Lies beside the root and not in it, so no listing or search for recent files meets it.
        const fs::path probe = dir / "clock-probe";
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (std::chrono::steady_clock::now() < deadline) {
            std::ofstream(probe) << "x";
            const bool later = birth(probe) > birth(earlier);
            // Removed in each round, because writing to an existing file again would leave its
            // birth time unchanged.
            fs::remove(probe);
            if (later) return;
        }
        FAIL() << "the file system's clock did not move";
    }
    // Nanoseconds since the epoch, so 2 s and 5 ns give 2000000005. A file system that gives no
    // birth time is read by its change time instead, and a file that cannot be read counts as 0.
    static std::int64_t birth(const fs::path& file) {
        struct statx info {};
        if (statx(AT_FDCWD, file.c_str(), 0, STATX_BTIME | STATX_CTIME, &info) != 0) return 0;
        const statx_timestamp& t = (info.stx_mask & STATX_BTIME) ? info.stx_btime : info.stx_ctime;
        return std::int64_t(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
    }

    TempDir dir;
    // Built from dir, so it must be declared after it. The folder itself is made only by touch or
    // by an explorer.
    fs::path root = dir / "Scanned";
    // A deque because each fake chooser keeps a reference to its record: adding at the end leaves
    // those references valid, where a growing vector would move the records.
    std::deque<ShareRecord> shares;
    std::vector<QUrl> opened;
    ShareChooser::Factory previousChooser;
    SystemViewer::Opener previousViewer;
};

// The folder of the shown-extension cases.
class MixedFolderTest : public ExplorateurTest {
  protected:
    void SetUp() override {
        ExplorateurTest::SetUp();
        // Mixes upper and lower case, a name without an extension and two folders, so one listing
        // shows both the sorting and the filter. The files inside the folders must not appear in
        // it.
        for (const char* name : {"b.pdf", "A.txt", "params.json", "notes.PDF", "README",
                                 "photo.jpg", "alpha/inside.pdf", "Zeta/inside.txt"}) {
            touch(name);
        }
    }
};

// One filter and the files it must let through; files is compared in order, so it also fixes the
// sorting.
struct ShownCase {
    const char* name;
    std::vector<std::string> show_only;
    std::vector<std::string> files;
};

// GoogleTest finds this overload by the argument's type and prints the case's name instead of its
// raw bytes.
void PrintTo(const ShownCase& c, std::ostream* out) {
    *out << c.name;
}

class ShownExtensionsTest : public MixedFolderTest,
                            public ::testing::WithParamInterface<ShownCase> {};

TEST_P(ShownExtensionsTest, ListsFoldersThenShownFilesSortedUpperCaseFirst) {
    Explorateur explorer;
    explorer.files_types_to_display(GetParam().show_only);
    // Needed because the constructor has already listed the folder, before this filter was set.
    auto listed = explorer.refresh();

    // Upper case comes first because "Z" (90) is below "a" (97). Folders are listed whatever the
    // filter says, so this part is the same in each case.
    std::vector<std::string> expected = {"Zeta", "alpha"};
    EXPECT_EQ(names(explorer.list_folders), expected);
    EXPECT_EQ(names(explorer.list_files), GetParam().files);
    expected.insert(expected.end(), GetParam().files.begin(), GetParam().files.end());
    EXPECT_EQ(names(listed), expected);
}

// The case of a file's extension is ignored but that of an entry is not: "pdf" matches notes.PDF,
// while "PDF" does not even match notes.PDF. With no entries params.json alone is held back, and
// asking for "json" brings it out.
INSTANTIATE_TEST_SUITE_P(
    Cases, ShownExtensionsTest,
    ::testing::Values(ShownCase{"PdfAndTxt", {"pdf", "txt"}, {"A.txt", "b.pdf", "notes.PDF"}},
                      ShownCase{"NoneGivenShowsAllButJson",
                                {},
                                {"A.txt", "README", "b.pdf", "notes.PDF", "photo.jpg"}},
                      ShownCase{"UpperCaseEntryMatchesNothing", {"PDF"}, {}},
                      ShownCase{"JsonWhenAskedFor", {"json"}, {"params.json"}},
                      ShownCase{"NoExtensionNeverMatchesAnEntry", {""}, {}}),
    PrintedName());

TEST_F(MixedFolderTest, ShownExtensionsTakeEffectAtTheNextListing) {
    Explorateur explorer;
    explorer.files_types_to_display({"pdf"});
    // Still the listing made by the constructor: setting the filter does not touch the lists.
    EXPECT_EQ(names(explorer.list_files),
              (std::vector<std::string>{"A.txt", "README", "b.pdf", "notes.PDF", "photo.jpg"}));
    explorer.refresh();
    EXPECT_EQ(names(explorer.list_files), (std::vector<std::string>{"b.pdf", "notes.PDF"}));
}

TEST_F(MixedFolderTest, AFilterGivenToRefreshIsLoweredInPlaceAndUsed) {
    Explorateur explorer;
    explorer.files_types_to_display({"txt"});
    std::vector<std::string> filter = {"PDF", "Jpg"};
    // The filter passed here is used in place of the "txt" set above, so A.txt is missing from the
    // result. It goes in by pointer, and the caller's own entries come back in lower case.
    explorer.refresh("", &filter);
    EXPECT_EQ(filter, (std::vector<std::string>{"pdf", "jpg"}));
    EXPECT_EQ(names(explorer.list_files),
              (std::vector<std::string>{"b.pdf", "notes.PDF", "photo.jpg"}));
}

TEST_F(ExplorateurTest, NamesSortByUtf16CodeUnits) {
    // U+1F600 is a surrogate pair (0xD83D...), below U+FF21 in UTF-16 though
    // above it in UTF-8 bytes.
    for (const char* name : {"\uFF21.txt", "\U0001F600.txt", "\u00E9.txt", "a.txt", "Z.txt"}) {
        touch(name);
    }
    Explorateur explorer;
    // The first code units rise from 0x5A, 0x61 and 0xE9 to 0xD83D and 0xFF21. Comparing UTF-8
    // bytes would swap the last two names, which begin with 0xF0 and 0xEF.
    EXPECT_EQ(
        names(explorer.list_files),
        (std::vector<std::string>{"Z.txt", "a.txt", "\u00E9.txt", "\U0001F600.txt", "\uFF21.txt"}));
}

TEST_F(ExplorateurTest, TheParentIsNoneOnlyAtTheTopOfTheFileSystem) {
    touch("sub/a.pdf");
    Explorateur explorer;
    ASSERT_TRUE(explorer.parentFile);
    // A new explorer stands in the root and may still go up from there: the root does not limit
    // browsing.
    EXPECT_EQ(*explorer.parentFile, root.parent_path());

    explorer.refresh((root / "sub").string());
    ASSERT_TRUE(explorer.parentFile);
    EXPECT_EQ(*explorer.parentFile, root);

    // std::filesystem gives "/" as its own parent, so the explorer has to treat the top as a case
    // of its own to report none.
    explorer.refresh("/");
    EXPECT_EQ(explorer.current_folder, fs::path("/"));
    EXPECT_FALSE(explorer.parentFile);
}

TEST_F(ExplorateurTest, RefreshRejectsARelativePath) {
    Explorateur explorer;
    // A relative path throws instead of being resolved against the working directory.
    EXPECT_THROW(explorer.refresh("Scanned/sub"), std::invalid_argument);
}

TEST_F(ExplorateurTest, AFolderThatCannotBeListedIsLoggedAndEmpty) {
    touch("a.pdf");
    Explorateur explorer;
    const fs::path missing = dir / "gone-folder";
    EXPECT_TRUE(explorer.refresh(missing.string()).empty());
    // The constructor had listed a.pdf, so an empty list shows that the failed refresh cleared the
    // old content.
    EXPECT_TRUE(explorer.list_files.empty());
    EXPECT_NE(readText(LOG).find(missing.string()), std::string::npos);
}

// Both paths are relative to the temporary folder: given is what the explorer is told, made is the
// folder that must come of it.
struct RootCase {
    const char* name;
    const char* given;
    const char* made;
};

void PrintTo(const RootCase& c, std::ostream* out) {
    *out << c.name;
}

class RootTest : public ExplorateurTest, public ::testing::WithParamInterface<RootCase> {};

TEST_P(RootTest, TheRootIsMadeAndResetReturnsItWithoutATrailingSeparator) {
    // The root comes in through the constructor here, in place of the one in the settings.
    Explorateur explorer("", (dir / GetParam().given).string());
    const fs::path made = dir / GetParam().made;
    EXPECT_TRUE(fs::is_directory(made));
    // Moves away first, so that reset has a way to come back.
    explorer.refresh("/");
    EXPECT_EQ(explorer.reset(), made.string());
    EXPECT_EQ(explorer.current_folder, made);
}

// Paths compare by their text, not by the folder they lead to. "Scanned/" and "x/../Scanned"
// therefore pass only when the explorer reduces both to "Scanned".
INSTANTIATE_TEST_SUITE_P(Cases, RootTest,
                         ::testing::Values(RootCase{"NestedFolders", "deep/er/Scanned",
                                                    "deep/er/Scanned"},
                                           RootCase{"TrailingSeparator", "Scanned/", "Scanned"},
                                           RootCase{"ParentStep", "x/../Scanned", "Scanned"}),
                         PrintedName());

TEST_F(ExplorateurTest, ARootThatCannotBeMadeIsLoggedAndListsNothing) {
    // A plain file in the parent's place makes creating the folder fail whatever rights the user
    // has, which a write-protected folder would not do for root.
    std::ofstream(dir / "plain-file") << "x";
    const std::string blocked = (dir / "plain-file" / "Scanned").string();
    Explorateur explorer("", blocked);
    EXPECT_TRUE(explorer.list_files.empty());
    EXPECT_TRUE(explorer.get_recents().empty());
    EXPECT_NE(readText(LOG).find("Couldn't create " + blocked + " folder"), std::string::npos);
}

TEST_F(ExplorateurTest, RecentsSpanTheTreeNewestFirstAndLeaveTheListsAlone) {
    // Without the wait both files could be born in the same tick of the clock, and newest first
    // would not settle their order.
    bornLaterThan(touch("old.pdf"));
    touch("A/B/C/mid.txt");
    touch("A/B/C/skipped.jpg");
    // Made after mid.txt, so waiting until its birth time has passed also puts new.PDF later than
    // mid.txt. The filter set below keeps this file itself out of the result.
    bornLaterThan(touch("A/params.json"));
    touch("A/new.PDF");

    Explorateur explorer;
    explorer.files_types_to_display({"pdf", "txt"});
    // Stands two levels down, so the files expected from the root and from A show that the search
    // does not start at the current folder.
    explorer.refresh((root / "A" / "B").string());
    const auto parent = explorer.parentFile;
    const auto folders = explorer.list_folders;
    const auto files = explorer.list_files;

    EXPECT_EQ(names(explorer.get_recents()),
              (std::vector<std::string>{"new.PDF", "mid.txt", "old.pdf"}));
    // The search does leave a trace: the current folder becomes the root, while the parent and the
    // lists still belong to A/B.
    EXPECT_EQ(explorer.current_folder, root);
    EXPECT_EQ(explorer.parentFile, parent);
    EXPECT_EQ(explorer.list_folders, folders);
    EXPECT_EQ(explorer.list_files, files);
    // Shows that the lists compared above had content, as two empty ones would have matched as
    // well.
    EXPECT_EQ(names(folders), std::vector<std::string>{"C"});
}

TEST_F(ExplorateurTest, RecentsEndOnALinkBackUpTheTree) {
    touch("A/a.pdf");
    // The link leads from A back to the root, so a walk that followed it would pass through
    // A/loop/A/loop and on, meeting a.pdf again each time.
    fs::create_directory_symlink(root, root / "A" / "loop");
    Explorateur explorer;
    EXPECT_EQ(names(explorer.get_recents()), std::vector<std::string>{"a.pdf"});
}

TEST_F(ExplorateurTest, DeleteFilesDeletesInOrderThenListsAgain) {
    const auto first = touch("first.pdf");
    const auto second = touch("second.pdf");
    touch("kept.pdf");
    Explorateur explorer;
    explorer.deleteFiles({first, second});
    EXPECT_FALSE(fs::exists(first));
    EXPECT_FALSE(fs::exists(second));
    // Read without a refresh in between, so deleteFiles itself must have renewed the list.
    EXPECT_EQ(names(explorer.list_files), std::vector<std::string>{"kept.pdf"});
}

TEST_F(ExplorateurTest, DeleteFilesStopsAtAFolderOrAMissingFile) {
    const auto first = touch("first.pdf");
    const auto folder = touch("folder/inside.pdf").parent_path();
    const auto last = touch("last.pdf");
    Explorateur explorer;
    // Files are deleted one by one with no way back: first is gone when the folder stops the call,
    // and last is never reached. The folder keeps its content.
    EXPECT_THROW(explorer.deleteFiles({first, folder, last}), fs::filesystem_error);
    EXPECT_FALSE(fs::exists(first));
    EXPECT_TRUE(fs::exists(folder / "inside.pdf"));
    EXPECT_TRUE(fs::exists(last));
    // The listing still shows what was there before the call.
    EXPECT_EQ(names(explorer.list_files), (std::vector<std::string>{"first.pdf", "last.pdf"}));

    // This file went in the call above, so here it is the missing one.
    EXPECT_THROW(explorer.deleteFiles({first}), fs::filesystem_error);
}

TEST_F(ExplorateurTest, ShareHandsOverPathsWithoutThePhonesStoragePiece) {
    // The piece is cut only as a whole first folder: "/sdcardx" merely starts with the same
    // letters, and "/data/sdcard" has it further down, so both stay whole.
    const std::pair<const char*, const char*> cases[] = {
        {"/sdcard/Scanned/Invoices/bill.pdf", "/Scanned/Invoices/bill.pdf"},
        {"/home/ann/Documents/Scanned/a.pdf", "/home/ann/Documents/Scanned/a.pdf"},
        {"/sdcardx/a.pdf", "/sdcardx/a.pdf"},
        {"/data/sdcard/a.pdf", "/data/sdcard/a.pdf"},
    };
    Explorateur explorer;
    for (const auto& [file, handed] : cases) {
        explorer.share({file});
        // Stops the case if no chooser was made, since back() on an empty deque is undefined.
        ASSERT_FALSE(shares.empty());
        EXPECT_EQ(shares.back().title, "Share files :");
        EXPECT_EQ(shares.back().paths,
                  std::vector<std::string>{Device::applicationDirectory() + handed});
    }
    // Each share replaces the connection before it.
    ASSERT_EQ(shares.size(), std::size(cases));
    EXPECT_TRUE(shares.front().destroyed);
    // The last connection has no successor and no report yet, so the explorer must still hold it.
    EXPECT_FALSE(shares.back().destroyed);
}

TEST_F(ExplorateurTest, ShareClosesTheConnectionWhenTheChooserReports) {
    Explorateur explorer;
    for (const char* status : {"RETURNED", "ERROR"}) {
        explorer.share({root / "a.pdf"});
        FakeChooser* chooser = shares.back().chooser;
        ASSERT_NE(chooser, nullptr);
        EXPECT_FALSE(chooser->closed());
        chooser->finish(status);
        // Asks the chooser after its report, so the explorer must close it there without
        // destroying it: the report is still running inside that object. Both statuses end the
        // connection alike.
        EXPECT_TRUE(chooser->closed()) << status;
    }
}

TEST_F(ExplorateurTest, ShareOfNothingOpensNoConnection) {
    Explorateur explorer;
    explorer.share({});
    // No record at all means the chooser was never even created, not just that it was handed no
    // paths.
    EXPECT_TRUE(shares.empty());
}

TEST_F(ExplorateurTest, OpenFileSendsAPdfToTheViewerAndOtherFilesToTheChooser) {
    Explorateur explorer;

    // The files of this case are never made, so what open_file does with them is decided by the
    // name alone. The upper-case extension still counts as a PDF.
    explorer.open_file(root / "my report#1.PDF");
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_TRUE(opened[0].isLocalFile());
    EXPECT_EQ(opened[0].toLocalFile().toStdString(), (root / "my report#1.PDF").string());
    // The space must become %20 and the # must become %23; left as it is, the # would start a
    // fragment and the path would end at "my report".
    EXPECT_EQ(opened[0].toString(QUrl::FullyEncoded).toStdString(),
              "file://" + root.string() + "/my%20report%231.PDF");
    EXPECT_TRUE(shares.empty());

    explorer.open_file(root / "photo.jpg");
    EXPECT_EQ(opened.size(), 1u);
    ASSERT_EQ(shares.size(), 1u);
    EXPECT_EQ(shares[0].paths, std::vector<std::string>{Device::applicationDirectory() +
                                                        (root / "photo.jpg").string()});

    // The file utilities' rule: ".profile" and "draft." have an extension
    // ("profile", the empty text), "README" has none.
    explorer.open_file(root / "README");
    // Still the one share of photo.jpg: a name without an extension goes neither to the viewer nor
    // to the chooser.
    EXPECT_EQ(shares.size(), 1u);
    explorer.open_file(root / ".profile");
    explorer.open_file(root / "draft.");
    EXPECT_EQ(opened.size(), 1u);
    ASSERT_EQ(shares.size(), 3u);
    // Index 1 is the share of ".profile" and index 2 that of "draft.", so both reached the
    // chooser.
    EXPECT_EQ(shares[2].paths, std::vector<std::string>{Device::applicationDirectory() +
                                                        (root / "draft.").string()});
}

// One rule for the extension: what the browser shows is what the file
// utilities call the file's extension.
TEST_F(ExplorateurTest, ShowsByTheSameExtensionAsTheFileUtilities) {
    // std::filesystem's own extension() finds none in a name like this, where the only dot comes
    // first, so it would not give the result expected below.
    touch(".pdf");
    touch("draft.");
    touch("notes.txt");
    Explorateur explorer;
    explorer.files_types_to_display({"pdf"});
    EXPECT_EQ(names(explorer.refresh()), std::vector<std::string>{".pdf"});
    explorer.files_types_to_display({});
    // Clearing the entries brings everything back, and ".pdf" leads because the dot (46) sorts
    // before the letters.
    EXPECT_EQ(names(explorer.refresh()), (std::vector<std::string>{".pdf", "draft.", "notes.txt"}));
}

// A save writes a temporary beside its target; the browser never shows one,
// whether the save is under way or was cut short.
TEST_F(ExplorateurTest, NeverListsTheTemporaryOfASave) {
    touch("scan.pdf");
    // One temporary lies in a subfolder and one in the root, so both the plain listing and the
    // search through the tree come across one.
    touch("A/.orlavine-2147483647-0badcafe.tmp");
    touch(".orlavine-0000000001-00000000.tmp");
    Explorateur explorer;
    explorer.files_types_to_display({});
    EXPECT_EQ(names(explorer.refresh()), (std::vector<std::string>{"A", "scan.pdf"}));
    // Even a filter that names their extension does not bring them out, so they must be recognised
    // by more than the filter.
    explorer.files_types_to_display({"tmp", "pdf"});
    EXPECT_EQ(names(explorer.get_recents()), std::vector<std::string>{"scan.pdf"});
}

TEST_F(ExplorateurTest, RecentsDoNotFollowALinkOutOfTheRoot) {
    // Beside the root and not under it, so its files can be reached from the root only through the
    // links made below.
    const fs::path outside = dir / "elsewhere";
    fs::create_directories(outside / "deep");
    std::ofstream(outside / "secret.pdf") << "x";
    std::ofstream(outside / "deep" / "hidden.pdf") << "x";
    touch("mine.pdf");
    touch("A/kept.pdf");
    fs::create_directory_symlink(outside, root / "out");
    fs::create_symlink(outside / "secret.pdf", root / "link.pdf");
    // This link stays inside the root and is listed under its own name, so the one file behind it
    // appears twice, as inside.pdf and as kept.pdf.
    fs::create_symlink(root / "A" / "kept.pdf", root / "inside.pdf");
    Explorateur explorer;
    explorer.files_types_to_display({"pdf"});
    auto recents = names(explorer.get_recents());
    // The files were made without waiting between them, so their order by birth time is not fixed
    // and only the set of names is compared.
    std::sort(recents.begin(), recents.end());
    EXPECT_EQ(recents, (std::vector<std::string>{"inside.pdf", "kept.pdf", "mine.pdf"}));
}

}  // namespace
