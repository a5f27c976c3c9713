/*
 * Runs the windows for writing and reading a page on a common base that docks the history strip.
 * The base asks the derived window through HistoryFriends and HistoryButton whose events to show
 * and which button to block, and takes clicks through ToggleHistory to DoToggle, at once or by
 * timer. SetPage only stores the page while there is no window; OnInitDialog then puts it on
 * screen, and later calls also refill a docked strip. Both windows delete themselves in
 * PostNcDestroy, so they must live on the heap, and code that runs after DestroyWindow must not
 * touch a member.
 */
#include "FriendsPlugin/DialogPages.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <string>

#include "Brasswick/SafeFormat.h"
#include "FriendsPlugin/DialogFriends.h"
#include "FriendsPlugin/FriendsModule.h"
#include "FriendsPlugin/HistoryFile.h"
#include "FriendsPlugin/HistoryStore.h"
#include "FriendsPlugin/Presence.h"
#include "FriendsPlugin/ProfileAccess.h"
#include "Limner/Limner.h"
#include "Ossary/Messages.h"
#include "client/CTqNet.h"
#include "ui/RichEdit.h"
#include "win/WindowTree.h"

namespace cordeline {

namespace {
constexpr UINT_PTR kTimerToggle = 750;
constexpr const char* kPagerHelp = "pager/index_page.htm";
constexpr int kDefaultHistoryHeight = 160;
constexpr int kMaxFitLines = 10;

} // namespace

CString WindowTextOf(HWND window)
{
    // The buffer has one character more than the reported length for the terminating null, which
    // the resize drops again.
    const int n = GetWindowTextLengthA(window);
    std::string s(static_cast<size_t>(std::max(0, n)) + 1, '\0');
    GetWindowTextA(window, s.data(), n + 1);
    s.resize(static_cast<size_t>(std::max(0, n)));
    return CString(s.c_str());
}

const PageMessages& PageMessages::Get()
{
    // Both names are registered once, on first use. Windows gives the same number for the same
    // name throughout a session, so sender and receiver agree without a fixed constant.
    static const PageMessages m{RegisterWindowMessageA("{5AE6B558-7B7B-44b0-A7A6-86C6F1D4775F}"),
                                RegisterWindowMessageA("{6080667A-D7B9-49d9-9303-577D6088E849}")};
    return m;
}

// ---- the page-window frame ----

CPageWindow::CPageWindow(UINT templateId, CWnd* parent, int historyHeight)
    : VoSnappableDialogEx(templateId, parent, ResourceModule()), historyHeight_(historyHeight)
{
    clock_ = [] { return win::ClockNow(); }; // the clock the window's timers run on
}

CPageWindow::~CPageWindow() = default;

CString CPageWindow::Text(const char* key) const { return GetTranslator(ResourceModule())->Lookup(key); }

CString CPageWindow::PageTime(const CString& stamp)
{
    const std::string s = stamp.GetString();
    // Only a stamp of exactly 13 digits reaches the parser.
    if (s.size() != 13 || !std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return CString();
    const struct tm t = ParsePagerTimeStamp(stamp);
    char text[64];
    // struct tm counts years from 1900 and months from 0: tm_year 102, tm_mon 2 and tm_mday 27 at
    // 19:30:05 give "2002/03/27, 19:30:05".
    std::snprintf(text, sizeof text, "%d/%02d/%02d, %02d:%02d:%02d", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday,
                  t.tm_hour, t.tm_min, t.tm_sec);
    return CString(text);
}

int CPageWindow::OnCreate(CREATESTRUCTA* create)
{
    // Returning -1 makes the window's creation fail, so no page window runs without the user's
    // settings. A main window that is not found is no failure: OnNotify checks mainWindow_ before
    // using it.
    if (VoSnappableDialogEx::OnCreate(create) == -1) return -1;
    mainWindow_ = FindWindowA("DmMain v4", nullptr);
    UserSettings settings;
    if (!ReadUserSettings(settings)) return -1;
    profileFolder_ = settings.profileFolder;
    toolTips_ = settings.toolTips;
    return 0;
}

BOOL CPageWindow::OnInitDialog()
{
    VoSnappableDialogEx::OnInitDialog();
    ShowWindow(m_hWnd, SW_HIDE);
    return TRUE;
}

void CPageWindow::OnDestroy()
{
    // A waiting toggle is dropped first, so the timer cannot dock a strip to a window that is
    // going. The strip closes while this window's handle and button still exist.
    KillTimer(m_hWnd, kTimerToggle);
    CloseHistory();
    VoSnappableDialogEx::OnDestroy();
}

void CPageWindow::ShowHelp() const { ShowHelpPage(kPagerHelp); }

void CPageWindow::ToggleHistory()
{
    const DWORD now = clock_();
    // With the last toggle at 1000, a click at 1200 sets the timer for the remaining 550 ms, and
    // another at 1400 finds togglePending_ set and is dropped, so a burst gives one deferred
    // toggle. The unsigned difference stays right when the clock wraps. toggled_ lets the first
    // click through whatever the clock reads.
    if (toggled_ && now - lastToggle_ < kPageToggleMs) {
        if (!togglePending_) {
            togglePending_ = true;
            SetTimer(m_hWnd, kTimerToggle, kPageToggleMs - (now - lastToggle_), nullptr);
        }
        return;
    }
    DoToggle();
}

void CPageWindow::OnTimer(UINT_PTR id)
{
    if (id != kTimerToggle) return VoSnappableDialogEx::OnTimer(id);
    // SetTimer repeats until killed, so this makes it fire once. Clearing togglePending_ lets a
    // later early click arm it again.
    KillTimer(m_hWnd, kTimerToggle);
    togglePending_ = false;
    DoToggle();
}

void CPageWindow::DoToggle()
{
    lastToggle_ = clock_();
    toggled_ = true;
    if (history_) {
        RECT c{};
        GetClientRect(history_->GetSafeHwnd(), &c);
        // Undocking records the strip's height for PlaceHistory to use at the next docking.
        historyHeight_ = c.bottom;
        CloseHistory();
        return;
    }
    // The button stays off until WM_HISTORY_FILL_DONE reaches this window or CloseHistory runs.
    // After a failed Create neither follows, so that branch turns it on itself.
    EnableWindow(GetDlgItem(m_hWnd, HistoryButton()), FALSE);
    history_ = std::make_unique<CDialogHistory>(nullptr, false);
    history_->SetFriends(HistoryFriends());
    if (store_) history_->SetStore(store_);
    if (!history_->Create(IDD_HISTORY, this)) {
        history_.reset();
        EnableWindow(GetDlgItem(m_hWnd, HistoryButton()), TRUE);
        return;
    }
    history_->SetDockOwner(this);
    PlaceHistory();
}

void CPageWindow::CloseHistory()
{
    if (!history_) return;
    // The strip's window goes before its object. The button is turned on here too, as the strip
    // may close before its fill message has come, for instance when a page is sent during a fill.
    if (history_->GetSafeHwnd()) history_->DestroyWindow();
    history_.reset();
    if (m_hWnd) EnableWindow(GetDlgItem(m_hWnd, HistoryButton()), TRUE);
}

void CPageWindow::PlaceHistory()
{
    if (!history_ || !history_->GetSafeHwnd()) return;
    RECT r{};
    GetWindowRect(m_hWnd, &r);
    // A height of 0 means none was given or recorded. The strip takes this window's width and
    // starts at its bottom edge: left 100, right 400 and bottom 300 put it at (100, 300), 300
    // wide.
    const int h = historyHeight_ > 0 ? historyHeight_ : kDefaultHistoryHeight;
    SetWindowPos(history_->GetSafeHwnd(), nullptr, r.left, r.bottom, r.right - r.left, h,
                 SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
}

LRESULT CPageWindow::OnNcHitTest(POINT screenPoint)
{
    const LRESULT hit = VoSnappableDialogEx::OnNcHitTest(screenPoint);
    constexpr LRESULT kBottomEdge = 15; // only the bottom edge sizes the window
    return hit == kBottomEdge ? hit : HTCLIENT;
}

BOOL CPageWindow::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    const auto* nm = reinterpret_cast<const NMHDR*>(lParam);
    if (nm && nm->code == EN_LINK) {
        const auto* link = reinterpret_cast<const ENLINK*>(lParam);
        if (link->msg == WM_LBUTTONUP || link->msg == WM_LBUTTONDBLCLK) {
            const CString all = WindowTextOf(nm->hwndFrom);
            const std::string s = all.GetString();
            // The link's range is bounded to the text just read, and the end to no less than the
            // start: substr throws for a start past the end, and a negative count would turn into
            // a huge one.
            const LONG from = std::clamp<LONG>(link->chrg.cpMin, 0, static_cast<LONG>(s.size()));
            const LONG to = std::clamp<LONG>(link->chrg.cpMax, from, static_cast<LONG>(s.size()));
            const std::string address = s.substr(static_cast<size_t>(from), static_cast<size_t>(to - from));
            // Sent and not posted, since address is a local string and must outlive the receiver's
            // use of the pointer.
            if (mainWindow_ && IsWindow(mainWindow_))
                SendMessageA(mainWindow_, WM_APP_OPEN_URL, reinterpret_cast<WPARAM>(address.c_str()), 0);
            *result = 1;
            return TRUE;
        }
    }
    return VoSnappableDialogEx::OnNotify(wParam, lParam, result);
}

LRESULT CPageWindow::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_HISTORY_FILL_DONE) {
        EnableWindow(GetDlgItem(m_hWnd, HistoryButton()), TRUE);
        return 0;
    }
    const LRESULT r = VoSnappableDialogEx::WindowProc(message, wParam, lParam);
    if ((message == WM_MOVE || message == WM_SIZE) && history_) PlaceHistory();
    return r;
}

