// BMP loader on arbitrary bytes, then the operations that walk every pixel.
#include <cstddef>
#include <cstdint>

#include "Pictrel/Pictrel.h"
#include "core/DebugOutput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool quiet = (core::SetDebugOutputSink([](const char*, void*) {}, nullptr), true);
    (void)quiet;
    Pictrel p;
    if (p.LoadBMPFromMemory(data, size) != Pictrel::kLoadOk) return 0;
    p.CreateRgnFromImage();
    MemoryCanvas canvas(8, 8);
    p.Display(canvas, RECT{0, 0, 5, 3});
    p.DisplayTransparent(canvas, 1, 1);
    return 0;
}
