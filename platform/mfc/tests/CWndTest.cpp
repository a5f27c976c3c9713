#include "mfc/CWnd.h"

#include <gtest/gtest.h>

namespace {
// A window object that deletes itself when its window goes, as frame windows do.
LRESULT SelfDeleting(HWND window, UINT message, WPARAM, LPARAM)
{
    if (message == WM_DESTROY) {
        auto* self = reinterpret_cast<CWnd*>(GetWindowLongPtrA(window, GWLP_USERDATA));
        SetWindowLongPtrA(window, GWLP_USERDATA, 0);
        delete self;
        return 0;
    }
    return 0;
}
} // namespace

TEST(CWnd, DestroyingASelfDeletingWindowTouchesNoFreedObject)
{
    auto* wnd = new CWnd;
    ASSERT_TRUE(wnd->CreateHeadless(&SelfDeleting));
    const HWND h = wnd->m_hWnd;
    SetWindowLongPtrA(h, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(wnd));
    // The object is gone when this returns; the address sanitizer catches a
    // write into it.
    EXPECT_TRUE(wnd->DestroyWindow());
    EXPECT_FALSE(IsWindow(h));
}

TEST(CWnd, DestroyWindowClearsTheHandleOrKeepsItOnFailure)
{
    CWnd wnd;
    ASSERT_TRUE(wnd.CreateHeadless());
    EXPECT_TRUE(wnd.DestroyWindow());
    EXPECT_EQ(wnd.m_hWnd, nullptr);
    CWnd stale(reinterpret_cast<HWND>(0x7777));
    EXPECT_FALSE(stale.DestroyWindow());
    EXPECT_EQ(stale.m_hWnd, reinterpret_cast<HWND>(0x7777));
}
