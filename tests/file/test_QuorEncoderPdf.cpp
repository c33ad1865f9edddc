/*
 * Checks the PDF written for a bitmap, from single numbers up to whole files. One group of tests
 * rebuilds the expected file line by line, with its own offsets, and compares it byte for byte;
 * the image and date are taken from the real file for that and then checked on their own. Another
 * group hands the file to qpdf and pdfimages, run as external programs, and compares the extracted
 * pixels with the source. The rest call PdfWriter's placement, date and number functions directly.
 * Expected pixels come from overWhite, which computes them apart from the encoder.
 */
#include <gtest/gtest.h>
#include <png.h>
#include <sys/wait.h>
#include <zlib.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <utility>
#include <vector>

#include "file/PdfWriter.h"
#include "file/QuorEncoder.h"
#include "platform/Deployment.h"
#include "support/TestSupport.h"

namespace {

// A deterministic page: gradients, a few dark strokes and some noise, so rows
// differ and every channel moves.
Bitmap pattern(int width, int height, bool withAlpha) {
    Bitmap bitmap(width, height, withAlpha);
    // The xorshift steps below need a seed other than zero, because zero would stay zero. The
    // state advances once per pixel in row order, so the noise at a given place depends on the
    // width.
    uint32_t noise = 0x9E3779B9u;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            noise ^= noise << 13;
            noise ^= noise >> 17;
            noise ^= noise << 5;
            uint32_t r = uint32_t(x * 255 / std::max(1, width - 1));
            uint32_t g = uint32_t(y * 255 / std::max(1, height - 1));
            uint32_t b = 200 + (noise & 31);
            // Dark strokes fall on rows 0 to 6, 35 to 41 and so on, with a gap of 3 columns in
            // each 12.
            if ((y / 7) % 5 == 0 && (x / 3) % 4 != 0) r = g = b = 20;
            uint32_t a = withAlpha ? (noise >> 8) & 0xFF : 0xFF;
            if (withAlpha && x % 3 == 0) a = 0xFF;
            // Comes after the opaque rule, so a column divisible by both, such as 15, ends up
            // fully transparent.
            if (withAlpha && x % 5 == 0) a = 0;
            bitmap.pixels[std::size_t(y) * width + x] = a << 24 | r << 16 | g << 8 | b;
        }
    }
    return bitmap;
}

// The pixel as a white page shows it, computed in reals.
uint32_t overWhite(uint32_t argb, bool transparent) {
    const double a = transparent ? double(argb >> 24) : 255.0;
    uint32_t out = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        const double c = double((argb >> shift) & 0xFF);
        // For colour 0 at alpha 128 this is 255 * 127 / 255 = 127. The numerator is a whole number
        // and 255 is odd, so an exact half cannot occur and the rounding is never in doubt. The
        // top byte of the result stays 0.
        out |= uint32_t(std::lround((c * a + 255.0 * (255.0 - a)) / 255.0)) << shift;
    }
    return out;
}

// Builds the data a PNG predictor expects: each row starts with filter type 1 (Sub), then holds R,
// G and B as differences from the pixel to the left, modulo 256. A row takes 1 + 3 * width bytes.
// A channel going from 120 to 100 is stored as 236.
std::string subFilteredRows(const Bitmap& bitmap) {
    std::string rows;
    for (int y = 0; y < bitmap.height; ++y) {
        rows += char(1);
        // The first pixel of a row has no left neighbour and is stored as it is, so this restarts
        // with each row.
        uint32_t left = 0;
        for (int x = 0; x < bitmap.width; ++x) {
            const uint32_t p = overWhite(bitmap.getPixel32(x, y), bitmap.transparent);
            for (int shift : {16, 8, 0})
                rows += char(uint8_t(((p >> shift) & 0xFF) - ((left >> shift) & 0xFF)));
            // The neighbour is the composited colour, not the source pixel, since the filter works
            // on what the image stream holds.
            left = p;
        }
    }
    return rows;
}

std::string inflate(const std::string& stream, std::size_t expectedSize) {
    // One byte more than expected, so a stream that is slightly too long gives a wrong size
    // instead of passing.
    std::string out(expectedSize + 1, '\0');
    uLongf size = uLongf(out.size());
    const int status =
        uncompress(reinterpret_cast<Bytef*>(out.data()), &size,
                   reinterpret_cast<const Bytef*>(stream.data()), uLong(stream.size()));
    EXPECT_EQ(status, Z_OK);
    out.resize(size);
    return out;
}

