#include "ReadOnlyTextBox.h"

#include <mutex>
#include <unordered_map>

namespace {

struct Entry {
    CReadOnlyTextBox* box;
    WNDPROC original;
};

std::mutex g_lock;
std::unordered_map<HWND, Entry>& Boxes()
{
    static std::unordered_map<HWND, Entry> map;
    return map;
}

} // namespace

CReadOnlyTextBox::~CReadOnlyTextBox() { Detach(); }

bool CReadOnlyTextBox::SubclassDlgItem(int id, HWND dialog)
{
    Detach();
    HWND edit = GetDlgItem(dialog, id);
    if (!edit) return false;
    Attach(edit);
    original_ = reinterpret_cast<WNDPROC>(GetWindowLongPtrA(edit, GWLP_WNDPROC));
    {
        std::lock_guard lk(g_lock);
        Boxes()[edit] = Entry{this, original_};
    }
    SetWindowLongPtrA(edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&Proc));
    return true;
}

void CReadOnlyTextBox::Detach()
{
    if (!m_hWnd) return;
    {
        std::lock_guard lk(g_lock);
        Boxes().erase(m_hWnd);
    }
    if (IsWindow(m_hWnd) && original_) SetWindowLongPtrA(m_hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(original_));
    m_hWnd = nullptr;
    original_ = nullptr;
}

LRESULT CReadOnlyTextBox::Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    Entry entry{nullptr, nullptr};
    {
        std::lock_guard lk(g_lock);
        auto it = Boxes().find(window);
        if (it != Boxes().end()) entry = it->second;
    }
    if (!entry.original) return DefWindowProcA(window, message, wParam, lParam);
    if (message == WM_DESTROY) {
        std::lock_guard lk(g_lock);
        Boxes().erase(window);
        entry.box->m_hWnd = nullptr;
        entry.box->original_ = nullptr;
    }
    const LRESULT result = entry.original(window, message, wParam, lParam);
    if (message == WM_SETFOCUS) {
        entry.original(window, EM_SETSEL, static_cast<WPARAM>(-1), -1);
        entry.original(window, EM_SCROLLCARET, 0, 0);
        HideCaret(window);
    }
    return result;
}
