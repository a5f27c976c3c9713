/*
 * Runs the lobby's chat panel: a lobby view and a room view share one place above a single input
 * line, and a COM chat component carries the lines. Service messages arrive through WindowProc at
 * OnObserverUpdate, which keeps lobbyGroup_ and roomGroup_, picks the view and then joins the
 * matching channel. The component's welcome, lines and errors come as window messages too, and
 * what they show goes through Append. Joins do nothing until the welcome sets connected_, so
 * OnWelcome makes up for those that came too early. Three timers retry the first dial, retry the
 * connection and blink the help text, and their counters for reconnection and blink are shared by
 * the whole process.
 */
#include "Mirrendel/DialogChat.h"

#include <strings.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <thread>

#include "Brasswick/SafeFormat.h"
#include "Cenrick/ICoExtendedConfig.h"
#include "Limner/CXMLControl.h"
#include "Limner/Limner.h"
#include "Mirrendel/DialogLobby.h"
#include "Mirrendel/LobbyConfig.h"
#include "Mirrendel/LobbySkin.h"
#include "Mirrendel/LobbyText.h"
#include "Mirrendel/JoinChecks.h"
#include "Mirrendel/MirrendelModule.h"
#include "Ossary/Messages.h"
#include "Ossary/MessageTypes.h"
#include "Ossary/OssaryModule.h"
#include "client/CTqNet.h"
#include "core/DebugOutput.h"
#include "core/PathMapper.h"
#include "win/WindowTree.h"

using mirrendel::As;
using mirrendel::S;
using mirrendel::kJoinFailed;

using mirrendel::CGroupEntry;

namespace chatpanel_detail {

// The one download result that makes DownloadMessageOfTheDay try again in English; any other
// failure ends the download.
constexpr HRESULT kNotFound = static_cast<HRESULT>(0x80040803u);

// The process-wide counters: reconnections and the help blink's ticks.
int g_reconnect = 0;
int g_blink = 0;


// Compares the length first, so a match guarantees that the text has at least as many characters
// as the prefix. Callers rely on that when they cut the four characters of "/me " off with
// substr(4).
bool StartsNoCase(const std::string& text, const char* prefix)
{
    const size_t n = std::char_traits<char>::length(prefix);
    return text.size() >= n && strncasecmp(text.c_str(), prefix, n) == 0;
}



// Builds the record that JoinGroupChannel later asks for its game, and OnObserverUpdate for its
// group type and parent. Both ids are narrowed to 32 bits on the way in.
std::unique_ptr<CGroupEntry> Entry(long id, const std::string& name, long parent, const std::string& game)
{
    mirrendel::GroupEntryInit init;
    init.groupId = static_cast<int32_t>(id);
    init.name = name;
    init.parentId = static_cast<int32_t>(parent);
    init.game = game;
    init.hint = 7;
    return std::make_unique<CGroupEntry>(init);
}

} // namespace chatpanel_detail
using namespace chatpanel_detail;

int CDialogChat::ReconnectCounter() { return g_reconnect; }

// COM must be initialised before appInfo_ can be created. The chat component itself is not made
// here: factory_ only holds the recipe, and OnInitDialog calls it once the window exists. It
// returns null when creation fails, which OnInitDialog reports in both views.
CDialogChat::CDialogChat(CWnd* parent) : VoDialog(IDD_LOBBY_CHAT, parent, mirrendel::ResourceModule())
{
    CoInitialize(nullptr);
    CoCreateInstance(CLSID_CoAppInfo, nullptr, CLSCTX_ALL, IID_ICoAppInfo, reinterpret_cast<void**>(&appInfo_));
    factory_ = [] {
        ICoIrc* irc = nullptr;
        if (FAILED(CoCreateInstance(CLSID_CoIrc, nullptr, CLSCTX_ALL, IID_ICoIrc, reinterpret_cast<void**>(&irc)))) {
            OutputDebugStringA("ERROR: Could not create instance of CoIrc (CLSID_CoIrc) in CDialogChat::OnInitDialog\n");
            return static_cast<ICoIrc*>(nullptr);
        }
        return irc;
    };
}

CDialogChat::~CDialogChat()
{
    // Both interfaces must go before CoUninitialize, since a COM pointer may not be used once the
    // apartment is closed.
    if (irc_) irc_->Release();
    if (appInfo_) appInfo_->Release();
    CoUninitialize();
}

std::string CDialogChat::Text(const char* key) const { return S(GetTranslator(mirrendel::ResourceModule())->Lookup(key)); }

