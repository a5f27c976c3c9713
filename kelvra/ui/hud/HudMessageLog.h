// HudMessageLog: the message lines in the top-left corner during a mission,
// at most six, newest at the bottom, each in its own colour. A message too
// wide for the screen is broken between characters into several lines of the
// same colour. The oldest line goes 6.2 seconds after the log last started
// or lost a line, and only while the log is drawn (not while the leaderboard
// stands in its place), so lines scroll away one by one.
#pragma once

#include <cstdint>
#include <memory>

#include "foundation/HvArray.h"
#include "foundation/HvWString.h"
#include "render/device/HvColor.h"

class HvFont;

class HudMessageLog {
public:
    static constexpr int32_t kMaxLines = 6;
    static constexpr float kLineTime = 6.2f;
    static constexpr int32_t kLeft = 10, kTop = 25, kLineHeight = 18;
    // Longer messages (a peer's chat) are cut here before they are broken.
    static constexpr uint32_t kMaxMessage = 512;
    static constexpr HvColor kDefaultColour{1, 1, 0, 1};

    HudMessageLog();
    ~HudMessageLog();

    // Filtered by level (mode 1, level 0 by default: only level 0 passes).
    void AddMessage(const HvWString& text, int32_t level, const HvColor& colour);
    void Draw();
    void RemoveOldest();
    // Empty and hidden at once, the filter back to its default.
    void Clear();
    // Clear, and the font taken again (after a mission has loaded).
    void Reset();

    // Where line i's text starts, in pixels of a screen of that size.
    static void LinePosition(int32_t width, int32_t height, int32_t i, float& x, float& y);

    int32_t GetLineCount() const { return lineCount_; }
    const HvWString& GetLine(int32_t i) const { return lines_[i]; }
    const HvColor& GetColour(int32_t i) const { return colours_[i]; }
    bool IsVisible() const { return visible_ != 0; }
    float GetLastChange() const { return lastChange_; }
    void SetFilter(int32_t mode, int32_t level)
    {
        filterMode_ = mode;
        filterLevel_ = level;
    }

private:
    void AddLine(const HvWString& text, const HvColor& colour);

    HvArray<HvWString> lines_{1};
    HvArray<HvColor> colours_{1};
    int32_t filterMode_ = 1;
    int32_t filterLevel_ = 0;
    int32_t lineCount_ = 0;
    float lastChange_ = 0;
    const HvFont* font_ = nullptr;
    // The font at the HUD's scale, copied so that the shared font is not
    // changed while the log draws.
    std::unique_ptr<HvFont> scaled_;
    const HvFont* scaledFrom_ = nullptr;
    uint8_t visible_ = 0;
};