// The file as laid down line by line, with the offsets it implies.
class ExpectedPdf {
  public:
    void line(const std::string& text) { bytes += text + "\n"; }
    void object(int number) {
        // Taken before the header line is added, because the cross-reference table must point at
        // the object number itself.
        offsets[number] = bytes.size();
        line(std::to_string(number) + " 0 obj");
    }
    std::string bytes;
    // Indexed by object number; entry 0 stays unused, as object 0 is the head of the free list.
    std::size_t offsets[12] = {};
};

// The parts of the file that change from case to case. The image and date are copied from the file
// under test, so comparing whole files proves their position and framing, not their content.
struct PdfText {
    std::string placement;  // line 4 of the content stream
    std::string producer;   // literal strings, as written
    std::string creator;
    std::string date;
    std::string image;
};

// Objects are laid down in file order, which is not number order: 2, the resources, follows 9.
// Moving a block changes the offsets in the table and the startxref value as well.
std::string expectedPdf(int width, int height, const PdfText& t) {
    const std::string content =
        "BT /F1 9.00 Tf ET\n/GS0 gs\n1.000 0.000 0.000 1.000 0.000 0.000 cm\n" + t.placement +
        "\n/I1 Do Q\n";
    ExpectedPdf pdf;
    pdf.line("%PDF-1.5");
    pdf.object(1);
    for (auto l : {"<</Type /Pages", "/Kids [3 0 R]", "/Count 1>>", "endobj"})
        pdf.line(l);
    pdf.object(3);
    for (auto l : {"<</Type /Page", "/Parent 1 0 R", "/MediaBox [0 0 595.28 841.89]",
                   "/Resources 2 0 R", "/Rotate 0", "/Contents 4 0 R>>", "endobj"})
        pdf.line(l);
    pdf.object(4);
    pdf.line("<</Length " + std::to_string(content.size()) + ">>");
    pdf.line("stream");
    // Added without line(), since the content already ends in a newline and /Length counts it.
    // Another newline here would be a stray byte.
    pdf.bytes += content;
    pdf.line("endstream");
    pdf.line("endobj");
    pdf.object(5);
    pdf.line("<</Type /OCG /Name (print)");
    pdf.line("/Usage <</Print <</PrintState /ON>> /View <</ViewState /OFF>>>>>>");
    pdf.line("endobj");
    pdf.object(6);
    pdf.line("<</Type /OCG /Name (view)");
    pdf.line("/Usage <</Print <</PrintState /OFF>> /View <</ViewState /ON>>>>>>");
    pdf.line("endobj");
    pdf.object(7);
    for (auto l :
         {"<</Type /ExtGState", "/ca 1", "/SA true", "/CA 1", "/BM /Normal", ">>", "endobj"})
        pdf.line(l);
    pdf.object(8);
    for (auto l : {"<</Type /Font", "/BaseFont /Helvetica", "/Subtype /Type1",
                   "/Encoding /WinAnsiEncoding", ">>", "endobj"})
        pdf.line(l);
    pdf.object(9);
    pdf.line("<</Type /XObject");
    pdf.line("/Subtype /Image");
    pdf.line("/Width " + std::to_string(width));
    pdf.line("/Height " + std::to_string(height));
    pdf.line("/ColorSpace /DeviceRGB");
    pdf.line("/BitsPerComponent 8");
    pdf.line("/Filter /FlateDecode");
    pdf.line("/DecodeParms <</Predictor 15 /Colors 3 /BitsPerComponent 8 /Columns " +
             std::to_string(width) + ">>");
    pdf.line("/Length " + std::to_string(t.image.size()) + ">>");
    pdf.line("stream");
    // Here line() does add a newline: it separates the data from endstream and is not part of the
    // declared /Length.
    pdf.line(t.image);
    pdf.line("endstream");
    pdf.line("endobj");
    pdf.object(2);
    for (auto l : {"<<", "/ProcSet [/PDF /Text /ImageB /ImageC /ImageI]", "/Font <<", "/F1 8 0 R",
                   ">>", "/XObject <<", "/I1 9 0 R", ">>", "/ExtGState <<", "/GS0 7 0 R", ">>",
                   "/ColorSpace <<", ">>", "/Properties <</OC1 5 0 R /OC2 6 0 R>>", ">>", "endobj"})
        pdf.line(l);
    pdf.object(10);
    pdf.line("<<");
    pdf.line("/Producer " + t.producer);
    pdf.line("/Creator " + t.creator);
    pdf.line("/CreationDate (" + t.date + ")");
    pdf.line(">>");
    pdf.line("endobj");
    pdf.object(11);
    pdf.line("<<");
    pdf.line("/Type /Catalog");
    pdf.line("/Pages 1 0 R");
    pdf.line("/OpenAction [3 0 R /FitH null]");
    pdf.line("/PageLayout /SinglePage");
    pdf.line("/PageMode /UseNone");
    pdf.line(
        "/OCProperties <</OCGs [5 0 R 6 0 R] /D <</ON [5 0 R] /OFF [6 0 R] /AS [<</Event "
        "/Print /OCGs [5 0 R 6 0 R] /Category [/Print]>> <</Event /View /OCGs [5 0 R 6 0 R] "
        "/Category [/View]>>]>>>>");
    pdf.line(">>");
    pdf.line("endobj");
    // Taken before the keyword is written, since startxref must give the offset of "xref" itself.
    const std::size_t xref = pdf.bytes.size();
    pdf.line("xref");
    pdf.line("0 12");
    pdf.line("0000000000 65535 f ");
    for (int n = 1; n <= 11; ++n) {
        char entry[32];
        // With the newline from line() each entry is exactly 20 bytes, the fixed size the format
        // demands; that is why the trailing space matters. Entries go by object number, so object
        // 2 is listed second although it was written after 9.
        std::snprintf(entry, sizeof entry, "%010zu 00000 n ", pdf.offsets[n]);
        pdf.line(entry);
    }
    for (auto l : {"trailer", "<<", "/Size 12", "/Root 11 0 R", "/Info 10 0 R", ">>", "startxref"})
        pdf.line(l);
    pdf.line(std::to_string(xref));
    pdf.line("%%EOF");
    return pdf.bytes;
}

