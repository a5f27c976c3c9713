// Whether the person is away from the desktop: its screen saver runs or the
// machine is going to sleep, read over D-Bus. The screen saver is asked on
// the session bus (org.freedesktop.ScreenSaver's GetActive); sleep is the
// login manager's PrepareForSleep signal on the system bus
// (org.freedesktop.login1.Manager). Nothing blocks: each Poll sends the next
// question and takes the answers and signals that have arrived, so the
// answer is the one of the poll before. A bus that is missing, a screen
// saver that does not answer (within 1 s) or answers wrongly read as "not
// away": nobody is made away by mistake. The session bus is the one
// DBUS_SESSION_BUS_ADDRESS names, else $XDG_RUNTIME_DIR/bus; the system bus
// DBUS_SYSTEM_BUS_ADDRESS, else /run/dbus/system_bus_socket. No bus is
// ever started. One thread uses a watch.
#pragma once

#include <memory>
#include <string>

namespace shell {

class ScreenSaverWatch {
public:
    // Addresses in D-Bus's form ("unix:path=..."); empty: the user's buses
    // as above.
    explicit ScreenSaverWatch(const std::string& sessionAddress = {}, const std::string& systemAddress = {});
    ~ScreenSaverWatch();
    ScreenSaverWatch(const ScreenSaverWatch&) = delete;
    ScreenSaverWatch& operator=(const ScreenSaverWatch&) = delete;

    // Takes what arrived and asks again; true while the screen saver runs
    // or the machine prepares to sleep.
    bool Poll();
    bool ScreenSaverActive() const;
    bool Sleeping() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace shell
