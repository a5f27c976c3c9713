// The lobby window's skin: choosing and applying it, the layout numbers of
// its section, the title text and the splitter band it paints, and dragging
// the vertical splitter.
#include "Limner/CXMLControl.h"
#include "Limner/Limner.h"
#include "Pictrel/PictrelBroker.h"
#include "ui/Toolbar.h"
#include "Mirrendel/DialogLobby.h"
#include "Mirrendel/DialogChat.h"
#include "Mirrendel/DialogPlayerList.h"
#include "Mirrendel/DialogRoom.h"
#include "Mirrendel/LobbyConfig.h"
#include "Mirrendel/LobbySkin.h"
#include "Mirrendel/MirrendelModule.h"
#include "Polyvar/VoTranslator.h"
#include "core/DebugOutput.h"
#include "core/PathMapper.h"
#include "gdi/DeviceContext.h"
#include "win/WindowTree.h"

namespace {

constexpr int kVerticalSplitterCursor = 30980, kHorizontalSplitterCursor = 30981;
// The title's box, shared by InvalidateTitle and PaintTitleAndSplitter: what is invalidated must
// cover what is drawn.
constexpr int kTitleWidth = 500, kTitleHeight = 100;

using mirrendel::ChildRect;
COLORREF Colour(unsigned long rgb) { return mirrendel::SkinColour(rgb); }

void Place(HWND window, const RECT& r)
{
    MoveWindow(window, r.left, r.top, r.right - r.left, r.bottom - r.top, TRUE);
}

// The folder of the running program with its closing slash, as the skin paths are built by
// appending to it: "C:\App\client.exe" gives "C:\App\". Empty when the path is unknown.
std::string ProgramFolder()
{
    char path[1024] = {};
    const DWORD n = GetModuleFileNameA(nullptr, path, sizeof path);
    // A result as long as the buffer means the path was cut off; it is treated as no path and not
    // as a wrong folder.
    std::string p(path, n < sizeof path ? n : 0);
    const size_t slash = p.find_last_of("/\\");
    return slash == std::string::npos ? std::string() : p.substr(0, slash + 1);
}

} // namespace

// Turns the skin's numbers into the splitters' limits. The SIZE fields serve as plain pairs here:
// playersMinMax holds two widths and chatMinMin two heights.
mirrendel::SplitterLimits LobbyLayout::Limits() const
{
    mirrendel::SplitterLimits l;
    l.playerMinWidth = playersMinMax.cx;
    l.playerMaxWidth = playersMinMax.cy;
    l.roomMinHeight = chatMinMin.cx;
    l.chatMinHeight = chatMinMin.cy;
    l.roomMinWidth = roomMinWidth;
    l.roomTop = chatPos.y;
    // What the skin's initial window leaves free below the chat panel: height 600, chat top 380
    // and chat height 200 give a margin of 20.
    l.bottomMargin = initialSize.y - chatSize.cy - chatPos.y;
    return l;
}

