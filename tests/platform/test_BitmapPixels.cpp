#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>

#include "platform/Bitmap.h"

namespace {

// Sizes on each side of the storage's limits: a few words, a buffer that a
// thread keeps once freed, and one of several megabytes on huge pages that
// is filled and copied in row bands.
struct Size {
    const char* name;
    int w, h;
};
const Size SIZES[] = {{"few words", 5, 3}, {"kept buffer", 240, 320}, {"large", 1100, 1000}};

// Words that differ from pixel to pixel and from row to row.
Bitmap pattern(int w, int h, bool transparent) {
    Bitmap b(w, h, transparent);
    for (std::size_t i = 0; i < b.pixels.size(); ++i)
        b.pixels[i] = uint32_t(i * 2654435761u) | (transparent ? 0 : 0xFF000000u);
    return b;
}

std::size_t countOther(const Bitmap& b, uint32_t value) {
    return std::size_t(
        std::count_if(b.pixels.begin(), b.pixels.end(), [&](uint32_t p) { return p != value; }));
}

// Freed buffers come back for the next bitmap of their size: a new one must
// still start as its own fill colour, zero included, not as the last one left it.
TEST(PixelStorage, ABitmapMadeWhereAnotherWasFreedStartsAsItsFillColour) {
    for (const Size& s : SIZES) {
        for (uint32_t fill : {0u, 0xFF000000u, 0x80FF7F01u}) {
            { const Bitmap previous = pattern(s.w, s.h, true); }
            const Bitmap fresh(s.w, s.h, true, fill);
            EXPECT_EQ(countOther(fresh, fill), 0u) << s.name << " " << std::hex << fill;
        }
    }
}

TEST(BitmapCopies, CopiesAndAssignmentsAreEqualAndIndependent) {
    for (const Size& s : SIZES) {
        for (bool transparent : {false, true}) {
            Bitmap source = pattern(s.w, s.h, transparent);
            const Bitmap original = source;
            Bitmap smaller(2, 1, !transparent, 0xFF00FF00u);
            smaller = source;
            Bitmap sameSize(s.w, s.h, !transparent, 0xFF00FF00u);
            sameSize = source;
            const Bitmap* const copies[] = {&original, &smaller, &sameSize};
            for (const Bitmap* copy : copies) {
                EXPECT_EQ(copy->width, s.w) << s.name;
                EXPECT_EQ(copy->height, s.h) << s.name;
                EXPECT_EQ(copy->transparent, transparent) << s.name;
                EXPECT_EQ(copy->pixels, source.pixels) << s.name;
            }
            // Changing the source afterwards changes none of them.
            source.pixels.back() ^= 1;
            for (const Bitmap* copy : copies)
                EXPECT_NE(copy->pixels.back(), source.pixels.back()) << s.name;
        }
    }
}

}  // namespace
