// Any text as a group name and as a profile key: a name's key is plain and
// reads back as the name; a key that reads back is the key of its name; the
// status order answers like a comparison.
#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>

#include "FriendsPlugin/Presence.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const size_t n = size > 256 ? 256 : size;
    std::string bytes(reinterpret_cast<const char*>(data), n);
    bytes.erase(std::remove(bytes.begin(), bytes.end(), '\0'), bytes.end());
    const CString text(bytes.c_str());
    const CString key = cordeline::GroupKey(text);
    for (const char* p = key.GetString(); *p; ++p) {
        const unsigned char c = static_cast<unsigned char>(*p);
        if (!std::isalnum(c) && c != '_' && c != '-' && c != '%') __builtin_trap();
    }
    CString back;
    if (!cordeline::GroupFromKey(key, back) || back != text) __builtin_trap();
    if (cordeline::GroupFromKey(text, back) && cordeline::GroupKey(back) != text) __builtin_trap();
    if (n >= 8) {
        int32_t a = 0, b = 0;
        std::memcpy(&a, data, 4);
        std::memcpy(&b, data + 4, 4);
        const int ab = cordeline::CompareFriendsByStatus(a, b), ba = cordeline::CompareFriendsByStatus(b, a);
        if ((ab < 0) != (ba > 0)) __builtin_trap();
        if (cordeline::GameIdFromStatus(a) < 0) __builtin_trap();
    }
    return 0;
}
