#include "shell/ScreenSaver.h"

#include <dbus/dbus.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "PrivateBus.h"

namespace {

using namespace busfixture;

bool PollUntil(shell::ScreenSaverWatch& watch, const std::function<void()>& serve, const std::function<bool()>& done)
{
    for (int i = 0; i < 200; ++i) {
        watch.Poll();
        serve();
        if (done()) return true;
        usleep(5000);
    }
    return false;
}

} // namespace

// The screen saver's answers, right and wrong, and the login manager's sleep
// signals, on a bus of the test's own standing in for both buses.
TEST(ScreenSaverTest, TheScreenSaverAndSleepAreReadOverTheBus)
{
    PrivateBus bus;
    if (bus.address.empty()) GTEST_SKIP() << "dbus-daemon cannot start here";
    shell::ScreenSaverWatch watch(bus.address, bus.address);
    EXPECT_FALSE(watch.Poll()) << "nobody answers yet";
    DBusConnection* saver = Connect(bus.address);
    ASSERT_NE(saver, nullptr);
    ASSERT_TRUE(OwnScreenSaverName(saver));
    auto answering = [&](Answer a) { return [&, a] { Serve(saver, a); }; };
    EXPECT_TRUE(PollUntil(watch, answering(Answer::Running), [&] { return watch.ScreenSaverActive(); }));
    EXPECT_TRUE(watch.Poll());
    EXPECT_TRUE(PollUntil(watch, answering(Answer::Stopped), [&] { return !watch.ScreenSaverActive(); }));
    for (Answer wrong : {Answer::Text, Answer::Error}) {
        ASSERT_TRUE(PollUntil(watch, answering(Answer::Running), [&] { return watch.ScreenSaverActive(); }));
        EXPECT_TRUE(PollUntil(watch, answering(wrong), [&] { return !watch.ScreenSaverActive(); }))
            << "a wrong answer is no screen saver";
    }
    // The screen saver goes: the bus answers with an error.
    ASSERT_TRUE(PollUntil(watch, answering(Answer::Running), [&] { return watch.ScreenSaverActive(); }));
    Drop(saver);
    EXPECT_TRUE(PollUntil(watch, [] {}, [&] { return !watch.ScreenSaverActive(); }));

    DBusConnection* login = Connect(bus.address);
    ASSERT_NE(login, nullptr);
    Sleep(login, true);
    EXPECT_TRUE(PollUntil(watch, [] {}, [&] { return watch.Sleeping(); }));
    EXPECT_TRUE(watch.Poll());
    Sleep(login, false);
    EXPECT_TRUE(PollUntil(watch, [] {}, [&] { return !watch.Sleeping(); }));
    EXPECT_FALSE(watch.Poll());
    Drop(login);
}

// No bus, or a bus that goes away, reads as "not away" and never blocks.
TEST(ScreenSaverTest, WithoutABusNobodyIsAway)
{
    shell::ScreenSaverWatch none("unix:path=/nonexistent/corvane-bus", "unix:path=/nonexistent/corvane-bus");
    EXPECT_FALSE(none.Poll());
    EXPECT_FALSE(none.Poll());
    PrivateBus* bus = new PrivateBus;
    if (bus->address.empty()) {
        delete bus;
        GTEST_SKIP() << "dbus-daemon cannot start here";
    }
    shell::ScreenSaverWatch watch(bus->address, bus->address);
    DBusConnection* login = Connect(bus->address);
    ASSERT_NE(login, nullptr);
    Sleep(login, true);
    ASSERT_TRUE(PollUntil(watch, [] {}, [&] { return watch.Sleeping(); }));
    Drop(login);
    delete bus;
    EXPECT_TRUE(PollUntil(watch, [] {}, [&] { return !watch.Sleeping() && !watch.ScreenSaverActive(); }));
}
