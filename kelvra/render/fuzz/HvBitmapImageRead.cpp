// Feeds arbitrary bytes to the BMP reader. It must answer an error code for
// every damaged file without reading past the end or allocating for sizes the
// bytes cannot fill; an accepted picture writes back and reads back the same.
#include "render/images/HvBitmapImage.h"
#include "render/images/HvImage.h"

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), data ? size : 0);
    std::istringstream in(bytes);
    HvBitmapImage bmp;
    if (bmp.Read(in) != 0) {
        if (bmp.loaded) __builtin_trap();
        return 0;
    }
    const uint64_t expected = uint64_t(bmp.Width()) * bmp.Height() * (bmp.info.bitsPerPixel / 8);
    if (bmp.pixels.size() != expected) __builtin_trap();
    HvImage image;
    image.ImportBmp(bmp, bmp.info.bitsPerPixel == 8 ? 3 : 0);
    std::ostringstream out;
    if (bmp.Write(out) != 0) __builtin_trap();
    std::istringstream again(out.str());
    HvBitmapImage copy;
    if (copy.Read(again) != 0 || copy.pixels != bmp.pixels) __builtin_trap();
    return 0;
}
