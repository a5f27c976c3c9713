/*
 * Keeps the event history of the user's friends in one file per friend, and fills the history
 * window's lines from those files. Incoming events reach a hidden window, outgoing ones come
 * through RecordOutgoing, and both are queued for a writer thread that ends in AppendEvents, where
 * ids are taken and records written. Reading is done by a separate filler thread that filters,
 * sorts by id and formats. Appends and deletions share one process-wide lock, and file locks keep
 * other processes apart. Start must come first, since an empty path prefix makes an append do
 * nothing.
 */
#include "FriendsPlugin/HistoryStore.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <climits>
#include <cstring>
#include <memory>
#include <ostream>
#include <string>
#include <thread>
#include <type_traits>

#include "Brasswick/SafeFormat.h"
#include "Cenrick/ICoAppInfo.h"
#include "Cenrick/ICoExtendedConfig.h"
#include "FriendsPlugin/FriendsModule.h"
#include "FriendsPlugin/LocalTimes.h"
#include "Limner/Limner.h"
#include "Ossary/CMessageQueue.h"
#include "Ossary/Messages.h"
#include "Ossary/OssaryModule.h"
#include "client/CTqNet.h"
#include "core/DebugOutput.h"
#include "core/PathMapper.h"
#include "win/WindowClass.h"

