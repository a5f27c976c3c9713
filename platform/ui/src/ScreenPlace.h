// Private to platform_ui: where the display server really has a window.
#pragma once

struct SDL_Window;

namespace ui_detail {

// The window's top-left corner in root coordinates as the X server has it
// now; false on other video drivers or when Xlib cannot be reached. SDL2's
// own record can be wrong under a reparenting window manager: a configure
// event made before the reparenting is read against the new parent (the
// frame), and SDL2 then puts the window at twice its place the next time it
// sizes it.
bool ServerPlace(SDL_Window* window, int* x, int* y);
// The descriptor of the connection to the X server that shows the window:
// readable when the server sent something. -1 on other video drivers or when
// Xlib cannot be reached.
int ServerConnection(SDL_Window* window);

// Raises the window on the X server without asking the window manager to
// activate it (SDL_RaiseWindow does both, and a window manager then gives it
// the keys); false on other video drivers or when Xlib cannot be reached.
bool RaiseWithoutActivating(SDL_Window* window);

} // namespace ui_detail