// Gives the text between the first occurrence of before and the next occurrence of after. It is
// empty when before is missing; when after is missing, the count becomes huge and substr returns
// the rest of the text.
std::string between(const std::string& text, const std::string& before, const std::string& after) {
    const auto start = text.find(before);
    if (start == std::string::npos) return "";
    const auto from = start + before.size();
    return text.substr(from, text.find(after, from) - from);
}

// The image stream of object 9, taken by its declared length.
std::string imageStream(const std::string& pdf) {
    // The leading newline keeps a number that merely ends in 9, such as 19, from matching.
    const auto object = pdf.find("\n9 0 obj\n");
    const auto length = pdf.find("/Length ", object);
    // Compressed bytes can contain anything, even "endstream", so the declared length is used
    // rather than a search for the end. stoul stops at the ">>" behind the digits.
    const std::size_t n = std::stoul(pdf.substr(length + 8));
    // The 10 skips ">>", a newline, "stream" and a newline, which lands on the first data byte.
    const auto start = pdf.find(">>\nstream\n", length) + 10;
    return pdf.substr(start, n);
}

std::string minuteStamp(std::time_t when) {
    std::tm local{};
    localtime_r(&when, &local);
    return PdfWriter::creationDate(local);
}

class PdfFile : public ::testing::Test {
  protected:
    // The settings are shared by the whole process, so they are put back even when a test fails
    // halfway. The copy in saved is made when the fixture is built, before a test body can change
    // them.
    void TearDown() override { Deployment::set(saved); }

    std::string write(const Bitmap& bitmap) {
        // The two times enclose the write, so a date taken during it must lie between them even if
        // the minute changes.
        before = std::time(nullptr);
        QuorEncoder::add_file(bitmap, dir.path().string(), "temp", "pdf");
        after = std::time(nullptr);
        return readText(dir / "temp.pdf");
    }

    TempDir dir;
    DeploymentSettings saved = Deployment::current();
    std::time_t before = 0, after = 0;
};

struct LayoutCase {
    int width, height;
    const char* placement;
    // Length of the whole content stream, not just of the placement. For 620x877 it is 65 bytes
    // before the placement, 32 for the placement and 10 after it, 107 together.
    std::size_t contentLength;
};

