// The keys keep the modifiers they were pressed with however late their
// messages are handled: a Ctrl+V whose release a later pump took before V's
// message was handled is still Ctrl+V, whether the key reaches its window through the
// pump's own key window or through a watch (the display's). Runs on SDL2's
// dummy video driver (the tests' environment), so it needs no display server.
#include "sync/Sync.h"
#include "win/EventPump.h"
#include "win/WindowClass.h"
#include "win/WindowTree.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <vector>

namespace {

std::vector<WPARAM> g_keysChars;

LRESULT KeepKeysChars(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_CHAR) g_keysChars.push_back(wParam);
    return DefWindowProcA(window, message, wParam, lParam);
}

// As the display gives the keys of the windows it shows to the focus window.
void InjectLikeTheDisplay(const SDL_Event& e, void*)
{
    if (e.type != SDL_KEYDOWN && e.type != SDL_KEYUP) return;
    if (const UINT vk = win::VirtualKeyOfSdl(e.key.keysym.sym)) win::InjectKey(vk, e.type == SDL_KEYDOWN);
}

void PushSdlKey(HWND window, SDL_Keycode key, bool down)
{
    auto* sdl = static_cast<SDL_Window*>(win::SdlWindowOf(window));
    ASSERT_NE(sdl, nullptr);
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.windowID = SDL_GetWindowID(sdl);
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.sym = key;
    ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
}

} // namespace

TEST(EventPumpKeys, AKeyTakenInOnePumpWithItsModifiersReleaseKeepsTheModifier)
{
    if (!win::VideoAvailable()) GTEST_SKIP() << "no video driver (SDL_VIDEODRIVER=dummy is the tests' own)";
    WNDCLASSEXA wc;
    wc.lpfnWndProc = KeepKeysChars;
    wc.lpszClassName = "PumpKeys";
    ASSERT_NE(RegisterClassExA(&wc), 0);
    HWND h = CreateWindowExA(0, "PumpKeys", "Keys", WS_POPUP | WS_VISIBLE, 10, 10, 200, 100, nullptr, nullptr,
                             nullptr, nullptr);
    ASSERT_NE(h, nullptr);
    SetFocus(h);
    for (const bool byWatch : {false, true}) {
        SCOPED_TRACE(byWatch ? "given by a watch" : "given by the pump's key window");
        win::PostKeyMessages(byWatch ? nullptr : h);
        if (byWatch) win::AddEventWatch(&InjectLikeTheDisplay, nullptr);
        MSG m;
        win::PumpWindowEvents();
        while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
        g_keysChars.clear();
        // Ctrl and V pressed; Ctrl's message handled; then a pump (a busy
        // thread's look at the display between two messages) takes both
        // releases before V's message is handled.
        PushSdlKey(h, SDLK_LCTRL, true);
        PushSdlKey(h, SDLK_v, true);
        win::PumpWindowEvents();
        ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
        EXPECT_EQ(m.message, static_cast<UINT>(WM_KEYDOWN));
        EXPECT_EQ(m.wParam, 0x11u);
        TranslateMessage(&m);
        DispatchMessageA(&m);
        PushSdlKey(h, SDLK_v, false);
        PushSdlKey(h, SDLK_LCTRL, false);
        win::PumpWindowEvents();
        while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&m);
            DispatchMessageA(&m);
        }
        EXPECT_EQ(g_keysChars, std::vector<WPARAM>{22}) << "Ctrl+V gives its character 22";
        EXPECT_EQ(GetKeyState(0x11) & 0x8000, 0) << "Ctrl is up once its release was taken";
        if (byWatch) win::RemoveEventWatch(&InjectLikeTheDisplay, nullptr);
    }
    win::PostKeyMessages(nullptr);
    DestroyWindow(h);
    EXPECT_TRUE(UnregisterClassA("PumpKeys", nullptr));
}

// A key's release given to a window that goes before its message is taken
// (a Ctrl+W that closes it) still leaves the key up.
TEST(EventPumpKeys, AReleaseGivenToAWindowThatWentLeavesTheKeyUp)
{
    HWND h = CreateHeadlessWindow(nullptr);
    ASSERT_NE(h, nullptr);
    SetFocus(h);
    ASSERT_EQ(win::InjectKey(0x11, true), h);
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
    ASSERT_NE(GetKeyState(0x11) & 0x8000, 0);
    ASSERT_EQ(win::InjectKey(0x11, false), h);
    DestroyWindow(h);
    EXPECT_EQ(GetKeyState(0x11) & 0x8000, 0);
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
}

namespace {

// Two edit boxes in a top-level window; Tab (given to either box or to the
// window itself) moves the focus to the second box, as a dialog does.
struct TabBoxes {
    HWND window, first, second;
};
TabBoxes g_tabBoxes{};
std::vector<std::pair<HWND, WPARAM>> g_typedChars;

LRESULT TabToSecond(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_KEYDOWN && wParam == 0x09) SetFocus(g_tabBoxes.second);
    if (message == WM_CHAR) g_typedChars.emplace_back(window, wParam);
    return DefWindowProcA(window, message, wParam, lParam);
}

