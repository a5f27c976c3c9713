/*
 * Shows the members of the current lobby or room in a list control and keeps pings, room names,
 * master and busy state up to date. Network messages reach WindowProc, pass through
 * OnObserverUpdate to a handler, and change the tables lobby_, room_table_ and groups_; the
 * visible rows are a projection of one table, picked by roomView_. rowValues_ and rowNames_ tie a
 * player's name to a number stored in his row, because sorting moves the rows. Pings run as a
 * loop: timer, PingRound, results, an "empty" notice from the pinger, then the timer again.
 * SetAvailable switches between the real columns and a disabled text page, and much of the code
 * acts only while available_ is 1.
 */
#include "Mirrendel/DialogPlayerList.h"

#include <strings.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "Brasswick/CJournal.h"
#include "Brasswick/SafeFormat.h"
#include "Brasswick/Utilities.h"
#include "Limner/CXMLControl.h"
#include "Limner/Limner.h"
#include "Limner/StatusPopup.h"
#include "Limner/VoMenu.h"
#include "Mirrendel/DialogLobby.h"
#include "Mirrendel/DialogRoom.h"
#include "Mirrendel/LobbyConfig.h"
#include "Mirrendel/LobbySkin.h"
#include "Mirrendel/LobbyText.h"
#include "Mirrendel/JoinChecks.h"
#include "Mirrendel/MirrendelModule.h"
#include "Mirrendel/RoomRules.h"
#include "Ossary/Messages.h"
#include "Ossary/MessageTypes.h"
#include "Ossary/OssaryModule.h"
#include "Pictrel/PictrelBroker.h"
#include "client/CTqNet.h"
#include "core/DebugOutput.h"
#include "ui/CommonControls.h"

using mirrendel::As;
using mirrendel::Lower;
using mirrendel::S;
using mirrendel::kJoinFailed;

namespace mirrendel {

// Gives a strict order that ignores case, so a container using it treats "Ann" and "ANN" as one
// key.
bool NoCaseLess::operator()(const std::string& a, const std::string& b) const
{
    return strcasecmp(a.c_str(), b.c_str()) < 0;
}

// A name that is exactly the prefix counts as a match, and case is ignored.
bool IsStaffName(const std::string& name)
{
    const size_t n = std::char_traits<char>::length(kStaffPrefix);
    return name.size() >= n && strncasecmp(name.c_str(), kStaffPrefix, n) == 0;
}

// Drops control characters (below 0x20, and 0x7F) and stops once limit bytes are kept. Dropped
// bytes don't use up the limit: with limit 3, "a", tab, "bcd" gives "abc".
std::string CleanText(const std::string& text, size_t limit)
{
    std::string out;
    out.reserve(std::min(text.size(), limit));
    for (char c : text) {
        if (out.size() >= limit) break;
        // Plain char may be signed; without the cast, bytes from 0x80 up would be negative and be
        // dropped as control characters.
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7F) continue;
        out += c;
    }
    return out;
}

// Refuses a name as a whole instead of stripping characters, since a changed name would stand for
// a different player. An empty name is refused too.
bool SafeForButtonBar(const std::string& name)
{
    if (name.empty()) return false;
    for (char c : name) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7F || c == '|' || c == '+' || c == '"' || c == '\'') return false;
    }
    return true;
}

} // namespace mirrendel

using mirrendel::PlayerListEntry;
using mirrendel::PlayerListGroup;

namespace playerlist_detail {

// Posted by OnTimer to this window itself, so that rows are deleted from the message loop and not
// during painting.
constexpr UINT WM_APP_REMOVE_HIDDEN = WM_APP + 0x97;
// Stands in the ping field for "no value yet", "timed out" and "out of range". It fits a signed
// 16-bit value, so it survives the WORD cast in OnPingResult.
constexpr int kNotMeasured = 32767;
// Bit in a group's stateFlags. Players whose group has it set count as busy: recoloured or hidden
// in the lobby view and skipped by PingRound.
constexpr int kStateRunning = 8;
// Has two uses: the mask colour for the image lists, and the mark in CustomDraw that no separate
// colour applies to staff names. Its red and blue parts are equal, so it reads the same in RGB and
// BGR order.
constexpr COLORREF kNoColour = 0xFF00FF;
// Names shown: what a row can hold.
constexpr size_t kNameLimit = 64;


// Names are compared without case throughout, as in the row keys made with Lower.
bool Same(const std::string& a, const std::string& b) { return strcasecmp(a.c_str(), b.c_str()) == 0; }


// A result of 0 is taken by PingPlayer as "no address".
long AddressOf(const std::string& dotted) { return IPToLong(CString(dotted.c_str())); }
std::string Dotted(long address)
{
    CString text;
    LongToIP(address, text);
    return S(text);
}

// The group type of a group announced with a kind: 7 the session service, 8 a lobby, 16 a room.
uint32_t GroupTypeOf(long kind, long parent, const std::string& game)
{
    // Only kind 7 has any of the low three bits set; 8 and 16 give 0 here and fall through. With
    // kind 7, parent 0 gives 1, a parent with game "FOLDER" gives 2, and a parent with another
    // game gives 4.
    if (kind & 7) return parent == 0 ? 1u : Same(game, "FOLDER") ? 2u : 4u;
    if (kind & (8 | 16)) return static_cast<uint32_t>(kind);
    return 0;
}

// 0x14 is 16 | 4: the room type and the session type from GroupTypeOf.
bool RoomOrSession(uint32_t type) { return (type & 0x14) != 0; }


struct JournalName {
    int type;
    const char* name;
};
// This table is also the filter of OnObserverUpdate: a type without a row here is dropped before
// the switch. A new case there needs a new row here.
constexpr JournalName kJournalNames[] = {
    {0, "MSGTYP_NONE"},
    {MSGTYP_TqNET_OUT_LOGINSLEEP, "MSGTYP_TQNET_OUT_LOGINSLEEP"},
    {MSGTYP_TqNET_OUT_LOGINWAKEUP, "MSGTYP_TQNET_OUT_LOGINWAKEUP"},
    {MSGTYP_TqNET_IN_SESSIONCREATESESSION, "MSGTYP_TQNET_IN_SESSIONCREATESESSION"},
    {MSGTYP_TqNET_IN_SESSIONGROUPINFO, "MSGTYP_TQNET_IN_SESSIONGROUPINFO"},
    {MSGTYP_TqNET_IN_SESSIONJOINSESSION, "MSGTYP_TQNET_IN_SESSIONJOINSESSION"},
    {MSGTYP_TqNET_IN_SESSIONMASTERCHANGED, "MSGTYP_TQNET_IN_SESSIONMASTERCHANGED"},
    {MSGTYP_TqNET_IN_SESSIONJOINNEW, "MSGTYP_TQNET_IN_SESSIONJOINNEW"},
    {MSGTYP_TqNET_IN_SESSIONJOINLEAVE, "MSGTYP_TQNET_IN_SESSIONJOINLEAVE"},
    {MSGTYP_TqNET_IN_SESSIONNEWSESSION, "MSGTYP_TQNET_IN_SESSIONNEWSESSION"},
    {MSGTYP_TqNET_IN_SESSIONUPDATESTATE, "MSGTYP_TQNET_IN_SESSIONUPDATESTATE"},
    {MSGTYP_TqNET_IN_SESSIONREMOVESESSION, "MSGTYP_TQNET_IN_SESSIONREMOVESESSION"},
    {MSGTYP_TqNET_IN_SESSIONUPDATEPLAYERPING, "MSGTYP_TQNET_IN_SESSIONUPDATEPLAYERPING"},
    {MSGTYP_TqNET_IN_JOINROOMRESULT, "MSGTYP_TQNET_IN_JOINROOMRESULT"},
    {MSGTYP_TqNET_IN_JOINLOBBYRESULT, "MSGTYP_TQNET_IN_JOINLOBBYRESULT"},
    {MSGTYP_TqNET_IN_MEMBERLEAVE, "MSGTYP_TQNET_IN_MEMBERLEAVE"},
    {MSGTYP_TqNET_IN_MEMBERJOINED, "MSGTYP_TQNET_IN_MEMBERJOINED"},
    {MSGTYP_TqNET_IN_CREATEROOM, "MSGTYP_TQNET_IN_CREATEROOM"},
    {MSGTYP_TqNET_IN_NEWROOM, "MSGTYP_TQNET_IN_NEWROOM"},
    {MSGTYP_TqNET_IN_NEWLOBBY, "MSGTYP_TQNET_IN_NEWLOBBY"},
    {MSGTYP_TqNET_IN_LOBBYINFO, "MSGTYP_TQNET_IN_LOBBYINFO"},
    {MSGTYP_TqNET_IN_ROOMINFO, "MSGTYP_TQNET_IN_ROOMINFO"},
    {MSGTYP_TqNET_IN_GROUPREMOVE, "MSGTYP_TQNET_IN_GROUPREMOVE"},
    {MSGTYP_TqNET_IN_MASTERCHANGED, "MSGTYP_TQNET_IN_MASTERCHANGED"},
    {MSGTYP_TqNET_IN_GROUPCONFIGUPDATE, "MSGTYP_TQNET_IN_GROUPCONFIGUPDATE"},
    {MSGTYP_TqNET_IN_UPDATEPLAYERPING, "MSGTYP_TQNET_IN_UPDATEPLAYERPING"},
};

} // namespace playerlist_detail
using namespace playerlist_detail;