// gtest finds this by argument-dependent lookup, so a case prints as 620x877 rather than as raw
// bytes.
void PrintTo(const LayoutCase& c, std::ostream* out) {
    *out << c.width << 'x' << c.height;
}

// For 620x877 the page height is the limit: the width becomes 620 * 841.89 / 877 = 595.18, and
// half of what is left of 595.28 gives X = 0.05. The 400x300 image fits as it is, so X = (595.28 -
// 400) / 2 = 97.64.
class PdfLayout : public PdfFile, public ::testing::WithParamInterface<LayoutCase> {};

// The placements worked out by hand: shrunk to the height, unscaled, and a
// Y a hair below zero that keeps its minus sign.
INSTANTIATE_TEST_SUITE_P(
    Placements, PdfLayout,
    ::testing::Values(LayoutCase{620, 877, "q 595.18 0 0 841.89 0.05 0.00 cm", 107},
                      LayoutCase{400, 300, "q 400.00 0 0 300.00 97.64 270.94 cm", 110},
                      LayoutCase{600, 849, "q 594.98 0 0 841.89 0.15 -0.00 cm", 108}),
    PrintedName());

TEST_P(PdfLayout, FileIsTheDocumentLineForLine) {
    const LayoutCase c = GetParam();
    // Starts from the current settings so that fields other than the two set here keep their
    // values.
    auto settings = saved;
    // Parentheses and backslashes delimit or escape PDF literal strings, so both texts must come
    // out with a backslash before each of them.
    settings.pdf_producer = "Orlavine (test) \\ writer";
    settings.pdf_creator = "https://example.test/a(b)";
    Deployment::set(settings);
    const Bitmap bitmap = pattern(c.width, c.height, false);
    const std::string pdf = write(bitmap);

    PdfText text{c.placement, "(Orlavine \\(test\\) \\\\ writer)",
                 "(https://example.test/a\\(b\\))", between(pdf, "/CreationDate (", ")\n"),
                 imageStream(pdf)};
    EXPECT_EQ(pdf, expectedPdf(c.width, c.height, text));
    EXPECT_EQ(between(pdf, "4 0 obj\n<</Length ", ">>"), std::to_string(c.contentLength));

    // the image: the filtered rows in one zlib stream at the default level
    ASSERT_GE(text.image.size(), 2u);
    EXPECT_EQ(uint8_t(text.image[0]), 0x78);
    EXPECT_EQ(uint8_t(text.image[1]), 0x9C);
    // For 400x300 this is 300 * (1 + 3 * 400) = 360300 bytes. The comparison covers the
    // compositing, the filter and the channel order together.
    const std::string rows = subFilteredRows(bitmap);
    EXPECT_EQ(inflate(text.image, rows.size()), rows);

    // the date: local time to the minute, taken while the file was written
    ASSERT_EQ(text.date.size(), 14u) << text.date;
    EXPECT_EQ(text.date.substr(0, 2), "D:");
    EXPECT_TRUE(std::all_of(text.date.begin() + 2, text.date.end(), ::isdigit)) << text.date;
    EXPECT_TRUE(text.date == minuteStamp(before) || text.date == minuteStamp(after)) << text.date;
}

TEST_F(PdfFile, TransparentPixelsAreCompositedOverWhite) {
    Bitmap bitmap(3, 1, true);
    // The first pixel has alpha 0 over a colour that is not white, so leaking that colour would
    // show.
    bitmap.pixels = {0x00123456, 0x80FF0000, 0xFF0000FF};
    const std::string pdf = write(bitmap);
    // white, half-opaque red over white (255, 127, 127), blue; then the Sub filter
    const std::string rows = inflate(imageStream(pdf), 10);
    // Red over white minus white gives 0, 128, 128, as 127 - 255 wraps to 128. Blue minus that
    // pixel gives 0 - 255 = 1, 0 - 127 = 129 and 255 - 127 = 128.
    const std::string expected = {1,         char(255), char(255), char(255), 0,
                                  char(128), char(128), char(1),   char(129), char(128)};
    EXPECT_EQ(rows, expected);
    EXPECT_EQ(rows, subFilteredRows(bitmap));
}

