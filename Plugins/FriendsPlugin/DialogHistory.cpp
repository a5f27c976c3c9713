#include "FriendsPlugin/DialogHistory.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "Cenrick/ICoAppInfo.h"
#include "Cenrick/ICoExtendedConfig.h"
#include "FriendsPlugin/FriendsModule.h"
#include "FriendsPlugin/ProfileAccess.h"
#include "Limner/Limner.h"
#include "gdi/DeviceContext.h"
#include "gdi/Gdi.h"

namespace {

CString Translate(const char* key) { return GetTranslator(cordeline::ResourceModule())->Lookup(key); }

// The skin gives red in the high byte; a window colour has it in the low one.
COLORREF WindowColour(unsigned long rgb)
{
    return RGB(static_cast<BYTE>(rgb >> 16), static_cast<BYTE>(rgb >> 8), static_cast<BYTE>(rgb));
}

} // namespace

HistoryEntryParts SplitHistoryEntry(const CString& text)
{
    HistoryEntryParts parts;
    const std::string s = text.GetString();
    const size_t blank = s.find(' ');
    const size_t feed = s.find('\n');
    const size_t headStart = blank == std::string::npos ? 0 : blank + 1;
    const std::string header = feed == std::string::npos || feed < headStart ? s.substr(headStart)
                                                                             : s.substr(headStart, feed - headStart);
    parts.header = header.c_str();
    if (feed != std::string::npos) parts.body = s.substr(feed + 1).c_str();
    const size_t last = header.find_last_of(' ');
    parts.friendName = (last == std::string::npos ? header : header.substr(last + 1)).c_str();
    parts.date = header.substr(0, std::min<size_t>(10, header.size())).c_str();
    if (header.size() > 11) parts.time = header.substr(11, 8).c_str();
    return parts;
}

CString PagerStampOfEntry(const CString& date, const CString& time)
{
    struct tm local {};
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, se = 0;
    if (std::sscanf(date.GetString(), "%d/%d/%d", &y, &mo, &d) != 3) return CString();
    std::sscanf(time.GetString(), "%d:%d:%d", &h, &mi, &se);
    local.tm_year = y - 1900;
    local.tm_mon = mo - 1;
    local.tm_mday = d;
    local.tm_hour = h;
    local.tm_min = mi;
    local.tm_sec = se;
    local.tm_isdst = -1;
    return MakePagerTimeStamp(local);
}

// ---- the list ----

CHistoryListBox::~CHistoryListBox() = default;

CDialogHistory* CHistoryListBox::Owner() const
{
    return dynamic_cast<CDialogHistory*>(VoDialog::FromHandle(GetParent(m_hWnd)));
}

HFONT CHistoryListBox::Font() const { return reinterpret_cast<HFONT>(Send(WM_GETFONT)); }

void CHistoryListBox::AddEntry(const HistoryListItem& line, bool noEvents)
{
    auto entry = std::make_unique<Entry>();
    entry->colour = line.colour;
    entry->id = line.id;
    entry->friendName = CString(line.friendName);
    entry->noEvents = noEvents;
    Entry* data = entry.get();
    m_entries.push_back(std::move(entry));
    // The data is in place before the list measures the entry.
    const int index = static_cast<int>(Send(LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line.Text())));
    SetItemData(index, reinterpret_cast<LPARAM>(data));
}

void CHistoryListBox::RemoveAll()
{
    std::lock_guard lk(m_drawLock);
    ResetContent();
    m_entries.clear();
}

const CHistoryListBox::Entry* CHistoryListBox::EntryAt(int index) const
{
    const LRESULT data = GetItemData(index);
    if (data == LB_ERR || data == 0) return nullptr;
    return reinterpret_cast<const Entry*>(data);
}

