// Feeds arbitrary bytes to the credits as the texts of string table 42, one
// line an entry, as a damaged or hostile strings file could hold them:
// Activate loads the pictures they name, then many Updates lay the lines
// out and scroll them. Nothing may crash, read past a line or loop; the
// layout must end (the roll leaves) within its bound.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "framework/HvClock.h"
#include "screens/UICredits.h"

namespace {
std::vector<HvWString> g_lines;
std::vector<HvWString> Lines() { return g_lines; }
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    g_lines.clear();
    std::u16string line;
    for (size_t i = 0; i < size && g_lines.size() < 16; ++i) {
        if (data[i] == '\n') {
            g_lines.push_back(HvWString(line.c_str()));
            line.clear();
        } else if (data[i] != 0) {
            line += static_cast<char16_t>(data[i]);
        }
    }
    g_lines.push_back(HvWString(line.c_str()));
    UICredits::SetLineSource(&Lines);
    auto* credits = new UICredits();
    credits->name = "CREDITS";
    credits->width = 640;
    credits->height = 480;
    credits->Activate();
    credits->ShowScreen();
    HvClock::GetInstance()->frameTime = 0.05f;
    // Every line takes at most 1024 + a line height: the roll is over within
    // the scroll top's start plus that much per line.
    const int32_t bound = UICredits::kStartY + int32_t(g_lines.size()) * (UICredits::kMaxPictureSide + 64) + 2;
    int32_t updates = 0;
    while (credits->IsActive() && updates <= bound) {
        credits->Update();
        ++updates;
    }
    if (credits->IsActive()) __builtin_trap();
    HvClock::GetInstance()->frameTime = 0;
    credits->HideScreen();
    credits->Release();
    UICredits::SetLineSource(nullptr);
    return 0;
}
