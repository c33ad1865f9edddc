/*
 * Runs the worker's commands directly and checks the messages they send, the files they write and
 * the log entries they leave. carryOut builds a command, dispatches it on a fresh thread and
 * returns the messages in the order sent, progress reports before the answer. Failing commands are
 * checked between a LogSince mark and its reading, which relies on the log having been pointed at
 * its file when the program's globals were initialised. The settings cases skip dispatch and call
 * find_edges on an extractor of their own, so that its fields can be read afterwards.
 */
#include <gtest/gtest.h>

// The worker's classes are built into the app library; a Qt include links it.
#include <QtGlobal>
#include <fstream>
#include <functional>
#include <optional>
#include <thread>
#include <vector>

#include "support/SyntheticPhoto.h"
#include "support/TestSupport.h"
#include "workers/WorkerEdgeDectection.h"
#include "workers/WorkerFullOps.h"
#include "workers/WorkerMessages.h"
#include "workers/WorkerSaveEncode.h"

namespace {

using nlohmann::json;

// The desk alone, the way a thumbnail looks with no page in view.
Bitmap emptyDesk() {
    return syntheticPhoto(88, 66, {});
}

json pixelArguments(const Bitmap& bitmap, const json& more = json::array()) {
    json arguments = PixelBuffer::fromBitmap(bitmap);
    // The extra values are appended one by one after those made from the bitmap, not as a nested
    // list.
    arguments.insert(arguments.end(), more.begin(), more.end());
    return arguments;
}

// A failed command is logged; the cases that check it read the log.
const std::filesystem::path& LOG = logToTempFolder();

// The worker's static services keep per-thread state, so each case runs its
// commands on a fresh thread, as the worker would.
class WorkerFullOpsTest : public ::testing::Test {
  protected:
    template <class F>
    static void inWorkerContext(F body) {
        // Joined at once, so the body may refer to the caller's locals, and its results are
        // complete on return.
        std::thread(body).join();
    }

    // Every message that one command sends; atAnswer runs as the answer goes.
    template <class Root = WorkerFullOps>
    static std::vector<json> carryOut(const std::string& name, const json& arguments,
                                      const std::function<void()>& atAnswer = {}) {
        std::vector<json> sent;
        inWorkerContext([&] {
            Root().dispatch(WorkerCommand::make(name, arguments), [&](json message) {
                // Progress reports do not trigger atAnswer. It runs before the answer is stored,
                // so it sees the state at the moment the answer goes out.
                if (atAnswer && !WorkerProgress::is(message)) atAnswer();
                sent.push_back(std::move(message));
            });
        });
        return sent;
    }

    TempDir dir;
};

TEST_F(WorkerFullOpsTest, FindEdgesOnAPagePhotoAnswersItsCornersFirst) {
    // A page turned 5° clockwise, corners listed from the top left, clockwise.
    const std::vector<Point2D> corners = turnedRectangle({44, 33}, 56, 40, 5);
    const auto sent = carryOut("find_edges", pixelArguments(syntheticPhoto(88, 66, corners)));
    ASSERT_FALSE(sent.empty());
    // Progress reports come first in the list; the answer is the last message.
    const json& answer = sent.back();
    ASSERT_EQ(answer.size(), 2u);
    EXPECT_EQ(answer[0], "find_edges");
    const json& numbers = answer[1];
    ASSERT_GE(numbers.size(), 8u);
    ASSERT_EQ(numbers.size() % 2, 0u);
    const std::vector<Point2D> found = CornerArray::toPoints(numbers);
    // The answer may hold further candidate points after the page, so only the first four are
    // compared, in order and to within two thumbnail pixels.
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(found[i].x, corners[i].x, 2.0) << "corner " << i;
        EXPECT_NEAR(found[i].y, corners[i].y, 2.0) << "corner " << i;
    }
}

struct FailureCase {
    const char* what;
    const char* command;
    json arguments;
    // The whole message expected back: the command's name, then its values if it has some.
    json answer;
};

void PrintTo(const FailureCase& c, std::ostream* out) {
    *out << c.what;
}

class FailingCommandTest : public WorkerFullOpsTest,
                           public ::testing::WithParamInterface<FailureCase> {};

