// Any text as a command-line switch's argument and as a web-game notice:
// every name kept is one the service allows, never more than the bound; the
// group is a group name; a web game's id is 0 or 1 to 999999.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "FriendsPlugin/FriendsCommandLine.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const size_t n = size > 4096 ? 4096 : size;
    std::string bytes(reinterpret_cast<const char*>(data), n);
    bytes.erase(std::remove(bytes.begin(), bytes.end(), '\0'), bytes.end());
    const CString text(bytes.c_str());
    const std::vector<CString> names = cordeline::SwitchNames(text);
    if (names.size() > cordeline::kMaxSwitchNames) __builtin_trap();
    for (const CString& name : names)
        if (!cordeline::IsServiceName(name) || name.GetLength() > cordeline::kServiceNameLimit) __builtin_trap();
    CString group;
    if (cordeline::SwitchGroup(text, group) && !cordeline::IsServiceGroupName(group)) __builtin_trap();
    const int32_t id = cordeline::WebGameIdOf(text);
    if (id < 0 || id > cordeline::kMaxWebGameId) __builtin_trap();
    return 0;
}
