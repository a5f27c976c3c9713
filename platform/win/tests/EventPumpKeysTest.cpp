// The keys keep the modifiers they were pressed with however late their
// messages are handled: a Ctrl+V whose release a later pump took before V's
// message was handled is still Ctrl+V, whether the key reaches its window through the
// pump's own key window or through a watch (the display's). Runs on SDL2's
// dummy video driver (the tests' environment), so it needs no display server.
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