BOOL CDialogChat::OnInitDialog()
{
    VoDialog::OnInitDialog();
    lobbyView_.Attach(GetDlgItem(m_hWnd, IDC_CHAT_LOBBY_VIEW));
    roomView_.Attach(GetDlgItem(m_hWnd, IDC_CHAT_ROOM_VIEW));
    input_.Attach(GetDlgItem(m_hWnd, IDC_CHAT_INPUT));
    // The limit may have been set before the window existed; SetViewLimit then only stores it, and
    // it takes effect here.
    for (VoRichEditCtrl* v : {&lobbyView_, &roomView_}) v->LimitText(viewLimit_);
    input_.LimitText(static_cast<LONG>(kInputLimit));
    // Must run before the first Append, which uses formats_ for every line, the error lines just
    // below included.
    LoadFormats();
    irc_ = factory_ ? factory_() : nullptr;
    if (!irc_) {
        SetInputEnabled(false);
        Append(Text("DialogChat.Error.ComFailed"), kRemote, true);
        Append(Text("DialogChat.Error.ComFailed"), kRemote, false);
    } else if (FAILED(irc_->Initialize())) {
        irc_->Release();
        irc_ = nullptr;
    } else {
        // The component is told which window messages to post before it is asked to connect, so no
        // welcome or early error can be missed.
        irc_->Fix_OnError(m_hWnd, WM_APP_CHAT_ERROR);
        irc_->Fix_Welcome(m_hWnd, WM_APP_CHAT_WELCOME);
        irc_->Fix_PublicMessage(m_hWnd, WM_APP_CHAT_LINE);
        // The first panel of the process brings the counter to 1. A panel opened after an earlier
        // one was welcomed starts at 2, and OnWelcome then treats its welcome as a reconnection.
        ++g_reconnect;
        // The client opens the lobby as soon as the user is logged in, but
        // the user's chat nickname comes with the own player information the
        // service answers a moment later: until then the component has no
        // configuration and refuses the dial. It is dialled again quietly
        // until it takes it; "cannot be reached" stays for a server that
        // does not answer (the reconnect timer).
        if (FAILED(irc_->ConnectToIrc(m_hWnd, 0))) {
            dialTries_ = 0;
            SetTimer(m_hWnd, kDialTimer, kDialInterval, nullptr);
        }
        // Runs beside the dial timer. If no welcome has come after 5 seconds, OnReconnectTimer
        // reports it and dials again.
        SetTimer(m_hWnd, kReconnectTimer, 5000, nullptr);
    }
    observer_.AttachToSubject(TqNetInstance(), m_hWnd);
    input_.SetSelectionCharFormat(formats_[kLocal]);
    for (VoRichEditCtrl* v : {&lobbyView_, &roomView_}) {
        // Links need both: the detection marks addresses in the text, and ENM_LINK makes the
        // control send the EN_LINK notices that OnNotify hands to OnLink.
        v->AutoURLDetect(TRUE);
        v->SetEventMask(v->GetEventMask() | ENM_LINK);
    }
    ShowWindow(roomView_.GetSafeHwnd(), SW_HIDE);
    FillPanelWidth();
    // The template puts the room view 10 by 8 units beside the lobby view,
    // over the input line's top: it stands in the lobby view's place, which
    // it takes in a room.
    RECT place{};
    // GetWindowRect answers in screen coordinates, while MoveWindow wants a child's place in its
    // parent's client coordinates, hence the conversion of both corners.
    GetWindowRect(lobbyView_.GetSafeHwnd(), &place);
    POINT corner[2] = {{place.left, place.top}, {place.right, place.bottom}};
    for (POINT& p : corner) ScreenToClient(m_hWnd, &p);
    place = RECT{corner[0].x, corner[0].y, corner[1].x, corner[1].y};
    MoveWindow(roomView_.GetSafeHwnd(), place.left, place.top, place.right - place.left, place.bottom - place.top, FALSE);
    AddAnchor(static_cast<UINT>(IDC_CHAT_LOBBY_VIEW), POINT{0, 0}, POINT{100, 100});
    AddAnchor(static_cast<UINT>(IDC_CHAT_ROOM_VIEW), POINT{0, 0}, POINT{100, 100});
    AddAnchor(static_cast<UINT>(IDC_CHAT_INPUT), POINT{0, 100}, POINT{100, 100});
    // Keys and presses are seen before the line takes them: the help blink
    // ends there, before the first key lands (see OnInputFilter).
    input_.SetEventMask(input_.GetEventMask() | ENM_CHANGE | ENM_UPDATE | ENM_KEYEVENTS | ENM_MOUSEEVENTS);
    return TRUE;
}

void CDialogChat::OnDestroy()
{
    KillTimer(m_hWnd, kReconnectTimer);
    KillTimer(m_hWnd, kBlinkTimer);
    KillTimer(m_hWnd, kDialTimer);
    // Disconnect first, then empty the queue: a line posted in between would otherwise stay behind
    // with its payload. The filters name this window and one message each, so nothing else is
    // taken from the queue.
    if (irc_) irc_->DisconnectFromIrc(m_hWnd);
    // Lines and errors the component posted before it let go of this window
    // own their payload; a window going away drops its queue, so free them.
    MSG queued;
    while (PeekMessageA(&queued, m_hWnd, WM_APP_CHAT_LINE, WM_APP_CHAT_LINE, PM_REMOVE))
        delete reinterpret_cast<IrcChatMessage*>(queued.wParam);
    while (PeekMessageA(&queued, m_hWnd, WM_APP_CHAT_ERROR, WM_APP_CHAT_ERROR, PM_REMOVE))
        delete reinterpret_cast<IrcErrorNotice*>(queued.wParam);
    observer_.DetachFromSubject(TqNetInstance());
    lobbyEntry_.reset();
    roomEntry_.reset();
    VoDialog::OnDestroy();
}

// The template leaves 50 units of the panel right of the views and the input
// line: each control the skin does not place itself reaches the panel's right
// edge less its own left margin, so the anchors keep the views filling the
// panel's width at every size the lobby gives it.
void CDialogChat::FillPanelWidth()
{
    RECT client{};
    GetClientRect(m_hWnd, &client);
    for (const int id : {IDC_CHAT_LOBBY_VIEW, IDC_CHAT_ROOM_VIEW, IDC_CHAT_INPUT}) {
        const HWND control = GetDlgItem(m_hWnd, id);
        if (!control) continue;
        {
            // The lock covers only the questions to the skin and is released at the end of this
            // block, also on the continue, so MoveWindow and the messages it sends run without it.
            std::lock_guard lk(limner::SkinMutex());
            CXMLControl* skin = GetXMLParser(mirrendel::ResourceModule());
            if (skin) {
                skin->SetCtrlType(CXMLControl::kDialog);
                const std::string key = "layout." + std::to_string(id);
                if (skin->InitControl(static_cast<int>(IDD_LOBBY_CHAT)) && skin->GetCtrlSize(key.c_str()).cx >= 0)
                    continue;
            }
        }
        const RECT r = mirrendel::ChildRect(m_hWnd, control);
        // With a client width of 300 and a control from 7 to 240, the new width is 300 - 14 = 286,
        // so its right edge lands at 293, 7 short of the panel's edge. A control that is already
        // that wide is left alone, so this only ever widens.
        const int width = client.right - 2 * r.left;
        if (width <= r.right - r.left) continue;
        MoveWindow(control, r.left, r.top, width, r.bottom - r.top, FALSE);
    }
}

