// Apart from the display's other code: the X headers' macros (None, Bool,
// Status) would spoil the Windows names there.
#include "ScreenPlace.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>

#include <dlfcn.h>

namespace ui_detail {

bool ServerPlace(SDL_Window* window, int* x, int* y)
{
#if defined(SDL_VIDEO_DRIVER_X11)
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return false;
    // Xlib is in the process already (SDL2's X11 driver loaded it): looked up,
    // not linked, so that the layer needs no X library where none is used.
    using Translate = decltype(&XTranslateCoordinates);
    using RootOf = decltype(&XDefaultRootWindow);
    static const auto translate = reinterpret_cast<Translate>(dlsym(RTLD_DEFAULT, "XTranslateCoordinates"));
    static const auto rootOf = reinterpret_cast<RootOf>(dlsym(RTLD_DEFAULT, "XDefaultRootWindow"));
    if (!translate || !rootOf) return false;
    Window child = 0;
    return translate(info.info.x11.display, info.info.x11.window, rootOf(info.info.x11.display), 0, 0, x, y, &child) !=
           0;
#else
    (void)window;
    (void)x;
    (void)y;
    return false;
#endif
}

int ServerConnection(SDL_Window* window)
{
#if defined(SDL_VIDEO_DRIVER_X11)
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return -1;
    using Connection = decltype(&XConnectionNumber);
    static const auto connection = reinterpret_cast<Connection>(dlsym(RTLD_DEFAULT, "XConnectionNumber"));
    return connection ? connection(info.info.x11.display) : -1;
#else
    (void)window;
    return -1;
#endif
}

bool RaiseWithoutActivating(SDL_Window* window)
{
#if defined(SDL_VIDEO_DRIVER_X11)
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return false;
    using Raise = decltype(&XRaiseWindow);
    using Flush = decltype(&XFlush);
    static const auto raise = reinterpret_cast<Raise>(dlsym(RTLD_DEFAULT, "XRaiseWindow"));
    static const auto flush = reinterpret_cast<Flush>(dlsym(RTLD_DEFAULT, "XFlush"));
    if (!raise || !flush) return false;
    // Under a window manager the request goes to it, which restacks the
    // window's frame.
    raise(info.info.x11.display, info.info.x11.window);
    flush(info.info.x11.display);
    return true;
#else
    (void)window;
    return false;
#endif
}

} // namespace ui_detail
