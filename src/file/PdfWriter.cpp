/*
 * Builds a PDF of one page that shows one bitmap. The pixels become filtered RGB rows, are
 * compressed, and are then written with the other numbered objects into a Document, which notes
 * the byte offset at which each object starts. The cross-reference table is made from those
 * offsets, so the objects may be written in any order, but all of them must be begun before the
 * table. Object numbers are spelled out in the text of the objects that refer to them, so
 * renumbering one means changing every mention.
 */
#include "file/PdfWriter.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <stdexcept>

#include "file/ImageEncoder.h"
#include "file/ParallelDeflate.h"
#include "platform/Parallel.h"

namespace {

// Points per millimetre: the writer works in millimetres, the page in points.
constexpr double K = 72 / 25.4;

// The objects in the order they appear in the file; the cross-reference table
// lists them by number.
constexpr int OBJECT_COUNT = 11;

// The file as a growing byte buffer. Offsets count from the start of this buffer, so every byte of
// the file has to pass through it, in order.
class Document {
  public:
    void line(const std::string& text) {
        bytes_.insert(bytes_.end(), text.begin(), text.end());
        bytes_.push_back('\n');
    }
    // Adds no newline, unlike line, so that binary data keeps exactly the length announced for it.
    void raw(const std::vector<uint8_t>& data) {
        bytes_.insert(bytes_.end(), data.begin(), data.end());
    }
    // The number indexes offsets_ directly and must lie between 1 and OBJECT_COUNT. The offset is
    // taken before the header line, because the table must point at the object's number.
    void beginObject(int number) {
        offsets_[number] = bytes_.size();
        line(std::to_string(number) + " 0 obj");
    }
    void endObject() { line("endobj"); }

    // Call it once, after the last object. The table's own position is taken before its keyword is
    // written, since startxref must point there.
    void xrefAndTrailer() {
        const std::size_t xref = bytes_.size();
        line("xref");
        line("0 " + std::to_string(OBJECT_COUNT + 1));
        // Entry 0 is the head of the free list, which is why offsets_[0] is never filled and the
        // sizes are OBJECT_COUNT + 1.
        line("0000000000 65535 f ");
        for (int number = 1; number <= OBJECT_COUNT; ++number) {
            char entry[32];
            // Each entry must be exactly 20 bytes: 10 digits, a space, 5 digits, a space, the
            // letter, a space and the newline that line adds. Object 1 follows the 9 bytes of
            // "%PDF-1.5" and its newline, so its entry starts with 0000000009.
            std::snprintf(entry, sizeof entry, "%010zu 00000 n ", offsets_[number]);
            line(entry);
        }
        line("trailer");
        line("<<");
        line("/Size " + std::to_string(OBJECT_COUNT + 1));
        line("/Root 11 0 R");
        line("/Info 10 0 R");
        line(">>");
        line("startxref");
        line(std::to_string(xref));
        line("%%EOF");
    }

    // Moves the buffer out, so the Document is finished with after this call.
    std::vector<uint8_t> take() { return std::move(bytes_); }

