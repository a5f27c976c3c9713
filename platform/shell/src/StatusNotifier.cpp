#include "StatusNotifier.h"

#include <dbus/dbus.h>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "SessionBus.h"
#include "shell/Tray.h"
#include "sync/ProcessSingleton.h"
#include "gdi/Gdi.h"
#include "win/Win.h"
#include "win/WindowClass.h"

extern "C" char* program_invocation_short_name;

namespace shell_detail {

constexpr const char* kWatcherName = "org.kde.StatusNotifierWatcher";
constexpr const char* kWatcherPath = "/StatusNotifierWatcher";
constexpr const char* kItemInterface = "org.kde.StatusNotifierItem";
constexpr const char* kItemPath = "/StatusNotifierItem";
constexpr const char* kProperties = "org.freedesktop.DBus.Properties";

// The answer to Introspect. It has to agree with kPropertyNames, AppendProperty and the methods
// that ItemMessage handles, as callers may rely on the types given here.
constexpr const char* kIntrospection =
    "<!DOCTYPE node PUBLIC \"-//freedesktop//DTD D-BUS Object Introspection 1.0//EN\"\n"
    " \"http://www.freedesktop.org/standards/dbus/1.0/introspect.dtd\">\n"
    "<node><interface name=\"org.kde.StatusNotifierItem\">"
    "<property name=\"Category\" type=\"s\" access=\"read\"/>"
    "<property name=\"Id\" type=\"s\" access=\"read\"/>"
    "<property name=\"Title\" type=\"s\" access=\"read\"/>"
    "<property name=\"Status\" type=\"s\" access=\"read\"/>"
    "<property name=\"WindowId\" type=\"i\" access=\"read\"/>"
    "<property name=\"IconName\" type=\"s\" access=\"read\"/>"
    "<property name=\"IconPixmap\" type=\"a(iiay)\" access=\"read\"/>"
    "<property name=\"ToolTip\" type=\"(sa(iiay)ss)\" access=\"read\"/>"
    "<property name=\"ItemIsMenu\" type=\"b\" access=\"read\"/>"
    "<method name=\"ContextMenu\"><arg name=\"x\" type=\"i\" direction=\"in\"/>"
    "<arg name=\"y\" type=\"i\" direction=\"in\"/></method>"
    "<method name=\"Activate\"><arg name=\"x\" type=\"i\" direction=\"in\"/>"
    "<arg name=\"y\" type=\"i\" direction=\"in\"/></method>"
    "<method name=\"SecondaryActivate\"><arg name=\"x\" type=\"i\" direction=\"in\"/>"
    "<arg name=\"y\" type=\"i\" direction=\"in\"/></method>"
    "<method name=\"Scroll\"><arg name=\"delta\" type=\"i\" direction=\"in\"/>"
    "<arg name=\"orientation\" type=\"s\" direction=\"in\"/></method>"
    "<signal name=\"NewTitle\"/><signal name=\"NewIcon\"/><signal name=\"NewToolTip\"/>"
    "<signal name=\"NewStatus\"><arg name=\"status\" type=\"s\"/></signal>"
    "</interface>"
    "<interface name=\"org.freedesktop.DBus.Properties\">"
    "<method name=\"Get\"><arg type=\"s\" direction=\"in\"/><arg type=\"s\" direction=\"in\"/>"
    "<arg type=\"v\" direction=\"out\"/></method>"
    "<method name=\"GetAll\"><arg type=\"s\" direction=\"in\"/><arg type=\"a{sv}\" direction=\"out\"/></method>"
    "</interface>"
    "<interface name=\"org.freedesktop.DBus.Introspectable\">"
    "<method name=\"Introspect\"><arg type=\"s\" direction=\"out\"/></method></interface></node>";

// One icon on the bus, known by its window and id. Each has its own connection because all of them
// use the same object path, which a connection can register just once.
struct SniItem {
    HWND owner = nullptr;
    UINT id = 0;
    DBusConnection* bus = nullptr;
    std::string name;
};

// A request from a program thread to the bus thread. `icon` and `tip` matter for Change alone and
// say which part is new.
struct DesktopJob {
    enum Kind { Add, Change, Remove } kind;
    HWND owner;
    UINT id;
    bool icon = false, tip = false;
};

// The state shared by the program's threads and the bus thread. Start and Stop run on the callers'
// side; Run, Do and RegisterWithWatcher run on the bus thread, which alone touches `watch` and
// `items` while it lives.
struct Desktop {
    std::mutex lock; // guards everything up to the bus thread's own part
    // The bus the thread was started for. Start compares it with the present one and begins anew
    // when they differ.
    std::string address;
    // True from Start until Stop has joined the thread, even if the bus has gone in between;
    // `alive` tells that case apart.
    bool running = false;
    std::atomic<bool> alive{false}; // false once the bus is gone
    // Whether the watcher has an owner on the bus. Atomic, since the bus thread sets it and others
    // read it without the lock.
    std::atomic<bool> watcher{false};
    std::vector<DesktopJob> jobs;
    bool stop = false;
    // A pipe that ends the bus thread's poll: a byte written to [1] makes [0] readable.
    int wake[2] = {-1, -1};
    std::thread thread;
    // The bus thread's own.
    DBusConnection* watch = nullptr;
    // Held by pointer because libdbus keeps each item's address as handler data; it must not move
    // when the vector grows.
    std::vector<std::unique_ptr<SniItem>> items;
    // Not reset by Stop, so an item made after a restart gets a new name.
    unsigned serial = 0;

