// A screenshot the display wrote (a 24-bit ".bmp", rows bottom up as the
// bitmap reader gives them) as the golden-image comparison's RGBA picture; an
// empty picture when the file cannot be read.
#pragma once

#include <fstream>
#include <string>

#include "GoldenImage.h"
#include "render/images/HvBitmapImage.h"

namespace displaytest {

inline testsupport::Image ReadScreenShot(const std::string& path)
{
    testsupport::Image image;
    std::ifstream in(path, std::ios::binary);
    HvBitmapImage bmp;
    if (bmp.Read(in) != 0) return image;
    image.width = bmp.Width();
    image.height = bmp.Height();
    image.rgba.resize(size_t(image.width) * image.height * 4);
    for (size_t i = 0; i < size_t(image.width) * image.height; ++i) {
        image.rgba[i * 4 + 0] = bmp.pixels[i * 3 + 2];
        image.rgba[i * 4 + 1] = bmp.pixels[i * 3 + 1];
        image.rgba[i * 4 + 2] = bmp.pixels[i * 3 + 0];
        image.rgba[i * 4 + 3] = 255;
    }
    return image;
}

} // namespace displaytest
