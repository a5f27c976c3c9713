/*
 * Turns host-supplied numbers and strings into display text or string-table ids, and loads
 * finished texts into a pager. Times pass through WholeSeconds and then Clock, ids can be handed
 * on to Text, and mod names are joined before Cut trims them. Nothing is remembered between calls
 * apart from one constant tag.
 */
#include "screens/MultiText.h"

#include <cmath>
#include <cstdio>

#include "foundation/HvStrMgr.h"
#include "ui/widgets/HvPager.h"

namespace MultiText {

int32_t WholeSeconds(double seconds)
{
    // The negated test also catches NaN, which fails any ordered comparison. Clamping must come
    // before the cast, since converting an out-of-range double to int32_t is undefined.
    if (!(seconds > 0)) return 0;
    if (seconds > kMaxSeconds) seconds = kMaxSeconds;
    return static_cast<int32_t>(seconds);
}

namespace {
std::string Clock(int32_t t)
{
    char text[32];
    // 3725 seconds give h = 1, m = 62 % 60 = 2 and s = 5, so "1:02:05"; 125 seconds give "02:05".
    const int32_t h = t / 3600, m = t / 60 % 60, s = t % 60;
    if (h > 0) std::snprintf(text, sizeof text, "%d:%02d:%02d", h, m, s);
    else std::snprintf(text, sizeof text, "%02d:%02d", m, s);
    return text;
}
} // namespace

std::string ServerTime(double seconds)
{
    const int32_t t = WholeSeconds(seconds);
    // The test comes after truncation, so 0.9 seconds shows the dashes too.
    return t == 0 ? "--:--:--" : Clock(t);
}

std::string LobbyTime(double seconds) { return Clock(WholeSeconds(seconds)); }

std::string ModNames(const std::string& activeMods)
{
    static const std::string kTag = "\\mods\\";
    std::string out;
    bool first = true;
    for (size_t at = activeMods.find(kTag); at != std::string::npos; at = activeMods.find(kTag, at + 1)) {
        const size_t from = at + kTag.size();
        const size_t end = activeMods.find(';', from);
        if (!first) out += ", ";
        first = false;
        // "\mods\a;\mods\b;" becomes "a, b". A last name without its ";" runs to the end of the
        // text.
        out += activeMods.substr(from, end == std::string::npos ? std::string::npos : end - from);
        if (out.size() >= kModsCut) break;
    }
    return Cut(out, kModsCut);
}

uint32_t StatusTextId(int64_t status)
{
    // The range is tested in 64 bits before the narrowing cast, so a huge status cannot wrap into
    // a valid id. Status 3 gives 0x026001FE.
    return status >= 1 && status <= 4 ? kStatusBase + static_cast<uint32_t>(status - 1) : kStatusOther;
}

uint32_t GameTypeTextId(int64_t code)
{
    return code >= 0 && code < int64_t{kGameTypeCodes} ? kGameTypeBase + static_cast<uint32_t>(code) : kNoText;
}

uint32_t FailureTextId(int32_t code)
{
    switch (code) {
    case 0: return 0x026001E3u;
    case 2:
    case 3: return 0x02600213u;
    case 6: return 0x026001DFu;
    case 8: return 0x02600214u;
    case 12: return 0x0260017Eu;
    default: return 0x026001E2u;
    }
}

std::string Cut(const std::string& text, size_t n) { return text.size() > n ? text.substr(0, n) : text; }

HvWString Text(uint32_t id)
{
    const HvStrMgr* strings = id == kNoText ? nullptr : HvStrMgr::Get();
    return strings ? strings->GetText(id) : HvWString();
}

HvWString Wide(const std::string& text) { return HvWString(text.c_str()); }

std::string Narrow(const HvWString& text)
{
    std::string out;
    for (const char16_t* p = text.GetBuffer(); p && *p; ++p) out += *p < 0x100 ? static_cast<char>(*p) : '?';
    return out;
}

void FillPager(HvPager& pager, const std::vector<HvWString>& items)
{
    pager.SetItemCount(static_cast<int32_t>(items.size()));
    for (size_t i = 0; i < items.size(); ++i) pager.SetItem(static_cast<int32_t>(i), items[i]);
    pager.Fill();
    pager.UpdateButtons();
}

} // namespace MultiText
