/*
 * Drives the window manager through its Win32-style calls and checks what window procedures
 * receive, where windows end up and who gets input. Most tests create windows whose procedure
 * writes each message into one shared log, pump the queue with Drain, then compare the filtered
 * log with the expected order. Hit-test answers come from globals, so a test can turn the same
 * window into caption, border or transparent area without a new procedure. The log is cleared
 * after set-up and before the action under test, since creating and showing windows may send
 * messages too. Lambdas handed over as plain callbacks cannot capture, which is why several tests
 * share state through function-local statics.
 */
#include "win/WindowTree.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "win/WindowClass.h"

namespace {

// One message as a procedure got it. The procedures fill it by position with {h, m, wp, lp}, so
// the field order must stay as it is.
struct Seen {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};
// Filled by the logging procedures in order of arrival. It has no lock: the one test with a second
// window thread gives that thread a procedure that does not log.
std::vector<Seen> g_log;
// What Recording answers to WM_NCHITTEST for each window except g_transparent. SetUp puts it back
// to HTCLIENT, because a test may leave it at HTCAPTION.
LRESULT g_hitAnswer = HTCLIENT;
HWND g_transparent = nullptr;

// Answers the hit test before logging, so that the queries behind mouse input do not fill the log.
// Everything else is logged and answered with 0 without reaching the default procedure, so a
// WM_NCLBUTTONDOWN here starts no drag.
LRESULT Recording(HWND h, UINT m, WPARAM wp, LPARAM lp)
{
    if (m == WM_NCHITTEST) return h == g_transparent ? HTTRANSPARENT : g_hitAnswer;
    g_log.push_back({h, m, wp, lp});
    // Painting has to validate the window; otherwise its update area stays and WM_PAINT would be
    // due again.
    if (m == WM_PAINT) ValidateRect(h, nullptr);
    return 0;
}

// Dispatches until nothing is left, including paints and timers that are due. It returns only if
// the procedures and the dispatch leave no window invalid. It never blocks, since PeekMessageA
// returns at once on an empty queue.
void Drain()
{
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
        // WM_QUIT belongs to no window, so it is taken off the queue and dropped instead of ending
        // the pump early.
        if (m.message == WM_QUIT) continue;
        DispatchMessageA(&m);
    }
}

// Picks the messages of one window out of the log, keeping arrival order and repeats. Comparing
// the result with a list therefore checks the count and the order at once, while messages outside
// the list are ignored.
std::vector<UINT> MessagesOf(HWND h, std::initializer_list<UINT> interesting)
{
    std::vector<UINT> out;
    for (const Seen& s : g_log)
        if (s.hwnd == h && std::find(interesting.begin(), interesting.end(), s.message) != interesting.end())
            out.push_back(s.message);
    return out;
}

class WindowTreeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        WNDCLASSEXA wc;
        wc.lpfnWndProc = Recording;
        wc.lpszClassName = "TreeRec";
        RegisterClassExA(&wc);
        // The log and the hit-test globals outlive a test, so they are reset before each one.
        g_log.clear();
        g_hitAnswer = HTCLIENT;
        g_transparent = nullptr;
        // From here on time moves only through AdvanceClock, which makes timer tests exact.
        // TearDown gives the system clock back.
        win::UseManualClock(1000);
    }
    void TearDown() override
    {
        // Only top-level windows are listed, since children go with their parent. The windows have
        // to be gone before the class is unregistered, because a class still in use by a window
        // cannot be removed.
        for (HWND h : made) DestroyWindow(h);
        Drain();
        win::UseSystemClock();
        UnregisterClassA("TreeRec", nullptr);
    }
    // The window stands at (10,20) on the screen, so a client point (x,y) of it is the screen
    // point (x+10, y+20). Many expected numbers below rest on that offset.
    HWND Top(const char* title, DWORD style = WS_POPUP | WS_VISIBLE, int w = 200, int h = 100)
    {
        HWND t = CreateWindowExA(0, "TreeRec", title, style, 10, 20, w, h, nullptr, nullptr, nullptr, nullptr);
        made.push_back(t);
        return t;
    }
    // The rectangle is in the parent's client space and is turned into a position and a size: {60,
    // 0, 110, 20} becomes 50 by 20 at (60,0). The id travels in the menu argument, which is where
    // CreateWindowExA takes it for a child.
    HWND Child(HWND parent, int id, RECT r, DWORD style = WS_CHILD | WS_VISIBLE)
    {
        return CreateWindowExA(0, "TreeRec", "", style, r.left, r.top, r.right - r.left, r.bottom - r.top, parent,
                               reinterpret_cast<void*>(static_cast<uintptr_t>(id)), nullptr, nullptr);
    }
    // Windows TearDown has to destroy. A test that destroys one itself takes it out of the list,
    // so that no dead handle is destroyed again.
    std::vector<HWND> made;
};