// Reads the numbers of the lobby's skin section into layout_ and, on request, moves the player
// list and chat panel to the skin's places.
void CDialogLobby::LoadLayout(bool placeChildren)
{
    {
        // The parser is selected to one dialog and then read key by key, so the lock is held
        // across the selection and the reads; another user selecting its own section in between
        // would mix the values. The scope ends before the panes are moved, as MoveWindow sends
        // them messages at once.
        std::lock_guard lk(limner::SkinMutex());
        CXMLControl* skin = GetXMLParser(mirrendel::ResourceModule());
        skin->SetCtrlType(CXMLControl::kDialog);
        skin->InitControl(static_cast<int>(IDD_LOBBY));
        LobbyLayout& l = layout_;
        l.playersPos = skin->GetCtrlPosition("private.playerlist.position");
        l.playersSize = skin->GetCtrlSize("private.playerlist.size");
        l.playersMinMax = skin->GetCtrlSize("private.playerlist.sizeminmax");
        l.chatMinMin = skin->GetCtrlSize("private.chat.sizeminmin");
        l.roomMinWidth = static_cast<int>(skin->GetSafeElementNumber("private.room.minwidth"));
        l.chatPos = skin->GetCtrlPosition("private.chat.position");
        l.chatSize = skin->GetCtrlSize("private.chat.size");
        l.initialSize = skin->GetCtrlPosition("layout.initialsize");
        l.titlePos = skin->GetCtrlPosition("private.titlebarname.position");
        l.titleActive = skin->GetRGBColor("private.titlebarname.color.text_up");
        l.titleInactive = skin->GetRGBColor("private.titlebarname.color.text_disabled");
        l.splitter = skin->GetRGBColor("private.splitter.color");
        l.splitterLight = skin->GetRGBColor("private.splitter.color_light");
        l.splitterDark = skin->GetRGBColor("private.splitter.color_dark");
        l.splitterWidth = static_cast<int>(skin->GetSafeElementNumber("private.splitter.width"));
        l.browserPos = skin->GetCtrlPosition("private.webbrowser.position");
        l.browserSizeDiff = skin->GetCtrlSize("private.webbrowser.sizediff");
        l.titleBarHeight = static_cast<int>(skin->GetCtrlSize("layout.titlebarheight").cy);
        POINT tile{};
        CString source;
        CSize size;
        // Just the presence of the tile matters here; its position, source and size are thrown
        // away.
        l.browserFocusTiles = skin->GetTileInfo("tiling.focus_browser_active", tile, source, size);
        // When the new skin gives no font, the old skin's font is deleted and the title is drawn
        // in the device context's default font.
        if (!LoadAndCreateFont(nullptr, titleFont_, "private.titlebarname.font") && titleFont_) {
            DeleteObject(titleFont_);
            titleFont_ = nullptr;
        }
    }
    if (!placeChildren) return;
    const LobbyLayout& l = layout_;
    // A skin without a positive width for a pane leaves that pane where it stands.
    if (players_ && players_->GetSafeHwnd() && l.playersSize.cx > 0)
        MoveWindow(players_->GetSafeHwnd(), l.playersPos.x, l.playersPos.y, l.playersSize.cx, l.playersSize.cy, TRUE);
    if (chat_ && chat_->GetSafeHwnd() && l.chatSize.cx > 0)
        MoveWindow(chat_->GetSafeHwnd(), l.chatPos.x, l.chatPos.y, l.chatSize.cx, l.chatSize.cy, TRUE);
}

// Collects what the choice depends on, lets ChooseSkin decide, loads the chosen skin and remembers
// its folder and whether it is the game's own. Nothing happens while skin changes are switched
// off.
void CDialogLobby::ApplySkin(bool useDefault)
{
    if (noSkinChange_) return;
    mirrendel::SkinInputs in;
    in.rootFolder = rootFolder_;
    in.pluginFolder = mirrendel::PluginFolder();
    in.programFolder = ProgramFolder();
    in.gameKey = gameKey_;
    in.useDefault = useDefault;
    std::string language;
    // Whether the preference could be read is passed along with its text, so a missing language
    // can be told from an empty one.
    in.languageRead = SUCCEEDED(mirrendel::ReadPreference(config_, "language", language));
    in.language = language;
    in.exists = [](const std::string& path) { return core::PathExists(path); };
    const mirrendel::SkinChoice choice = mirrendel::ChooseSkin(in);

    std::string search;
    // The folders are joined with semicolons and none at the ends: "A" and "B" become "A;B".
    for (const std::string& p : choice.imagePaths) search += (search.empty() ? "" : ";") + p;
    // A skin that fails to load is reported to the debug output, and the language, flag and folder
    // of the choice are taken over all the same.
    if (!LimnerUpdate(choice.languageFile.c_str(), (choice.skinFolder + "LobbyControls.xml").c_str(),
                      (choice.skinFolder + "images\\").c_str(), mirrendel::ResourceModule(), search.c_str()))
        OutputDebugStringA(("Lobby: the skin in " + choice.skinFolder + " did not load\n").c_str());
    mirrendel::SelectLanguage(choice.language);
    gameSkin_ = choice.gameSkin;
    skinFolder_ = choice.skinFolder;
    // Before the window exists there is nothing to refresh; the choice is just remembered.
    if (m_hWnd) RefreshSkinParts();
}

