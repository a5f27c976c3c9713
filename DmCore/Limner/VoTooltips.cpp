#include "Limner/VoTooltips.h"

#include <algorithm>
#include <cstdio>

#include "gdi/Gdi.h"
#include "win/WindowClass.h"
#include "win/WindowTree.h"

namespace {

constexpr int kPad = 4;

HFONT TitleFont()
{
    static HFONT font = [] {
        LOGFONTA f;
        f.lfHeight = -11;
        f.lfWeight = FW_BOLD;
        std::snprintf(f.lfFaceName, sizeof f.lfFaceName, "%s", "Tahoma");
        return CreateFontIndirectA(&f);
    }();
    return font;
}

SIZE TextSize(HDC dc, HGDIOBJ font, const CString& text)
{
    SelectObject(dc, font);
    RECT r{0, 0, 0, 0};
    DrawTextA(dc, text.IsEmpty() ? " " : text.GetString(), -1, &r, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
    return SIZE{r.right, r.bottom};
}

} // namespace

void VoTooltip::SetTooltipData(std::unique_ptr<VoTooltipData> data)
{
    data_ = std::move(data);
    if (m_hWnd) InvalidateRect(m_hWnd, nullptr, TRUE);
}

CSize VoTooltip::MeasureTooltip()
{
    if (!data_ || !m_hWnd) return CSize(1, 1);
    HDC dc = GetDC(m_hWnd);
    int width = 0, height = 2 * kPad;
    const SIZE title = TextSize(dc, TitleFont(), data_->title);
    width = std::max<int>(width, title.cx);
    height += title.cy;
    for (const CString& line : data_->lines) {
        const SIZE s = TextSize(dc, GetStockObject(DEFAULT_GUI_FONT), line);
        width = std::max<int>(width, s.cx);
        height += s.cy;
    }
    ReleaseDC(m_hWnd, dc);
    return CSize(width + 2 * kPad, height);
}

void VoTooltip::ShowTooltip(POINT cursor)
{
    if (!m_hWnd) return;
    const CSize size = MeasureTooltip();
    const int screenW = GetSystemMetrics(SM_CXSCREEN), screenH = GetSystemMetrics(SM_CYSCREEN);
    int x = cursor.x, y = cursor.y + kCursorGap;
    // Inside the screen: left of the cursor at the right edge, above it at the bottom.
    if (screenW > 0 && x + size.cx > screenW) x = std::max(0, screenW - static_cast<int>(size.cx));
    if (screenH > 0 && y + size.cy > screenH) y = std::max(0, cursor.y - static_cast<int>(size.cy) - 2);
    SetWindowPos(m_hWnd, HWND_TOPMOST, x, y, size.cx, size.cy, SWP_NOACTIVATE | SWP_SHOWWINDOW);
    InvalidateRect(m_hWnd, nullptr, TRUE);
}

void VoTooltip::HideTooltip()
{
    if (m_hWnd) ShowWindow(m_hWnd, SW_HIDE);
}

void VoTooltip::OnPaint()
{
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(m_hWnd, &ps);
    RECT c{};
    GetClientRect(m_hWnd, &c);
    FillRect(dc, &c, GetSysColorBrush(COLOR_INFOBK));
    FrameRect(dc, &c, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(COLOR_INFOTEXT));
    if (data_) {
        int y = kPad;
        auto line = [&](const CString& text, HGDIOBJ font) {
            const SIZE s = TextSize(dc, font, text);
            RECT r{kPad, y, c.right - kPad, y + s.cy};
            DrawTextA(dc, text.GetString(), -1, &r, DT_LEFT | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
            y += s.cy;
        };
        line(data_->title, TitleFont());
        for (const CString& text : data_->lines) line(text, GetStockObject(DEFAULT_GUI_FONT));
    }
    EndPaint(m_hWnd, &ps);
}

VoTooltipsManager::~VoTooltipsManager()
{
    if (clock_ && IsWindow(clock_)) DestroyWindow(clock_);
    for (auto& [type, t] : types_)
        if (t.card && t.card->GetSafeHwnd()) t.card->DestroyWindow();
}

void VoTooltipsManager::RegisterType(UINT type, UINT templateId, Factory make, HINSTANCE owner)
{
    Type& t = types_[type];
    if (t.card && t.card.get() == shown_) StopTooltip();
    if (t.card && t.card->GetSafeHwnd()) t.card->DestroyWindow();
    t.card.reset();
    t.templateId = templateId;
    t.make = std::move(make);
    t.owner = owner;
}

void VoTooltipsManager::Register(HWND window, VoITooltipsFiller* filler)
{
    if (!window || !filler) return;
    windows_[window] = filler;
    StartPolling();
}

void VoTooltipsManager::Unregister(HWND window)
{
    if (shownFor_ == window) StopTooltip();
    windows_.erase(window);
    if (restingOver_ == window) restingOver_ = nullptr;
}

BOOL VoTooltipsManager::MouseStopped(HWND window, UINT type)
{
    if (!enabled_) return FALSE;
    auto filler = windows_.find(window);
    auto kind = types_.find(type);
    if (filler == windows_.end() || kind == types_.end() || !IsWindow(window)) return FALSE;
    POINT cursor{};
    GetCursorPos(&cursor);
    std::unique_ptr<VoTooltipData> data(filler->second->GetTooltipData(cursor.x, cursor.y));
    if (!data) {
        StopTooltip();
        return FALSE;
    }
    Type& t = kind->second;
    if (!t.card || VoDialog::FromHandle(t.card->GetSafeHwnd()) != t.card.get()) {
        t.card = t.make ? t.make() : std::make_unique<VoTooltip>(t.templateId, t.owner);
        if (!t.card || !t.card->Create(t.templateId, nullptr)) {
            t.card.reset();
            return FALSE;
        }
    }
    if (shown_ && shown_ != t.card.get()) shown_->HideTooltip();
    t.card->SetTooltipData(std::move(data));
    t.card->ShowTooltip(cursor);
    shown_ = t.card.get();
    shownFor_ = window;
    return TRUE;
}

void VoTooltipsManager::StopTooltip()
{
    if (shown_) shown_->HideTooltip();
    shown_ = nullptr;
    shownFor_ = nullptr;
}

void VoTooltipsManager::DisableTooltips()
{
    enabled_ = false;
    StopTooltip();
}

HWND VoTooltipsManager::RegisteredUnder(HWND window) const
{
    for (const auto& [registered, filler] : windows_)
        if (window && (window == registered || IsChild(registered, window))) return registered;
    return nullptr;
}

void VoTooltipsManager::Poll()
{
    std::erase_if(windows_, [](const auto& entry) { return !IsWindow(entry.first); });
    if (shownFor_ && !IsWindow(shownFor_)) StopTooltip();
    POINT cursor{};
    GetCursorPos(&cursor);
    const HWND under = WindowFromPoint(cursor);
    const HWND card = shown_ ? shown_->GetSafeHwnd() : nullptr;
    const bool overCard = card && under && (under == card || IsChild(card, under));
    const HWND registered = RegisteredUnder(under);
    if (shown_ && !overCard && registered != shownFor_) StopTooltip();
    if (cursor.x != last_.x || cursor.y != last_.y || registered != restingOver_) {
        last_ = cursor;
        restingOver_ = registered;
        restSince_ = win::ClockNow();
        restTold_ = false;
        return;
    }
    const DWORD now = win::ClockNow();
    if (now < restSince_) restSince_ = now; // a clock set back counts from now
    if (!restTold_ && registered && enabled_ && !overCard && now - restSince_ >= kRestMs) {
        restTold_ = true;
        if (VoITooltipsFiller* filler = windows_[registered]) filler->OnMouseRested(registered);
    }
}

LRESULT VoTooltipsManager::Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_TIMER) {
        if (auto* self = reinterpret_cast<VoTooltipsManager*>(GetWindowLongPtrA(window, GWLP_USERDATA))) self->Poll();
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

void VoTooltipsManager::StartPolling()
{
    // A handle may come back as another window once ours is gone.
    if (!clock_ || !IsWindow(clock_) || GetWindowLongPtrA(clock_, GWLP_USERDATA) != reinterpret_cast<LONG_PTR>(this)) {
        clock_ = CreateHeadlessWindow(&Proc, "LimnerTooltips");
        if (!clock_) return;
        SetWindowLongPtrA(clock_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    }
    // Armed again with each registration: a clock set back (tests) would
    // otherwise hold the next tick far ahead.
    SetTimer(clock_, 1, kPollMs, nullptr);
}

VoTooltipsManager* GetTooltipsManager()
{
    // Never destroyed: its cards and its timer window would go after the
    // window tree at the process's end.
    static auto* manager = new VoTooltipsManager;
    return manager;
}
