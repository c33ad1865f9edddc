#pragma once

#include <QPointF>
#include <QSizeF>
#include <cmath>

#include "interfaces/widgets/Panel.h"

// Where a finger touches the screens along the road, in percent of the usable
// screen (x of its width, y of its height), as the screens' builders place
// their widgets. The in-process road and the real window share these, so a
// position that misses its widget offscreen misses it in the window too.
namespace RoadMap {

// The bottom bar: every back button at 20 %, every forward one at 80 %; the
// home screen's three at 15, 50 and 85 %.
inline constexpr QPointF HOME_OCR{15, 88};
inline constexpr QPointF HOME_HELP{50, 88};
inline constexpr QPointF HOME_CAMERA{85, 88};
inline constexpr QPointF BACK{20, 88};
inline constexpr QPointF FORWARD{80, 88};

// The save screen's name field: 94 x 7 from (3, 5).
inline constexpr QPointF SAVE_NAME{50, 8.5};
// The pencil that opens the category editor.
inline constexpr QPointF SAVE_PENCIL{92.5, 14.5};

// The centre of the category tree's row `row` (rows as shown, from the top),
// on a usable screen of `screen` pixels: the tree starts at 17 % of the height
// behind a one-pixel border; a row is 4 % of the height, scaled by the 7 % of
// the width over 25 that the save screen gives the tree's content.
inline QPointF saveTreeRow(int row, QSizeF screen) {
    const double rowHeight = std::lround(0.04 * screen.height() * (0.07 * screen.width() / 25));
    const double y = 0.17 * screen.height() + 1 + (row + 0.5) * rowHeight;
    return {20, 100 * y / screen.height()};
}

// The centre of the include-date box: its top-left corner at (91.5, 53), its
// side 40 pixels at a usable width of 500.
inline QPointF saveDateBox(QSizeF screen) {
    const double half = 20 * screen.width() / 500;
    return {91.5 + 100 * half / screen.width(), 53 + 100 * half / screen.height()};
}

// In real pixels of a usable screen of `screen` pixels, as the builders
// place them in a screen's group.
inline QPointF toPixels(QPointF percent, QSizeF screen) {
    return {percent.x() * screen.width() / 100, percent.y() * screen.height() / 100};
}

// In pixels of the window: the group lies below the panel's title bar.
inline QPointF inWindow(QPointF percent, QSizeF screen) {
    return toPixels(percent, screen) + QPointF(0, Panel::titleBarHeight(screen.height()));
}

}  // namespace RoadMap