// Cuts the skin's icon sheet into three strips, normal, hot and disabled, and gives both toolbars
// the same three image lists. The lists belong to this window and are reused at the next skin
// change.
void CDialogLobby::LoadToolbarImages()
{
    constexpr int kIcon = 16, kIcons = 9;
    constexpr COLORREF kTransparent = RGB(0xFF, 0x00, 0xFF);
    PictrelBroker* broker = GetImgBroker();
    // One strip is nine icons of 16 pixels side by side, so a tile measures 144x16; `kind` picks
    // the strip.
    const DWORD sheet = broker->SetTileImage("IconsBrowser.bmp", CSize(kIcon * kIcons, kIcon));
    for (int kind = 0; kind < 3; ++kind) {
        Pictrel* strip = sheet != PictrelBroker::kNoId ? broker->GetTileImage(sheet, 0, kind) : nullptr;
        // A missing strip leaves the icons of that kind as they were.
        if (!strip) continue;
        if (!images_[kind]) images_[kind] = ImageList_Create(kIcon, kIcon, ILC_COLOR32 | ILC_MASK, kIcons, 0);
        // Index -1 empties the list but keeps its handle, so a toolbar that already uses it stays
        // valid.
        ImageList_Remove(images_[kind], -1);
        if (HBITMAP bitmap = strip->CreateBitmap()) {
            ImageList_AddMasked(images_[kind], bitmap, kTransparent);
            // ImageList_AddMasked copies the picture, so the bitmap can be deleted right away.
            DeleteObject(bitmap);
        }
        broker->ReleaseTileImage(strip);
        for (VoToolbarCtrl* bar : {&toolbar_, &options_}) {
            if (!bar->GetSafeHwnd()) continue;
            if (kind == 0) bar->SetImageList(images_[kind]);
            else if (kind == 1) bar->SetHotImageList(images_[kind]);
            else bar->SetDisabledImageList(images_[kind]);
        }
    }
    // The sheet was taken by SetTileImage: the cache may let it go in time.
    if (sheet != PictrelBroker::kNoId) broker->ReleaseTileImage(sheet);
}

// Brings the window up to date after a skin change. The panes are not moved, so the user's
// splitter positions survive.
void CDialogLobby::RefreshSkinParts()
{
    LoadToolbarImages();
    LoadLayout(false);
    // Must come before ApplySettings, which reads ShowTack and TackState back from the file and
    // would otherwise replace the values in memory with older ones.
    SaveTackState();
    ApplySettings();
    InvalidateRect(m_hWnd, nullptr, FALSE);
}

// The band directly left of the player list: a list starting at 600 with a splitter width of 5
// gives 595 to 600. Without a list or a width it is empty, and no point lies in it.
RECT CDialogLobby::VerticalSplitterRect() const
{
    if (!players_ || !players_->GetSafeHwnd() || layout_.splitterWidth <= 0) return RECT{};
    const RECT p = ChildRect(m_hWnd, players_->GetSafeHwnd());
    return RECT{p.left - layout_.splitterWidth, p.top, p.left, p.bottom};
}

// Builds the splitter model from where the panes stand now, so nothing has to be kept in step
// between moves. A pane without a window counts as an empty rectangle.
mirrendel::LobbySplitters CDialogLobby::CurrentSplitters() const
{
    mirrendel::SplitterLimits limits = layout_.Limits();
    limits.roomMinHeight += roomMinExtra_;
    auto rect = [this](const CWnd* pane) {
        return pane && pane->GetSafeHwnd() ? ChildRect(m_hWnd, pane->GetSafeHwnd()) : RECT{};
    };
    mirrendel::LobbySplitters splitters(limits, rect(players_.get()), rect(chat_.get()));
    if (room_ && room_->GetSafeHwnd()) splitters.SetRoom(true, rect(room_.get()));
    return splitters;
}

void CDialogLobby::PlacePanes(const mirrendel::LobbySplitters& splitters)
{
    // The room grows to the right only, the chat panel both ways, the player
    // list keeps to the right edge.
    struct Pane {
        const CWnd* window;
        RECT place;
        POINT topLeft, bottomRight;
    } panes[] = {
        {room_.get(), splitters.Room(), {0, 0}, {100, 0}},
        {chat_.get(), splitters.Chat(), {0, 0}, {100, 100}},
        {players_.get(), splitters.Players(), {100, 0}, {100, 100}},
    };
    for (const Pane& p : panes) {
        // The room is also skipped when the model knows of none, since its rectangle would then
        // mean nothing.
        if (!p.window || !p.window->GetSafeHwnd() || (p.window == room_.get() && !splitters.HasRoom())) continue;
        // An anchor ties a pane to the window's size from the place it has when added. It is
        // removed before the move and added after it, or the next resize would work from the old
        // place.
        RemoveAnchor(p.window->GetSafeHwnd());
        Place(p.window->GetSafeHwnd(), p.place);
        AddAnchor(p.window->GetSafeHwnd(), p.topLeft, p.bottomRight);
    }
    InvalidateRect(m_hWnd, nullptr, FALSE);
}