    ~Desktop() { Stop(); }
    bool Start();
    void Stop();
    void Queue(const DesktopJob& job);
    void Run();
    void Do(const DesktopJob& job);
    void RegisterWithWatcher(const SniItem& item);
};

Desktop& desktop() { return ProcessSingleton<Desktop>(); }

namespace {

void AppendString(DBusMessageIter* it, const char* text)
{
    // libdbus wants the address of the pointer to the characters, not the pointer itself.
    dbus_message_iter_append_basic(it, DBUS_TYPE_STRING, &text);
}

// The icon's picture in the item's form: one (width, height, ARGB32 in
// network byte order) per size. An icon with no picture (the client's icon
// resources carry none) shows the stand-in's mark, a 16 by 16 square in the
// highlight colour, so that the desktop's tray has something to click; the
// tool tip's own picture (`mark` false) is then left empty.
void AppendPixmaps(DBusMessageIter* it, HICON icon, bool mark = true)
{
    // The array is opened and closed even when no picture goes in, as the value must still have
    // the promised type.
    DBusMessageIter list;
    dbus_message_iter_open_container(it, DBUS_TYPE_ARRAY, "(iiay)", &list);
    int w = 0, h = 0;
    const uint32_t* pixels = icon ? win::IconPixels(icon, &w, &h) : nullptr;
    std::vector<uint32_t> square;
    if ((!pixels || w <= 0 || h <= 0) && mark) {
        const COLORREF c = GetSysColor(COLOR_HIGHLIGHT);
        // A COLORREF holds red in its lowest byte, so the channels are put in ARGB order with full
        // alpha: 0x00D77800 (red 00, green 78, blue D7) becomes 0xFF0078D7.
        square.assign(16 * 16, 0xFF000000u | (uint32_t(GetRValue(c)) << 16) | (uint32_t(GetGValue(c)) << 8) |
                                   uint32_t(GetBValue(c)));
        pixels = square.data();
        w = h = 16;
    }
    if (pixels && w > 0 && h > 0) {
        std::vector<unsigned char> bytes;
        bytes.reserve(size_t(w) * size_t(h) * 4);
        for (size_t i = 0; i < size_t(w) * size_t(h); ++i) {
            const uint32_t p = pixels[i];
            // Shifting gives the network order whatever the machine's own order is: 0xFF0078D7 is
            // written as FF, 00, 78, D7. A 16 by 16 picture takes 1024 bytes.
            bytes.push_back(static_cast<unsigned char>(p >> 24));
            bytes.push_back(static_cast<unsigned char>(p >> 16));
            bytes.push_back(static_cast<unsigned char>(p >> 8));
            bytes.push_back(static_cast<unsigned char>(p));
        }
        DBusMessageIter one, data;
        dbus_message_iter_open_container(&list, DBUS_TYPE_STRUCT, nullptr, &one);
        const dbus_int32_t width = w, height = h;
        dbus_message_iter_append_basic(&one, DBUS_TYPE_INT32, &width);
        dbus_message_iter_append_basic(&one, DBUS_TYPE_INT32, &height);
        dbus_message_iter_open_container(&one, DBUS_TYPE_ARRAY, "y", &data);
        const unsigned char* first = bytes.data();
        dbus_message_iter_append_fixed_array(&data, DBUS_TYPE_BYTE, &first, static_cast<int>(bytes.size()));
        dbus_message_iter_close_container(&one, &data);
        dbus_message_iter_close_container(&list, &one);
    }
    dbus_message_iter_close_container(it, &list);
}

const char* const kPropertyNames[] = {"Category", "Id",         "Title",      "Status",  "WindowId",
                                      "IconName", "IconPixmap", "ToolTip",    "ItemIsMenu"};

// One property as a variant; false for a name the item does not have.
// The Title is the tip, as the shell's tray shows nothing else of an icon.
bool AppendProperty(DBusMessageIter* it, const std::string& name, const shell::TrayIcon& icon)
{
    // Wraps one value in a variant; `body` must append exactly the type that `signature` names. It
    // returns true so that each property can be returned in one line.
    auto variant = [&](const char* signature, auto&& body) {
        DBusMessageIter v;
        dbus_message_iter_open_container(it, DBUS_TYPE_VARIANT, signature, &v);
        body(&v);
        dbus_message_iter_close_container(it, &v);
        return true;
    };
    auto text = [&](const char* value) { return variant("s", [&](DBusMessageIter* v) { AppendString(v, value); }); };
    if (name == "Category") return text("ApplicationStatus");
    if (name == "Id") return text(program_invocation_short_name ? program_invocation_short_name : "corvane");
    if (name == "Title") return text(icon.tip.c_str());
    if (name == "Status") return text("Active");
    // Left empty, as the picture travels in IconPixmap.
    if (name == "IconName") return text("");
    if (name == "WindowId")
        return variant("i", [&](DBusMessageIter* v) {
            const dbus_int32_t none = 0;
            dbus_message_iter_append_basic(v, DBUS_TYPE_INT32, &none);
        });
    if (name == "ItemIsMenu")
        return variant("b", [&](DBusMessageIter* v) {
            const dbus_bool_t no = FALSE;
            dbus_message_iter_append_basic(v, DBUS_TYPE_BOOLEAN, &no);
        });
    if (name == "IconPixmap") return variant("a(iiay)", [&](DBusMessageIter* v) { AppendPixmaps(v, icon.icon); });
    if (name == "ToolTip")
        return variant("(sa(iiay)ss)", [&](DBusMessageIter* v) {
            DBusMessageIter s;
            dbus_message_iter_open_container(v, DBUS_TYPE_STRUCT, nullptr, &s);
            // The four parts in order are icon name, pictures, title and text; just the title is
            // filled.
            AppendString(&s, "");
            AppendPixmaps(&s, nullptr, false);
            AppendString(&s, icon.tip.c_str());
            AppendString(&s, "");
            dbus_message_iter_close_container(v, &s);
        });
    // Nothing has been appended at this point, so the caller's message is untouched.
    return false;
}

void Reply(DBusConnection* c, DBusMessage* reply)
{
    if (!reply) return;
    dbus_connection_send(c, reply, nullptr);
    dbus_message_unref(reply);
}

// The clicks a desktop's tray reports, as the mouse messages the shell's
// tray passes on: Activate (a primary click) is a left press and release,
// SecondaryActivate (the middle button, the only other click the desktop
// reports) stands for the left double click, and ContextMenu is a right
// press and release. The program opens its own menu: the item has none on
// the bus (ItemIsMenu false, no Menu object). The x, y a click comes with are
// not passed on: the program reads the pointer (GetCursorPos) as with the
// shell's tray, and a desktop passes the place of the click, where it is.
void PostClick(const shell::TrayIcon& icon, const char* method)
{
    // An icon without a callback message has asked for no mouse messages, so its clicks are
    // dropped.
    if (!icon.callbackMessage) return;
    const std::string m = method;
    const UINT down = m == "Activate" ? WM_LBUTTONDOWN : m == "ContextMenu" ? WM_RBUTTONDOWN : WM_LBUTTONDBLCLK;
    const UINT up = m == "ContextMenu" ? WM_RBUTTONUP : WM_LBUTTONUP;
    // Posted rather than sent, so the bus thread does not wait for the window's thread. The id
    // goes in wParam and the mouse message in lParam: SecondaryActivate gives WM_LBUTTONDBLCLK and
    // then WM_LBUTTONUP.
    PostMessageA(icon.window, icon.callbackMessage, icon.id, static_cast<LPARAM>(down));
    PostMessageA(icon.window, icon.callbackMessage, icon.id, static_cast<LPARAM>(up));
}

// Answers one message to an item's object. It runs on the bus thread, called by the dispatch in
// Drain, and `data` is the SniItem given at registration.
DBusHandlerResult ItemMessage(DBusConnection* c, DBusMessage* m, void* data)
{
    const SniItem& item = *static_cast<SniItem*>(data);
    shell::TrayIcon icon;
    // The icon is looked up for each message, so answers show its present state. If it is gone
    // already, the message is left unhandled and libdbus answers a method call with an error.
    if (!TrayIconOf(item.owner, item.id, &icon)) return DBUS_HANDLER_RESULT_NOT_YET_HANDLED;
    DBusError error;
    dbus_error_init(&error);
    if (dbus_message_is_method_call(m, "org.freedesktop.DBus.Introspectable", "Introspect")) {
        DBusMessage* reply = dbus_message_new_method_return(m);
        const char* xml = kIntrospection;
        dbus_message_append_args(reply, DBUS_TYPE_STRING, &xml, DBUS_TYPE_INVALID);
        Reply(c, reply);
        return DBUS_HANDLER_RESULT_HANDLED;
    }
    if (dbus_message_is_method_call(m, kProperties, "Get")) {
        const char *iface = nullptr, *name = nullptr;
        DBusMessage* reply = nullptr;
        if (!dbus_message_get_args(m, &error, DBUS_TYPE_STRING, &iface, DBUS_TYPE_STRING, &name, DBUS_TYPE_INVALID)) {
            reply = dbus_message_new_error(m, DBUS_ERROR_INVALID_ARGS, "Get takes an interface and a name");
        } else {
            reply = dbus_message_new_method_return(m);
            DBusMessageIter it;
            dbus_message_iter_init_append(reply, &it);
            // A wrong interface is ruled out before anything is appended. In either failing case
            // the started reply is thrown away and an error takes its place.
            if (std::string(iface) != kItemInterface || !AppendProperty(&it, name, icon)) {
                dbus_message_unref(reply);
                reply = dbus_message_new_error(m, DBUS_ERROR_UNKNOWN_PROPERTY, "no such property");
            }
        }
        dbus_error_free(&error);
        Reply(c, reply);
        return DBUS_HANDLER_RESULT_HANDLED;
    }
    if (dbus_message_is_method_call(m, kProperties, "GetAll")) {
        const char* iface = nullptr;
        DBusMessage* reply = nullptr;
        if (!dbus_message_get_args(m, &error, DBUS_TYPE_STRING, &iface, DBUS_TYPE_INVALID)) {
            reply = dbus_message_new_error(m, DBUS_ERROR_INVALID_ARGS, "GetAll takes an interface");
        } else {
            reply = dbus_message_new_method_return(m);
            DBusMessageIter it, all;
            dbus_message_iter_init_append(reply, &it);
            dbus_message_iter_open_container(&it, DBUS_TYPE_ARRAY, "{sv}", &all);
            // Another interface gets an empty dictionary, not an error, unlike Get.
            if (std::string(iface) == kItemInterface)
                for (const char* name : kPropertyNames) {
                    DBusMessageIter entry;
                    dbus_message_iter_open_container(&all, DBUS_TYPE_DICT_ENTRY, nullptr, &entry);
                    AppendString(&entry, name);
                    AppendProperty(&entry, name, icon);
                    dbus_message_iter_close_container(&all, &entry);
                }
            dbus_message_iter_close_container(&it, &all);
        }
        dbus_error_free(&error);
        Reply(c, reply);
        return DBUS_HANDLER_RESULT_HANDLED;
    }
    for (const char* method : {"Activate", "SecondaryActivate", "ContextMenu", "Scroll"}) {
        if (!dbus_message_is_method_call(m, kItemInterface, method)) continue;
        // Scroll is answered but not passed on to the program.
        if (std::string(method) != "Scroll") PostClick(icon, method);
        Reply(c, dbus_message_new_method_return(m));
        dbus_error_free(&error);
        return DBUS_HANDLER_RESULT_HANDLED;
    }
    dbus_error_free(&error);
    return DBUS_HANDLER_RESULT_NOT_YET_HANDLED;
}

// Announces a change without its value; the tray then asks for the property again and ItemMessage
// supplies it.
void Signal(DBusConnection* c, const char* name)
{
    if (DBusMessage* s = dbus_message_new_signal(kItemPath, kItemInterface, name)) {
        dbus_connection_send(c, s, nullptr);
        dbus_message_unref(s);
    }
}

// Reads and dispatches what has arrived on a connection, without waiting.
void Drain(DBusConnection* c)
{
    dbus_connection_read_write(c, 0);
    while (dbus_connection_dispatch(c) == DBUS_DISPATCH_DATA_REMAINS) {
    }
}

} // namespace

// Makes sure that the thread runs on the bus now named by the environment. It is cheap when
// nothing has changed, so DesktopItemAdd calls it each time. False means that there is no bus or
// no wake pipe, and then nothing is left running.
bool Desktop::Start()
{
    std::unique_lock lk(lock);
    const std::string now = SessionBusAddress();
    if (running && alive && address == now) return true;
    // Stop takes this same mutex, which is not recursive, so it has to be free here.
    lk.unlock();
    Stop(); // a bus that went, or another one named now
    lk.lock();
    if (now.empty()) return false;
    // Needed before the connection is shared: it is opened on this thread and used on the bus
    // thread.
    dbus_threads_init_default();
    DBusConnection* c = OpenBus(now);
    if (!c) return false;
    DBusError error;
    dbus_error_init(&error);
    // The match is added before the question below. A watcher that appears in between is then
    // still reported by a signal, which Run reads later.
    dbus_bus_add_match(c,
                       "type='signal',sender='org.freedesktop.DBus',interface='org.freedesktop.DBus',"
                       "member='NameOwnerChanged',arg0='org.kde.StatusNotifierWatcher'",
                       &error);
    const bool there = !dbus_error_is_set(&error) && dbus_bus_name_has_owner(c, kWatcherName, &error);
    dbus_error_free(&error);
    // Non-blocking at both ends: Run reads until the pipe is empty, and a writer never waits on a
    // full one, whose unread bytes wake the thread anyway.
    if (pipe2(wake, O_CLOEXEC | O_NONBLOCK) != 0) {
        CloseBus(c);
        return false;
    }
    watch = c;
    address = now;
    watcher = there;
    alive = true;
    stop = false;
    running = true;
    // Comes last, when all that the thread reads is set. Run's first step takes the lock and so
    // waits until Start has returned.
    thread = std::thread([this] { Run(); });
    return true;
}

// Ends the thread and closes all connections; does nothing when not running. It must not be called
// on the bus thread, which would then join itself.
void Desktop::Stop()
{
    {
        std::lock_guard lk(lock);
        if (!running) return;
        stop = true;
        const char one = 1;
        (void)!write(wake[1], &one, 1);
    }
    // Joined without the lock, because Run takes it in each round and could not reach its check of
    // `stop` otherwise.
    thread.join();
    std::lock_guard lk(lock);
    // With the thread joined, its own data may be touched from here.
    for (auto& item : items) CloseBus(item->bus);
    items.clear();
    CloseBus(watch);
    close(wake[0]);
    close(wake[1]);
    wake[0] = wake[1] = -1;
    jobs.clear();
    running = false;
    alive = false;
    watcher = false;
}

void Desktop::Queue(const DesktopJob& job)
{
    std::lock_guard lk(lock);
    // Without a thread there are no items to change or remove, so the job is dropped.
    if (!running) return;
    jobs.push_back(job);
    const char one = 1;
    (void)!write(wake[1], &one, 1);
}

// Tells the watcher the item's bus name. The call goes over the item's own connection and asks for
// no reply, so a failure goes unnoticed here.
void Desktop::RegisterWithWatcher(const SniItem& item)
{
    DBusMessage* call = dbus_message_new_method_call(kWatcherName, kWatcherPath, kWatcherName,
                                                     "RegisterStatusNotifierItem");
    if (!call) return;
    const char* name = item.name.c_str();
    dbus_message_append_args(call, DBUS_TYPE_STRING, &name, DBUS_TYPE_INVALID);
    dbus_message_set_no_reply(call, TRUE);
    dbus_connection_send(item.bus, call, nullptr);
    dbus_message_unref(call);
}

// Carries out one job on the bus thread, without the lock. A job for an unknown item, or a second
// Add for a known one, does nothing.
void Desktop::Do(const DesktopJob& job)
{
    auto found = std::find_if(items.begin(), items.end(), [&](const std::unique_ptr<SniItem>& i) {
        return i->owner == job.owner && i->id == job.id;
    });
    if (job.kind == DesktopJob::Add) {
        if (found != items.end()) return;
        auto item = std::make_unique<SniItem>();
        item->owner = job.owner;
        item->id = job.id;
        item->bus = OpenBus(address);
        if (!item->bus) return;
        // For process 4711 the first item is named org.kde.StatusNotifierItem-4711-1 and the next
        // one ends in -2.
        item->name = "org.kde.StatusNotifierItem-" + std::to_string(getpid()) + "-" + std::to_string(++serial);
        DBusError error;
        dbus_error_init(&error);
        // With DO_NOT_QUEUE a name already taken is refused at once, instead of leaving the item
        // in line for it.
        const int got = dbus_bus_request_name(item->bus, item->name.c_str(), DBUS_NAME_FLAG_DO_NOT_QUEUE, &error);
        dbus_error_free(&error);
        static const DBusObjectPathVTable vtable = {nullptr, &ItemMessage, nullptr, nullptr, nullptr, nullptr};
        if (got != DBUS_REQUEST_NAME_REPLY_PRIMARY_OWNER ||
            !dbus_connection_register_object_path(item->bus, kItemPath, &vtable, item.get())) {
            CloseBus(item->bus);
            return;
        }
        // The object is registered by now, so it can answer as soon as the watcher makes the item
        // known. With no watcher the item is kept all the same, and Run registers it when one
        // comes.
        if (watcher) RegisterWithWatcher(*item);
        items.push_back(std::move(item));
        return;
    }
    if (found == items.end()) return;
    SniItem& item = **found;
    if (job.kind == DesktopJob::Change) {
        if (job.icon) Signal(item.bus, "NewIcon");
        if (job.tip) {
            Signal(item.bus, "NewToolTip");
            // The Title property is the tip as well, so both signals go out.
            Signal(item.bus, "NewTitle");
        }
        return;
    }
    // The handler holds a pointer to the item, so it is removed and the connection closed before
    // erase frees the item.
    dbus_connection_unregister_object_path(item.bus, kItemPath);
    CloseBus(item.bus);
    items.erase(found);
}

// The bus thread's loop: take the jobs, do them, follow the watcher, serve each item, then sleep
// until something arrives.
void Desktop::Run()
{
    for (;;) {
        std::vector<DesktopJob> todo;
        {
            std::lock_guard lk(lock);
            if (stop) return;
            // Taken out in one swap so that the jobs run without the lock; opening a connection
            // can take time, and Queue must not wait for it.
            todo.swap(jobs);
        }
        char sink[64];
        while (read(wake[0], sink, sizeof sink) > 0) {
        }
        for (const DesktopJob& job : todo) Do(job);
        if (watch) {
            dbus_connection_read_write(watch, 0);
            while (DBusMessage* m = dbus_connection_pop_message(watch)) {
                const char *name = nullptr, *from = nullptr, *to = nullptr;
                DBusError error;
                dbus_error_init(&error);
                if (dbus_message_is_signal(m, "org.freedesktop.DBus", "NameOwnerChanged") &&
                    dbus_message_get_args(m, &error, DBUS_TYPE_STRING, &name, DBUS_TYPE_STRING, &from,
                                          DBUS_TYPE_STRING, &to, DBUS_TYPE_INVALID) &&
                    std::string(name) == kWatcherName) {
                    // A watcher that comes (again) hears of every item; the
                    // stand-ins go, as the desktop shows the icons now, and
                    // come back when it leaves.
                    watcher = *to != '\0';
                    if (watcher) {
                        for (const auto& item : items) RegisterWithWatcher(*item);
                        // The lock is not held here, so code that runs under this call can use
                        // Queue or DesktopShowsIcons without a deadlock.
                        DropStandIns();
                    } else {
                        BringStandInsBack();
                    }
                }
                dbus_error_free(&error);
                dbus_message_unref(m);
            }
            if (!dbus_connection_get_is_connected(watch)) {
                alive = false;
                const bool shown = watcher;
                watcher = false;
                CloseBus(watch);
                if (shown) BringStandInsBack();
            }
        }
        // Built anew each round, as items and the watch connection come and go.
        std::vector<pollfd> fds{{wake[0], POLLIN, 0}};
        int fd = -1;
        if (watch && dbus_connection_get_unix_fd(watch, &fd)) fds.push_back({fd, POLLIN, 0});
        for (const auto& item : items) {
            Drain(item->bus);
            // Sends the queued replies and signals before the wait, since the poll below looks for
            // incoming data alone.
            dbus_connection_flush(item->bus);
            if (dbus_connection_get_unix_fd(item->bus, &fd)) fds.push_back({fd, POLLIN, 0});
        }
        // An item's connection can hold a message read in with an earlier
        // one: look again at once.
        bool more = false;
        for (const auto& item : items)
            more = more || dbus_connection_get_dispatch_status(item->bus) == DBUS_DISPATCH_DATA_REMAINS;
        if (watch) more = more || dbus_connection_get_dispatch_status(watch) == DBUS_DISPATCH_DATA_REMAINS;
        // The limit of one second lets the loop look at `stop` and the jobs again even when no
        // descriptor stirs.
        if (!more) poll(fds.data(), fds.size(), 1000);
    }
}

// Queues the new icon and tells whether a watcher is there to show it. The item itself is made
// later on the bus thread, so true does not mean that it is on the bus yet. On false with a bus
// present, the job is queued all the same and the item waits for a watcher.
bool DesktopItemAdd(HWND owner, UINT id)
{
    Desktop& d = desktop();
    if (!d.Start()) return false;
    d.Queue({DesktopJob::Add, owner, id});
    return d.watcher;
}

void DesktopItemChanged(HWND owner, UINT id, bool icon, bool tip)
{
    // Does not start the thread; a call with neither part changed is dropped here.
    if (icon || tip) desktop().Queue({DesktopJob::Change, owner, id, icon, tip});
}

void DesktopItemRemove(HWND owner, UINT id) { desktop().Queue({DesktopJob::Remove, owner, id}); }

bool DesktopShowsIcons()
{
    Desktop& d = desktop();
    std::lock_guard lk(d.lock);
    // `watcher` alone is not enough for the answer: it must belong to a Desktop that is running,
    // which the lock makes certain.
    return d.running && d.watcher;
}

} // namespace shell_detail
