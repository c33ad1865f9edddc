#include <sys/resource.h>

#include <QImage>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "interfaces/screens/SavePhoto.h"
#include "road/RoadFixture.h"

namespace fs = std::filesystem;

namespace {

const auto* const LOG = &logToTempFolder();

// The disk fills while the worker writes the PDF: from the processing screen
// on, no file of this process may grow past a bound that leaves the debug log
// room to grow but stops the PDF part-way. A program of its own, since the
// bound holds for the whole process.
class DiskFillsWhileThePdfIsWritten : public RoadFixture {
  protected:
    void SetUp() override {
        RoadFixture::SetUp();
        getrlimit(RLIMIT_FSIZE, &unbounded);
        // A write past the bound then fails with an error instead of a signal.
        std::signal(SIGXFSZ, SIG_IGN);
        beforeProcess = [this] {
            std::error_code error;
            const auto logSize = fs::file_size(logToTempFolder(), error);
            rlimit bounded = unbounded;
            bounded.rlim_cur = rlim_t(error ? 0 : logSize) + 64 * 1024;
            setrlimit(RLIMIT_FSIZE, &bounded);
        };
    }
    void TearDown() override {
        setrlimit(RLIMIT_FSIZE, &unbounded);
        RoadFixture::TearDown();
    }

    // What stands directly in the save root, apart from the settings file.
    std::vector<std::string> filesInSaveRoot() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(saveRoot()))
            if (entry.is_regular_file() && entry.path().filename() != "params.json")
                names.push_back(entry.path().filename().string());
        return names;
    }

    // From the home screen to the save screen, filled in, while the worker
    // fails to write the page; returns once several of the save screen's
    // tests for the working file have come and gone.
    void reachSaveAsTheWriteFails() {
        ASSERT_NO_FATAL_FAILURE(startToHome());
        Filed filed;
        ASSERT_NO_FATAL_FAILURE(reachSave(filed));
        ASSERT_NO_FATAL_FAILURE(fillIn("cut short"));

        fastFrames = true;
        waitUntil([&] { return !RoadChecks::whyTheWorkingFileFailed(newLog()).empty(); }, 10000);
        waitUntil([] { return false; }, 1500);
        EXPECT_NE(RoadChecks::whyTheWorkingFileFailed(newLog()).find("cannot write"),
                  std::string::npos)
            << newLog();
    }

    rlimit unbounded{};
};

TEST_F(DiskFillsWhileThePdfIsWritten, NoPartOfTheFileIsOfferedForFiling) {
    ASSERT_NO_FATAL_FAILURE(reachSaveAsTheWriteFails());
    EXPECT_EQ(widgetAt<Button>(RoadMap::FORWARD), nullptr) << "a save button for a broken file";
    EXPECT_EQ(filesInSaveRoot(), std::vector<std::string>{});
}

TEST_F(DiskFillsWhileThePdfIsWritten, AnOlderWorkingFileIsNeverFiledAsThisPage) {
    // Left by a cancelled save of an earlier page.
    const std::string older = "%PDF-1.5 an earlier page\n%%EOF\n";
    fs::create_directories(saveRoot());
    std::ofstream(saveRoot() / "temp.pdf", std::ios::binary) << older;
    ASSERT_NO_FATAL_FAILURE(reachSaveAsTheWriteFails());

    EXPECT_EQ(widgetAt<Button>(RoadMap::FORWARD), nullptr)
        << "the earlier page offered as this one";
    ASSERT_NE(current<SavePhoto>(), nullptr);
    EXPECT_NE(current<SavePhoto>()->findChild<Quad*>("loading"), nullptr)
        << "the save screen stopped waiting";
    // A finger where the save button would be.
    tapAt(RoadMap::FORWARD);
    waitUntil([] { return false; }, 200);
    EXPECT_EQ(root()->shownId(), "Save");
    EXPECT_EQ(filesInSaveRoot(), std::vector<std::string>{"temp.pdf"});
    EXPECT_EQ(readText(saveRoot() / "temp.pdf"), older);
    EXPECT_FALSE(fs::exists(saveRoot() / "Bill"));
    EXPECT_FALSE(RoadChecks::sawSaveEvent(analytics, "Bill/Taxes/"));
}

}  // namespace
