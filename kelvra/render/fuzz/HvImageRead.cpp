// Feeds arbitrary bytes to the HvB image reader, as a damaged or hostile file
// in a data or mod folder would. The reader must refuse what it cannot hold
// without crashing, reading past the end or allocating for sizes the bytes
// cannot fill, and leave the image unchanged then; what it accepts must write
// back in a form that reads back to the same bytes.
#include "render/images/HvImage.h"

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), data ? size : 0);
    std::istringstream in(bytes);
    HvImage image;
    if (!image.Read(in)) {
        if (!image.pixels.empty() || image.width != 0) __builtin_trap();
        return 0;
    }
    // Exercise the pixel paths on what was accepted, when it is small.
    if (uint64_t(image.width) * image.height <= 4096) {
        image.GenerateMipLevels();
        HvImage half;
        if (image.width >= 2 && image.height >= 2) image.SubSample(half, image.width / 2, image.height / 2);
    }
    std::ostringstream out;
    image.Write(out);
    std::istringstream again(out.str());
    HvImage copy;
    if (!copy.Read(again)) __builtin_trap();
    std::ostringstream second;
    copy.Write(second);
    if (second.str() != out.str()) __builtin_trap();
    return 0;
}
