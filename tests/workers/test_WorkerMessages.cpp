/*
 * Pins down the JSON forms that cross between the interface and the worker: pixel buffers, corner
 * lists, and the command, answer and progress messages. Bitmaps and points are checked in both
 * directions, since one side builds the form and the other reads it back. Malformed values must
 * raise std::invalid_argument and not be converted quietly.
 */
#include <gtest/gtest.h>

// The message forms are built into the app library; a Qt include links it.
#include <QtGlobal>
#include <stdexcept>

#include "support/TestSupport.h"
#include "workers/WorkerMessages.h"

namespace {

using nlohmann::json;

// Each pixel is four bytes, alpha first, so 00 12 34 56 becomes 0xFF123456. Only the alpha is
// replaced; the colours are not scaled by it.
TEST(PixelBufferTest, AlphaBelowOpaqueIsRebuiltOpaqueWithTheSameColours) {
    // Two pixels: alpha 0 and alpha 0x80; then two opaque ones.
    const json bytes = json::binary({0x00, 0x12, 0x34, 0x56, 0x80, 0xFE, 0x01, 0x7F,  //
                                     0xFF, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF});
    Bitmap rebuilt = PixelBuffer::toBitmap(bytes, 2, 2);
    EXPECT_FALSE(rebuilt.transparent);
    EXPECT_EQ(rebuilt.pixels,
              (std::vector<uint32_t>{0xFF123456, 0xFFFE017F, 0xFF000000, 0xFFFFFFFF}));
}

TEST(PixelBufferTest, CarriesABitmapAsBytesWidthAndHeight) {
    Bitmap source(3, 1, false);
    source.pixels = {0xFF010203, 0xFFA0B0C0, 0xFF0A0B0C};
    const json buffer = PixelBuffer::fromBitmap(source);
    ASSERT_EQ(buffer.size(), 3u);
    // get_binary() returns nlohmann's container with a subtype, which derives from the vector; the
    // cast compares the bytes alone.
    EXPECT_EQ(
        static_cast<const std::vector<uint8_t>&>(buffer[0].get_binary()),
        (std::vector<uint8_t>{0xFF, 1, 2, 3, 0xFF, 0xA0, 0xB0, 0xC0, 0xFF, 0x0A, 0x0B, 0x0C}));
    EXPECT_EQ(buffer[1], 3);
    EXPECT_EQ(buffer[2], 1);
    EXPECT_EQ(PixelBuffer::toBitmap(buffer[0], buffer[1], buffer[2]).pixels, source.pixels);
}

// The sizes are json and not int, so that a case can carry a fraction, text or a number too large
// for an int.
struct BadBuffer {
    const char* what;
    json bytes, width, height;
    const char* message;
};

void PrintTo(const BadBuffer& c, std::ostream* out) {
    *out << c.what;
}

class BadPixelBufferTest : public ::testing::TestWithParam<BadBuffer> {};

TEST_P(BadPixelBufferTest, IsRefusedNamingTheBadValue) {
    const BadBuffer& c = GetParam();
    try {
        PixelBuffer::toBitmap(c.bytes, c.width, c.height);
        // Reached only when nothing was thrown. An exception of another type is not caught below
        // and fails the test as well.
        FAIL() << "accepted " << c.what;
    } catch (const std::invalid_argument& e) {
        EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
}

// A 2 x 2 bitmap needs 2 * 2 * 4 = 16 bytes, so 15 is one short. The width 2.5 comes with 16 bytes
// on purpose: cut to 2 it would fit, so only a check of the type can refuse it. Likewise 1 << 33
// would become 0 if cut to 32 bits.
INSTANTIATE_TEST_SUITE_P(
    Worker, BadPixelBufferTest,
    ::testing::Values(
        BadBuffer{"a short buffer", json::binary(std::vector<uint8_t>(15)), 2, 2, "15"},
        BadBuffer{"an empty buffer", json::binary({}), 1, 1, "needs 4"},
        BadBuffer{"a zero width", json::binary(std::vector<uint8_t>(16)), 0, 4, "0 x 4"},
        BadBuffer{"a negative height", json::binary(std::vector<uint8_t>(16)), 4, -1, "4 x -1"},
        BadBuffer{"a real width", json::binary(std::vector<uint8_t>(16)), 2.5, 2, "width"},
        BadBuffer{"a width past 32 bits", json::binary(std::vector<uint8_t>(16)), 1LL << 33, 1,
                  "width"},
        BadBuffer{"bytes as a list", json::array({0, 0, 0, 0}), 1, 1, "byte buffer"},
        BadBuffer{"a width as text that is not UTF-8", json::binary(std::vector<uint8_t>(16)),
                  "\xff\xfe", 2, "width"}),
    PrintedName());

TEST(CornerArrayTest, FlattensPointsInOrderAndBack) {
    const std::vector<Point2D> points{{20.25, 10.5}, {70, 10}, {-3.5, 4000}};
    const json numbers = CornerArray::fromPoints(points);
    EXPECT_EQ(numbers, json::array({20.25, 10.5, 70.0, 10.0, -3.5, 4000.0}));
    EXPECT_EQ(CornerArray::toPoints(numbers), points);
    EXPECT_EQ(CornerArray::fromPoints({}), json::array());
}

TEST(CornerArrayTest, RefusesAnOddCountOrAValueThatIsNoNumber) {
    // Three numbers leave the second point without a y, text is not read as a number even when it
    // looks like one, and an object is no list at all.
    EXPECT_THROW(CornerArray::toPoints(json::array({1.0, 2.0, 3.0})), std::invalid_argument);
    EXPECT_THROW(CornerArray::toPoints(json::array({1.0, "2"})), std::invalid_argument);
    EXPECT_THROW(CornerArray::toPoints(json::object()), std::invalid_argument);
}

TEST(WorkerMessageTest, ProgressIsToldApartFromAnswers) {
    // The tag comes first, where an answer has its operation name; that is what lets the receiver
    // tell the two apart.
    EXPECT_EQ(WorkerProgress::make("find_edges", 15),
              json::array({"type:progress", "find_edges", 15.0}));
    EXPECT_TRUE(WorkerProgress::is(WorkerProgress::make("save_file", 0)));
    EXPECT_FALSE(
        WorkerProgress::is(WorkerResult::make("find_edges", json::array({json::array()}))));
    EXPECT_EQ(WorkerResult::make("save_file", json::array()), json::array({"save_file"}));
    // The arguments follow the name directly and are not nested in an array of their own.
    EXPECT_EQ(WorkerCommand::make("find_edges", json::array({json::binary({1}), 1, 1})),
              json::array({"find_edges", json::binary({1}), 1, 1}));
}

}  // namespace