void CHistoryListBox::MeasureItem(MEASUREITEMSTRUCT* measure)
{
    const CString text = GetText(static_cast<int>(measure->itemID));
    const std::string s = text.GetString();
    const size_t blank = s.find(' ');
    const std::string shown = blank == std::string::npos ? s : s.substr(blank + 1);
    RECT c{};
    GetClientRect(m_hWnd, &c);
    RECT r{0, 0, c.right, 0};
    HDC dc = GetDC(m_hWnd);
    SelectObject(dc, Font());
    DrawTextA(dc, shown.c_str(), -1, &r, DT_CALCRECT | DT_WORDBREAK | DT_EXPANDTABS | DT_NOPREFIX);
    ReleaseDC(m_hWnd, dc);
    measure->itemHeight = static_cast<UINT>(std::min(kMaxHeight, static_cast<int>(r.bottom - r.top) + 1));
}

void CHistoryListBox::DrawItem(DRAWITEMSTRUCT* draw)
{
    if (GetCount() <= 0 || static_cast<int>(draw->itemID) < 0) return;
    if (!(draw->itemAction & (ODA_DRAWENTIRE | ODA_SELECT))) return; // focus alone draws nothing
    std::lock_guard lk(m_drawLock);
    const auto* entry = reinterpret_cast<const Entry*>(draw->itemData);
    const CString text = GetText(static_cast<int>(draw->itemID));
    CString header = text, body;
    if (!entry || !entry->noEvents) {
        const HistoryEntryParts parts = SplitHistoryEntry(text);
        header = parts.header;
        body = parts.body;
    }
    HDC dc = draw->hDC;
    RECT r = draw->rcItem;
    const bool selected = (draw->itemState & ODS_SELECTED) != 0;
    HBRUSH back = CreateSolidBrush(selected ? GetSelectionBkColor() : GetNormalBkColor());
    FillRect(dc, &r, back);
    DeleteObject(back);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, selected ? GetSelectionTextColor() : (entry ? entry->colour : 0));

    LOGFONTA lf{};
    GetObjectA(Font(), sizeof lf, &lf);
    lf.lfWeight = FW_BOLD;
    HFONT bold = CreateFontIndirectA(&lf);
    HGDIOBJ old = SelectObject(dc, bold);
    RECT head = r;
    const int headHeight = DrawTextA(dc, header.GetString(), -1, &head, DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
    SelectObject(dc, Font());
    TEXTMETRICA tm{};
    GetTextMetricsA(dc, &tm);
    const int line = tm.tmHeight > 0 ? tm.tmHeight : 13;
    RECT text_r{r.left, r.top + headHeight, r.right, r.bottom};
    const bool cut = r.bottom - r.top >= kMaxHeight;
    if (cut) text_r.bottom = r.bottom - line;
    if (!body.IsEmpty()) DrawTextA(dc, body.GetString(), -1, &text_r, DT_WORDBREAK | DT_EXPANDTABS | DT_NOPREFIX);
    if (cut) {
        RECT dots{r.left, r.bottom - line, r.right, r.bottom};
        DrawTextA(dc, "...", 3, &dots, DT_SINGLELINE | DT_NOPREFIX);
    }
    SelectObject(dc, old);
    DeleteObject(bold);
    HPEN pen = CreatePen(PS_SOLID, 1, GetSelectionTextColor());
    HGDIOBJ oldPen = SelectObject(dc, pen);
    MoveToEx(dc, r.left, r.bottom - 1, nullptr);
    LineTo(dc, r.right, r.bottom - 1);
    SelectObject(dc, oldPen);
    DeleteObject(pen);
}

void CHistoryListBox::Copy()
{
    CString all;
    bool first = true;
    for (int index : GetSelItems()) {
        if (!first) all += "\r\n";
        all += GetText(index);
        first = false;
    }
    limner::SetClipboardText(all);
}

void CHistoryListBox::DeleteSelected()
{
    const Entry* head = EntryAt(0);
    if (GetCount() == 0 || !head || head->noEvents) return;
    if (GetSelCount() == 0) return;
    const CString caption = Translate("General.AppName");
    const CString question = Translate("DialogHistory.General.ConfirmDelete");
    if (DoMsgBox(question.GetString(), caption.GetString(), MB_YESNO | MB_ICONQUESTION, this) == IDNO) return;
    CDialogHistory* owner = Owner();
    for (int index : GetSelItems())
        if (const Entry* e = EntryAt(index); e && !e->noEvents && owner) owner->QueueDeletion(e->id, e->friendName);
    for (;;) {
        const std::vector<int> selected = GetSelItems();
        if (selected.empty()) break;
        std::lock_guard lk(m_drawLock);
        const Entry* e = EntryAt(selected.front());
        DeleteString(selected.front());
        m_entries.erase(std::remove_if(m_entries.begin(), m_entries.end(),
                                       [&](const std::unique_ptr<Entry>& p) { return p.get() == e; }),
                        m_entries.end());
    }
    InvalidateRect(m_hWnd, nullptr, TRUE);
}

