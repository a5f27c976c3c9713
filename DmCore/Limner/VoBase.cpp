#include "Limner/VoBase.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Limner/Limner.h"
#include "ui/Controls.h"

VoBase::VoBase(HINSTANCE owner) : owner_(owner ? owner : limner::ProgramInstance()) {}

bool VoBase::LoadAndCreateFont(CWnd* window, HFONT& font, const char* skinKey)
{
    CString spec;
    {
        std::lock_guard lk(limner::SkinMutex());
        spec = GetXMLParser(owner_)->GetSafeElementText(skinKey);
    }
    std::vector<std::string> parts;
    std::string s = spec.Str();
    size_t start = 0;
    while (start <= s.size()) {
        size_t end = s.find(',', start);
        if (end == std::string::npos) end = s.size();
        std::string p = s.substr(start, end - start);
        while (!p.empty() && p.front() == ' ') p.erase(0, 1);
        while (!p.empty() && p.back() == ' ') p.pop_back();
        parts.push_back(p);
        start = end + 1;
    }
    if (parts.size() < 2 || parts[0].empty() || parts[0].size() >= LF_FACESIZE) return false;
    char* end = nullptr;
    const long points = std::strtol(parts[1].c_str(), &end, 10);
    if (*end != '\0' || points <= 0 || points > 200) return false;
    LOGFONTA lf;
    lf.lfHeight = -MulDiv(static_cast<int>(points), 96, 72);
    std::memcpy(lf.lfFaceName, parts[0].c_str(), parts[0].size() + 1);
    for (size_t i = 2; i < parts.size(); ++i) {
        if (parts[i] == "bold") lf.lfWeight = FW_BOLD;
        else if (parts[i] == "italic") lf.lfItalic = 1;
        else return false;
    }
    HFONT made = CreateFontIndirectA(&lf);
    if (!made) return false;
    if (window && window->GetSafeHwnd()) SendMessageA(window->GetSafeHwnd(), WM_SETFONT, reinterpret_cast<WPARAM>(made), TRUE);
    if (font) DeleteObject(font);
    font = made;
    return true;
}