  private:
    std::vector<uint8_t> bytes_;
    std::size_t offsets_[OBJECT_COUNT + 1] = {};
};

// Writes objects 1 and 3 to 8. The page refers to object 2, which is written later; PDF allows
// this because readers find objects through the table.
void writeStructure(Document& pdf, const std::string& content) {
    pdf.beginObject(1);
    pdf.line("<</Type /Pages");
    pdf.line("/Kids [3 0 R]");
    pdf.line("/Count 1>>");
    pdf.endObject();

    pdf.beginObject(3);
    pdf.line("<</Type /Page");
    pdf.line("/Parent 1 0 R");
    pdf.line("/MediaBox [0 0 595.28 841.89]");
    pdf.line("/Resources 2 0 R");
    pdf.line("/Rotate 0");
    pdf.line("/Contents 4 0 R>>");
    pdf.endObject();

    pdf.beginObject(4);
    // The length counts the content's own final newline, which also puts endstream on a line of
    // its own.
    pdf.line("<</Length " + std::to_string(content.size()) + ">>");
    pdf.line("stream");
    pdf.raw(std::vector<uint8_t>(content.begin(), content.end()));
    pdf.line("endstream");
    pdf.endObject();

    pdf.beginObject(5);
    pdf.line("<</Type /OCG /Name (print)");
    pdf.line("/Usage <</Print <</PrintState /ON>> /View <</ViewState /OFF>>>>>>");
    pdf.endObject();

    pdf.beginObject(6);
    pdf.line("<</Type /OCG /Name (view)");
    pdf.line("/Usage <</Print <</PrintState /OFF>> /View <</ViewState /ON>>>>>>");
    pdf.endObject();

    pdf.beginObject(7);
    pdf.line("<</Type /ExtGState");
    pdf.line("/ca 1");
    pdf.line("/SA true");
    pdf.line("/CA 1");
    pdf.line("/BM /Normal");
    pdf.line(">>");
    pdf.endObject();

    pdf.beginObject(8);
    pdf.line("<</Type /Font");
    pdf.line("/BaseFont /Helvetica");
    pdf.line("/Subtype /Type1");
    pdf.line("/Encoding /WinAnsiEncoding");
    pdf.line(">>");
    pdf.endObject();
}

// The stream must be the compressed result of filteredRows for the same width and height. The
// decode parameters describe that layout: Predictor 15 announces a PNG filter byte before each
// row, and Columns with three 8-bit colours gives rows of 1 + 3 * width bytes.
void writeImage(Document& pdf, int width, int height, const std::vector<uint8_t>& stream) {
    const std::string w = std::to_string(width);
    pdf.beginObject(9);
    pdf.line("<</Type /XObject");
    pdf.line("/Subtype /Image");
    pdf.line("/Width " + w);
    pdf.line("/Height " + std::to_string(height));
    pdf.line("/ColorSpace /DeviceRGB");
    pdf.line("/BitsPerComponent 8");
    pdf.line("/Filter /FlateDecode");
    pdf.line("/DecodeParms <</Predictor 15 /Colors 3 /BitsPerComponent 8 /Columns " + w + ">>");
    pdf.line("/Length " + std::to_string(stream.size()) + ">>");
    pdf.line("stream");
    pdf.raw(stream);
    // Ends the binary data with a newline before endstream; this byte is not part of the announced
    // length.
    pdf.line("");
    pdf.line("endstream");
    pdf.endObject();
}

void writeResourcesAndCatalogue(Document& pdf, const PdfWriter::Info& info) {
    pdf.beginObject(2);
    // The names F1, I1 and GS0 given here are the ones contentStream uses, so both places must
    // change together.
    for (const char* text :
         {"<<", "/ProcSet [/PDF /Text /ImageB /ImageC /ImageI]", "/Font <<", "/F1 8 0 R", ">>",
          "/XObject <<", "/I1 9 0 R", ">>", "/ExtGState <<", "/GS0 7 0 R", ">>", "/ColorSpace <<",
          ">>", "/Properties <</OC1 5 0 R /OC2 6 0 R>>", ">>"})
        pdf.line(text);
    pdf.endObject();

    pdf.beginObject(10);
    pdf.line("<<");
    pdf.line("/Producer " + PdfWriter::literalString(info.producer));
    pdf.line("/Creator " + PdfWriter::literalString(info.creator));
    pdf.line("/CreationDate " + PdfWriter::literalString(PdfWriter::creationDate(info.created)));
    pdf.line(">>");
    pdf.endObject();

    pdf.beginObject(11);
    pdf.line("<<");
    pdf.line("/Type /Catalog");
    pdf.line("/Pages 1 0 R");
    pdf.line("/OpenAction [3 0 R /FitH null]");
    pdf.line("/PageLayout /SinglePage");
    pdf.line("/PageMode /UseNone");
    // Group 5 starts switched on and group 6 off; the /AS entries let a viewer set both from their
    // /Usage entries when it prints or displays the page.
    pdf.line(
        "/OCProperties <</OCGs [5 0 R 6 0 R] /D <</ON [5 0 R] /OFF [6 0 R] /AS [<</Event /Print "
        "/OCGs [5 0 R 6 0 R] /Category [/Print]>> <</Event /View /OCGs [5 0 R 6 0 R] /Category "
        "[/View]>>]>>>>");
    pdf.line(">>");
    pdf.endObject();
}

}  // namespace

std::vector<uint8_t> PdfWriter::onePage(const Bitmap& bitmap, const Info& info) {
    // filteredRows reads width * height pixels without checking, so a mismatch has to be stopped
    // here. The product is formed in size_t to keep it out of int arithmetic.
    if (bitmap.width < 1 || bitmap.height < 1 ||
        bitmap.pixels.size() != std::size_t(bitmap.width) * std::size_t(bitmap.height))
        throw std::invalid_argument("PdfWriter: bitmap of " + std::to_string(bitmap.width) + " x " +
                                    std::to_string(bitmap.height) + " with " +
                                    std::to_string(bitmap.pixels.size()) + " pixels");
    // Compressed before the image object is begun, because its dictionary states the stream's
    // length ahead of the data.
    const std::vector<uint8_t> image = ParallelDeflate::compress(filteredRows(bitmap));

    Document pdf;
    pdf.line("%PDF-1.5");
    writeStructure(pdf, contentStream(placement(bitmap.width, bitmap.height)));
    writeImage(pdf, bitmap.width, bitmap.height, image);
    writeResourcesAndCatalogue(pdf, info);
    pdf.xrefAndTrailer();
    return pdf.take();
}