void CDialogChat::LoadFormats()
{
    // Zeroes stay in place when there is no skin, so the formats are still filled and usable. The
    // index is the Format value, the same one that picks from formats_.
    unsigned long colours[3] = {0, 0, 0};
    if (CXMLControl* skin = GetXMLParser(mirrendel::ResourceModule())) {
        skin->SetCtrlType(CXMLControl::kDialog);
        skin->InitControl(static_cast<int>(IDD_LOBBY_CHAT));
        colours[kLocal] = skin->GetRGBColor("color.chat_local_text");
        colours[kRemote] = skin->GetRGBColor("color.chat_remote_text");
        colours[kStaff] = skin->GetRGBColor("color.chat_obraadmin_text");
        emoteTag_ = S(skin->GetSafeElementText("private.chat_emote_tag"));
    }
    // The user's own lines take the staff colour when his name has the staff's look.
    if (mirrendel::IsStaffName(ownName_)) colours[kLocal] = colours[kStaff];
    for (int i = 0; i < 3; ++i) {
        CHARFORMATA& f = formats_[i];
        f = CHARFORMATA();
        f.dwMask = 0xE800000B;
        // The height counts in twentieths of a point, so 200 is 10 points.
        f.yHeight = 200;
        f.crTextColor = mirrendel::SkinColour(colours[i]);
        // Bold marks staff lines only. The user's own lines may have borrowed the staff colour
        // above, yet they stay in normal weight under kLocal.
        f.dwEffects = i == kStaff ? CFE_BOLD : 0;
        std::snprintf(f.szFaceName, sizeof f.szFaceName, "%s", "Arial");
    }
}

// --- The views ---------------------------------------------------------------------

std::string CDialogChat::ViewText(bool room) const
{
    const VoRichEditCtrl& v = room ? roomView_ : lobbyView_;
    const int n = GetWindowTextLengthA(v.GetSafeHwnd());
    // One character more than the text, because GetWindowTextA also writes a terminating null; the
    // resize takes it off again.
    std::string text(static_cast<size_t>(n) + 1, '\0');
    ::GetWindowTextA(v.GetSafeHwnd(), text.data(), n + 1);
    text.resize(static_cast<size_t>(n));
    return text;
}

std::string CDialogChat::InputText() const
{
    const int n = GetWindowTextLengthA(input_.GetSafeHwnd());
    std::string text(static_cast<size_t>(n) + 1, '\0');
    ::GetWindowTextA(input_.GetSafeHwnd(), text.data(), n + 1);
    text.resize(static_cast<size_t>(n));
    return text;
}

void CDialogChat::SetInputText(const std::string& text)
{
    ::SetWindowTextA(input_.GetSafeHwnd(), text.c_str());
    input_.SetSel(-1, -1);
}

void CDialogChat::SetViewLimit(LONG limit)
{
    // Append caps a line at half of this limit. At the lowest value of 64 a line has at most 32
    // characters, so a new line always fits once older ones have been cut.
    viewLimit_ = std::clamp<LONG>(limit, 64, kViewLimit);
    for (VoRichEditCtrl* v : {&lobbyView_, &roomView_})
        if (v->GetSafeHwnd()) v->LimitText(viewLimit_);
}

void CDialogChat::ClearView(bool room)
{
    ::SetWindowTextA(View(room).GetSafeHwnd(), "");
    // The recorded lengths must go together with the text. Stale ones would make Append cut by
    // lines that are no longer in the view.
    lineLengths_[room ? 1 : 0].clear();
}