TEST_F(WindowTreeTest, ChildrenStandInCreationOrderAndAreFoundByIdClassAndTitle)
{
    HWND top = Top("Tree main");
    HWND a = Child(top, 101, {0, 0, 50, 20});
    HWND b = Child(top, 102, {60, 0, 110, 20});
    EXPECT_EQ(GetParent(a), top);
    EXPECT_EQ(GetDlgItem(top, 102), b);
    EXPECT_EQ(GetDlgItem(top, 999), nullptr);
    EXPECT_EQ(GetDlgCtrlID(a), 101);
    // A new child goes behind its older siblings, so the first one made stays first in the chain.
    EXPECT_EQ(GetWindow(top, GW_CHILD), a);
    EXPECT_EQ(GetWindow(a, GW_HWNDNEXT), b);
    EXPECT_EQ(GetWindow(b, GW_HWNDNEXT), nullptr);
    EXPECT_TRUE(IsChild(top, b));
    EXPECT_EQ(GetAncestor(b, GA_ROOT), top);
    // Class names compare without regard to case, unlike titles.
    EXPECT_EQ(FindWindowA("treerec", "Tree main"), top);
    EXPECT_EQ(FindWindowA(nullptr, "Tree main"), top);
    EXPECT_EQ(FindWindowA("TreeRec", "tree main"), nullptr) << "titles compare exactly";
    // The search starts after the sibling given, so a itself is passed over although its class
    // matches.
    EXPECT_EQ(FindWindowExA(top, a, "TreeRec", nullptr), b);

    RECT r;
    ASSERT_TRUE(GetWindowRect(b, &r));
    // The parent's 10 plus the child's 60. The point (75,25) below is then (5,5) inside the child,
    // whose corner is at (70,20).
    EXPECT_EQ(r.left, 70);
    EXPECT_EQ(r.top, 20);
    POINT p{75, 25};
    ScreenToClient(b, &p);
    EXPECT_EQ(p.x, 5);
    EXPECT_EQ(p.y, 5);

    // The zeros are ignored because of the two flags; only the order among siblings changes.
    SetWindowPos(b, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    EXPECT_EQ(GetWindow(top, GW_CHILD), b);
    // Destroying the parent takes its children, each told once, parent first.
    g_log.clear();
    DestroyWindow(top);
    made.clear();
    EXPECT_FALSE(IsWindow(a));
    EXPECT_FALSE(IsWindow(b));
    // One WM_DESTROY for each of the three windows and nothing else, as this procedure logs all it
    // gets except hit tests.
    ASSERT_EQ(g_log.size(), 3u);
    EXPECT_EQ(g_log[0].hwnd, top);
    EXPECT_EQ(g_log[0].message, WM_DESTROY);
}

// A paint is made up only when no posted message waits, so the WM_USER posted after the
// invalidation is still served first.
TEST_F(WindowTreeTest, PaintComesAfterPostsParentsFirstAndOnceValidated)
{
    HWND top = Top("Paint");
    HWND child = Child(top, 1, {10, 10, 30, 30});
    // Serves the first paints of the new windows, so that the update areas seen below come from
    // InvalidateRect alone.
    Drain();
    g_log.clear();
    RECT area{0, 0, 20, 20};
    InvalidateRect(top, &area, TRUE);
    PostMessageA(top, WM_USER, 0, 0);
    RECT u;
    ASSERT_TRUE(GetUpdateRect(child, &u, FALSE)) << "the covered part of the child is invalid too";
    // The invalid (0,0)-(20,20) of the parent meets the child, which starts at (10,10), in
    // (10,10)-(20,20). In the child's own space that is (0,0)-(10,10).
    EXPECT_EQ(u.right, 10);
    Drain();
    std::vector<std::pair<HWND, UINT>> order;
    for (const Seen& s : g_log) order.push_back({s.hwnd, s.message});
    EXPECT_EQ(order, (std::vector<std::pair<HWND, UINT>>{{top, WM_USER}, {top, WM_PAINT}, {child, WM_PAINT}}));
    MSG m;
    EXPECT_FALSE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));

    // A hidden window gets no paint until shown; a procedure that ignores
    // WM_PAINT is validated by the dispatch instead of spinning.
    ShowWindow(child, SW_HIDE);
    Drain();
    InvalidateRect(child, nullptr, FALSE);
    EXPECT_FALSE(PeekMessageA(&m, child, WM_PAINT, WM_PAINT, PM_NOREMOVE));
    // This procedure returns without validating, unlike Recording. The unary plus turns the lambda
    // into a plain function pointer, which the cast to LONG_PTR needs.
    SetWindowLongPtrA(child, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(+[](HWND, UINT, WPARAM, LPARAM) -> LRESULT {
                          return 0;
                      }));
    ShowWindow(child, SW_SHOW);
    ASSERT_TRUE(PeekMessageA(&m, child, WM_PAINT, WM_PAINT, PM_REMOVE));
    DispatchMessageA(&m);
    EXPECT_FALSE(GetUpdateRect(child, nullptr, FALSE));
}

// Two windows crossing in one canvas: whatever a move, hide or size leaves
// uncovered of the lower window is invalid in it, and it is painted.
TEST_F(WindowTreeTest, WhatAMoveUncoversOfTheLowerWindowIsInvalidatedAndPainted)
{
    struct Case {
        const char* what;
        bool moveLower;  // the lower window moves, else the upper one
        RECT to;         // the moving window's new place in the parent
        UINT flags;      // besides SWP_NOZORDER | SWP_NOACTIVATE
        // In the first case the upper window's left edge ends at 90 in the parent, which is 80 in
        // the lower window; of the old crossing 50 to 100, the columns 50 to 80 come free. Where
        // the upper one shrinks, the uncovered part is L-shaped and the rectangle names only its
        // corner piece.
        RECT uncovered;  // in the lower window's client space, where it lies when done
    };
    // The lower window stands at (10,10)-(110,90), the upper one at (60,40)-(160,120):
    // they cross at (60,40)-(110,90), the lower's (50,30)-(100,80).
    const Case cases[] = {
        {"the upper one moved partly off to the right", false, {90, 40, 190, 120}, 0, {50, 30, 80, 80}},
        {"the upper one moved partly off, down", false, {60, 70, 160, 150}, 0, {50, 30, 100, 60}},
        {"the upper one moved wholly off", false, {200, 10, 300, 90}, 0, {50, 30, 100, 80}},
        {"the upper one hidden", false, {60, 40, 160, 120}, SWP_HIDEWINDOW | SWP_NOMOVE | SWP_NOSIZE, {50, 30, 100, 80}},
        {"the upper one made smaller", false, {60, 40, 80, 60}, 0, {70, 50, 100, 80}},
        {"the lower one moved out from under", true, {10, 130, 110, 210}, 0, {50, 30, 100, 80}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HWND top = Top("Crossing", WS_POPUP | WS_VISIBLE, 320, 240);
        HWND lower = Child(top, 1, {10, 10, 110, 90});
        HWND upper = Child(top, 2, {60, 40, 160, 120});
        ASSERT_TRUE(lower && upper);
        // Leaves both windows valid, so the update area read after SetWindowPos can only come from
        // that call.
        Drain();
        ASSERT_FALSE(GetUpdateRect(lower, nullptr, FALSE));
        g_log.clear();
        HWND moving = c.moveLower ? lower : upper;
        SetWindowPos(moving, nullptr, c.to.left, c.to.top, c.to.right - c.to.left, c.to.bottom - c.to.top,
                     c.flags | SWP_NOZORDER | SWP_NOACTIVATE);
        RECT update{}, both{};
        ASSERT_TRUE(GetUpdateRect(lower, &update, FALSE));
        // The union equals the update area only if the uncovered rectangle lies inside it. The
        // update area may thus be larger than needed, but never smaller.
        UnionRect(&both, &update, &c.uncovered);
        EXPECT_TRUE(both.left == update.left && both.top == update.top && both.right == update.right &&
                    both.bottom == update.bottom)
            << "update " << update.left << "," << update.top << "-" << update.right << "," << update.bottom;
        Drain();
        // Exactly one paint: none would leave old pixels standing, and a second would mean the
        // first did not validate.
        EXPECT_EQ(MessagesOf(lower, {WM_PAINT}), std::vector<UINT>{WM_PAINT});
        EXPECT_FALSE(GetUpdateRect(lower, nullptr, FALSE));
        DestroyWindow(top);
        // The window was pushed last by Top, so this drops the handle just destroyed.
        made.pop_back();
        Drain();
    }
}

// The clock stands still between the calls, so each PeekMessageA result depends only on the time
// added so far: 3999 is one short of the period of 4000, and one more makes the timer due.
TEST_F(WindowTreeTest, TimersFireOnTheManualClockOncePerPeriodAndStopWhenKilled)
{
    HWND top = Top("Timers");
    Drain();
    g_log.clear();
    ASSERT_EQ(SetTimer(top, 7, 4000, nullptr), 7u);
    MSG m;
    win::AdvanceClock(3999);
    EXPECT_FALSE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
    win::AdvanceClock(1);
    ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.message, WM_TIMER);
    EXPECT_EQ(m.wParam, 7u);
    EXPECT_FALSE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) << "next period starts when one is taken";
    // Five whole periods pass at once, yet only one WM_TIMER comes out.
    win::AdvanceClock(20000);
    ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
    EXPECT_FALSE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) << "late timers do not pile up";
    EXPECT_TRUE(KillTimer(top, 7));
    win::AdvanceClock(8000);
    EXPECT_FALSE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
    EXPECT_FALSE(KillTimer(top, 7));

    // A timer procedure is called by the dispatch; a blocked GetMessage wakes
    // when another thread moves the clock.
    static int calls;
    calls = 0;
    SetTimer(top, 8, 100, [](HWND, UINT, UINT_PTR id, DWORD) { calls += static_cast<int>(id); });
    // The pause gives this thread time to block in GetMessageA. If the clock moves first, the
    // timer is simply due already, so the result does not depend on who wins.
    std::thread mover([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        win::AdvanceClock(100);
    });
    ASSERT_TRUE(GetMessageA(&m, nullptr, 0, 0));
    mover.join();
    DispatchMessageA(&m);
    // The procedure adds the timer's id, so 8 means one call with id 8; a second call would give
    // 16.
    EXPECT_EQ(calls, 8);
}