void CHistoryListBox::ShowEditMenu(POINT client)
{
    if (GetSelCount() <= 1) {
        BOOL outside = TRUE;
        const int index = ItemFromPoint(client, outside);
        SetSel(-1, FALSE);
        if (!outside) SetSel(index, TRUE);
    }
    m_menu.DestroyMenu();
    if (!m_menu.LoadODMenu(IDR_EDIT_MENU, "DialogFriends.EditMenu",
                           GetTranslator(cordeline::ResourceModule())->GetLanguage()))
        return;
    HMENU popup = m_menu.GetSubMenu(0);
    for (UINT command : {ID_EDIT_UNDO, ID_EDIT_CUT, ID_EDIT_PASTE, ID_EDIT_DELETE, ID_EDIT_SELECT_ALL})
        EnableMenuItem(popup, command, MF_BYCOMMAND | MF_GRAYED);
    POINT screen = client;
    ClientToScreen(m_hWnd, &screen);
    m_menu.TrackPopupMenu(popup, TPM_LEFTALIGN | TPM_RIGHTBUTTON, screen.x, screen.y, this);
}

void CHistoryListBox::DoubleClick(POINT client)
{
    BOOL outside = TRUE;
    const int index = ItemFromPoint(client, outside);
    if (outside || index != GetCaretIndex()) return;
    const Entry* entry = EntryAt(index);
    if (!entry || entry->noEvents) return;
    const HistoryEntryParts parts = SplitHistoryEntry(GetText(index));
    ReopenedPage page;
    page.friendName = entry->friendName;
    page.body = parts.body;
    page.timeStamp = PagerStampOfEntry(parts.date, parts.time);
    const std::string header = parts.header.GetString();
    const CString in = Translate("DialogHistory.General.ReceivePageFrom");
    const CString out = Translate("DialogHistory.General.SendPageTo");
    if (!in.IsEmpty() && header.find(in.GetString()) != std::string::npos) page.received = true;
    else if (out.IsEmpty() || header.find(out.GetString()) == std::string::npos) return;
    if (onReopen) onReopen(page);
}

LRESULT CHistoryListBox::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    const POINT at{static_cast<short>(LOWORD(static_cast<uintptr_t>(lParam))),
                   static_cast<short>(HIWORD(static_cast<uintptr_t>(lParam)))};
    switch (message) {
    case WM_RBUTTONUP: ShowEditMenu(at); return 0;
    case WM_COMMAND:
        if (LOWORD(wParam) == ID_EDIT_COPY) {
            Copy();
            return 0;
        }
        break;
    case WM_LBUTTONDBLCLK: {
        DoubleClick(at);
        return Default(message, wParam, lParam);
    }
    case WM_KEYDOWN:
        if (wParam == 46) DeleteSelected(); // Delete
        return 0;
    default: break;
    }
    return Default(message, wParam, lParam);
}

// ---- the window ----

CDialogHistory::CDialogHistory(CWnd* parent, bool standalone)
    : VoDialog(IDD_HISTORY, parent, cordeline::ResourceModule()), m_standalone(standalone),
      m_close(cordeline::ResourceModule()), m_x(cordeline::ResourceModule()), m_help(cordeline::ResourceModule()),
      m_list(cordeline::ResourceModule()), m_store(&CHistoryStore::Instance())
{
    m_stop = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    m_done = CreateEventA(nullptr, TRUE, TRUE, nullptr);
}

CDialogHistory::~CDialogHistory()
{
    if (m_hWnd && IsWindow(m_hWnd)) ::DestroyWindow(m_hWnd);
    StopFiller();
    if (!m_pendingIds.empty() && !m_pendingFriends.empty()) m_store->DeleteEvents(m_pendingIds, m_pendingFriends);
    CloseHandle(m_stop);
    CloseHandle(m_done);
}