namespace {

// Owns one BSTR for the length of a scope. Copying is forbidden because two owners would free the
// same string.
struct Bstr {
    explicit Bstr(const char* text) : b(com::AllocBstrFromAnsi(text)) {}
    ~Bstr() { SysFreeString(b); }
    Bstr(const Bstr&) = delete;
    Bstr& operator=(const Bstr&) = delete;
    BSTR b;
};

// Takes over the string and frees it, so the caller must not use it afterwards. Null gives an
// empty text.
CString TakeText(BSTR b)
{
    CString s = b ? CString(com::AnsiFromBstr(b)) : CString();
    SysFreeString(b);
    return s;
}

// The caller owns the reference and must release it; null means the component could not be made.
ICoExtendedConfig* CreateConfig()
{
    ICoExtendedConfig* config = nullptr;
    if (FAILED(CoCreateInstance(CLSID_CoExtendedConfig, nullptr, CLSCTX_ALL, IID_ICoExtendedConfig,
                                reinterpret_cast<void**>(&config))))
        return nullptr;
    return config;
}

// Section "Profile" of the file: false (and `value` untouched) when missing.
bool ReadProfileLong(ICoExtendedConfig* config, const CString& file, const char* key, LONG& value)
{
    Bstr f(file.GetString()), section("Profile"), name(key);
    LONG v = value;
    if (FAILED(config->GetConfigLongEx(f.b, section.b, name.b, &v))) return false;
    value = v;
    return true;
}

void WriteProfileLong(ICoExtendedConfig* config, const CString& file, const char* key, LONG value)
{
    Bstr f(file.GetString()), section("Profile"), name(key);
    config->SetConfigLongEx(f.b, section.b, name.b, value);
}

// The appends of the process, one at a time.
std::mutex& HistoryLock()
{
    static std::mutex lock;
    return lock;
}

// Polls because flock has no timeout of its own. With waitMs 5 it tries after 0, 2, 4 and 6 ms of
// sleeping and then gives up; with 0 it tries once. Errors other than a busy lock or an
// interrupted call end it at once.
bool LockBounded(int fd, int operation, int waitMs)
{
    for (int waited = 0;; waited += 2) {
        if (flock(fd, operation | LOCK_NB) == 0) return true;
        if (errno != EWOULDBLOCK && errno != EINTR) return false;
        if (waited >= waitMs) return false;
        usleep(2000);
    }
}

// A file's bytes, read into a buffer that is not cleared first.
struct FileBytes {
    HistoryBlock data;
    size_t size = 0;
    std::string_view View() const { return {data.get(), size}; }
};

// Loops because pread may return less than asked. The size is taken once at the start, and
// out.size holds what was really read, which is less if the file shrank meanwhile. Anything but a
// regular file is refused.
bool ReadWhole(int fd, FileBytes& out)
{
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return false;
    const size_t want = static_cast<size_t>(st.st_size);
    out.data = NewHistoryBlock(want);
    size_t got = 0;
    while (got < want) {
        const ssize_t n = pread(fd, out.data.get() + got, want - got, static_cast<off_t>(got));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += static_cast<size_t>(n);
    }
    out.size = got;
    return true;
}

// Continues after short writes. On false, part of the data may already be in the file, so the
// caller must treat the place as torn.
bool WriteAllAt(int fd, const char* data, size_t size, off_t at)
{
    while (size > 0) {
        const ssize_t n = pwrite(fd, data, size, at);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= static_cast<size_t>(n);
        at += n;
    }
    return true;
}

// Opens the host file for an append or a rewrite and locks it exclusively;
// a file renamed over meanwhile (a deletion's rewrite) is opened again.
int OpenLocked(const std::string& host, int flags, int waitMs)
{
    for (int attempt = 0; attempt < 4; ++attempt) {
        const int fd = open(host.c_str(), flags | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0) return -1;
        if (!LockBounded(fd, LOCK_EX, waitMs)) {
            close(fd);
            return -1;
        }
        // The lock belongs to the file that was opened, not to its name. If the name now leads to
        // another inode, bytes written here would go into a file nobody opens again, so the lock
        // is dropped and the name opened anew.
        struct stat mine {}, named {};
        if (fstat(fd, &mine) == 0 && stat(host.c_str(), &named) == 0 && mine.st_ino == named.st_ino &&
            mine.st_dev == named.st_dev)
            return fd;
        close(fd);
    }
    return -1;
}

// The store that the window procedure hands its events to. Null means that an arriving message is
// just deleted.
CHistoryStore* g_observed = nullptr;

void Report(const std::string& what) { OutputDebugStringA(("CHistoryStore: " + what + "\n").c_str()); }

// Modification time in nanoseconds, compared by PlaceForAppend to tell whether a file changed
// since the last append.
int64_t ChangedNs(const struct stat& st)
{
    return static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
}

LRESULT ObserverProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == OssaryWindowMessage()) {
        auto* object = reinterpret_cast<CMessage*>(lParam);
        if (wParam && object) {
            // wParam carries the message type. QueueIncoming builds an Event from the object
            // before returning, so the object can be deleted right after.
            if (g_observed) g_observed->QueueIncoming(static_cast<UINT>(wParam), object);
            delete object; // the window owns every message posted to it
        }
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

const char* ObserverClass()
{
    // The static initialiser registers the window class once, on the first call.
    static const char* name = [] {
        WNDCLASSEXA wc{};
        wc.lpfnWndProc = &ObserverProc;
        wc.lpszClassName = "CordelineHistoryObserver";
        RegisterClassExA(&wc);
        return "CordelineHistoryObserver";
    }();
    return name;
}

// A file event's text: its name and size.
CString FileText(const CString& name, uint64_t size)
{
    return client::SafeFormat("%s (%u bytes)", {name.GetString(), static_cast<unsigned>(size)}).c_str();
}

struct tm LocalNow(time_t now)
{
    struct tm local {};
    localtime_r(&now, &local);
    return local;
}

// A shown record while the filler sorts by id; its texts point into the
// file's bytes.
struct KeptEvent {
    history::RecordView record;
    const CString* label = nullptr;
};

// How often the filler looks at its stop event, in records.
constexpr int kStopCheckMask = 255;

// The most a line's number, date, separators and zero byte take: an id of
// 11 characters, a date of 26 (a year of 11), 4 separators, 1 zero.
constexpr size_t kLineFrame = 42;

// The pair for n starts at index 2n, so 42 is found at 84 and 85.
constexpr char kTwoDigits[] = "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
                              "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
                              "8081828384858687888990919293949596979899";

// The decimal of a number, written at `at`; returns the end.
char* PutDecimal(char* at, long long value)
{
    // Negating in unsigned arithmetic also works for the smallest long long, whose positive value
    // does not fit the signed type.
    unsigned long long magnitude = value < 0 ? 0ull - static_cast<unsigned long long>(value)
                                             : static_cast<unsigned long long>(value);
    if (value < 0) *at++ = '-';
    // The digits are counted first, so that the number can be written backwards into its final
    // place. For 1234 the end is at + 4; the loop writes 34, and the remaining 12 is written by
    // the branch below it.
    int digits = 1;
    for (unsigned long long rest = magnitude; rest >= 10; rest /= 10) ++digits;
    char* const end = at + digits;
    char* d = end;
    while (magnitude >= 100) {
        const unsigned pair = static_cast<unsigned>(magnitude % 100) * 2;
        magnitude /= 100;
        *--d = kTwoDigits[pair + 1];
        *--d = kTwoDigits[pair];
    }
    if (magnitude >= 10) {
        *--d = kTwoDigits[magnitude * 2 + 1];
        *--d = kTwoDigits[magnitude * 2];
    } else {
        *--d = static_cast<char>('0' + magnitude);
    }
    return end;
}

// As "%02d" does.
char* PutTwoDigits(char* at, int value)
{
    // 7 gives 07, -5 gives -5 and 123 gives 123, so a value outside two digits is written whole
    // rather than cut.
    if (value >= 0 && value < 100) {
        at[0] = kTwoDigits[value * 2];
        at[1] = kTwoDigits[value * 2 + 1];
        return at + 2;
    }
    if (value < 0 && value > -10) {
        *at++ = '-';
        *at++ = static_cast<char>('0' - value);
        return at;
    }
    return PutDecimal(at, value);
}

// "%d/%02d/%02d %02d:%02d:%02d" of a local time (at most 26 characters for
// the fields localtime_r gives).
char* PutDateText(char* at, const struct tm& local)
{
    // Widened before adding 1900, so an extreme year cannot overflow an int.
    at = PutDecimal(at, static_cast<long long>(local.tm_year) + 1900);
    *at++ = '/';
    at = PutTwoDigits(at, local.tm_mon + 1);
    *at++ = '/';
    at = PutTwoDigits(at, local.tm_mday);
    *at++ = ' ';
    at = PutTwoDigits(at, local.tm_hour);
    *at++ = ':';
    at = PutTwoDigits(at, local.tm_min);
    *at++ = ':';
    return PutTwoDigits(at, local.tm_sec);
}

// Date texts of successive records: the text up to the minutes is kept
// while the local date and hour stay those of the last one.
class DateTexts {
public:
    char* Put(char* at, const struct tm& local)
    {
        // Hour, day of the year and year together fix everything before the minutes. Minutes or
        // seconds outside 0 to 59 force the full path, as they may not take two characters each.
        if (!known_ || local.tm_hour != hour_ || local.tm_yday != yday_ || local.tm_year != year_ ||
            local.tm_min < 0 || local.tm_min > 59 || local.tm_sec < 0 || local.tm_sec > 59) {
            const size_t length = static_cast<size_t>(PutDateText(text_, local) - text_);
            known_ = local.tm_min >= 0 && local.tm_min <= 59 && local.tm_sec >= 0 && local.tm_sec <= 59;
            hour_ = local.tm_hour, yday_ = local.tm_yday, year_ = local.tm_year;
            // For 2024/03/09 14:05:07 the length is 19 and the prefix is the first 14 characters,
            // up to and including the colon after the hour. A following record of the same hour
            // needs just its minutes and seconds written.
            prefix_ = length - 5; // "mm:ss"
            std::memcpy(at, text_, length);
            return at + length;
        }
        std::memcpy(at, text_, prefix_);
        at += prefix_;
        at = PutTwoDigits(at, local.tm_min);
        *at++ = ':';
        return PutTwoDigits(at, local.tm_sec);
    }

private:
    char text_[kLineFrame] = {};
    size_t prefix_ = 0;
    int hour_ = 0, yday_ = 0, year_ = 0;
    bool known_ = false;
};

char* PutText(char* at, std::string_view text)
{
    if (!text.empty()) std::memcpy(at, text.data(), text.size()); // an empty view may hold no pointer
    return at + text.size();
}

} // namespace

CHistoryStore::CHistoryStore() = default;

CHistoryStore::~CHistoryStore()
{
    // The writer is joined before the configuration is released, because its last append may still
    // use it.
    StopWriter();
    if (g_observed == this) g_observed = nullptr;
    ReleaseConfig();
}

void CHistoryStore::ReleaseConfig()
{
    // AppendEvents creates and uses config_ under this same lock, so it cannot be released in the
    // middle of an append. A later append makes it again.
    std::lock_guard lk(HistoryLock());
    if (config_) config_->Release();
    config_ = nullptr;
}

