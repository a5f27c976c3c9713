// The start-up switches parsed from arbitrary text: never a crash or a hang;
// every flag set is one of the switches' own.
#include <cstddef>
#include <cstdint>
#include <string>

#include "multiplayer/OrlCommandLine.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The state manager keeps at most 254 characters, up to the first zero.
    const std::string text(reinterpret_cast<const char*>(data), size < 254 ? size : 254);
    const OrlCommandLine line = OrlCommandLine::Parse(text.c_str());
    if (line.flags & ~uint32_t{0x99F}) __builtin_trap();
    return 0;
}