// --- Construction ------------------------------------------------------------------

CDialogPlayerList::CDialogPlayerList(CWnd* parent) : VoDialog(IDD_LOBBY_PLAYERS, parent, mirrendel::ResourceModule())
{
    // Paired with CoUninitialize in the destructor, which must run on the same thread.
    CoInitialize(nullptr);
    // The results are not checked here; a failed creation leaves the pointer null, and the users
    // of appInfo_ and config_ test for that.
    CoCreateInstance(CLSID_CoAppInfo, nullptr, CLSCTX_ALL, IID_ICoAppInfo, reinterpret_cast<void**>(&appInfo_));
    CoCreateInstance(CLSID_CoExtendedConfig, nullptr, CLSCTX_ALL, IID_ICoExtendedConfig, reinterpret_cast<void**>(&config_));
    if (appInfo_) userName_ = mirrendel::AppText(appInfo_, &ICoAppInfo::GetCurrentUser);
    // Outgoing messages go through this callable, by default straight to the network instance.
    // Send drops a message when it is empty.
    send_ = [](const CMessage& m) { TqNetInstance()->NetSendMessage(m); };
}

// The order matters: the COM interfaces have to be released before CoUninitialize ends COM for the
// thread.
CDialogPlayerList::~CDialogPlayerList()
{
    periodic_.Release();
    refresh_.Release();
    for (HIMAGELIST* l : {&pingImages_, &spacerImages_})
        if (*l) ImageList_Destroy(*l);
    if (config_) config_->Release();
    if (appInfo_) appInfo_->Release();
    CoUninitialize();
}

std::string CDialogPlayerList::Text(const char* key) const
{
    return S(GetTranslator(mirrendel::ResourceModule())->Lookup(key));
}

// The text is passed as an argument to "%s", not as the format, so a percent sign in a player's
// name is printed as it is.
void CDialogPlayerList::Journal(const std::string& line) const
{
    // The journal keeps nothing on this platform; the debugger channel shows the line.
    CJournal::GlobalLog("%s", line.c_str());
    OutputDebugStringA((line + "\n").c_str());
}

void CDialogPlayerList::Send(const CMessage& message)
{
    if (send_) send_(message);
}

bool CDialogPlayerList::IsUser(const std::string& name) const { return Same(name, userName_); }

// The base call comes first because the list control must exist before it is attached.
// SetAvailable comes last: it needs the attached list and the spacer images, and it puts up the
// text page that stays until a join succeeds.
BOOL CDialogPlayerList::OnInitDialog()
{
    VoDialog::OnInitDialog();
    list_.Attach(GetDlgItem(m_hWnd, IDC_PLAYER_LIST));
    // From here on network messages come to this window; OnDestroy has to detach it again.
    observer_.AttachToSubject(TqNetInstance(), m_hWnd);
    // Pingers: without the component (or a sink) that pinger is absent.
    periodic_.Create(mirrendel::CPinger::Kind::Rounds, m_hWnd);
    refresh_.Create(mirrendel::CPinger::Kind::Single, m_hWnd);
    // SetPingCell relies on positions in this list: 11 is the user himself, 12 not measured, 13 no
    // address, and PingBar picks the picture for a measured time.
    pingImages_ = ImageList_Create(21, 10, ILC_COLOR24 | ILC_MASK, 12, 1);
    spacerImages_ = ImageList_Create(2, 10, ILC_COLOR24 | ILC_MASK, 1, 0);
    {
        // The spacer (bitmap 243): a transparent column that gives the rows
        // their height when no ping images are shown.
        MemoryCanvas canvas(2, 10, 0xFFFF00FFu);
        if (HBITMAP spacer = CreateBitmapFromCanvas(canvas)) {
            // The canvas is filled with the mask colour, so the whole image becomes transparent.
            // The image list copies the bitmap, which is why it is deleted right after.
            ImageList_AddMasked(spacerImages_, spacer, kNoColour);
            DeleteObject(spacer);
        }
    }
    // Needs pingImages_ to exist already, since it fills that list.
    LoadSkin();
    ReadProfile();
    AddAnchor(static_cast<UINT>(IDC_PLAYER_LIST), POINT{0, 0}, POINT{100, 100});
    headers_[0] = Text("DialogPlayerList.Header.Ping");
    headers_[1] = Text("DialogPlayerList.Header.Player");
    headers_[2] = Text("DialogPlayerList.Header.Room");
    headers_[3] = Text("DialogPlayerList.Header.Status");
    masterText_ = Text("DialogPlayerList.General.Master");
    list_.SetExtendedStyle(LVS_EX_INFOTIP, LVS_EX_INFOTIP);
    // Runs for the life of the window and refreshes the player count in the header every two
    // seconds.
    SetTimer(m_hWnd, kHeaderTimer, 2000, nullptr);
    SetAvailable(false);
    return TRUE;
}

// The profile is saved while the list still exists, because the column widths are read from the
// control. Pinging is stopped before the pingers are released.
void CDialogPlayerList::OnDestroy()
{
    KillTimer(m_hWnd, kHeaderTimer);
    if (autoSortTimer_) KillTimer(m_hWnd, kSortTimer);
    autoSortTimer_ = 0;
    SaveProfile();
    observer_.DetachFromSubject(TqNetInstance());
    StopPinging();
    periodic_.Release();
    refresh_.Release();
    // Done after both pingers are released, so that results they posted up to that moment are
    // covered as well.
    mirrendel::DropQueuedPingResults(m_hWnd);
    VoDialog::OnDestroy();
}

// Runs at start and again from ResetList, so it has to be repeatable. A missing picture or skin
// element leaves the present images or colours as they are.
void CDialogPlayerList::LoadSkin()
{
    PictrelBroker* broker = GetImgBroker();
    if (Pictrel* picture = broker ? broker->GetImage("pings.bmp") : nullptr) {
        if (HBITMAP bitmap = picture->CreateBitmap()) {
            // Index -1 removes all images. Without this a second load would append behind the old
            // strip and the fixed positions 11 to 13 would go on showing the old pictures.
            ImageList_Remove(pingImages_, -1);
            // The strip is cut into images 21 pixels wide, the width given when the list was
            // created.
            ImageList_AddMasked(pingImages_, bitmap, kNoColour);
            DeleteObject(bitmap);
        }
        broker->ReleaseImage(picture);
    }
    CXMLControl* skin = GetXMLParser(mirrendel::ResourceModule());
    if (!skin) return;
    skin->SetCtrlType(CXMLControl::kList);
    skin->InitControl(IDC_PLAYER_LIST);
    if (skin->GetElement("private.text_color_busy")) busyColour_ = mirrendel::SkinColour(skin->GetRGBColor("private.text_color_busy"));
    if (skin->GetElement("private.text_color_obra"))
        serviceColour_ = mirrendel::SkinColour(skin->GetRGBColor("private.text_color_obra"));
}

namespace playerlist_detail {
std::string ProfileFileOf(ICoAppInfo* app)
{
    return app ? mirrendel::AppText(app, &ICoAppInfo::GetCurrentUserConfigFile) : std::string();
}
} // namespace playerlist_detail

// Fills the column widths and the sort settings. A width of 0 means "use the default" when
// SetAvailable builds the columns, and an unreadable width becomes 0 too.
void CDialogPlayerList::ReadProfile()
{
    if (!config_) return;
    const std::string file = ProfileFileOf(appInfo_);
    const char* keys[3] = {"PLHeaderWidthPing", "PLHeaderWidthName", "PLHeaderWidthGame"};
    bool corrupt = false;
    for (int i = 0; i < 3; ++i) {
        LONG v = 0;
        if (FAILED(mirrendel::ReadConfigLong(config_, file, "Profile", keys[i], v))) v = 0;
        widths_[i] = static_cast<int>(v);
        // The accepted range is 0 to 500. Stored widths 30, 501 and 80 therefore end as 0, 0 and
        // 0.
        if (v > 500 || v < 0) corrupt = true;
    }
    // One corrupt width and the three are not to be trusted.
    if (corrupt) std::fill(std::begin(widths_), std::end(widths_), 0);
    // Any failed read gives the fallback. For this one error code the fallback is also written to
    // the profile, so the key is there at the next read.
    auto readOrWrite = [&](const char* key, LONG fallback) {
        LONG v = fallback;
        const HRESULT hr = mirrendel::ReadConfigLong(config_, file, "Profile", key, v);
        if (hr == static_cast<HRESULT>(0x80040809)) mirrendel::WriteConfigLong(config_, file, "Profile", key, fallback);
        return FAILED(hr) ? fallback : v;
    };
    ascending_ = readOrWrite("PLColumnSortOrderAscending", 1) != 0;
    sortColumn_ = static_cast<int>(readOrWrite("PLColumnSorted", 0));
}

