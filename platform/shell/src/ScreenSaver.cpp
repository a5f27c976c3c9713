/*
 * Tells whether the screen saver runs or the machine is about to sleep, from two private D-Bus
 * connections. The session bus is asked with GetActive calls, while the system bus sends
 * PrepareForSleep signals. Poll does the work without waiting for answers and has to be called
 * repeatedly; the two getters return what the last Poll found. A bus that is absent or goes away
 * counts as "not active" or "not sleeping".
 */
#include "shell/ScreenSaver.h"

#include <dbus/dbus.h>

#include <cstdlib>

#include "SessionBus.h"

namespace shell {

using shell_detail::CloseBus;
using shell_detail::OpenBus;
using shell_detail::UserBus;

namespace {

constexpr const char* kSaverName = "org.freedesktop.ScreenSaver";
constexpr const char* kSaverPath = "/org/freedesktop/ScreenSaver";
constexpr const char* kLoginInterface = "org.freedesktop.login1.Manager";
constexpr int kAnswerMs = 1000;

// The one boolean argument of a message; false when it has another form.
bool BooleanOf(DBusMessage* m, bool& out)
{
    DBusError error;
    dbus_error_init(&error);
    dbus_bool_t value = FALSE;
    const bool read = dbus_message_get_args(m, &error, DBUS_TYPE_BOOLEAN, &value, DBUS_TYPE_INVALID);
    dbus_error_free(&error);
    // On failure `out` keeps its value, so a signal of another form leaves the sleeping state as
    // it was.
    if (read) out = value != FALSE;
    return read;
}

} // namespace

struct ScreenSaverWatch::Impl {
    DBusConnection* session = nullptr;
    DBusConnection* system = nullptr;
    // At most one question is under way; this reference is ours to release.
    DBusPendingCall* pending = nullptr;
    bool active = false, sleeping = false;
};

ScreenSaverWatch::ScreenSaverWatch(const std::string& sessionAddress, const std::string& systemAddress)
    : impl_(std::make_unique<Impl>())
{
    impl_->session = OpenBus(!sessionAddress.empty() ? sessionAddress : shell_detail::SessionBusAddress());
    impl_->system = OpenBus(!systemAddress.empty() ? systemAddress
                                                : UserBus("DBUS_SYSTEM_BUS_ADDRESS", "/run/dbus/system_bus_socket"));
    if (impl_->system) {
        DBusError error;
        dbus_error_init(&error);
        dbus_bus_add_match(impl_->system,
                           "type='signal',interface='org.freedesktop.login1.Manager',member='PrepareForSleep'", &error);
        // Without the match no sleep signal would arrive, so the connection is given up and Poll
        // skips the null pointer.
        if (dbus_error_is_set(&error)) CloseBus(impl_->system);
        dbus_error_free(&error);
    }
}

ScreenSaverWatch::~ScreenSaverWatch()
{
    if (impl_->pending) {
        dbus_pending_call_cancel(impl_->pending);
        dbus_pending_call_unref(impl_->pending);
    }
    CloseBus(impl_->session);
    CloseBus(impl_->system);
}

bool ScreenSaverWatch::Poll()
{
    Impl& s = *impl_;
    if (s.session) {
        // A reply completes its pending call when it is dispatched.
        dbus_connection_read_write(s.session, 0);
        while (dbus_connection_dispatch(s.session) == DBUS_DISPATCH_DATA_REMAINS) {
        }
        if (s.pending && dbus_pending_call_get_completed(s.pending)) {
            DBusMessage* reply = dbus_pending_call_steal_reply(s.pending);
            bool active = false;
            // An error, a timeout or an answer of another form: not running.
            s.active = reply && dbus_message_get_type(reply) == DBUS_MESSAGE_TYPE_METHOD_RETURN &&
                       BooleanOf(reply, active) && active;
            if (reply) dbus_message_unref(reply);
            dbus_pending_call_unref(s.pending);
            s.pending = nullptr;
        }
        // A lost bus cannot answer any more: the state is reset and the connection closed, and
        // Poll does not open it again.
        if (!dbus_connection_get_is_connected(s.session)) {
            s.active = false;
            if (s.pending) {
                dbus_pending_call_unref(s.pending);
                s.pending = nullptr;
            }
            CloseBus(s.session);
        } else if (!s.pending) {
            // The next question goes out once the last one is settled, so the state lags: the
            // first Poll sends, and the second or a later one reads the answer.
            if (DBusMessage* ask = dbus_message_new_method_call(kSaverName, kSaverPath, kSaverName, "GetActive")) {
                if (!dbus_connection_send_with_reply(s.session, ask, &s.pending, kAnswerMs)) s.pending = nullptr;
                dbus_message_unref(ask);
                dbus_connection_flush(s.session);
            }
        }
    }
    if (s.system) {
        dbus_connection_read_write(s.system, 0);
        // No calls are pending here, so messages are popped directly instead of dispatched; each
        // popped one must be unreferenced.
        while (DBusMessage* m = dbus_connection_pop_message(s.system)) {
            bool going = false;
            // The argument is true before the sleep and false after waking.
            if (dbus_message_is_signal(m, kLoginInterface, "PrepareForSleep") && BooleanOf(m, going)) s.sleeping = going;
            dbus_message_unref(m);
        }
        if (!dbus_connection_get_is_connected(s.system)) {
            s.sleeping = false;
            CloseBus(s.system);
        }
    }
    return s.active || s.sleeping;
}

bool ScreenSaverWatch::ScreenSaverActive() const { return impl_->active; }
bool ScreenSaverWatch::Sleeping() const { return impl_->sleeping; }

} // namespace shell
