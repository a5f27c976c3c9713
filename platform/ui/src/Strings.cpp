#include "ui/Strings.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>
#include <utility>

namespace {

std::mutex& Lock()
{
    static std::mutex m;
    return m;
}

std::map<std::pair<HINSTANCE, UINT>, std::string>& Table()
{
    static std::map<std::pair<HINSTANCE, UINT>, std::string> t;
    return t;
}

} // namespace

namespace ui {

void RegisterStringResource(HINSTANCE module, UINT id, std::string text)
{
    std::lock_guard lk(Lock());
    Table()[{module, id}] = std::move(text);
}

bool FindStringResource(HINSTANCE module, UINT id, std::string* out)
{
    std::lock_guard lk(Lock());
    for (HINSTANCE m : {module, HINSTANCE(nullptr)}) {
        auto it = Table().find({m, id});
        if (it == Table().end()) continue;
        if (out) *out = it->second;
        return true;
    }
    return false;
}

} // namespace ui

int LoadStringA(HINSTANCE module, UINT id, char* buffer, int size)
{
    if (!buffer || size <= 0) return 0;
    std::string text;
    if (!ui::FindStringResource(module, id, &text)) text.clear();
    const size_t n = std::min(text.size(), static_cast<size_t>(size - 1));
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
    return static_cast<int>(n);
}