// ---- the send-page window ----

CDialogSendPage::CDialogSendPage(CWnd* parent, int historyHeight) : CPageWindow(IDD_SEND_PAGE, parent, historyHeight)
{
    send_ = [](const CMessage& m) { TqNetInstance()->NetSendMessage(m); };
    record_ = [](const CMessage& m) { CHistoryStore::Instance().RecordOutgoing(&m, history::PageSent); };
}

int CDialogSendPage::AddRecipients(const std::vector<CString>& names)
{
    // Call this before Create, as OnInitDialog builds the label from the names present then.
    // Duplicates are kept, and Send makes one page for each entry.
    recipients_.insert(recipients_.end(), names.begin(), names.end());
    return static_cast<int>(names.size());
}

void CDialogSendPage::SetPage(const CString& text, const CString& stamp)
{
    text_ = text;
    time_ = PageTime(stamp);
    if (m_hWnd) {
        ::SetWindowTextA(edit_.GetSafeHwnd(), text_.GetString());
        if (DockedHistory()) {
            PlaceHistory();
            DockedHistory()->Fill();
        }
    }
}

BOOL CDialogSendPage::OnInitDialog()
{
    CPageWindow::OnInitDialog();
    SetWindowPos(m_hWnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    edit_.Attach(GetDlgItem(m_hWnd, IDC_SP_TEXT));
    edit_.Send(EM_EXLIMITTEXT, 0, kPageLimit);
    edit_.SetEventMask(0x10002);
    for (int id : {IDC_SP_SEND, IDC_SP_CANCEL, IDC_SP_NEXT, IDC_SP_HISTORY}) AddAnchor(id, POINT{50, 100});
    AddAnchor(IDC_SP_TEXT, POINT{50, 0}, POINT{50, 100});
    const std::pair<int, const char*> captions[] = {{IDC_SP_SEND, "DialogSendPage.Caption.ButtonSend"},
                                                    {IDC_SP_CANCEL, "DialogSendPage.Caption.ButtonCancel"},
                                                    {IDC_SP_NEXT, "DialogSendPage.Caption.ButtonNext"},
                                                    {IDC_SP_HISTORY, "DialogSendPage.Caption.ButtonHistory"}};
    for (const auto& [id, key] : captions) ::SetWindowTextA(GetDlgItem(m_hWnd, id), Text(key).GetString());
    ::SetWindowTextA(GetDlgItem(m_hWnd, IDC_SP_CLOSE), "");
    ::SetWindowTextA(GetDlgItem(m_hWnd, IDC_SP_HELP), "");
    std::string joined;
    for (const CString& r : recipients_) joined += (joined.empty() ? "" : ", ") + std::string(r.GetString());
    label_ = (std::string(Text("DialogSendPage.Caption.LabelTo").GetString()) + " " + joined).c_str();
    ::SetWindowTextA(GetDlgItem(m_hWnd, IDC_SP_LABEL), label_.GetString());
    ::SetWindowTextA(edit_.GetSafeHwnd(), text_.GetString());
    EnableWindow(GetDlgItem(m_hWnd, IDC_SP_NEXT), FALSE);
    edit_.AutoURLDetect(TRUE);
    // A height above 0 asks for the strip to be docked from the start; Reply uses this to carry an
    // open strip over to the answer.
    if (HistoryHeight() > 0) ToggleHistory();
    if (!profileFolder_.IsEmpty()) EnableSaveRestore(profileFolder_.GetString(), "DlgSendPageWndPlacement");
    ShowWindow(m_hWnd, SW_SHOW);
    SetFocus(edit_.GetSafeHwnd());
    return FALSE;
}

BOOL CDialogSendPage::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    const auto* nm = reinterpret_cast<const NMHDR*>(lParam);
    if (nm && nm->code == EN_MSGFILTER && nm->hwndFrom == edit_.GetSafeHwnd()) {
        const auto* f = reinterpret_cast<const MSGFILTER*>(lParam);
        // EN_MSGFILTER comes before the box handles the key, so a nonzero result keeps the key
        // from it, for an empty page as well. Send may delete this object, so after it only the
        // result pointer is used.
        if (f->msg == WM_KEYDOWN && f->wParam == VK_RETURN && GetKeyState(VK_CONTROL) < 0 &&
            GetKeyState(VK_RETURN) < 0) {
            Send();
            *result = 1; // taken: no line break
            return TRUE;
        }
    }
    return CPageWindow::OnNotify(wParam, lParam, result);
}