// In the top window's space the panel covers (10,10)-(110,60) and the button (15,15)-(55,35). The
// four points therefore hit the button, the panel alone, the bare top window, and nothing, as 500
// lies beyond its width of 200.
TEST_F(WindowTreeTest, MouseInputIsHitTestedToTheDeepestWindowAndHonoursCapture)
{
    HWND top = Top("Mouse");
    HWND panel = Child(top, 1, {10, 10, 110, 60});
    HWND button = Child(panel, 2, {5, 5, 45, 25});
    HWND cover = Child(top, 3, {10, 10, 110, 60}); // below panel in z-order: never reached
    Drain();
    g_log.clear();
    EXPECT_EQ(win::InjectMouse(top, WM_LBUTTONDOWN, 20, 20), button);
    EXPECT_EQ(win::InjectMouse(top, WM_LBUTTONDOWN, 100, 50), panel);
    EXPECT_EQ(win::InjectMouse(top, WM_LBUTTONDOWN, 150, 80), top);
    EXPECT_EQ(win::InjectMouse(top, WM_LBUTTONDOWN, 500, 80), nullptr);
    Drain();
    ASSERT_FALSE(g_log.empty());
    bool found = false;
    for (const Seen& s : g_log)
        if (s.hwnd == button && s.message == WM_LBUTTONDOWN) {
            // The low word holds x and the high word y. The point (20,20) less the button's corner
            // (15,15) is (5,5).
            EXPECT_EQ(s.lParam, (5 | (5 << 16))) << "client coordinates of the button";
            found = true;
        }
    EXPECT_TRUE(found);

    // The transparent panel takes its button out of the search as well, although the button itself
    // would answer HTCLIENT.
    g_transparent = panel;
    EXPECT_EQ(win::InjectMouse(top, WM_LBUTTONDOWN, 20, 20), cover) << "a transparent hit test passes below";
    g_transparent = nullptr;
    // A disabled window differs from a transparent one: it still stops the search, so the point
    // does not pass on to cover and nobody gets the input.
    EnableWindow(panel, FALSE);
    EXPECT_EQ(win::InjectMouse(top, WM_LBUTTONDOWN, 20, 20), nullptr) << "disabled windows take no input";
    EnableWindow(panel, TRUE);

    SetCapture(button);
    // The point (190,90) lies far outside the button; only the capture sends it there. Once
    // released, the same point goes to the window under it.
    EXPECT_EQ(win::InjectMouse(top, WM_MOUSEMOVE, 190, 90), button);
    ReleaseCapture();
    Drain();
    EXPECT_EQ(MessagesOf(button, {WM_CAPTURECHANGED}).size(), 1u);
    EXPECT_EQ(win::InjectMouse(top, WM_MOUSEMOVE, 190, 90), top);

    // With a non-client answer the press is turned into its WM_NC form, and the client form must
    // not arrive as well.
    g_hitAnswer = HTCAPTION;
    g_log.clear();
    EXPECT_EQ(win::InjectMouse(top, WM_LBUTTONDOWN, 150, 80), top);
    Drain();
    EXPECT_EQ(MessagesOf(top, {WM_NCLBUTTONDOWN, WM_LBUTTONDOWN}), std::vector<UINT>{WM_NCLBUTTONDOWN});
}

