/*
 * Hands out device contexts that serve only to answer DPI questions: one fixed screen handle at 96
 * by 96, and measuring handles with a resolution of their own. Measuring handles live in a
 * process-wide table under one lock, from CreateMeasureDC until DeleteDC.
 */
#include "sync/ProcessSingleton.h"
#include "win/DeviceContext.h"

#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <unordered_map>

namespace win_dc_detail {
struct Caps {
    int x = 96, y = 96;
};
struct Table {
    std::mutex lock;
    std::unordered_map<HDC, Caps> made;
};
Table& table() { return ProcessSingleton<Table>(); }
inline HDC const kScreenDC = reinterpret_cast<HDC>(uintptr_t(0xD0));
} // namespace win_dc_detail
using namespace win_dc_detail;

HDC GetDC(HWND) { return kScreenDC; }
int ReleaseDC(HWND, HDC dc) { return dc == kScreenDC ? 1 : 0; }

HDC CreateMeasureDC(int x, int y)
{
    if (x <= 0 || y <= 0) return nullptr;
    auto* dc = reinterpret_cast<HDC>(new char); // a unique address as the handle
    std::lock_guard lk(table().lock);
    table().made[dc] = Caps{x, y};
    return dc;
}

BOOL DeleteDC(HDC dc)
{
    std::lock_guard lk(table().lock);
    // Erasing first proves the handle came from CreateMeasureDC, so the screen handle or a second
    // delete gives FALSE and frees nothing.
    if (!table().made.erase(dc)) return FALSE;
    delete reinterpret_cast<char*>(dc);
    return TRUE;
}

int GetDeviceCaps(HDC dc, int index)
{
    // The screen handle is not in the table; it keeps these defaults.
    Caps caps;
    if (dc != kScreenDC) {
        std::lock_guard lk(table().lock);
        auto it = table().made.find(dc);
        if (it == table().made.end()) return 0;
        caps = it->second;
    }
    if (index == LOGPIXELSX) return caps.x;
    if (index == LOGPIXELSY) return caps.y;
    return 0;
}

int MulDiv(int a, int b, int c)
{
    if (c == 0) return -1;
    int64_t p = int64_t(a) * b;
    // Adding half the divisor rounds to nearest, halves away from zero: 11 * 96 / 72 is (1056 +
    // 36) / 72 = 15.
    int64_t half = (c < 0 ? -int64_t(c) : int64_t(c)) / 2;
    int64_t r = (p >= 0) == (c > 0) ? (std::llabs(p) + half) / std::llabs(c) : -((std::llabs(p) + half) / std::llabs(c));
    if (r > INT32_MAX || r < INT32_MIN) return -1;
    return static_cast<int>(r);
}
