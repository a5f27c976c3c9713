// Fuzz target: the line tokenizer and the wide tokenizer over arbitrary text.
#include "foundation/HvParser.h"
#include "foundation/HvWTokenizer.h"

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string text(reinterpret_cast<const char*>(data), size);
    std::istringstream in(text);
    HvParser parser(&in);
    size_t total = 0;
    while (parser.NextToken()) {
        total += parser.GetTokenLength();
        if (total > size + 1) __builtin_trap(); // tokens are made of input characters
    }
    if (parser.NextToken()) __builtin_trap(); // the end is sticky

    std::vector<char16_t> wide;
    for (size_t i = 0; i < size && wide.size() < 4096; ++i)
        if (data[i]) wide.push_back(char16_t(data[i]));
    wide.push_back(0);
    HvWTokenizer tokens{HvWString(wide.data())};
    int32_t count = tokens.CountTokens();
    int32_t seen = 0;
    while (tokens.HasMoreTokens()) {
        tokens.NextToken();
        ++seen;
    }
    if (seen != count) __builtin_trap();
    return 0;
}