bool CDialogSendPage::Send()
{
    if (m_hWnd) text_ = WindowTextOf(edit_.GetSafeHwnd());
    if (text_.IsEmpty()) return false;
    for (const CString& to : recipients_) {
        const CMessageTqNetOutFriendsPagePlayer page(to, text_);
        if (record_) record_(page);
        if (send_) send_(page);
    }
    CloseHistory();
    // This leads to PostNcDestroy and the end of the object, so no member is read after it.
    // Without a window the object stays the caller's.
    if (m_hWnd) DestroyWindow();
    return true;
}

void CDialogSendPage::OnCancel()
{
    CloseHistory();
    DestroyWindow();
}

BOOL CDialogSendPage::OnCommand(WPARAM wParam, LPARAM lParam)
{
    switch (LOWORD(static_cast<uintptr_t>(wParam))) {
    case IDC_SP_SEND: Send(); return TRUE;
    case IDC_SP_CANCEL:
    case IDC_SP_CLOSE: OnCancel(); return TRUE;
    case IDC_SP_HISTORY: ToggleHistory(); return TRUE;
    case IDC_SP_HELP: ShowHelp(); return TRUE;
    default: return CPageWindow::OnCommand(wParam, lParam);
    }
}

void CDialogSendPage::PostNcDestroy() { delete this; }

