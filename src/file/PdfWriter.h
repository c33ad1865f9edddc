#pragma once

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

#include "platform/Bitmap.h"

// Writes a bitmap as a one-page A4 portrait PDF, object by object, exactly as
// the exported document is laid out: page tree, page, content stream, the two
// layers, graphics state, font, image, resources, information, catalogue,
// then the cross-reference table. The image is lossless: rows filtered by the
// PNG "Sub" filter, in one zlib stream.
class PdfWriter {
  public:
    // The image's place on the page, in points from the bottom-left corner.
    struct Placement {
        double DW = 0;
        double DH = 0;
        double X = 0;
        double Y = 0;
    };

    struct Info {
        std::string producer;
        std::string creator;
        std::tm created{};  // local time; seconds are not written
    };

    static constexpr double PAGE_WIDTH = 595.28;
    static constexpr double PAGE_HEIGHT = 841.89;

    static std::vector<uint8_t> onePage(const Bitmap& bitmap, const Info& info);

    // Shrunk to fit the page, never enlarged, and centred.
    static Placement placement(int width, int height);
    // The five lines of the content stream.
    static std::string contentStream(const Placement& placement);
    // Opaque over white, one filter byte and three bytes a pixel per row.
    static std::vector<uint8_t> filteredRows(const Bitmap& bitmap);
    // The nearest value with that many decimals, locale-free, and with a
    // minus sign on a negative value that rounds to zero.
    static std::string number(double value, int decimals);
    static std::string literalString(const std::string& text);
    // "D:YYYYMMDDHHmm".
    static std::string creationDate(const std::tm& local);
};
