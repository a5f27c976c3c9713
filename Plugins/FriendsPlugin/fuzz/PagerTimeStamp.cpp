// Any text as a pager time stamp: a broken-down time whose stamp, rebuilt,
// is 13 digits.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "FriendsPlugin/HistoryStore.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CString text(reinterpret_cast<const char*>(data), static_cast<int>(size > 64 ? 64 : size));
    const struct tm local = ParsePagerTimeStamp(text);
    if (local.tm_mon < 0 || local.tm_mon > 11 || local.tm_mday < 1 || local.tm_mday > 31) __builtin_trap();
    const CString again = MakePagerTimeStamp(local);
    if (again.GetLength() != 13) __builtin_trap();
    for (int i = 0; i < again.GetLength(); ++i)
        if (again[i] < '0' || again[i] > '9') __builtin_trap();
    return 0;
}