// The model decides on a copy; the windows are touched only after it has accepted the move.
bool CDialogLobby::MoveVerticalSplitter(int dx)
{
    if (dx == 0 || !players_ || !players_->GetSafeHwnd() || !chat_ || !chat_->GetSafeHwnd()) return false;
    mirrendel::LobbySplitters splitters = CurrentSplitters();
    if (!splitters.MoveVertical(dx)) return false;
    PlacePanes(splitters);
    return true;
}

RECT CDialogLobby::HorizontalSplitterRect() const
{
    if (!room_ || !room_->GetSafeHwnd() || !chat_ || !chat_->GetSafeHwnd() || layout_.splitterWidth <= 0)
        return RECT{};
    const RECT c = ChildRect(m_hWnd, chat_->GetSafeHwnd());
    // Unlike the vertical band, this one lies inside a pane: it covers the top splitterWidth
    // pixels of the chat panel.
    return RECT{c.left, c.top, c.right, c.top + layout_.splitterWidth};
}

bool CDialogLobby::MoveHorizontalSplitter(int d, bool relative)
{
    // A hidden or minimised window has no useful client height to measure against, so the move is
    // refused. A d of 0 is refused in both modes.
    if (d == 0 || !IsWindowVisible(m_hWnd) || (GetWindowLongA(m_hWnd, GWL_STYLE) & WS_MINIMIZE) || !chat_ ||
        !chat_->GetSafeHwnd())
        return false;
    mirrendel::LobbySplitters splitters = CurrentSplitters();
    RECT client{};
    GetClientRect(m_hWnd, &client);
    if (!splitters.MoveHorizontal(d, relative, client.bottom)) return false;
    PlacePanes(splitters);
    return true;
}

void CDialogLobby::OnRoomView(bool gamePanel, int extraHeight)
{
    // The panes follow the room window's view, each doing nothing when it is
    // in that view already.
    if (players_ && players_->GetSafeHwnd()) players_->SetRoomMode(gamePanel);
    if (chat_ && chat_->GetSafeHwnd()) chat_->ChatPanelShowRoomView(gamePanel);
    // Repeating the present view must stop here, or extraHeight would be added a second time.
    if (gamePanel == gamePanelShown_) return;
    gamePanelShown_ = gamePanel;
    if (extraHeight != 0) {
        // The taller game panel raises both the room's minimum height and the stored splitter
        // place: with 40 extra, a place of 300 becomes 340.
        roomMinExtra_ += extraHeight;
        splitterPositions_.gamePanel += extraHeight;
    } else {
        roomMinExtra_ = 0; // the skin's minimum again
    }
    if (chat_ && chat_->GetSafeHwnd()) {
        // The chat panel's top still belongs to the view being left, so it is stored under that
        // one before the splitter goes to the new view's place.
        const LONG y = ChildRect(m_hWnd, chat_->GetSafeHwnd()).top;
        (gamePanel ? splitterPositions_.folderList : splitterPositions_.gamePanel) = y;
    }
    MoveHorizontalSplitter(static_cast<int>(gamePanel ? splitterPositions_.gamePanel : splitterPositions_.folderList),
                           false);
    if (room_ && room_->GetSafeHwnd()) InvalidateRect(room_->GetSafeHwnd(), nullptr, TRUE);
}

// Maximised the lobby offers no snapping; at other sizes the pin shows as the
// settings and the friends window allow. In either view: the pin stands in
// the title bar of both.
void CDialogLobby::ShowPinForSize()
{
    // The friends window is looked up last, so the plug-in is not asked while the lobby is
    // maximised or the pin is switched off.
    if (snap_.GetSafeHwnd())
        ShowWindow(snap_.GetSafeHwnd(), !maximized_ && settings_.showTack && FindFriendsWindow() ? SW_SHOW : SW_HIDE);
}

