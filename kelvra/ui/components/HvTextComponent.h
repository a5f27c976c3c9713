// HvTextComponent (type 3): one line of text in a loaded font, aligned in the
// component's box, with an optional drop shadow, a colour for each visual
// state (a colour id naming none gives white), a highlight that may linger
// and fade for 0.4 s, an optional click sound, a value text never drawn and
// an optional selection group (radio buttons). A click is reported to the
// parent as message 180. HvTextComponent27 (type 27) is a list row with
// marked and dimmed looks; HvColumnText (type 29) derives from it and draws
// three comma-separated columns.
//
// Texts from string tables and mods are drawn as they are, never used as a
// format. A font index the font manager lacks gives font 0; a group index
// the root lacks gives no group (one log line each).
#pragma once

#include <array>
#include <string>

#include "ui/components/HvComponent.h"

class HvFont;
class HvSelectionGroup;

class HvTextComponent : public HvComponent {
public:
    static constexpr float kLingerSeconds = 0.4f;
    static constexpr float kClickVolume = 0.25f;
    using SoundPlayer = void (*)(const std::string& file, float volume);

    HvTextComponent();

    void OnFocus(bool focused) override;
    void ReleaseSurface() override;
    void PreUpdate() override;
    void PostUpdate() override { DrawText(); }
    void SetFlag(uint32_t bits, bool on) override;
    bool Load(HvUILoad& load) override;
    bool ContainsPoint(int32_t px, int32_t py) const override;
    void HandleGameMessage(HvGameMessage* message) override;

    virtual void UpdateTextColor();
    virtual void DrawText();
    virtual HvColor GetCurrentColor() const { return GetStateColor(state); }

    void SetFont(int32_t index);
    const HvFont* GetFont() const;
    void SetTextId(uint32_t id);
    void SetClickSoundId(uint32_t id);
    HvColor GetStateColor(uint32_t s) const;
    int32_t TextWidth() const;

    // Where click sounds go (the sound manager in the game; tests record them).
    static void SetSoundPlayer(SoundPlayer player) { s_player = player; }

    HvWString label; // the text shown (the base's text names the texture)
    HvWString valueText;
    HvSelectionGroup* group = nullptr;
    uint8_t fontIndex = 0;
    uint8_t spareByte = 0;
    uint32_t textStringId = 0xFFFFFFFFu;
    uint32_t valueTextId = 0xFFFFFFFFu;
    std::array<uint32_t, 5> stateColourIds{0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu};
    uint8_t fading = 0;
    uint8_t linger = 0;
    float lingerDuration = 0;
    float lingerElapsed = 0;
    uint8_t marginX = 1, marginY = 1;
    HvColor textColour{1, 1, 1, 1};
    std::string clickSound;
    uint32_t clickSoundId = 0xFFFFFFFFu;

protected:
    // Draws through the font manager at pixel (x, y); nothing without one.
    void DrawAt(const std::u16string& s, int32_t px, int32_t py, const HvColor& colour, float clipWidth) const;
    void TellParent(uint16_t id, bool flag);

private:
    const HvFont* font_ = nullptr;
    static inline SoundPlayer s_player = nullptr;
};

class HvTextComponent27 : public HvTextComponent {
public:
    void Render() override;
    void UpdateTextColor() override;
    HvColor GetCurrentColor() const override;

    uint8_t marked = 0;
    uint8_t dimmed = 0;
};

class HvColumnText : public HvTextComponent27 {
public:
    void DrawText() override;
};