void CDialogHistory::SetFriends(const std::vector<CString>& friends)
{
    m_friends.insert(m_friends.end(), friends.begin(), friends.end());
}

void CDialogHistory::QueueDeletion(int32_t id, const CString& friendName)
{
    m_pendingIds.push_back(id);
    m_pendingFriends.push_back(friendName);
}

void CDialogHistory::StopFiller()
{
    SetEvent(m_stop);
    WaitForSingleObject(m_done, INFINITE);
}

void CDialogHistory::Fill()
{
    // One filler at a time: the running one stops and is waited for.
    StopFiller();
    ResetEvent(m_stop);
    m_list.RemoveAll();
    m_collected.clear();
    ResetEvent(m_done);
    m_store->LoadInto(m_friends, &m_collected, m_stop, m_done, m_hWnd);
}

void CDialogHistory::FillDone(WPARAM wParam, LPARAM lParam)
{
    // A message of a filler stopped for a refill comes while the next runs:
    // the lines are read only once the current filler is done.
    if (WaitForSingleObject(m_stop, 0) != WAIT_OBJECT_0 && WaitForSingleObject(m_done, 0) == WAIT_OBJECT_0) {
        for (const HistoryListItem& line : m_collected) m_list.AddEntry(line, line.id == 0 && line.friendName.empty() && line.text == m_noEvents.Str());
        m_collected.clear();
        if (m_list.GetCount() > 0) {
            m_list.AdjustScrollBar();
            InvalidateRect(m_list.GetSafeHwnd(), nullptr, TRUE);
        }
    }
    if (parent_ && parent_->GetSafeHwnd()) PostMessageA(parent_->GetSafeHwnd(), WM_HISTORY_FILL_DONE, wParam, lParam);
}

BOOL CDialogHistory::VoInit()
{
    {
        std::lock_guard lk(limner::SkinMutex());
        CXMLControl* skin = GetXMLParser(owner_);
        skin->SetCtrlType(CXMLControl::kDialog);
        skin->InitControl(static_cast<int>(templateId_));
        m_tileSize = skin->GetCtrlSize("tiling.tilesize");
        const CString sheet = skin->GetSafeElementText("tiling.tileimage");
        if (!sheet.IsEmpty() && m_tileSize.cx > 0) {
            m_tileSheet = GetImgBroker()->SetTileImage(sheet.GetString(), m_tileSize);
            CString source;
            CSize size;
            const std::pair<const char*, POINT*> tiles[] = {{"tiling.optiontop", &m_optionTop},
                                                            {"tiling.pagebottom", &m_pageBottom},
                                                            {"tiling.top", &m_top},
                                                            {"tiling.middle", &m_middle},
                                                            {"tiling.bottom", &m_bottom}};
            for (const auto& [key, tile] : tiles)
                if (!skin->GetTileInfo(key, *tile, source, size)) *tile = POINT{-1, -1};
        }
        m_store->SetReceivedColour(WindowColour(skin->GetRGBColor("color.text_incomingevent")));
        m_store->SetSentColour(WindowColour(skin->GetRGBColor("color.text_outgoingevent")));
        m_store->SetNoEventsColour(WindowColour(skin->GetRGBColor("color.text_noevent")));
    }
    return VoDialog::VoInit();
}

int CDialogHistory::TileHeight(POINT tile) const
{
    if (tile.x < 0 || m_tileSheet == 0xFFFFFFFFu) return 0;
    CRect r;
    return GetImgBroker()->GetTileRect(m_tileSheet, tile.x, tile.y, r) ? r.Height() : static_cast<int>(m_tileSize.cy);
}