// A region is given in the window's own coordinates with right and bottom edges excluded. With the
// panel at (10,10), x = 59 is its column 49 and inside, while x = 60 is column 50 and outside the
// left half.
TEST_F(WindowTreeTest, OutsideItsShapeAWindowTakesNoMouseAndThePointFallsBelow)
{
    HWND top = Top("Shaped");
    HWND panel = Child(top, 1, {10, 10, 110, 60});
    HWND cover = Child(top, 2, {10, 10, 110, 60}); // below panel
    // The panel keeps its left half and a notch-less bottom strip.
    ASSERT_TRUE(win::SetWindowRegion(panel, {RECT{0, 0, 50, 50}, RECT{50, 40, 100, 50}}, FALSE));
    std::vector<RECT> got;
    // Region versions, read before and after the shape is removed. Only their order is checked,
    // not their values.
    unsigned v1 = 0, v2 = 0;
    ASSERT_TRUE(win::GetWindowRegion(panel, &got, &v1));
    EXPECT_EQ(got.size(), 2u);
    struct Case {
        int x, y;
        HWND want;
    } cases[] = {
        {20, 20, panel},  // in the left half
        {59, 59, panel},  // the last pixel of the left half
        {60, 20, cover},  // right of the shape: the sibling below
        {100, 55, panel}, // the bottom strip
        {100, 49, cover}, // just above the strip
    };
    for (const Case& c : cases) EXPECT_EQ(win::InjectMouse(top, WM_LBUTTONDOWN, c.x, c.y), c.want) << c.x << "," << c.y;
    EXPECT_EQ(ChildWindowFromPoint(top, POINT{60, 20}), cover);
    EXPECT_EQ(ChildWindowFromPoint(top, POINT{20, 20}), panel);

    // A top-level window's shape: outside it nobody takes the point, and
    // WindowFromPoint finds the window below.
    HWND below = Top("Below");
    // Both top-level windows cover the same screen rectangle, so top must be in front for its
    // shape to decide what WindowFromPoint finds.
    SetWindowPos(top, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    ASSERT_TRUE(win::SetWindowRegion(top, {RECT{0, 0, 150, 100}}, FALSE));
    // InjectMouse searches only the tree under the window it is given, so a miss gives null even
    // though another top-level window lies there. WindowFromPoint looks at the whole screen and
    // takes screen points, hence the added 10 and 20.
    EXPECT_EQ(win::InjectMouse(top, WM_LBUTTONDOWN, 180, 50), nullptr);
    EXPECT_EQ(win::InjectMouse(top, WM_LBUTTONDOWN, 140, 50), top);
    EXPECT_EQ(WindowFromPoint(POINT{10 + 180, 20 + 50}), below);
    EXPECT_EQ(WindowFromPoint(POINT{10 + 140, 20 + 50}), top);
    // An empty list is still a shape, one without any pixel. To have the full rectangle back, the
    // region has to be removed.
    ASSERT_TRUE(win::SetWindowRegion(top, {}, FALSE));
    EXPECT_EQ(win::InjectMouse(top, WM_LBUTTONDOWN, 140, 50), nullptr) << "an empty shape has no pixels";

    // Removed, the whole rectangle again, and a reader sees a new version.
    ASSERT_TRUE(win::RemoveWindowRegion(top, FALSE));
    ASSERT_TRUE(win::RemoveWindowRegion(panel, TRUE));
    // Without a region the call returns false, empties the vector that still held the two
    // rectangles, and fills in the version all the same.
    EXPECT_FALSE(win::GetWindowRegion(panel, &got, &v2));
    EXPECT_TRUE(got.empty());
    EXPECT_GT(v2, v1);
    EXPECT_EQ(win::InjectMouse(top, WM_LBUTTONDOWN, 60, 20), panel);
    EXPECT_EQ(win::InjectMouse(top, WM_LBUTTONDOWN, 180, 50), top);
    EXPECT_FALSE(win::SetWindowRegion(nullptr, {}, FALSE));
}

// Opacity can be set and read only while WS_EX_LAYERED is on the window; before that both calls
// fail.
TEST_F(WindowTreeTest, OpacityIsKeptForLayeredWindowsOnly)
{
    HWND plain = Top("Plain");
    BYTE alpha = 0;
    DWORD flags = 0;
    EXPECT_FALSE(SetLayeredWindowAttributes(plain, 0, 100, LWA_ALPHA)) << "WS_EX_LAYERED is needed";
    EXPECT_FALSE(GetLayeredWindowAttributes(plain, nullptr, &alpha, &flags));
    // Reads the extended style first and adds one bit, so that the other bits survive.
    SetWindowLongA(plain, GWL_EXSTYLE, GetWindowLongA(plain, GWL_EXSTYLE) | WS_EX_LAYERED);
    ASSERT_TRUE(GetLayeredWindowAttributes(plain, nullptr, &alpha, &flags));
    EXPECT_EQ(alpha, 255) << "opaque until told";
    ASSERT_TRUE(SetLayeredWindowAttributes(plain, 0, 100, LWA_ALPHA));
    ASSERT_TRUE(GetLayeredWindowAttributes(plain, nullptr, &alpha, &flags));
    EXPECT_EQ(alpha, 100);
    EXPECT_EQ(flags, LWA_ALPHA);
    // The value 100 is passed again but the flag is missing, so it does not count and 255 is read
    // back.
    ASSERT_TRUE(SetLayeredWindowAttributes(plain, 0, 100, 0));
    ASSERT_TRUE(GetLayeredWindowAttributes(plain, nullptr, &alpha, &flags));
    EXPECT_EQ(alpha, 255) << "without LWA_ALPHA the window is opaque";
    EXPECT_EQ(flags, 0u);
}

TEST_F(WindowTreeTest, FocusAndActivationTellBothWindowsAndKeysGoToTheFocus)
{
    HWND first = Top("First");
    HWND second = Top("Second");
    HWND edit = Child(second, 5, {0, 0, 10, 10});
    // Fixes which window is active before the log is cleared, so that the messages counted below
    // come only from SetFocus.
    SetActiveWindow(first);
    g_log.clear();
    // Focusing a child of another top-level window activates that window first: the old and the
    // new one get one WM_ACTIVATE each, and the new one also comes to the front.
    SetFocus(edit);
    EXPECT_EQ(GetActiveWindow(), second);
    EXPECT_EQ(GetFocus(), edit);
    EXPECT_EQ(MessagesOf(first, {WM_ACTIVATE}), std::vector<UINT>{WM_ACTIVATE});
    EXPECT_EQ(MessagesOf(second, {WM_ACTIVATE}), std::vector<UINT>{WM_ACTIVATE});
    EXPECT_EQ(MessagesOf(edit, {WM_SETFOCUS}), std::vector<UINT>{WM_SETFOCUS});
    EXPECT_EQ(GetTopWindow(nullptr), second);
    EXPECT_EQ(win::InjectChar('x'), edit);
    EXPECT_EQ(win::InjectKey(0x0D, true), edit);
    EnableWindow(edit, FALSE);
    EXPECT_EQ(GetFocus(), nullptr) << "a disabled window loses the focus";
    EXPECT_EQ(SetFocus(edit), nullptr);
    // Without a focus window, characters go to the active window.
    EXPECT_EQ(win::InjectChar('y'), second);
}

// A modal dialog over a pane of the main window: the whole main window is
// disabled, and none of its windows takes the focus from the dialog.
TEST_F(WindowTreeTest, AModalOwnersWindowsTakeNoFocusFromTheDialog)
{
    HWND main = Top("Main");
    HWND pane = Child(main, 1, {0, 0, 100, 50});
    HWND chat = Child(main, 2, {0, 50, 100, 100});
    // Sits two levels deep in a different branch than the pane, so refusing it the focus must come
    // from the disabled top-level window and not from the pane.
    HWND input = Child(chat, 3, {0, 0, 100, 20});
    HWND dialog = Top("Dialog");
    HWND field = Child(dialog, 4, {0, 0, 50, 20});
    {
        win::ModalOwner modal(pane);
        EXPECT_FALSE(IsWindowEnabled(main)) << "the pane's top-level window";
        EXPECT_TRUE(IsWindowEnabled(pane));
        SetFocus(field);
        // The focus is on field at this moment, so a success would return field; null can only
        // mean the refusal.
        EXPECT_EQ(SetFocus(input), nullptr);
        EXPECT_EQ(GetFocus(), field);
        EXPECT_EQ(GetActiveWindow(), dialog);
        EXPECT_EQ(win::InjectChar('k'), field);
    }
    EXPECT_TRUE(IsWindowEnabled(main));
    EXPECT_EQ(GetActiveWindow(), main);
    SetFocus(input);
    EXPECT_EQ(GetFocus(), input) << "enabled again";
}

// A menu tracked while no window of the thread has the focus or is active
// (its owner's focus was refused) still takes the keys through its loop.
TEST_F(WindowTreeTest, KeysWithoutAFocusOrAnActiveWindowReachTheInnermostLoop)
{
    HWND owner = Top("Owner", WS_POPUP | WS_VISIBLE | WS_DISABLED);
    HWND list = Child(owner, 1, {0, 0, 10, 10});
    EXPECT_EQ(SetFocus(list), nullptr);
    ASSERT_EQ(GetFocus(), nullptr);
    // These conditions are asserted because the test proves nothing if another window could take
    // the keys.
    ASSERT_EQ(GetActiveWindow(), nullptr);
    EXPECT_EQ(win::InjectKey(0x1B, true), nullptr) << "no loop: the key has nowhere to go";
    static HWND s_menu;
    s_menu = Top("Menu");
    // The observer is called with the loop's window once a loop has started, so the keys are
    // injected while that loop is the innermost one.
    win::SetModalObserver(
        [](HWND w, void*) {
            EXPECT_EQ(win::InjectKey(0x1B, true), w);
            EXPECT_EQ(win::InjectChar('q'), w);
        },
        nullptr);
    std::vector<UINT> keys;
    static std::vector<UINT>* s_keys;
    s_keys = &keys;
    // The callback sees each message the loop takes before it is dispatched, and true means it is
    // used up. The character is injected after the key, so ending the loop on WM_CHAR makes sure
    // both have been recorded.
    win::RunModalLoop(s_menu, [](MSG& m, void*) {
        if (m.hwnd != s_menu || (m.message != WM_KEYDOWN && m.message != WM_CHAR)) return false;
        s_keys->push_back(m.message);
        if (m.message == WM_CHAR) win::EndModalLoop(s_menu, 0);
        return true;
    });
    // The observer is global and would otherwise also be called for loops in later tests.
    win::SetModalObserver(nullptr, nullptr);
    EXPECT_EQ(keys, (std::vector<UINT>{WM_KEYDOWN, WM_CHAR}));
}

// For a WH_GETMESSAGE hook lp points to the very MSG being handed out, so a change here shows up
// in the caller's copy.
LRESULT CountingHook(int, WPARAM, LPARAM lp)
{
    auto* m = reinterpret_cast<MSG*>(lp);
    if (m->message == WM_USER + 5) m->wParam = 42; // a hook may change the message
    return 0;
}

TEST_F(WindowTreeTest, GetMessageHooksSeeAndChangeMessages)
{
    HWND top = Top("Hooks");
    Drain();
    HHOOK hook = SetWindowsHookExA(WH_GETMESSAGE, CountingHook, nullptr, 0);
    ASSERT_NE(hook, nullptr);
    PostMessageA(top, WM_USER + 5, 1, 0);
    MSG m;
    ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.wParam, 42u);
    EXPECT_TRUE(UnhookWindowsHookEx(hook));
    EXPECT_FALSE(UnhookWindowsHookEx(hook));
    // The same message again, now without the hook: wParam keeps its 1, which shows that the 42
    // came from the hook.
    PostMessageA(top, WM_USER + 5, 1, 0);
    ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.wParam, 1u);
}

