// Feeds arbitrary bytes to the browser's mod-names text as a host's
// active-mods text from the network: the result is at most 16 characters and
// made only of the input's own characters and ", ".
#include <cstddef>
#include <cstdint>
#include <string>

#include "screens/MultiText.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string mods(reinterpret_cast<const char*>(data), size);
    const std::string names = MultiText::ModNames(mods);
    if (names.size() > MultiText::kModsCut) __builtin_trap();
    for (char c : names)
        if (mods.find(c) == std::string::npos && c != ',' && c != ' ') __builtin_trap();
    return 0;
}