// A sender waits for exactly one answer, so a failed command still gets one.
TEST_P(FailingCommandTest, IsAnsweredOnceAndLogged) {
    const FailureCase& c = GetParam();
    // Made before the command runs, so the text read below starts with this case's entries.
    const LogSince caseLog;
    // Comparing the whole list also shows that no progress report went out before the failure.
    EXPECT_EQ(carryOut(c.command, c.arguments), std::vector<json>{c.answer});
    const std::string log = caseLog.text();
    EXPECT_NE(log.find("\"failed\""), std::string::npos) << log;
    EXPECT_NE(log.find(c.command), std::string::npos) << log;
}

// 88 x 66 pixels of four bytes are 23232 bytes; this buffer is one byte short of that.
const json SHORT_BYTES = json::binary(std::vector<uint8_t>(88 * 66 * 4 - 1));
const json FULL_BYTES = json::binary(std::vector<uint8_t>(88 * 66 * 4, 0xFF));
// The name with an empty list of corners, whereas the answer of save_file is its name alone.
const json NO_PAGE = json::array({"find_edges", json::array()});
const json SAVED = json::array({"save_file"});

// Each case spoils one argument and leaves the others usable, so the failure can be put down to
// that one.
INSTANTIATE_TEST_SUITE_P(
    Worker, FailingCommandTest,
    ::testing::Values(FailureCase{"find_edges_short_buffer", "find_edges",
                                  json::array({SHORT_BYTES, 88, 66}), NO_PAGE},
                      FailureCase{"find_edges_zero_height", "find_edges",
                                  json::array({FULL_BYTES, 88, 0}), NO_PAGE},
                      FailureCase{"find_edges_width_as_text", "find_edges",
                                  json::array({FULL_BYTES, "88", 66}), NO_PAGE},
                      FailureCase{"find_edges_settings_as_a_list", "find_edges",
                                  json::array({FULL_BYTES, 88, 66, json::array({0.4})}), NO_PAGE},
                      FailureCase{"find_edges_negative_step", "find_edges",
                                  json::array({FULL_BYTES, 88, 66, json{{"pas", -1}}}), NO_PAGE},
                      FailureCase{"save_file_short_buffer", "save_file",
                                  json::array({SHORT_BYTES, 88, 66, "/tmp"}), SAVED},
                      FailureCase{"save_file_negative_width", "save_file",
                                  json::array({FULL_BYTES, -88, 66, "/tmp"}), SAVED},
                      FailureCase{"save_file_folder_as_a_number", "save_file",
                                  json::array({FULL_BYTES, 88, 66, 7}), SAVED}),
    PrintedName());

TEST_F(WorkerFullOpsTest, SaveFileWritesACompleteTempPdfOverAnEarlierOne) {
    // Old content under the same name, which would show in the checks below if it were not
    // replaced.
    std::ofstream(dir / "temp.pdf") << "an earlier working file";
    const Bitmap page(40, 30, false, 0xFF336699);
    std::string atAnswer;
    const auto sent =
        carryOut("save_file", pixelArguments(page, json::array({dir.path().string()})),
                 [&] { atAnswer = readText(dir / "temp.pdf"); });
    EXPECT_EQ(sent, std::vector<json>{SAVED});
    // Searching backwards from position 0 can only match at the very start, so this tests for a
    // prefix.
    EXPECT_EQ(atAnswer.rfind("%PDF-1.5\n", 0), 0u);
    // On a shorter text the subtraction below would wrap round and substr would throw.
    ASSERT_GE(atAnswer.size(), 6u);
    EXPECT_EQ(atAnswer.substr(atAnswer.size() - 6), "%%EOF\n");
    EXPECT_NE(atAnswer.find("/Width 40\n/Height 30\n"), std::string::npos);
}

TEST_F(WorkerFullOpsTest, SaveFileTakesANameAndThenAnExtension) {
    const Bitmap page(4, 3, false, 0xFF102030);
    const auto sent = carryOut(
        "save_file", pixelArguments(page, json::array({dir.path().string(), "page", "png"})));
    EXPECT_EQ(sent, std::vector<json>{SAVED});
    // The first byte of a PNG signature is not a letter; "PNG" starts at the second.
    EXPECT_EQ(readText(dir / "page.png").substr(1, 3), "PNG");
    EXPECT_FALSE(std::filesystem::exists(dir / "temp.pdf"));
}

