/*
 * Checks what reaches the disk when a bitmap or a text is handed to QuorEncoder, and what the
 * caller sees when that fails. Each test gets a temporary folder of its own, calls the encoder
 * there and reads the file back, the images through libpng and libjpeg. The entry points are
 * static, so whatever a failed call left behind would meet the next one; that is why several tests
 * follow a failure with a small text entry. The last test runs two threads at once to see whose
 * call writes what.
 */
#include <gtest/gtest.h>
#include <png.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>

#include "file/QuorEncoder.h"
#include "support/TestSupport.h"

// jpeglib.h uses FILE without including its header.
// clang-format off
#include <jpeglib.h>
// clang-format on

namespace fs = std::filesystem;

namespace {

// With transparency, alpha climbs from 0 in the first column to 255 in the last: at width 17,
// column 8 gets 8 * 255 / 16 = 127. Red follows x and green follows y, so swapped axes or channels
// show up in a comparison.
Bitmap gradient(int width, int height, bool transparent) {
    Bitmap bitmap(width, height, transparent);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // The divisor is held at 1 or more, so a bitmap one pixel wide does not divide by
            // zero.
            const uint32_t a = transparent ? uint32_t(x * 255 / std::max(1, width - 1)) : 0xFF;
            bitmap.pixels[std::size_t(y) * width + x] =
                a << 24 | uint32_t(x * 7 % 256) << 16 | uint32_t(y * 5 % 256) << 8 | 0x40;
        }
    return bitmap;
}

std::vector<std::string> names(const fs::path& folder) {
    std::vector<std::string> out;
    for (const auto& entry : fs::directory_iterator(folder))
        out.push_back(entry.path().filename().string());
    // Directory iteration has no defined order; sorting lets tests compare against a fixed list.
    std::sort(out.begin(), out.end());
    return out;
}

// Some cases read what the encoder wrote to the debug log.
const fs::path& LOG = logToTempFolder();

// gtest builds a new fixture object for each test, so file names such as "temp" can be reused
// without one test seeing another's output.
class QuorEncoderTest : public ::testing::Test {
  protected:
    std::string folder() const { return dir.path().string(); }

    TempDir dir;
};

TEST_F(QuorEncoderTest, PdfIsOnDiskWhenAddFileReturnsAndTheNextReplacesIt) {
    QuorEncoder::add_file(gradient(30, 20, false), folder(), "temp", "pdf");
    ASSERT_EQ(readText(dir / "temp.pdf").substr(0, 9), "%PDF-1.5\n");
    QuorEncoder::add_file(gradient(31, 20, false), folder(), "temp", "pdf");
    const std::string second = readText(dir / "temp.pdf");
    // The two pages differ by one pixel in width, so this line tells which page the file holds.
    // The newline in the search keeps 31 from matching 310.
    EXPECT_NE(second.find("/Width 31\n"), std::string::npos);
    EXPECT_EQ(second.find("/Width 30\n"), std::string::npos);
    // The replacement leaves no working file behind.
    EXPECT_EQ(names(dir.path()), std::vector<std::string>{"temp.pdf"});
}

// With transparency the first column has alpha 0, and its colour must still come back, so a writer
// that clears or premultiplies colour fails here. The second round also overwrites the first
// round's image.png.
TEST_F(QuorEncoderTest, PngKeepsEveryPixelWithAlphaOnlyWhenTransparent) {
    for (bool transparent : {false, true}) {
        const Bitmap bitmap = gradient(17, 9, transparent);
        QuorEncoder::add_file(bitmap, folder(), "image");  // "png" by default
        const std::string file = readText(dir / "image.png");
        ASSERT_GT(file.size(), 26u);
        // The colour type sits at offset 25: 8 bytes of signature, 4 of chunk length, 4 of chunk
        // type, 4 each for width and height, and 1 for bit depth. Type 6 is RGB with alpha, type 2
        // plain RGB.
        EXPECT_EQ(uint8_t(file[25]), transparent ? 6 : 2) << "PNG colour type";

        png_image image{};
        image.version = PNG_IMAGE_VERSION;
        ASSERT_TRUE(png_image_begin_read_from_memory(&image, file.data(), file.size()));
        image.format = PNG_FORMAT_ARGB;
        std::vector<uint8_t> argb(PNG_IMAGE_SIZE(image));
        ASSERT_TRUE(png_image_finish_read(&image, nullptr, argb.data(), 0, nullptr));
        ASSERT_EQ(int(image.width), 17);
        ASSERT_EQ(int(image.height), 9);
        for (std::size_t i = 0; i < bitmap.pixels.size(); ++i) {
            const uint32_t p = bitmap.pixels[i];
            // PNG_FORMAT_ARGB describes the order of bytes in memory, so the pixel is put together
            // by shifts and the result is the same on any byte order.
            const uint32_t got = uint32_t(argb[4 * i]) << 24 | uint32_t(argb[4 * i + 1]) << 16 |
                                 uint32_t(argb[4 * i + 2]) << 8 | argb[4 * i + 3];
            ASSERT_EQ(got, p) << "pixel " << i;
        }
    }
}

