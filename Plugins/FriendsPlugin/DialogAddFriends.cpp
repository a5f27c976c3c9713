/*
 * Runs a directory search and lists the players it finds. Search locks the criteria, shows a
 * waiting popup, attaches the observer and sends the query; the answers arrive as window messages
 * and pass through WindowProc and OnObserverUpdate to OnAnswer, until an end or fail answer calls
 * EndSearch. rows_ is the model behind the list control: OnAnswer and Sort change it and Show
 * copies it over. A list item's index is its index in rows_, so a change to rows_ needs a Show
 * before the selection is read again. Add and Info work from that selection and open the follow-up
 * windows.
 */
#include "FriendsPlugin/DialogAddFriends.h"

#include <strings.h>

#include <algorithm>
#include <cstdlib>

#include "FriendsPlugin/DialogAddFriendToGroup.h"
#include "FriendsPlugin/DialogFriends.h"
#include "FriendsPlugin/DialogUserInfo.h"
#include "FriendsPlugin/FriendsModule.h"
#include "FriendsPlugin/Presence.h"
#include "FriendsPlugin/ProfileAccess.h"
#include "Limner/Limner.h"
#include "Limner/StatusPopup.h"
#include "Limner/VoMenu.h"
#include "Ossary/Messages.h"
#include "Ossary/OssaryModule.h"
#include "Polyvar/VoTranslator.h"
#include "client/CTqNet.h"
#include "ui/CommonControls.h"
#include "win/EventPump.h"

