// HvUIMgr: the engine's base of the game's user-interface manager.
//
// Initialize obtains, stores and initialises, in this order, the display,
// effects, font, sound and UI-data managers, stopping at the first failure
// with its result and a log line; the managers stored before stay stored. On
// success the display, effects, sound and UI-data managers (not the font
// manager) become its children, so its Update drives them.
//
// It keeps the last 20 text lines shown on screen (messages 89, 90 and 103:
// player, channel, text value, kind), newest first; a line holds one
// reference on its text. A line message with fewer than four parameters is
// refused with a log line instead of being read past its end. Message 125
// clears the log. SetCursorPosition posts message 168 (x, y as HvLong).
// The destructor deletes the five managers. Main thread only.
#pragma once

#include <cstdint>

#include "foundation/HvString.h"
#include "foundation/HvWString.h"
#include "framework/HvManager.h"
#include "render/device/HvColor.h"
#include "win/WindowClass.h"

class HvDisplayMgr;
class HvFontMgr;
class HvSoundMgr;
class OrlEffectsMgr;
class HvUIDataMgr;

class HvUIMgr : public HvManager {
public:
    static constexpr int32_t kLineCount = 20;
    static constexpr uint16_t kMsgChatLine = 89;
    static constexpr uint16_t kMsgTeamLine = 90;
    static constexpr uint16_t kMsgNoticeLine = 103;
    static constexpr uint16_t kMsgCursor = 168;

    struct TextLine {
        TextLine() = default;
        TextLine(const TextLine& other);
        TextLine& operator=(const TextLine& other);
        ~TextLine();
        void Clear();
        bool InUse() const { return static_cast<uint8_t>(channel) != 255 && static_cast<uint8_t>(player) != 255 && text; }

        int8_t player = -1;
        HvObject* text = nullptr;
        int8_t channel = -1;
        int8_t kind = -1;
        HvWString senderName;
    };

    // Line colours by kind.
    const HvColor lineColors[4] = {HvColor::Red, HvColor::Green, HvColor::Yellow, HvColor::Blue};

    HvUIMgr();
    ~HvUIMgr() override;

    using HvManager::Initialize;
    virtual int32_t Initialize(const char* title, HINSTANCE instance, HINSTANCE previousInstance, int32_t showCommand,
                               bool tool);
    HvRunnable* GetRunnable() override { return this; }
    void Update() override;
    // Offers a window message to the user interface; the base answers true.
    virtual bool HandleWindowMessage(uintptr_t a, uintptr_t b, HWND window, UINT message, WPARAM wParam,
                                     LPARAM lParam);
    virtual HvWString GetTextByKey(const HvString& key);
    virtual HvWString GetText(uint32_t textId);
    virtual void OnUIOperation(void* argument);
    bool GetFlag() const { return flag_; }
    void SetFlag(bool on) { flag_ = on; }
    // Text at pixel (x, y) in the red line colour, through the render
    // device's text drawing; nothing without a device.
    virtual void DrawText(int32_t x, int32_t y, const HvWString& text);
    virtual void SetCursorPosition(int32_t x, int32_t y);
    // Called at the end of a successful Initialize.
    virtual void OnInitialized();
    virtual void AddLine(HvGameMessage* message);

    int32_t RegisterHandlers() override;
    void OnGameCleared(HvGameMessage* message) override;
    void Shutdown() override;

    void ResetTextSlots();
    // False for a line out of range.
    bool GetLine(int32_t n, HvWString& senderName, HvWString& text, int8_t& channel, int8_t& kind) const;
    const TextLine* GetTextLine(int32_t n) const { return n >= 0 && n < kLineCount ? &lines_[n] : nullptr; }
    int32_t CountLines() const;

    HvDisplayMgr* GetDisplayMgr() const { return displayMgr_; }
    OrlEffectsMgr* GetEffectsMgr() const { return effectsMgr_; }
    HvFontMgr* GetFontMgr() const { return fontMgr_; }
    HvSoundMgr* GetSoundMgr() const { return soundMgr_; }
    HvUIDataMgr* GetUIDataMgr() const { return uiDataMgr_; }
    int32_t GetCursorX() const { return cursorX_; }
    int32_t GetCursorY() const { return cursorY_; }
    float GetLastLineTime() const { return lastLineTime_; }

private:
    int32_t Fail(const char* text, int32_t r);
    void OnLineMessage(HvGameMessage* message) { AddLine(message); }

    HvDisplayMgr* displayMgr_ = nullptr;
    OrlEffectsMgr* effectsMgr_ = nullptr;
    HvFontMgr* fontMgr_ = nullptr;
    HvSoundMgr* soundMgr_ = nullptr;
    HvUIDataMgr* uiDataMgr_ = nullptr;
    int32_t cursorX_ = 0;
    int32_t cursorY_ = 0;
    TextLine lines_[kLineCount];
    float lastLineTime_ = 0.0f;
    bool flag_ = false;
};