// Adds one line at the end of a view and drops the oldest lines when it is full. lineLengths_
// mirrors the view, one length per line from the top, and has to change with every insert and cut.
// Does nothing while the view has no window.
void CDialogChat::Append(const std::string& line, Format format, bool room)
{
    VoRichEditCtrl& v = View(room);
    const HWND h = v.GetSafeHwnd();
    if (!h) return;
    // Text from others: no control characters, never more than half the view.
    const std::string text = mirrendel::CleanText(line, static_cast<size_t>(viewLimit_ / 2));
    std::deque<LONG>& lines = lineLengths_[room ? 1 : 0];
    // Selecting, cutting and inserting would each be painted. Drawing stays off until the end, and
    // the InvalidateRect there is needed because turning it on again does not repaint by itself.
    SendMessageA(h, WM_SETREDRAW, FALSE, 0);
    LONG selStart = 0, selEnd = 0;
    v.GetSel(selStart, selEnd);
    const int firstVisible = v.GetFirstVisibleLine();
    const int linesBefore = v.GetLineCount();
    LONG length = GetWindowTextLengthA(h);
    const LONG added = static_cast<LONG>(text.size());
    if (length + added + 2 >= viewLimit_) {
        // Whole lines leave from the top until the new text fits (a line
        // counts its length and its break); the user's selection moves back
        // with the text.
        const LONG needed = added + length - viewLimit_ + 2;
        // With a limit of 64, 50 characters in the view and 20 to add, 8 must go. If the first
        // lines have 5 and 7 characters, the cut grows to 6 and then to 14, and stops there.
        LONG cut = 0;
        while (!lines.empty() && cut < needed) {
            cut += lines.front() + 1;
            lines.pop_front();
        }
        // The last line has no break after it, so counting one for every line can run past the end
        // by one when all of them go.
        cut = std::min(cut, length);
        v.SetSel(0, cut);
        v.ReplaceSel("");
        selStart = std::max<LONG>(0, selStart - cut);
        selEnd = std::max<LONG>(0, selEnd - cut);
        length = GetWindowTextLengthA(h);
    }
    // The view counts as at the bottom when its first visible line is among the last four. With 20
    // lines, 16 gives 19 >= 19 and follows the new text; 15 gives 18 and keeps the reader's place.
    const bool atBottom = firstVisible + 3 >= linesBefore - 1;
    v.SetSel(length, length);
    const std::string insert = length > 0 ? "\r\n" + text : text;
    // The format is set on the empty selection at the end, so it applies to the text inserted next
    // and leaves older lines as they are.
    v.SetSelectionCharFormat(formats_[format]);
    v.ReplaceSel(insert.c_str());
    lines.push_back(added);
    // At the bottom the insert has scrolled its caret, the end, into view;
    // a user reading further up keeps his place and his selection.
    if (!atBottom) {
        v.LineScroll(firstVisible - v.GetFirstVisibleLine());
        v.SetSel(selStart, selEnd);
    }
    SendMessageA(h, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(h, nullptr, TRUE);
}

void CDialogChat::ChatPanelShowRoomView(bool room)
{
    if (room == roomViewShown_) return;
    // Callers switch the view before they join: ChatPanelJoinChannel picks the room's or the
    // lobby's entry by this flag, and SendInput picks the group it sends to.
    roomViewShown_ = room;
    ShowWindow(roomView_.GetSafeHwnd(), room ? SW_SHOW : SW_HIDE);
    ShowWindow(lobbyView_.GetSafeHwnd(), room ? SW_HIDE : SW_SHOW);
    VoRichEditCtrl& v = View(room);
    const LONG end = GetWindowTextLengthA(v.GetSafeHwnd());
    v.SetSel(end, end);
    v.ReplaceSel(""); // scrolls the caret, the end, into view
    SetFocus(input_.GetSafeHwnd());
}

void CDialogChat::SetInputEnabled(bool enable)
{
    const int state = enable ? 1 : 0;
    // Acts on a change only, so repeated joins neither restart the blink nor repeat the disabled
    // notice.
    if (state == inputState_) return;
    inputState_ = state;
    // After a lost connection the old lines are kept: disconnected_ suppresses the clearing, and
    // further down the disabled notice as well. Callers therefore set it before disabling and
    // reset it only after enabling.
    if (!disconnected_) ClearCurrent();
    input_.SetReadOnly(enable ? FALSE : TRUE);
    if (enable) {
        SendMessageA(input_.GetSafeHwnd(), EM_SETCHARFORMAT, SCF_ALL, reinterpret_cast<LPARAM>(&formats_[kLocal]));
        if (!disconnected_) {
            SetInputText("");
            SetFocus(input_.GetSafeHwnd());
        }
        blinking_ = true;
        // Every 250 ms OnBlinkTimer switches the help text on or off in the now empty line.
        SetTimer(m_hWnd, kBlinkTimer, 250, nullptr);
    } else {
        if (!disconnected_) Append(Text("DialogChat.General.ChatDisabled"), kRemote, false);
        SendMessageA(input_.GetSafeHwnd(), EM_SETCHARFORMAT, SCF_ALL, reinterpret_cast<LPARAM>(&formats_[kRemote]));
        // The blink must stop before the text is set, or its next tick would overwrite the
        // disabled notice.
        StopBlink();
        SetInputText(Text("DialogChat.General.CommandDisabled"));
    }
}

void CDialogChat::ShowPendingMotd()
{
    if (!motdPending_) return;
    // Line by line: each is text only, as any other line.
    size_t start = 0;
    while (start < motd_.size()) {
        // Without a further line feed the rest of the text is the last line. "a\n\nb" gives "a",
        // an empty line and "b"; a line feed at the very end adds no empty line.
        const size_t end = std::min(motd_.find('\n', start), motd_.size());
        Append(motd_.substr(start, end - start), kRemote, false);
        start = end + 1;
    }
    motd_.clear();
    motdPending_ = false;
}

// --- Channels --------------------------------------------------------------------

void CDialogChat::JoinGroupChannel(long id, const CGroupEntry* entry)
{
    // Group 0 stands for no group. Without an entry the panel's own gameKey_ takes the place of
    // the group's game.
    if (!irc_ || id == 0) return;
    com::AnsiBstr games((entry ? entry->GetGame() : gameKey_).c_str()), allowed("");
    irc_->JoinChannel(m_hWnd, id, games.b, allowed.b);
}

void CDialogChat::ChatPanelJoinChannel(long id)
{
    // A join before the welcome is dropped here, but the group id stays recorded, and OnWelcome
    // joins from it.
    if (!connected_) return;
    SetInputEnabled(true);
    if (!disconnected_) ClearCurrent();
    // Comes after the clearing, which would otherwise wipe the message of the day as soon as it
    // was shown.
    ShowPendingMotd();
    if (!irc_) return;
    JoinGroupChannel(id, roomViewShown_ ? roomEntry_.get() : lobbyEntry_.get());
}

void CDialogChat::ChatPanelReset()
{
    // The channels are left while the group ids are still known; they are set to 0 just below.
    if (connected_ && irc_) {
        if (roomGroup_) irc_->LeaveChannel(m_hWnd, roomGroup_);
        irc_->LeaveChannel(m_hWnd, lobbyGroup_);
    }
    sleeping_ = false;
    lobbyGroup_ = roomGroup_ = 0;
    roomViewShown_ = false;
    motd_.clear();
    motdPending_ = false;
    lobbyEntry_.reset();
    roomEntry_.reset();
    if (connected_) {
        ClearView(false);
        ClearView(true);
        SetInputText("");
    }
    ShowWindow(lobbyView_.GetSafeHwnd(), SW_SHOW);
    ShowWindow(roomView_.GetSafeHwnd(), SW_HIDE);
    // Loaded again because the colour of the user's own lines depends on ownName_, and before
    // SetInputEnabled, which uses the formats.
    LoadFormats();
    SetInputEnabled(false);
}

// Only 0 has an effect beyond being stored: it takes the panel out of the room and back to the
// lobby channel. The view changes first, so that the join uses the lobby's entry.
void CDialogChat::ChatPanelSetFlags(int flags)
{
    connectionFlags_ = flags;
    if (flags != 0) return;
    ChatPanelShowRoomView(false);
    if (irc_ && roomGroup_) irc_->LeaveChannel(m_hWnd, roomGroup_);
    roomGroup_ = 0;
    if (lobbyGroup_) ChatPanelJoinChannel(lobbyGroup_);
}

// --- Network messages ------------------------------------------------------------

void CDialogChat::OnObserverUpdate(int type, CMessage* message)
{
    // The handler owns the message from here on, so each early break and return below frees it.
    std::unique_ptr<CMessage> owned(message);
    if (!message) return;
    const DWORD now = win::ClockNow();
    switch (type) {
    case MSGTYP_TqNET_OUT_LOGINSLEEP:
        sleeping_ = true;
        if (irc_ && sleepHandling_) {
            if (roomGroup_) irc_->LeaveChannel(m_hWnd, roomGroup_);
            irc_->LeaveChannel(m_hWnd, lobbyGroup_);
            Append(Text("DialogChat.General.Sleeping"), kRemote, true);
            Append(Text("DialogChat.General.Sleeping"), kRemote, false);
        }
        break;
    case MSGTYP_TqNET_OUT_LOGINWAKEUP:
        sleeping_ = false;
        if (irc_ && sleepHandling_) {
            // Sleeping left the channels, so waking has to join again. The fresh stamp also
            // restarts the quiet time of OnMemberJoined if no member has ended it yet.
            JoinGroupChannel(lobbyGroup_, lobbyEntry_.get());
            noticeStamp_ = now;
            Append(Text("DialogChat.General.WakingUp"), kRemote, true);
            Append(Text("DialogChat.General.WakingUp"), kRemote, false);
        }
        break;
    case MSGTYP_TqNET_IN_SESSIONCREATESESSION:
        if (auto* c = As<CMessageTqNetInSessionCreateSession>(message); c && c->GetResult() != kJoinFailed) {
            // The entry is stored before the join, which reads the channel's game from it.
            roomEntry_ = Entry(c->GetGroupId(), S(c->GetGroup()), 1, gameKey_);
            roomGroup_ = c->GetGroupId();
            ChatPanelShowRoomView(true);
            ChatPanelJoinChannel(roomGroup_);
        }
        break;
    case MSGTYP_TqNET_IN_SESSIONGROUPINFO:
        if (auto* g = As<CMessageTqNetInSessionGroupInfo>(message)) {
            const long id = g->GetGroupId();
            // The information counts only within 5 seconds of the last join and only for a group
            // the panel knows. The unsigned difference stays right when the clock wraps round to
            // 0.
            if ((id != lobbyGroup_ && id != roomGroup_) || now - joinStamp_ > 5000) break;
            auto entry = Entry(id, S(g->GetGroup()), g->GetParentGroupId(), S(g->GetGame()));
            const uint32_t type4 = entry->GetGroupType();
            // A joined session is first recorded as the lobby, since its kind is not known yet. If
            // group 42 turns out to be a room with parent 7, roomGroup_ becomes 42 and lobbyGroup_
            // becomes 7.
            if ((type4 & (mirrendel::kGroupGame | mirrendel::kGroupRoom)) && id == lobbyGroup_) {
                roomEntry_ = std::move(entry);
                ChatPanelShowRoomView(true);
                roomGroup_ = id;
                lobbyGroup_ = roomEntry_->GetParentId();
                ChatPanelJoinChannel(roomGroup_);
            } else {
                lobbyEntry_ = std::move(entry);
                if (lobbyGroup_) ChatPanelJoinChannel(lobbyGroup_);
                else SetInputEnabled(false);
            }
        }
        break;
    case MSGTYP_TqNET_IN_SESSIONJOINSESSION:
        if (auto* j = As<CMessageTqNetInSessionJoinSession>(message); j && j->GetResult() != kJoinFailed) {
            // No channel is joined yet. The stamp opens the 5 seconds in which the group
            // information may arrive, and that message makes the join.
            joinStamp_ = noticeStamp_ = now;
            justJoined_ = true;
            if (j->GetGroupId() == roomGroup_) {
                ChatPanelShowRoomView(true);
            } else {
                lobbyGroup_ = j->GetGroupId();
                ChatPanelShowRoomView(false);
            }
        }
        break;
    case MSGTYP_TqNET_IN_JOINROOMRESULT:
        if (auto* j = As<CMessageTqNetInJoinRoomResult>(message); j && j->GetResult() != kJoinFailed) {
            roomGroup_ = j->GetGroupId();
            ChatPanelShowRoomView(true);
            if (roomGroup_) ChatPanelJoinChannel(roomGroup_);
            else SetInputEnabled(false);
        }
        break;
    case MSGTYP_TqNET_IN_JOINLOBBYRESULT:
        if (auto* j = As<CMessageTqNetInJoinLobbyResult>(message); j && j->GetResult() != kJoinFailed) {
            lobbyGroup_ = j->GetGroupId();
            ChatPanelShowRoomView(false);
            if (lobbyGroup_) ChatPanelJoinChannel(lobbyGroup_);
            else SetInputEnabled(false);
        }
        break;
    case MSGTYP_TqNET_IN_SESSIONJOINNEW:
        if (auto* j = As<CMessageTqNetInSessionJoinNew>(message)) OnMemberJoined(j->GetGroupId(), S(j->GetPlayer()));
        break;
    case MSGTYP_TqNET_IN_MEMBERJOINED:
        if (auto* j = As<CMessageTqNetInMemberJoined>(message)) OnMemberJoined(j->GetGroupId(), S(j->GetMember()));
        break;
    case MSGTYP_TqNET_IN_SESSIONJOINLEAVE:
        if (auto* l = As<CMessageTqNetInSessionJoinLeave>(message)) OnMemberLeft(l->GetGroupId(), S(l->GetPlayer()));
        break;
    case MSGTYP_TqNET_IN_MEMBERLEAVE:
        if (auto* l = As<CMessageTqNetInMemberLeave>(message)) OnMemberLeft(l->GetGroupId(), S(l->GetMember()));
        break;
    default: break;
    }
}

void CDialogChat::OnMemberJoined(long group, const std::string& name)
{
    // The test for 0 is needed because lobbyGroup_ and roomGroup_ are themselves 0 when there is
    // no such group, and a message with group 0 would match them.
    if (!connected_ || group == 0 || (group != lobbyGroup_ && group != roomGroup_)) return;
    const DWORD now = win::ClockNow();
    // With members arriving at 0, 1000 and 2000 ms all stay silent, as each gap is below 1500. One
    // at 3500 ms or later ends the quiet time, which only a new join starts again. The user's own
    // name, equal when neither name sorts before the other, does not extend it.
    if (justJoined_ && now - noticeStamp_ < 1500) {
        // The members already there arrive as a burst: no notice for them,
        // and each one extends the quiet time.
        if (!mirrendel::NoCaseLess()(name, ownName_) && !mirrendel::NoCaseLess()(ownName_, name)) return;
        noticeStamp_ = now;
        return;
    }
    justJoined_ = false;
    if (!mirrendel::IsStaffName(name)) return;
    Append(client::SafeFormat(Text("DialogChat.General.UserHasEnteredTheRoom"),
                              {mirrendel::CleanText(name, kNameLimit)}),
           kStaff, group == roomGroup_);
}

void CDialogChat::OnMemberLeft(long group, const std::string& name)
{
    if (!connected_ || group == 0 || (group != lobbyGroup_ && group != roomGroup_)) return;
    // The user's own departure is handled without a notice. Once roomGroup_ is 0, messages for the
    // old room no longer match it.
    if (strcasecmp(name.c_str(), ownName_.c_str()) == 0) {
        if (roomViewShown_ || roomGroup_) {
            if (irc_ && roomGroup_) irc_->LeaveChannel(m_hWnd, roomGroup_);
            roomGroup_ = 0;
        }
        return;
    }
    if (!mirrendel::IsStaffName(name)) return;
    Append(client::SafeFormat(Text("DialogChat.General.UserHasExitedTheRoom"), {mirrendel::CleanText(name, kNameLimit)}),
           kStaff, group == roomGroup_);
}

// --- Chat lines and events ---------------------------------------------------------

void CDialogChat::OnChatLine(const IrcChatMessage& line)
{
    const long group = line.group;
    // Lines can still arrive for a channel the panel has just left; they match neither group and
    // are dropped.
    if (group <= 0 || (group != lobbyGroup_ && group != roomGroup_)) return;
    // The sender is the line's prefix on the chat server; the name inside the
    // text is the sender's own claim and names nobody.
    const std::string sender = mirrendel::CleanText(line.senderNick, kNameLimit);
    if (sender.empty()) return;
    const std::string text = mirrendel::CleanText(line.text, kInputLimit);
    char channel[24];
    // The longest 64-bit number takes 20 characters with its sign, so 24 hold it with the
    // terminating null.
    std::snprintf(channel, sizeof channel, "%ld", group);
    // Every observer gets its copy, blocked senders included.
    CMessageTqIRCInChannel copy(sender.c_str(), text.c_str(), channel);
    TqNetInstance()->AddMessage(copy);
    const bool room = group == roomGroup_;
    if (StartsNoCase(text, "/me ")) {
        Append(emoteTag_ + " " + sender + " " + text.substr(4), kRemote, room);
    } else if (mirrendel::IsStaffName(sender)) {
        Append("<" + sender + "> " + text, kStaff, room);
    } else if (!blocked_.count(sender)) {
        Append("[" + sender + "] " + text, kRemote, room);
    }
}

// Keeps at least 600 ms between two sent lines. After a send at 1000, a call at 1250 returns at
// about 1600; the first line of all goes out at once. Other handlers run during the wait, so
// SendInput reads irc_ and the group only afterwards.
void CDialogChat::WaitForFloodGuard()
{
    if (!sentOnce_) return;
    const DWORD since = win::ClockNow() - lastSend_;
    if (since >= 600) return;
    // The rest of the 600 ms on the window layer's clock, the queue served meanwhile.
    HCURSOR old = SetCursor(LoadCursorA(nullptr, MAKEINTRESOURCEA(32514))); // the wait cursor
    while (win::ClockNow() - lastSend_ < 600) {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_QUIT) {
                // This loop has taken the quit message from the queue, so it is posted again for
                // the main message loop, which would otherwise never end.
                PostQuitMessage(static_cast<int>(msg.wParam));
                SetCursor(old);
                return;
            }
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    SetCursor(old);
}

// Takes the line from the input, runs it as a command or sends it, and shows it in the view
// itself. Nothing happens before the welcome, while sleeping or with the input disabled.
void CDialogChat::SendInput()
{
    if (!connected_ || sleeping_ || inputState_ != 1) return;
    std::string input = InputText();
    if (input.empty()) return;
    const bool emote = StartsNoCase(input, "/me ");
    // Tests only the first six characters and minds the case, so "/clear now" clears as well and
    // "/Clear" does not.
    if (!emote && input.compare(0, 6, "/clear") == 0) {
        SetInputText("");
        ClearCurrent();
        return;
    }
    // An unknown command is dropped rather than sent as chat. That includes "/me" without a space
    // after it, which is not an emote.
    if (!emote && input[0] == '/') {
        SetInputText("");
        return;
    }
    if (input.find_first_not_of(" \t") == std::string::npos) return;
    WaitForFloodGuard();
    if (irc_) {
        com::AnsiBstr text(input.c_str());
        // An emote is sent with its "/me " in front; the receiving panel recognises it in
        // OnChatLine and puts the sender's name in.
        irc_->SendMessage(m_hWnd, roomViewShown_ ? roomGroup_ : lobbyGroup_, text.b);
    }
    if (history_.empty() || history_.back() != input) {
        // Holds 16 lines at most: at 16 the oldest leaves before the new one comes in. A line
        // equal to the last one is not stored again.
        if (history_.size() > 15) history_.pop_front();
        history_.push_back(input);
    }
    // One past the newest line means that nothing is being browsed, so the next Up shows the line
    // just sent.
    historyPos_ = history_.size();
    if (emote) AppendCurrent(emoteTag_ + " " + ownName_ + " " + input.substr(4), kLocal);
    else if (mirrendel::IsStaffName(ownName_)) AppendCurrent("<" + ownName_ + "> " + input, kStaff);
    else AppendCurrent("[" + ownName_ + "] " + input, kLocal);
    lastSend_ = win::ClockNow();
    sentOnce_ = true;
    SetInputText("");
}

void CDialogChat::OnWelcome()
{
    // Set first, because ChatPanelJoinChannel returns at once without it.
    connected_ = true;
    if (g_reconnect <= 1 && inputState_ != 1 && lobbyGroup_ && !sleeping_) {
        // The process's first chat start, and the service's join answer came
        // before its welcome: the channel join waited for the connection and
        // is made now (it would wait for a reconnection that never comes).
        if (roomGroup_) JoinGroupChannel(roomGroup_, roomEntry_.get());
        ChatPanelJoinChannel(roomViewShown_ && roomGroup_ ? roomGroup_ : lobbyGroup_);
    } else if (inputState_ == 1 && motdPending_) {
        // The input is already open, so no join will show the waiting message of the day; it is
        // shown here in a cleared view.
        ClearCurrent();
        ShowPendingMotd();
    } else if (inputState_ != 1 && g_reconnect > 1) {
        if (!sleeping_) {
            JoinGroupChannel(lobbyGroup_, lobbyEntry_.get());
            JoinGroupChannel(roomGroup_, roomEntry_.get());
        }
        if (lobbyGroup_) {
            // Enabled while disconnected_ is still true, so the lines from before the loss stay on
            // screen. Resetting the flag first would clear them.
            SetInputEnabled(true);
            Append(Text("DialogChat.Error.IRCNowConnected"), kRemote, false);
            disconnected_ = false;
            ShowPendingMotd();
        }
    }
    // Back to 1, so that a later loss counts from 2 and gets the full row of retries again.
    g_reconnect = 1;
}

void CDialogChat::OnError(const IrcErrorNotice& error)
{
    if (error.lost) {
        // Must precede SetInputEnabled(false), which would otherwise clear the view and add the
        // disabled notice.
        disconnected_ = true;
        SetInputEnabled(false);
        connected_ = false;
        Append(Text("DialogChat.Error.IRCError"), kRemote, false);
        ++g_reconnect;
        if (irc_) irc_->ConnectToIrc(m_hWnd, 0);
        SetTimer(m_hWnd, kReconnectTimer, 5000, nullptr);
        return;
    }
    // An error that leaves the connection standing is only shown; input and timers stay as they
    // are.
    Append(error.text, kRemote, false);
}

// Counting from 1, the ticks at 5 and 10 seconds are followed by four at 21-second steps and then
// by ones 10 minutes apart. Each reports the failure and dials, until the counter passes 10 or a
// welcome has come.
void CDialogChat::OnReconnectTimer()
{
    if (connected_ || g_reconnect > 10) {
        KillTimer(m_hWnd, kReconnectTimer);
        return;
    }
    // Setting a timer whose id is already running replaces its interval, so the wait grows without
    // a second timer.
    if (g_reconnect > 5) SetTimer(m_hWnd, kReconnectTimer, 600000, nullptr);
    else if (g_reconnect > 1) SetTimer(m_hWnd, kReconnectTimer, 21000, nullptr);
    Append(Text("DialogChat.Error.IRCCannotConnect"), kRemote, false);
    ++g_reconnect;
    if (irc_) irc_->ConnectToIrc(m_hWnd, 0);
}

void CDialogChat::OnDialTimer()
{
    // The order matters: the dial comes last, so it is made only while there is no connection and
    // tries are left. The timer ends at the first dial the component accepts; waiting for the
    // welcome is then the reconnect timer's task.
    if (connected_ || !irc_ || ++dialTries_ > kDialTries || SUCCEEDED(irc_->ConnectToIrc(m_hWnd, 0)))
        KillTimer(m_hWnd, kDialTimer);
}

// Odd ticks show the help text and even ones empty the line. Ten ticks of 250 ms show it five
// times in 2.5 seconds and end on an empty line.
void CDialogChat::OnBlinkTimer()
{
    ++g_blink;
    SetInputText(g_blink % 2 ? Text("DialogChat.General.ChatHelp") : std::string());
    if (g_blink >= 10) {
        SetFocus(input_.GetSafeHwnd());
        StopBlink();
        g_blink = 0;
    }
}

// Leaves the text alone, so a caller that wants the help text gone has to remove it, as EndBlink
// does.
void CDialogChat::StopBlink()
{
    KillTimer(m_hWnd, kBlinkTimer);
    blinking_ = false;
}

void CDialogChat::OnLink(const ENLINK& link)
{
    // The control reports several mouse messages over a link; acting on the release alone opens
    // the page once per click.
    if (link.msg != WM_LBUTTONUP) return;
    VoRichEditCtrl& v = link.nmhdr.idFrom == static_cast<UINT_PTR>(IDC_CHAT_ROOM_VIEW) ? roomView_ : lobbyView_;
    const std::string address = S(v.GetTextRange(link.chrg.cpMin, link.chrg.cpMax));
    // Only web pages open, and only through the client's one web opener.
    if (!StartsNoCase(address, "http://") && !StartsNoCase(address, "https://")) return;
    if (HWND main = FindWindowA(kMainWindowClass, nullptr))
        SendMessageA(main, WM_APP_OPEN_ADDRESS, reinterpret_cast<WPARAM>(address.c_str()), 0);
}

// --- Message of the day ------------------------------------------------------------

void CDialogChat::DownloadMessageOfTheDay(bool showNow)
{
    // Fetches the text into a file in the user's profile, reads it back and keeps it in motd_
    // until a view can show it. Each way out after this object is created releases it first.
    ICoExtendedConfig* config = nullptr;
    if (!appInfo_ || FAILED(CoCreateInstance(CLSID_CoExtendedConfig, nullptr, CLSCTX_ALL, IID_ICoExtendedConfig,
                                             reinterpret_cast<void**>(&config))))
        return;
    const std::string profile = mirrendel::AppText(appInfo_, &ICoAppInfo::GetAppUserProfilePath);
    std::string data;
    if (FAILED(mirrendel::ReadConfigString(config, profile + "Core\\Tq.ini", "Games", "VantorGamesDataURL", data)) ||
        data.empty()) {
        config->Release();
        return;
    }
    const std::string language = S(GetTranslator(mirrendel::ResourceModule())->GetLanguageCode());
    const std::string local = profile + "Core\\motd.txt";
    // The name is made of the game key and the language: key "chess" and language "de" ask for
    // "chess.de". The configured address is put in front as it is, without a slash added.
    auto download = [&](const std::string& code) {
        com::AnsiBstr address((data + "MOTD/1.0/" + gameKey_ + "." + code).c_str()), file(local.c_str());
        return config->DownloadWebFile(address.b, file.b, 0);
    };
    HRESULT hr = download(language);
    // Only a missing translation leads to the second request, and not when the language was
    // English already.
    if (hr == kNotFound && strcasecmp(language.c_str(), "en") != 0) hr = download("en");
    config->Release();
    if (FAILED(hr)) return;
    std::ifstream in(core::ToHostPath(local));
    if (!in) return;
    std::string text;
    // The last read usually comes up short and marks the stream as failed, so the loop goes by
    // gcount and keeps that tail. The next read then yields 0 and ends it. A piece may carry the
    // text up to 510 characters past the limit, hence the cut below.
    char piece[512];
    while (text.size() < kMotdLimit && in.read(piece, 511).gcount() > 0) text.append(piece, static_cast<size_t>(in.gcount()));
    // Downloaded text: capped, line ends as single line feeds, nothing to run.
    text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
    if (text.size() > kMotdLimit) text.resize(kMotdLimit);
    motd_ += text;
    // A message still waiting from an earlier download is kept in front of the new one, so the sum
    // needs the cap as well.
    if (motd_.size() > kMotdLimit) motd_.resize(kMotdLimit);
    motdPending_ = true;
    // Otherwise the message waits for the next ChatPanelJoinChannel or OnWelcome. With showNow it
    // appears even before there is a connection.
    if ((inputState_ == 1 && connected_) || showNow) ShowPendingMotd();
}

// --- Window messages ---------------------------------------------------------------

BOOL CDialogChat::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (LOWORD(wParam) == IDC_CHAT_INPUT) {
        // Focus from the mouse or the Tab key ends the blink too, before anything is typed.
        if (HIWORD(wParam) == EN_SETFOCUS) EndBlink();
        return TRUE;
    }
    // A click on a view puts the keys in the input line: the views are read
    // only, and the panel's focus is the input line's.
    if ((LOWORD(wParam) == IDC_CHAT_LOBBY_VIEW || LOWORD(wParam) == IDC_CHAT_ROOM_VIEW) &&
        HIWORD(wParam) == EN_SETFOCUS) {
        ::SetFocus(input_.GetSafeHwnd());
        return TRUE;
    }
    return VoDialog::OnCommand(wParam, lParam);
}