CHistoryStore& CHistoryStore::Instance()
{
    static CHistoryStore store;
    return store;
}

CString CHistoryStore::EscapedName(const CString& name) { return CMessageQueue::FileNameOfId(name); }

// Reads where the current user's history and profile live. If the application component cannot be
// made, fixed default names are used, so the store still has a non-empty prefix and can append.
void CHistoryStore::Configure()
{
    ICoAppInfo* app = nullptr;
    if (FAILED(CoCreateInstance(CLSID_CoAppInfo, nullptr, CLSCTX_ALL, IID_ICoAppInfo,
                                reinterpret_cast<void**>(&app))) ||
        !app) {
        prefix_ = "default%";
        profile_ = "default.cfg";
        return;
    }
    BSTR b = nullptr;
    // The string is freed on the failing branch too, and b is reset before it is used for the next
    // call, since its old value has been freed by then.
    const CString base = SUCCEEDED(app->GetAppUserProfilePath(&b)) ? TakeText(b) : (SysFreeString(b), CString());
    b = nullptr;
    const CString user = SUCCEEDED(app->GetCurrentUser(&b)) ? TakeText(b) : (SysFreeString(b), CString());
    b = nullptr;
    profile_ = SUCCEEDED(app->GetCurrentUserConfigFile(&b)) ? TakeText(b) : (SysFreeString(b), CString());
    app->Release();
    // HistoryPath adds the friend and the extension to this. If the names escape to themselves,
    // user ann and friend bob give a file called ann%bob.his in the q folder.
    prefix_ = base + "Core\\q\\" + EscapedName(user) + "%";
}

void CHistoryStore::Start()
{
    // A repeated Start keeps the window and its attachment but reads the configuration again.
    // StartWriter likewise returns at once if the writer is running.
    if (!window_) {
        window_ = CreateWindowExA(0, ObserverClass(), "History", WS_POPUP, 0, 0, 1, 1, nullptr,
                                  reinterpret_cast<void*>(static_cast<intptr_t>(65443)), nullptr, nullptr);
        g_observed = this;
        if (window_) observer_.AttachToSubject(TqNetInstance(), window_);
    }
    Configure();
    StartWriter();
}

void CHistoryStore::Stop()
{
    // The order matters: detaching first stops new events, then the writer empties its queue while
    // the prefix, profile and configuration are still there. They are cleared last, after which
    // appends return 0 until the next Start.
    if (window_) observer_.DetachFromSubject(TqNetInstance());
    StopWriter(); // what was queued is appended first
    if (window_) {
        DestroyWindow(window_);
        window_ = nullptr;
    }
    if (g_observed == this) g_observed = nullptr;
    ReleaseConfig();
    prefix_.Empty();
    profile_.Empty();
}

CString CHistoryStore::HistoryPath(const CString& friendName) const
{
    // An empty path tells the caller that the store is not configured.
    if (prefix_.IsEmpty()) return CString();
    return prefix_ + EscapedName(friendName) + ".his";
}

// Turns a message into an Event, or returns false for null and for types the history does not
// keep. The type picks the cast, so it must match the object's real class.
bool CHistoryStore::IncomingEvent(UINT type, const CMessage* message, Event& event) const
{
    if (!message) return false;
    event.kind = type;
    event.direction = 0;
    switch (type) {
    case history::FileOffered: {
        const auto* offer = static_cast<const CMessagePeerReqXFer*>(message);
        event.friendName = offer->GetFriendFrom();
        event.text = FileText(offer->GetFilename(), offer->GetFileSize());
        // A file offer is dated with the moment it is handled, while a page below carries its own
        // time stamp.
        event.local = LocalNow(Now());
        return true;
    }
    case history::PageReceived: {
        const auto* page = static_cast<const CMessageTqNetInPager*>(message);
        event.friendName = page->GetFriend();
        event.text = page->GetMessage();
        event.local = ParsePagerTimeStamp(page->GetTimeStamp());
        return true;
    }
    case history::SystemPage: {
        // A system page names no friend, so friendName stays as the Event was made.
        const auto* page = static_cast<const CMessageTqNetInSystemPage*>(message);
        event.text = page->GetMessage();
        event.local = LocalNow(Now());
        return true;
    }
    default: return false;
    }
}

// Appends on the calling thread and returns when that is done, unlike QueueIncoming, which hands
// the event to the writer if one runs.
void CHistoryStore::RecordIncoming(UINT type, const CMessage* message)
{
    Event event;
    if (IncomingEvent(type, message, event)) AppendEvents({event});
}

void CHistoryStore::QueueIncoming(UINT type, const CMessage* message)
{
    Event event;
    if (IncomingEvent(type, message, event)) Write(std::move(event));
}

void CHistoryStore::Write(Event event)
{
    {
        // The lock covers the check and the push together and is released before the direct append
        // below, so file work is not done under the queue's lock.
        std::lock_guard lk(writeLock_);
        if (writerRuns_) {
            toWrite_.push_back(std::move(event));
            writeWake_.notify_one();
            return;
        }
    }
    AppendEvents({event});
}

void CHistoryStore::FlushIncoming()
{
    std::unique_lock lk(writeLock_);
    // Both conditions are needed: the writer takes the whole queue before it writes, so the queue
    // can be empty while its events are not in the files yet.
    written_.wait(lk, [&] { return toWrite_.empty() && !writing_; });
}

void CHistoryStore::StartWriter()
{
    std::lock_guard lk(writeLock_);
    if (writerRuns_) return;
    writerRuns_ = true;
    stopWriter_ = false;
    writer_.Start([this] {
        SetCurrentThreadName("History writer");
        // Below the window's thread: the notice and the tip go first.
        SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_BELOW_NORMAL);
        std::unique_lock lk(writeLock_);
        for (;;) {
            writeWake_.wait(lk, [&] { return stopWriter_ || !toWrite_.empty(); });
            // A stop is acted on only when the queue is empty, so events queued before it are
            // still appended.
            if (toWrite_.empty()) break; // stopped with nothing left
            std::vector<Event> events;
            // Takes everything waiting as one batch, which lets AppendEvents take the ids for all
            // of it with a single profile write.
            events.swap(toWrite_);
            writing_ = true;
            // Unlocked during the file work, so threads that queue events do not wait for the
            // disk.
            lk.unlock();
            AppendEvents(events);
            lk.lock();
            writing_ = false;
            written_.notify_all();
        }
    });
}