TEST_F(QuorEncoderTest, JpegAtQualityEightyOverWhite) {
    Bitmap bitmap(16, 16, true, 0x00000000);  // fully transparent: white on paper
    QuorEncoder::add_file(bitmap, folder(), "photo", "jpg");
    const std::string file = readText(dir / "photo.jpg");

    jpeg_decompress_struct info{};
    jpeg_error_mgr error{};
    // The error handler must be in place before the decompressor is created, since creation can
    // already report errors. The standard handler ends the process on a fatal error, so an
    // undecodable file stops the run here.
    info.err = jpeg_std_error(&error);
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(file.data()), file.size());
    ASSERT_EQ(jpeg_read_header(&info, TRUE), JPEG_HEADER_OK);
    // Quality 80 scales the standard luminance table by 40 %: its first entry 16 becomes 6.
    ASSERT_NE(info.quant_tbl_ptrs[0], nullptr);
    // Worked out: the scale is 200 - 2 * 80 = 40, and (16 * 40 + 50) / 100 = 6 in whole numbers.
    EXPECT_EQ(info.quant_tbl_ptrs[0]->quantval[0], 6);
    info.out_color_space = JCS_RGB;
    jpeg_start_decompress(&info);
    EXPECT_EQ(info.output_width, 16u);
    EXPECT_EQ(info.output_height, 16u);
    std::vector<uint8_t> row(16 * 3);
    JSAMPROW rows[1] = {row.data()};
    jpeg_read_scanlines(&info, rows, 1);
    // JPEG is lossy, so white is accepted from 250 up. Transparent black drawn without the white
    // page would come out near 0.
    for (uint8_t level : row)
        EXPECT_GE(level, 250);
    // One of 16 lines was read; jpeg_finish_decompress would raise an error at this point, so the
    // decompression is aborted instead.
    jpeg_abort_decompress(&info);
    jpeg_destroy_decompress(&info);
}

TEST_F(QuorEncoderTest, TextIsItsUtf8BytesAsTheyStand) {
    // Holds a two-byte and a three-byte character and no final newline, so an added byte order
    // mark, a recoding or an extra line end would break the equality.
    const std::string text = "Facture n\xC2\xB0 12\n\xE6\x9D\xB1";
    QuorEncoder::add_txt_file(text, folder(), "ocr");
    EXPECT_EQ(readText(dir / "ocr.txt"), text);
}

TEST_F(QuorEncoderTest, UnknownExtensionIsReportedOnTheConsoleNotTheLog) {
    // Taken before the call, so the log text compared below starts at this test.
    const LogSince caseLog;
    ::testing::internal::CaptureStderr();
    QuorEncoder::add_file(gradient(4, 4, false), folder(), "scan", "gif");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Format de fichier inconnu\n");
    EXPECT_EQ(caseLog.text(), "");
    EXPECT_TRUE(names(dir.path()).empty());
    // the queue goes on
    QuorEncoder::add_txt_file("next", folder(), "next");
    EXPECT_EQ(readText(dir / "next.txt"), "next");
}