TabBoxes MakeTabBoxes(DWORD topStyle)
{
    static const bool registered = [] {
        WNDCLASSEXA wc;
        wc.lpfnWndProc = TabToSecond;
        wc.lpszClassName = "PumpKeysTabs";
        return RegisterClassExA(&wc) != 0;
    }();
    EXPECT_TRUE(registered);
    TabBoxes t{};
    t.window = CreateWindowExA(0, "PumpKeysTabs", "Tabs", topStyle, 10, 10, 200, 100, nullptr, nullptr, nullptr,
                               nullptr);
    t.first = CreateWindowExA(0, "PumpKeysTabs", "", WS_CHILD | WS_VISIBLE, 5, 5, 80, 20, t.window, nullptr,
                              nullptr, nullptr);
    t.second = CreateWindowExA(0, "PumpKeysTabs", "", WS_CHILD | WS_VISIBLE, 5, 30, 80, 20, t.window, nullptr,
                               nullptr, nullptr);
    g_tabBoxes = t;
    return t;
}

void PushSdlTabText(HWND window, const char* text)
{
    auto* sdl = static_cast<SDL_Window*>(win::SdlWindowOf(window));
    ASSERT_NE(sdl, nullptr);
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    e.text.windowID = SDL_GetWindowID(sdl);
    SDL_strlcpy(e.text.text, text, sizeof e.text.text);
    ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
}

} // namespace

// A character typed right after Tab, both read by one pump before Tab's
// message is handled, reaches the box Tab gave the focus to (a password's
// first letter typed fast after the user name stays out of the name).
TEST(EventPumpKeys, ACharacterTypedAfterTabReachesTheBoxTabFocused)
{
    if (!win::VideoAvailable()) GTEST_SKIP() << "no video driver (SDL_VIDEODRIVER=dummy is the tests' own)";
    const TabBoxes t = MakeTabBoxes(WS_POPUP | WS_VISIBLE);
    ASSERT_NE(t.second, nullptr);
    for (const bool byWatch : {false, true}) {
        SCOPED_TRACE(byWatch ? "keys given by a watch" : "keys given by the pump's key window");
        win::PostKeyMessages(byWatch ? nullptr : t.window);
        if (byWatch) win::AddEventWatch(&InjectLikeTheDisplay, nullptr);
        MSG m;
        win::PumpWindowEvents();
        while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
        SetFocus(t.first);
        g_typedChars.clear();
        PushSdlKey(t.window, SDLK_TAB, true);
        PushSdlTabText(t.window, "s");
        PushSdlKey(t.window, SDLK_TAB, false);
        win::PumpWindowEvents();
        while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
        EXPECT_EQ(GetFocus(), t.second);
        EXPECT_EQ(g_typedChars, (std::vector<std::pair<HWND, WPARAM>>{{t.second, 's'}}));
        if (byWatch) win::RemoveEventWatch(&InjectLikeTheDisplay, nullptr);
    }
    win::PostKeyMessages(nullptr);
    DestroyWindow(t.window);
}

namespace {
std::vector<HWND> g_tabBoxHooked;
LRESULT SeeTabBoxChars(int, WPARAM, LPARAM lParam)
{
    const MSG* m = reinterpret_cast<const MSG*>(lParam);
    if (m->message == WM_CHAR) g_tabBoxHooked.push_back(m->hwnd);
    return 0;
}
} // namespace

// The display's own windows get their keys and characters from its watch
// (InjectKey, InjectChar): a character given before Tab is handled goes where
// Tab moved the focus, and every look at the queue (a filtered peek, one that
// leaves it queued, the thread's message hook) sees it at that window.
TEST(EventPumpKeys, ACharacterGivenBeforeTabIsHandledIsSeenAtTheNewFocus)
{
    const TabBoxes t = MakeTabBoxes(WS_POPUP);
    ASSERT_NE(t.second, nullptr);
    SetFocus(t.first);
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
    g_typedChars.clear();
    g_tabBoxHooked.clear();
    HHOOK hook = SetWindowsHookExA(WH_GETMESSAGE, SeeTabBoxChars, nullptr, GetCurrentThreadId());
    ASSERT_NE(hook, nullptr);
    EXPECT_EQ(win::InjectKey(0x09, true), t.first);
    EXPECT_EQ(win::InjectChar('s'), t.first) << "read while the first box has the focus";
    ASSERT_TRUE(PeekMessageA(&m, nullptr, WM_KEYDOWN, WM_KEYDOWN, PM_REMOVE));
    EXPECT_EQ(m.hwnd, t.first);
    DispatchMessageA(&m);
    ASSERT_EQ(GetFocus(), t.second);
    EXPECT_FALSE(PeekMessageA(&m, t.first, 0, 0, PM_NOREMOVE)) << "nothing is left for the first box";
    ASSERT_TRUE(PeekMessageA(&m, t.second, WM_CHAR, WM_CHAR, PM_NOREMOVE));
    // The focus goes back before the character is taken: the take gets the
    // window the look saw.
    SetFocus(t.first);
    ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.hwnd, t.second);
    DispatchMessageA(&m);
    EXPECT_EQ(g_typedChars, (std::vector<std::pair<HWND, WPARAM>>{{t.second, 's'}}));
    EXPECT_EQ(g_tabBoxHooked, (std::vector<HWND>{t.second, t.second}));
    UnhookWindowsHookEx(hook);
    DestroyWindow(t.window);
}