void CHistoryStore::StopWriter()
{
    {
        std::lock_guard lk(writeLock_);
        if (!writerRuns_) return;
        stopWriter_ = true;
        writeWake_.notify_one();
    }
    // Joined without holding writeLock_, because the writer needs that lock to finish its last
    // batch and leave its loop.
    writer_.Join();
    std::lock_guard lk(writeLock_);
    writerRuns_ = false;
    written_.notify_all();
}

// Records a sent file or a sent page, dated now. Other kinds and a null message are ignored, and
// kind must match the message's class because it picks the cast.
void CHistoryStore::RecordOutgoing(const CMessage* message, int kind)
{
    if (!message) return;
    Event event;
    event.direction = 1;
    event.kind = static_cast<uint32_t>(kind);
    event.local = LocalNow(Now());
    if (kind == history::FileSent) {
        const auto* file = static_cast<const CMessageTransferFile*>(message);
        event.friendName = file->GetFriendTo();
        event.text = FileText(file->GetFilename(), file->GetFileSize());
    } else if (kind == history::PageSent) {
        const auto* page = static_cast<const CMessageTqNetOutFriendsPagePlayer*>(message);
        event.friendName = page->GetFriend();
        event.text = page->GetMessage();
    } else {
        return;
    }
    // Behind what arrived before it: a reply never takes an id below its page's.
    Write(std::move(event));
}

// Writes on the calling thread. True means that the record and the raised count were both written.
bool CHistoryStore::AppendEvent(const CString& friendName, const CString& text, uint32_t kind, uint32_t direction,
                                const struct tm& local)
{
    Event event;
    event.friendName = friendName;
    event.text = text;
    event.kind = kind;
    event.direction = direction;
    event.local = local;
    return AppendEvents({event}) == 1;
}

// "LastEventId" is written as the profile is always written: beside the
// file, flushed to the disk, then renamed over it, so the profile is never
// torn. The flush stays: the counter is not a marker that only asks for
// events again when lost. Ids are the history's keys (the list files
// events under their id, a later one replacing an earlier; deletion goes by
// id), so a counter that fell back after a crash would give new events the
// ids of old ones, hiding them or deleting them with the new. It is made
// cheap instead: the ids of all the events appended together are taken
// with one write, made before any of their records, and off the window's
// thread for what arrives (the store's writer, QueueIncoming).
size_t CHistoryStore::AppendEvents(const std::vector<Event>& events)
{
    // Nothing is counted as appended before Start has set the prefix.
    if (events.empty() || prefix_.IsEmpty()) return 0;
    // Held to the end, as it guards the id counter, config_ and the known_ table together.
    std::lock_guard lk(HistoryLock());
    // Each friend's file opened, locked and looked at once.
    struct Open {
        CString friendName;
        int fd = -1;
        off_t end = 0;
        int32_t count = 0;
        bool fresh = false; // empty: the header goes first
        bool ok = false;
        std::string host;
    };
    std::vector<Open> files;
    std::vector<size_t> fileOf(events.size());
    for (size_t i = 0; i < events.size(); ++i) {
        size_t f = 0;
        while (f < files.size() && files[f].friendName != events[i].friendName) ++f;
        // Events for a, b, a give two entries in files and the indexes 0, 1, 0, so a friend's file
        // is not opened and locked twice, which would make the second lock wait for the first.
        fileOf[i] = f;
        if (f < files.size()) continue;
        Open open;
        open.friendName = events[i].friendName;
        const CString path = HistoryPath(events[i].friendName);
        // Only a history about to be made needs its folder made and looked at anew.
        std::string host = core::ToHostPath(path.GetString());
        struct stat existing {};
        if (lstat(host.c_str(), &existing) != 0) {
            const int slash = prefix_.ReverseFind('\\');
            if (slash > 0) core::CreateFolder(std::string_view(prefix_.GetString(), static_cast<size_t>(slash)));
            host = core::HostPathForWrite(path.GetString());
        }
        open.fd = OpenLocked(host, O_RDWR | O_CREAT, lockWaitMs_);
        if (open.fd >= 0) {
            struct stat st {};
            fstat(open.fd, &st);
            open.end = st.st_size;
            // An empty file, new or left over, has nothing to check, so PlaceForAppend is skipped
            // and the header is written with the first record.
            open.fresh = st.st_size == 0;
            open.ok = open.fresh || PlaceForAppend(host, path, open.fd, open.end, open.count);
        }
        open.host = host;
        files.push_back(open);
    }
    // Remembers each good file's identity, size, time and count as they stand after this append,
    // so the next one need not read the file again. A file that failed is forgotten and gets a
    // full check next time. Closing also drops the lock.
    auto closeAll = [&] {
        for (const Open& f : files) {
            if (f.fd < 0) continue;
            struct stat st {};
            if (f.ok && fstat(f.fd, &st) == 0)
                known_[f.host] = {static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino), st.st_size,
                                  ChangedNs(st), f.count};
            else
                known_.erase(f.host);
            close(f.fd);
        }
    };
    size_t taking = 0;
    // Only events whose file can be written take an id, so a refused file uses none up.
    for (size_t i = 0; i < events.size(); ++i) taking += files[fileOf[i]].ok ? 1 : 0;
    if (!config_) config_ = CreateConfig();
    if (!config_ || taking == 0) {
        closeAll();
        return 0;
    }
    LONG last = 0;
    // Without an entry in the profile, last stays 0 and the first id is 1.
    ReadProfileLong(config_, profile_, "LastEventId", last);
    // With 41 stored and three events, 44 is written and the records get 42, 43 and 44. If a
    // record then fails, its id is simply skipped. The sum is unsigned because signed overflow
    // would be undefined.
    WriteProfileLong(config_, profile_, "LastEventId",
                     static_cast<LONG>(static_cast<uint32_t>(last) + static_cast<uint32_t>(taking)));
    uint32_t next = static_cast<uint32_t>(last);
    size_t appended = 0;
    for (size_t i = 0; i < events.size(); ++i) {
        Open& f = files[fileOf[i]];
        if (!f.ok) continue;
        const Event& e = events[i];
        history::Record record;
        record.id = static_cast<int32_t>(++next);
        // mktime may change the structure it is given, so it works on a copy. The -1 lets it find
        // out whether daylight saving applies.
        struct tm copy = e.local;
        copy.tm_isdst = -1;
        // Times are unsigned 32 bits: before 1970 is held at 0.
        const time_t seconds = mktime(&copy);
        record.time = seconds < 0 ? 0u : seconds > 0xFFFFFFFFLL ? 0xFFFFFFFFu : static_cast<uint32_t>(seconds);
        record.direction = e.direction;
        record.kind = e.kind;
        record.friendName = e.friendName.GetString();
        record.text = e.text.GetString();
        std::string bytes;
        // For a new file the header with count 0 and the first record go out in one write at
        // offset 0; the flag is cleared so later events of the batch add records only.
        if (f.fresh) {
            bytes = history::HeaderBytes(0);
            f.fresh = false;
        }
        history::PutRecord(bytes, record);
        // The record first, then the count that takes it in.
        bool ok = WriteAllAt(f.fd, bytes.data(), bytes.size(), f.end);
        if (ok) {
            // The end moves on only after the record was fully written. A crash before the count
            // is raised leaves one whole record beyond the count, which PlaceForAppend recognises
            // and takes in.
            f.end += static_cast<off_t>(bytes.size());
            std::string raised;
            history::PutU32(raised, static_cast<uint32_t>(f.count) + 1u);
            ok = WriteAllAt(f.fd, raised.data(), raised.size(), history::kCountOffset);
        }
        if (ok) {
            ++f.count;
            ++appended;
        } else {
            f.ok = false; // what follows would land behind a torn record
        }
    }
    closeAll();
    return appended;
}

