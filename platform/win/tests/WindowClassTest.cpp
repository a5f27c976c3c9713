/*
 * Checks window class registration and lifetime, quit signals, module file name, cursors and
 * parent notices by making the calls and looking at what comes back through the message queue, the
 * window procedures or the current cursor. The procedures here append what they receive to
 * file-level vectors, which a test clears before the step it measures. The message queue, the
 * class names and the current cursor outlive a single test, so tests drain, unregister or restore
 * them where a later check would otherwise see leftovers.
 */
#include "win/EventPump.h"
#include "win/WindowClass.h"
#include "win/WindowTree.h"

#include <SDL2/SDL.h>

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Message numbers in order of arrival, nested ones included; the life-cycle test compares the
// whole vector, so one extra message fails it.
std::vector<UINT> g_seen;

// Records before it passes the message on. The default handling of WM_CLOSE destroys the window
// and re-enters here with WM_DESTROY, so recording afterwards would list the two in the reverse
// order.
LRESULT RecordingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    g_seen.push_back(message);
    if (message == WM_DESTROY) PostQuitMessage(7);
    return DefWindowProcA(window, message, wParam, lParam);
}

// Stores the name pointer as given, null included, which lets the registration test build a class
// without a name; the string must outlive the use of the returned struct.
WNDCLASSEXA ClassNamed(const char* name)
{
    WNDCLASSEXA wc;
    wc.style = CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = RecordingProc;
    wc.lpszClassName = name;
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(NULL_BRUSH));
    return wc;
}

// Removes messages without dispatching them, so no window procedure runs. The signal tests need an
// empty queue, because they check that nothing is there before or after the pump.
void DrainQueue()
{
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {}
}

TEST(WindowClassTest, RegistrationRefusesIncompleteAndDuplicateClasses)
{
    WNDCLASSEXA wc = ClassNamed("WcDuplicate");
    EXPECT_NE(RegisterClassExA(&wc), 0);
    WNDCLASSEXA again = ClassNamed("wcduplicate"); // names compare without case
    EXPECT_EQ(RegisterClassExA(&again), 0);
    // Complete except for the procedure, so the refusal can only come from that field; the next
    // case does the same with the name.
    WNDCLASSEXA noProc = ClassNamed("WcNoProc");
    noProc.lpfnWndProc = nullptr;
    EXPECT_EQ(RegisterClassExA(&noProc), 0);
    WNDCLASSEXA noName = ClassNamed(nullptr);
    EXPECT_EQ(RegisterClassExA(&noName), 0);
    EXPECT_EQ(RegisterClassExA(nullptr), 0);
    EXPECT_TRUE(UnregisterClassA("WCDUPLICATE", nullptr));
    // The struct refused above now registers unchanged, which shows that it was the taken name
    // that stood in its way.
    EXPECT_NE(RegisterClassExA(&again), 0);
    EXPECT_TRUE(UnregisterClassA("WcDuplicate", nullptr));
}

TEST(WindowClassTest, ClassWindowRunsItsProcedureAndCloseEndsInQuit)
{
    WNDCLASSEXA wc = ClassNamed("WcLife");
    ASSERT_NE(RegisterClassExA(&wc), 0);
    EXPECT_EQ(CreateWindowExA(0, "NoSuchClass", "x", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr), nullptr);
    g_seen.clear();
    HWND h = CreateWindowExA(0, "WcLife", "Life", WS_POPUP, 0, 0, 64, 48, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(h, nullptr);
    // Creation must deliver WM_CREATE and nothing else to this procedure, for a window made
    // without WS_VISIBLE.
    ASSERT_EQ(g_seen, std::vector<UINT>{WM_CREATE});
    EXPECT_TRUE(SetForegroundWindow(h));
    EXPECT_EQ(GetForegroundWindow(), h);

    // Posted, not sent: the window lives on until the message is dispatched, and that single
    // dispatch runs the close, the destruction and the WM_DESTROY inside it.
    PostMessageA(h, WM_CLOSE, 0, 0);
    MSG m;
    ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
    DispatchMessageA(&m);
    EXPECT_FALSE(IsWindow(h));
    EXPECT_EQ(g_seen, (std::vector<UINT>{WM_CREATE, WM_CLOSE, WM_DESTROY}));
    // The quit comes from the procedure's WM_DESTROY branch, hence the exit code 7 checked below.
    ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.message, WM_QUIT);
    EXPECT_EQ(m.wParam, 7u);
    EXPECT_EQ(GetForegroundWindow(), nullptr);
    win::PumpWindowEvents(); // drops the SDL window behind it, if any
    EXPECT_TRUE(UnregisterClassA("WcLife", nullptr));
}

