#pragma once

#include "statiques/Icone.h"

// The icon font's glyph table. (Interim: the glyphs the screens use; the
// whole table is generated from the font's stylesheet.)
class MaterialDesignIcons {
  public:
    static inline const QString font_name = "Material";
    // Registers the embedded font under `font_name`, once.
    static void registerFont();

    static inline const Icone camera{font_name, 0xF100};
    static inline const Icone check{font_name, 0xF12C};
    static inline const Icone cogs{font_name, 0xF8D5};
    static inline const Icone content_save{font_name, 0xF193};
    static inline const Icone cancel{font_name, 0xF739};
    static inline const Icone delete_{font_name, 0xF1C0};
    static inline const Icone download{font_name, 0xF1DA};
    static inline const Icone eye{font_name, 0xF208};
    static inline const Icone facebook{font_name, 0xF20C};
    static inline const Icone file{font_name, 0xF214};
    static inline const Icone folder{font_name, 0xF24B};
    static inline const Icone google_plus{font_name, 0xF2BD};
    static inline const Icone help_circle_outline{font_name, 0xF625};
    static inline const Icone keyboard_return{font_name, 0xF311};
    static inline const Icone loading{font_name, 0xF771};
    static inline const Icone paypal{font_name, 0xF882};
    static inline const Icone pencil{font_name, 0xF3EB};
    static inline const Icone share_variant{font_name, 0xF497};
    static inline const Icone twitter{font_name, 0xF544};
};