// Finds where the next record goes and how many records stand before it, repairing a damaged file
// on the way. The file must be locked by the caller. fd is passed by reference because a repair
// replaces the file; it may come back as -1 with a false result.
bool CHistoryStore::PlaceForAppend(const std::string& host, const CString& path, int& fd, off_t& end,
                                   int32_t& count)
{
    struct stat st {};
    if (fstat(fd, &st) != 0) return false;
    // If device, inode, size and modification time all match the last append, the file is taken as
    // unchanged and not read. A rewrite by RewriteWithout gives a new inode and so leads to a full
    // check.
    const auto known = known_.find(host);
    if (known != known_.end() && known->second.device == static_cast<uint64_t>(st.st_dev) &&
        known->second.inode == static_cast<uint64_t>(st.st_ino) && known->second.size == st.st_size &&
        known->second.changedNs == ChangedNs(st)) {
        end = st.st_size;
        count = known->second.count;
        return true;
    }
    FileBytes bytes;
    if (!ReadWhole(fd, bytes)) return false;
    history::Reader reader(bytes.View());
    int32_t counted = 0, read = 0;
    const char* damage = nullptr;
    if (!reader.Header()) damage = "it does not begin with the history header";
    else if (!reader.Count(counted)) damage = "its count is cut off";
    else if (counted < 0) damage = "its count is negative";
    // End of the last whole record that is taken in. It starts at 27, the first record's place,
    // and stays there if the header or count is bad, so a repair then keeps no records.
    size_t reach = history::kRecordsOffset;
    history::RecordView record;
    while (!damage && read < counted && reader.Next(record)) ++read, reach = reader.Offset();
    if (!damage && read < counted) damage = "a record is cut short";
    // With a count of 3 and one more whole record ending the file, read becomes 4 and the file is
    // accepted. With two more records, the first does not end the file, so it is treated as damage
    // and 3 are kept.
    if (!damage && reach < bytes.size) {
        // One whole record ending the file: an append cut off before it
        // raised the count. It is counted; anything else is damage.
        if (read < INT32_MAX && reader.Next(record) && reader.Offset() == bytes.size) ++read, reach = bytes.size;
        else damage = "bytes after its last record";
    }
    if (!damage) {
        // The count returned may be one above the stored one; the next append writes it plus one
        // and so brings the file up to date.
        end = static_cast<off_t>(bytes.size);
        count = read;
        return true;
    }
    // The damaged bytes are kept aside whole, then the file is written anew
    // with the records that read: beside it and renamed over, so a kill
    // leaves the old file or the new.
    const CString aside = path + ".damaged";
    const std::string shown = core::ToHostPath(path.GetString());
    const std::string asideShown = core::ToHostPath(aside.GetString());
    auto writer = [](std::string_view data) {
        return [data](std::ostream& out) {
            out.write(data.data(), static_cast<std::streamsize>(data.size()));
            return static_cast<bool>(out);
        };
    };
    // The copy must succeed before the file itself is touched. If it fails, the damaged file stays
    // as it is and the append is refused.
    if (core::WriteFileReplacing(aside.GetString(), writer(bytes.View())) != core::ReplaceResult::Written) {
        Report("history file " + shown + " is damaged (" + damage + "); cannot keep its bytes in " + asideShown +
               ", so nothing is added to it");
        return false;
    }
    std::string fresh = history::HeaderBytes(read);
    // The good records are copied as raw bytes. The test also covers a file shorter than 27 bytes,
    // where there is nothing to copy and the offset would lie past its end.
    if (reach > history::kRecordsOffset) fresh.append(bytes.data.get() + history::kRecordsOffset, reach - history::kRecordsOffset);
    if (core::WriteFileReplacing(path.GetString(), writer(fresh)) != core::ReplaceResult::Written) {
        Report("history file " + shown + " is damaged (" + damage + "); cannot write it anew, so nothing is added to it");
        return false;
    }
    // The old descriptor and its lock belong to the file just replaced, so the new one is opened
    // and locked by name.
    close(fd);
    fd = OpenLocked(host, O_RDWR, lockWaitMs_);
    Report("history file " + shown + " is damaged (" + damage + "); kept " + std::to_string(read) +
           " of its events; its bytes are kept in " + asideShown);
    if (fd < 0) return false;
    end = static_cast<off_t>(fresh.size());
    count = read;
    return true;
}

bool CHistoryStore::LoadInto(const std::vector<CString>& friends, HistoryLines* target, HANDLE stop,
                             HANDLE done, HWND window)
{
    // The thread is detached, so the shared pointer held by its lambda is what keeps the filler
    // alive. Setup runs on the caller's thread and collects the store's settings, so Run works
    // from the filler's own members. The target must live until the done event or the window
    // message reports the end.
    auto filler = std::make_shared<CHistoryFillerThread>();
    filler->Setup(friends, target, *this, stop, done, window);
    std::thread([filler] { filler->Run(); }).detach();
    return true;
}