// ---- the receive-page window ----

CDialogReceivePage::CDialogReceivePage(CWnd* owner, int historyHeight)
    : CPageWindow(IDD_RECEIVE_PAGE, owner, historyHeight), owner_(owner)
{
}

CDialogReceivePage::~CDialogReceivePage() = default;

void CDialogReceivePage::SetPage(const CString& sender, const CString& text, const CString& stamp)
{
    sender_ = sender;
    text_ = text;
    time_ = PageTime(stamp);
    if (!m_hWnd) return;
    ShowPage();
    if (DockedHistory()) {
        PlaceHistory();
        DockedHistory()->Fill();
    }
    // Set by Next. The new text may have changed the window's height and moved the bottom-anchored
    // button, so the pointer is put back on its centre for the next click: edges at 200 and 260
    // give 230.
    if (nextPressed_) {
        RECT r{};
        GetWindowRect(GetDlgItem(m_hWnd, IDC_RP_NEXT), &r);
        SetCursorPos((r.left + r.right) / 2, (r.top + r.bottom) / 2);
        nextPressed_ = false;
    }
}

void CDialogReceivePage::ShowPage()
{
    ::SetWindowTextA(edit_.GetSafeHwnd(), text_.GetString());
    label_ = client::SafeFormat("%s %s\n%s", {Text("DialogReceivePage.Caption.LabelFrom").GetString(),
                                               sender_.GetString(), time_.GetString()})
                 .c_str();
    ::SetWindowTextA(GetDlgItem(m_hWnd, IDC_RP_LABEL), label_.GetString());
    FitHeight();
}