TEST(PdfPlacement, FitsThePageNeverEnlargesAndCentres) {
    // wider in proportion than A4: the width fills, centred vertically
    auto wide = PdfWriter::placement(3000, 1000);
    EXPECT_EQ(PdfWriter::number(wide.DW, 2), "595.28");
    EXPECT_EQ(PdfWriter::number(wide.X, 2), "0.00");
    EXPECT_NEAR(wide.Y, (841.89 - wide.DH) / 2, 1e-9);
    // The height is 198.43, so Y comes to about 321.73.
    EXPECT_NEAR(wide.DH, 1000 * 595.28 / 3000, 1e-9);
    // taller in proportion: the height fills, centred horizontally
    auto tall = PdfWriter::placement(1000, 3000);
    EXPECT_EQ(PdfWriter::number(tall.DH, 2), "841.89");
    // The sign is dropped because rounding in the scale can leave Y a hair below zero, which would
    // print as -0.00.
    EXPECT_EQ(PdfWriter::number(std::fabs(tall.Y), 2), "0.00");
    EXPECT_NEAR(tall.X, (595.28 - tall.DW) / 2, 1e-9);
    // the largest unscaled size: one point per pixel
    auto fits = PdfWriter::placement(595, 841);
    EXPECT_EQ(PdfWriter::number(fits.DW, 2), "595.00");
    EXPECT_EQ(PdfWriter::number(fits.DH, 2), "841.00");
}

TEST(PdfDate, TwoDigitsForEveryFieldAfterTheYear) {
    struct Case {
        int year, month, day, hour, minute;
        const char* expected;
    };
    for (const Case& c :
         {Case{2024, 10, 1, 9, 5, "D:202410010905"}, Case{2023, 3, 5, 0, 0, "D:202303050000"},
          Case{1999, 12, 31, 23, 59, "D:199912312359"}}) {
        std::tm local{};
        // std::tm counts years from 1900 and months from 0.
        local.tm_year = c.year - 1900;
        local.tm_mon = c.month - 1;
        local.tm_mday = c.day;
        local.tm_hour = c.hour;
        local.tm_min = c.minute;
        // Set to a value other than 0 so that seconds slipping into the date would be noticed.
        local.tm_sec = 42;
        EXPECT_EQ(PdfWriter::creationDate(local), c.expected);
    }
}

TEST(PdfNumbers, NearestValueOfTheBinaryNumberAndSignedZero) {
    // This is the Y of the 400x300 page, (841.89 - 300) / 2. Multiplying by 100 and rounding
    // halves up is no substitute for this rounding: it would turn 0.125 into 0.13.
    EXPECT_EQ(PdfWriter::number(270.945, 2), "270.94");  // 270.94499... in binary
    EXPECT_EQ(PdfWriter::number(0.0506, 2), "0.05");
    EXPECT_EQ(PdfWriter::number(-1e-13, 2), "-0.00");
    EXPECT_EQ(PdfWriter::number(1.0, 3), "1.000");
    EXPECT_EQ(PdfWriter::number(97.645, 2), "97.64");  // 97.644999... in binary
    EXPECT_EQ(PdfWriter::number(0.125, 2), "0.12");    // an exact tie goes to even
}

// Runs a command and gives its exit status and what it printed.
std::pair<int, std::string> run(const std::string& command) {
    std::string output;
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (!pipe) return {-1, ""};
    char buffer[4096];
    // fread returns 0 at the end of the output, which ends the loop; pclose then waits for the
    // command and gives its status.
    while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe))
        output.append(buffer, n);
    const int status = pclose(pipe);
    // A command killed by a signal has no exit status and is reported as -1, like a pipe that
    // could not be opened. A program that is not installed gives the shell's 127, so the caller's
    // check against 0 fails as well.
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, output};
}

struct Decoded {
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;
};

// A file that cannot be read gives a width and height of 0, which the caller's size checks then
// reject.
Decoded readPng(const std::filesystem::path& file) {
    png_image image{};
    // libpng refuses to read unless the version field is set first.
    image.version = PNG_IMAGE_VERSION;
    Decoded out;
    if (!png_image_begin_read_from_file(&image, file.c_str())) return out;
    image.format = PNG_FORMAT_RGB;
    out.rgb.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, out.rgb.data(), 0, nullptr)) return {};
    out.width = int(image.width);
    out.height = int(image.height);
    return out;
}

