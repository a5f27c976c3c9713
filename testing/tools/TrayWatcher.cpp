// A desktop's tray for the client's end-to-end tests, on a session bus of
// the test's own (libdbus):
//   corvane_tray_watcher watch ADDRESS          owns org.kde.StatusNotifierWatcher;
//                                               prints "registered SERVICE" for
//                                               each item, then the item signals
//                                               it hears ("signal NAME"), until
//                                               the bus or its stdin ends
//   corvane_tray_watcher ask ADDRESS SERVICE    prints "tooltip TEXT" and
//                                               "icon WIDTHxHEIGHT" (each picture)
//   corvane_tray_watcher call ADDRESS SERVICE METHOD X Y
//                                               calls Activate, SecondaryActivate
//                                               or ContextMenu at (X, Y)
// Exit 0 on success, 1 on failure, 2 on a wrong call.
#include <poll.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "PrivateBus.h"

namespace {

// Claims the watcher's name, then repeats three steps until the connection drops or stdin ends:
// serve the bus, print what is new, look at stdin. A lost connection and a closed stdin both count
// as a normal end and return 0; 1 means the bus or the name was not to be had.
int Watch(const std::string& address)
{
    busfixture::Watcher watcher(address);
    if (!watcher.bus || !watcher.Own()) {
        std::fprintf(stderr, "corvane_tray_watcher: cannot own the watcher's name on %s\n", address.c_str());
        return 1;
    }
    // Printed once the name is owned, so a script can wait for this line before it starts the
    // client. Output to a pipe is buffered in blocks, hence the flush here and after each round.
    std::printf("watching\n");
    std::fflush(stdout);
    // How many entries of each list are already printed. With told at 2 and three items
    // registered, the next round prints the third alone.
    size_t told = 0, heard = 0;
    while (dbus_connection_get_is_connected(watcher.bus)) {
        watcher.Serve();
        for (; told < watcher.registered.size(); ++told) std::printf("registered %s\n", watcher.registered[told].c_str());
        for (; heard < watcher.signals.size(); ++heard) std::printf("signal %s\n", watcher.signals[heard].c_str());
        std::fflush(stdout);
        // The zero timeout keeps a silent stdin from holding up the bus. A closed pipe also makes
        // poll return 1, and read then gives 0, which ends the loop; a byte that does arrive is
        // thrown away.
        pollfd in{0, POLLIN, 0};
        if (poll(&in, 1, 0) == 1) {
            char c;
            if (read(0, &c, 1) <= 0) break;
        }
    }
    return 0;
}

// Succeeds when both properties come back with the expected type. An empty icon list still counts
// as an answer, though no "icon" line is printed for it.
int Ask(const std::string& address, const std::string& service)
{
    busfixture::Watcher asker(address);
    if (!asker.bus) return 1;
    DBusMessage* reply = nullptr;
    DBusMessageIter v, s, list, one;
    int answered = 0;
    if (asker.Property(service, "ToolTip", &reply, &v) && dbus_message_iter_get_arg_type(&v) == DBUS_TYPE_STRUCT) {
        dbus_message_iter_recurse(&v, &s);
        // The tooltip structure holds icon name, icon pictures, title and description, so two
        // steps lead to the title. The string belongs to the reply and has to be printed before
        // the reply is released.
        dbus_message_iter_next(&s);
        dbus_message_iter_next(&s);
        const char* title = nullptr;
        if (dbus_message_iter_get_arg_type(&s) == DBUS_TYPE_STRING) {
            dbus_message_iter_get_basic(&s, &title);
            std::printf("tooltip %s\n", title);
            ++answered;
        }
    }
    if (reply) dbus_message_unref(reply);
    // Cleared so that the release further down cannot drop the first reply a second time if the
    // next query sets none.
    reply = nullptr;
    if (asker.Property(service, "IconPixmap", &reply, &v) && dbus_message_iter_get_arg_type(&v) == DBUS_TYPE_ARRAY) {
        ++answered;
        // Past the last element the iterator's type is no longer a structure, which ends the loop;
        // an empty array never enters it.
        for (dbus_message_iter_recurse(&v, &list); dbus_message_iter_get_arg_type(&list) == DBUS_TYPE_STRUCT;
             dbus_message_iter_next(&list)) {
            dbus_int32_t w = 0, h = 0;
            // Each picture starts with its width and height; the pixel bytes behind them are not
            // read.
            dbus_message_iter_recurse(&list, &one);
            dbus_message_iter_get_basic(&one, &w);
            dbus_message_iter_next(&one);
            dbus_message_iter_get_basic(&one, &h);
            std::printf("icon %dx%d\n", static_cast<int>(w), static_cast<int>(h));
        }
    }
    if (reply) dbus_message_unref(reply);
    return answered == 2 ? 0 : 1;
}

int Call(const std::string& address, const std::string& service, const char* method, dbus_int32_t x,
         dbus_int32_t y)
{
    busfixture::Watcher caller(address);
    if (!caller.bus) return 1;
    // libdbus takes the address of each argument after its type, and DBUS_TYPE_INVALID closes the
    // list.
    DBusMessage* reply = caller.Call(service, "org.kde.StatusNotifierItem", method, DBUS_TYPE_INT32, &x,
                                     DBUS_TYPE_INT32, &y, DBUS_TYPE_INVALID);
    // A refused call also brings a message back, of the error type, so a non-null reply alone does
    // not mean success.
    const bool ok = reply && dbus_message_get_type(reply) == DBUS_MESSAGE_TYPE_METHOD_RETURN;
    if (reply) dbus_message_unref(reply);
    if (!ok) std::fprintf(stderr, "corvane_tray_watcher: %s on %s failed\n", method, service.c_str());
    return ok ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    const std::string what = argc > 1 ? argv[1] : "";
    if (what == "watch" && argc == 3) return Watch(argv[2]);
    if (what == "ask" && argc == 4) return Ask(argv[2], argv[3]);
    if (what == "call" && argc == 7) return Call(argv[2], argv[3], argv[4], std::atoi(argv[5]), std::atoi(argv[6]));
    std::fprintf(stderr, "usage: corvane_tray_watcher watch ADDRESS | ask ADDRESS SERVICE | call ADDRESS SERVICE "
                         "METHOD X Y\n");
    return 2;
}