TEST_F(QuorEncoderTest, FailedWriteIsLoggedAndTheQueueGoesOn) {
    const LogSince caseLog;
    // A file where the folder should be: the write cannot happen.
    std::FILE* blocker = std::fopen((dir / "blocker").c_str(), "w");
    std::fclose(blocker);
    EXPECT_NO_THROW(
        QuorEncoder::add_file(gradient(4, 4, false), folder() + "/blocker", "temp", "pdf"));
    // The call returned normally, so the log is where this failure can be seen; it must carry the
    // full target path.
    const std::string log = caseLog.text();
    EXPECT_NE(log.find("save failed"), std::string::npos) << log;
    EXPECT_NE(log.find(folder() + "/blocker/temp.pdf"), std::string::npos) << log;
    QuorEncoder::add_txt_file("after", folder(), "after");
    EXPECT_EQ(readText(dir / "after.txt"), "after");
}

// Only plain names: the entry must land in the folder it names.
TEST_F(QuorEncoderTest, ANameOrExtensionThatLeavesTheFolderIsRefusedAndLogged) {
    // The target is a subfolder, so a name that climbs out with "../" would leave its file in dir,
    // where the listing at the end finds it.
    const fs::path inside = dir / "inside";
    fs::create_directories(inside);
    const std::pair<const char*, const char*> cases[] = {
        {"../escaped", "pdf"}, {"sub/name", "pdf"}, {"..", "pdf"},  {".", "pdf"},
        {"", "pdf"},           {"name", "../pdf"},  {"name", ".."}, {"name", "/pdf"}};
    for (const auto& [name, extension] : cases) {
        // A new marker for each case keeps an earlier refusal from passing for this one.
        const LogSince caseLog;
        QuorEncoder::add_file(gradient(4, 4, false), inside.string(), name, extension);
        EXPECT_NE(caseLog.text().find("save refused"), std::string::npos) << name << extension;
    }
    const LogSince textLog;
    QuorEncoder::add_txt_file("text", inside.string(), "../escaped");
    EXPECT_NE(textLog.text().find("save refused"), std::string::npos);
    EXPECT_EQ(names(dir.path()), std::vector<std::string>{"inside"});
    EXPECT_TRUE(names(inside).empty());
}

TEST_F(QuorEncoderTest, EncodingErrorReachesTheCallerAndLaterEntriesAreServed) {
    Bitmap broken = gradient(4, 4, false);
    // Three pixels for a 4 by 4 bitmap, which needs 16.
    broken.pixels.resize(3);
    EXPECT_THROW(QuorEncoder::add_file(broken, folder(), "broken", "pdf"), std::invalid_argument);
    EXPECT_FALSE(fs::exists(dir / "broken.pdf"));
    QuorEncoder::add_txt_file("after", folder(), "after");
    EXPECT_EQ(readText(dir / "after.txt"), "after");
}

TEST_F(QuorEncoderTest, EachThreadServesItsOwnQueue) {
    // While another thread is busy with a large page, each request on this
    // one is still written before its call returns, and so is the page
    // before its own. Requests are made until the page is done, so many of
    // them fall inside its call.
    const Bitmap large = gradient(4000, 5657, false);
    std::atomic<bool> started{false}, finished{false};
    bool largeOnReturn = false;
    std::thread worker([&] {
        started = true;
        QuorEncoder::add_file(large, folder(), "large", "pdf");
        largeOnReturn = fs::exists(dir / "large.pdf");
        finished = true;
    });
    while (!started)
        std::this_thread::yield();
    int inside = 0;
    for (int i = 0;; ++i) {
        const std::string text = std::to_string(i);
        QuorEncoder::add_txt_file(text, folder(), "mine");
        // Read after the request has returned: if the worker is still unfinished now, the request
        // was written while the large page was pending.
        const bool overlapped = !finished;
        // Not ASSERT: the worker thread must still be joined.
        EXPECT_EQ(readText(dir / "mine.txt"), text);
        if (!overlapped || readText(dir / "mine.txt") != text) break;
        ++inside;
    }
    // The join also makes largeOnReturn, a plain bool written by the worker, readable here without
    // a race.
    worker.join();
    EXPECT_GE(inside, 3) << "the large page was done before the requests";
    EXPECT_TRUE(largeOnReturn) << "the large page was left to another thread";
}

}  // namespace