// Saves only while the real columns are shown. On the text page the list has a single wide column,
// and its width would overwrite the user's settings.
void CDialogPlayerList::SaveProfile()
{
    if (!config_ || !m_hWnd || !IsWindowEnabled(m_hWnd) || available_ != 1) return;
    const std::string file = ProfileFileOf(appInfo_);
    const char* keys[3] = {"PLHeaderWidthPing", "PLHeaderWidthName", "PLHeaderWidthGame"};
    for (int i = 0; i < 3; ++i) {
        widths_[i] = static_cast<int>(list_.Send(LVM_GETCOLUMNWIDTH, static_cast<WPARAM>(i)));
        mirrendel::WriteConfigLong(config_, file, "Profile", keys[i], widths_[i]);
    }
    mirrendel::WriteConfigLong(config_, file, "Profile", "PLColumnSorted", sortColumn_);
    mirrendel::WriteConfigLong(config_, file, "Profile", "PLColumnSortOrderAscending", ascending_ ? 1 : 0);
}

// --- Settings from the lobby window ------------------------------------------------

void CDialogPlayerList::ApplyConnectionFlags(int flags)
{
    // Bit 1 and bit 2 also decide in OnCommand which kick message is sent. Without bit 2 the pings
    // stop, but the list stays; only a value of 0 takes the list away.
    connectionFlags_ = flags;
    if (!(flags & 2)) StopPinging();
    if (flags == 0) SetAvailable(false);
}

void CDialogPlayerList::SetShowBusyPlayers(bool show)
{
    const bool changed = show != showBusy_;
    showBusy_ = show;
    // The room view does not filter busy players, so only the lobby view has to be rebuilt.
    // SetRoomMode then refills the rows and also restarts the pings, which gives newly shown
    // players a measurement.
    if (changed && available_ != 0 && connectionFlags_ != 0 && !roomView_) {
        roomView_ = true; // SetRoomMode acts on a change only
        SetRoomMode(false);
    }
}

void CDialogPlayerList::AttachImages()
{
    // With digits the ping pictures are not used, and the spacer keeps the row height the same.
    list_.SetImageList(digitPing_ ? spacerImages_ : pingImages_, LVSIL_SMALL);
}

// The rows are rebuilt because a ping cell holds either a picture or a text, and old cells would
// keep the former kind. While the list is not available the flag is enough, as SetAvailable
// attaches the images later.
void CDialogPlayerList::SetDigitPing(bool digits)
{
    const bool changed = digits != digitPing_;
    digitPing_ = digits;
    if (changed && available_ != 0 && connectionFlags_ != 0 && list_.GetSafeHwnd()) {
        AttachImages();
        FillRows();
    }
}

// A nonzero autoSortTimer_ means the timer is running, which keeps a second call from starting it
// again. Without a list only the wish is stored, and AddPlayer starts the timer once the members
// have arrived.
void CDialogPlayerList::SetAutoSort(bool on)
{
    autoSort_ = on;
    if (!list_.GetSafeHwnd()) return;
    if (!on) {
        KillTimer(m_hWnd, kSortTimer);
        autoSortTimer_ = 0;
    } else if (!autoSortTimer_) {
        autoSortTimer_ = SetTimer(m_hWnd, kSortTimer, 5000, nullptr);
    }
}

// Forgets the lobby, the room and all players, and returns to the text page. The rows themselves
// go in SetAvailable.
void CDialogPlayerList::ResetList()
{
    lobbyId_ = roomId_ = menuGroupId_ = 0;
    roomView_ = false;
    sortColumn_ = -1;
    masterName_.clear();
    lobby_.clear();
    room_table_.clear();
    groups_.clear();
    chat_.clear();
    StopPinging();
    LoadSkin();
    // Has to come before SetAvailable(false), which removes the columns whose widths are saved
    // here.
    SaveProfile();
    SetAvailable(false);
}

// --- Rows ------------------------------------------------------------------------

int CDialogPlayerList::RowOf(const std::string& name) const
{
    // Looks up the row's number by name and then asks the control for the row holding it. A row
    // index must not be kept, since sorting or deleting changes it. Returns -1 when the player has
    // no row.
    auto it = rowValues_.find(Lower(name));
    if (it == rowValues_.end() || !list_.GetSafeHwnd()) return -1;
    LVFINDINFOA find{};
    // The search goes by the stored number, not by the cell text, because the text is cleaned and
    // cut and may be the same for two players.
    find.flags = LVFI_PARAM;
    find.lParam = it->second;
    return static_cast<int>(list_.Send(LVM_FINDITEMA, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&find)));
}

std::string CDialogPlayerList::RowText(int row, int column) const { return S(list_.GetItemText(row, column)); }

// Returns -1 when the control can't deliver the item.
int CDialogPlayerList::RowImage(int row) const
{
    LVITEMA item{};
    item.mask = LVIF_IMAGE;
    item.iItem = row;
    item.iImage = -1;
    if (!list_.Send(LVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&item))) return -1;
    return item.iImage;
}

// The caller has to make sure that the name has no row yet: a second row would take over the key
// in rowValues_ and the first could not be found again.
int CDialogPlayerList::AppendRow(const std::string& name, int ping)
{
    const std::string key = Lower(name);
    // The counter is not reset when rows are deleted, so a number left over from a deleted row
    // does not match a new one.
    LPARAM value = nextRowValue_++;
    rowValues_[key] = value;
    // The full name is kept here for lookups and messages, while the cell shows only the cleaned
    // form of at most 64 bytes.
    rowNames_[value] = name;
    const int row = list_.InsertItem(list_.GetItemCount(), "", value);
    SetPingCell(row, ping, name);
    list_.SetItemText(row, 1, mirrendel::CleanText(name, kNameLimit).c_str());
    return row;
}

void CDialogPlayerList::DeleteRow(const std::string& name)
{
    const int row = RowOf(name);
    if (row < 0) return;
    // The number must be read before the item is deleted; afterwards this index belongs to the
    // next row.
    const LPARAM value = list_.GetItemData(row);
    list_.DeleteItem(row);
    rowValues_.erase(Lower(name));
    rowNames_.erase(value);
    hiddenRows_.erase(value);
}

// Empties the display only. The player tables stay, and FillRows can build the rows again from
// them.
void CDialogPlayerList::DeleteAllRows()
{
    if (list_.GetSafeHwnd()) list_.DeleteAllItems();
    rowValues_.clear();
    rowNames_.clear();
    hiddenRows_.clear();
}

// A negative row is accepted, so callers can pass the result of RowOf without a test. The user's
// own row is decided first and shows its mark whatever the ping value is.
void CDialogPlayerList::SetPingCell(int row, int ping, const std::string& name)
{
    if (row < 0) return;
    if (digitPing_) {
        std::string text;
        if (IsUser(name)) text = "*";
        else if (ping == kNotMeasured) text = "   ";
        else if (ping == -1) text = "N/A";
        else text = std::to_string(std::max(1, ping)); // as the room window: a measured 0 reads 1
        list_.SetItemText(row, 0, text.c_str());
        return;
    }
    int image;
    if (IsUser(name)) image = 11;
    else if (ping == kNotMeasured) image = 12;
    else if (ping == -1) image = 13;
    else image = mirrendel::PingBar(ping);
    LVITEMA item{};
    item.mask = LVIF_IMAGE;
    item.iItem = row;
    item.iImage = image;
    list_.Send(LVM_SETITEMA, 0, reinterpret_cast<LPARAM>(&item));
}

void CDialogPlayerList::SetHeader(int column, const std::string& text)
{
    LVCOLUMNA col{};
    col.mask = LVCF_TEXT;
    // The control only reads the text for this message, so casting away const does not lead to a
    // write.
    col.pszText = const_cast<char*>(text.c_str());
    list_.Send(LVM_SETCOLUMNA, static_cast<WPARAM>(column), reinterpret_cast<LPARAM>(&col));
}

// Rebuilds all rows from the table of the current view. Redrawing is switched off meanwhile and
// must be switched on again at the end, or the list would stay frozen.
void CDialogPlayerList::FillRows()
{
    if (!list_.GetSafeHwnd()) return;
    list_.Send(WM_SETREDRAW, FALSE);
    DeleteAllRows();
    if (roomView_) {
        for (const auto& [name, e] : room_table_) {
            const int row = AppendRow(name, e.ping);
            if (e.master) list_.SetItemText(row, 2, masterText_.c_str());
        }
    } else {
        for (const auto& [name, e] : lobby_) {
            // An id not yet known, 0 included, gets an empty entry here, so the player's room cell
            // stays empty.
            PlayerListGroup& g = groups_[e.groupId];
            // Skipped players remain in lobby_ and come back with the next fill after showBusy_ is
            // set or their group stops running.
            if (!showBusy_ && (g.stateFlags & kStateRunning)) continue;
            const int row = AppendRow(name, e.ping);
            list_.SetItemText(row, 2, mirrendel::CleanText(g.name, kNameLimit).c_str());
        }
    }
    // The tables deliver their own key order; this restores the order the user chose.
    SortByColumn(sortColumn_);
    // The third column changes its meaning with the view: the master mark in a room, the room's
    // name in a lobby.
    SetHeader(2, roomView_ ? headers_[3] : headers_[2]);
    list_.Send(WM_SETREDRAW, TRUE);
}

