#include "ui/hud/HudMessageLog.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "framework/HvClock.h"
#include "render/device/HvRenderDevice.h"
#include "ui/HvFontMgr.h"
#include "ui/fonts/HvFont.h"
#include "ui/hud/HudQuads.h"

namespace {

float Now()
{
    HvClock* clock = HvClock::Existing();
    return clock ? clock->gameTime : 0.0f;
}

const HvFont* LogFont()
{
    HvFontMgr* fonts = HvFontMgr::Existing();
    return fonts ? fonts->GetFont(1) : nullptr;
}

int32_t Width(const HvFont* font, const char16_t* from, size_t n)
{
    if (!font || n == 0) return 0;
    return font->GetTextWidth(std::u16string(from, n));
}

} // namespace

HudMessageLog::HudMessageLog() = default;
HudMessageLog::~HudMessageLog() = default;

void HudMessageLog::AddMessage(const HvWString& text, int32_t level, const HvColor& colour)
{
    if (filterMode_ == 0) return;
    if (filterMode_ == 1 && level != filterLevel_) return;
    if (filterMode_ == 2 && level > filterLevel_) return;
    if (lineCount_ == 0) {
        lastChange_ = Now();
        visible_ = 1;
    }
    font_ = LogFont();
    const char16_t* buffer = text.GetBuffer() ? text.GetBuffer() : u"";
    size_t length = std::min<size_t>(std::char_traits<char16_t>::length(buffer), kMaxMessage);
    const int32_t screen = HudScreen::Current().width;
    // Each pass takes the longest head that fits and goes on with the rest:
    // a loop, not a call per line, so that a long message costs its length.
    const char16_t* rest = buffer;
    do {
        const int32_t w = Width(font_, rest, length);
        size_t cut = length;
        if (kLeft + w > screen && length > 1) {
            // The head of j characters fits when left + w - width(tail from
            // j) < W; that grows with j, so the largest such j is searched.
            size_t lo = 1, hi = length - 1, found = 0;
            while (lo <= hi) {
                const size_t j = lo + (hi - lo) / 2;
                if (kLeft + w - Width(font_, rest + j, length - j) < screen) {
                    found = j;
                    lo = j + 1;
                } else {
                    hi = j - 1;
                }
            }
            // When not even one character fits, the line is that character
            // alone (nothing narrower can be drawn) and the rest goes on, so
            // no line holds more than the screen shows; keeping the whole
            // rest on one line left a line wider than the screen.
            cut = found > 0 ? found : 1;
        }
        AddLine(HvWString(std::u16string(rest, cut).c_str()), colour);
        rest += cut;
        length -= cut;
    } while (length > 0);
}

void HudMessageLog::AddLine(const HvWString& text, const HvColor& colour)
{
    lines_.At(lineCount_) = text;
    colours_.At(lineCount_) = colour;
    ++lineCount_;
    if (lineCount_ > kMaxLines) RemoveOldest();
}

void HudMessageLog::RemoveOldest()
{
    if (lineCount_ == 0) return;
    for (int32_t i = 1; i < lineCount_; ++i) {
        lines_[i - 1] = lines_[i];
        colours_[i - 1] = colours_[i];
    }
    if (lineCount_ == 1) visible_ = 0;
    --lineCount_;
    lastChange_ = Now();
}

void HudMessageLog::Clear()
{
    lastChange_ = 0;
    lineCount_ = 0;
    visible_ = 0;
    filterMode_ = 1;
    filterLevel_ = 0;
    for (int32_t i = 0; i < kMaxLines; ++i) {
        lines_.At(i) = HvWString();
        colours_.At(i) = kDefaultColour;
    }
}

void HudMessageLog::Reset()
{
    Clear();
    font_ = LogFont();
}

void HudMessageLog::LinePosition(int32_t width, int32_t height, int32_t i, float& x, float& y)
{
    const int32_t s = HudScaleX(HudScreen{width, height});
    x = std::trunc(float(width) * float(kLeft) * 0.0015625f);
    y = std::trunc(float(height) * float(kTop) * 0.0020833334f) + float(i * kLineHeight * s);
}

void HudMessageLog::Draw()
{
    if (!visible_) return;
    HvFontMgr* fonts = HvFontMgr::Existing();
    const HudScreen screen = HudScreen::Current();
    const float W = float(screen.width), H = float(screen.height);
    const int32_t s = HudScaleX(screen);
    if (fonts && font_) {
        if (!scaled_) scaled_ = std::make_unique<HvFont>();
        if (scaledFrom_ != font_ || scaled_->xScale != float(s)) {
            *scaled_ = *font_;
            scaled_->xScale = float(s);
            scaled_->yScale = float(s);
            scaledFrom_ = font_;
        }
        for (int32_t i = 0; i < lineCount_; ++i) {
            const char16_t* text = lines_[i].GetBuffer();
            float x, y;
            LinePosition(screen.width, screen.height, i, x, y);
            if (text && *text) fonts->DrawText(text, x / W, y / H, colours_[i], scaled_.get());
        }
        fonts->FlushText();
    }
    if (lineCount_ == 0) visible_ = 0;
    if (lastChange_ + kLineTime < Now()) RemoveOldest();
}
