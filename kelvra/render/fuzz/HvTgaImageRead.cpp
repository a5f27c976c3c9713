// Feeds arbitrary bytes to the TGA reader. It must refuse every damaged or
// unsupported file without writing past its pixel buffer or reading past the
// end; an accepted picture holds exactly width x height x 4 bytes and imports.
#include "render/images/HvImage.h"
#include "render/images/HvTgaImage.h"

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), data ? size : 0);
    std::istringstream in(bytes);
    HvTgaImage tga;
    if (!tga.Read(in)) return 0;
    if (tga.pixels.size() != uint64_t(tga.width) * tga.height * 4) __builtin_trap();
    HvImage image;
    image.ImportTga(tga, 2);
    return 0;
}