struct SettingsCase {
    const char* what;
    // Passed to newExtractor: true starts from 3, 0.6, 10 and 25, false from 3, 1.5, 20 and 30, in
    // the order of the fields below.
    bool workerValues;
    std::optional<json> settings;  // nothing: none sent
    double floux, pas;
    int nb_lignes;
    double seuilBasOuf;
};

void PrintTo(const SettingsCase& c, std::ostream* out) {
    *out << c.what;
}

class ExtractorSettingsTest : public WorkerFullOpsTest,
                              public ::testing::WithParamInterface<SettingsCase> {};

// The extractor keeps the settings it applied, so its fields after one command
// show what it ran with.
TEST_P(ExtractorSettingsTest, RunsWithTheseValues) {
    const SettingsCase& c = GetParam();
    ExtractionCarte extractor = WorkerFullOps::newExtractor(c.workerValues);
    json arguments = pixelArguments(emptyDesk());
    // Without a value no argument is added at all, whereas a JSON null is sent as one; the table
    // covers both.
    if (c.settings) arguments.push_back(*c.settings);
    std::vector<double> progress;
    inWorkerContext([&] {
        WorkerFullOps::find_edges(extractor, arguments, [&](double v) { progress.push_back(v); });
    });
    EXPECT_EQ(extractor.floux, c.floux);
    EXPECT_EQ(extractor.pas, c.pas);
    EXPECT_EQ(extractor.nb_lignes, c.nb_lignes);
    EXPECT_EQ(extractor.seuilBasOuf, c.seuilBasOuf);
    // The seven reports come even though the desk shows no page.
    EXPECT_EQ(progress, (std::vector<double>{10, 15, 20, 30, 50, 90, 95}));
}

// Only the values sent replace the starting ones, and 0 or false counts as not sent. The corner
// screen's settings bring pas to 0.4 and seuilBasOuf to 18, while floux, which they leave out,
// stays 3.
INSTANTIATE_TEST_SUITE_P(
    Worker, ExtractorSettingsTest,
    ::testing::Values(
        SettingsCase{"none: the worker's values", true, std::nullopt, 3, 0.6, 10, 25},
        SettingsCase{"null: the worker's values", true, json(nullptr), 3, 0.6, 10, 25},
        SettingsCase{"the corner screen's", true,
                     json{{"pas", 0.4}, {"debug", false}, {"nb_lignes", 10}, {"seuilBasOuf", 18}},
                     3, 0.4, 10, 18},
        SettingsCase{"0 and false leave the worker's", true,
                     json{{"pas", 0}, {"floux", 0}, {"nb_lignes", false}, {"seuilBasOuf", 0}}, 3,
                     0.6, 10, 25},
        SettingsCase{"a progress entry is not a setting", true, json{{"progress", 5}}, 3, 0.6, 10,
                     25},
        SettingsCase{"the edge twin: the extractor's own", false, std::nullopt, 3, 1.5, 20, 30}),
    PrintedName());

// The twins carry one command each; the other is refused with an answer
// that holds no values.
TEST_F(WorkerFullOpsTest, EachTwinCarriesOnlyItsOwnCommand) {
    const json desk = pixelArguments(emptyDesk());
    // The refusals are looked for on the standard error stream, so both refused commands run
    // before the capture ends.
    testing::internal::CaptureStderr();
    const auto refusedFind = carryOut<WorkerSaveEncode>("find_edges", desk);
    const auto refusedSave = carryOut<WorkerEdgeDectection>(
        "save_file", pixelArguments(emptyDesk(), json::array({dir.path().string()})));
    const std::string console = testing::internal::GetCapturedStderr();
    // Only the name comes back, unlike the answer for a desk without a page, which adds an empty
    // list.
    EXPECT_EQ(refusedFind, std::vector<json>{json::array({"find_edges"})});
    EXPECT_EQ(refusedSave, std::vector<json>{SAVED});
    EXPECT_NE(console.find("no operation \"find_edges\""), std::string::npos);
    EXPECT_NE(console.find("no operation \"save_file\""), std::string::npos);

    const auto found = carryOut<WorkerEdgeDectection>("find_edges", desk);
    ASSERT_EQ(found.size(), 8u);  // seven reports and the answer
    EXPECT_EQ(found.back(), NO_PAGE);
    EXPECT_EQ(carryOut<WorkerSaveEncode>(
                  "save_file", pixelArguments(emptyDesk(), json::array({dir.path().string()}))),
              std::vector<json>{SAVED});
}

}  // namespace
