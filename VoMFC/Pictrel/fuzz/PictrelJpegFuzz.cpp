// JPEG loader on arbitrary bytes.
#include <cstddef>
#include <cstdint>

#include "Pictrel/Pictrel.h"
#include "core/DebugOutput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The static initialiser runs once, on the first input: the comma expression installs a sink
    // that drops debug text, then yields true.
    static bool quiet = (core::SetDebugOutputSink([](const char*, void*) {}, nullptr), true);
    (void)quiet;
    Pictrel p;
    if (p.LoadJPGFromMemory(data, size) != Pictrel::kLoadOk) return 0;
    p.HueShift(30);
    p.CreateRgnFromImage();
    return 0;
}