// Does nothing when the view is already the wanted one, so callers that need fresh rows must
// delete or refill them on their own. A real change drops the pending pings of the old view and
// starts a round for the new one after a second.
void CDialogPlayerList::SetRoomMode(bool room)
{
    if (room == roomView_) return;
    roomView_ = room;
    FillRows();
    StopPinging();
    StartPingTimer(1000);
}

// Rebuilds the columns, and only on a change of state. All rows are dropped and not refilled from
// the tables, so members have to be added after the switch, as happens when a group's member list
// follows OnGroupInfo.
void CDialogPlayerList::SetAvailable(bool on)
{
    const int state = on ? 1 : 0;
    if (state == available_ || !list_.GetSafeHwnd()) return;
    available_ = state;
    DeleteAllRows();
    list_.RemoveAllColumns();
    if (on) {
        EnableWindow(m_hWnd, TRUE);
        AttachImages();
        list_.SetListCtrlStyle(0, LVS_NOCOLUMNHEADER);
        list_.SetExtendedStyle(LVS_EX_SUBITEMIMAGES | LVS_EX_FULLROWSELECT, LVS_EX_SUBITEMIMAGES | LVS_EX_FULLROWSELECT);
        list_.InsertColumn(0, headers_[0].c_str(), 30);
        list_.InsertColumn(1, headers_[1].c_str(), 80);
        list_.InsertColumn(2, headers_[2].c_str(), 80);
        // A stored width of 0 picks the default: the header's own width here, 80 for the name. For
        // the last column this constant makes it fill the rest of the list.
        list_.Send(LVM_SETCOLUMNWIDTH, 0, widths_[0] ? widths_[0] : LVSCW_AUTOSIZE_USEHEADER);
        list_.Send(LVM_SETCOLUMNWIDTH, 1, widths_[1] ? widths_[1] : 80);
        list_.Send(LVM_SETCOLUMNWIDTH, 2, widths_[2] ? widths_[2] : LVSCW_AUTOSIZE_USEHEADER);
    } else {
        // The not-available lines: one column without a header, as plain text.
        list_.SetImageList(spacerImages_, LVSIL_SMALL);
        list_.SetListCtrlStyle(LVS_NOCOLUMNHEADER);
        RECT c{};
        GetClientRect(list_.GetSafeHwnd(), &c);
        // The lower bound of 100 keeps the text visible when the client area has no width yet.
        list_.InsertColumn(0, "", std::max<int>(c.right, 100));
        static const char* const kLines[7] = {
            "DialogPlayerList.General.NotAvailable1", "DialogPlayerList.General.NotAvailable2",
            "DialogPlayerList.General.NotAvailable3", "DialogPlayerList.General.NotAvailable4",
            "DialogPlayerList.General.NotAvailable5", "DialogPlayerList.General.NotAvailable6",
            "DialogPlayerList.General.NotAvailable7"};
        for (int i = 0; i < 7; ++i) list_.InsertItem(i, Text(kLines[i]).c_str(), 0);
        // CustomDraw and SaveProfile take the disabled window as the sign that no player rows are
        // shown.
        EnableWindow(m_hWnd, FALSE);
    }
}

// --- Network messages ------------------------------------------------------------

void CDialogPlayerList::OnObserverUpdate(int type, CMessage* message)
{
    // Takes ownership at once, so the message is freed on every way out, also for types that are
    // not handled.
    std::unique_ptr<CMessage> owned(message);
    const char* name = nullptr;
    for (const JournalName& n : kJournalNames)
        if (n.type == type) name = n.name;
    if (!name || !message) return;
    Journal(std::string("CDialogPlayerList::") + name);
    CMessage* m = message;
    switch (type) {
    // While the login sleeps no pings go out; the wake-up repaints and begins a new round after a
    // second.
    case MSGTYP_TqNET_OUT_LOGINSLEEP: StopPinging(); break;
    case MSGTYP_TqNET_OUT_LOGINWAKEUP:
        InvalidateRect(m_hWnd, nullptr, TRUE);
        StartPingTimer(1000);
        break;
    case MSGTYP_TqNET_IN_SESSIONCREATESESSION:
        if (auto* c = As<CMessageTqNetInSessionCreateSession>(m))
            OnGroupCreated(true, c->GetResult(), c->GetGroupId(), S(c->GetGroup()));
        break;
    case MSGTYP_TqNET_IN_CREATEROOM:
        if (auto* c = As<CMessageTqNetInCreateRoom>(m)) OnGroupCreated(false, c->GetResult(), c->GetGroupId(), S(c->GetRoom()));
        break;
    case MSGTYP_TqNET_IN_SESSIONGROUPINFO:
        if (auto* g = As<CMessageTqNetInSessionGroupInfo>(m))
            OnGroupInfo(true, g->GetGroupId(), g->GetParentGroupId(), S(g->GetGame()), S(g->GetMaster()),
                        static_cast<int>(g->GetNbPlayers()), static_cast<int>(g->GetConfig()), S(g->GetIPAddress()),
                        S(g->GetAltIPAddress()));
        break;
    case MSGTYP_TqNET_IN_LOBBYINFO:
        if (auto* g = As<CMessageTqNetInLobbyInfo>(m))
            OnGroupInfo(false, g->GetGroupId(), g->GetParentGroupId(), S(g->GetGame()), S(g->GetMaster()), 0,
                        static_cast<int>(g->GetConfig()), "", "");
        break;
    case MSGTYP_TqNET_IN_ROOMINFO:
        if (auto* g = As<CMessageTqNetInRoomInfo>(m))
            OnGroupInfo(false, g->GetGroupId(), g->GetParentGroupId(), S(g->GetGame()), S(g->GetMaster()),
                        static_cast<int>(g->GetNbPlayers()), static_cast<int>(g->GetConfig()), S(g->GetIPAddress()),
                        S(g->GetAltIPAddress()));
        break;
    case MSGTYP_TqNET_IN_SESSIONJOINSESSION:
        // Sessions have no lobby server, which -1 stands for.
        if (auto* j = As<CMessageTqNetInSessionJoinSession>(m)) OnJoinResult(Join::Session, j->GetResult(), j->GetGroupId(), -1);
        break;
    case MSGTYP_TqNET_IN_JOINROOMRESULT:
        if (auto* j = As<CMessageTqNetInJoinRoomResult>(m))
            OnJoinResult(Join::Room, j->GetResult(), j->GetGroupId(), j->GetLobbySrvId());
        break;
    case MSGTYP_TqNET_IN_JOINLOBBYRESULT:
        if (auto* j = As<CMessageTqNetInJoinLobbyResult>(m))
            OnJoinResult(Join::Lobby, j->GetResult(), j->GetGroupId(), j->GetLobbySrvId());
        break;
    case MSGTYP_TqNET_IN_SESSIONMASTERCHANGED:
        if (auto* c = As<CMessageTqNetInSessionMasterChanged>(m))
            OnMasterChanged(c->GetGroupId(), S(c->GetMaster()), S(c->GetIPAddress()), S(c->GetAltIPAddress()));
        break;
    case MSGTYP_TqNET_IN_MASTERCHANGED:
        if (auto* c = As<CMessageTqNetInMasterChanged>(m))
            OnMasterChanged(c->GetGroupId(), S(c->GetAlias()), S(c->GetIPAddress()), S(c->GetAltIPAddress()));
        break;
    case MSGTYP_TqNET_IN_SESSIONJOINNEW:
        if (auto* j = As<CMessageTqNetInSessionJoinNew>(m))
            OnMemberJoined(S(j->GetPlayer()), j->GetGroupId(), S(j->GetIPAddress()), S(j->GetAltIPAddress()));
        break;
    case MSGTYP_TqNET_IN_MEMBERJOINED:
        if (auto* j = As<CMessageTqNetInMemberJoined>(m))
            OnMemberJoined(S(j->GetMember()), j->GetGroupId(), S(j->GetIPAddress()), S(j->GetAltIPAddress()));
        break;
    case MSGTYP_TqNET_IN_SESSIONJOINLEAVE:
        if (auto* l = As<CMessageTqNetInSessionJoinLeave>(m)) OnMemberLeave(l->GetGroupId(), S(l->GetPlayer()));
        break;
    case MSGTYP_TqNET_IN_MEMBERLEAVE:
        if (auto* l = As<CMessageTqNetInMemberLeave>(m)) OnMemberLeave(l->GetGroupId(), S(l->GetMember()));
        break;
    case MSGTYP_TqNET_IN_SESSIONNEWSESSION:
        if (auto* g = As<CMessageTqNetInSessionNewSession>(m))
            OnNewGroup(7, g->GetGroupId(), g->GetParentGroupId(), S(g->GetGame()), S(g->GetGroup()), S(g->GetMaster()),
                       static_cast<int>(g->GetConfig()), S(g->GetIPAddress()), S(g->GetAltIPAddress()));
        break;
    case MSGTYP_TqNET_IN_NEWROOM:
        if (auto* g = As<CMessageTqNetInNewRoom>(m))
            OnNewGroup(16, g->GetGroupId(), g->GetParentGroupId(), S(g->GetGame()), S(g->GetGroupName()), S(g->GetMaster()),
                       static_cast<int>(g->GetConfig()), S(g->GetIPAddress()), S(g->GetAltIPAddress()));
        break;
    case MSGTYP_TqNET_IN_NEWLOBBY:
        if (auto* g = As<CMessageTqNetInNewLobby>(m))
            OnNewGroup(8, g->GetGroupId(), g->GetParentGroupId(), S(g->GetGame()), S(g->GetGroupName()), S(g->GetMaster()),
                       static_cast<int>(g->GetConfig()), "", "");
        break;
    case MSGTYP_TqNET_IN_SESSIONUPDATESTATE:
        if (auto* u = As<CMessageTqNetInSessionUpdateState>(m)) OnGroupStateChanged(u->GetGroupId(), static_cast<int>(u->GetState()));
        break;
    case MSGTYP_TqNET_IN_GROUPCONFIGUPDATE:
        if (auto* u = As<CMessageTqNetInGroupConfigUpdate>(m)) OnGroupStateChanged(u->GetGroupId(), static_cast<int>(u->GetFlags()));
        break;
    case MSGTYP_TqNET_IN_SESSIONREMOVESESSION:
        if (auto* r = As<CMessageTqNetInSessionRemoveSession>(m)) OnGroupRemoved(r->GetGroupId());
        break;
    case MSGTYP_TqNET_IN_GROUPREMOVE:
        if (auto* r = As<CMessageTqNetInGroupRemove>(m)) OnGroupRemoved(r->GetGroupId());
        break;
    case MSGTYP_TqNET_IN_SESSIONUPDATEPLAYERPING:
        if (auto* p = As<CMessageTqNetInSessionUpdatePlayerPing>(m)) OnPlayerPing(p->GetGroupId(), S(p->GetPlayer()), p->GetRealPing());
        break;
    case MSGTYP_TqNET_IN_UPDATEPLAYERPING:
        if (auto* p = As<CMessageTqNetInUpdatePlayerPing>(m)) OnPlayerPing(p->GetGroupId(), S(p->GetAlias()), p->GetPing());
        break;
    default: break;
    }
}

