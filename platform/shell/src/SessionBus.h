// The user's message buses as this module's D-Bus users find them: the one
// an environment variable names, else the socket at its usual place; no bus
// is ever started. Connections are private to their user.
#pragma once

#include <dbus/dbus.h>
#include <sys/stat.h>

#include <cstdlib>
#include <string>

namespace shell_detail {

inline bool SocketExists(const std::string& path)
{
    struct stat st{};
    return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISSOCK(st.st_mode);
}

// The bus that `variable` names, else "unix:path=" + fallback when that
// socket exists, else empty.
inline std::string UserBus(const char* variable, const std::string& fallback)
{
    if (const char* named = std::getenv(variable); named && *named) return named;
    return SocketExists(fallback) ? "unix:path=" + fallback : std::string();
}

// DBUS_SESSION_BUS_ADDRESS, else $XDG_RUNTIME_DIR/bus.
inline std::string SessionBusAddress()
{
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    return UserBus("DBUS_SESSION_BUS_ADDRESS", runtime && *runtime ? std::string(runtime) + "/bus" : "");
}

// A private connection, registered on the bus and not ending the process
// when the bus goes; null when there is no bus there.
inline DBusConnection* OpenBus(const std::string& address)
{
    if (address.empty()) return nullptr;
    DBusError error;
    dbus_error_init(&error);
    DBusConnection* c = dbus_connection_open_private(address.c_str(), &error);
    if (c && !dbus_bus_register(c, &error)) {
        dbus_connection_close(c);
        dbus_connection_unref(c);
        c = nullptr;
    }
    dbus_error_free(&error);
    if (c) dbus_connection_set_exit_on_disconnect(c, FALSE);
    return c;
}

inline void CloseBus(DBusConnection*& c)
{
    if (!c) return;
    dbus_connection_close(c);
    dbus_connection_unref(c);
    c = nullptr;
}

} // namespace shell_detail