// State shared by the callbacks of the modal tests through a static. The steps record in which
// order the nested loops start, end and see messages.
struct ModalScript {
    HWND outer = nullptr;
    HWND inner = nullptr;
    std::vector<std::string> steps;
};

// Starting the outer loop calls the observer, which posts a message and runs the inner loop before
// the outer one takes anything. The inner loop is ended from its own observer call with 2, so the
// posted WM_USER + 9 is left for the outer loop, and WM_USER + 10 then ends that one with 1.
TEST_F(WindowTreeTest, NestedModalLoopsEndInnerFirstAndPassFiltersAndQuit)
{
    static ModalScript script;
    script = ModalScript{};
    script.outer = Top("Outer");
    script.inner = Top("Inner");
    const HHOOK filter = SetWindowsHookExA(
        WH_MSGFILTER,
        [](int code, WPARAM, LPARAM lp) -> LRESULT {
            auto* m = reinterpret_cast<MSG*>(lp);
            if (code == MSGF_DIALOGBOX && m->message == WM_USER + 9) {
                script.steps.push_back("filtered");
                // A result other than 0 tells the loop that the filter has used up the message.
                return 1;
            }
            return 0;
        },
        nullptr, 0);
    win::SetModalObserver(
        [](HWND w, void*) {
            if (w == script.outer) {
                script.steps.push_back("outer starts");
                PostMessageA(script.outer, WM_USER + 9, 0, 0);
                script.steps.push_back("inner gives " + std::to_string(win::RunModalLoop(script.inner)));
                PostMessageA(script.outer, WM_USER + 10, 0, 0);
            } else {
                script.steps.push_back("inner starts");
                EXPECT_TRUE(win::InModalLoop(script.inner));
                win::EndModalLoop(script.inner, 2);
            }
        },
        nullptr);
    int r = win::RunModalLoop(script.outer, [](MSG& m, void*) {
        if (m.message == WM_USER + 9) script.steps.emplace_back("pretranslate saw it");
        // False passes the message on. For WM_USER + 9 it then reaches the filter hook, which is
        // why "filtered" follows "pretranslate saw it".
        if (m.message != WM_USER + 10) return false;
        win::EndModalLoop(script.outer, 1);
        return true;
    });
    EXPECT_EQ(r, 1);
    EXPECT_EQ(script.steps, (std::vector<std::string>{"outer starts", "inner starts", "inner gives 2",
                                                      "pretranslate saw it", "filtered"}));
    // WM_QUIT ends a loop and is posted again for the loop outside.
    win::SetModalObserver([](HWND, void*) { PostQuitMessage(3); }, nullptr);
    // A loop cut short by WM_QUIT gives -1, not the exit code; the code 3 stays in the message
    // that is posted again.
    EXPECT_EQ(win::RunModalLoop(script.outer), -1);
    MSG m;
    // Also takes the WM_QUIT off the queue, so that it cannot end a loop started later on this
    // thread.
    ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.message, WM_QUIT);
    EXPECT_EQ(m.wParam, 3u);
    win::SetModalObserver(nullptr, nullptr);
    UnhookWindowsHookEx(filter);
}

// The loops opened inside a window's loop (a dialog, and a box above it)
// end at once, innermost first, with the result given; the window's own loop
// and those outside it go on.
TEST_F(WindowTreeTest, TheLoopsInsideAWindowsLoopEndTogether)
{
    static ModalScript script;
    script = ModalScript{};
    script.outer = Top("Bar");
    script.inner = Top("Dialog");
    static HWND box;
    box = Top("Box");
    // Each loop's observer call starts the next one, so bar, dialog and box are nested on the
    // stack when the box's call ends the two inner loops. Each step is written only after its
    // RunModalLoop returns, so the box comes before the dialog.
    win::SetModalObserver(
        [](HWND w, void*) {
            if (w == script.outer) {
                script.steps.push_back("dialog gives " + std::to_string(win::RunModalLoop(script.inner)));
                EXPECT_TRUE(win::InModalLoop(script.outer)) << "the bar's loop goes on";
                win::EndModalLoop(script.outer, 7);
            } else if (w == script.inner) {
                script.steps.push_back("box gives " + std::to_string(win::RunModalLoop(box)));
            } else {
                EXPECT_EQ(win::EndModalLoopsInside(box, 2), 0) << "nothing runs inside the box";
                // The argument 2 is the result the ended loops give; the 2 returned is how many
                // were ended, the box's and the dialog's.
                EXPECT_EQ(win::EndModalLoopsInside(script.outer, 2), 2);
            }
        },
        nullptr);
    EXPECT_EQ(win::RunModalLoop(script.outer), 7);
    EXPECT_EQ(script.steps, (std::vector<std::string>{"box gives 2", "dialog gives 2"}));
    EXPECT_EQ(win::EndModalLoopsInside(script.outer, 2), 0) << "no loop runs";
    win::SetModalObserver(nullptr, nullptr);
}

