// The lobby's command-line texts (host event 14) and join texts: split them,
// never reading past the text, every piece a part of it.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "Mirrendel/LobbySwitches.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    size_t total = 0;
    for (const auto& [name, value] : mirrendel::SplitLobbySwitches(text)) {
        if (name.empty() || name.find('+') != std::string::npos || value.find('+') != std::string::npos)
            __builtin_trap();
        if (text.find(name) == std::string_view::npos) __builtin_trap();
        total += name.size() + value.size();
        const mirrendel::JoinRequest join = mirrendel::ParseJoinText(value);
        if (join.sessionId < 0 || join.gameKeys.empty()) __builtin_trap();
    }
    if (total > size) __builtin_trap();
    const mirrendel::JoinRequest join = mirrendel::ParseJoinText(text);
    if (join.sessionId < 0 || join.sessionId > 0x7FFFFFFFL) __builtin_trap();
    return 0;
}