// A binary PPM ("P6") as pdfimages writes it.
Decoded readPpm(const std::filesystem::path& file) {
    const std::string data = readText(file);
    Decoded out;
    int maxval = 0, used = 0;
    // %n stores how many characters were read and does not count as a conversion, so a full header
    // returns 3.
    if (std::sscanf(data.c_str(), "P6 %d %d %d%n", &out.width, &out.height, &maxval, &used) != 3 ||
        maxval != 255)
        return {};
    // One whitespace byte follows the maximum value; the pixels start right after it, and skipping
    // more could eat pixel bytes that look like spaces.
    out.rgb.assign(data.begin() + used + 1, data.end());
    // An exact size is required, so a cut-off file or trailing data is turned down.
    if (out.rgb.size() != std::size_t(out.width) * out.height * 3) return {};
    return out;
}

struct ReaderCase {
    int width, height;
    bool transparent;
};

void PrintTo(const ReaderCase& c, std::ostream* out) {
    *out << c.width << 'x' << c.height << (c.transparent ? "Transparent" : "Opaque");
}

// The cases run from a single pixel, through one with mixed alpha, to a full page of 22.6 million
// pixels.
class PdfReaders : public PdfFile, public ::testing::WithParamInterface<ReaderCase> {};

INSTANTIATE_TEST_SUITE_P(Sizes, PdfReaders,
                         ::testing::Values(ReaderCase{1, 1, false}, ReaderCase{400, 300, true},
                                           ReaderCase{4000, 5657, false}),
                         PrintedName());

TEST_P(PdfReaders, QpdfAcceptsTheFileAndPopplerExtractsTheExactPixels) {
    const ReaderCase c = GetParam();
    const Bitmap bitmap = pattern(c.width, c.height, c.transparent);
    write(bitmap);
    const std::string pdf = (dir / "temp.pdf").string();

    const auto [checkStatus, checkOutput] = run("qpdf --check '" + pdf + "'");
    EXPECT_EQ(checkStatus, 0) << checkOutput;
    EXPECT_NE(checkOutput.find("No syntax or stream encoding errors found"), std::string::npos)
        << checkOutput;
    // --check leaves image data alone; decoding the image stream makes qpdf read it through.
    const std::string raw = (dir / "image.raw").string();
    // Object 9 is the image. Both the compression and the row filter are undone here, so the
    // filter bytes are gone: 400x300 gives 360000 bytes, not the 360300 of the filtered rows.
    const auto [decodeStatus, decodeOutput] =
        run("qpdf --show-object=9 --filtered-stream-data '" + pdf + "' > '" + raw + "'");
    EXPECT_EQ(decodeStatus, 0) << decodeOutput;
    EXPECT_EQ(std::filesystem::file_size(raw), std::size_t(c.width) * c.height * 3);

    // poppler's PNG output of a 20-megapixel image takes half a minute, so the
    // large page comes out as PPM: the same decoding, a faster file format.
    const bool large = std::size_t(c.width) * c.height > 1000000;
    const auto [status, output] = run(std::string("pdfimages ") + (large ? "" : "-png ") + "'" +
                                      pdf + "' '" + (dir / "image").string() + "'");
    ASSERT_EQ(status, 0) << output;
    // pdfimages appends a counter and the extension to the given root, so the first image is
    // number 000.
    const Decoded image = large ? readPpm(dir / "image-000.ppm") : readPng(dir / "image-000.png");
    ASSERT_EQ(image.width, c.width);
    ASSERT_EQ(image.height, c.height);
    std::size_t mismatches = 0;
    for (int y = 0; y < c.height; ++y) {
        for (int x = 0; x < c.width; ++x) {
            const uint32_t want = overWhite(bitmap.getPixel32(x, y), c.transparent);
            const uint8_t* got = &image.rgb[(std::size_t(y) * c.width + x) * 3];
            const uint32_t have = uint32_t(got[0]) << 16 | uint32_t(got[1]) << 8 | got[2];
            // The counter moves on a differing pixel alone, as && stops before it otherwise. The
            // first five are printed and the rest just counted, which keeps a wholly wrong page
            // from flooding the output.
            if (have != want && mismatches++ < 5)
                ADD_FAILURE() << "pixel " << x << "," << y << ": " << std::hex << have
                              << " instead of " << want;
        }
    }
    EXPECT_EQ(mismatches, 0u);
}

}  // namespace
