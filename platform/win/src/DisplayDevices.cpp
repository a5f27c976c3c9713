/*
 * Answers the Windows display enumeration calls from a list of monitors. Each call takes a fresh
 * list from ListMonitors: the override when one is set, otherwise what SDL reports, with one
 * offscreen monitor standing in when SDL gives nothing. Both enumeration functions then pick an
 * entry by index or adapter name and copy it into the caller's structure. The override is the only
 * state kept between calls, and its lock guards it.
 */
#include "win/DisplayDevices.h"

#include "win/EventPump.h"

#include <SDL2/SDL.h>

#include <cstdio>
#include <cstring>
#include <mutex>
#include <optional>
#include <strings.h>

namespace {

struct Overrides {
    std::mutex lock;
    std::optional<std::vector<win::Monitor>> monitors;
};

Overrides& overrides()
{
    static Overrides o;
    return o;
}

void Copy(CHAR* to, size_t size, const std::string& from)
{
    // Cuts text that is too long and still ends it with a zero, so the fixed-size fields stay
    // valid strings.
    std::snprintf(to, size, "%s", from.c_str());
}

std::vector<win::Monitor> RealMonitors()
{
    std::vector<win::Monitor> list;
    // Asked from any thread: SDL is started by the main thread's windows,
    // never from here.
    if (win::VideoStarted()) {
        const int n = SDL_GetNumVideoDisplays();
        for (int i = 0; i < n; ++i) {
            SDL_Rect bounds;
            // A skipped display leaves a gap in the numbering: if display 0 fails here, the first
            // list entry is DISPLAY2, so a list index need not match the number in the name.
            if (SDL_GetDisplayBounds(i, &bounds) != 0 || bounds.w <= 0 || bounds.h <= 0) continue;
            win::Monitor m;
            m.adapterName = "\\\\.\\DISPLAY" + std::to_string(i + 1);
            const char* name = SDL_GetDisplayName(i);
            m.adapterDescription = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "SDL";
            m.monitorDescription = name && *name ? name : "Monitor " + std::to_string(i + 1);
            m.adapterFlags = DISPLAY_DEVICE_ATTACHED_TO_DESKTOP;
            // On Windows the primary monitor has its corner at the origin of the desktop, so
            // position decides, not SDL's order.
            if (bounds.x == 0 && bounds.y == 0) m.adapterFlags |= DISPLAY_DEVICE_PRIMARY_DEVICE;
            m.x = bounds.x, m.y = bounds.y, m.width = bounds.w, m.height = bounds.h;
            SDL_DisplayMode mode;
            if (SDL_GetCurrentDisplayMode(i, &mode) == 0) {
                // A format or refresh rate that SDL leaves unknown keeps the default of the
                // Monitor type.
                if (SDL_BITSPERPIXEL(mode.format) > 0) m.bitsPerPixel = SDL_BITSPERPIXEL(mode.format);
                if (mode.refresh_rate > 0) m.frequency = DWORD(mode.refresh_rate);
            }
            list.push_back(m);
        }
    }
    if (list.empty()) {
        // Headless (or a display that lists nothing): the one offscreen monitor.
        win::Monitor m;
        m.adapterName = "DISPLAY";
        m.adapterDescription = "Offscreen";
        m.monitorDescription = "Offscreen monitor";
        m.adapterFlags = DISPLAY_DEVICE_ATTACHED_TO_DESKTOP | DISPLAY_DEVICE_PRIMARY_DEVICE;
        m.width = 1024, m.height = 768;
        list.push_back(m);
    }
    return list;
}

// Finds an adapter by name, ignoring case, or the first primary one for a null name; null when
// none fits. The result points into `list`, which must outlive it.
const win::Monitor* Named(const std::vector<win::Monitor>& list, LPCSTR device)
{
    for (const win::Monitor& m : list)
        if (device ? strcasecmp(m.adapterName.c_str(), device) == 0
                   : (m.adapterFlags & DISPLAY_DEVICE_PRIMARY_DEVICE) != 0)
            return &m;
    return nullptr;
}

} // namespace

namespace win {

std::vector<Monitor> ListMonitors()
{
    {
        Overrides& o = overrides();
        std::lock_guard lk(o.lock);
        // An override is returned as it stands, even when empty; the offscreen monitor is added
        // only to SDL's list.
        if (o.monitors) return *o.monitors;
    }
    return RealMonitors();
}

// Stores a copy, so the caller may drop its list afterwards; null goes back to the real monitors.
void OverrideMonitors(const std::vector<Monitor>* monitors)
{
    Overrides& o = overrides();
    std::lock_guard lk(o.lock);
    if (monitors) o.monitors = *monitors;
    else o.monitors.reset();
}

} // namespace win

BOOL EnumDisplayDevicesA(LPCSTR device, DWORD index, DISPLAY_DEVICEA* out, DWORD)
{
    if (!out || out->cb < kDisplayDeviceShortSize) return FALSE;
    const std::vector<win::Monitor> list = win::ListMonitors();
    const win::Monitor* m = nullptr;
    std::string name, description;
    DWORD flags = 0;
    // Without a name the index walks the adapters; with an adapter's name the call describes the
    // monitor on it.
    if (!device) {
        if (index >= list.size()) return FALSE;
        m = &list[index];
        name = m->adapterName;
        description = m->adapterDescription;
        flags = m->adapterFlags;
    } else {
        m = Named(list, device);
        // Each adapter has exactly one monitor, so index 1 already ends the caller's loop.
        if (!m || index != 0) return FALSE;
        name = m->adapterName + "\\Monitor0";
        description = m->monitorDescription;
        flags = (m->adapterFlags & DISPLAY_DEVICE_ATTACHED_TO_DESKTOP) ? DISPLAY_DEVICE_ACTIVE : 0;
    }
    const DWORD cb = out->cb;
    Copy(out->DeviceName, sizeof out->DeviceName, name);
    Copy(out->DeviceString, sizeof out->DeviceString, description);
    out->StateFlags = flags;
    // A caller with the shorter structure has no room for the ID and key, so they are written only
    // when `cb` covers the full size.
    if (cb >= sizeof(DISPLAY_DEVICEA)) {
        Copy(out->DeviceID, sizeof out->DeviceID, name);
        out->DeviceKey[0] = '\0';
    }
    return TRUE;
}

BOOL EnumDisplaySettingsA(LPCSTR device, DWORD mode, DEVMODEA* out)
{
    // Only the current mode is known: index 0 and ENUM_CURRENT_SETTINGS give the same answer, and
    // index 1 ends an enumeration.
    if (!out || (mode != ENUM_CURRENT_SETTINGS && mode != 0)) return FALSE;
    const std::vector<win::Monitor> list = win::ListMonitors();
    const win::Monitor* m = Named(list, device);
    if (!m) return FALSE;
    Copy(out->dmDeviceName, sizeof out->dmDeviceName, m->adapterName);
    out->dmSize = sizeof(DEVMODEA);
    out->dmFields = DM_POSITION | DM_BITSPERPEL | DM_PELSWIDTH | DM_PELSHEIGHT | DM_DISPLAYFREQUENCY;
    out->dmPosition.x = m->x;
    out->dmPosition.y = m->y;
    out->dmBitsPerPel = m->bitsPerPixel;
    out->dmPelsWidth = DWORD(m->width);
    out->dmPelsHeight = DWORD(m->height);
    out->dmDisplayFrequency = m->frequency;
    return TRUE;
}