void CDialogLobby::OnSize(UINT type, int cx, int cy)
{
    VoSnappableDialogEx::OnSize(type, cx, cy);
    // A display change that came while minimised is handled now that the window has a real size
    // again; it is posted so that this resize finishes first.
    if (pendingFit_ && type != SIZE_MINIMIZED) {
        pendingFit_ = false;
        PostMessageA(m_hWnd, WM_APP_FIT_SCREEN, 0, 0);
    }
    ShowPinForSize();
    // Sized by its border, the lobby keeps the snapped friends window at its
    // right edge and of its height.
    if (type != SIZE_MINIMIZED && friendsSnapped_ && friends_ && IsWindow(friends_)) PlaceFriendsAtTheEdge(friends_);
    if (view_ != kLobbyView || !chat_ || !chat_->GetSafeHwnd()) return;
    // The anchors moved the panes; the splitters give back what fell below a minimum.
    const RECT chat = ChildRect(m_hWnd, chat_->GetSafeHwnd());
    // With a minimum of 120 and a chat panel 90 high the shortage is 30; moving the splitter by
    // -30 raises the panel's top and gives the height back.
    if (const int shortage = layout_.chatMinMin.cy - (chat.bottom - chat.top); shortage > 0)
        MoveHorizontalSplitter(-shortage, true);
    if (room_ && room_->GetSafeHwnd()) {
        const RECT room = ChildRect(m_hWnd, room_->GetSafeHwnd());
        // Same idea sideways: a room 30 pixels too narrow pushes the splitter 30 to the right, at
        // the cost of the player list.
        if (const int shortage = layout_.roomMinWidth - (room.right - room.left); shortage > 0) MoveVerticalSplitter(shortage);
    }
}

LONG CDialogLobby::LoadSplitters()
{
    splitterPositions_ =
        mirrendel::LoadSplitterPositions(config_, mirrendel::AppText(appInfo_, &ICoAppInfo::GetCurrentUserConfigFile));
    return splitterPositions_.vertical;
}

// Measures the panes and writes their splitter places. A pane without a window leaves its stored
// value untouched, so the value held so far is written back.
void CDialogLobby::SaveSplitters()
{
    if (players_ && players_->GetSafeHwnd() && layout_.playersSize.cx > 0) {
        const RECT p = ChildRect(m_hWnd, players_->GetSafeHwnd());
        // The vertical amount is how much narrower the list is than the skin's width: 200 in the
        // skin and 170 now gives 30, the same sign MoveVerticalSplitter uses.
        splitterPositions_.vertical = layout_.playersSize.cx - (p.right - p.left);
    }
    if (room_ && room_->GetSafeHwnd() && chat_ && chat_->GetSafeHwnd()) {
        const LONG y = ChildRect(m_hWnd, chat_->GetSafeHwnd()).top;
        (gamePanelShown_ ? splitterPositions_.gamePanel : splitterPositions_.folderList) = y;
    }
    mirrendel::SaveSplitterPositions(config_, mirrendel::AppText(appInfo_, &ICoAppInfo::GetCurrentUserConfigFile),
                                     splitterPositions_);
}

// Runs a splitter drag from press to release. True means the message was used up; false lets the
// caller treat it as an ordinary click or move.
bool CDialogLobby::SplitterMouse(UINT message, LPARAM lParam)
{
    // The casts to short keep the sign: during a drag the pointer may leave the window to the
    // left, and 0xFFFB must be read as -5 and not 65531.
    const POINT at{static_cast<short>(LOWORD(static_cast<uintptr_t>(lParam))),
                   static_cast<short>(HIWORD(static_cast<uintptr_t>(lParam)))};
    switch (message) {
    case WM_LBUTTONDOWN: {
        if (view_ != kLobbyView) return false;
        const RECT band = VerticalSplitterRect();
        if (!PtInRect(&band, at)) return false;
        dragging_ = true;
        dragX_ = at.x;
        // With the capture the moves and the release still arrive when the pointer is outside the
        // window or over a pane.
        SetCapture(m_hWnd);
        return true;
    }
    case WM_MOUSEMOVE:
        // The point is taken over only when the splitter moved.
        if (draggingHorizontal_) {
            if (MoveHorizontalSplitter(at.y - dragY_, true)) dragY_ = at.y;
            return true;
        }
        if (!dragging_) return false;
        // After a refused move from 600 to 640 dragX_ stays 600, so the splitter waits until the
        // pointer is back in reach and does not drift away from it.
        if (MoveVerticalSplitter(at.x - dragX_)) dragX_ = at.x;
        return true;
    case WM_LBUTTONUP:
        if (!dragging_ && !draggingHorizontal_) return false;
        dragging_ = draggingHorizontal_ = false;
        ReleaseCapture();
        return true;
    default: return false;
    }
}