TEST(WindowClassTest, QuitSignalsBecomeOneQuitMessage)
{
    DrainQueue();
    win::InstallQuitSignalHandlers();
    for (int sig : {SIGTERM, SIGINT}) {
        // raise returns only after the handler has run on this thread, so the pending state can be
        // checked at once.
        std::raise(sig);
        EXPECT_TRUE(win::QuitSignalPending());
        MSG m;
        // The signal alone puts nothing in the queue; PumpWindowEvents turns the pending state
        // into WM_QUIT and clears it.
        EXPECT_FALSE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) << "nothing before the pump";
        win::PumpWindowEvents();
        EXPECT_FALSE(win::QuitSignalPending());
        ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
        EXPECT_EQ(m.message, WM_QUIT);
        EXPECT_EQ(m.wParam, 0u);
        // A second pump without a new signal must not post again, and it leaves the queue empty
        // for the next signal in the loop.
        win::PumpWindowEvents();
        EXPECT_FALSE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
    }
}

// A program that ends by its own path (a log-off first) takes the signals
// itself: the pump leaves them alone, and each is taken once.
TEST(WindowClassTest, QuitSignalsLeftToTheProgramAreTakenOnce)
{
    DrainQueue();
    win::InstallQuitSignalHandlers();
    win::LeaveQuitSignalsToProgram(true);
    std::raise(SIGTERM);
    win::PumpWindowEvents();
    MSG m;
    EXPECT_FALSE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) << "no WM_QUIT from the pump";
    EXPECT_TRUE(win::TakeQuitSignal());
    EXPECT_FALSE(win::TakeQuitSignal());
    // Hands the signals back to the pump; left on, the setting would keep later tests from getting
    // their WM_QUIT.
    win::LeaveQuitSignalsToProgram(false);
}

TEST(WindowClassTest, ModuleFileNameIsTheExecutableInWindowsForm)
{
    char path[260];
    DWORD n = GetModuleFileNameA(nullptr, path, sizeof path);
    // Asserted, not just expected, because the next check reads three characters from the buffer.
    ASSERT_GT(n, 3u);
    EXPECT_EQ(std::string(path, 3), "C:\\");
    EXPECT_EQ(std::strchr(path, '/'), nullptr);
    // Tied to the name of the test executable: renaming that target means changing this string.
    EXPECT_NE(std::string(path).find("platform_win_tests"), std::string::npos);
    char tiny[4];
    // Four bytes hold "C:\" and the terminator, so the path is cut to three characters and the
    // count leaves the terminator out.
    EXPECT_EQ(GetModuleFileNameA(nullptr, tiny, sizeof tiny), 3u);
    EXPECT_EQ(tiny[3], '\0');
    EXPECT_EQ(GetModuleFileNameA(nullptr, tiny, 0), 0u);
}

} // namespace