namespace cordeline {

namespace {
// The index is the status number an answer carries, so the order matters: 0 online, 1 offline, 2
// away, 3 BRB. OnAnswer checks the range before it indexes.
const char* const kStatusKeys[] = {"DialogFriends.UserMenu.MenuUserStatusOnline", "DialogFriends.UserMenu.MenuUserStatusOffline",
                                   "DialogFriends.UserMenu.MenuUserStatusAway", "DialogFriends.UserMenu.MenuUserStatusBRB"};
} // namespace

CDialogAddFriends::CDialogAddFriends(CWnd* parent) : VoSlidingDialog(IDD_ADD_FRIENDS, parent, ResourceModule())
{
    // Search sends through send_, and Add and Info hand it on to the windows they open, so one
    // SetSender call redirects all of them.
    send_ = [](const CMessage& m) { TqNetInstance()->NetSendMessage(m); };
}

CDialogAddFriends::~CDialogAddFriends() = default;

CString CDialogAddFriends::Text(const char* key) const { return GetTranslator(ResourceModule())->Lookup(key); }

BOOL CDialogAddFriends::OnInitDialog()
{
    VoSlidingDialog::OnInitDialog();
    ::SetWindowTextA(m_hWnd, Text("DialogAddFriends.General.Title").GetString());
    // The template leaves the place open: the window opens beside the friends
    // window, to its right where the screen has room, else to its left, not
    // over its title buttons.
    if (HWND owner = ::GetWindow(m_hWnd, GW_OWNER)) {
        RECT o{}, me{};
        ::GetWindowRect(owner, &o);
        ::GetWindowRect(m_hWnd, &me);
        const int width = me.right - me.left;
        RECT area{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
        win::ScreenWorkArea(&area);
        // With the owner at 600 to 900, a width of 400 and a work area of 0 to 1200, the right
        // side would end at 1300, so x becomes 600 - 400 = 200. If neither side has room, the
        // window stays on the right.
        int x = o.right;
        if (x + width > area.right && o.left - width >= area.left) x = o.left - width;
        ::SetWindowPos(m_hWnd, nullptr, x, o.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    const std::pair<int, const char*> labels[] = {
        {IDC_AF_NICK_LABEL, "DialogAddFriends.General.LabelNickname"},
        {IDC_AF_FIRST_LABEL, "DialogAddFriends.General.LabelName"},
        {IDC_AF_LAST_LABEL, "DialogAddFriends.General.LabelLastname"},
        {IDC_AF_COUNTRY_LABEL, "DialogAddFriends.General.LabelCountry"},
        {IDC_AF_MAIL_LABEL, "DialogAddFriends.General.LabelEmail"},
        {IDC_AF_SEARCH, "DialogAddFriends.General.ButtonSearch"},
        {IDC_AF_ADD, "DialogAddFriends.General.ButtonAdd"},
        {IDC_AF_INFO, "DialogAddFriends.General.ButtonInfo"},
        {IDC_AF_CLOSE, "DialogAddFriends.General.ButtonClose"}};
    for (const auto& [id, key] : labels) ::SetWindowTextA(GetDlgItem(m_hWnd, id), Text(key).GetString());
    for (int id : {IDC_AF_EXIT, IDC_AF_MINIMIZE, IDC_AF_HELP}) ::SetWindowTextA(GetDlgItem(m_hWnd, id), "");
    // The mail field is not a criterion here: Search never reads it, and EnableCriteria leaves it
    // out.
    ShowWindow(GetDlgItem(m_hWnd, IDC_AF_MAIL_LABEL), SW_HIDE);
    ShowWindow(GetDlgItem(m_hWnd, IDC_AF_MAIL), SW_HIDE);
    EnableActions(false);
    HWND list = GetDlgItem(m_hWnd, IDC_AF_LIST);
    RECT r{};
    GetClientRect(list, &r);
    const char* headers[] = {"DialogAddFriends.General.ListColumnHeader", "DialogAddFriends.General.ListColumnHeaderStatus"};
    for (int i = 0; i < 2; ++i) {
        CString header = Text(headers[i]);
        LVCOLUMNA column;
        column.mask = LVCF_TEXT | LVCF_WIDTH;
        column.cx = (r.right - r.left) / 2;
        column.pszText = const_cast<char*>(header.GetString());
        SendMessageA(list, LVM_INSERTCOLUMNA, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&column));
    }
    FillCountries();
    CreateTips();
    // The results are the lower panel: closed until a search starts.
    RECT listRect{};
    GetWindowRect(list, &listRect);
    // SetPanelTop gets client coordinates, so the list's screen position is converted first. A
    // list top at client y 220 puts the panel's edge at 216, just above the list. Search opens the
    // panel again with SlideOpen.
    POINT top{listRect.left, listRect.top};
    ScreenToClient(m_hWnd, &top);
    SetPanelTop(top.y - 4);
    PopClose();
    return TRUE;
}

// Leaves tips_ null when the settings can't be read or have tips turned off, so users of tips_
// must allow for null.
void CDialogAddFriends::CreateTips()
{
    UserSettings settings;
    if (!ReadUserSettings(settings) || settings.toolTips == 0) return;
    tips_ = CreateButtonTips(m_hWnd, {{IDC_AF_ADD, "DialogAddFriends.ToolTips.ButtonAddToolTip"},
                                      {IDC_AF_INFO, "DialogAddFriends.ToolTips.ButtonInfoToolTip"},
                                      {IDC_AF_HELP, "DialogAddFriends.ToolTips.ButtonHelpToolTip"},
                                      {IDC_AF_MINIMIZE, "DialogAddFriends.ToolTips.ButtonMinimizeToolTip"},
                                      {IDC_AF_CLOSE, "DialogAddFriends.ToolTips.ButtonCloseToolTip"},
                                      {IDC_AF_EXIT, "DialogAddFriends.ToolTips.ButtonExitToolTip"},
                                      {IDC_AF_SEARCH, "DialogAddFriends.ToolTips.ButtonSearchToolTip"}});
}

// Fills the combo from the language file, where an entry reads "code,name". The combo shows the
// name, and its item data is an index into countryCodes_. Index 0 is the blank first entry, which
// stands for no country. The count from the file is clamped to 0 to kMaxCountries, and text that
// is not a number counts as 0.
void CDialogAddFriends::FillCountries()
{
    HWND combo = GetDlgItem(m_hWnd, IDC_AF_COUNTRY);
    countryCodes_.assign(1, std::string());
    SendMessageA(combo, CB_SETITEMDATA, static_cast<WPARAM>(SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(""))), 0);
    const int count = std::clamp(std::atoi(Text("Countries.NumberOfCountries").GetString()), 0, kMaxCountries);
    for (int i = 0; i < count; ++i) {
        const std::string entry = Text(("Countries.Country" + std::to_string(i)).c_str()).GetString();
        const size_t comma = entry.find(',');
        // An entry without a comma is skipped. Only the first comma splits, so a name may hold
        // further commas.
        if (comma == std::string::npos) continue;
        const int at = static_cast<int>(
            SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(entry.c_str() + comma + 1)));
        if (at < 0) continue;
        // The item data is set before the push, so it equals the index the code is about to get:
        // the first country accepted gets 1. The code is found through this data and not through
        // the position, as the two differ once an entry was skipped or the combo sorts its
        // strings.
        SendMessageA(combo, CB_SETITEMDATA, static_cast<WPARAM>(at), static_cast<LPARAM>(countryCodes_.size()));
        countryCodes_.push_back(entry.substr(0, comma));
    }
    SendMessageA(combo, CB_SETCURSEL, 0, 0);
}

// The blank entry is counted too, so 5 countries give 6. Without a window the answer is 0.
int CDialogAddFriends::CountryCount() const
{
    return m_hWnd ? static_cast<int>(SendMessageA(GetDlgItem(m_hWnd, IDC_AF_COUNTRY), CB_GETCOUNT, 0, 0)) : 0;
}

// Undoes what may still be open if the window closes in the middle of a search: the observer must
// not go on posting to a dead window, and the popup was opened with this object as its parent.
void CDialogAddFriends::OnDestroy()
{
    if (tips_ && IsWindow(tips_)) ::DestroyWindow(tips_);
    tips_ = nullptr;
    if (attached_) observer_.DetachFromSubject(TqNetInstance());
    attached_ = false;
    if (searching_) GetStatusPopupManager()->Close();
    VoSlidingDialog::OnDestroy();
}

void CDialogAddFriends::EnableCriteria(bool on)
{
    for (int id : {IDC_AF_NICK, IDC_AF_FIRST, IDC_AF_LAST, IDC_AF_COUNTRY}) EnableWindow(GetDlgItem(m_hWnd, id), on);
}

void CDialogAddFriends::EnableActions(bool on)
{
    for (int id : {IDC_AF_ADD, IDC_AF_INFO}) EnableWindow(GetDlgItem(m_hWnd, id), on);
}

// Each text criterion is cut to 63 characters by its buffer. The criteria stay disabled until
// EndSearch, which needs an end or fail answer.
void CDialogAddFriends::Search()
{
    char nick[64] = "", first[64] = "", last[64] = "";
    ::GetWindowTextA(GetDlgItem(m_hWnd, IDC_AF_NICK), nick, sizeof nick);
    ::GetWindowTextA(GetDlgItem(m_hWnd, IDC_AF_FIRST), first, sizeof first);
    ::GetWindowTextA(GetDlgItem(m_hWnd, IDC_AF_LAST), last, sizeof last);
    EnableCriteria(false);
    GetStatusPopupManager()->Show(Text("DialogAddFriends.General.Searching").GetString(), false, false, this,
                                  kSearchPopupId, 0, 0, nullptr, ResourceModule());
    searching_ = true;
    EnableActions(false);
    // The observer is attached before the query goes out, so that no answer can come in
    // unobserved. attached_ keeps a repeated search from attaching twice.
    if (observe_ && !attached_) {
        observer_.AttachToSubject(TqNetInstance(), m_hWnd);
        attached_ = true;
    }
    rows_.clear();
    Show(-1);
    // The next answer, whatever it says, starts a new list and puts the sort order back to
    // ascending.
    clearNext_ = true;
    HWND combo = GetDlgItem(m_hWnd, IDC_AF_COUNTRY);
    const LRESULT at = SendMessageA(combo, CB_GETCURSEL, 0, 0);
    // No selection, the blank entry and an index outside countryCodes_ all give an empty country.
    const LRESULT code = at >= 0 ? SendMessageA(combo, CB_GETITEMDATA, static_cast<WPARAM>(at), 0) : 0;
    const std::string country = code > 0 && static_cast<size_t>(code) < countryCodes_.size() ? countryCodes_[code] : "";
    // The message takes the last name before the first name, the reverse of the order in which
    // they are read above.
    if (send_) send_(CMessageTqNetOutFriendsSearchPlayer(nick, last, first, country.c_str(), "", 2, ""));
    SlideOpen();
}

// Only player rows are compared, so a player whose name equals the fail or notice text is still
// found as a player and not mixed up with those rows. Case is ignored.
int CDialogAddFriends::FindRow(const CString& text) const
{
    for (size_t i = 0; i < rows_.size(); ++i)
        if (rows_[i].kind == Player && strcasecmp(rows_[i].text.GetString(), text.GetString()) == 0) return static_cast<int>(i);
    return -1;
}

// Common end of a finished and a failed search. It leaves rows_ and the Add and Info buttons to
// the caller. Messages already queued can still reach OnAnswer after the detach.
void CDialogAddFriends::EndSearch()
{
    EnableCriteria(true);
    GetStatusPopupManager()->Close();
    searching_ = false;
    if (attached_) observer_.DetachFromSubject(TqNetInstance());
    attached_ = false;
}

// Takes one answer, which is one of three things: the end of the search (by reason), a player (a
// result other than kFailResult), or a failure. The reason is tested first, so an answer with the
// end reason ends the search normally whatever its result.
void CDialogAddFriends::OnAnswer(uint8_t result, int32_t reason, const CString& player, int32_t status)
{
    if (clearNext_) {
        rows_.clear();
        clearNext_ = false;
        ascending_ = true;
    }
    if (reason == kEndReason) {
        EndSearch();
        Sort();
        const bool fail = !rows_.empty() && rows_[0].kind == FailRow;
        // After Sort, a size of kNoticeFrom or more means that the notice is row 0, so the first
        // player is row 1. With 19 players there is no notice and row 0 gets the focus; with 20
        // there are 21 rows and row 1 gets it. An empty list or a lone fail row gets no focus.
        Show(rows_.size() >= kNoticeFrom ? 1 : (!rows_.empty() && !fail ? 0 : -1));
        return;
    }
    if (result != kFailResult) {
        // A player disproves an earlier fail row, such as the one set when the user's own name
        // came first.
        rows_.erase(std::remove_if(rows_.begin(), rows_.end(), [](const Row& r) { return r.kind == FailRow; }), rows_.end());
        const CString name = SafeText(player.GetString(), kNameLimit);
        // The user himself, empty names, duplicates in any case and players beyond kMaxRows are
        // dropped. The rest go in at the top, so the list runs newest first until Sort orders it
        // at the end.
        if (strcasecmp(name.GetString(), ownName_.GetString()) != 0 && !name.IsEmpty() && FindRow(name) < 0 &&
            rows_.size() < kMaxRows) {
            Row row;
            row.text = name;
            // Any other status number leaves the status column blank.
            if (status >= 0 && status <= 3) row.status = Text(kStatusKeys[status]);
            // An answer late after the search's end goes below the "more than
            // 20" notice, which stays on top; the list keeps what it showed.
            const bool notice = !rows_.empty() && rows_[0].kind == NoticeRow;
            rows_.insert(rows_.begin() + (notice ? 1 : 0), row);
        } else if (name == ownName_ && rows_.empty()) {
            rows_.push_back(Row{Text("DialogAddFriends.General.SearchFail"), CString(), FailRow});
            EnableActions(false);
        }
        Show(-2);
        return;
    }
    // A failure replaces the players listed so far with the single fail row.
    rows_.assign(1, Row{Text("DialogAddFriends.General.SearchFail"), CString(), FailRow});
    EndSearch();
    EnableActions(false);
    Show(-1);
}

// Takes the notice out first, so that it is neither sorted among the names nor counted, and puts
// it back on top when at least kNoticeFrom rows remain. Calling it again therefore never doubles
// the notice.
void CDialogAddFriends::Sort()
{
    rows_.erase(std::remove_if(rows_.begin(), rows_.end(), [](const Row& r) { return r.kind == NoticeRow; }), rows_.end());
    std::stable_sort(rows_.begin(), rows_.end(), [this](const Row& a, const Row& b) {
        const int c = strcasecmp(a.text.GetString(), b.text.GetString());
        return ascending_ ? c < 0 : c > 0;
    });
    if (rows_.size() >= kNoticeFrom)
        rows_.insert(rows_.begin(), Row{Text("DialogAddFriends.General.MoreThan20Items"), CString(), NoticeRow});
}

// The list shows the rows; `focus` selects and focuses one (-1 none, -2 keep none).
void CDialogAddFriends::Show(int focus)
{
    HWND list = m_hWnd ? GetDlgItem(m_hWnd, IDC_AF_LIST) : nullptr;
    if (!list) return;
    // Redrawing is off while the list is rebuilt, to avoid flicker. The rebuild drops the old
    // selection.
    SendMessageA(list, WM_SETREDRAW, FALSE, 0);
    SendMessageA(list, LVM_DELETEALLITEMS, 0, 0);
    for (size_t i = 0; i < rows_.size(); ++i) {
        LVITEMA item;
        item.mask = LVIF_TEXT | LVIF_PARAM;
        item.iItem = static_cast<int>(i);
        item.pszText = const_cast<char*>(rows_[i].text.GetString());
        // The kind travels as item data, which tells the special rows from players with the same
        // text.
        item.lParam = rows_[i].kind;
        const int at = static_cast<int>(SendMessageA(list, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&item)));
        LVITEMA status;
        status.iSubItem = 1;
        status.pszText = const_cast<char*>(rows_[i].status.GetString());
        SendMessageA(list, LVM_SETITEMTEXTA, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(&status));
    }
    SendMessageA(list, WM_SETREDRAW, TRUE, 0);
    if (focus >= 0 && static_cast<size_t>(focus) < rows_.size()) {
        SelectRow(focus, true);
        SetFocus(list);
    }
}

