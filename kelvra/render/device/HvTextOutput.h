// HvTextOutput: how the render device and the display draw text. Fonts are the
// user-interface layer's, above both; the font manager implements this and
// installs itself while it lives. Without one installed, text is not drawn and
// the measures answer 0.
//
// Positions are pixels of the back buffer, y downward, the text's top-left
// corner at (x, y); scale multiplies the font's own glyph size.
#pragma once

#include "render/device/HvColor.h"

#include <string>

class HvTextOutput {
public:
    virtual ~HvTextOutput() = default;

    virtual void DrawTextAtPixel(float x, float y, const HvColor& colour, const std::u16string& text, float scaleX,
                                 float scaleY) = 0;
    virtual float TextWidth(const std::u16string& text, float scaleX) const = 0;
    virtual float FontHeight(float scaleY) const = 0;

    static HvTextOutput* Installed() { return s_installed; }
    static void Install(HvTextOutput* output) { s_installed = output; }

    // The installed output's, or nothing (0) without one.
    static void Draw(float x, float y, const HvColor& colour, const std::u16string& text, float scaleX = 1.0f,
                     float scaleY = 1.0f)
    {
        if (s_installed) s_installed->DrawTextAtPixel(x, y, colour, text, scaleX, scaleY);
    }
    static float Width(const std::u16string& text, float scaleX = 1.0f)
    {
        return s_installed ? s_installed->TextWidth(text, scaleX) : 0.0f;
    }
    static float Height(float scaleY = 1.0f) { return s_installed ? s_installed->FontHeight(scaleY) : 0.0f; }

private:
    static inline HvTextOutput* s_installed = nullptr;
};