namespace {

// The system cursors each have one handle and a desktop shape; an unknown
// id is none, as Windows answers.
TEST(CursorTest, SystemCursorsHaveStableHandlesAndDesktopShapes)
{
    struct Case {
        WORD id;
        int shape;
    };
    const Case cases[] = {
        {32512, SDL_SYSTEM_CURSOR_ARROW},   {32513, SDL_SYSTEM_CURSOR_IBEAM},    {32514, SDL_SYSTEM_CURSOR_WAIT},
        {32644, SDL_SYSTEM_CURSOR_SIZEWE},  {32645, SDL_SYSTEM_CURSOR_SIZENS},   {32649, SDL_SYSTEM_CURSOR_HAND},
        {32642, SDL_SYSTEM_CURSOR_SIZENWSE}, {32650, SDL_SYSTEM_CURSOR_WAITARROW},
    };
    // Loads each cursor twice, since callers may compare handles to tell which cursor is set, as
    // the mouse test below does.
    for (const Case& c : cases) {
        HCURSOR h = LoadCursorA(nullptr, MAKEINTRESOURCEA(c.id));
        ASSERT_NE(h, nullptr) << c.id;
        EXPECT_EQ(LoadCursorA(nullptr, MAKEINTRESOURCEA(c.id)), h) << "one handle per cursor";
        EXPECT_EQ(win::SystemCursorShape(h), c.shape) << c.id;
    }
    EXPECT_NE(LoadCursorA(nullptr, IDC_ARROW), LoadCursorA(nullptr, IDC_HAND));
    EXPECT_EQ(LoadCursorA(nullptr, MAKEINTRESOURCEA(30980)), nullptr) << "no such system cursor";
    EXPECT_EQ(LoadCursorA(reinterpret_cast<HINSTANCE>(uintptr_t(0x40)), IDC_ARROW), nullptr)
        << "a module has no system cursors";
    EXPECT_EQ(LoadCursorA(nullptr, "named"), nullptr);
    // -1 is the answer for whatever is not a system cursor: null, an icon's handle, and further
    // down a picture cursor.
    EXPECT_EQ(win::SystemCursorShape(nullptr), -1);
    EXPECT_EQ(win::SystemCursorShape(reinterpret_cast<HCURSOR>(LoadIconA(nullptr, MAKEINTRESOURCEA(1)))), -1);
}

// A cursor resource is a picture with a hot spot, found by module and id
// (the null module after the system cursors), apart from an icon of the same
// id; SetCursor keeps it.
TEST(CursorTest, ModuleCursorsArePicturesWithAHotSpot)
{
    // Just a number that serves as the module's identity; registering and loading must use the
    // same one.
    HINSTANCE module = reinterpret_cast<HINSTANCE>(uintptr_t(0xC0));
    std::vector<uint32_t> argb(3 * 2, 0xFF000000);
    // Pixels run row by row, so index 4 in a picture 3 wide is row 1, column 1 (1 * 3 + 1): one
    // white pixel on black, which would show up a shifted copy.
    argb[4] = 0xFFFFFFFF;
    win::RegisterCursorResource(module, 30980, 3, 2, POINT{1, 1}, argb);
    // The hot spot is held inside the picture: x 9 becomes 2, the last column, and y -4 becomes 0.
    win::RegisterCursorResource(module, 30981, 3, 2, POINT{9, -4}, argb); // hot spot clamped
    // One pixel where 3 * 2 = 6 are needed, so nothing is registered and the load below gives
    // null.
    win::RegisterCursorResource(module, 30982, 3, 2, POINT{0, 0}, {1});   // short: nothing
    win::RegisterCursorResource(nullptr, 31000, 3, 2, POINT{2, 0}, argb);
    win::RegisterCursorResource(nullptr, 32512, 3, 2, POINT{0, 0}, argb); // the system arrow wins

    HCURSOR c = LoadCursorA(module, MAKEINTRESOURCEA(30980));
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(LoadCursorA(module, MAKEINTRESOURCEA(30980)), c);
    int w = 0, h = 0;
    const uint32_t* pixels = win::IconPixels(c, &w, &h);
    ASSERT_NE(pixels, nullptr);
    EXPECT_EQ(w, 3);
    EXPECT_EQ(h, 2);
    EXPECT_EQ(pixels[4], 0xFFFFFFFFu);
    EXPECT_EQ(win::SystemCursorShape(c), -1);
    struct Hot {
        HINSTANCE module;
        WORD id;
        LONG x, y;
    } hots[] = {{module, 30980, 1, 1}, {module, 30981, 2, 0}, {nullptr, 31000, 2, 0}};
    for (const Hot& e : hots) {
        // Starts outside every expected value, so a call that returned true without writing the
        // point would fail.
        POINT at{-1, -1};
        ASSERT_TRUE(win::CursorHotSpot(LoadCursorA(e.module, MAKEINTRESOURCEA(e.id)), &at)) << e.id;
        EXPECT_EQ(at.x, e.x) << e.id;
        EXPECT_EQ(at.y, e.y) << e.id;
    }
    EXPECT_EQ(LoadCursorA(module, MAKEINTRESOURCEA(30982)), nullptr);
    EXPECT_EQ(LoadCursorA(nullptr, MAKEINTRESOURCEA(30980)), nullptr) << "another module's cursor";
    EXPECT_EQ(win::SystemCursorShape(LoadCursorA(nullptr, IDC_ARROW)), SDL_SYSTEM_CURSOR_ARROW);
    EXPECT_EQ(LoadIconA(module, MAKEINTRESOURCEA(30980)), LoadIconA(module, MAKEINTRESOURCEA(30980)));
    EXPECT_EQ(win::IconPixels(LoadIconA(module, MAKEINTRESOURCEA(30980)), nullptr, nullptr), nullptr)
        << "a cursor is no icon";
    // A system cursor has a desktop shape and no picture, so there is no hot spot to report.
    EXPECT_FALSE(win::CursorHotSpot(LoadCursorA(nullptr, IDC_ARROW), nullptr));

    // SetCursor returns the cursor it replaces, which is put back so that this test leaves the
    // shared state as it was.
    HCURSOR before = SetCursor(c);
    EXPECT_EQ(GetCursor(), c);
    SetCursor(before);
}

// The user data is the switch the test flips: at 1 the window sets the hand and returns TRUE,
// which ends the search for a cursor before the child or its class is considered. At other values
// the default handling decides.
LRESULT HandOnTheLeftProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Claims the cursor over its left half; the default rule elsewhere.
    if (message == WM_SETCURSOR && GetWindowLongPtrA(window, GWLP_USERDATA) == 1) {
        SetCursor(LoadCursorA(nullptr, IDC_HAND));
        return TRUE;
    }
    if (message == WM_NCHITTEST) {
        // The two halves of lParam are signed screen coordinates. The int16_t casts keep points
        // left of or above the origin negative: 0xFFFF is -1, not 65535.
        POINT p{static_cast<int16_t>(lParam & 0xFFFF), static_cast<int16_t>((lParam >> 16) & 0xFFFF)};
        ScreenToClient(window, &p);
        RECT r;
        GetClientRect(window, &r);
        // With a client width of 200, x from 197 up counts as the right sizing edge; the test's
        // move to 198 lands there.
        if (p.x >= r.right - 3) return HTRIGHT;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

// The window under the mouse picks the cursor through WM_SETCURSOR: a
// child's parent is asked first, the class cursor shows over the client
// area (the arrow without one) and the sizing cursor over an edge; a
// cursor set by a link does not stay once the mouse has left it.
TEST(CursorTest, TheWindowUnderTheMouseSetsTheCursor)
{
    WNDCLASSEXA top;
    top.lpszClassName = "CursorTestTop";
    top.lpfnWndProc = &HandOnTheLeftProc;
    RegisterClassExA(&top);
    WNDCLASSEXA beam;
    beam.lpszClassName = "CursorTestEdit";
    beam.lpfnWndProc = &DefWindowProcA;
    beam.hCursor = LoadCursorA(nullptr, IDC_IBEAM);
    RegisterClassExA(&beam);
    HWND parent = CreateWindowExA(0, "CursorTestTop", "", WS_POPUP | WS_VISIBLE, 0, 0, 200, 100, nullptr, nullptr,
                                  nullptr, nullptr);
    HWND edit = CreateWindowExA(0, "CursorTestEdit", "", WS_CHILD | WS_VISIBLE, 100, 10, 60, 20, parent, nullptr,
                                nullptr, nullptr);
    ASSERT_TRUE(parent && edit);
    // Starts from no cursor, so finding the arrow proves that the mouse move set it.
    SetCursor(nullptr);
    win::InjectMouse(parent, WM_MOUSEMOVE, 20, 50);
    EXPECT_EQ(GetCursor(), LoadCursorA(nullptr, IDC_ARROW)) << "no class cursor: the arrow";
    // The child covers x 100 to 160 and y 10 to 30 of the parent, so this point, given in the
    // parent's coordinates, falls on it.
    win::InjectMouse(parent, WM_MOUSEMOVE, 110, 15);
    EXPECT_EQ(GetCursor(), LoadCursorA(nullptr, IDC_IBEAM)) << "the child's class cursor";
    win::InjectMouse(parent, WM_MOUSEMOVE, 198, 50);
    EXPECT_EQ(GetCursor(), LoadCursorA(nullptr, IDC_SIZEWE)) << "the sizing edge";
    SetWindowLongPtrA(parent, GWLP_USERDATA, 1);
    win::InjectMouse(parent, WM_MOUSEMOVE, 110, 15);
    EXPECT_EQ(GetCursor(), LoadCursorA(nullptr, IDC_HAND)) << "the parent is asked first and claims it";
    SetWindowLongPtrA(parent, GWLP_USERDATA, 0);
    win::InjectMouse(parent, WM_MOUSEMOVE, 20, 50);
    EXPECT_EQ(GetCursor(), LoadCursorA(nullptr, IDC_ARROW)) << "the hand does not stay";
    // While a window holds the capture, moves do not ask for a cursor, so the wait cursor set by
    // hand must survive a move that would otherwise bring the arrow.
    SetCapture(edit);
    SetCursor(LoadCursorA(nullptr, IDC_WAIT));
    win::InjectMouse(parent, WM_MOUSEMOVE, 20, 50);
    EXPECT_EQ(GetCursor(), LoadCursorA(nullptr, IDC_WAIT)) << "no WM_SETCURSOR under the capture";
    ReleaseCapture();
    DestroyWindow(parent);
    SetCursor(nullptr);
}

} // namespace

namespace {

// One WM_PARENTNOTIFY as received: the window told, the message that caused it, and the point in
// that window's own client area.
struct Notice {
    HWND to;
    WPARAM what;
    int x, y;
};
std::vector<Notice> g_notices;

// All four windows of the test share this procedure, so the vector shows who was told and in which
// order, and also that the pressed child itself was not.
LRESULT NoticeProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_PARENTNOTIFY)
        g_notices.push_back({window, wParam, static_cast<int16_t>(lParam & 0xFFFF),
                             static_cast<int16_t>((lParam >> 16) & 0xFFFF)});
    return DefWindowProcA(window, message, wParam, lParam);
}

