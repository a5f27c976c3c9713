// HvChatBox (type 21): the chat panel, a dialog whose text boxes
// "CHAT_TEXT0" to "CHAT_TEXT5" show the newest entries of the UI manager's
// chat store (newest at the bottom; a long entry spread over several lines,
// the lines after the first beginning with a blank), whose edit field "EDIT"
// sends what is typed as game message 89, and whose "PREV" and "NEXT" page
// through older entries. It rebuilds its lines at the next frame after a
// chat message (89, 90), after being shown or after sending; paging rebuilds
// at once.
//
// Entries come from peers: however long a name or text, an entry takes at
// most the lines the box has. A box without "CHAT_TEXT0" or without "EDIT"
// draws and sends nothing. The handlers registered for 89 and 90 are
// removed when the box is destroyed.
#pragma once

#include <array>

#include "ui/widgets/HvDialog.h"

#include <string>

class HvTextBox;
class HvTextBox6;
class HvUIMgr;

// The chat entries the box shows, newest first.
class HvChatSource {
public:
    virtual ~HvChatSource() = default;
    virtual int32_t Count() const = 0;
    // False for an entry that is not there.
    virtual bool Entry(int32_t i, std::u16string& name, std::u16string& text, int8_t& kind) const = 0;
};

// The UI manager's chat store (HvUIMgr::CountLines and GetTextLine).
class HvUIMgrChat : public HvChatSource {
public:
    explicit HvUIMgrChat(const HvUIMgr* mgr) : mgr_(mgr) {}
    int32_t Count() const override;
    bool Entry(int32_t i, std::u16string& name, std::u16string& text, int8_t& kind) const override;

private:
    const HvUIMgr* mgr_;
};

class HvChatBox : public HvDialog {
public:
    static constexpr int32_t kMaxLines = 6;
    static constexpr int32_t kMaxTyped = 125;
    static constexpr uint16_t kMsgChat = 89, kMsgTeamChat = 90;

    ~HvChatBox() override;

    void HandleGameMessage(HvGameMessage* message) override;
    void Activate() override;
    void PreUpdate() override;
    void Update() override;
    void SetVisible(bool visible) override;

    void Rebuild();
    // Sends the field's text as message 89 and empties the field.
    void Send(HvTextBox* field);
    bool Draws() const { return edit && lineCount > 0; }

    // Where the entries come from: the game's UI manager unless a source is
    // set (tests, tools); null goes back to the UI manager.
    static void SetChatSource(const HvChatSource* source) { s_source = source; }

    int32_t scroll = 0;
    HvTextBox6* edit = nullptr;
    HvComponent* previousButton = nullptr;
    HvComponent* nextButton = nullptr;
    int32_t extraLines = 0;
    uint8_t rebuildMark = 0;
    std::array<HvTextBox*, kMaxLines> lines{};
    int32_t lineCount = -1;
    HvColor chatColour{1, 1, 1, 1};

private:
    void Register();
    void Unregister();

    bool registered_ = false;
    static inline const HvChatSource* s_source = nullptr;
};