int CDialogHistory::OnCreate(CREATESTRUCTA* create)
{
    if (VoDialog::OnCreate(create) == -1) return -1;
    m_mainWindow = FindWindowA("DmMain v4", nullptr);
    ICoAppInfo* app = nullptr;
    ICoExtendedConfig* config = nullptr;
    if (!cordeline::MakeComponent(CLSID_CoAppInfo, IID_ICoAppInfo, &app) ||
        !cordeline::MakeComponent(CLSID_CoExtendedConfig, IID_ICoExtendedConfig, &config)) {
        if (app) app->Release();
        return -1;
    }
    BSTR path = nullptr;
    if (SUCCEEDED(app->GetAppUserProfilePath(&path)) && path) m_profileFolder = com::AnsiFromBstr(path).c_str();
    SysFreeString(path);
    app->Release();
    config->Release();
    RECT r{};
    GetWindowRect(m_hWnd, &r);
    const int grow = m_standalone ? TileHeight(m_optionTop) : 0;
    SetWindowPos(m_hWnd, HWND_TOPMOST, 0, 0, r.right - r.left, r.bottom - r.top + grow, SWP_NOMOVE | SWP_NOACTIVATE);
    SetWindowPos(m_hWnd, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    return 0;
}

BOOL CDialogHistory::OnInitDialog()
{
    VoDialog::OnInitDialog();
    m_close.Attach(GetDlgItem(m_hWnd, IDC_HISTORY_CLOSE));
    m_x.Attach(GetDlgItem(m_hWnd, IDC_HISTORY_X));
    m_help.Attach(GetDlgItem(m_hWnd, IDC_HISTORY_HELP));
    m_list.Subclass(GetDlgItem(m_hWnd, IDC_HISTORY_LIST));
    m_noEvents = Translate("DialogHistory.General.NoEvents");
    m_close.SetWindowText(Translate("DialogHistory.General.ButtonClose").GetString());
    m_x.SetWindowText("");
    m_help.SetWindowText("");
    if (m_standalone) {
        ShowWindow(m_close.GetSafeHwnd(), SW_SHOW);
    } else {
        for (HWND button : {m_close.GetSafeHwnd(), m_x.GetSafeHwnd(), m_help.GetSafeHwnd()})
            ShowWindow(button, SW_HIDE);
    }
    // The list between the sheet's top tile (and the option tile standalone)
    // and the bottom tile of the mode.
    RECT list{}, client{};
    GetWindowRect(m_list.GetSafeHwnd(), &list);
    POINT tl{list.left, list.top};
    ScreenToClient(m_hWnd, &tl);
    GetClientRect(m_hWnd, &client);
    const int top = tl.y + TileHeight(m_top) + (m_standalone ? TileHeight(m_optionTop) : 0);
    const int bottom = client.bottom - (m_standalone ? TileHeight(m_bottom) : TileHeight(m_pageBottom)) -
                       (m_standalone ? 24 : 0);
    MoveWindow(m_list.GetSafeHwnd(), tl.x, top, list.right - list.left, std::max(0, bottom - top), TRUE);
    Fill();
    AddAnchor(IDC_HISTORY_CLOSE, POINT{50, 100});
    AddAnchor(IDC_HISTORY_LIST, POINT{50, 0}, POINT{50, 100});
    if (!m_profileFolder.IsEmpty()) EnableSaveRestore(m_profileFolder.GetString(), "DlgHistoryWndPlacement");
    return TRUE;
}

void CDialogHistory::OnDestroy()
{
    StopFiller();
    if (parent_ && parent_->GetSafeHwnd()) PostMessageA(parent_->GetSafeHwnd(), WM_HISTORY_FILL_DONE, 0, 0);
    VoDialog::OnDestroy();
}

void CDialogHistory::PaintSheet(Canvas& canvas, int height)
{
    if (m_tileSheet == 0xFFFFFFFFu) return;
    PictrelBroker* broker = GetImgBroker();
    int y = 0;
    auto put = [&](POINT tile) {
        if (tile.x < 0) return 0;
        broker->DisplayTileTransparent(m_tileSheet, canvas, 0, y, tile.x, tile.y, canvas.Width(), 0);
        return TileHeight(tile);
    };
    if (m_standalone) y += put(m_optionTop);
    y += put(m_top);
    const POINT last = m_standalone ? m_bottom : m_pageBottom;
    const int lastHeight = TileHeight(last);
    const int middle = TileHeight(m_middle);
    const int topEnd = y;
    while (middle > 0 && y + middle <= height - lastHeight) y += put(m_middle);
    // A height that is not a whole number of middle tiles would leave a band
    // of the fill above the last tile, cut through the window's shape: one
    // more middle tile ends flush with the last one, over the one before.
    if (middle > 0 && y < height - lastHeight && height - lastHeight - middle >= topEnd) {
        y = height - lastHeight - middle;
        put(m_middle);
    }
    y = height - lastHeight;
    put(last);
}

void CDialogHistory::OnPaint()
{
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(m_hWnd, &ps);
    RECT c{};
    GetClientRect(m_hWnd, &c);
    MemoryCanvas canvas(std::max<LONG>(1, c.right), std::max<LONG>(1, c.bottom), 0xFF242C44u);
    PaintSheet(canvas, c.bottom);
    gdi::DrawCanvas(dc, 0, 0, canvas);
    EndPaint(m_hWnd, &ps);
}

void CDialogHistory::SetBkgndRgn(int width, int height, HDC dc)
{
    if (m_tileSheet == 0xFFFFFFFFu || width <= 0 || height <= 0) {
        VoDialog::SetBkgndRgn(width, height, dc);
        return;
    }
    constexpr uint32_t kMagenta = 0xFFFF00FFu;
    MemoryCanvas canvas(width, height, kMagenta);
    PaintSheet(canvas, height);
    Pictrel shape;
    shape.Create(width, height);
    shape.GetImage(canvas, 0, 0, width, height);
    shape.SetTransparentColor(kMagenta);
    win::SetWindowRegion(m_hWnd, shape.CreateRgnFromImage(), TRUE);
}

LRESULT CDialogHistory::OnNcHitTest(POINT screenPoint)
{
    const LRESULT hit = VoDialog::OnNcHitTest(screenPoint);
    constexpr LRESULT kBottomEdge = 15; // only the bottom edge sizes the window
    return hit == kBottomEdge ? hit : HTCLIENT;
}

void CDialogHistory::OnCancel() { EndDialog(IDCANCEL); }

BOOL CDialogHistory::OnCommand(WPARAM wParam, LPARAM lParam)
{
    switch (LOWORD(wParam)) {
    case IDC_HISTORY_X:
    case IDC_HISTORY_CLOSE: OnCancel(); return TRUE;
    case IDC_HISTORY_HELP: ShowHelp(); return TRUE;
    default: return VoDialog::OnCommand(wParam, lParam);
    }
}

void ShowHelpPage(const char* page)
{
    if (HWND main = FindWindowA("DmMain v4", nullptr))
        SendMessageA(main, WM_APP_SHOW_HELP, reinterpret_cast<WPARAM>(page), 0);
}

void CDialogHistory::ShowHelp() { ShowHelpPage("pager/index_page.htm"); }

LRESULT CDialogHistory::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_HISTORY_FILL_DONE: FillDone(wParam, lParam); return 0;
    case WM_MEASUREITEM: {
        auto* measure = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
        if (measure && measure->CtlID == IDC_HISTORY_LIST && m_list.GetSafeHwnd()) {
            m_list.MeasureItem(measure);
            return TRUE;
        }
        break;
    }
    case WM_DRAWITEM: {
        auto* draw = reinterpret_cast<DRAWITEMSTRUCT*>(lParam);
        if (draw && draw->CtlID == IDC_HISTORY_LIST && m_list.GetSafeHwnd()) {
            m_list.DrawItem(draw);
            return TRUE;
        }
        break;
    }
    case WM_MOVE: {
        LRESULT r = VoDialog::WindowProc(message, wParam, lParam);
        if (m_dockOwner && m_dockOwner->GetSafeHwnd()) {
            RECT mine{}, owner{};
            GetWindowRect(m_hWnd, &mine);
            GetWindowRect(m_dockOwner->GetSafeHwnd(), &owner);
            SetWindowPos(m_dockOwner->GetSafeHwnd(), nullptr, mine.left, mine.top - (owner.bottom - owner.top), 0, 0,
                         SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
        }
        return r;
    }
    default: break;
    }
    return VoDialog::WindowProc(message, wParam, lParam);
}
