#include "mfc/CWnd.h"

#include <gtest/gtest.h>

#include <vector>

#include "win/WindowClass.h"
#include "win/WindowTree.h"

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

// A placement read and set again leaves the window where it was; set from
// another it moves and shows or hides the window; a child's rectangle is in
// its parent's client area.
TEST(CWnd, APlacementReadAndSetAgainKeepsTheWindowAndAnotherMovesIt)
{
    static const bool registered = [] {
        WNDCLASSEXA wc;
        wc.lpfnWndProc = DefWindowProcA;
        wc.lpszClassName = "CWndPlacementTest";
        return RegisterClassExA(&wc) != 0;
    }();
    ASSERT_TRUE(registered);
    HWND top = CreateWindowExA(0, "CWndPlacementTest", "", WS_POPUP | WS_VISIBLE, 40, 30, 200, 150, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(top, nullptr);
    HWND childWindow =
        CreateWindowExA(0, "CWndPlacementTest", "", WS_CHILD, 10, 20, 50, 40, top, nullptr, nullptr, nullptr);
    CWnd parent(top), child(childWindow);
    WINDOWPLACEMENT p;
    ASSERT_TRUE(child.GetWindowPlacement(&p));
    EXPECT_EQ(p.showCmd, static_cast<UINT>(SW_HIDE));
    EXPECT_EQ(p.rcNormalPosition.left, 10);
    EXPECT_EQ(p.rcNormalPosition.top, 20);
    EXPECT_EQ(p.rcNormalPosition.right, 60);
    EXPECT_EQ(p.rcNormalPosition.bottom, 60);
    ASSERT_TRUE(child.SetWindowPlacement(&p));
    RECT r{};
    GetWindowRect(childWindow, &r);
    RECT t{};
    GetWindowRect(top, &t);
    EXPECT_EQ(r.left - t.left, 10);
    EXPECT_EQ(r.top - t.top, 20);
    EXPECT_FALSE(GetWindowLongA(childWindow, GWL_STYLE) & WS_VISIBLE);

    ASSERT_TRUE(parent.GetWindowPlacement(&p));
    EXPECT_EQ(p.showCmd, static_cast<UINT>(SW_SHOWNORMAL));
    const RECT before = p.rcNormalPosition;
    ASSERT_TRUE(parent.SetWindowPlacement(&p));
    GetWindowRect(top, &t);
    EXPECT_EQ(t.left, before.left);
    EXPECT_EQ(t.top, before.top);
    EXPECT_EQ(t.right, before.right);
    EXPECT_EQ(t.bottom, before.bottom);

    p.rcNormalPosition = RECT{5, 6, 105, 56};
    p.showCmd = SW_HIDE;
    ASSERT_TRUE(parent.SetWindowPlacement(&p));
    GetWindowRect(top, &t);
    EXPECT_EQ(t.left, 5);
    EXPECT_EQ(t.bottom, 56);
    EXPECT_FALSE(GetWindowLongA(top, GWL_STYLE) & WS_VISIBLE);

    p.length = 0;
    EXPECT_FALSE(parent.SetWindowPlacement(&p));
    EXPECT_FALSE(parent.GetWindowPlacement(&p));
    EXPECT_FALSE(CWnd().GetWindowPlacement(nullptr));
    DestroyWindow(top);
}

namespace {
// A window object that takes one key and notes every message it was shown.
struct Taker : CWnd {
    explicit Taker(WPARAM key) : key(key) {}
    BOOL PreTranslateMessage(MSG* msg) override
    {
        seen.push_back(msg->wParam);
        return msg->wParam == key;
    }
    WPARAM key;
    std::vector<WPARAM> seen;
};
std::vector<Taker*> g_takers;
CWnd* FindTaker(HWND w)
{
    for (Taker* t : g_takers)
        if (t->m_hWnd == w) return t;
    return nullptr;
}
} // namespace

// The walk goes from the message's window up, the innermost object first,
// past windows without one, and ends at the first that takes the message or
// at the stop window.
TEST(CWnd, WalkPreTranslateTreeAsksTheInnermostFirstUpToTheStop)
{
    Taker outer('O'), inner('I');
    ASSERT_TRUE(outer.CreateHeadless());
    ASSERT_TRUE(inner.CreateHeadless());
    HWND plain = CreateHeadlessWindow(nullptr, "plain");
    SetParent(inner.m_hWnd, outer.m_hWnd);
    SetParent(plain, inner.m_hWnd);
    g_takers = {&outer, &inner};
    CWnd::AddObjectFinder(&FindTaker);
    CWnd::AddObjectFinder(&FindTaker); // once only
    EXPECT_EQ(CWnd::FromHandlePermanent(inner.m_hWnd), &inner);
    EXPECT_EQ(CWnd::FromHandlePermanent(plain), nullptr);
    MSG m{plain, WM_KEYDOWN, 'I', 0, 0, {}};
    EXPECT_TRUE(CWnd::WalkPreTranslateTree(outer.m_hWnd, &m));
    EXPECT_EQ(inner.seen, std::vector<WPARAM>{'I'});
    EXPECT_TRUE(outer.seen.empty()) << "taken inside";
    m.wParam = 'O';
    EXPECT_TRUE(CWnd::WalkPreTranslateTree(outer.m_hWnd, &m));
    EXPECT_EQ(outer.seen, std::vector<WPARAM>{'O'});
    m.wParam = 'O';
    EXPECT_FALSE(CWnd::WalkPreTranslateTree(inner.m_hWnd, &m)) << "the stop ends the walk";
    m.wParam = 'Z';
    EXPECT_FALSE(CWnd::WalkPreTranslateTree(nullptr, &m));
    EXPECT_EQ(inner.seen.size(), 4u);
    EXPECT_FALSE(CWnd::WalkPreTranslateTree(nullptr, nullptr));
    g_takers.clear();
    DestroyWindow(plain);
    inner.DestroyWindow();
    outer.DestroyWindow();
}
