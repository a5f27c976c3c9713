/*
 * Saves and loads 8-bit RGBA images as PNG through libpng, and measures how far two such images
 * differ. WritePng and ReadPng report failure by returning false, with a reason when the caller
 * passes an error string. ReadPng turns the PNG colour types it meets into four bytes a pixel, so
 * CompareImages can go through two images channel by channel without knowing how they were stored.
 */
#include "GoldenImage.h"

#include <png.h>

#include <cstdio>
#include <memory>

namespace testsupport {

namespace {

// Closes the handle on whichever return is taken, including the returns that follow a jump out of
// libpng.
struct File {
    std::FILE* f = nullptr;
    ~File()
    {
        if (f) std::fclose(f);
    }
};

// Longest width or height ReadPng accepts; a larger one makes libpng raise an error while reading
// the header, before pixel memory is sized from it.
constexpr uint32_t kMaxSide = 16384;

} // namespace

bool WritePng(const std::string& path, const Image& image, std::string* error)
{
    auto failed = [error](const std::string& why) {
        if (error) *error = why;
        return false;
    };
    // A 2 by 3 image must hold exactly 2 * 3 * 4 = 24 bytes, because the row loop reads by offset
    // without further checks.
    if (image.width == 0 || image.height == 0 || image.rgba.size() != size_t(image.width) * image.height * 4)
        return failed("the image is empty or its pixels do not match its size");
    File file;
    file.f = std::fopen(path.c_str(), "wb");
    if (!file.f) return failed("cannot create " + path);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return failed("libpng cannot start");
    }
    // With no error handler given, libpng reports errors by jumping back here with a non-zero
    // value. It must be set before the calls below, which can all fail that way.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return failed("libpng failed writing " + path);
    }
    png_init_io(png, file.f);
    png_set_IHDR(png, info, image.width, image.height, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (uint32_t y = 0; y < image.height; ++y)
        png_write_row(png, const_cast<png_bytep>(image.rgba.data() + size_t(y) * image.width * 4));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

bool ReadPng(const std::string& path, Image* image, std::string* error)
{
    auto failed = [error](const std::string& why) {
        if (error) *error = why;
        return false;
    };
    if (!image) return failed("no image to read into");
    File file;
    file.f = std::fopen(path.c_str(), "rb");
    if (!file.f) return failed("cannot open " + path);
    png_byte signature[8] = {};
    if (std::fread(signature, 1, 8, file.f) != 8 || png_sig_cmp(signature, 0, 8) != 0)
        return failed(path + " is not a PNG file");
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return failed("libpng cannot start");
    }
    // Rows live outside the jump's reach so that a damaged file frees them.
    Image out;
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return failed(path + " is damaged");
    }
    png_init_io(png, file.f);
    // The signature check has already consumed eight bytes, so libpng has to be told to start
    // after them.
    png_set_sig_bytes(png, 8);
    png_set_user_limits(png, kMaxSide, kMaxSide);
    png_read_info(png, info);
    const png_uint_32 width = png_get_image_width(png, info), height = png_get_image_height(png, info);
    const int depth = png_get_bit_depth(png, info), type = png_get_color_type(png, info);
    // The conversions depend on the stored type and lead to one layout: an 8-bit grey pixel of
    // 0x80 ends as 80 80 80 FF. They must be requested before png_read_update_info, which works
    // out the resulting row size.
    if (type == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
    if (type == PNG_COLOR_TYPE_GRAY && depth < 8) png_set_expand_gray_1_2_4_to_8(png);
    if (png_get_valid(png, info, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(png);
    if (depth == 16) png_set_strip_16(png);
    if (type == PNG_COLOR_TYPE_GRAY || type == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(png);
    if (!(type & PNG_COLOR_MASK_ALPHA) && !png_get_valid(png, info, PNG_INFO_tRNS))
        png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    // The row pointers below are spaced width * 4 bytes apart, so a longer row would write past
    // its place in the buffer.
    if (png_get_rowbytes(png, info) != size_t(width) * 4) {
        png_destroy_read_struct(&png, &info, nullptr);
        return failed(path + " does not convert to 8-bit RGBA");
    }
    out.width = width;
    out.height = height;
    out.rgba.assign(size_t(width) * height * 4, 0);
    std::vector<png_bytep> rows(height);
    for (png_uint_32 y = 0; y < height; ++y) rows[y] = out.rgba.data() + size_t(y) * width * 4;
    png_read_image(png, rows.data());
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    *image = std::move(out);
    return true;
}

ImageDifference CompareImages(const Image& expected, const Image& actual, int tolerance)
{
    ImageDifference d;
    if (expected.width != actual.width || expected.height != actual.height ||
        expected.rgba.size() != actual.rgba.size()) {
        d.sameSize = false;
        return d;
    }
    for (uint32_t y = 0; y < expected.height; ++y)
        for (uint32_t x = 0; x < expected.width; ++x) {
            const uint8_t* a = expected.At(x, y);
            const uint8_t* b = actual.At(x, y);
            int most = 0;
            for (int c = 0; c < 4; ++c) most = std::max(most, std::abs(int(a[c]) - int(b[c])));
            d.largest = std::max(d.largest, most);
            // A pixel counts once, by its worst channel: 20 against 23 counts at tolerance 2 but
            // not at 3. The old count being zero marks the first such pixel in row order, while
            // largest also records differences within the tolerance.
            if (most > tolerance && d.pixels++ == 0) {
                d.firstX = x;
                d.firstY = y;
            }
        }
    return d;
}

} // namespace testsupport