TEST_F(WindowTreeTest, SendMessageReachesAWindowOnAnotherUiThreadWhilePostsQueue)
{
    HWND top = Top("Sender");
    // Publishes the handle only once the window exists. The test thread waits for a non-null value
    // before it sends.
    std::atomic<HWND> other{nullptr};
    std::atomic<bool> stop{false};
    std::thread ui([&] {
        WNDCLASSEXA wc;
        wc.lpfnWndProc = [](HWND h, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
            if (m == WM_USER + 1) return static_cast<LRESULT>(wp * 2);
            return DefWindowProcA(h, m, wp, lp);
        };
        wc.lpszClassName = "TreeOtherThread";
        RegisterClassExA(&wc);
        HWND h = CreateWindowExA(0, "TreeOtherThread", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
        other = h;
        MSG m;
        // The loop has to keep serving its queue, because a message sent from another thread runs
        // on the thread that owns the window. The limited wait lets it notice stop even if no
        // message comes.
        while (!stop) {
            if (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
            else WaitMessageTimeout(10);
        }
        // Done here because a window can be destroyed only by the thread that made it.
        DestroyWindow(h);
    });
    while (!other) std::this_thread::yield();
    // The answer is computed on the other thread and handed back through the call: 21 times 2.
    EXPECT_EQ(SendMessageA(other, WM_USER + 1, 21, 0), 42);
    EXPECT_NE(GetWindowThreadProcessId(other, nullptr), GetWindowThreadProcessId(top, nullptr));
    stop = true;
    ui.join();
    // After the join the other thread's window is gone, so the class is free to be unregistered.
    UnregisterClassA("TreeOtherThread", nullptr);
}

} // namespace

namespace {
// A window whose top 20 rows are its caption; everything else goes to the default procedure.
LRESULT Captioned(HWND h, UINT m, WPARAM wp, LPARAM lp)
{
    if (m == WM_NCHITTEST) {
        RECT r{};
        GetWindowRect(h, &r);
        // The hit test carries screen coordinates. The high word is read as signed, so a window
        // above the screen's origin still works. With the window's top at 20, y = 25 gives 5 and
        // is caption, while y = 60 gives 40 and is client area.
        return static_cast<short>((lp >> 16) & 0xFFFF) - r.top < 20 ? HTCAPTION : HTCLIENT;
    }
    if (m != WM_SETCURSOR && m != WM_CAPTURECHANGED) g_log.push_back({h, m, wp, lp});
    return DefWindowProcA(h, m, wp, lp);
}
} // namespace

// A press on the caption drags the window until the button goes up: its
// moves and the release reach no procedure; a press below, a lost capture or
// a release before the press was served move nothing (further).
TEST_F(WindowTreeTest, APressOnTheCaptionDragsTheWindowUntilTheButtonGoesUp)
{
    WNDCLASSEXA wc;
    wc.lpfnWndProc = Captioned;
    wc.lpszClassName = "TreeCaption";
    RegisterClassExA(&wc);
    struct Step {
        UINT message;
        int x, y; // on the screen
    };
    struct Case {
        const char* what;
        std::vector<Step> steps;
        bool stealCapture; // another window takes the capture after the first move
        POINT end;         // where the window (made at 10, 20) stands
    };
    // The end follows from the way between the press and the last followed move: (60,25) to
    // (110,85) is +50,+60, so (10,20) becomes (60,80). In "capture lost" only the first move of
    // +10,+10 counts.
    const Case cases[] = {
        {"dragged", {{WM_LBUTTONDOWN, 60, 25}, {WM_MOUSEMOVE, 90, 65}, {WM_MOUSEMOVE, 110, 85}, {WM_LBUTTONUP, 110, 85}},
         false, {60, 80}},
        {"a click on the caption", {{WM_LBUTTONDOWN, 60, 25}, {WM_LBUTTONUP, 60, 25}}, false, {10, 20}},
        {"a press below the caption", {{WM_LBUTTONDOWN, 60, 60}, {WM_MOUSEMOVE, 100, 100}, {WM_LBUTTONUP, 100, 100}},
         false, {10, 20}},
        {"capture lost", {{WM_LBUTTONDOWN, 60, 25}, {WM_MOUSEMOVE, 70, 35}, {WM_MOUSEMOVE, 100, 100}}, true, {20, 30}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HWND top = CreateWindowExA(0, "TreeCaption", "Drag", WS_POPUP | WS_VISIBLE, 10, 20, 200, 100, nullptr,
                                   nullptr, nullptr, nullptr);
        HWND other = Top("Other");
        g_log.clear();
        bool first = true;
        for (const Step& s : c.steps) {
            // The input arrives in the client space of where the window stands now.
            POINT at{s.x, s.y};
            // Converted anew at each step because the drag moves the window under the mouse. After
            // the first move of "dragged" it stands at (40,60), so the screen point (110,85) is
            // (70,25) in it.
            ScreenToClient(top, &at);
            win::InjectMouse(top, s.message, at.x, at.y, s.message == WM_LBUTTONUP ? 0 : MK_LBUTTON);
            Drain();
            if (s.message == WM_MOUSEMOVE && first && c.stealCapture) {
                // Taking the capture and giving it up at once is enough: the drag must end when it
                // loses the capture and must not resume when nobody holds it.
                SetCapture(other);
                ReleaseCapture();
            }
            if (s.message == WM_MOUSEMOVE) first = false;
        }
        // One more move after the end: nothing follows the mouse any more.
        win::InjectMouse(top, WM_MOUSEMOVE, 150, 90);
        Drain();
        RECT r{};
        GetWindowRect(top, &r);
        EXPECT_EQ(r.left, c.end.x);
        EXPECT_EQ(r.top, c.end.y);
        EXPECT_EQ(r.right - r.left, 200);
        EXPECT_NE(GetCapture(), top);
        const std::vector<UINT> seen = MessagesOf(top, {WM_NCLBUTTONDOWN, WM_LBUTTONDOWN, WM_LBUTTONUP});
        // The window's top at 20 plus 20 caption rows: presses from y = 40 on are client presses,
        // and they reach the procedure together with their release.
        if (c.steps[0].y >= 20 + 20) {
            EXPECT_EQ(seen, (std::vector<UINT>{WM_LBUTTONDOWN, WM_LBUTTONUP}));
        } else {
            EXPECT_EQ(seen, std::vector<UINT>{WM_NCLBUTTONDOWN}) << "the drag's moves and release reach no procedure";
        }
        DestroyWindow(top);
    }
    UnregisterClassA("TreeCaption", nullptr);
}

namespace {
// A window whose hit test answers g_sizeHit everywhere; it keeps between 50
// by 40 and 300 by 250 pixels, and with g_fixedWidth its WM_SIZING holds the
// width at 123. Everything but the hit test is logged and left to the
// default procedure.
LRESULT g_sizeHit = HTCLIENT;
bool g_fixedWidth = false;
// Answers the limits query itself, before the log, so it leaves no entry. WM_SIZING is changed
// first and logged afterwards, and then still goes on to the default procedure.
LRESULT Sizable(HWND h, UINT m, WPARAM wp, LPARAM lp)
{
    if (m == WM_NCHITTEST) return g_sizeHit;
    if (m == WM_GETMINMAXINFO) {
        auto* limits = reinterpret_cast<MINMAXINFO*>(lp);
        limits->ptMinTrackSize = POINT{50, 40};
        limits->ptMaxTrackSize = POINT{300, 250};
        return 0;
    }
    // lp points to the proposed rectangle, and what is written there is what the window gets. The
    // edge opposite the dragged one must stay, so a drag on the left recomputes left and any other
    // recomputes right.
    if (m == WM_SIZING && g_fixedWidth) {
        auto* r = reinterpret_cast<RECT*>(lp);
        if (wp == WMSZ_LEFT) r->left = r->right - 123;
        else r->right = r->left + 123;
    }
    if (m != WM_SETCURSOR && m != WM_CAPTURECHANGED) g_log.push_back({h, m, wp, lp});
    return DefWindowProcA(h, m, wp, lp);
}

// Holds one window at a time in window_, which the helpers below read. g_sizeHit is not reset
// here; the tests of this fixture set it before they make their window.
class SizeMoveTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        WNDCLASSEXA wc;
        wc.lpfnWndProc = Sizable;
        wc.lpszClassName = "TreeSizable";
        RegisterClassExA(&wc);
        g_log.clear();
        g_fixedWidth = false;
    }
    void TearDown() override
    {
        // The tests destroy their window at the end of each round, so this only catches one left
        // over by a test that stopped early.
        if (IsWindow(window_)) DestroyWindow(window_);
        Drain();
        UnregisterClassA("TreeSizable", nullptr);
    }
    // Made at (10, 20), 200 by 100.
    HWND Make(bool sizingFrame)
    {
        window_ = CreateWindowExA(0, "TreeSizable", "Size", WS_POPUP | WS_VISIBLE | (sizingFrame ? WS_THICKFRAME : 0),
                                  10, 20, 200, 100, nullptr, nullptr, nullptr, nullptr);
        return window_;
    }
    RECT Place() const
    {
        RECT r{};
        GetWindowRect(window_, &r);
        return r;
    }
    // Counts since the log was last cleared, and only for the current window.
    size_t Count(UINT message) const { return MessagesOf(window_, {message}).size(); }
    HWND window_ = nullptr;
};

bool SameRect(const RECT& a, const RECT& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}
std::string Text(const RECT& r)
{
    return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
           std::to_string(r.bottom);
}
} // namespace