// Returns points. An image twice as wide as the page and low enough to fit gets s = 0.5, so DW
// equals PAGE_WIDTH and X is 0; a smaller image keeps one point per pixel.
PdfWriter::Placement PdfWriter::placement(int width, int height) {
    // natural size in millimetres at one point per pixel
    double w = width / K;
    double h = height / K;
    // shrink to fit, never enlarge
    const double s = std::min(PAGE_WIDTH / width, PAGE_HEIGHT / height);
    if (s < 1) {
        w *= s;
        h *= s;
    }
    Placement p;
    p.DW = w * K;
    p.DH = h * K;
    // centre on the page
    p.X = (PAGE_WIDTH - p.DW) * 0.5;
    p.Y = (PAGE_HEIGHT - p.DH) * 0.5;
    return p;
}

// An image fills a unit square in PDF, so the matrix scales it to DW by DH and moves its lower
// left corner to X, Y. A 200 by 100 placement at 50, 60 gives "200.00 0 0 100.00 50.00 60.00 cm".
// The q and Q pair confines that matrix to the image.
std::string PdfWriter::contentStream(const Placement& p) {
    return "BT /F1 9.00 Tf ET\n"
           "/GS0 gs\n"
           "1.000 0.000 0.000 1.000 0.000 0.000 cm\n"
           "q " +
           number(p.DW, 2) + " 0 0 " + number(p.DH, 2) + " " + number(p.X, 2) + " " +
           number(p.Y, 2) + " cm\n/I1 Do Q\n";
}

// Each row depends only on its own pixels and has a fixed place in the result, so rows can be
// filtered in parallel.
std::vector<uint8_t> PdfWriter::filteredRows(const Bitmap& bitmap) {
    const std::size_t width = std::size_t(bitmap.width);
    const std::size_t stride = 1 + 3 * width;
    std::vector<uint8_t> rows(stride * std::size_t(bitmap.height));
    Parallel::forRows(bitmap.height, width, [&](int first, int end) {
        for (int y = first; y < end; ++y) {
            const uint32_t* in = bitmap.pixels.data() + std::size_t(y) * width;
            uint8_t* out = rows.data() + std::size_t(y) * stride;
            *out++ = 1;  // the PNG "Sub" filter
            // The filter takes the missing pixel before a row as zero, so the first pixel is
            // stored unchanged.
            uint32_t left = 0;
            for (std::size_t x = 0; x < width; ++x) {
                // Differences are kept modulo 256 by the casts, which also drop the higher
                // channels. Red 16 after red 240 gives -224, stored as 32; the reader adds 240 +
                // 32 = 272 and gets 16 again.
                const uint32_t pixel = ImageEncoder::overWhite(in[x], bitmap.transparent);
                *out++ = uint8_t((pixel >> 16) - (left >> 16));
                *out++ = uint8_t((pixel >> 8) - (left >> 8));
                *out++ = uint8_t(pixel - left);
                // Must be the blended pixel, not in[x], since the reader adds to the colours it
                // has decoded.
                left = pixel;
            }
        }
    });
    return rows;
}

// to_chars ignores the locale, so the decimal separator is a point, as PDF requires. It writes no
// terminating zero, hence the string is built from the range. A value too long for the buffer
// throws.
std::string PdfWriter::number(double value, int decimals) {
    char text[64];
    const auto [end, error] =
        std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, decimals);
    if (error != std::errc()) throw std::invalid_argument("PdfWriter: number out of range");
    return std::string(text, end);
}

// Backslashes and parentheses are escaped, since they would otherwise alter or end the string: a(b
// becomes (a\(b). Other bytes pass through unchanged.
std::string PdfWriter::literalString(const std::string& text) {
    std::string out = "(";
    for (char c : text) {
        if (c == '\\' || c == '(' || c == ')') out += '\\';
        out += c;
    }
    return out + ")";
}

// tm_year counts from 1900 and tm_mon from 0, hence the additions; January is written as 01. The
// text stops at the minutes and carries no time zone.
std::string PdfWriter::creationDate(const std::tm& local) {
    char text[32];
    std::snprintf(text, sizeof text, "D:%04d%02d%02d%02d%02d", local.tm_year + 1900,
                  local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min);
    return text;
}