void CDialogPlayerList::OnNewGroup(long kind, long id, long parent, const std::string& game, const std::string& name,
                                   const std::string& master, int config, const std::string& address,
                                   const std::string& alternate)
{
    // Only sessions (4) and rooms (16) can be named in a player's room cell. Lobbies and folders
    // are left out of groups_.
    const uint32_t type = GroupTypeOf(kind, parent, game);
    if (type != 4 && type != 16) return;
    // When the announcement is for the room already joined, its master has to be known before the
    // members arrive.
    if (id == roomId_) masterName_ = master;
    groups_[id] = PlayerListGroup{name, config, AddressOf(address), AddressOf(alternate)};
}

// Players may still hold the removed id; the ping and drawing code looks it up with find and
// treats a missing group as not running.
void CDialogPlayerList::OnGroupRemoved(long id) { groups_.erase(id); }

void CDialogPlayerList::OnJoinResult(Join kind, int result, long id, long lobbyServer)
{
    // Set on a failed join as well; a later kick in a room sends this id along.
    lobbyServerId_ = kind == Join::Session ? -1 : lobbyServer;
    if (result == kJoinFailed) return;
    GetStatusPopupManager()->Close();
    switch (kind) {
    case Join::Session:
        // It is not yet known whether the joined session is a room or a lobby. The id is kept as
        // the lobby for now, and OnGroupInfo sorts it out from the group's type. A session the
        // user created is already in roomId_ and is left alone.
        if (id != roomId_) lobbyId_ = id;
        return;
    case Join::Room:
        roomId_ = id;
        SetRoomMode(true);
        break;
    case Join::Lobby:
        lobbyId_ = id;
        // SetRoomMode returns early when the lobby view is already on, and the rows of the former
        // lobby would then stay.
        DeleteAllRows();
        SetRoomMode(false);
        break;
    }
    // A room joined without a known lobby keeps the text page.
    SetAvailable(lobbyId_ != 0);
}

void CDialogPlayerList::OnGroupInfo(bool sessionService, long id, long parent, const std::string& game,
                                    const std::string& master, int players, int config, const std::string& address,
                                    const std::string& alternate)
{
    // The number of members AddPlayer waits for before the list counts as complete.
    expected_ = players;
    if (auto it = groups_.find(id); it != groups_.end()) {
        it->second.stateFlags = config;
        it->second.address = AddressOf(address);
        it->second.alternate = AddressOf(alternate);
    }
    // Only session service groups the user is in go on from here; for lobbies and rooms the join
    // result has already set the view.
    if (!sessionService || (id != roomId_ && id != lobbyId_)) return;
    const uint32_t type = GroupTypeOf(7, parent, game);
    if (RoomOrSession(type)) {
        roomId_ = id;
        // Corrects the guess made by OnJoinResult. After joining session 42 both lobbyId_ and id
        // are 42; with parent 7 the result is roomId_ 42 and lobbyId_ 7.
        if (lobbyId_ == id) lobbyId_ = parent;
        masterName_ = master;
        SetRoomMode(true);
    } else {
        DeleteAllRows();
        SetRoomMode(false);
    }
    // Starts counting the members that follow. While filling_ is set, pings sent by the service
    // are ignored.
    received_ = 0;
    filling_ = true;
    SetAvailable(lobbyId_ != 0);
}

void CDialogPlayerList::OnMemberJoined(const std::string& name, long group, const std::string& address,
                                       const std::string& alternate)
{
    // Three cases follow: the member entered the user's room, the user's lobby, or some other
    // group while being known in the lobby. In the last case only his group, addresses and room
    // cell change.
    long a = AddressOf(address), alt = AddressOf(alternate);
    char line[512];
    std::snprintf(line, sizeof line, "CDialogPlayerList::TqNetSessionJoinNew: GroupId %ld, csMember %s, IP %s", group,
                  mirrendel::CleanText(name, kNameLimit).c_str(), Dotted(a).c_str());
    Journal(line);
    // An id of 0 means "no room", so a message with group 0 must not match it. The same test
    // guards the lobby.
    if (group == roomId_ && roomId_ != 0) {
        const bool master = Same(name, masterName_);
        if (IsUser(name) && !master) {
            // The user's own row shows the room's address, not his own.
            const PlayerListGroup& g = groups_[roomId_];
            a = g.address;
            alt = g.alternate;
        }
        AddPlayer(name, group, a, alt);
        // Must follow AddPlayer, because SetMaster marks an entry that has to be in room_table_
        // already.
        if (master) SetMaster(group, masterName_, a, alt);
        // In a room only the master is measured, the same choice PingRound makes.
        if (!IsUser(name) && master) PingPlayer(periodic_, a, alt, name);
    } else if (group == lobbyId_ && lobbyId_ != 0) {
        AddPlayer(name, group, a, alt);
        if (!IsUser(name)) PingPlayer(periodic_, a, alt, name);
    } else if (auto it = lobby_.find(name); it != lobby_.end()) {
        it->second.groupId = group;
        it->second.address = a;
        it->second.alternate = alt;
        const int row = RowOf(name);
        if (row >= 0) {
            auto g = groups_.find(group);
            list_.SetItemText(row, 2, g == groups_.end() ? "" : mirrendel::CleanText(g->second.name, kNameLimit).c_str());
        }
    }
    // True means that chat is allowed. An existing entry is kept, so a blocked player who joins
    // another group stays blocked.
    chat_.emplace(name, true);
}

// Puts the member in the table of his group and gives him a row if that table is on screen.
// Entries already present are not overwritten. A group other than the user's room or lobby is
// ignored.
void CDialogPlayerList::AddPlayer(const std::string& name, long group, long address, long alternate)
{
    bool wanted = false;
    if (group == roomId_ && roomId_ != 0) {
        if (auto it = lobby_.find(name); it != lobby_.end()) it->second.groupId = group;
        room_table_.emplace(name, PlayerListEntry{kNotMeasured, roomId_, false, address, alternate});
        wanted = roomView_;
    } else if (group == lobbyId_ && lobbyId_ != 0) {
        lobby_.emplace(name, PlayerListEntry{kNotMeasured, 0, false, address, alternate});
        wanted = !roomView_;
    } else {
        return;
    }
    if (filling_) {
        ++received_;
        // With 3 expected members the third call ends the filling; with 0 expected the first one
        // does.
        if (received_ >= expected_) {
            filling_ = false;
            expected_ = 0;
            // Asks the pinger to report when its hosts are done. That report leads WindowProc to
            // set the timer for the next round.
            if (periodic_) periodic_.get()->SetNotifyWhenEmpty();
            SortByColumn(sortColumn_);
            if (autoSort_ && !autoSortTimer_) autoSortTimer_ = SetTimer(m_hWnd, kSortTimer, 5000, nullptr);
        }
    }
    // The check for an existing row prevents a duplicate when the same member is announced twice.
    if (wanted && list_.GetSafeHwnd() && available_ == 1 && RowOf(name) < 0) AppendRow(name, kNotMeasured);
}

