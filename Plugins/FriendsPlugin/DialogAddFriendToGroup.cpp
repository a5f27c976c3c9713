/*
 * Puts one or more friends into a group picked from a list or typed as a new name. The group names
 * are collected before the dialog opens, and OnInitDialog adds the language file's defaults and
 * fills the list. Done settles on one group, sends one message for each friend not already in it,
 * and ends the dialog with a result that tells the caller how it went.
 */
#include "FriendsPlugin/DialogAddFriendToGroup.h"

#include <cstdint>
#include <algorithm>
#include <string>

#include "FriendsPlugin/DialogFriends.h"
#include "FriendsPlugin/FriendsModule.h"
#include "FriendsPlugin/Presence.h"
#include "Limner/Limner.h"
#include "Ossary/Messages.h"
#include "client/CTqNet.h"
#include "ui/Controls.h"

namespace cordeline {

namespace {
constexpr const char* kHelpPage = "addfriend/index_add.htm";

// The translation with the value in its one "%s".
CString Filled(const CString& format, const CString& value)
{
    // The value is inserted as plain text, so a percent sign in it has no effect. "Add %s?" with
    // "Bob" gives "Add Bob?"; a text without a placeholder comes back unchanged.
    std::string text = format.GetString();
    const size_t at = text.find("%s");
    if (at != std::string::npos) text.replace(at, 2, value.GetString());
    return CString(text.c_str());
}
} // namespace

CDialogAddFriendToGroup::CDialogAddFriendToGroup(CWnd* parent)
    : VoDialog(IDD_ADD_TO_GROUP, parent, ResourceModule()), list_(ResourceModule())
{
    // Done sends through this stored function alone, which by default passes the message to the
    // network object.
    send_ = [](const CMessage& m) { TqNetInstance()->NetSendMessage(m); };
}

CString CDialogAddFriendToGroup::Text(const char* key) const { return GetTranslator(ResourceModule())->Lookup(key); }

void CDialogAddFriendToGroup::SetGroupNames(const std::vector<CString>& names)
{
    // Adds to the names already held, whereas SetFriendsWindow clears them first; names set before
    // that call are lost.
    names_.insert(names_.end(), names.begin(), names.end());
}

void CDialogAddFriendToGroup::SetFriendsWindow(CDialogFriends* window)
{
    window_ = window;
    names_.clear();
    if (window) window->CollectGroupNames(names_, false);
}

BOOL CDialogAddFriendToGroup::OnInitDialog()
{
    VoDialog::OnInitDialog();
    list_.Subclass(GetDlgItem(m_hWnd, IDC_ATG_LIST));
    edit_.Attach(GetDlgItem(m_hWnd, IDC_ATG_NEW_NAME));
    edit_.SetLimitText(kGroupLimit);
    // The default groups of the language file, up to the first missing one.
    for (int n = 0;; ++n) {
        const std::string key = std::string("DialogAddFriendToGroup.General.") + "DefaultGroup" + std::to_string(n);
        const CString text = Text(key.c_str());
        const std::string t = text.GetString();
        // Besides an empty text, a leading "!!" or "?" counts as missing. This is the loop's only
        // way out, and the empty test has to come before t[0].
        if (t.empty() || t.rfind("!!", 0) == 0 || t[0] == '?') break;
        // A default group the user already has is not listed twice.
        if (std::find(names_.begin(), names_.end(), text) == names_.end()) names_.push_back(text);
    }
    for (const CString& name : names_) list_.AddString(name.GetString());
    SetFocus(list_.GetSafeHwnd());
    // Preselecting the first entry gives Done a group even if the user touches nothing.
    if (!names_.empty()) list_.Send(LB_SETCURSEL, 0);
    const std::pair<int, const char*> texts[] = {{IDC_ATG_NEW_GROUP, "DialogAddFriendToGroup.Buttons.NewGroup"},
                                                 {IDC_ATG_DONE, "DialogAddFriendToGroup.Buttons.Done"},
                                                 {IDC_ATG_CANCEL, "DialogAddFriendToGroup.Buttons.Cancel"}};
    for (const auto& [id, key] : texts) ::SetWindowTextA(GetDlgItem(m_hWnd, id), Text(key).GetString());
    ::SetWindowTextA(GetDlgItem(m_hWnd, IDC_ATG_HELP), "");
    ::SetWindowTextA(GetDlgItem(m_hWnd, IDC_ATG_CLOSE), "");
    AddAnchor(IDC_ATG_DONE, POINT{50, 100});
    AddAnchor(IDC_ATG_CANCEL, POINT{50, 100});
    ShowWindow(edit_.GetSafeHwnd(), SW_HIDE);
    // FALSE tells the dialog manager that the focus was set here; TRUE would move it to the
    // default control.
    return FALSE;
}

void CDialogAddFriendToGroup::ToggleNewGroup()
{
    newGroupShown_ = !newGroupShown_;
    ShowWindow(edit_.GetSafeHwnd(), newGroupShown_ ? SW_SHOW : SW_HIDE);
    // The focus follows the visible field, so it does not stay in a hidden one.
    SetFocus(newGroupShown_ ? edit_.GetSafeHwnd() : list_.GetSafeHwnd());
}

// Returns false, with the dialog still open, only if the chosen list entry has an empty text;
// otherwise the dialog has been ended.
bool CDialogAddFriendToGroup::Done()
{
    char typed[64] = {};
    ::GetWindowTextA(edit_.GetSafeHwnd(), typed, sizeof typed);
    CString group = SafeText(typed, kGroupLimit);
    // Typed text wins over the list selection. With neither, the friend goes into the group "0".
    if (group.IsEmpty()) {
        const int selected = static_cast<int>(list_.Send(LB_GETCURSEL));
        group = selected >= 0 ? list_.GetText(selected) : CString("0");
    }
    if (group.IsEmpty()) return false;
    const CString caption = Text("General.AppName");
    std::vector<CString> placed;
    for (const Friend& f : friends_) {
        // Without a friends window nothing is found, and the same-group test below is skipped.
        HTREEITEM item = window_ ? window_->FindFriendItem(f.name) : nullptr;
        // The parent item's text is the friend's present group. If it is the chosen one, the user
        // is told and the loop goes on with the next friend.
        if (item && window_->Tree().GetItemText(window_->Tree().GetParentItem(item)) == group) {
            DoMsgBox(Filled(Text("DialogAddFriendToGroup.General.AddFriendToSameGroup"), f.name).GetString(),
                     caption.GetString(), MB_OK | 0x10, this);
            continue;
        }
        if (change_) send_(CMessageTqNetOutFriendsChangePlayer(f.name, group, f.options));
        else send_(CMessageTqNetOutFriendsAddFriend(f.name, group, f.options));
        placed.push_back(f.name);
    }
    // The question comes after the messages have gone out, so No does not undo them; it only
    // changes the dialog's result. If all friends were already in the group, nothing is asked and
    // the result is IDOK.
    if (!placed.empty() && ask_) {
        std::string names;
        // Joins the names for a single question, as in "Ann, Bob".
        for (const CString& n : placed) names += (names.empty() ? "" : ", ") + std::string(n.GetString());
        if (DoMsgBox(Filled(Text("DialogAddFriendToGroup.General.AddedFriend"), CString(names.c_str())).GetString(),
                     caption.GetString(), MB_YESNO | 0x40, this) == IDNO) {
            EndDialog(static_cast<int>(kAddToGroupNotDone));
            return true;
        }
    }
    EndDialog(IDOK);
    return true;
}

BOOL CDialogAddFriendToGroup::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const int id = LOWORD(static_cast<uintptr_t>(wParam));
    const int code = HIWORD(static_cast<uintptr_t>(wParam));
    switch (id) {
    case IDC_ATG_DONE: Done(); return TRUE;
    case IDC_ATG_CANCEL:
    case IDC_ATG_CLOSE: EndDialog(IDCANCEL); return TRUE;
    case IDC_ATG_NEW_GROUP: ToggleNewGroup(); return TRUE;
    case IDC_ATG_HELP:
        // If no window of this class exists, the help button does nothing.
        if (HWND main = FindWindowA("DmMain v4", nullptr))
            SendMessageA(main, 0x8000 + 15, reinterpret_cast<WPARAM>(kHelpPage), 0);
        return TRUE;
    case IDC_ATG_NEW_NAME:
        // Editing the new name drops the list selection, so the list does not show a choice that
        // the typed name overrides.
        if (code == EN_CHANGE) list_.Send(LB_SETCURSEL, static_cast<WPARAM>(-1));
        return TRUE;
    case IDC_ATG_LIST:
        if (code == LBN_DBLCLK) {
            ::SetWindowTextA(edit_.GetSafeHwnd(), "");
            Done();
        }
        return TRUE;
    default: return VoDialog::OnCommand(wParam, lParam);
    }
}

} // namespace cordeline
