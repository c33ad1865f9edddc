/*
 * Views the bitmap's pixels as a QImage and returns an image that owns its pixels, scaled only if
 * the shown size asks for it.
 */
#include "interfaces/screens/PhotoTexture.h"

#include <algorithm>
#include <cmath>

QImage PhotoTexture::make(const Bitmap& bitmap, QSizeF shown) {
    // The bitmap's words are QImage's ARGB32 layout: wrap them without a copy.
    const QImage view(reinterpret_cast<const uchar*>(bitmap.pixels.data()), bitmap.width,
                      bitmap.height, bitmap.width * 4,
                      bitmap.transparent ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    const int w = std::clamp(int(std::ceil(shown.width())), 1, bitmap.width);
    const int h = std::clamp(int(std::ceil(shown.height())), 1, bitmap.height);
    // The view borrows the bitmap's memory, so the result needs a deep copy to outlive it.
    if (w == bitmap.width && h == bitmap.height) return view.copy();
    return view.scaled(w, h, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}