void CDialogPlayerList::OnMemberLeave(long group, const std::string& name)
{
    // Whatever group was left, the player is now in none as far as the lobby list is concerned,
    // and his room cell is emptied.
    if (auto it = lobby_.find(name); it != lobby_.end()) {
        it->second.groupId = 0;
        const int row = RowOf(name);
        if (row >= 0 && !roomView_) list_.SetItemText(row, 2, "");
    }
    // The rest applies only to the user's own room or lobby.
    if ((group != roomId_ || roomId_ == 0) && (group != lobbyId_ || lobbyId_ == 0)) return;
    if (!IsUser(name)) {
        RemovePlayer(name, group);
        chat_.erase(name);
        return;
    }
    // The user himself left: back to the lobby view, with all room data dropped. lobby_ is kept
    // and supplies the rows.
    SetRoomMode(false);
    roomId_ = 0;
    room_table_.clear();
    masterName_.clear();
}

void CDialogPlayerList::RemovePlayer(const std::string& name, long group)
{
    if (group == roomId_) room_table_.erase(name);
    else if (group == lobbyId_) lobby_.erase(name);
    DeleteRow(name);
}

// The creator is the master, so his own address is entered as the group's. A session opens the
// room view at once; for a room roomId_ is set later by its join result.
void CDialogPlayerList::OnGroupCreated(bool session, int result, long id, const std::string& name)
{
    if (result == kJoinFailed) return;
    const std::string real = appInfo_ ? mirrendel::AppText(appInfo_, &ICoAppInfo::GetCurrentRealIP) : std::string();
    groups_[id] = PlayerListGroup{name, 0, AddressOf(real), 0};
    masterName_ = userName_;
    if (session) {
        roomId_ = id;
        SetRoomMode(true);
    }
}

void CDialogPlayerList::OnMasterChanged(long group, const std::string& master, const std::string& address,
                                        const std::string& alternate)
{
    masterName_ = master;
    if (group == roomId_) SetMaster(group, master, AddressOf(address), AddressOf(alternate));
}

// Moves the master mark to one member and takes it from the previous one. The tables are updated
// in either view, the cells only in the room view.
void CDialogPlayerList::SetMaster(long group, const std::string& name, long address, long alternate)
{
    std::string old;
    for (auto& [member, e] : room_table_)
        if (e.master) {
            old = member;
            e.master = false;
            break;
        }
    if (auto it = room_table_.find(name); it != room_table_.end()) {
        it->second.master = true;
        // For an unknown group the entry keeps the addresses it was added with.
        if (groups_.count(group)) {
            it->second.address = address;
            it->second.alternate = alternate;
        }
    }
    if (!roomView_) return;
    const int row = RowOf(name);
    if (row >= 0) list_.SetItemText(row, 2, masterText_.c_str());
    // When the same master is announced again, clearing the old cell would erase the text written
    // just above.
    if (!old.empty() && !Same(old, name)) {
        const int was = RowOf(old);
        if (was >= 0) list_.SetItemText(was, 2, "");
    }
}

// The repaint does more than refresh the picture: CustomDraw reads the new flags and then colours
// the rows of busy players or marks them for removal.
void CDialogPlayerList::OnGroupStateChanged(long group, int flags)
{
    if (auto it = groups_.find(group); it != groups_.end()) it->second.stateFlags = flags;
    if (list_.GetSafeHwnd()) {
        InvalidateRect(list_.GetSafeHwnd(), nullptr, TRUE);
        UpdateWindow(list_.GetSafeHwnd());
    }
}

void CDialogPlayerList::OnPlayerPing(long group, const std::string& name, unsigned ping)
{
    // While a group's member list arrives the service's pings are not yet ours to show.
    if (filling_) return;
    if ((group != roomId_ || roomId_ == 0) && (group != lobbyId_ || lobbyId_ == 0)) return;
    UpdatePing(group, name, ping);
}

// The caller has checked that the group is the user's room or lobby, so anything that isn't the
// room is the lobby. The table is updated in both cases, the cell only when that table is shown.
void CDialogPlayerList::UpdatePing(long group, const std::string& name, unsigned ping)
{
    // Only the low 16 bits count, and 999 or more means not measured: 120 stays 120, while 999 and
    // 65535 both become kNotMeasured.
    const int value = static_cast<uint16_t>(ping) < 999 ? static_cast<int>(static_cast<uint16_t>(ping)) : kNotMeasured;
    char line[256];
    const std::string shown = mirrendel::CleanText(name, kNameLimit);
    bool inView = false;
    if (group == roomId_) {
        auto it = room_table_.find(name);
        if (it == room_table_.end()) return;
        it->second.ping = value;
        std::snprintf(line, sizeof line, "CDialogPlayerList::UpdatePing(ROOM). Player: %s, Ping: %d", shown.c_str(), value);
        inView = roomView_;
    } else {
        auto it = lobby_.find(name);
        if (it == lobby_.end()) return;
        it->second.ping = value;
        std::snprintf(line, sizeof line, "CDialogPlayerList::UpdatePing(LOBBY). Player: %s, Ping: %d", shown.c_str(), value);
        inView = !roomView_;
    }
    Journal(line);
    if (inView) SetPingCell(RowOf(name), value, name);
}

// --- Pings -----------------------------------------------------------------------

void CDialogPlayerList::PingPlayer(mirrendel::CPinger& pinger, long address, long alternate, const std::string& name)
{
    // The result comes later through WM_APP_PING_RESULT and is matched by name. The alternate
    // address is used only when the first is 0; with neither, the cell shows "N/A" or its picture
    // and nothing is sent.
    if (!pinger) return;
    if (address) pinger.AddHost(Dotted(address), name);
    else if (alternate) pinger.AddHost(Dotted(alternate), name);
    else SetPingCell(RowOf(name), -1, name);
}

// A player can be in both tables, so both are updated, and the cell is drawn for the one on
// screen.
void CDialogPlayerList::OnPingResult(LONG time, const std::string& name)
{
    if (time < 0 || time > mirrendel::kPingTimeout) time = kNotMeasured;
    if (auto it = room_table_.find(name); it != room_table_.end()) {
        it->second.ping = time;
        if (roomView_) SetPingCell(RowOf(name), time, name);
        // The comparison is exact because PingRound passes masterName_ itself as the name. The
        // measured ping to the master is reported to the service as the user's ping for this room.
        if (name == masterName_) Send(CMessageTqNetOutUpdatePlayerGroupPing(roomId_, static_cast<WORD>(time)));
    }
    if (auto it = lobby_.find(name); it != lobby_.end()) {
        it->second.ping = time;
        if (!roomView_) SetPingCell(RowOf(name), time, name);
    }
    char line[256];
    std::snprintf(line, sizeof line, "CDialogPlayerList::OnPingResult(). Player: %s, Ping: %d",
                  mirrendel::CleanText(name, kNameLimit).c_str(), static_cast<int>(time));
    Journal(line);
}

// Sets a fresh delay and discards one still running. OnTimer kills the timer when it fires, so
// each call leads to one round at most.
void CDialogPlayerList::StartPingTimer(UINT ms)
{
    if (!m_hWnd) return;
    KillTimer(m_hWnd, kPingTimer);
    SetTimer(m_hWnd, kPingTimer, ms, nullptr);
}

// Stops both halves of the loop: the waiting timer and the hosts already queued. One of them alone
// would bring the loop back.
void CDialogPlayerList::StopPinging()
{
    if (m_hWnd) KillTimer(m_hWnd, kPingTimer);
    if (periodic_) periodic_.get()->StopAll();
}

// Queues the hosts of one round: the master in a room, in a lobby each player except the user and
// those in a running group.
void CDialogPlayerList::PingRound()
{
    if (!periodic_) return;
    if (roomView_) {
        auto g = groups_.find(roomId_);
        if (g != groups_.end()) {
            // The user's own session: nobody to measure, and no further rounds.
            if (IsUser(masterName_)) return;
            PingPlayer(periodic_, g->second.address, g->second.alternate, masterName_);
        }
    } else {
        for (const auto& [name, e] : lobby_) {
            if (name == userName_) continue;
            auto g = groups_.find(e.groupId);
            if (g != groups_.end() && (g->second.stateFlags & kStateRunning)) continue;
            PingPlayer(periodic_, e.address, e.alternate, name);
        }
    }
    // Keeps the loop alive. When the queue is done WM_APP_PING_EMPTY arrives, the interval is
    // computed and the timer set. The early returns above skip this and so end the loop.
    periodic_.get()->SetNotifyWhenEmpty();
}