// Ends the blink early, on focus, a key or a press. An odd tick count means the help text is
// showing at this moment; after an even one the line is already empty.
void CDialogChat::EndBlink()
{
    if (!blinking_) return;
    StopBlink();
    // Only the blinking help text is taken away: the user's typing never is.
    if (g_blink % 2) SetInputText("");
}

bool CDialogChat::OnInputFilter(const MSGFILTER& f)
{
    // A press or a key ends the blink before the line takes it; after the
    // change its first key would already stand behind the help text.
    if (f.msg == WM_CHAR || f.msg == WM_KEYDOWN || f.msg == WM_LBUTTONDOWN || f.msg == WM_RBUTTONDOWN ||
        f.msg == WM_MBUTTONDOWN)
        EndBlink();
    // True tells the control to ignore the key, so Up and Down browse the history without also
    // moving the caret. Everything else goes on to the line.
    if (f.msg != WM_KEYDOWN || (f.wParam != VK_UP && f.wParam != VK_DOWN)) return false;
    BrowseHistory(f.wParam == VK_UP ? -1 : 1);
    return true;
}

// historyPos_ runs from 0 to the number of lines, where the end stands for an empty input. With a,
// b and c stored, Up gives c and then b, Down gives c again, and one more Down empties the line.
// Up at the oldest line shows it again.
void CDialogChat::BrowseHistory(int step)
{
    if (history_.empty()) return;
    if (step < 0) {
        if (historyPos_ > 0) --historyPos_;
        SetInputText(history_[historyPos_]);
        return;
    }
    if (historyPos_ + 1 < history_.size()) {
        SetInputText(history_[++historyPos_]);
        return;
    }
    historyPos_ = history_.size();
    SetInputText("");
}