// A press on a sizing border sizes the window under the mouse: the border
// follows it within the window's tracking sizes and what WM_SIZING makes of
// the rectangle, between WM_ENTERSIZEMOVE and WM_EXITSIZEMOVE; Escape takes
// it back; a window without a sizing frame is not sized.
TEST_F(SizeMoveTest, APressOnASizingBorderSizesTheWindowUnderTheMouse)
{
    struct Case {
        const char* what;
        LRESULT hit;
        int dx, dy;       // how far the mouse goes from the press
        bool frame;       // WS_THICKFRAME
        bool escape;      // Escape before the button goes up
        bool fixedWidth;  // WM_SIZING holds the width
        RECT end;         // made at 10, 20, 210, 120
        WPARAM side;      // WM_SIZING's side; 0: none sent
    };
    // A border pushed past a limit stops while the opposite edge stays: with a least width of 50
    // the left edge stops at 210 - 50 = 160, and the least height of 40 stops the top at 120 - 40
    // = 80. The most, 300 by 250, gives 310 and 270. With the fixed width the right edge is 10 +
    // 123 = 133, wherever the mouse is.
    const Case cases[] = {
        {"left", HTLEFT, 30, 20, true, false, false, {40, 20, 210, 120}, WMSZ_LEFT},
        {"right", HTRIGHT, 30, 20, true, false, false, {10, 20, 240, 120}, WMSZ_RIGHT},
        {"top", HTTOP, 30, 20, true, false, false, {10, 40, 210, 120}, WMSZ_TOP},
        {"bottom", HTBOTTOM, 30, 20, true, false, false, {10, 20, 210, 140}, WMSZ_BOTTOM},
        {"top-left", HTTOPLEFT, 30, 20, true, false, false, {40, 40, 210, 120}, WMSZ_TOPLEFT},
        {"top-right", HTTOPRIGHT, 30, 20, true, false, false, {10, 40, 240, 120}, WMSZ_TOPRIGHT},
        {"bottom-left", HTBOTTOMLEFT, 30, 20, true, false, false, {40, 20, 210, 140}, WMSZ_BOTTOMLEFT},
        {"bottom-right", HTBOTTOMRIGHT, 30, 20, true, false, false, {10, 20, 240, 140}, WMSZ_BOTTOMRIGHT},
        {"left past the least width", HTLEFT, 500, 0, true, false, false, {160, 20, 210, 120}, WMSZ_LEFT},
        {"top past the least height", HTTOP, 0, 500, true, false, false, {10, 80, 210, 120}, WMSZ_TOP},
        {"bottom-right past the most", HTBOTTOMRIGHT, 500, 500, true, false, false, {10, 20, 310, 270},
         WMSZ_BOTTOMRIGHT},
        {"WM_SIZING changes the rectangle", HTRIGHT, 30, 0, true, false, true, {10, 20, 133, 120}, WMSZ_RIGHT},
        {"Escape", HTBOTTOMRIGHT, 30, 20, true, true, false, {10, 20, 210, 120}, WMSZ_BOTTOMRIGHT},
        {"no sizing frame", HTRIGHT, 30, 20, false, false, false, {10, 20, 210, 120}, 0},
        {"the caption still moves it", HTCAPTION, 30, 20, false, false, false, {40, 40, 240, 140}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        g_sizeHit = c.hit;
        g_fixedWidth = c.fixedWidth;
        HWND top = Make(c.frame);
        SetFocus(top);
        g_log.clear();
        // The same point serves all borders, since the hit test answers g_sizeHit without looking
        // at the position.
        const POINT press{100, 50}; // on the screen
        // Takes screen points and converts them at each call, because sizing at the left or top
        // moves the client origin.
        const auto mouse = [&](UINT message, int x, int y) {
            POINT at{x, y};
            ScreenToClient(top, &at);
            win::InjectMouse(top, message, at.x, at.y, message == WM_LBUTTONUP ? 0 : MK_LBUTTON);
            Drain();
        };
        mouse(WM_LBUTTONDOWN, press.x, press.y);
        // Half the way first, then all of it. The distance counts from the press: with dx = 30 the
        // moves to 15 and 30 must end at 30 and not add up to 45.
        mouse(WM_MOUSEMOVE, press.x + c.dx / 2, press.y + c.dy / 2);
        mouse(WM_MOUSEMOVE, press.x + c.dx, press.y + c.dy);
        if (c.escape) {
            win::InjectKey(0x1B, true);
            Drain();
        }
        mouse(WM_LBUTTONUP, press.x + c.dx, press.y + c.dy);
        mouse(WM_MOUSEMOVE, press.x + 2 * c.dx, press.y + 2 * c.dy); // followed no more
        EXPECT_TRUE(SameRect(Place(), c.end)) << Text(Place());
        EXPECT_NE(GetCapture(), top);
        // Moving by the caption is framed by the same two messages as sizing, but it sends no
        // WM_SIZING, so its side is 0.
        const bool tracked = c.frame || c.hit == HTCAPTION;
        EXPECT_EQ(Count(WM_ENTERSIZEMOVE), tracked ? 1u : 0u);
        EXPECT_EQ(Count(WM_EXITSIZEMOVE), tracked ? 1u : 0u);
        std::vector<WPARAM> sides;
        for (const Seen& s : g_log)
            if (s.hwnd == top && s.message == WM_SIZING) sides.push_back(s.wParam);
        EXPECT_EQ(sides.empty(), c.side == 0);
        for (WPARAM side : sides) EXPECT_EQ(side, c.side);
        if (c.side && !c.escape) {
            // The last WM_SIZE carries the client size the window ends with.
            LPARAM size = 0;
            // Each match overwrites the one before, so the last WM_SIZE remains. Its low word is
            // the width and its high word the height, compared here with the full window size.
            for (const Seen& s : g_log)
                if (s.hwnd == top && s.message == WM_SIZE) size = s.lParam;
            EXPECT_EQ(size & 0xFFFF, c.end.right - c.end.left);
            EXPECT_EQ((size >> 16) & 0xFFFF, c.end.bottom - c.end.top);
        }
        DestroyWindow(top);
        Drain();
    }
}

// A skinned window's children may reach its edge: its sizing border takes
// the press there all the same, and the child keeps the rest.
TEST_F(SizeMoveTest, TheSizingBorderTakesThePressOverAChildAtTheEdge)
{
    WNDCLASSEXA wc;
    // The child claims the whole of its area as client, so the border can win only because the
    // parent is asked first.
    wc.lpfnWndProc = [](HWND h, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
        if (m == WM_NCHITTEST) return HTCLIENT;
        g_log.push_back({h, m, wp, lp});
        return DefWindowProcA(h, m, wp, lp);
    };
    wc.lpszClassName = "TreeCover";
    RegisterClassExA(&wc);
    for (const bool frame : {true, false}) {
        SCOPED_TRACE(frame ? "sizing frame" : "no frame");
        g_sizeHit = HTRIGHT;
        HWND top = Make(frame);
        HWND cover = CreateWindowExA(0, "TreeCover", "", WS_CHILD | WS_VISIBLE, 0, 0, 200, 100, top, nullptr, nullptr,
                                     nullptr);
        g_log.clear();
        // The child covers all 200 by 100 pixels, so the point near the right edge lies over it in
        // both rounds; only the sizing frame decides who gets the press.
        EXPECT_EQ(win::InjectMouse(top, WM_LBUTTONDOWN, 198, 50, MK_LBUTTON), frame ? top : cover);
        Drain();
        // The mouse goes 30 to the right, which takes the right edge from 210 to 240. The window's
        // left edge stays in place, so client points need no new conversion here.
        win::InjectMouse(top, WM_MOUSEMOVE, 228, 50, MK_LBUTTON);
        Drain();
        win::InjectMouse(top, WM_LBUTTONUP, 228, 50);
        Drain();
        EXPECT_EQ(Place().right, frame ? 240 : 210);
        EXPECT_EQ(MessagesOf(cover, {WM_LBUTTONDOWN}).size(), frame ? 0u : 1u);
        DestroyWindow(top);
        Drain();
    }
    UnregisterClassA("TreeCover", nullptr);
}

// The system menu's Move and Size (WM_SYSCOMMAND through the default
// procedure) move or size the window by the arrows, 8 pixels a step: a
// size's first arrow picks its border, which then moves along its own axis
// only; Enter or a click keeps the place, Escape takes it back. The keys
// reach the window wherever the focus is.
TEST_F(SizeMoveTest, MoveAndSizeOfTheSystemMenuGoByTheKeys)
{
    constexpr UINT kLeft = 0x25, kUp = 0x26, kRight = 0x27, kDown = 0x28, kReturn = 0x0D, kEscape = 0x1B;
    constexpr UINT kClick = 0; // a mouse press instead of a key
    struct Case {
        const char* what;
        WPARAM command;
        std::vector<UINT> keys;
        bool frame;
        RECT end;
    };
    // With "move", two steps right and one down are +16,+8. In "size the right border" the first
    // of three arrows only picks the border, so two steps remain: 210 + 16 = 226. In the long case
    // the left border gets 20 steps of 8, which would bring it to 170, but the least width of 50
    // stops it at 160.
    const Case cases[] = {
        {"move", SC_MOVE, {kRight, kRight, kDown, kReturn}, false, {26, 28, 226, 128}},
        {"move back", SC_MOVE, {kLeft, kUp, kEscape}, false, {10, 20, 210, 120}},
        {"move ended by a click", SC_MOVE, {kRight, kClick, kRight}, false, {18, 20, 218, 120}},
        {"size the right border", SC_SIZE, {kRight, kRight, kRight, kDown, kReturn}, true, {10, 20, 226, 120}},
        {"size the top border", SC_SIZE, {kUp, kUp, kLeft, kReturn}, true, {10, 12, 210, 120}},
        {"size within the least width", SC_SIZE, {kLeft, kRight, kRight, kRight, kRight, kRight, kRight, kRight,
                                                  kRight, kRight, kRight, kRight, kRight, kRight, kRight, kRight,
                                                  kRight, kRight, kRight, kRight, kRight, kReturn},
         true, {160, 20, 210, 120}},
        {"size back", SC_SIZE, {kDown, kDown, kEscape}, true, {10, 20, 210, 120}},
        {"no sizing frame", SC_SIZE, {kRight, kRight, kReturn}, false, {10, 20, 210, 120}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The click that ends a move must count as a plain client press and not start a caption or
        // border drag of its own.
        g_sizeHit = HTCLIENT;
        HWND top = Make(c.frame);
        SetFocus(nullptr); // no focus: the keys still reach the move
        g_log.clear();
        // The call returns before any key is injected, so the move goes on as a state of the
        // window, fed by the messages that Drain dispatches, and not as a loop inside this call.
        SendMessageA(top, WM_SYSCOMMAND, c.command, 0);
        for (UINT key : c.keys) {
            if (key == kClick) win::InjectMouse(top, WM_LBUTTONDOWN, 5, 5, MK_LBUTTON);
            else win::InjectKey(key, true);
            Drain();
        }
        EXPECT_TRUE(SameRect(Place(), c.end)) << Text(Place());
        EXPECT_FALSE(win::InCaptionMove(top)) << "ended";
        // Asking for a size without a sizing frame starts nothing, so neither of the two framing
        // messages is sent.
        const bool tracked = c.frame || c.command == SC_MOVE;
        EXPECT_EQ(Count(WM_ENTERSIZEMOVE), tracked ? 1u : 0u);
        EXPECT_EQ(Count(WM_EXITSIZEMOVE), tracked ? 1u : 0u);
        DestroyWindow(top);
        Drain();
    }
}

// A double click that the window's procedure leaves to the default one
// arrives as a second press.
TEST_F(WindowTreeTest, AnUntakenDoubleClickIsASecondPress)
{
    WNDCLASSEXA wc;
    wc.lpfnWndProc = Captioned;
    wc.lpszClassName = "TreeCaption";
    RegisterClassExA(&wc);
    HWND top = CreateWindowExA(0, "TreeCaption", "Clicks", WS_POPUP | WS_VISIBLE, 10, 20, 200, 100, nullptr, nullptr,
                               nullptr, nullptr);
    g_log.clear();
    // Only double clicks are injected, so each button-down in the log must have been made by the
    // default procedure. The point is 60 rows below the window's top and thus outside the 20
    // caption rows, which would give the non-client forms.
    for (UINT m : {WM_LBUTTONDBLCLK, WM_RBUTTONDBLCLK, WM_MBUTTONDBLCLK}) win::InjectMouse(top, m, 30, 60);
    Drain();
    EXPECT_EQ(MessagesOf(top, {WM_LBUTTONDOWN, WM_RBUTTONDOWN, WM_MBUTTONDOWN}),
              (std::vector<UINT>{WM_LBUTTONDOWN, WM_RBUTTONDOWN, WM_MBUTTONDOWN}));
    // This window was not made through Top, so TearDown does not know it; it has to go before its
    // class does.
    DestroyWindow(top);
    UnregisterClassA("TreeCaption", nullptr);
}