// A press in a child tells every ancestor, with the point in its own client
// area, up to a child that asks for no notices; moves and releases, and
// presses on the top-level window itself, tell nobody.
TEST(ParentNotifyTest, APressInAChildTellsItsAncestors)
{
    WNDCLASSEXA wc;
    wc.lpszClassName = "ParentNotifyTest";
    wc.lpfnWndProc = &NoticeProc;
    RegisterClassExA(&wc);
    HWND top = CreateWindowExA(0, "ParentNotifyTest", "", WS_POPUP | WS_VISIBLE, 0, 0, 200, 100, nullptr, nullptr,
                               nullptr, nullptr);
    HWND pane = CreateWindowExA(0, "ParentNotifyTest", "", WS_CHILD | WS_VISIBLE, 20, 10, 150, 80, top, nullptr,
                                nullptr, nullptr);
    HWND button = CreateWindowExA(0, "ParentNotifyTest", "", WS_CHILD | WS_VISIBLE, 5, 5, 40, 20, pane, nullptr,
                                  nullptr, nullptr);
    HWND quiet = CreateWindowExA(WS_EX_NOPARENTNOTIFY, "ParentNotifyTest", "", WS_CHILD | WS_VISIBLE, 60, 5, 40, 20,
                                 pane, nullptr, nullptr, nullptr);
    ASSERT_TRUE(quiet);
    g_notices.clear();
    // The button starts at 20 + 5, 10 + 5 = 25, 15 in the top window, so the press at 30, 20 hits
    // it, and InjectMouse returns the window hit.
    EXPECT_EQ(win::InjectMouse(top, WM_LBUTTONDOWN, 30, 20, MK_LBUTTON), button);
    ASSERT_EQ(g_notices.size(), 2u);
    // The nearest ancestor comes first. The pane starts at 20, 10, so the same press is 30 - 20,
    // 20 - 10 = 10, 10 there and stays 30, 20 in the top window.
    EXPECT_EQ(g_notices[0].to, pane);
    EXPECT_EQ(g_notices[0].what, WPARAM(WM_LBUTTONDOWN));
    EXPECT_EQ(g_notices[0].x, 10);
    EXPECT_EQ(g_notices[0].y, 10);
    EXPECT_EQ(g_notices[1].to, top);
    EXPECT_EQ(g_notices[1].x, 30);
    EXPECT_EQ(g_notices[1].y, 20);
    g_notices.clear();
    // This child covers x 80 to 120 and y 15 to 35 of the top window. Its style stops the chain at
    // the first step, so even the pane hears nothing.
    win::InjectMouse(top, WM_RBUTTONDOWN, 100, 20);
    EXPECT_TRUE(g_notices.empty()) << "the quiet child tells no one";
    win::InjectMouse(top, WM_LBUTTONUP, 30, 20);
    win::InjectMouse(top, WM_MOUSEMOVE, 31, 20);
    // Left of the pane, which starts at x 20, so the press lands on the top-level window, which
    // has no parent to tell.
    win::InjectMouse(top, WM_LBUTTONDOWN, 5, 5, MK_LBUTTON);
    EXPECT_TRUE(g_notices.empty());
    // Below the button, which ends at y 35, but still inside the pane: here the pane is the
    // pressed child, and the top window is its only ancestor.
    win::InjectMouse(top, WM_MBUTTONDOWN, 30, 50);
    ASSERT_EQ(g_notices.size(), 1u) << "a press on the pane tells the top window only";
    EXPECT_EQ(g_notices[0].what, WPARAM(WM_MBUTTONDOWN));
    DestroyWindow(top);
    MSG m;
    // Throws away what the injected input may have left queued, so that a later test on this
    // thread does not take it.
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {}
}

} // namespace
