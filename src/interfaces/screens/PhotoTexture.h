#pragma once

#include <QImage>
#include <QSizeF>

#include "platform/Bitmap.h"

// The texture that shows a photo or a page on a quad. A full camera frame
// painted scaled on every repaint would make each redraw of an overlay slow,
// so the texture is made once at the size it is shown.
class PhotoTexture {
  public:
    // The bitmap smoothly scaled to `shown` (real pixels, rounded up; at
    // most the bitmap's own size).
    static QImage make(const Bitmap& bitmap, QSizeF shown);
};
