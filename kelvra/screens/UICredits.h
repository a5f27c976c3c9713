// UICredits (type 36, the screen "CREDITS"): the roll of credits. It draws
// the background "01.hvb" over the display, scrolls the lines of string
// table 42 up from y = 480 (one pixel a frame at most, once 0.035 s have
// gathered), draws pictures between them, lays black bands over the top and
// bottom 64 pixels, plays "Credits.wav", and leaves (close, then 157) once
// the text has left the top or on a release of a mouse button, accept, back
// or a click of "BACK". Lines and pictures are centred on x = 160.
//
// The markup, one line an entry, tested in this order: exactly "<br>" a
// space of 1.5 line heights; "<image,NAME,W,H>" (split at "<", "," and ">";
// exactly four tokens, or the line is ignored) a picture of W x H pixels;
// "<title>TEXT" a white title; anything else grey text.
//
// Decisions:
// - A picture whose texture cannot be read is not drawn but keeps its space.
// - Picture sizes are held to 0 .. kMaxPictureSide pixels.
// - Scroll time beyond one step is dropped, so a long stall gives one step.
// - A click names its child by the component or by its name text.
// - Every line is laid out every frame, but a line is parsed and measured
//   again only when its text (or the font) changed, and text wholly off the
//   display is not queued: what shows is the same, at a fraction of the cost.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "foundation/HvWString.h"
#include "ui/components/HvContainer.h"
#include "ui/components/HvUISurface.h"

class UICredits : public HvContainer {
public:
    static constexpr uint32_t kTable = 42;
    static constexpr int32_t kStartY = 480;
    static constexpr float kStepSeconds = 0.035f;
    static constexpr int32_t kBandHeight = 64;
    static constexpr int32_t kColumn = 320;
    static constexpr int32_t kFont = 3;
    static constexpr int32_t kMaxPictureSide = 1024;
    static constexpr uint32_t kShadowColour = 4;
    static constexpr uint16_t kMsgLeave = 157;
    static constexpr const char* kBackground = "01.hvb";
    static constexpr const char* kMusic = "Credits.wav";

    // One line of the markup.
    struct Line {
        enum Kind { kBreak, kPicture, kIgnored, kTitle, kText } kind = kText;
        HvWString text; // the text drawn, or the picture's name
        int32_t width = 0, height = 0;
    };
    static Line Parse(const HvWString& entry);

    struct CreditImage {
        std::unique_ptr<HvUISurface> mesh;
        int32_t width = 0, height = 0;
        int32_t textureWidth = 0, textureHeight = 0;
    };

    UICredits();
    ~UICredits() override;

    void Activate() override;
    void ReleaseSurface() override;
    void RestoreSurface() override;
    void Update() override;
    void SetVisible(bool visible) override;
    bool Load(HvUILoad& load) override;
    void HandleGameMessage(HvGameMessage* message) override;

    void Leave();

    bool IsActive() const { return active_ != 0; }
    int32_t GetScrollTop() const { return scrollTop_; }
    const std::map<HvWString, CreditImage>& GetImages() const { return images_; }
    const HvUISurface& GetTopBand() const { return topBand_; }
    const HvUISurface& GetBottomBand() const { return bottomBand_; }
    // The y after the last line of the last layout.
    int32_t GetLayoutEnd() const { return layoutEnd_; }

    // The texts of table 42 (tests and the fuzz target put their own).
    using LineSource = std::vector<HvWString> (*)();
    static void SetLineSource(LineSource source);

private:
    std::vector<HvWString> Lines() const;
    void LoadImage(const HvWString& name, int32_t width, int32_t height);
    static void PlaceImage(CreditImage& image, int32_t x, int32_t y);

    uint8_t active_ = 1;
    int32_t scrollTop_ = kStartY;
    float scrollTime_ = 0;
    HvUISurface topBand_{1};
    HvUISurface bottomBand_{1};
    std::map<HvWString, CreditImage> images_;
    int32_t layoutEnd_ = kStartY;
    // The last layout's lines: each entry's text, its markup and its width
    // in laidFont_.
    struct LaidLine {
        HvWString entry;
        Line line;
        int32_t textWidth = 0;
    };
    std::vector<LaidLine> laid_;
    const void* laidFont_ = nullptr;
};
