// The friend card: the rich tip of tooltip type 100 (template 3026) that the
// tooltip manager shows when the mouse rests on a friend in the friends
// tree. It shows the friend's name, a status row and a mood row with their
// icons, and picture buttons: send a page and user information, and for a
// friend who is not offline a chat request and a file. A click on a button
// hides the card and runs the action; actions that reach a friend who is not
// online ask first, unless the profile's "Not-Confirm-Events" says not to.
#pragma once

#include <array>
#include <functional>

#include "FriendsPlugin/PeerWindows.h"
#include "Limner/VoTooltips.h"
#include "Pictrel/PictrelBroker.h"

struct ITransfer;
class Pictrel;

namespace cordeline {

constexpr UINT IDD_FRIEND_TOOLTIP = 3026;
constexpr UINT kFriendTooltipType = 100;

// What the friends window gives the card for the friend under the mouse.
class CFriendTooltipData : public VoTooltipData {
public:
    CFriendTooltipData() = default;
    ~CFriendTooltipData() override;
    CFriendTooltipData(const CFriendTooltipData&) = delete;
    CFriendTooltipData& operator=(const CFriendTooltipData&) = delete;

    // Kept with a reference, given back with the data.
    void SetTransfer(ITransfer* transfer);
    ITransfer* GetTransfer() const { return transfer_; }
    // When set, drawn instead of the status tile; freed with the data when owned.
    void SetPicture(Pictrel* picture, bool owns);
    Pictrel* GetPicture() const { return picture_; }

    CString friendName, statusText, moodText;
    POINT statusIcon{-1, -1}, moodIcon{-1, -1}; // column and row in the icon sheet
    DWORD iconSheet = PictrelBroker::kNoId;
    // Where the windows it opens send, and the opener's hook (tests).
    std::function<void(const CMessage&)> send;
    std::function<void(CWnd&)> hook;

private:
    ITransfer* transfer_ = nullptr;
    Pictrel* picture_ = nullptr;
    bool ownsPicture_ = false;
};

class CFriendTooltip : public VoTooltip {
public:
    enum Button { kSendPage, kChatRequest, kSendFile, kUserInfo, kButtonCount };

    CFriendTooltip();
    ~CFriendTooltip() override;

    void ShowTooltip(POINT cursor) override;
    CSize MeasureTooltip() override;
    // The card's place for a size at a cursor, inside the work area: its
    // right edge 4 pixels right of a cursor near the work area's right edge,
    // its bottom 3 pixels below one near the bottom.
    static POINT PlaceAt(POINT cursor, SIZE size, const RECT& workArea);
    // A button's rectangle as last laid out (empty when not shown).
    RECT HotRect(Button button) const { return hot_[button]; }
    bool HasButtonSheet() const { return buttonSheet_ != PictrelBroker::kNoId; }
    // The button at a client point, or kButtonCount.
    Button ButtonAt(POINT client) const;
    // Hides the card and runs the button's action (after asking, when the
    // friend is not online).
    void Press(Button button);
    // Whether an action with this confirmation text key goes ahead.
    bool Confirm(const char* key);

protected:
    int OnCreate(CREATESTRUCTA* create) override;
    void OnPaint() override;
    void OnDestroy() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    struct Layout {
        SIZE name{}, status{}, mood{}, icon{-1, -1};
        CSize size;
    };
    Layout Measure();
    // Lays the rows and buttons out for the current data (the hot
    // rectangles), drawing into `canvas` when one is given.
    void LayOut(HDC dc, MemoryCanvas* canvas);
    const CFriendTooltipData* Data() const;
    bool IsOffline() const;
    CString Translate(const char* key) const;
    PeerWindowContext Context();

    std::array<RECT, kButtonCount> hot_{};
    std::array<POINT, kButtonCount> tiles_{};
    DWORD buttonSheet_ = PictrelBroker::kNoId;
    CSize buttonSize_{0, 0};
    HCURSOR hand_ = nullptr;
    POINT mouse_{-1, -1}; // the last mouse move, client
    bool configured_ = false; // the configuration components could be made
    CString own_, configFile_;
};

} // namespace cordeline
