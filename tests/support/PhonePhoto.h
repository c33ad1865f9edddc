#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QImageWriter>
#include <QPainter>
#include <QPolygonF>
#include <QTransform>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

// Photos as a phone files them: the sensor's pixels with an EXIF orientation
// tag that says how to turn them upright. Orientation 6 is a phone held
// upright (the scene's top at the stored pixels' left), 8 held the other way
// up, 3 upside down, 1 as stored; 2, 4, 5 and 7 are those mirrored, as a
// front camera may store them.
namespace PhonePhoto {

// The stored size of a scene that is `upright` once the tag is applied.
inline QSize storedSize(QSize upright, int orientation) {
    return orientation >= 5 ? upright.transposed() : upright;
}

// Maps a point of the upright scene onto the stored pixels.
inline QTransform uprightToStored(QSize upright, int orientation) {
    const double w = upright.width(), h = upright.height();
    switch (orientation) {
        case 2:
            return QTransform(-1, 0, 0, 1, w, 0);
        case 3:
            return QTransform(-1, 0, 0, -1, w, h);
        case 4:
            return QTransform(1, 0, 0, -1, 0, h);
        case 5:
            return QTransform(0, 1, 1, 0, 0, 0);
        case 6:
            return QTransform(0, -1, 1, 0, 0, w);
        case 7:
            return QTransform(0, -1, -1, 0, h, w);
        case 8:
            return QTransform(0, 1, -1, 0, h, 0);
        default:
            return {};
    }
}

// The JPEG as Qt writes it, with an APP1 segment holding only the tag: a
// little-endian TIFF header and one IFD entry, Orientation (0x0112), SHORT.
inline QByteArray jpeg(const QImage& stored, int orientation, int quality = 90) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpg");
    writer.setQuality(quality);
    if (!writer.write(stored)) return {};

    const char exif[] = {'E',  'x',  'i',  'f', 0, 0,        // APP1 kind
                         'I',  'I',  0x2A, 0,   8, 0, 0, 0,  // TIFF header
                         1,    0,                            // one entry
                         0x12, 0x01, 3,    0,   1, 0, 0, 0, char(orientation),
                         0,    0,    0,    0,   0, 0, 0};  // no next IFD
    QByteArray app1("\xFF\xE1", 2);
    const int length = int(sizeof exif) + 2;
    app1.append(char(length >> 8)).append(char(length & 0xFF)).append(exif, sizeof exif);
    // After the start of image and the JFIF segment, where readers look for it.
    int at = 2;
    if (bytes.size() > 6 && uchar(bytes[2]) == 0xFF && uchar(bytes[3]) == 0xE0)
        at = 4 + (uchar(bytes[4]) << 8 | uchar(bytes[5]));
    return bytes.insert(at, app1);
}

inline void write(const std::filesystem::path& file, const QByteArray& bytes) {
    std::ofstream(file, std::ios::binary).write(bytes.constData(), bytes.size());
}

// The photo of a scene that `paint` draws upright, stored with its tag as the
// phone files it, written to file.
inline void take(const std::filesystem::path& file, QSize upright, int orientation,
                 const std::function<void(QPainter&)>& paint) {
    QImage stored(storedSize(upright, orientation), QImage::Format_RGB32);
    {
        QPainter painter(&stored);
        painter.setTransform(uprightToStored(upright, orientation));
        paint(painter);
    }
    write(file, jpeg(stored, orientation));
}

}  // namespace PhonePhoto