void CDialogReceivePage::FitHeight()
{
    CHARFORMATA format{};
    format.cbSize = sizeof format;
    edit_.GetSelectionCharFormat(format);
    // yHeight is in twips, 15 to a pixel at 96 dpi, and the 7 rounds to the nearest pixel: 200
    // twips give 207 / 15 = 13. A reported height of 0 still counts as one pixel.
    const int line = std::max(1, static_cast<int>((format.yHeight + 7) / 15));
    const int lines = std::clamp(static_cast<int>(edit_.Send(EM_GETLINECOUNT)), 1, kMaxFitLines);
    RECT window{}, box{};
    GetWindowRect(m_hWnd, &window);
    GetWindowRect(edit_.GetSafeHwnd(), &box);
    // The window grows or shrinks by what the text box needs beyond its height now.
    const int want = lines * line + 4;
    // Three lines of 13 pixels want 43, so a box 60 high makes the window 17 shorter. Growth stops
    // at ten lines, and the height is never set below 60.
    const int height = (window.bottom - window.top) + want - (box.bottom - box.top);
    SetWindowPos(m_hWnd, nullptr, 0, 0, window.right - window.left, std::max(60, height),
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

BOOL CDialogReceivePage::OnInitDialog()
{
    CPageWindow::OnInitDialog();
    edit_.Attach(GetDlgItem(m_hWnd, IDC_RP_TEXT));
    edit_.SetEventMask(ENM_LINK);
    edit_.AutoURLDetect(TRUE);
    // The anchors must be in place before ShowPage, whose FitHeight resizes the window and counts
    // on the text box following.
    for (int id : {IDC_RP_REPLY, IDC_RP_CANCEL, IDC_RP_NEXT, IDC_RP_HISTORY}) AddAnchor(id, POINT{50, 100});
    AddAnchor(IDC_RP_TEXT, POINT{50, 0}, POINT{50, 100});
    const std::pair<int, const char*> captions[] = {{IDC_RP_REPLY, "DialogReceivePage.Caption.ButtonReceive"},
                                                    {IDC_RP_CANCEL, "DialogReceivePage.Caption.ButtonClose"},
                                                    {IDC_RP_NEXT, "DialogReceivePage.Caption.ButtonNext"},
                                                    {IDC_RP_HISTORY, "DialogReceivePage.Caption.ButtonHistory"}};
    for (const auto& [id, key] : captions) ::SetWindowTextA(GetDlgItem(m_hWnd, id), Text(key).GetString());
    ::SetWindowTextA(GetDlgItem(m_hWnd, IDC_RP_CLOSE), "");
    ::SetWindowTextA(GetDlgItem(m_hWnd, IDC_RP_HELP), "");
    ShowPage();
    edit_.SetSel(0, 0);
    SetFocus(GetDlgItem(m_hWnd, IDC_RP_REPLY));
    EnableWindow(GetDlgItem(m_hWnd, IDC_RP_NEXT), FALSE);
    if (HistoryHeight() > 0) ToggleHistory();
    if (!profileFolder_.IsEmpty()) EnableSaveRestore(profileFolder_.GetString(), "DlgReceivePageWndPlacement");
    ShowWindow(m_hWnd, SW_SHOW);
    return FALSE;
}

void CDialogReceivePage::EnableNext(bool on)
{
    // OnInitDialog turns the button off, so an owner calls this after Create.
    if (m_hWnd) EnableWindow(GetDlgItem(m_hWnd, IDC_RP_NEXT), on ? TRUE : FALSE);
}

CDialogSendPage* CDialogReceivePage::Reply()
{
    int height = 0;
    if (CDialogHistory* h = DockedHistory()) {
        RECT c{};
        GetClientRect(h->GetSafeHwnd(), &c);
        height = c.bottom;
    }
    auto* reply = new CDialogSendPage(nullptr, height);
    reply->AddRecipients({sender_});
    // The hook runs before Create, so whatever it sets is in place when the reply window starts
    // up.
    if (replyHook_) replyHook_(*reply);
    CWnd* parent = owner_ && IsWindow(owner_->GetSafeHwnd()) ? owner_ : nullptr;
    if (!reply->Create(IDD_SEND_PAGE, parent)) {
        delete reply;
        reply = nullptr;
    } else {
        RECT r{};
        GetWindowRect(m_hWnd, &r);
        // The position is read while this window still exists. OnCancel below deletes this object,
        // and only a local pointer is used after it.
        SetWindowPos(reply->GetSafeHwnd(), HWND_TOP, r.left, r.top, 0, 0, SWP_NOSIZE | SWP_SHOWWINDOW);
    }
    OnCancel();
    return reply;
}

void CDialogReceivePage::Next()
{
    // Set before the send, because the owner may call SetPage before SendMessage returns. The
    // pointer to sender_ is meant for the length of the call, so an owner that keeps the name must
    // copy it.
    nextPressed_ = true;
    if (owner_ && IsWindow(owner_->GetSafeHwnd()))
        SendMessageA(owner_->GetSafeHwnd(), PageMessages::Get().nextPage, reinterpret_cast<WPARAM>(this),
                     reinterpret_cast<LPARAM>(&sender_));
}

void CDialogReceivePage::OnCancel()
{
    CloseHistory();
    DestroyWindow();
}

BOOL CDialogReceivePage::OnCommand(WPARAM wParam, LPARAM lParam)
{
    switch (LOWORD(static_cast<uintptr_t>(wParam))) {
    case IDC_RP_REPLY: Reply(); return TRUE;
    case IDC_RP_CANCEL:
    case IDC_RP_CLOSE: OnCancel(); return TRUE;
    case IDC_RP_NEXT: Next(); return TRUE;
    case IDC_RP_HISTORY: ToggleHistory(); return TRUE;
    case IDC_RP_HELP: ShowHelp(); return TRUE;
    default: return CPageWindow::OnCommand(wParam, lParam);
    }
}

void CDialogReceivePage::OnDestroy()
{
    // The callback comes before the teardown, while the page can still be read. Whoever holds a
    // pointer must drop it now.
    if (gone_) gone_(this);
    CPageWindow::OnDestroy();
}

void CDialogReceivePage::PostNcDestroy() { delete this; }

} // namespace cordeline
