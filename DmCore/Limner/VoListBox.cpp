#include "Limner/VoListBox.h"

#include "Limner/VoMenu.h"

#include <mutex>
#include <string>
#include <unordered_map>

namespace {
std::mutex g_lists;
std::unordered_map<HWND, VoListBox*>& Lists()
{
    static std::unordered_map<HWND, VoListBox*> lists;
    return lists;
}

std::mutex g_clip;
CString& Clip()
{
    static CString text;
    return text;
}
} // namespace

VoListBox::~VoListBox()
{
    std::lock_guard lk(g_lists);
    auto it = Lists().find(m_hWnd);
    if (it != Lists().end() && it->second == this) {
        Lists().erase(it);
        if (IsWindow(m_hWnd) && original_)
            SetWindowLongPtrA(m_hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(original_));
    }
}

void VoListBox::Subclass(HWND list)
{
    Attach(list);
    if (!list) return;
    std::lock_guard lk(g_lists);
    Lists()[list] = this;
    original_ = reinterpret_cast<WNDPROC>(GetWindowLongPtrA(list, GWLP_WNDPROC));
    SetWindowLongPtrA(list, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&Proc));
}

LRESULT VoListBox::Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    VoListBox* self = nullptr;
    {
        std::lock_guard lk(g_lists);
        auto it = Lists().find(window);
        if (it != Lists().end()) self = it->second;
    }
    if (!self) return DefWindowProcA(window, message, wParam, lParam);
    if (message == WM_DESTROY) {
        const WNDPROC original = self->original_;
        {
            std::lock_guard lk(g_lists);
            Lists().erase(window);
        }
        return original ? original(window, message, wParam, lParam) : 0;
    }
    // The owner-drawn menus the list tracks draw through it, as through a dialog.
    if (LRESULT drawn = 0; VoMenu::HandleOwnerMessage(message, wParam, lParam, &drawn)) return drawn;
    return self->WindowProc(message, wParam, lParam);
}

LRESULT VoListBox::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) { return Default(message, wParam, lParam); }

LRESULT VoListBox::Default(UINT message, WPARAM wParam, LPARAM lParam)
{
    return original_ ? original_(m_hWnd, message, wParam, lParam) : DefWindowProcA(m_hWnd, message, wParam, lParam);
}

CString VoListBox::GetText(int index) const
{
    const LRESULT length = Send(LB_GETTEXTLEN, static_cast<WPARAM>(index));
    if (length < 0) return CString();
    std::string text(static_cast<size_t>(length) + 1, '\0');
    Send(LB_GETTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text.data()));
    text.resize(static_cast<size_t>(length));
    return CString(text);
}

std::vector<int> VoListBox::GetSelItems() const
{
    std::vector<int> items(static_cast<size_t>(std::max(0, GetSelCount())));
    if (items.empty()) return items;
    const LRESULT n = Send(LB_GETSELITEMS, items.size(), reinterpret_cast<LPARAM>(items.data()));
    items.resize(static_cast<size_t>(std::max<LRESULT>(0, n)));
    return items;
}

int VoListBox::ItemFromPoint(POINT point, BOOL& outside) const
{
    const LRESULT r = Send(LB_ITEMFROMPOINT, 0, MAKELPARAM(static_cast<WORD>(point.x), static_cast<WORD>(point.y)));
    outside = HIWORD(r) != 0;
    return LOWORD(r);
}

void VoListBox::AdjustScrollBar()
{
    const int count = GetCount();
    if (count > 0 && GetTopIndex() >= count) Send(LB_SETTOPINDEX, static_cast<WPARAM>(count - 1));
    InvalidateRect(m_hWnd, nullptr, TRUE);
}

void VoListBox::SetColors(COLORREF normalBk, COLORREF selectionBk, COLORREF selectionText)
{
    normalBk_ = normalBk;
    selectionBk_ = selectionBk;
    selectionText_ = selectionText;
}

namespace limner {
void SetClipboardText(const CString& text)
{
    std::lock_guard lk(g_clip);
    Clip() = text;
}

CString GetClipboardText()
{
    std::lock_guard lk(g_clip);
    return Clip();
}
} // namespace limner
