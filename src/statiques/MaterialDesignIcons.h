#pragma once

#include <cstddef>
#include <span>

#include "statiques/Icone.h"

#ifdef linux
#error "The glyph table has a constant named linux: build in standard C++ mode, not GNU mode."
#endif

// The icon font's glyph table, one constant per glyph of the Material Design
// Icons webfont 2.3.54, generated at build time from the font package's
// stylesheet. Names are the glyphs' own, lower case with "_" for "-"; those
// that would clash with a reserved word end in "_" (delete_, switch_, ...).
class MaterialDesignIcons {
  public:
    static inline const QString font_name = "Material";
    static constexpr std::size_t GLYPH_COUNT = 2354;
    static constexpr char32_t FIRST_SYMBOL = 0xF001;

    // Registers the embedded font for text rendering under `font_name`, once.
    // Needs the GUI application object.
    static void registerFont();

    // Every glyph in code-point order: position n holds FIRST_SYMBOL + n.
    static std::span<const Icone> glyphs();

#include "statiques/MaterialDesignIconsNames.inc"
};