// The more entries there are, the shorter the pause: 20 give 60000 - 20000 = 40000 ms, and from 59
// on it stays at the lower bound of 1000 ms.
int CDialogPlayerList::ComputePingInterval() const
{
    const int n = static_cast<int>(roomView_ ? groups_.size() : lobby_.size());
    return std::max(1000, 60000 - 1000 * n);
}

// --- Sorting ---------------------------------------------------------------------

namespace playerlist_detail {
// A snapshot of the cells, keyed by row number. Compare works on it because the control hands over
// those numbers and not row indexes, which shift during the sort.
struct SortCall {
    CDialogPlayerList* list;
    int column;
    bool ascending;
    std::map<LPARAM, std::pair<int, std::string>> cells; // value -> (image, column text)
    std::map<LPARAM, std::string> names;
};
} // namespace playerlist_detail

// Returns a negative, zero or positive value as the list control expects.
int CDialogPlayerList::Compare(LPARAM a, LPARAM b, LPARAM data)
{
    auto* c = reinterpret_cast<SortCall*>(data);
    // The ping column is reversed by swapping the two rows, which also moves the user's own row to
    // the end. The other columns negate the result instead, so that empty texts can stay last.
    if (!c->ascending && c->column != 2 && c->column != 1) std::swap(a, b);
    const auto& [imageA, textA] = c->cells[a];
    const auto& [imageB, textB] = c->cells[b];
    const std::string& nameA = c->names[a];
    const std::string& nameB = c->names[b];
    auto byName = [&] { return strcasecmp(nameA.c_str(), nameB.c_str()); };
    switch (c->column) {
    case 0:
        if (!c->list->digitPing_) {
            if (imageA != imageB) {
                // The user's own picture comes first although its index is higher than that of the
                // bars; the rest goes by index.
                if (imageA == 11) return -1;
                if (imageB == 11) return 1;
                return imageA < imageB ? -1 : 1;
            }
            return byName();
        }
        // The order of the tests gives the user's "*" first, then the numbers, then the blanks of
        // unmeasured players, then "N/A". Equal texts are ordered by name.
        if (textA == textB) return byName();
        if (textA == "N/A") return 1;
        if (textB == "N/A") return -1;
        if (textA == "   ") return 1;
        if (textB == "   ") return -1;
        if (textA == "*") return -1;
        if (textB == "*") return 1;
        {
            // Compared as numbers, since as text "10" would come before "9".
            const long x = std::strtol(textA.c_str(), nullptr, 10), y = std::strtol(textB.c_str(), nullptr, 10);
            return x < y ? -1 : x > y ? 1 : 0;
        }
    case 1: {
        const int r = strcasecmp(textA.c_str(), textB.c_str());
        return c->ascending ? r : -r;
    }
    default: {
        if (textA.empty() && textB.empty()) return 0;
        // An empty text goes last whichever way the list is sorted.
        if (textA.empty()) return 1;
        if (textB.empty()) return -1;
        const int r = strcasecmp(textA.c_str(), textB.c_str());
        return c->ascending ? r : -r;
    }
    }
}

void CDialogPlayerList::SortByColumn(int column)
{
    // The text page is not sorted, as its lines belong in their given order and have no entries in
    // rowNames_. A column of -1, set by ResetList, means no sorting.
    if (column < 0 || column > 2 || !list_.GetSafeHwnd() || available_ != 1) return;
    // Kept so that the sort timer, FillRows and the next click on a header know the current
    // column.
    sortColumn_ = column;
    SortCall call{this, column, ascending_, {}, {}};
    const int count = list_.GetItemCount();
    for (int i = 0; i < count; ++i) {
        const LPARAM v = list_.GetItemData(i);
        call.cells[v] = {RowImage(i), RowText(i, column)};
        auto n = rowNames_.find(v);
        call.names[v] = n == rowNames_.end() ? std::string() : n->second;
    }
    // SendMessage returns only when the sort is finished, so a pointer to the local snapshot is
    // enough.
    list_.Send(LVM_SORTITEMS, reinterpret_cast<WPARAM>(&call), reinterpret_cast<LPARAM>(&CDialogPlayerList::Compare));
}

// --- The member menu ------------------------------------------------------------

std::string CDialogPlayerList::SelectedName() const
{
    // Returns the full name from rowNames_, not the shortened cell text, and an empty string
    // without a selection.
    const int row = list_.GetSafeHwnd() ? list_.GetNextItem(-1, LVNI_SELECTED) : -1;
    if (row < 0) return std::string();
    auto it = rowNames_.find(list_.GetItemData(row));
    return it == rowNames_.end() ? std::string() : it->second;
}

// Fills the menu for the selected row, or a reduced one without a selection. A result of false
// means that no menu is to be shown.
bool CDialogPlayerList::BuildContextMenu(VoMenu& menu)
{
    VoTranslator* t = GetTranslator(mirrendel::ResourceModule());
    const UINT id = roomView_ ? IDR_PLAYERS_ROOM_MENU : IDR_PLAYERS_LOBBY_MENU;
    if (!menu.LoadODMenu(id, "DialogLobby.PlayersMenu", t->GetLanguage())) return false;
    const HMENU m = menu.GetSafeHmenu();
    const int row = list_.GetSafeHwnd() ? list_.GetNextItem(-1, LVNI_SELECTED) : -1;
    if (row < 0) {
        if (connectionFlags_ & 1) return false;
        menu.RemoveMenu(roomView_ ? ID_PLAYERS_KICK : ID_PLAYERS_JOIN, MF_BYCOMMAND);
        menu.RemoveMenu(ID_PLAYERS_TITLE_FRIENDS, MF_BYCOMMAND);
        return true;
    }
    const std::string name = SelectedName();
    if (roomView_) {
        const bool userIsMaster = IsUser(masterName_);
        // Only the master can kick, and only another member than the user can be measured, which
        // in a room is the master alone.
        if (!userIsMaster) EnableMenuItem(m, ID_PLAYERS_KICK, MF_BYCOMMAND | MF_GRAYED);
        if (userIsMaster || !Same(name, masterName_)) EnableMenuItem(m, ID_PLAYERS_REFRESH_PING, MF_BYCOMMAND | MF_GRAYED);
    } else {
        // Remembered for the join command, which comes after the menu is closed.
        if (auto it = lobby_.find(name); it != lobby_.end()) menuGroupId_ = it->second.groupId;
        const std::string room = RowText(row, 2);
        if (menuGroupId_ && !room.empty()) {
            menu.SetMenuItemText(ID_PLAYERS_JOIN,
                                 client::SafeFormat(Text("DialogLobby.PlayersMenu.JoinSessionFormat"), {room}).c_str());
        } else {
            EnableMenuItem(m, ID_PLAYERS_JOIN, MF_BYCOMMAND | MF_GRAYED);
        }
        auto chat = chat_.find(name);
        if (name.empty() || IsUser(name)) {
            menu.RemoveMenu(ID_PLAYERS_ENABLE_CHAT, MF_BYCOMMAND);
            menu.RemoveMenu(ID_PLAYERS_DISABLE_CHAT, MF_BYCOMMAND);
        } else if (chat != chat_.end()) {
            // Leaves just the item that changes the present state. A player without an entry in
            // chat_ keeps both.
            const UINT removed = chat->second ? ID_PLAYERS_ENABLE_CHAT : ID_PLAYERS_DISABLE_CHAT;
            menu.RemoveMenu(removed, MF_BYCOMMAND);
        }
    }
    if (!IsUser(name)) {
        HWND bar = FindWindowA(kButtonBarClass, nullptr);
        if (!bar) return false;
        // The menu object, not its handle: the button bar appends its
        // owner-drawn items through the widget library's menu.
        SendMessageA(bar, WM_APP_ADD_PLUGIN_MENU, reinterpret_cast<WPARAM>(kLobbyClassIdText),
                     reinterpret_cast<LPARAM>(&menu));
    } else {
        // On the user's own row every item that is still enabled is greyed; the menu opens but
        // offers nothing to choose.
        HMENU popup = menu.GetSubMenu(0);
        for (int i = 0; i < GetMenuItemCount(popup); ++i)
            if (!(GetMenuState(popup, static_cast<UINT>(i), MF_BYPOSITION) & MF_DISABLED))
                EnableMenuItem(popup, static_cast<UINT>(i), MF_BYPOSITION | MF_GRAYED);
    }
    HMENU popup = menu.GetSubMenu(0);
    const int last = GetMenuItemCount(popup) - 1;
    // A friends title left as the last item has no entries below it and is taken out.
    if (last >= 0 && GetMenuItemID(popup, last) == ID_PLAYERS_TITLE_FRIENDS &&
        (GetMenuState(popup, static_cast<UINT>(last), MF_BYPOSITION) & MF_DISABLED))
        ::RemoveMenu(popup, static_cast<UINT>(last), MF_BYPOSITION);
    return true;
}

