// A message bus of a test's own and the desktop's stand-ins on it: a
// screen saver answering GetActive, and the login manager's sleep signal.
#pragma once

#include <dbus/dbus.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdarg>
#include <string>
#include <vector>

namespace busfixture {

// A message bus of the test's own (dbus-daemon with the session set-up).
struct PrivateBus {
    // Stays at or returns to -1 when the pipe or the fork fails, and the destructor then has
    // nothing to stop.
    pid_t pid = -1;
    std::string address;
    // Starts the daemon with its standard output on a pipe and reads the first line from it, which
    // is the bus address. The address stays empty when the daemon cannot start, so tests should
    // check it or the connection made from it.
    PrivateBus()
    {
        int fds[2];
        if (pipe(fds) != 0) return;
        pid = fork();
        if (pid == 0) {
            // The daemon is told to print its address on descriptor 1, so that must be the pipe.
            dup2(fds[1], 1);
            if (int quiet = open("/dev/null", O_WRONLY); quiet >= 0) dup2(quiet, 2);
            close(fds[0]);
            close(fds[1]);
            execlp("dbus-daemon", "dbus-daemon", "--session", "--nofork", "--print-address=1", nullptr);
            // Reached only when the daemon could not be run. _exit leaves without running the exit
            // handlers copied from the test process.
            _exit(127);
        }
        // With the parent's writing end closed, a daemon that dies early ends the read below at
        // once instead of leaving it to time out after 5 s.
        close(fds[1]);
        pollfd p{fds[0], POLLIN, 0};
        char c = 0;
        while (poll(&p, 1, 5000) == 1 && read(fds[0], &c, 1) == 1 && c != '\n') address += c;
        close(fds[0]);
    }
    ~PrivateBus()
    {
        if (pid > 0) {
            kill(pid, SIGTERM);
            // Collects the ended daemon, so no zombie outlives the test.
            waitpid(pid, nullptr, 0);
        }
    }
};

// Each call gives a connection of its own, with its own unique name on the bus, so one test
// process can play several parties. Null when the bus cannot be reached or refuses the
// registration.
inline DBusConnection* Connect(const std::string& address)
{
    DBusError error;
    dbus_error_init(&error);
    DBusConnection* c = dbus_connection_open_private(address.c_str(), &error);
    if (c && !dbus_bus_register(c, &error)) c = nullptr;
    dbus_error_free(&error);
    return c;
}

// libdbus wants a private connection closed before its last reference goes. The connection must
// not be null.
inline void Drop(DBusConnection* c)
{
    dbus_connection_close(c);
    dbus_connection_unref(c);
}

// Takes the screen saver's name on the bus.
inline bool OwnScreenSaverName(DBusConnection* saver)
{
    DBusError error;
    dbus_error_init(&error);
    // Without queueing, a name already taken gives false at once instead of a place in line.
    const int got = dbus_bus_request_name(saver, "org.freedesktop.ScreenSaver", DBUS_NAME_FLAG_DO_NOT_QUEUE, &error);
    dbus_error_free(&error);
    return got == DBUS_REQUEST_NAME_REPLY_PRIMARY_OWNER;
}

// How the stand-in screen saver answers GetActive.
enum class Answer { Running, Stopped, Text, Error };

// One round: waits up to 10 ms for traffic, then answers every GetActive that is queued. The
// caller repeats it for as long as answers are needed.
inline void Serve(DBusConnection* saver, Answer answer)
{
    dbus_connection_read_write(saver, 10);
    while (DBusMessage* m = dbus_connection_pop_message(saver)) {
        if (dbus_message_is_method_call(m, "org.freedesktop.ScreenSaver", "GetActive")) {
            DBusMessage* reply = answer == Answer::Error
                                     ? dbus_message_new_error(m, DBUS_ERROR_NOT_SUPPORTED, "no")
                                     : dbus_message_new_method_return(m);
            // Text answers with a string where a boolean is expected, and Error sends an error
            // reply without a value of its own, so a client's handling of both can be tested.
            if (answer == Answer::Text) {
                const char* text = "yes";
                dbus_message_append_args(reply, DBUS_TYPE_STRING, &text, DBUS_TYPE_INVALID);
            } else if (answer != Answer::Error) {
                // libdbus reads a boolean argument through a pointer to the 32-bit dbus_bool_t; a
                // C++ bool would be too small.
                dbus_bool_t on = answer == Answer::Running;
                dbus_message_append_args(reply, DBUS_TYPE_BOOLEAN, &on, DBUS_TYPE_INVALID);
            }
            dbus_connection_send(saver, reply, nullptr);
            dbus_message_unref(reply);
            // Sending only queues the message; the flush puts it on the wire before the round
            // ends.
            dbus_connection_flush(saver);
        }
        // A popped message belongs to this loop and must be released, whether it was answered or
        // not.
        dbus_message_unref(m);
    }
}

// Broadcasts the login manager's signal: true just before the machine sleeps, false after it
// wakes.
inline void Sleep(DBusConnection* login, bool going)
{
    DBusMessage* s = dbus_message_new_signal("/org/freedesktop/login1", "org.freedesktop.login1.Manager",
                                             "PrepareForSleep");
    dbus_bool_t v = going;
    dbus_message_append_args(s, DBUS_TYPE_BOOLEAN, &v, DBUS_TYPE_INVALID);
    dbus_connection_send(login, s, nullptr);
    dbus_message_unref(s);
    dbus_connection_flush(login);
}

} // namespace busfixture