void CDialogAddFriends::SelectRow(int row, bool selected)
{
    LVITEMA state;
    state.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
    state.state = selected ? (LVIS_SELECTED | LVIS_FOCUSED) : 0;
    SendMessageA(GetDlgItem(m_hWnd, IDC_AF_LIST), LVM_SETITEMSTATE, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&state));
}

// Gives the selected indices in ascending order; each search starts after the item found last.
// Indices past the end of rows_ are left out, so callers may index rows_ with the result directly.
std::vector<int> CDialogAddFriends::SelectedRows() const
{
    std::vector<int> out;
    HWND list = GetDlgItem(m_hWnd, IDC_AF_LIST);
    for (int i = static_cast<int>(SendMessageA(list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED)); i >= 0;
         i = static_cast<int>(SendMessageA(list, LVM_GETNEXTITEM, static_cast<WPARAM>(i), LVNI_SELECTED)))
        if (static_cast<size_t>(i) < rows_.size()) out.push_back(i);
    return out;
}

// Opens the information window for the first selected player only. A selected notice row is passed
// over, while a fail row ends the call.
void CDialogAddFriends::Info()
{
    const std::vector<int> selected = SelectedRows();
    CString name;
    for (int i : selected) {
        if (rows_[i].kind == FailRow) return;
        if (rows_[i].kind == Player && name.IsEmpty()) name = rows_[i].text;
    }
    if (name.IsEmpty()) return;
    auto* info = new CDialogUserInfo(this);
    info->SetUserName(name);
    info->SetSender(send_);
    if (windowHook_) windowHook_(*info);
    // The window is modeless and outlives this call, hence the heap. When creation fails there is
    // no window to carry the object, so it is freed here.
    if (!info->Create(IDD_USER_INFO, this)) {
        delete info;
        return;
    }
    ShowWindow(info->GetSafeHwnd(), SW_SHOW);
}

