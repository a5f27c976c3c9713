#include "FriendsPlugin/FriendCard.h"

#include <algorithm>
#include <mutex>

#include "Brasswick/SafeFormat.h"
#include "Carrisk/ITransfer.h"
#include "FriendsPlugin/FriendsModule.h"
#include "FriendsPlugin/Presence.h"
#include "FriendsPlugin/ProfileAccess.h"
#include "FriendsPlugin/StatusKeys.h"
#include "Limner/CXMLControl.h"
#include "Limner/Limner.h"
#include "Limner/VoBase.h"
#include "Pictrel/Pictrel.h"
#include "ui/Controls.h"
#include "gdi/Gdi.h"
#include "win/WindowTree.h"

namespace cordeline {

namespace {

constexpr UINT kNoFormat = DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS;

// The status bar's font: this platform has no non-client metrics, so the
// dialog font the plain tips use stands for it.
HGDIOBJ StatusFont() { return GetStockObject(DEFAULT_GUI_FONT); }

SIZE Extent(HDC dc, const CString& text)
{
    RECT r{0, 0, 0, 0};
    DrawTextA(dc, text.IsEmpty() ? " " : text.GetString(), -1, &r, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
    return SIZE{r.right, r.bottom};
}

void HorizontalLine(MemoryCanvas& canvas, int x0, int x1, int y, uint32_t word)
{
    if (y < 0 || y >= canvas.Height()) return;
    for (int x = std::max(0, x0); x < std::min(canvas.Width(), x1); ++x) canvas.Row(y)[x] = word;
}

} // namespace

CFriendTooltipData::~CFriendTooltipData()
{
    if (ownsPicture_) delete picture_;
    if (transfer_) transfer_->Release();
}

void CFriendTooltipData::SetTransfer(ITransfer* transfer)
{
    if (transfer) transfer->AddRef();
    if (transfer_) transfer_->Release();
    transfer_ = transfer;
}

void CFriendTooltipData::SetPicture(Pictrel* picture, bool owns)
{
    if (ownsPicture_ && picture_ != picture) delete picture_;
    picture_ = picture;
    ownsPicture_ = owns;
}

CFriendTooltip::CFriendTooltip() : VoTooltip(IDD_FRIEND_TOOLTIP, ResourceModule()) {}

CFriendTooltip::~CFriendTooltip() = default;

CString CFriendTooltip::Translate(const char* key) const { return GetTranslator(ResourceModule())->Lookup(key); }

const CFriendTooltipData* CFriendTooltip::Data() const { return dynamic_cast<const CFriendTooltipData*>(data_.get()); }

int CFriendTooltip::OnCreate(CREATESTRUCTA* create)
{
    if (VoTooltip::OnCreate(create) == -1) return -1;
    UserSettings settings;
    // Without the configuration components the card shows, without buttons.
    if (!ReadUserSettings(settings)) return 0;
    configured_ = true;
    own_ = settings.user;
    configFile_ = settings.configFile;
    {
        std::lock_guard lk(limner::SkinMutex());
        CXMLControl* skin = GetXMLParser(ResourceModule());
        skin->SetCtrlType(CXMLControl::kDialog);
        if (skin->InitControl(IDD_FRIEND_TOOLTIP)) {
            buttonSize_ = skin->GetCtrlSize("tiling.tilesize");
            const CString sheet = skin->GetSafeElementText("tiling.tileimage");
            if (!sheet.IsEmpty() && buttonSize_.cx > 0 && buttonSize_.cy > 0)
                buttonSheet_ = GetImgBroker()->SetTileImage(sheet.GetString(), buttonSize_);
            if (buttonSheet_ != PictrelBroker::kNoId) {
                const char* keys[kButtonCount] = {"tiling.sendpage", "tiling.chatrequest", "tiling.sendfile",
                                                  "tiling.userinfo"};
                POINT tile{};
                CString source;
                CSize size;
                for (int b = 0; b < kButtonCount; ++b)
                    tiles_[b] = skin->GetTileInfo(keys[b], tile, source, size) ? tile : POINT{0, 0};
            }
        }
    }
    SetWindowPos(m_hWnd, HWND_TOPMOST, 0, 0, 1, 1, SWP_NOACTIVATE);
    hand_ = LoadCursorA(nullptr, IDC_HAND);
    return 0;
}

void CFriendTooltip::OnDestroy()
{
    VoTooltip::OnDestroy();
    if (buttonSheet_ != PictrelBroker::kNoId) GetImgBroker()->ReleaseTileImage(buttonSheet_);
    buttonSheet_ = PictrelBroker::kNoId;
    hand_ = nullptr; // a shared system cursor: nothing to destroy
}

bool CFriendTooltip::IsOffline() const
{
    const CFriendTooltipData* d = Data();
    const CString offline = Translate((CString("DialogFriends.UserMenu.") + StatusMenuKey(kStatusOffline)).GetString());
    return d && d->statusText == offline;
}

CFriendTooltip::Layout CFriendTooltip::Measure()
{
    Layout l;
    const CFriendTooltipData* d = Data();
    if (!d || !m_hWnd) return l;
    HDC dc = GetDC(m_hWnd);
    SelectObject(dc, StatusFont());
    l.name = Extent(dc, d->friendName);
    l.status = Extent(dc, d->statusText);
    l.mood = Extent(dc, d->moodText);
    ReleaseDC(m_hWnd, dc);
    CSize tile;
    if (d->iconSheet != PictrelBroker::kNoId && GetImgBroker()->GetTileSize(d->iconSheet, tile))
        l.icon = SIZE{tile.cx, tile.cy};
    const int buttonH = HasButtonSheet() ? static_cast<int>(buttonSize_.cy) : 0;
    const int buttonW = HasButtonSheet() ? static_cast<int>(buttonSize_.cx) : 0;
    const int height = l.name.cy + std::max<int>(l.status.cy, l.icon.cy) + std::max<int>(l.mood.cy, l.icon.cy) +
                       buttonH + 23;
    const int width = 8 + std::max({static_cast<int>(l.name.cx), static_cast<int>(l.icon.cx + l.status.cx + 3),
                                    static_cast<int>(l.icon.cx + l.mood.cx + 3), 5 * buttonW + 12});
    l.size = CSize(width, height);
    return l;
}

CSize CFriendTooltip::MeasureTooltip()
{
    if (!Data()) return VoTooltip::MeasureTooltip();
    return Measure().size;
}

POINT CFriendTooltip::PlaceAt(POINT cursor, SIZE size, const RECT& work)
{
    POINT at{cursor.x - 4, cursor.y - 3};
    if (at.x + size.cx > work.right && cursor.x > 0 && cursor.x < work.right) at.x = cursor.x - size.cx + 4;
    if (at.y + size.cy > work.bottom && cursor.y > 0 && cursor.y < work.bottom) at.y = cursor.y - size.cy + 3;
    return at;
}

void CFriendTooltip::ShowTooltip(POINT cursor)
{
    if (!m_hWnd) return;
    if (!Data()) return VoTooltip::ShowTooltip(cursor);
    hot_ = {};
    const CSize size = Measure().size;
    // No task bar here: the work area is the screen.
    const RECT work{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    const POINT at = PlaceAt(cursor, SIZE{size.cx, size.cy}, work);
    SetWindowPos(m_hWnd, HWND_TOPMOST, at.x, at.y, size.cx, size.cy, SWP_NOACTIVATE | SWP_SHOWWINDOW);
    LayOut(nullptr, nullptr);
    InvalidateRect(m_hWnd, nullptr, TRUE);
}

void CFriendTooltip::LayOut(HDC dc, MemoryCanvas* canvas)
{
    hot_ = {};
    const CFriendTooltipData* d = Data();
    if (!d) return;
    const Layout l = Measure();
    RECT c{};
    GetClientRect(m_hWnd, &c);
    PictrelBroker* broker = GetImgBroker();
    const uint32_t black = limner::CanvasWord(RGB(0, 0, 0));
    auto text = [&](const CString& s, RECT r, UINT format) {
        if (dc) DrawTextA(dc, s.GetString(), -1, &r, format | kNoFormat);
    };
    int y = 3;
    text(d->friendName, RECT{0, y, c.right, y + l.name.cy}, DT_CENTER);
    y += l.name.cy;
    if (canvas) HorizontalLine(*canvas, 4, c.right - 4, y + 3, black);
    y += 7;
    const bool iconKnown = l.icon.cx >= 0;
    auto row = [&](const CString& s, SIZE extent, POINT tile, Pictrel* picture) {
        const int height = std::max<int>(extent.cy, l.icon.cy);
        const int left = iconKnown ? l.icon.cx + 7 : 7;
        text(s, RECT{left, y, c.right - 4, y + height}, DT_LEFT | DT_VCENTER);
        if (canvas) {
            const int iconH = picture ? picture->GetHeight() : l.icon.cy;
            const int top = iconH < height ? y + (height - iconH) / 2 : y;
            if (picture) picture->DisplayTransparent(*canvas, 4, top);
            else if (iconKnown && tile.x >= 0) broker->DisplayTileTransparent(d->iconSheet, *canvas, 4, top, tile.x, tile.y);
        }
        y += height;
    };
    row(d->statusText, l.status, d->statusIcon, d->GetPicture());
    y += 3;
    row(d->moodText, l.mood, d->moodIcon, nullptr);
    if (canvas) HorizontalLine(*canvas, 4, c.right - 4, y + 3, black);
    y += 7;
    if (!HasButtonSheet()) return;
    // Send page, user information, then for a friend not offline chat and file.
    std::vector<Button> shown{kSendPage, kUserInfo};
    if (!IsOffline()) shown.insert(shown.end(), {kChatRequest, kSendFile});
    int x = 4;
    for (Button b : shown) {
        hot_[b] = RECT{x, y, x + static_cast<LONG>(buttonSize_.cx), y + static_cast<LONG>(buttonSize_.cy)};
        if (canvas) broker->DisplayTileTransparent(buttonSheet_, *canvas, x, y, tiles_[b].x, tiles_[b].y);
        x += static_cast<int>(buttonSize_.cx) + 3;
    }
}

void CFriendTooltip::OnPaint()
{
    if (!Data()) return VoTooltip::OnPaint();
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(m_hWnd, &ps);
    RECT c{};
    GetClientRect(m_hWnd, &c);
    MemoryCanvas canvas(std::max<LONG>(1, c.right), std::max<LONG>(1, c.bottom),
                        limner::CanvasWord(GetSysColor(COLOR_INFOBK)));
    const uint32_t black = limner::CanvasWord(RGB(0, 0, 0));
    HorizontalLine(canvas, 0, canvas.Width(), 0, black);
    HorizontalLine(canvas, 0, canvas.Width(), canvas.Height() - 1, black);
    for (int y = 0; y < canvas.Height(); ++y) canvas.Row(y)[0] = canvas.Row(y)[canvas.Width() - 1] = black;
    LayOut(nullptr, &canvas);
    gdi::DrawCanvas(dc, 0, 0, canvas);
    SelectObject(dc, StatusFont());
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(COLOR_INFOTEXT));
    LayOut(dc, nullptr);
    EndPaint(m_hWnd, &ps);
}

CFriendTooltip::Button CFriendTooltip::ButtonAt(POINT p) const
{
    for (Button b : {kSendPage, kChatRequest, kSendFile, kUserInfo})
        if (!IsRectEmpty(&hot_[b]) && PtInRect(&hot_[b], p)) return b;
    return kButtonCount;
}

bool CFriendTooltip::Confirm(const char* key)
{
    const CFriendTooltipData* d = Data();
    if (!d) return false;
    // Without the configuration components nothing says not to ask: ask.
    if (configured_) {
        ICoExtendedConfig* config = nullptr;
        LONG notConfirm = 0;
        if (MakeComponent(CLSID_CoExtendedConfig, IID_ICoExtendedConfig, &config)) {
            notConfirm = ReadConfigLong(config, configFile_, "Profile", "Not-Confirm-Events", 0);
            config->Release();
        }
        if (notConfirm != 0) return true;
    }
    const CString online = Translate((CString("DialogFriends.UserMenu.") + StatusMenuKey(kStatusOnline)).GetString());
    if (d->statusText == online) return true;
    const std::string question =
        client::SafeFormat(Translate(key).GetString(), {d->friendName.GetString(), d->statusText.GetString()});
    return DoMsgBox(question.c_str(), Translate("General.AppName").GetString(), MB_YESNO | MB_ICONQUESTION, this) ==
           IDYES;
}

PeerWindowContext CFriendTooltip::Context()
{
    const CFriendTooltipData* d = Data();
    return PeerWindowContext{this, d->GetTransfer(), d->send, d->hook, own_};
}

void CFriendTooltip::Press(Button button)
{
    const CFriendTooltipData* d = Data();
    if (!d || button == kButtonCount) return;
    HideTooltip();
    SetWindowPos(m_hWnd, HWND_TOPMOST, 0, 0, 1, 1, SWP_NOACTIVATE);
    const CString name = d->friendName;
    switch (button) {
    case kSendPage:
        if (Confirm("DialogFriends.General.PageConfirm")) OpenSendPageWindow(Context(), {name});
        break;
    case kChatRequest:
        // One request; the friend is not kept as pending in the new window.
        if (Confirm("DialogFriends.General.ChatConfirm")) OpenHostChat(Context(), {name}, false);
        break;
    case kSendFile:
        if (Confirm("DialogSendFile.FileConfirm")) OpenSendFileWindow(Context(), name);
        break;
    case kUserInfo: OpenUserInfoWindow(Context(), name); break;
    default: break;
    }
}

LRESULT CFriendTooltip::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    const POINT p{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
    switch (message) {
    case WM_MOUSEMOVE:
        mouse_ = p;
        SetCursor(hand_ && ButtonAt(p) != kButtonCount ? hand_ : LoadCursorA(nullptr, IDC_ARROW));
        break;
    // The card has no class cursor: it keeps the one the last move chose.
    case WM_SETCURSOR:
        SetCursor(hand_ && ButtonAt(mouse_) != kButtonCount ? hand_ : LoadCursorA(nullptr, IDC_ARROW));
        return TRUE;
    case WM_LBUTTONDOWN:
        if (const Button b = ButtonAt(p); b != kButtonCount) {
            Press(b);
            return 0;
        }
        break;
    default: break;
    }
    return VoTooltip::WindowProc(message, wParam, lParam);
}

} // namespace cordeline
