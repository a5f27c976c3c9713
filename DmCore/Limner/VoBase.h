// VoBase: what every skinned window of the widget library knows: the module
// (instance) that owns it, whose translator, skin reader and templates it
// uses.
#pragma once

#include "gdi/Gdi.h"
#include "mfc/CWnd.h"
#include "win/WindowClass.h"

class VoBase {
public:
    // A null owner is the program's module.
    explicit VoBase(HINSTANCE owner = nullptr);
    virtual ~VoBase() = default;

    HINSTANCE GetOwnerInstance() const { return owner_; }
    // Makes the font the skin entry names ("face,points[,bold][,italic]",
    // e.g. "Tahoma,8,bold"; points at 96 dpi), gives it to the window and puts
    // it into `font` (the font held there before is deleted). False when the
    // entry is absent or not a font; nothing changes then.
    bool LoadAndCreateFont(CWnd* window, HFONT& font, const char* skinKey);

protected:
    HINSTANCE owner_;
};

namespace limner {
// A window colour (0x00BBGGRR) as an opaque canvas word (0xAARRGGBB).
inline uint32_t CanvasWord(COLORREF colour)
{
    return 0xFF000000u | (GetRValue(colour) << 16) | (GetGValue(colour) << 8) | GetBValue(colour);
}
} // namespace limner