// Passes all selected players to the add-to-group window in one go. The groups come from the
// friends window if one is set, else from the names given to SetGroupNames.
void CDialogAddFriends::Add()
{
    std::vector<CDialogAddFriendToGroup::Friend> friends;
    const LONG options = TqNetInstance()->GetMaskValue(0) | TqNetInstance()->GetMaskValue(1);
    for (int i : SelectedRows()) {
        if (rows_[i].kind == FailRow) return;
        if (rows_[i].kind == Player) friends.push_back({rows_[i].text, options});
    }
    if (friends.empty()) return;
    CDialogAddFriendToGroup add(this);
    add.SetFriends(friends);
    if (friends_) add.SetFriendsWindow(friends_);
    else add.SetGroupNames(groups_);
    add.SetAskAtEnd(true);
    add.SetSender(send_);
    if (windowHook_) windowHook_(add);
    // DestroyWindow leads to PostNcDestroy, which deletes this object, so no member may be used
    // after it. Other answers leave the search window open.
    if (add.DoModal() == kAddToGroupNotDone) DestroyWindow();
}

void CDialogAddFriends::ShowRowMenu(POINT screen)
{
    PostMessageA(m_hWnd, WM_SYSCOMMAND, 0xF012, 0);
    POINT client = screen;
    HWND list = GetDlgItem(m_hWnd, IDC_AF_LIST);
    ScreenToClient(list, &client);
    LVHITTESTINFO hit;
    hit.pt = client;
    // The hit test needs list coordinates, while the menu below is placed in screen coordinates.
    // The row only decides whether a menu appears; Add and Info act on the selection.
    const int row = static_cast<int>(SendMessageA(list, LVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)));
    if (row < 0 || static_cast<size_t>(row) >= rows_.size() || rows_[row].kind == NoticeRow) return;
    VoMenu menu(ResourceModule());
    if (!menu.LoadODMenu(IDR_ADD_FRIEND_MENU, "DialogAddFriends.AddFriendMenu", GetTranslator(ResourceModule())->GetLanguage()))
        return;
    menu.TrackPopupMenu(menu.GetSubMenu(0), TPM_LEFTALIGN | TPM_RIGHTBUTTON, screen.x, screen.y, this);
}

