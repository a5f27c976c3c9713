// Command lines handed over by another process: split them and check them,
// never reading past the text.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "DmCore/CommandLine.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string_view text(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> tokens;
    if (client::SplitCommandLine(text, tokens)) {
        size_t total = 0;
        for (const std::string& t : tokens) {
            if (t.empty() || (t[0] != '+' && t[0] != '-')) __builtin_trap();
            total += t.size();
            (void)client::TokenName(t);
            (void)client::TokenArguments(t);
        }
        if (total > size) __builtin_trap();
    }
    (void)client::HandOffLineAcceptable(text);
    return 0;
}
