#include "HostPath.h"

namespace mfc_detail {
// Separators only, until the core path mapper is linked in.
std::string HostPath(const char* windowsPath, bool)
{
    if (!windowsPath) return {};
    std::string s(windowsPath);
    for (char& c : s)
        if (c == '\\') c = '/';
    return s;
}
} // namespace mfc_detail