bool CHistoryStore::DeleteEvents(const std::vector<int32_t>& ids, const std::vector<CString>& friends)
{
    if (ids.empty() || friends.empty()) return false;
    // Sorted and without duplicates because RewriteWithout looks ids up by binary search. Repeated
    // friend names are dropped as well, so a file is rewritten once per call.
    std::vector<int32_t> sorted = ids;
    std::sort(sorted.begin(), sorted.end());
    sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
    std::vector<CString> names;
    for (const CString& name : friends)
        if (std::find_if(names.begin(), names.end(), [&](const CString& n) { return n == name; }) == names.end())
            names.push_back(name);
    std::lock_guard lk(HistoryLock());
    for (const CString& name : names) RewriteWithout(name, sorted);
    // True says that there were ids and friends to work on; the results of the single rewrites are
    // not passed on.
    return true;
}

bool CHistoryStore::RewriteWithout(const CString& friendName, const std::vector<int32_t>& sortedIds)
{
    const CString path = HistoryPath(friendName);
    if (path.IsEmpty()) return false;
    const std::string host = core::ToHostPath(path.GetString());
    const int fd = OpenLocked(host, O_RDWR, lockWaitMs_);
    if (fd < 0) return false;
    FileBytes bytes;
    history::Reader reader(std::string_view{});
    int32_t count = 0;
    bool ok = ReadWhole(fd, bytes);
    if (ok) {
        reader = history::Reader(bytes.View());
        ok = reader.Header() && reader.Count(count);
    }
    if (!ok) {
        close(fd); // another form: left as it is
        return false;
    }
    // Written with the old count first and corrected below once the number of copied records is
    // known. With 5 records and 2 of them deleted, the four bytes at offset 23 change from 5 to 3.
    std::string out = history::HeaderBytes(count);
    int32_t copied = 0;
    history::Record record;
    // Stops at the count or at the first record that does not read, and the new count then covers
    // just what was copied.
    for (int32_t i = 0; i < count && reader.Next(record); ++i) {
        if (std::binary_search(sortedIds.begin(), sortedIds.end(), record.id)) continue;
        history::PutRecord(out, record);
        ++copied;
    }
    if (copied != count) {
        std::string fixed;
        history::PutU32(fixed, static_cast<uint32_t>(copied));
        out.replace(history::kCountOffset, 4, fixed);
    }
    const std::string tmp = core::HostPathForWrite((prefix_ + EscapedName(friendName) + ".tmp").GetString());
    unlink(tmp.c_str()); // a rewrite cut short before; never followed
    // O_EXCL makes the open fail if the name exists again after the unlink, so the data goes into
    // a file made here.
    const int out_fd = open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (out_fd < 0) {
        close(fd);
        return false;
    }
    // Flushed before the rename, so that after a crash the history's name does not lead to a file
    // whose contents were not on the disk.
    ok = WriteAllAt(out_fd, out.data(), out.size(), 0) && fsync(out_fd) == 0;
    close(out_fd);
    // The rename happens while the old file is still locked. A process waiting for that lock gets
    // it after the close below, sees in OpenLocked that the inode differs, and opens the new file.
    ok = ok && rename(tmp.c_str(), host.c_str()) == 0;
    if (!ok) unlink(tmp.c_str());
    close(fd);
    return ok;
}

void CHistoryFillerThread::Setup(const std::vector<CString>& friends, HistoryLines* target,
                                 const CHistoryStore& store, HANDLE stop, HANDLE done, HWND window)
{
    friends_ = friends;
    target_ = target;
    prefix_ = store.Prefix();
    profile_ = store.ProfileFile();
    received_ = store.ReceivedColour();
    sent_ = store.SentColour();
    noEvents_ = store.NoEventsColour();
    stop_ = stop;
    done_ = done;
    window_ = window;
    // Taken once, so all records of a fill are measured against the same moment.
    now_ = store.Now();
    lockWaitMs_ = store.LockWait();
    // Without the configuration component every event is shown, without an
    // age limit: the component is not used at all then.
    if (ICoExtendedConfig* config = CreateConfig()) {
        configured_ = true;
        LONG pages = 1, files = 1;
        // A missing setting is written back as 1, so the profile shows the default from then on.
        // Any value but 0 means shown.
        if (!ReadProfileLong(config, profile_, "HistoryPage", pages)) WriteProfileLong(config, profile_, "HistoryPage", 1);
        if (!ReadProfileLong(config, profile_, "HistoryFile", files)) WriteProfileLong(config, profile_, "HistoryFile", 1);
        showPages_ = pages != 0;
        showFiles_ = files != 0;
        config->Release();
    }
    VoTranslator* translator = GetTranslator(cordeline::ResourceModule());
    labelPageIn_ = translator->Lookup("DialogHistory.General.ReceivePageFrom");
    labelPageOut_ = translator->Lookup("DialogHistory.General.SendPageTo");
    labelFileIn_ = translator->Lookup("DialogHistory.General.ReceiveFileFrom");
    labelFileOut_ = translator->Lookup("DialogHistory.General.SendFileTo");
    noEventsText_ = translator->Lookup("DialogHistory.General.NoEvents");
}

// Waits zero milliseconds, which makes it a poll. Without a stop event the fill runs to its end.
bool CHistoryFillerThread::Stopped() const { return stop_ && WaitForSingleObject(stop_, 0) == WAIT_OBJECT_0; }

