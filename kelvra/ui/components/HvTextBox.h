// The text boxes: HvTextBox (type 5) wraps a text at word boundaries into
// lines and draws them glyph by glyph through the font manager, optionally
// scrolled by line (style 0x20000); HvTextBox6 (type 6) is a one-line edit
// field (maximum length, password, file-name and sideways-scroll flags);
// HvTextBox7 (type 7) a character spinner driven by the four focus-move
// directions; HvTextBox8 (type 8) understands "{br}" and "{p}" tags.
//
// Bounds the wrap keeps whatever the font: a character wider than the box
// still makes a one-character piece, so the wrap always ends; the line
// height is at least 1; line starts never pass the text's end; scrolling
// draws only lines that exist.
#pragma once

#include <cstdint>
#include <vector>

#include "ui/components/HvComponent.h"

class HvFont;

class HvTextBox : public HvComponent {
public:
    static constexpr uint32_t kScrollLines = 0x20000;

    void Render() override;
    bool Load(HvUILoad& load) override;

    virtual void SetText(const HvWString& text);
    virtual void ScrollDown(HvComponent* previous, HvComponent* next);
    virtual void ScrollUp(HvComponent* previous, HvComponent* next);
    virtual void UpdateScrollButtons(HvComponent* previous, HvComponent* next);
    virtual void ResetScroll() { firstVisible = 0; }
    virtual void DrawLines(const HvWString& text);
    virtual void PlaceLine(const HvWString& line);

    void SetTextId(uint32_t id);
    void SetFont(int32_t index);
    const HvFont* GetFont() const;
    const HvWString& GetText() const { return content; }
    // The line starts of a text wrapped to this box's width, margin and font.
    std::vector<uint32_t> Wrap(const HvWString& text) const;
    int32_t LineCount() const { return static_cast<int32_t>(lineStarts.size()) - 1; }

    uint32_t fontIndex = 0;
    HvWString content;
    uint32_t stringId = 0xFFFFFFFFu;
    std::vector<uint32_t> lineStarts;
    uint8_t leftMargin = 0, topMargin = 0;
    HvColor highlightColour{1, 1, 1, 1};
    HvColor normalColour{1, 1, 1, 1};
    HvColor drawColour{1, 1, 1, 1};
    int32_t penX = 0, penY = 0;
    int32_t offsetX = 0, runningY = 0;
    int32_t lineHeight = 1;
    int32_t firstVisible = 0;

protected:
    // The type's own bytes after the text box record.
    virtual bool LoadExtra(HvUILoad&) { return true; }
    void DrawLine(const HvWString& line);
    void DrawString(const HvWString& s, int32_t px, int32_t py, const HvColor& colour, float clip) const;
    int32_t Width(const HvWString& s) const;
    int32_t Advance(char16_t c) const;

private:
    const HvFont* font_ = nullptr;
};

class HvTextBox6 : public HvTextBox {
public:
    void HandleGameMessage(HvGameMessage* message) override;
    void Render() override;
    void SetEditing(bool on) override;
    void SetText(const HvWString& text) override;
    void DrawLines(const HvWString&) override { HvTextBox::DrawLines(Displayed()); }

    // The text as the field shows it.
    HvWString Displayed() const;
    void Type(char16_t c);
    void UpdateCaret();

    int32_t cursor = -1;
    int32_t caretX = -1;
    int32_t maxLength = -1;
    int32_t scrollOffset = 0;
    uint8_t editing = 0;
    uint8_t caretEnabled = 1;
    uint8_t scrollFlag = 0, passwordFlag = 0, fileNameFlag = 0;

protected:
    bool LoadExtra(HvUILoad& load) override;

private:
    void TellParent(int32_t code);
};

class HvTextBox7 : public HvTextBox {
public:
    // A-Z, 1-9 and 0, then 28 signs; shared by every spinner.
    static const char16_t* CharacterSet();
    static constexpr int32_t kSetSize = 64;

    void HandleGameMessage(HvGameMessage* message) override;
    void OnFocus(bool focused) override;
    void SetText(const HvWString& text) override;
    void Command(int32_t command);

    int32_t cursor = -1;
    int32_t caretX = -1;
    int32_t maxLength = -1;
    int32_t selected = 0;
};

class HvTextBox8 : public HvTextBox {
public:
    void Render() override;
    void SetText(const HvWString& text) override;
    void UpdateScrollButtons(HvComponent* previous, HvComponent* next) override;

    std::vector<HvWString> storedLines;
};
