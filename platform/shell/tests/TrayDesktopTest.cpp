// The tray's icons on a desktop tray of the test's own: a private session
// bus, a StatusNotifierWatcher on it, and the icon's window under the
// thread's real message loop.
#include "shell/Tray.h"

#include <dbus/dbus.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "PrivateBus.h"
#include "gdi/Gdi.h"
#include "TrayOwner.h"
#include "testsupport/WindowDriver.h"

namespace {

using busfixture::PrivateBus;
using busfixture::Watcher;

// Runs the message loop and the watcher until done (within 10 s).
bool Until(testsupport::WindowDriver& driver, Watcher& watcher, const std::function<bool()>& done)
{
    for (int i = 0; i < 1000; ++i) {
        driver.Pump();
        watcher.Serve();
        if (done()) return true;
    }
    return false;
}

std::string ToolTipTitle(Watcher& w, const std::string& item)
{
    DBusMessage* reply = nullptr;
    DBusMessageIter v, s;
    std::string title = "(none)";
    if (w.Property(item, "ToolTip", &reply, &v) && dbus_message_iter_get_arg_type(&v) == DBUS_TYPE_STRUCT) {
        dbus_message_iter_recurse(&v, &s);
        const char* text = nullptr;
        dbus_message_iter_next(&s); // the icon's name
        dbus_message_iter_next(&s); // its pictures
        if (dbus_message_iter_get_arg_type(&s) == DBUS_TYPE_STRING) {
            dbus_message_iter_get_basic(&s, &text);
            title = text;
        }
    }
    if (reply) dbus_message_unref(reply);
    return title;
}

std::string Text(Watcher& w, const std::string& item, const char* name)
{
    DBusMessage* reply = nullptr;
    DBusMessageIter v;
    std::string text = "(none)";
    if (w.Property(item, name, &reply, &v) && dbus_message_iter_get_arg_type(&v) == DBUS_TYPE_STRING) {
        const char* t = nullptr;
        dbus_message_iter_get_basic(&v, &t);
        text = t;
    }
    if (reply) dbus_message_unref(reply);
    return text;
}

struct Pixmap {
    int width = -1, height = -1;
    std::vector<unsigned char> bytes;
};

// The pictures of IconPixmap, in their order.
std::vector<Pixmap> Pixmaps(Watcher& w, const std::string& item)
{
    std::vector<Pixmap> out;
    DBusMessage* reply = nullptr;
    DBusMessageIter v, list, one, data;
    if (w.Property(item, "IconPixmap", &reply, &v) && dbus_message_iter_get_arg_type(&v) == DBUS_TYPE_ARRAY) {
        for (dbus_message_iter_recurse(&v, &list); dbus_message_iter_get_arg_type(&list) == DBUS_TYPE_STRUCT;
             dbus_message_iter_next(&list)) {
            Pixmap p;
            dbus_int32_t n = 0;
            dbus_message_iter_recurse(&list, &one);
            dbus_message_iter_get_basic(&one, &n);
            p.width = n;
            dbus_message_iter_next(&one);
            dbus_message_iter_get_basic(&one, &n);
            p.height = n;
            dbus_message_iter_next(&one);
            dbus_message_iter_recurse(&one, &data);
            const unsigned char* bytes = nullptr;
            int count = 0;
            dbus_message_iter_get_fixed_array(&data, &bytes, &count);
            p.bytes.assign(bytes, bytes + count);
            out.push_back(std::move(p));
        }
    }
    if (reply) dbus_message_unref(reply);
    return out;
}

NOTIFYICONDATAA DesktopRecord(HWND owner, const char* tip)
{
    NOTIFYICONDATAA d;
    d.cbSize = NOTIFYICONDATAA_SIZE;
    d.hWnd = owner;
    d.uID = 299;
    d.uFlags = NIF_MESSAGE | NIF_TIP;
    d.uCallbackMessage = WM_APP + 1;
    std::strcpy(d.szTip, tip);
    return d;
}

struct DesktopTray : ::testing::Test {
    PrivateBus bus;
    testsupport::WindowDriver driver;
    HWND owner = nullptr;
    void SetUp() override
    {
        if (bus.address.empty()) GTEST_SKIP() << "dbus-daemon cannot start here";
        setenv("DBUS_SESSION_BUS_ADDRESS", bus.address.c_str(), 1);
        shell::ClearTray();
        shell::ShowTrayOnDesktop(true);
        owner = trayowner::Make();
        trayowner::Heard().clear();
    }
    void TearDown() override
    {
        shell::ShowTrayOnDesktop(false);
        if (owner) DestroyWindow(owner);
        shell::ClearTray();
        unsetenv("DBUS_SESSION_BUS_ADDRESS");
    }
};

// With a watcher on the bus the icon is an item registered with it and no
// stand-in is made; the item shows the icon and the tip, says when they
// change, and a desktop's clicks reach the icon's window.
TEST_F(DesktopTray, AnIconIsAnItemOfTheWatcherAndItsClicksReachTheWindow)
{
    Watcher watcher(bus.address);
    ASSERT_TRUE(watcher.Own());
    const auto module = reinterpret_cast<HINSTANCE>(uintptr_t(0x7A8));
    std::vector<uint32_t> picture(22 * 22, 0xFF10C040u);
    picture[1] = 0x80FF0102u;
    win::RegisterIconResource(module, 1, 22, 22, picture);
    NOTIFYICONDATAA d = DesktopRecord(owner, "Vantor");
    d.uFlags |= NIF_ICON;
    d.hIcon = LoadIconA(module, MAKEINTRESOURCEA(1));
    ASSERT_TRUE(Shell_NotifyIconA(NIM_ADD, &d));
    EXPECT_EQ(shell::TrayStandIn(owner, 299), nullptr) << "the desktop shows it";
    ASSERT_TRUE(Until(driver, watcher, [&] { return !watcher.registered.empty(); })) << "never registered";
    const std::string item = watcher.registered[0];
    EXPECT_EQ(item.rfind("org.kde.StatusNotifierItem-" + std::to_string(getpid()) + "-", 0), 0u) << item;
    EXPECT_EQ(ToolTipTitle(watcher, item), "Vantor");
    EXPECT_EQ(Text(watcher, item, "Title"), "Vantor");
    EXPECT_EQ(Text(watcher, item, "Status"), "Active");
    EXPECT_EQ(Text(watcher, item, "Category"), "ApplicationStatus");
    auto pixmaps = Pixmaps(watcher, item);
    ASSERT_EQ(pixmaps.size(), 1u);
    EXPECT_EQ(pixmaps[0].width, 22);
    EXPECT_EQ(pixmaps[0].height, 22);
    ASSERT_EQ(pixmaps[0].bytes.size(), 22u * 22u * 4u);
    // ARGB, most significant byte first.
    EXPECT_EQ(std::vector<unsigned char>(pixmaps[0].bytes.begin(), pixmaps[0].bytes.begin() + 8),
              (std::vector<unsigned char>{0xFF, 0x10, 0xC0, 0x40, 0x80, 0xFF, 0x01, 0x02}));

    d.uFlags = NIF_TIP;
    std::strcpy(d.szTip, "Vantor - alice");
    ASSERT_TRUE(Shell_NotifyIconA(NIM_MODIFY, &d));
    auto heard = [&](const char* name) {
        return std::find(watcher.signals.begin(), watcher.signals.end(), name) != watcher.signals.end();
    };
    EXPECT_TRUE(Until(driver, watcher, [&] { return heard("NewToolTip") && heard("NewTitle"); }));
    EXPECT_FALSE(heard("NewIcon")) << "only the tip changed";
    EXPECT_EQ(ToolTipTitle(watcher, item), "Vantor - alice");
    win::RegisterIconResource(module, 2, 16, 16, std::vector<uint32_t>(256, 0xFFC02010u));
    d.uFlags = NIF_ICON;
    d.hIcon = LoadIconA(module, MAKEINTRESOURCEA(2));
    ASSERT_TRUE(Shell_NotifyIconA(NIM_MODIFY, &d));
    EXPECT_TRUE(Until(driver, watcher, [&] { return heard("NewIcon"); }));
    pixmaps = Pixmaps(watcher, item);
    ASSERT_EQ(pixmaps.size(), 1u);
    EXPECT_EQ(pixmaps[0].width, 16);
    EXPECT_EQ(pixmaps[0].bytes[1], 0xC0);

    const struct {
        const char* method;
        std::vector<std::pair<WPARAM, LPARAM>> clicks;
    } cases[] = {
        {"Activate", {{299, WM_LBUTTONDOWN}, {299, WM_LBUTTONUP}}},
        {"SecondaryActivate", {{299, WM_LBUTTONDBLCLK}, {299, WM_LBUTTONUP}}},
        {"ContextMenu", {{299, WM_RBUTTONDOWN}, {299, WM_RBUTTONUP}}},
    };
    for (const auto& c : cases) {
        trayowner::Heard().clear();
        dbus_int32_t x = 1000, y = 750;
        DBusMessage* reply = watcher.Call(item, "org.kde.StatusNotifierItem", c.method, DBUS_TYPE_INT32, &x,
                                          DBUS_TYPE_INT32, &y, DBUS_TYPE_INVALID);
        ASSERT_NE(reply, nullptr) << c.method;
        EXPECT_EQ(dbus_message_get_type(reply), DBUS_MESSAGE_TYPE_METHOD_RETURN) << c.method;
        dbus_message_unref(reply);
        EXPECT_TRUE(Until(driver, watcher, [&] { return trayowner::Heard().size() >= c.clicks.size(); })) << c.method;
        EXPECT_EQ(trayowner::Heard(), c.clicks) << c.method;
    }
    // A property the item does not have is an error, not a crash.
    DBusMessage* reply = nullptr;
    DBusMessageIter v;
    EXPECT_FALSE(watcher.Property(item, "NoSuchThing", &reply, &v));
    if (reply) dbus_message_unref(reply);

    ASSERT_TRUE(Shell_NotifyIconA(NIM_DELETE, &d));
    EXPECT_TRUE(Until(driver, watcher, [&] { return !watcher.Owned(item); })) << "the item goes with its icon";
}

// Without a watcher the icon gets its stand-in (on the bus, and with no bus
// at all); a watcher that comes later is told of the item and the stand-in
// goes; it comes back when the watcher leaves.
TEST_F(DesktopTray, WhereNoWatcherIsAStandInShowsTheIconUntilOneComes)
{
    NOTIFYICONDATAA d = DesktopRecord(owner, "Vantor");
    ASSERT_TRUE(Shell_NotifyIconA(NIM_ADD, &d));
    HWND standIn = shell::TrayStandIn(owner, 299);
    ASSERT_NE(standIn, nullptr);
    EXPECT_TRUE(IsWindowVisible(standIn));

    Watcher watcher(bus.address);
    ASSERT_TRUE(watcher.Own());
    ASSERT_TRUE(Until(driver, watcher, [&] { return !watcher.registered.empty(); })) << "not told of the item";
    EXPECT_EQ(ToolTipTitle(watcher, watcher.registered[0]), "Vantor");
    // No picture: the stand-in's mark, 16 by 16 in the highlight colour.
    const auto pixmaps = Pixmaps(watcher, watcher.registered[0]);
    ASSERT_EQ(pixmaps.size(), 1u);
    EXPECT_EQ(pixmaps[0].width, 16);
    EXPECT_EQ(pixmaps[0].height, 16);
    const COLORREF highlight = GetSysColor(COLOR_HIGHLIGHT);
    ASSERT_EQ(pixmaps[0].bytes.size(), 16u * 16u * 4u);
    EXPECT_EQ(std::vector<unsigned char>(pixmaps[0].bytes.end() - 4, pixmaps[0].bytes.end()),
              (std::vector<unsigned char>{0xFF, GetRValue(highlight), GetGValue(highlight), GetBValue(highlight)}));
    EXPECT_TRUE(Until(driver, watcher, [&] { return !IsWindow(standIn); })) << "the stand-in stays";
    EXPECT_EQ(shell::TrayStandIn(owner, 299), nullptr);
    {
        // A watcher that leaves brings the stand-in back, with the icon's tip.
        Watcher second(bus.address);
        dbus_connection_close(watcher.bus);
        ASSERT_TRUE(Until(driver, second, [&] {
            HWND back = shell::TrayStandIn(owner, 299);
            return back && IsWindowVisible(back);
        })) << "no stand-in after the watcher left";
        char tip[32] = {};
        GetWindowTextA(shell::TrayStandIn(owner, 299), tip, sizeof tip);
        EXPECT_STREQ(tip, "Vantor");
        // And one that comes again takes it away again.
        ASSERT_TRUE(second.Own());
        HWND back = shell::TrayStandIn(owner, 299);
        EXPECT_TRUE(Until(driver, second, [&] { return !IsWindow(back); })) << "the stand-in stays";
    }
    ASSERT_TRUE(Shell_NotifyIconA(NIM_DELETE, &d));

    setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/corvane-bus", 1);
    ASSERT_TRUE(Shell_NotifyIconA(NIM_ADD, &d));
    EXPECT_NE(shell::TrayStandIn(owner, 299), nullptr) << "no bus: a stand-in";
    ASSERT_TRUE(Shell_NotifyIconA(NIM_DELETE, &d));
}

} // namespace
