/*
 * Checks a table of 2354 icon glyphs in two ways: one walk over the whole table for its order and
 * font, and parameterised cases that tie a named member to its code point. The cases are built by
 * the GLYPH macro and share a single test body. A position and a code point convert into each
 * other by adding or subtracting 0xF001.
 */
#include <gtest/gtest.h>

#include <QString>
#include <ostream>

#include "statiques/MaterialDesignIcons.h"
#include "support/TestSupport.h"

namespace {

struct Named {
    const char* name;
    const Icone* glyph;
    char32_t symbol;
};

void PrintTo(const Named& n, std::ostream* os) {
    *os << n.name;
}

class NamedGlyph : public testing::TestWithParam<Named> {};

}  // namespace

TEST(MaterialDesignIconsTable, HoldsEveryGlyphInCodePointOrder) {
    const auto glyphs = MaterialDesignIcons::glyphs();
    ASSERT_EQ(glyphs.size(), 2354u);
    for (std::size_t n = 0; n < glyphs.size(); ++n) {
        // A fatal assertion, because one glyph missing from the table would shift those after it
        // and repeat the same failure for each.
        ASSERT_EQ(glyphs[n].symbol(), char32_t(0xF001 + n)) << "position " << n;
        ASSERT_EQ(glyphs[n].font_name(), "Material") << "position " << n;
    }
}

TEST_P(NamedGlyph, StandsAtItsCodePoint) {
    const Named n = GetParam();
    EXPECT_EQ(n.glyph->symbol(), n.symbol);
    // Compares addresses, so the named member has to be the table's own element and not an equal
    // copy. For trackpad_lock the index is 0xF932 - 0xF001 = 2353, the last of the 2354.
    EXPECT_EQ(n.glyph, &MaterialDesignIcons::glyphs()[n.symbol - 0xF001]);
}

#define GLYPH(name, code)                       \
    Named {                                     \
#name, &MaterialDesignIcons::name, code \
    }

INSTANTIATE_TEST_SUITE_P(FirstAndLast, NamedGlyph,
                         testing::Values(GLYPH(vector_square, 0xF001),
                                         GLYPH(trackpad_lock, 0xF932)),
                         PrintedName());

INSTANTIATE_TEST_SUITE_P(
    UsedByTheScreens, NamedGlyph,
    testing::Values(GLYPH(camera, 0xF100), GLYPH(check, 0xF12C), GLYPH(cogs, 0xF8D5),
                    GLYPH(content_save, 0xF193), GLYPH(cancel, 0xF739), GLYPH(delete_, 0xF1C0),
                    GLYPH(download, 0xF1DA), GLYPH(eye, 0xF208), GLYPH(facebook, 0xF20C),
                    GLYPH(file, 0xF214), GLYPH(folder, 0xF24B), GLYPH(google_plus, 0xF2BD),
                    GLYPH(help_circle_outline, 0xF625), GLYPH(keyboard_return, 0xF311),
                    GLYPH(loading, 0xF771), GLYPH(paypal, 0xF882), GLYPH(pencil, 0xF3EB),
                    GLYPH(share_variant, 0xF497), GLYPH(twitter, 0xF544)),
    PrintedName());

// Names that are reserved words carry a trailing "_".
INSTANTIATE_TEST_SUITE_P(ReservedNames, NamedGlyph,
                         testing::Values(GLYPH(export_, 0xF207), GLYPH(function_, 0xF295),
                                         GLYPH(import_, 0xF2FA), GLYPH(package_, 0xF3D3),
                                         GLYPH(switch_, 0xF4E4), GLYPH(null_, 0xF7E1)),
                         PrintedName());