BOOL CDialogAddFriends::OnCommand(WPARAM wParam, LPARAM lParam)
{
    switch (LOWORD(static_cast<uintptr_t>(wParam))) {
    case IDC_AF_SEARCH: Search(); return TRUE;
    case IDC_AF_ADD:
    case kCmdSearchAdd: Add(); return TRUE;
    case IDC_AF_INFO:
    case kCmdSearchInfo: Info(); return TRUE;
    case IDC_AF_CLOSE:
    case IDC_AF_EXIT: DestroyWindow(); return TRUE;
    case IDC_AF_MINIMIZE: return TRUE; // this platform draws no minimised windows
    case IDC_AF_HELP:
        if (HWND main = FindWindowA("DmMain v4", nullptr))
            SendMessageA(main, 0x800F, reinterpret_cast<WPARAM>("addfriend/index_add.htm"), 0);
        return TRUE;
    default: return VoSlidingDialog::OnCommand(wParam, lParam);
    }
}

BOOL CDialogAddFriends::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    const auto* nm = reinterpret_cast<const NMHDR*>(lParam);
    if (nm && nm->idFrom == static_cast<UINT_PTR>(IDC_AF_LIST)) {
        const auto* lv = reinterpret_cast<const NMLISTVIEW*>(nm);
        if (nm->code == NM_DBLCLK) {
            // Add may have deleted this object when it returns. The code after it touches only the
            // out parameter, and must stay that way.
            Add();
        } else if (nm->code == LVN_COLUMNCLICK && lv->iSubItem == 0) {
            // Only the name column sorts, and each click on it turns the order round.
            ascending_ = !ascending_;
            Sort();
            Show(-1);
        } else if (nm->code == LVN_ITEMCHANGED && (lv->uChanged & LVIF_STATE) && (lv->uNewState & LVIS_FOCUSED) &&
                   lv->iItem >= 0 && static_cast<size_t>(lv->iItem) < rows_.size()) {
            // The buttons follow the row that gains the focus: on for a player, off for the fail
            // or notice row.
            EnableActions(rows_[lv->iItem].kind == Player);
        } else if (nm->code == NM_RCLICK) {
            POINT at = lv->ptAction;
            ClientToScreen(nm->hwndFrom, &at);
            ShowRowMenu(at);
        }
        *result = 0;
        return TRUE;
    }
    return VoSlidingDialog::OnNotify(wParam, lParam, result);
}

void CDialogAddFriends::OnObserverUpdate(int type, CMessage* message)
{
    // Ownership is taken before the type is checked, so messages of other types are freed as well.
    // The cast below relies on type 38 alone.
    std::unique_ptr<CMessage> owned(message);
    if (type != 38 || !message) return;
    const auto* m = static_cast<const CMessageTqNetInSearchPlayer*>(message);
    OnAnswer(m->GetResult(), m->GetReason(), m->GetPlayer(), m->GetStatus());
}

LRESULT CDialogAddFriends::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == OssaryWindowMessage()) {
        OnObserverUpdate(static_cast<int>(wParam), reinterpret_cast<CMessage*>(lParam));
        return 0;
    }
    if (message == CDialogStatus::CancelMessage()) return 0; // the search goes on; its answers still show
    return VoSlidingDialog::WindowProc(message, wParam, lParam);
}

} // namespace cordeline