BOOL CDialogChat::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    auto* hdr = reinterpret_cast<NMHDR*>(lParam);
    // MSGFILTER and ENLINK both begin with an NMHDR, so the code can be read first and the pointer
    // cast to the full structure afterwards.
    if (hdr && hdr->code == EN_MSGFILTER && hdr->idFrom == static_cast<UINT_PTR>(IDC_CHAT_INPUT)) {
        *result = OnInputFilter(*reinterpret_cast<MSGFILTER*>(lParam)) ? 1 : 0;
        return TRUE;
    }
    if (hdr && hdr->code == EN_LINK) {
        OnLink(*reinterpret_cast<ENLINK*>(lParam));
        *result = 0;
        return TRUE;
    }
    return VoDialog::OnNotify(wParam, lParam, result);
}

void CDialogChat::OnTimer(UINT_PTR id)
{
    if (id == kReconnectTimer) OnReconnectTimer();
    else if (id == kBlinkTimer) OnBlinkTimer();
    else if (id == kDialTimer) OnDialTimer();
    VoDialog::OnTimer(id);
}

LRESULT CDialogChat::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // The number comes from a call and not from a constant, so it cannot be a case label and is
    // tested before the switch.
    if (message == OssaryWindowMessage()) {
        OnObserverUpdate(static_cast<int>(wParam), reinterpret_cast<CMessage*>(lParam));
        return 0;
    }
    switch (message) {
    case WM_APP_CHAT_LINE: {
        // The poster hands the line over with the message, so it is freed here whether or not it
        // is shown. The error notice below follows the same rule.
        std::unique_ptr<IrcChatMessage> line(reinterpret_cast<IrcChatMessage*>(wParam));
        if (line) OnChatLine(*line);
        return 0;
    }
    case WM_APP_CHAT_WELCOME: OnWelcome(); return 0;
    case WM_APP_CHAT_ERROR: {
        std::unique_ptr<IrcErrorNotice> error(reinterpret_cast<IrcErrorNotice*>(wParam));
        if (error) OnError(*error);
        return 0;
    }
    case WM_APP_CHAT_BLOCK:
    case WM_APP_CHAT_ALLOW: {
        // Unlike the chat payloads this name still belongs to the sender and is only read here, so
        // the message must be sent, not posted.
        const auto* name = reinterpret_cast<const std::string*>(wParam);
        if (!name) return E_FAIL;
        const std::string shown = mirrendel::CleanText(*name, kNameLimit);
        if (message == WM_APP_CHAT_BLOCK) {
            AppendCurrent(client::SafeFormat(Text("DialogChat.General.UserHasBeenDisabled"), {shown}), kStaff);
            // The raw name is the key and the cleaned one is only for display. Blocking a name
            // twice changes nothing.
            blocked_[*name] = 1;
            return S_OK;
        }
        AppendCurrent(client::SafeFormat(Text("DialogChat.General.UserHasBeenEnabled"), {shown}), kStaff);
        // Fails when the name was not blocked, which tells the sender that nothing changed.
        return blocked_.erase(*name) ? S_OK : E_FAIL;
    }
    case WM_SETFOCUS: SetFocus(input_.GetSafeHwnd()); return 0;
    case WM_KEYDOWN: break;
    default: break;
    }
    return VoDialog::WindowProc(message, wParam, lParam);
}