BOOL CDialogLobby::OnSetCursor(HWND window, UINT hitTest, UINT message)
{
    // WM_SETCURSOR carries no point, so the pointer's place is fetched and turned into client
    // coordinates.
    POINT at{};
    GetCursorPos(&at);
    ScreenToClient(m_hWnd, &at);
    const RECT vertical = VerticalSplitterRect(), horizontal = HorizontalSplitterRect();
    int cursor = 0;
    // The vertical band is bare lobby surface, so the window under the pointer must be the lobby
    // itself.
    if (view_ == kLobbyView && window == m_hWnd && PtInRect(&vertical, at)) cursor = kVerticalSplitterCursor;
    // The horizontal band lies in the chat panel, which asks its parent first.
    else if (view_ == kLobbyView && PtInRect(&horizontal, at)) cursor = kHorizontalSplitterCursor;
    // From the resource chain (the program's shared resources), not the plug-in's own.
    if (HCURSOR c = cursor ? LoadCursorA(nullptr, MAKEINTRESOURCEA(cursor)) : nullptr) {
        SetCursor(c);
        return TRUE;
    }
    return VoSnappableDialogEx::OnSetCursor(window, hitTest, message);
}

void CDialogLobby::OnPaint()
{
    // The base class paints first; title and splitter would otherwise be covered by the
    // background.
    VoSnappableDialogEx::OnPaint();
    PaintTitleAndSplitter();
}

void CDialogLobby::InvalidateTitle()
{
    // The whole title: its colour follows the activation, and a repaint of
    // part of it (the snap notice's band) would leave it in two colours.
    const LobbyLayout& l = layout_;
    if (gameSkin_ || l.titlePos.x < 0 || !m_hWnd) return;
    const RECT r{l.titlePos.x, l.titlePos.y, l.titlePos.x + kTitleWidth, l.titlePos.y + kTitleHeight};
    InvalidateRect(m_hWnd, &r, FALSE);
}

void CDialogLobby::PaintTitleAndSplitter()
{
    // The base class's painting is already over, so this draws through a device context of its
    // own, which is not limited to the part that was invalidated.
    HDC dc = GetDC(m_hWnd);
    if (!dc) return;
    const LobbyLayout& l = layout_;
    // A game's own skin carries the title in its images.
    if (!gameSkin_ && l.titlePos.x >= 0) {
        CString title;
        // The browser view has a title only if the skin has the browser's tile, the lobby view
        // only while a room is open. Otherwise the text stays empty and nothing is drawn.
        if (view_ == kBrowserView && l.browserFocusTiles)
            title = GetTranslator(mirrendel::ResourceModule())->Lookup("DialogLobby.General.BrowserTitle");
        else if (view_ == kLobbyView && roomOpen_)
            title = gameDisplayName_.c_str();
        if (!title.IsEmpty()) {
            const bool active = GetActiveWindow() == m_hWnd;
            HGDIOBJ old = titleFont_ ? SelectObject(dc, titleFont_) : nullptr;
            SetBkMode(dc, TRANSPARENT);
            SetTextColor(dc, Colour(active ? l.titleActive : l.titleInactive));
            RECT r{l.titlePos.x, l.titlePos.y, l.titlePos.x + kTitleWidth, l.titlePos.y + kTitleHeight};
            DrawTextA(dc, title, -1, &r, DT_LEFT | DT_SINGLELINE | DT_NOPREFIX);
            // The old font goes back before the context is released, so titleFont_ is free to be
            // deleted at the next skin change.
            if (old) SelectObject(dc, old);
        }
    }
    if (view_ == kLobbyView && chat_ && chat_->GetSafeHwnd() && l.splitterWidth > 0) {
        const RECT c = ChildRect(m_hWnd, chat_->GetSafeHwnd());
        // The band is painted from the chat panel's right edge, while VerticalSplitterRect
        // measures from the player list's left edge; the two agree when the gap between the panes
        // is exactly the splitter's width.
        const RECT band{c.right, c.top, c.right + l.splitterWidth, c.bottom};
        HBRUSH fill = CreateSolidBrush(Colour(l.splitter));
        FillRect(dc, &band, fill);
        DeleteObject(fill);
        const RECT dark{band.left, band.top, band.left + 1, band.bottom};
        const RECT light{band.right - 1, band.top, band.right, band.bottom};
        HBRUSH d = CreateSolidBrush(Colour(l.splitterDark)), li = CreateSolidBrush(Colour(l.splitterLight));
        FillRect(dc, &dark, d);
        // At a width of 1 both edge lines would fall on the same column, so the dark one stays.
        if (l.splitterWidth > 1) FillRect(dc, &light, li);
        DeleteObject(d);
        DeleteObject(li);
    }
    ReleaseDC(m_hWnd, dc);
}