namespace busfixture {

// A desktop's tray of the test's own: it owns the watcher's name and keeps
// the services that registered an item with it.
struct Watcher {
    DBusConnection* bus = nullptr;
    std::vector<std::string> registered;
    std::vector<std::string> signals; // item signals heard, by member name
    // Only connects and listens. The name is taken separately by Own, so a test can put items on
    // the bus first and let the watcher arrive later. The other methods need bus to be non-null.
    explicit Watcher(const std::string& address)
    {
        bus = Connect(address);
        if (!bus) return;
        DBusError error;
        dbus_error_init(&error);
        // The bus delivers broadcast signals only to connections with a matching rule; without it
        // signals would stay empty.
        dbus_bus_add_match(bus, "type='signal',interface='org.kde.StatusNotifierItem'", &error);
        dbus_error_free(&error);
    }
    ~Watcher()
    {
        if (bus) Drop(bus);
    }
    bool Own()
    {
        DBusError error;
        dbus_error_init(&error);
        const int got =
            dbus_bus_request_name(bus, "org.kde.StatusNotifierWatcher", DBUS_NAME_FLAG_DO_NOT_QUEUE, &error);
        dbus_error_free(&error);
        return got == DBUS_REQUEST_NAME_REPLY_PRIMARY_OWNER;
    }
    // Takes what arrived: registrations (answered) and item signals.
    void Serve()
    {
        dbus_connection_read_write(bus, 10);
        while (DBusMessage* m = dbus_connection_pop_message(bus)) {
            if (dbus_message_is_method_call(m, "org.kde.StatusNotifierWatcher", "RegisterStatusNotifierItem")) {
                const char* service = nullptr;
                DBusError error;
                dbus_error_init(&error);
                // The string points into the message, so it is copied into registered before the
                // message is released. A call with wrong arguments registers nothing but is still
                // answered.
                if (dbus_message_get_args(m, &error, DBUS_TYPE_STRING, &service, DBUS_TYPE_INVALID))
                    registered.push_back(service);
                dbus_error_free(&error);
                if (!dbus_message_get_no_reply(m)) {
                    DBusMessage* reply = dbus_message_new_method_return(m);
                    dbus_connection_send(bus, reply, nullptr);
                    dbus_message_unref(reply);
                }
            } else if (dbus_message_get_type(m) == DBUS_MESSAGE_TYPE_SIGNAL &&
                       dbus_message_has_interface(m, "org.kde.StatusNotifierItem")) {
                signals.push_back(dbus_message_get_member(m));
            }
            dbus_message_unref(m);
        }
    }
    // A call to an item, answered within 5 s; null on an error.
    DBusMessage* Call(const std::string& service, const char* iface, const char* method, int firstType, ...)
    {
        // The arguments follow libdbus's form: a type and a pointer to the value, repeated, with
        // DBUS_TYPE_INVALID at the end. A reply that is not null belongs to the caller, who must
        // release it.
        DBusMessage* call = dbus_message_new_method_call(service.c_str(), "/StatusNotifierItem", iface, method);
        va_list args;
        va_start(args, firstType);
        dbus_message_append_args_valist(call, firstType, args);
        va_end(args);
        DBusError error;
        dbus_error_init(&error);
        // This blocks the calling thread, so the item has to be served by another thread or
        // process. Signals that arrive meanwhile stay queued for the next Serve.
        DBusMessage* reply = dbus_connection_send_with_reply_and_block(bus, call, 5000, &error);
        dbus_error_free(&error);
        dbus_message_unref(call);
        return reply;
    }
    // An item's property, its variant entered; false when there is none.
    bool Property(const std::string& service, const char* name, DBusMessage** reply, DBusMessageIter* value)
    {
        // libdbus takes the address of a string pointer, so the interface name needs a variable of
        // its own.
        const char* iface = "org.kde.StatusNotifierItem";
        *reply = Call(service, "org.freedesktop.DBus.Properties", "Get", DBUS_TYPE_STRING, &iface, DBUS_TYPE_STRING,
                      &name, DBUS_TYPE_INVALID);
        // The reply may be set even when the answer is false, so the caller releases it whenever
        // it is not null. On success value points into the reply and is valid only until that
        // release.
        if (!*reply || dbus_message_get_type(*reply) != DBUS_MESSAGE_TYPE_METHOD_RETURN) return false;
        DBusMessageIter it;
        if (!dbus_message_iter_init(*reply, &it) || dbus_message_iter_get_arg_type(&it) != DBUS_TYPE_VARIANT)
            return false;
        dbus_message_iter_recurse(&it, value);
        return true;
    }
    // Tells whether the name has an owner on the bus right now; an error counts as no.
    bool Owned(const std::string& service)
    {
        DBusError error;
        dbus_error_init(&error);
        const bool has = dbus_bus_name_has_owner(bus, service.c_str(), &error);
        dbus_error_free(&error);
        return has;
    }
};

} // namespace busfixture