void CDialogPlayerList::OnListRightClick()
{
    VoMenu menu(mirrendel::ResourceModule());
    // The chosen item comes back to this window as a command and is handled in OnCommand.
    if (!BuildContextMenu(menu)) return;
    POINT at{};
    GetCursorPos(&at);
    ::TrackPopupMenu(menu.GetSubMenu(0), TPM_LEFTALIGN | TPM_RIGHTBUTTON, at.x, at.y, 0, m_hWnd, nullptr);
}

void CDialogPlayerList::OnFriendsCommand(UINT command)
{
    std::string names;
    for (int row = list_.GetNextItem(-1, LVNI_SELECTED); row >= 0; row = list_.GetNextItem(row, LVNI_SELECTED)) {
        auto it = rowNames_.find(list_.GetItemData(row));
        // The bar splits the list at "|" and reads "+" and "-" as its own marks.
        if (it == rowNames_.end() || !mirrendel::SafeForButtonBar(it->second)) continue;
        names += (names.empty() ? "" : "|") + it->second;
    }
    if (names.empty()) return;
    if (HWND bar = FindWindowA(kButtonBarClass, nullptr))
        SendMessageA(bar, WM_APP_PLUGIN_MENU_COMMAND, command, reinterpret_cast<LPARAM>(names.c_str()));
}

BOOL CDialogPlayerList::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const UINT id = LOWORD(wParam);
    const std::string name = SelectedName();
    switch (id) {
    case ID_PLAYERS_JOIN:
        // Uses the group noted when the menu was built and clears it, so a later join command
        // without a new menu does nothing.
        if (menuGroupId_ && room_) room_->JoinGroup(static_cast<int32_t>(menuGroupId_));
        menuGroupId_ = 0;
        return TRUE;
    case ID_PLAYERS_KICK:
        if (name.empty()) return TRUE;
        // Each service has its own kick message; the lobby one also needs the server id from the
        // join result.
        if (connectionFlags_ & 1) Send(CMessageTqNetOutSessionPlayerKick(name.c_str(), roomId_, ""));
        else if (connectionFlags_ & 2) Send(CMessageTqNetOutPlayerKick(roomId_, name.c_str(), "", lobbyServerId_));
        return TRUE;
    case ID_PLAYERS_REFRESH_PING: {
        const Table& t = roomView_ ? room_table_ : lobby_;
        // Uses the separate pinger for single requests, so the running round and its notice are
        // not disturbed.
        if (auto it = t.find(name); it != t.end()) PingPlayer(refresh_, it->second.address, it->second.alternate, name);
        return TRUE;
    }
    case ID_PLAYERS_DISABLE_CHAT:
    case ID_PLAYERS_ENABLE_CHAT: {
        auto it = chat_.find(name);
        if (name.empty() || it == chat_.end()) return TRUE;
        const bool allow = id == ID_PLAYERS_ENABLE_CHAT;
        it->second = allow;
        // The address of a local string is passed. That works because SendMessage returns after
        // the panel has handled it; a posted message would find the string gone.
        if (chatPanel_) SendMessageA(chatPanel_, allow ? WM_APP_CHAT_ALLOW : WM_APP_CHAT_BLOCK, reinterpret_cast<WPARAM>(&name), 0);
        return TRUE;
    }
    default: break;
    }
    if (id >= ID_FRIENDS_FIRST && id <= ID_FRIENDS_LAST) {
        OnFriendsCommand(id);
        return TRUE;
    }
    return VoDialog::OnCommand(wParam, lParam);
}

// --- Drawing, timers, messages -------------------------------------------------------

LRESULT CDialogPlayerList::CustomDraw(NMLVCUSTOMDRAW* cd)
{
    // Without this answer the control would not ask again for the single rows, and no colour could
    // be set.
    if (cd->nmcd.dwDrawStage == CDDS_PREPAINT) return CDRF_NOTIFYITEMDRAW;
    if (cd->nmcd.dwDrawStage != CDDS_ITEMPREPAINT || !IsWindowEnabled(m_hWnd)) return CDRF_DODEFAULT;
    // The item's lParam is the row number given by AppendRow, which leads to the name and from
    // there to the player's entry.
    auto n = rowNames_.find(static_cast<LPARAM>(cd->nmcd.lItemlParam));
    if (n == rowNames_.end()) return CDRF_DODEFAULT;
    auto e = lobby_.find(n->second);
    if (e == lobby_.end()) return CDRF_DODEFAULT;
    // Set before the busy colour, which replaces it when both apply.
    if (mirrendel::IsStaffName(n->second) && serviceColour_ != kNoColour) cd->clrText = serviceColour_;
    if (!roomView_ && e->second.groupId) {
        auto g = groups_.find(e->second.groupId);
        if (g != groups_.end() && (g->second.stateFlags & kStateRunning)) {
            if (showBusy_) {
                cd->clrText = busyColour_;
            } else {
                // The row can't be deleted in the middle of painting, so it is only noted. Setting
                // the same timer again restarts it, so several rows drawn together are removed in
                // one go.
                hiddenRows_.insert(n->first);
                SetTimer(m_hWnd, kHiddenTimer, 250, nullptr);
            }
        }
    }
    return CDRF_DODEFAULT;
}

void CDialogPlayerList::RemoveHiddenRows()
{
    if (hiddenRows_.empty()) return;
    list_.Send(WM_SETREDRAW, FALSE);
    // Goes from the bottom up, because deleting a row shifts the ones below it. The players stay
    // in lobby_, so a later fill can show them again.
    for (int row = list_.GetItemCount() - 1; row >= 0; --row) {
        const LPARAM v = list_.GetItemData(row);
        if (!hiddenRows_.count(v)) continue;
        list_.DeleteItem(row);
        auto n = rowNames_.find(v);
        if (n != rowNames_.end()) {
            rowValues_.erase(Lower(n->second));
            rowNames_.erase(n);
        }
    }
    hiddenRows_.clear();
    list_.Send(WM_SETREDRAW, TRUE);
}

void CDialogPlayerList::OnTimer(UINT_PTR id)
{
    switch (id) {
    case kHiddenTimer:
        // Timers repeat on their own; killing this one makes it fire once for each batch.
        KillTimer(m_hWnd, kHiddenTimer);
        PostMessageA(m_hWnd, WM_APP_REMOVE_HIDDEN, 0, 0);
        break;
    case kPingTimer:
        KillTimer(m_hWnd, kPingTimer);
        PingRound();
        break;
    case kHeaderTimer: {
        // Kept once for the process, as the count shown last.
        static int shown = 0;
        const int count = list_.GetItemCount();
        // The header is written only when the number has changed, to avoid redrawing it every two
        // seconds. With 12 rows " (12)" is added to the column's title.
        if (available_ == 1 && count != shown) {
            shown = count;
            char text[256];
            std::snprintf(text, sizeof text, "%s (%i)", headers_[1].c_str(), count);
            SetHeader(1, text);
        }
        break;
    }
    case kSortTimer: SortByColumn(sortColumn_); break;
    default: break;
    }
    VoDialog::OnTimer(id);
}

BOOL CDialogPlayerList::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    auto* hdr = reinterpret_cast<NMHDR*>(lParam);
    if (hdr && hdr->idFrom == static_cast<UINT_PTR>(IDC_PLAYER_LIST)) {
        switch (hdr->code) {
        case NM_RCLICK: OnListRightClick(); return TRUE;
        case LVN_COLUMNCLICK: {
            const int column = reinterpret_cast<NMLISTVIEW*>(lParam)->iSubItem;
            // A second click on the same column turns the order round, another column starts
            // ascending. This must be worked out before SortByColumn, which overwrites
            // sortColumn_.
            ascending_ = column == sortColumn_ ? !ascending_ : true;
            SortByColumn(column);
            return TRUE;
        }
        case NM_CUSTOMDRAW: *result = CustomDraw(reinterpret_cast<NMLVCUSTOMDRAW*>(lParam)); return TRUE;
        default: break;
        }
    }
    return VoDialog::OnNotify(wParam, lParam, result);
}

LRESULT CDialogPlayerList::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // lParam is a message pointer whose ownership passes to OnObserverUpdate.
    if (message == OssaryWindowMessage()) {
        OnObserverUpdate(static_cast<int>(wParam), reinterpret_cast<CMessage*>(lParam));
        return 0;
    }
    switch (message) {
    case WM_APP_REMOVE_HIDDEN: RemoveHiddenRows(); return 0;
    case mirrendel::WM_APP_PING_RESULT: OnPingResult(static_cast<LONG>(wParam), mirrendel::TakePingInfo(lParam)); return 0;
    case mirrendel::WM_APP_PING_EMPTY:
        // Computed anew for each round, since the number of entries may have changed since the
        // last one.
        pingInterval_ = ComputePingInterval();
        StartPingTimer(static_cast<UINT>(pingInterval_));
        return 0;
    default: break;
    }
    return VoDialog::WindowProc(message, wParam, lParam);
}
