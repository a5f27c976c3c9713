// The friends window's tips: the plain tips of its buttons and the card of
// the friend under a resting mouse (tooltip type 100 of the widget library).
#include "FriendsPlugin/DialogFriends.h"

#include "FriendsPlugin/FriendCard.h"
#include "FriendsPlugin/FriendsModule.h"
#include "FriendsPlugin/Presence.h"
#include "FriendsPlugin/StatusKeys.h"
#include "Limner/Limner.h"
#include "Limner/VoTooltips.h"
#include "ui/ToolTip.h"

namespace cordeline {

// Sets up both kinds of tip. The card type is registered with a function that makes its window,
// and the tree is registered with this dialog as the source of the card's data. DestroyTips has to
// undo the tree's registration while this object still exists, because the manager holds a pointer
// to it.
void CDialogFriends::CreateTips()
{
    GetTooltipsManager()->RegisterType(kFriendTooltipType, IDD_FRIEND_TOOLTIP,
                                       [] { return std::make_unique<CFriendTooltip>(); }, ResourceModule());
    GetTooltipsManager()->Register(tree_.GetSafeHwnd(), this);
    buttonTips_ = CreateButtonTips(
        m_hWnd, {{IDC_FRIENDS_MINIMIZE, "DialogFriends.ToolTips.ButtonMinimizeToolTip"},
                 {IDC_FRIENDS_CLOSE, "DialogFriends.ToolTips.ButtonCloseToolTip"},
                 {IDC_FRIENDS_HELP, "DialogFriends.ToolTips.ButtonHelpToolTip"},
                 {IDC_FRIENDS_ADD_S, "DialogFriends.Buttons.AddNewFriend"},
                 {IDC_FRIENDS_INFO_S, "DialogFriends.Buttons.MyInfo"},
                 {IDC_FRIENDS_CONFIG_S, "DialogFriends.Buttons.Config"},
                 {IDC_FRIENDS_STATUS_S, "DialogFriends.Buttons.ChangeStatus"},
                 {IDC_FRIENDS_WHOSON_S, "DialogFriends.Buttons.WhosOn"}});
}

// Makes one tip window for all the controls in the list. The dialog owns it, so it also goes when
// the dialog is destroyed.
HWND CreateButtonTips(HWND dialog, const std::vector<std::pair<int, const char*>>& tips)
{
    HWND window = CreateWindowExA(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, "tooltips_class32", "", WS_POPUP, 0, 0, 0, 0,
                                  dialog, nullptr, nullptr, nullptr);
    if (!window) return nullptr;
    for (const auto& [id, key] : tips) {
        // Lives for one pass of the loop, which covers the message below: SendMessageA returns
        // only after it has been handled.
        const CString text = GetTranslator(ResourceModule())->Lookup(key);
        TOOLINFOA tool;
        // TTF_IDISHWND says that uId holds a window handle and not a number. TTF_SUBCLASS lets the
        // tip window watch the control's mouse messages itself, so the dialog need not relay them.
        tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
        tool.hwnd = dialog;
        tool.uId = reinterpret_cast<UINT_PTR>(GetDlgItem(dialog, id));
        tool.lpszText = const_cast<char*>(text.GetString());
        SendMessageA(window, TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&tool));
    }
    return window;
}

// IsWindow is asked because the tip window may already have gone with its owner. Clearing the
// handle makes a second call harmless for it.
void CDialogFriends::DestroyTips()
{
    GetTooltipsManager()->Unregister(tree_.GetSafeHwnd());
    if (buttonTips_ && IsWindow(buttonTips_)) ::DestroyWindow(buttonTips_);
    buttonTips_ = nullptr;
}

void CDialogFriends::DisableToolTips() { GetTooltipsManager()->DisableTooltips(); }

void CDialogFriends::EnableToolTips() { GetTooltipsManager()->EnableTooltips(); }

// Rich tips are display flag 1, and shown only while this window, its tree
// or its user-name label has the focus.
void CDialogFriends::OnMouseRested(HWND)
{
    if (!(displayFlags_ & 1)) return;
    const HWND focus = GetFocus();
    if (focus != m_hWnd && focus != tree_.GetSafeHwnd() && focus != GetDlgItem(m_hWnd, IDC_FRIENDS_USERNAME)) return;
    GetTooltipsManager()->MouseStopped(tree_.GetSafeHwnd(), kFriendTooltipType);
}

// Takes a screen position and returns the content of the card, or null when no friend row is
// there. Nothing here keeps the new object, so freeing it falls to the caller.
VoTooltipData* CDialogFriends::GetTooltipData(int x, int y)
{
    POINT p{x, y};
    ScreenToClient(tree_.GetSafeHwnd(), &p);
    const HTREEITEM item = tree_.HitTest(p);
    // A row with children is a group and gets no card.
    CFriendItem* f = item && !tree_.GetChildItem(item) ? FriendOf(item) : nullptr;
    if (!f) return nullptr;
    const FriendEntry* e = f->GetEntry();
    auto* data = new CFriendTooltipData;
    data->title = data->friendName = e->GetFriend();
    const uint32_t status = e->GetStatus();
    // Codes up to 13 go straight to the menu wording. Higher ones try the game text first and fall
    // back to the same wording when it comes back empty, for instance without a game list.
    CString statusText = status > 13 ? GetGameStatusText(status) : CString();
    if (statusText.IsEmpty()) statusText = Text((CString("DialogFriends.UserMenu.") + StatusMenuKey(status)).GetString());
    data->statusText = statusText;
    data->lines.push_back(statusText);
    // Mood 0 means none, and the card then has no mood line.
    if (e->GetMood() != 0) {
        data->moodText = Text((CString("DialogFriends.UserMenu.") + GetMoodKey(f)).GetString());
        data->lines.push_back(data->moodText);
    }
    data->iconSheet = imageSheet_;
    // A key without a tile gives -1, -1 in place of a position in the image sheet.
    const auto tile = [](const VoTreeCtrl::TileMap& tiles, unsigned key) {
        auto at = tiles.find(key);
        return at == tiles.end() ? POINT{-1, -1} : at->second;
    };
    // All game statuses share one picture, since their codes differ from game to game.
    data->statusIcon = tile(statusImages_, IsGameStatus(status) ? unsigned(kStatusInGameImage) : status);
    data->moodIcon = tile(moodImages_, e->GetMood());
    if (IsGameStatus(status)) data->SetPicture(GetGameIcon(status), true);
    data->SetTransfer(Transfer());
    data->send = send_;
    data->hook = windowHook_;
    return data;
}

} // namespace cordeline