void CHistoryFillerThread::Run()
{
    // -1 means no age limit. It is replaced only if HistoryEvents reads as non-zero and
    // HistoryDays can be read.
    long maxDays = -1;
    if (configured_) {
        if (ICoExtendedConfig* config = CreateConfig()) {
            LONG keep = 0, days = 0;
            if (ReadProfileLong(config, profile_, "HistoryEvents", keep) && keep != 0 &&
                ReadProfileLong(config, profile_, "HistoryDays", days))
                maxDays = days;
            config->Release();
        }
    }
    // Every file stays read while its records are sorted: the kept records
    // point into it.
    std::vector<FileBytes> files;
    files.reserve(friends_.size());
    HistoryBlockArray<KeptEvent> kept;
    bool stopped = false;
    for (const CString& name : friends_) {
        if ((stopped = Stopped())) break;
        const std::string host =
            core::ToHostPath((prefix_ + CHistoryStore::EscapedName(name) + ".his").GetString());
        // Opened without O_CREAT, so a friend without a history is skipped and no file is made.
        const int fd = open(host.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        if (fd < 0) continue;
        FileBytes& bytes = files.emplace_back();
        // The shared lock keeps appends and rewrites out while the bytes are read. Closing drops
        // it, and parsing then works on the copy in memory without holding up a writer.
        const bool read = LockBounded(fd, LOCK_SH, lockWaitMs_) && ReadWhole(fd, bytes);
        close(fd);
        if (!read) continue;
        history::Reader reader(bytes.View());
        int32_t count = 0;
        if (!reader.Header() || !reader.Count(count)) continue;
        // A record takes at least 18 bytes: four numbers of 4 and two length bytes. A 180-byte
        // file therefore reserves room for 10 records at most, however large a count it claims.
        if (count > 0) kept.reserve(kept.size() + std::min<size_t>(static_cast<size_t>(count), bytes.size / 18));
        history::RecordView r;
        for (int32_t i = 0; i < count; ++i) {
            // Checked at records 0, 256, 512 and so on, since asking the event for every record
            // would cost more than reading it.
            if ((i & kStopCheckMask) == 0 && (stopped = Stopped())) break;
            if (!reader.Next(r)) break;
            // Whole days are compared. With a limit of 7, a record 6 days and 23 hours old gives 6
            // and stays, and one exactly 7 days old is dropped. A limit of 0 drops today's records
            // too.
            if (maxDays >= 0 && (now_ - static_cast<time_t>(r.time)) / 86400 >= maxDays) continue;
            const CString* label = nullptr;
            bool shown = false;
            switch (r.kind) {
            case history::FileOffered: label = &labelFileIn_, shown = showFiles_; break;
            case history::FileSent: label = &labelFileOut_, shown = showFiles_; break;
            case history::PageReceived: label = &labelPageIn_, shown = showPages_; break;
            case history::PageSent: label = &labelPageOut_, shown = showPages_; break;
            default: break;
            }
            if (!label || !shown) continue;
            kept.push_back({r, label});
        }
        if (stopped) break;
    }
    if (!stopped && target_) {
        // In id order; of records sharing an id the last read stands. One
        // friend's file is already in order, so the sort is mostly a check.
        auto byId = [](const KeptEvent& a, const KeptEvent& b) { return a.record.id < b.record.id; };
        // The sort must be stable: records with the same id keep their reading order, on which the
        // choice of the last one below depends.
        if (!std::is_sorted(kept.begin(), kept.end(), byId)) std::stable_sort(kept.begin(), kept.end(), byId);
        if (kept.empty()) {
            target_->AddCopy(noEventsText_.Str(), noEvents_, 0, {});
        } else {
            // One block for every line's texts, at most kLineFrame bytes a
            // line beyond its label, friend and text.
            size_t room = 0, lines = 0;
            for (const KeptEvent& k : kept) {
                // The writers below do not check bounds, so this sum must cover whatever they
                // write. Another separator or a longer date in the line needs a larger kLineFrame.
                room += kLineFrame + k.label->Str().size() + k.record.friendName.size() + k.record.text.size();
                ++lines;
            }
            char* at = target_->NewBlock(room);
            target_->reserve(target_->size() + lines);
            LocalTimes local;
            DateTexts dates;
            for (size_t i = 0; i < kept.size(); ++i) {
                // Skips a record if the next one has the same id. Of the ids 5, 5, 7, the second 5
                // and the 7 get a line.
                if (i + 1 < kept.size() && kept[i + 1].record.id == kept[i].record.id) continue;
                if ((i & kStopCheckMask) == 0 && Stopped()) break;
                const history::RecordView& r = kept[i].record;
                char* const line = at;
                at = PutDecimal(at, r.id);
                *at++ = ' ';
                at = dates.Put(at, local.Of(static_cast<time_t>(r.time)));
                *at++ = ' ';
                at = PutText(at, kept[i].label->Str());
                *at++ = ' ';
                char* const name = at;
                at = PutText(at, r.friendName);
                *at++ = '\n';
                at = PutText(at, r.text);
                *at = '\0';
                // The line's view ends before the zero byte, and the friend name is a view into
                // that same line. Both stay valid as long as the target keeps the block.
                target_->Add({std::string_view(line, static_cast<size_t>(at - line)), r.direction == 1 ? sent_ : received_,
                              r.id, std::string_view(name, r.friendName.size())});
                ++at;
            }
        }
    }
    if (window_ && IsWindow(window_)) PostMessageA(window_, WM_HISTORY_FILL_DONE, 0, 0);
    // Signalled last and also after a stop. From here on the filler no longer touches the target
    // or the window, so a waiting owner may let them go.
    if (done_) SetEvent(done_);
}

// Reads 13 digits of UTC: three for the years since 1900, then two each for the zero-based month,
// day, hour, minute and second. 1240209140507 is 9 March 2024, 14:05:07 UTC, returned as local
// time.
struct tm ParsePagerTimeStamp(const CString& text)
{
    static constexpr int kWidths[6] = {3, 2, 2, 2, 2, 2};
    int fields[6] = {};
    const char* s = text.GetString();
    const size_t length = static_cast<size_t>(text.GetLength());
    size_t at = 0;
    for (int f = 0; f < 6; ++f) {
        int value = 0;
        bool digits = true;
        for (int i = 0; i < kWidths[f] && at + static_cast<size_t>(i) < length; ++i) {
            const char c = s[at + static_cast<size_t>(i)];
            // The first character that is not a digit ends the field's value, but the field keeps
            // its full width, so those after it stay aligned. Fields missing from a short text are
            // 0.
            if (digits && c >= '0' && c <= '9') value = value * 10 + (c - '0');
            else digits = false;
        }
        fields[f] = value;
        at += static_cast<size_t>(kWidths[f]);
    }
    struct tm utc {};
    utc.tm_year = fields[0];
    utc.tm_mon = fields[1];
    utc.tm_mday = fields[2];
    utc.tm_hour = fields[3];
    utc.tm_min = fields[4];
    utc.tm_sec = fields[5];
    // timegm brings fields outside their range into a real date; day 0, for example, becomes the
    // last day of the month before.
    const time_t seconds = timegm(&utc);
    struct tm local {};
    localtime_r(&seconds, &local);
    return local;
}

// The reverse of ParsePagerTimeStamp: local time is turned into UTC and written with the same
// widths and the same zero-based month.
CString MakePagerTimeStamp(const struct tm& local)
{
    struct tm copy = local;
    copy.tm_isdst = -1;
    const time_t seconds = mktime(&copy);
    struct tm utc {};
    gmtime_r(&seconds, &utc);
    // Three digits hold the years 1900 to 2899: a time outside is held at the edge.
    if (utc.tm_year < 0) utc = tm{0, 0, 0, 1, 0, 0, 0, 0, 0, 0, nullptr};
    // The last second of 2899, the latest time the three-digit year can hold.
    if (utc.tm_year > 999) utc = tm{59, 59, 23, 31, 11, 999, 0, 0, 0, 0, nullptr};
    char out[32];
    std::snprintf(out, sizeof out, "%03d%02d%02d%02d%02d%02d", utc.tm_year % 1000, utc.tm_mon, utc.tm_mday,
                  utc.tm_hour, utc.tm_min, utc.tm_sec);
    return CString(out);
}

CString HistoryDateText(const struct tm& local)
{
    // The text takes at most 26 characters, and the view carries its length, so no zero byte is
    // written.
    char out[kLineFrame];
    return CString(std::string_view(out, static_cast<size_t>(PutDateText(out, local) - out)));
}

namespace {
// From this size on a block is mapped, and kept for the next fill when freed:
// the window fills again at each change of selection, and fresh pages cost
// more than the fill's own work (a fault and a cleared page every 4 KB).
constexpr size_t kMappedBlock = 256 * 1024;
constexpr size_t kSpareBlocks = 4;
// Both limits apply: at most 4 spares, together no larger than 16 MB. A block that would exceed
// either is unmapped.
constexpr size_t kSpareBytes = 16u << 20;

// The spares end with the module (a plug-in is unloaded at exit, and a
// list left behind it is memory nothing reaches); a block freed after that,
// in another object's end or on a thread still running, is unmapped at once.
// The lock and the flag need no end of their own.
std::mutex g_sparesLock;
bool g_sparesEnded = false;
struct SpareBlocks {
    std::vector<std::pair<char*, size_t>> blocks;
    size_t bytes = 0;
    ~SpareBlocks()
    {
        std::lock_guard lk(g_sparesLock);
        for (const auto& [block, size] : blocks) munmap(block, size);
        blocks.clear();
        g_sparesEnded = true;
    }
};
SpareBlocks& Spares()
{
    static SpareBlocks spares;
    return spares;
}

// With pages of 4096 bytes, 300000 becomes 303104, which is 74 pages. An exact multiple stays as
// it is.
size_t PageRounded(size_t bytes)
{
    const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    return (bytes + page - 1) / page * page;
}
} // namespace

void HistoryBlockFree::operator()(char* block) const
{
    // Size 0 marks a block from new[]; any other value is the mapped length that munmap needs.
    if (!size) {
        delete[] block;
        return;
    }
    SpareBlocks& spares = Spares();
    {
        std::lock_guard lk(g_sparesLock);
        // The flag is tested first because after the end the list is a destroyed object and must
        // not be touched.
        if (!g_sparesEnded && spares.blocks.size() < kSpareBlocks && spares.bytes + size <= kSpareBytes) {
            spares.blocks.emplace_back(block, size);
            spares.bytes += size;
            return;
        }
    }
    munmap(block, size);
}

// The contents are not cleared for the caller: a reused spare still holds the bytes of its last
// use. The deleter that comes with the block knows which way to free it.
HistoryBlock NewHistoryBlock(size_t bytes)
{
    if (bytes >= kMappedBlock) {
        const size_t size = PageRounded(bytes);
        SpareBlocks& spares = Spares();
        if (std::lock_guard lk(g_sparesLock); !g_sparesEnded) {
            // The smallest spare that holds it, if no more than twice its size.
            auto best = spares.blocks.end();
            // For a request of 300 KB and spares of 320 KB, 512 KB and 1 MB, the 320 KB one is
            // taken. A lone spare of 700 KB is passed over, as it is more than twice the need.
            for (auto b = spares.blocks.begin(); b != spares.blocks.end(); ++b)
                if (b->second >= size && b->second <= 2 * size && (best == spares.blocks.end() || b->second < best->second))
                    best = b;
            if (best != spares.blocks.end()) {
                // Copied out before the erase, which invalidates the iterator. The block goes out
                // with its full mapped size, not the requested one, so that it is later unmapped
                // or kept whole.
                const auto [block, kept] = *best;
                spares.blocks.erase(best);
                spares.bytes -= kept;
                return HistoryBlock(block, HistoryBlockFree{kept});
            }
        }
        void* mapped = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
        // If the mapping fails, the request falls through to new[] below, which also serves the
        // small sizes.
        if (mapped != MAP_FAILED) return HistoryBlock(static_cast<char*>(mapped), HistoryBlockFree{size});
    }
    // At least one byte is allocated, so a request for nothing still yields a usable pointer.
    return HistoryBlock(new char[bytes ? bytes : 1], HistoryBlockFree{0});
}

// The items hold views into the blocks, so both go together, and a view copied from an item
// earlier must not be used after this.
void HistoryLines::clear()
{
    items_.clear();
    blocks_.clear();
}

// The block belongs to these lines and lives until clear or their end. Later calls add blocks
// without moving earlier ones, so pointers into them stay valid.
char* HistoryLines::NewBlock(size_t bytes)
{
    blocks_.push_back(NewHistoryBlock(bytes));
    return blocks_.back().get();
}

void HistoryLines::AddCopy(std::string_view text, COLORREF colour, int32_t id, std::string_view friendName)
{
    // Laid out as the text, a zero byte, then the friend name. A text of 9 and a name of 3 take 13
    // bytes, with the name starting at 10; no zero follows it, so it must be read through its
    // view.
    char* at = NewBlock(text.size() + friendName.size() + 1);
    PutText(at, text);
    at[text.size()] = '\0';
    PutText(at + text.size() + 1, friendName);
    Add({std::string_view(at, text.size()), colour, id, std::string_view(at + text.size() + 1, friendName.size())});
}
