// The monitors: the display adapters and their current modes, as the
// adapter walk asks for them (EnumDisplayDevicesA, EnumDisplaySettingsA).
//
// With a display (SDL2's video, see EventPump.h) every SDL2 display is one
// adapter "\\.\DISPLAYn" (n from 1) with one monitor "\\.\DISPLAYn\Monitor0",
// attached to the desktop; the one whose bounds start at (0, 0) is the primary
// device. Headless, there is one offscreen monitor: the adapter "DISPLAY",
// attached and primary, 1024 x 768 at (0, 0), the size GetSystemMetrics
// answers then.
//
// Only the short form of the device record is needed (its first 168 bytes,
// up to StateFlags); a record whose cb is smaller than that is refused, one
// of the full size also gets DeviceID and DeviceKey.
#pragma once

#include <string>
#include <vector>

#include "core/Types.h"
#include "win/Win.h"

struct DISPLAY_DEVICEA {
    DWORD cb = sizeof(DISPLAY_DEVICEA);
    CHAR DeviceName[32] = {};
    CHAR DeviceString[128] = {};
    DWORD StateFlags = 0;
    CHAR DeviceID[128] = {};
    CHAR DeviceKey[128] = {};
};

// The record's size up to and with StateFlags.
constexpr DWORD kDisplayDeviceShortSize = 4 + 32 + 128 + 4;

constexpr DWORD DISPLAY_DEVICE_ATTACHED_TO_DESKTOP = 0x1;
constexpr DWORD DISPLAY_DEVICE_ACTIVE = 0x1; // of a monitor
constexpr DWORD DISPLAY_DEVICE_MULTI_DRIVER = 0x2;
constexpr DWORD DISPLAY_DEVICE_PRIMARY_DEVICE = 0x4;
constexpr DWORD DISPLAY_DEVICE_MIRRORING_DRIVER = 0x8;

struct POINTL {
    LONG x = 0;
    LONG y = 0;
};

// The fields of a display mode read here.
struct DEVMODEA {
    CHAR dmDeviceName[32] = {};
    WORD dmSize = sizeof(DEVMODEA);
    DWORD dmFields = 0;
    POINTL dmPosition;
    DWORD dmBitsPerPel = 0;
    DWORD dmPelsWidth = 0;
    DWORD dmPelsHeight = 0;
    DWORD dmDisplayFrequency = 0;
};

constexpr DWORD ENUM_CURRENT_SETTINGS = 0xFFFFFFFFu;
constexpr DWORD DM_POSITION = 0x00000020, DM_BITSPERPEL = 0x00040000, DM_PELSWIDTH = 0x00080000,
                DM_PELSHEIGHT = 0x00100000, DM_DISPLAYFREQUENCY = 0x00400000;

// No device name: the adapter at index; an adapter's name: its monitor at
// index (only index 0 exists). FALSE past the end, for an unknown name or a
// record too small.
BOOL EnumDisplayDevicesA(LPCSTR device, DWORD index, DISPLAY_DEVICEA* out, DWORD flags);
// The adapter's current mode (ENUM_CURRENT_SETTINGS; index 0 is the same
// mode, the only one listed). A null name is the primary adapter.
BOOL EnumDisplaySettingsA(LPCSTR device, DWORD mode, DEVMODEA* out);

#define DISPLAY_DEVICE DISPLAY_DEVICEA
#define DEVMODE DEVMODEA
#define EnumDisplayDevices EnumDisplayDevicesA
#define EnumDisplaySettings EnumDisplaySettingsA

namespace win {

struct Monitor {
    std::string adapterName;        // "\\.\DISPLAY1"
    std::string adapterDescription; // what the adapter calls itself
    std::string monitorDescription;
    DWORD adapterFlags = 0;
    int x = 0, y = 0, width = 0, height = 0;
    DWORD bitsPerPixel = 32;
    DWORD frequency = 60;
};

// The monitors in adapter order (see the top of this file).
std::vector<Monitor> ListMonitors();
// Tests: the monitors to answer instead of the real ones; null (or an empty
// call) goes back to the real ones. The list is copied.
void OverrideMonitors(const std::vector<Monitor>* monitors);

} // namespace win
