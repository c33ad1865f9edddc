/*
 * Turns a Bitmap of packed ARGB pixels into a JPEG or PNG file held in memory. Both encoders check
 * the pixel count, then convert and hand over one row at a time through a reused buffer. Errors
 * inside libjpeg and libpng come back by a long jump to the encoder's setjmp, where the library's
 * state is released and a std::runtime_error is thrown.
 */
#include "file/ImageEncoder.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>

// jpeglib.h uses FILE without including its header, so it comes after <cstdio>.
// clang-format off
#include <jpeglib.h>
#include <png.h>
// clang-format on

namespace {

void checkSize(const Bitmap& bitmap, const char* format) {
    // The product is taken in size_t, since two int sides could overflow. A 3 x 2 bitmap must hold
    // exactly 6 pixels, which keeps every row read below in bounds.
    if (bitmap.width < 1 || bitmap.height < 1 ||
        bitmap.pixels.size() != std::size_t(bitmap.width) * std::size_t(bitmap.height))
        throw std::invalid_argument(std::string(format) + " encoder: bitmap of " +
                                    std::to_string(bitmap.width) + " x " +
                                    std::to_string(bitmap.height) + " with " +
                                    std::to_string(bitmap.pixels.size()) + " pixels");
}

// libjpeg reports errors through a callback that must not return; a long jump
// brings control back to the encoding call, which then throws.
struct JpegError {
    // Must stay the first member: jpegFail casts libjpeg's pointer to it back to the whole
    // JpegError.
    jpeg_error_mgr manager;
    std::jmp_buf back;
    char message[JMSG_LENGTH_MAX];
};

void jpegFail(j_common_ptr info) {
    auto* error = reinterpret_cast<JpegError*>(info->err);
    // The text is formatted before the jump, while libjpeg's error details are still in place.
    info->err->format_message(info, error->message);
    std::longjmp(error->back, 1);
}

void pngFail(png_structp png, png_const_charp message) {
    auto* text = static_cast<std::string*>(png_get_error_ptr(png));
    *text = message;
    png_longjmp(png, 1);
}

// Replaces libpng's default handler, which would print warnings to stderr.
void pngWarn(png_structp, png_const_charp) {}

// libpng delivers the output in pieces of varying size, and their order is the file's order.
void pngAppend(png_structp png, png_bytep data, png_size_t size) {
    auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + size);
}

}  // namespace

std::vector<uint8_t> ImageEncoder::jpeg(const Bitmap& bitmap, int quality) {
    checkSize(bitmap, "JPEG");
    // Everything with a destructor lives outside the long-jump region.
    std::vector<uint8_t> row(std::size_t(bitmap.width) * 3);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // Zeroed so that jpeg_destroy_compress finds no memory manager to release if creation itself
    // fails.
    jpeg_compress_struct info{};
    JpegError error{};
    info.err = jpeg_std_error(&error.manager);
    // Replaces the default error_exit, which would end the process.
    error.manager.error_exit = jpegFail;
    if (setjmp(error.back)) {
        jpeg_destroy_compress(&info);
        std::free(buffer);
        throw std::runtime_error(std::string("JPEG encoder: ") + error.message);
    }
    jpeg_create_compress(&info);
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = JDIMENSION(bitmap.width);
    info.image_height = JDIMENSION(bitmap.height);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    // Reads in_color_space to choose its defaults, so the colour space has to be set first.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    jpeg_start_compress(&info, TRUE);
    // jpeg_write_scanlines advances next_scanline, which is what ends this loop.
    while (info.next_scanline < info.image_height) {
        const uint32_t* in = bitmap.pixels.data() + std::size_t(info.next_scanline) * bitmap.width;
        for (int x = 0; x < bitmap.width; ++x) {
            // JPEG has no alpha. Half-transparent black, 0x80000000, gives (0 + 255 * 127 + 127) /
            // 255 = 127 per channel, hence 0xFF7F7F7F.
            const uint32_t p = overWhite(in[x], bitmap.transparent);
            row[3 * x] = uint8_t(p >> 16);
            row[3 * x + 1] = uint8_t(p >> 8);
            row[3 * x + 2] = uint8_t(p);
        }
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    // Flushes the last data and sets the final buffer and size, so both are read only afterwards.
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::vector<uint8_t> out(buffer, buffer + size);
    // jpeg_mem_dest allocated it with malloc, and destroying the compressor does not free it.
    std::free(buffer);
    return out;
}

std::vector<uint8_t> ImageEncoder::png(const Bitmap& bitmap) {
    checkSize(bitmap, "PNG");
    const int channels = bitmap.transparent ? 4 : 3;
    std::vector<uint8_t> out;
    std::vector<uint8_t> row(std::size_t(bitmap.width) * channels);
    std::string message;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &message, pngFail, pngWarn);
    if (!png) throw std::runtime_error("PNG encoder: cannot start");
    png_infop info = png_create_info_struct(png);
    // Armed before the calls that follow, as any of them may jump back here.
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        throw std::runtime_error("PNG encoder: " + message);
    }
    png_set_write_fn(png, &out, pngAppend, nullptr);
    png_set_IHDR(png, info, png_uint_32(bitmap.width), png_uint_32(bitmap.height), 8,
                 bitmap.transparent ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < bitmap.height; ++y) {
        const uint32_t* in = bitmap.pixels.data() + std::size_t(y) * bitmap.width;
        uint8_t* o = row.data();
        for (int x = 0; x < bitmap.width; ++x) {
            // PNG stores straight alpha too, so nothing is composited: 0x80FF0000 becomes the
            // bytes FF 00 00 80.
            const uint32_t p = in[x];
            *o++ = uint8_t(p >> 16);
            *o++ = uint8_t(p >> 8);
            *o++ = uint8_t(p);
            if (channels == 4) *o++ = uint8_t(p >> 24);
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return out;
}
