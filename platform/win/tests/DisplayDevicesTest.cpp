/*
 * Checks the display enumeration calls, first against a made-up list of monitors and then against
 * the list win::ListMonitors gives by itself. The first test hands three adapters to
 * win::OverrideMonitors and looks them up by index and by name through EnumDisplayDevicesA and
 * EnumDisplaySettingsA. The override outlives a single call, so it has to be cleared before the
 * second test, which needs the list without it.
 */
#include "win/DisplayDevices.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Clears the override in its destructor, so that an ASSERT that returns early from the test still
// undoes it.
struct Restore {
    ~Restore() { win::OverrideMonitors(nullptr); }
};

// Both descriptions are built from the adapter's name, so the text a call returns shows which
// adapter it came from and whether it describes the card or the screen.
win::Monitor Made(const char* name, DWORD flags, int x, int y, int w, int h)
{
    win::Monitor m;
    m.adapterName = name;
    m.adapterDescription = std::string("card of ") + name;
    m.monitorDescription = std::string("screen of ") + name;
    m.adapterFlags = flags;
    m.x = x, m.y = y, m.width = w, m.height = h;
    return m;
}

TEST(DisplayDevicesTest, AdapterWalkMonitorsAndModes)
{
    Restore restore;
    const std::vector<win::Monitor> two = {
        Made("\\\\.\\DISPLAY1", DISPLAY_DEVICE_ATTACHED_TO_DESKTOP | DISPLAY_DEVICE_PRIMARY_DEVICE, 0, 0, 1280, 1024),
        Made("\\\\.\\DISPLAY2", DISPLAY_DEVICE_ATTACHED_TO_DESKTOP, -1920, 0, 1920, 1080),
        Made("\\\\.\\DISPLAY3", 0, 0, 0, 800, 600)}; // not attached
    win::OverrideMonitors(&two);

    DISPLAY_DEVICEA d;
    d.cb = kDisplayDeviceShortSize;
    // The index counts from 0 through the list, so 1 is DISPLAY2; with three entries, 3 is the
    // first index refused.
    ASSERT_TRUE(EnumDisplayDevicesA(nullptr, 1, &d, 0));
    EXPECT_STREQ(d.DeviceName, "\\\\.\\DISPLAY2");
    EXPECT_STREQ(d.DeviceString, "card of \\\\.\\DISPLAY2");
    EXPECT_EQ(d.StateFlags, DISPLAY_DEVICE_ATTACHED_TO_DESKTOP);
    EXPECT_STREQ(d.DeviceID, "") << "a short record gets only its short part";
    EXPECT_FALSE(EnumDisplayDevicesA(nullptr, 3, &d, 0)) << "past the end";

    // cb is left as declared here; the DeviceID check below needs it to count as a full record.
    DISPLAY_DEVICEA monitor;
    ASSERT_TRUE(EnumDisplayDevicesA("\\\\.\\display1", 0, &monitor, 0)) << "names compare without case";
    EXPECT_STREQ(monitor.DeviceName, "\\\\.\\DISPLAY1\\Monitor0");
    EXPECT_STREQ(monitor.DeviceString, "screen of \\\\.\\DISPLAY1");
    EXPECT_EQ(monitor.StateFlags, DISPLAY_DEVICE_ACTIVE);
    EXPECT_STREQ(monitor.DeviceID, "\\\\.\\DISPLAY1\\Monitor0") << "a full record";
    EXPECT_FALSE(EnumDisplayDevicesA("\\\\.\\DISPLAY1", 1, &monitor, 0)) << "one monitor each";
    ASSERT_TRUE(EnumDisplayDevicesA("\\\\.\\DISPLAY3", 0, &monitor, 0));
    EXPECT_EQ(monitor.StateFlags, 0u) << "a detached adapter's monitor is not active";
    EXPECT_FALSE(EnumDisplayDevicesA("\\\\.\\DISPLAY9", 0, &monitor, 0));

    DISPLAY_DEVICEA tooSmall;
    tooSmall.cb = kDisplayDeviceShortSize - 1;
    EXPECT_FALSE(EnumDisplayDevicesA(nullptr, 0, &tooSmall, 0));
    EXPECT_FALSE(EnumDisplayDevicesA(nullptr, 0, nullptr, 0));

    DEVMODEA mode;
    ASSERT_TRUE(EnumDisplaySettingsA("\\\\.\\DISPLAY2", ENUM_CURRENT_SETTINGS, &mode));
    // The position is signed: this monitor spans x from -1920 to 0, where the primary begins.
    EXPECT_EQ(mode.dmPosition.x, -1920);
    EXPECT_EQ(mode.dmPosition.y, 0);
    EXPECT_EQ(mode.dmPelsWidth, 1920u);
    EXPECT_EQ(mode.dmPelsHeight, 1080u);
    ASSERT_TRUE(EnumDisplaySettingsA(nullptr, ENUM_CURRENT_SETTINGS, &mode)) << "null: the primary";
    EXPECT_EQ(mode.dmPelsWidth, 1280u);
    EXPECT_FALSE(EnumDisplaySettingsA("\\\\.\\DISPLAY2", 5, &mode)) << "only the current mode is listed";
    EXPECT_FALSE(EnumDisplaySettingsA("nothing", ENUM_CURRENT_SETTINGS, &mode));
}

TEST(DisplayDevicesTest, WithoutOverrideThereIsAtLeastOnePrimaryMonitor)
{
    // Headless: the offscreen monitor; with the dummy video driver: its display.
    const std::vector<win::Monitor> list = win::ListMonitors();
    ASSERT_FALSE(list.empty());
    int primaries = 0;
    for (const win::Monitor& m : list) {
        EXPECT_GT(m.width, 0);
        EXPECT_GT(m.height, 0);
        if (m.adapterFlags & DISPLAY_DEVICE_PRIMARY_DEVICE) {
            ++primaries;
            EXPECT_EQ(m.x, 0);
            EXPECT_EQ(m.y, 0);
        }
    }
    EXPECT_EQ(primaries, 1);
    // Adapter 0 has to be the first entry of the list read above, so both must keep the same
    // order.
    DISPLAY_DEVICEA d;
    d.cb = kDisplayDeviceShortSize;
    ASSERT_TRUE(EnumDisplayDevicesA(nullptr, 0, &d, 0));
    EXPECT_EQ(d.DeviceName, list[0].adapterName);
}

} // namespace
