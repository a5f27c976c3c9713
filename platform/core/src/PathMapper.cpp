#include "core/PathMapper.h"

#include "PathMapperDetail.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <optional>
#include <pthread.h>
#include <thread>
#include <unordered_map>

#include <fstream>

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

namespace core {
namespace {

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

std::string LowerText(std::string_view s)
{
    std::string out(s);
    for (char& c : out) c = Lower(c);
    return out;
}

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

struct Listing {
    std::vector<FolderEntry> entries; // sorted case-insensitively
    std::vector<bool> links;          // per entry: a symbolic link
    std::unordered_map<std::string, size_t> exact;
    std::unordered_map<std::string, size_t> folded; // first entry of each lower-case name
    struct timespec mtime {};
    bool exists = false;
    bool watched = false; // changes to the folder arrive as inotify events
    // The entries' status, taken at the first ask (StatEntry) for watched
    // listings, which go with any change to the folder or its files.
    mutable std::mutex statMutex;
    mutable std::vector<uint8_t> statState; // per entry: 0 not asked, 1 held, 2 no such entry
    mutable std::vector<struct stat> stats;
};

struct UserPlace {
    std::vector<std::string> components; // lower case, from the host root; "*" any
    std::string hostFolder;
    bool isFolder = false;
};

struct WatchEvent {
    int wd;
    uint32_t mask;
    std::string name; // the entry the event is about; empty for the folder itself
};

// The thread that waits on the watch (see "How fresh a listing is" below). It
// only marks that reports wait; the thread that asks next reads and applies
// them, so a resolve batch keeps the listings it started with.
struct Watcher {
    std::thread thread;
    int kick = -1; // an eventfd: a read of the watch was made, or stop
    std::atomic<bool> stop{false};
    pid_t owner = 0;
};

struct MapperState {
    std::mutex mutex;
    std::string gameFolder;
    std::vector<UserPlace> userPlaces;
    std::unordered_map<std::string, std::shared_ptr<const Listing>> listings;
    // Bumped (under the mutex) whenever a listing or the game folder changes,
    // so a thread may keep the last ones it used without taking the mutex.
    std::atomic<uint64_t> generation{1};
    // Folder watches: a miss then costs one non-blocking read of the event queue
    // instead of a stat of the folder. Without a watch (limit reached) a miss
    // compares the folder's modification time.
    int inotifyFd = -1;
    std::unordered_map<int, std::string> watchedFolders;
    // Each folder's live watch, so a rescan of a watched folder costs no
    // inotify_add_watch: gone when its watch reports the folder moved or gone,
    // or when the same watch came back for another path to the same folder.
    std::unordered_map<std::string, int> watchOf;
    // Events read but not yet applied (see TakeEventsOf).
    std::vector<WatchEvent> pending;
    // The watch's own thread, while one runs in this process, and its mark
    // that reports wait in the watch (or in pending).
    std::unique_ptr<Watcher> watcher;
    std::atomic<bool> watcherLive{false};
    std::atomic<bool> reportsWait{false};
    bool shutDown = false; // at exit: no new watcher
    // Files the program is about to write in a watched folder (HostPathForWrite):
    // until the watch reports each, a miss reads the watch, as without a watcher.
    std::vector<std::pair<std::string, std::string>> expected; // folder, name
    std::atomic<size_t> expectedCount{0};
    // What the mapper asked of the system (MapperCounts).
    std::atomic<uint64_t> listingsMade{0};
    std::atomic<uint64_t> watchReads{0};
    // Set in a forked child: the watch's descriptor and thread are the
    // parent's (see AdoptAfterFork).
    std::atomic<bool> forked{false};
    std::vector<std::unique_ptr<Watcher>> orphans; // a parent's watcher, copied by a fork: never joined

    ~MapperState()
    {
        if (inotifyFd >= 0) ::close(inotifyFd);
    }
};

MapperState& State()
{
    // Never destroyed: static destructors that ran before it would be gone
    // (a component's class object saving its files at exit) still map paths.
    static MapperState* const state = new MapperState;
    return *state;
}

// How fresh a listing is. A miss must not cost a system call, so a thread
// of the mapper's waits on the watch and marks, without a system call of the
// asker's, that reports wait; the next miss outside a batch reads and applies
// them (a batch reads the watch at its first miss, as it always did: one
// system call a frame). A change made behind the program's
// back is therefore seen once the watcher has woken, which takes the
// scheduler's wake-up latency (microseconds on an idle core, a time slice on
// a busy one); RefreshListings applies what the watch holds at once, for a
// caller that must see such a change now (a tool that ran another program on
// the game's files, a test that wrote behind the program's back). What the
// program changes itself is seen at once: a folder made, a file removed or
// renamed changes the listing by that name (NoteOwnChange), and a file about
// to be written (HostPathForWrite) is awaited: a miss of its name takes it
// from its status once it is there, and until the watch has reported it,
// every other miss reads the watch as if no watcher ran. Without a watcher (none could start,
// after StopWatchingForChanges, in a forked child until it sets a watch of
// its own) every miss reads the watch.
void WatchLoop(Watcher* w, int inotifyFd)
{
    MapperState& s = State();
    for (;;) {
        // While the mark is set only the kick is waited on: the watch stays
        // readable until somebody reads it.
        const bool marked = s.reportsWait.load(std::memory_order_acquire);
        struct pollfd fds[2] = {{w->kick, POLLIN, 0}, {inotifyFd, POLLIN, 0}};
        const int n = ::poll(fds, marked ? 1 : 2, -1);
        if (w->stop.load(std::memory_order_acquire)) return;
        if (n < 0) {
            if (errno == EINTR) continue;
            s.watcherLive.store(false, std::memory_order_release); // misses read the watch themselves
            return;
        }
        if (fds[0].revents & POLLIN) {
            uint64_t count;
            (void)!::read(w->kick, &count, sizeof count);
        }
        if (!marked && (fds[1].revents & (POLLIN | POLLERR | POLLHUP | POLLNVAL)))
            s.reportsWait.store(true, std::memory_order_release);
    }
}

// In a forked child: no watcher runs here, so the next miss reads the watch,
// which adopts the state first.
void ChildAfterFork()
{
    MapperState& s = State();
    s.watcherLive.store(false, std::memory_order_relaxed);
    s.forked.store(true, std::memory_order_relaxed);
}

// Under the mutex, with a descriptor just made for the watch.
void StartWatcher(MapperState& s)
{
    if (s.shutDown || s.watcher) return;
    // CORVANE_PATH_WATCHER=0 runs without the thread: every miss reads the
    // watch, so a file written behind the program's back is seen at the very
    // next miss. The test runs set it: their cases write behind the program's
    // back all the time and look at once (the watcher's own cases turn it on).
    if (const char* v = std::getenv("CORVANE_PATH_WATCHER"); v && std::string_view(v) == "0") return;
    static const bool atFork = ::pthread_atfork(nullptr, nullptr, &ChildAfterFork) == 0;
    (void)atFork;
    auto w = std::make_unique<Watcher>();
    w->kick = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (w->kick < 0) return;
    w->owner = ::getpid();
    s.reportsWait.store(false, std::memory_order_release);
    Watcher* raw = w.get();
    const int fd = s.inotifyFd;
    // The thread takes no signal: those meant for the program's own threads
    // (an alarm, a child's end, an interrupt) go to them.
    sigset_t all, before;
    sigfillset(&all);
    ::pthread_sigmask(SIG_SETMASK, &all, &before);
    try {
        w->thread = std::thread([raw, fd] { WatchLoop(raw, fd); });
        ::pthread_setname_np(w->thread.native_handle(), "path watcher");
    } catch (const std::system_error&) {
        ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
        ::close(w->kick);
        return;
    }
    ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
    s.watcher = std::move(w);
    s.watcherLive.store(true, std::memory_order_release);
}

// Under the mutex: the watcher is told to stop; the caller joins what this
// returns once it has let go of the mutex. A watcher copied into a forked
// child is not that process's to join: it is kept, never joined.
std::unique_ptr<Watcher> RetireWatcher(MapperState& s)
{
    s.watcherLive.store(false, std::memory_order_release);
    std::unique_ptr<Watcher> w = std::move(s.watcher);
    if (!w) return w;
    if (w->owner != ::getpid()) {
        s.orphans.push_back(std::move(w));
        return nullptr;
    }
    w->stop.store(true, std::memory_order_release);
    const uint64_t one = 1;
    (void)!::write(w->kick, &one, sizeof one);
    return w;
}

void JoinRetired(std::unique_ptr<Watcher> w)
{
    if (!w) return;
    if (w->thread.joinable()) w->thread.join();
    ::close(w->kick);
}

// Under the mutex: the watch's descriptor goes with every watch and report.
void CloseWatch(MapperState& s)
{
    if (s.inotifyFd >= 0) ::close(s.inotifyFd);
    s.inotifyFd = -1;
    s.watchedFolders.clear();
    s.watchOf.clear();
    s.pending.clear();
    s.expected.clear();
    s.expectedCount.store(0, std::memory_order_release);
    s.reportsWait.store(false, std::memory_order_release);
}

// Under the mutex, in a forked child at its first look at the watch: the
// descriptor shares the parent's queue (a read here would take the parent's
// reports) and its thread is not here, so both go with the listings they
// kept true; the child's next listing sets a watch, and a watcher, of its own.
void AdoptAfterFork(MapperState& s)
{
    if (!s.forked.exchange(false, std::memory_order_relaxed)) return;
    s.watcherLive.store(false, std::memory_order_release);
    if (s.watcher) s.orphans.push_back(std::move(s.watcher));
    CloseWatch(s);
    s.listings.clear();
    s.generation.fetch_add(1, std::memory_order_release);
}

bool StatFolderTime(const std::string& hostFolder, struct timespec& out)
{
    struct stat st;
    if (::stat(hostFolder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
    out = st.st_mtim;
    return true;
}

// Under the mutex: starts watching the folder; false when it cannot be watched.
bool WatchFolder(MapperState& s, const std::string& hostFolder)
{
    AdoptAfterFork(s);
    if (s.inotifyFd < 0) {
        s.inotifyFd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (s.inotifyFd >= 0) StartWatcher(s);
    }
    if (s.inotifyFd < 0) return false;
    if (auto known = s.watchOf.find(hostFolder); known != s.watchOf.end()) {
        auto back = s.watchedFolders.find(known->second);
        if (back != s.watchedFolders.end() && back->second == hostFolder) return true;
        s.watchOf.erase(known);
    }
    int wd = ::inotify_add_watch(s.inotifyFd, hostFolder.c_str(),
                                 IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF |
                                     IN_CLOSE_WRITE | IN_ATTRIB | IN_MODIFY | IN_ONLYDIR);
    if (wd < 0) return false;
    std::string& owner = s.watchedFolders[wd];
    if (!owner.empty() && owner != hostFolder) s.watchOf.erase(owner);
    owner = hostFolder;
    s.watchOf[hostFolder] = wd;
    return true;
}

// The per-thread state below is read several times per resolved name. This
// library is linked into the program, never loaded later, so its thread
// variables can sit in the static TLS block and be reached without a
// __tls_get_addr call each time.
#define CORE_THREAD_LOCAL thread_local __attribute__((tls_model("initial-exec")))

// A thread's scratch object of one kind (Site tells apart two of one type).
// Only its pointer is a thread variable: the main thread's thread variables
// are destroyed at exit before the static destructors run, and those may still
// map a path (a component saving its files as it is unloaded). A thread's
// object is freed when that thread ends; the main thread's lives to the end.
template <class T, int Site>
T& Scratch()
{
    CORE_THREAD_LOCAL T* mine = nullptr;
    if (mine) [[likely]]
        return *mine;
    static const pthread_key_t key = [] {
        pthread_key_t k;
        pthread_key_create(&k, [](void* object) { delete static_cast<T*>(object); });
        return k;
    }();
    mine = new T();
    pthread_setspecific(key, mine);
    return *mine;
}

// The calling thread's resolve batch: depth of open batches, and whether the
// watch was read since the outermost one opened.
CORE_THREAD_LOCAL int t_batchDepth = 0;
CORE_THREAD_LOCAL bool t_drainedInBatch = false;

// Whether the watch may hold reports that nobody applied yet: without a
// watcher thread always; with one, when it marked that reports wait, or while
// a file the program is writing has not been reported.
bool ReportsMayWait()
{
    const MapperState& s = State();
    return !s.watcherLive.load(std::memory_order_acquire) || s.reportsWait.load(std::memory_order_acquire) ||
           s.expectedCount.load(std::memory_order_acquire) != 0;
}

// Whether a miss may still read the watch: outside a batch whenever reports
// may wait; inside, until it has been read once (one system call a batch, which
// takes the watch as it stands then, whether the watcher has woken or not).
bool DrainPending() { return t_batchDepth == 0 ? ReportsMayWait() : !t_drainedInBatch; }

// Set by a miss that ended in a folder without a watch: such a folder is
// compared by its time at every miss, so its "no" may not be given again
// unasked (see AbsentStands).
CORE_THREAD_LOCAL bool t_missUnwatched = false;

// Outside a batch whenever reports may wait; inside, once.
bool ShouldDrain()
{
    if (t_batchDepth == 0) return ReportsMayWait();
    if (t_drainedInBatch) return false;
    t_drainedInBatch = true;
    return true;
}

void AppendHost(std::string& path, std::string_view name);

// The listings a run of events changes, copied once each and published
// together (other threads may still read the old ones).
using ListingEdits = std::unordered_map<std::string, std::shared_ptr<Listing>>;

// Rebuilds the two name indexes after entries moved.
void IndexEntries(Listing& listing)
{
    listing.exact.clear();
    listing.folded.clear();
    for (size_t i = 0; i < listing.entries.size(); ++i) {
        listing.exact.emplace(listing.entries[i].name, i);
        listing.folded.emplace(LowerText(listing.entries[i].name), i);
    }
}

// Under the mutex: the copy of a folder's listing that the events change.
Listing& EditOf(ListingEdits& edits, const std::string& folder, const Listing& current)
{
    std::shared_ptr<Listing>& edit = edits[folder];
    if (!edit) {
        edit = std::make_shared<Listing>();
        edit->entries = current.entries;
        edit->links = current.links;
        edit->exact = current.exact;
        edit->folded = current.folded;
        edit->mtime = current.mtime;
        edit->exists = current.exists;
        edit->watched = current.watched;
    }
    return *edit;
}

// An entry made or gone in a watched folder changes its listing by that one
// name, in the order the folder reports it, instead of dropping it: the
// program's own writes (a file written beside and renamed over another) then
// cost no new listing. True when the event was taken so.
// A status of the entry taken just before (the program's own change) spares
// a second look at it.
bool ApplyEntryEvent(MapperState& s, ListingEdits& edits, const std::string& folder, uint32_t mask,
                     const std::string& name, const struct stat* known = nullptr)
{
    constexpr uint32_t kMade = IN_CREATE | IN_MOVED_TO, kGone = IN_DELETE | IN_MOVED_FROM;
    if (name.empty() || (mask & (IN_Q_OVERFLOW | IN_IGNORED | IN_DELETE_SELF | IN_MOVE_SELF | IN_UNMOUNT))) return false;
    if ((mask & kMade) && (mask & kGone)) return false;
    auto cached = s.listings.find(folder);
    const auto edited = edits.find(folder);
    if (cached == s.listings.end() && edited == edits.end()) return true; // nothing held to keep true
    const Listing& current = edited != edits.end() ? *edited->second : *cached->second;
    if (!current.watched) return false;
    if (!(mask & (kMade | kGone))) {
        // New contents or a new status: the names stand, the statuses go.
        std::lock_guard statLock(current.statMutex);
        current.statState.clear();
        return true;
    }
    bool link = false, isFolder = false;
    if (mask & kMade) {
        std::string full = folder;
        AppendHost(full, name);
        struct stat st;
        link = known ? S_ISLNK(known->st_mode) : ::lstat(full.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
        isFolder = link ? ::stat(full.c_str(), &st) == 0 && S_ISDIR(st.st_mode) : (mask & IN_ISDIR) != 0;
        // A name made again as what it was (a file renamed over another):
        // the names stand, the statuses go, and no copy of the listing is made.
        if (const auto held = current.exact.find(name);
            held != current.exact.end() && current.entries[held->second].isFolder == isFolder &&
            current.links[held->second] == link) {
            std::lock_guard statLock(current.statMutex);
            current.statState.clear();
            return true;
        }
    }
    Listing& edit = EditOf(edits, folder, current);
    const auto at = edit.exact.find(name);
    if (mask & kGone) {
        if (at == edit.exact.end()) return true;
        edit.entries.erase(edit.entries.begin() + std::ptrdiff_t(at->second));
        edit.links.erase(edit.links.begin() + std::ptrdiff_t(at->second));
    } else {
        if (at != edit.exact.end()) {
            edit.entries[at->second].isFolder = isFolder;
            edit.links[at->second] = link;
        } else {
            // In the listing's order: case-insensitively, then exactly.
            const std::string lower = LowerText(name);
            size_t i = 0;
            while (i < edit.entries.size()) {
                const std::string other = LowerText(edit.entries[i].name);
                if (other > lower || (other == lower && edit.entries[i].name > name)) break;
                ++i;
            }
            edit.entries.insert(edit.entries.begin() + std::ptrdiff_t(i), FolderEntry{name, isFolder});
            edit.links.insert(edit.links.begin() + std::ptrdiff_t(i), link);
        }
    }
    IndexEntries(edit);
    return true;
}

// Under the mutex: a file the program writes is no longer awaited.
void Forget(MapperState& s, const std::string& folder, const std::string& name)
{
    const auto at = std::find(s.expected.begin(), s.expected.end(), std::make_pair(folder, name));
    if (at == s.expected.end()) return;
    s.expected.erase(at);
    s.expectedCount.store(s.expected.size(), std::memory_order_release);
}

// Under the mutex: what one watch event says of its folder.
void ApplyEvent(MapperState& s, ListingEdits& edits, int wd, uint32_t mask, const std::string& name)
{
    auto it = s.watchedFolders.find(wd);
    if (!s.expected.empty() && it != s.watchedFolders.end() && !name.empty() && !(mask & (IN_DELETE | IN_MOVED_FROM)))
        Forget(s, it->second, name);
    if (it != s.watchedFolders.end() && ApplyEntryEvent(s, edits, it->second, mask, name)) {
        // Taken above.
    } else if (it != s.watchedFolders.end() && mask == IN_MODIFY) {
        // New contents or a new time alone (a write still open, or a time
        // set without the access time): the names stand, the statuses go.
        auto listing = s.listings.find(it->second);
        if (listing != s.listings.end()) {
            std::lock_guard statLock(listing->second->statMutex);
            listing->second->statState.clear();
        }
    } else if (it != s.watchedFolders.end()) {
        s.listings.erase(it->second);
        edits.erase(it->second);
        s.generation.fetch_add(1, std::memory_order_release);
        if (mask & (IN_IGNORED | IN_DELETE_SELF | IN_MOVE_SELF)) s.watchOf.erase(it->second);
        if (mask & IN_IGNORED) s.watchedFolders.erase(it);
    }
    if (mask & IN_Q_OVERFLOW) {
        s.listings.clear();
        edits.clear();
        s.generation.fetch_add(1, std::memory_order_release);
    }
}

// Under the mutex: the changed listings take the place of the old ones.
void PublishEdits(MapperState& s, ListingEdits& edits)
{
    if (edits.empty()) return;
    for (auto& [folder, edit] : edits) s.listings[folder] = std::move(edit);
    edits.clear();
    s.generation.fetch_add(1, std::memory_order_release);
}

// A name the program is writing (HostPathForWrite) that a look-up missed in
// its folder's listing: when the file is there now it goes into the listing
// by name, from one status of that file, instead of a read of the whole
// watch. It stays awaited, so until the watch reports it the other misses
// read the watch as before, and its reports (echoes of what the listing now
// holds) are applied as any others. True when the listing now names it.
bool TakeOwnWrite(const std::string& hostFolder, std::string_view lower)
{
    MapperState& s = State();
    if (s.expectedCount.load(std::memory_order_acquire) == 0) return false;
    std::lock_guard lock(s.mutex);
    const auto own = std::find_if(s.expected.begin(), s.expected.end(), [&](const auto& e) {
        return e.first == hostFolder && LowerText(e.second) == lower;
    });
    if (own == s.expected.end()) return false;
    const auto cached = s.listings.find(hostFolder);
    if (cached == s.listings.end() || !cached->second->watched) return false;
    std::string full = hostFolder;
    AppendHost(full, own->second);
    struct stat st;
    if (::lstat(full.c_str(), &st) != 0) return false; // not made (yet): the watch answers
    ListingEdits edits;
    if (!ApplyEntryEvent(s, edits, hostFolder, IN_CREATE | (S_ISDIR(st.st_mode) ? IN_ISDIR : 0u), own->second, &st))
        return false;
    PublishEdits(s, edits);
    return true;
}

// Under the mutex: moves what the watch holds into s.pending. The watcher's
// mark is taken first, and the watcher looks at the watch again once told
// that it was read.
void ReadEvents(MapperState& s)
{
    AdoptAfterFork(s);
    if (s.inotifyFd < 0) return;
    s.watchReads.fetch_add(1, std::memory_order_relaxed);
    const bool marked = s.reportsWait.exchange(false, std::memory_order_acq_rel);
    alignas(struct inotify_event) char buf[8192];
    for (;;) {
        ssize_t n = ::read(s.inotifyFd, buf, sizeof buf);
        if (n <= 0) break;
        for (ssize_t at = 0; at + ssize_t(sizeof(struct inotify_event)) <= n;) {
            auto* ev = reinterpret_cast<const struct inotify_event*>(buf + at);
            s.pending.push_back({ev->wd, ev->mask, ev->len ? std::string(ev->name) : std::string()});
            at += ssize_t(sizeof(struct inotify_event)) + ssize_t(ev->len);
        }
    }
    if (marked && s.watcher) {
        const uint64_t one = 1;
        (void)!::write(s.watcher->kick, &one, sizeof one);
    }
}

// Under the mutex: drops the listings of every folder that changed.
void DrainEvents(MapperState& s)
{
    ReadEvents(s);
    ListingEdits edits;
    for (const WatchEvent& e : s.pending) ApplyEvent(s, edits, e.wd, e.mask, e.name);
    s.pending.clear();
    PublishEdits(s, edits);
}

// Under the mutex, before a watched folder is listed anew: the events of
// that folder that are already there (most often those of the program's own
// writes, which dropped its listing at once) are taken now, so that they do
// not drop the new listing once more. The other folders' events wait for the
// next ordinary read, as a batch expects.
void TakeEventsOf(MapperState& s, const std::string& hostFolder)
{
    const auto watch = s.watchOf.find(hostFolder);
    if (watch == s.watchOf.end()) return;
    const int wd = watch->second;
    ReadEvents(s);
    size_t kept = 0;
    ListingEdits edits;
    for (size_t i = 0; i < s.pending.size(); ++i) {
        WatchEvent& e = s.pending[i];
        if (e.wd == wd && !(e.mask & IN_Q_OVERFLOW)) ApplyEvent(s, edits, e.wd, e.mask, e.name);
        else s.pending[kept++] = std::move(e);
    }
    s.pending.resize(kept);
    if (kept) s.reportsWait.store(true, std::memory_order_release); // the next miss applies them
    // The folder is listed anew next: what the events changed of it goes.
    edits.erase(hostFolder);
    PublishEdits(s, edits);
}

bool Within(const std::string& folder, std::string_view root)
{
    while (root.size() > 1 && root.back() == '/') root.remove_suffix(1);
    if (root.empty() || !folder.starts_with(root)) return false;
    return folder.size() == root.size() || root == "/" || folder[root.size()] == '/';
}

std::string HostWorkingFolder();

// Under the mutex: whether the folder is one of the game's own, which are
// watched: the game folder (the working folder when none is set) and what it
// holds (the data and the mods), and the per-user places. Any other folder (a
// parent of those, up to "/") is compared by its time on a miss instead, so
// that writes elsewhere on the machine do not wake the game.
bool IsGameFolder(const MapperState& s, const std::string& hostFolder)
{
    if (Within(hostFolder, s.gameFolder.empty() ? HostWorkingFolder() : s.gameFolder)) return true;
    for (const UserPlace& place : s.userPlaces) {
        // A place "mods/*/save" is watched below "mods/", where its names vary.
        std::string_view root = place.hostFolder;
        if (const size_t star = root.find('*'); star != std::string_view::npos) root = root.substr(0, star);
        if (Within(hostFolder, root)) return true;
    }
    return false;
}

std::shared_ptr<const Listing> Scan(const std::string& hostFolder)
{
    auto listing = std::make_shared<Listing>();
    State().listingsMade.fetch_add(1, std::memory_order_relaxed);
    if (!StatFolderTime(hostFolder, listing->mtime)) return listing;
    {
        // Watch first, so a change made while scanning is not lost.
        MapperState& s = State();
        std::lock_guard lock(s.mutex);
        // Its waiting events first: one saying that its watch is gone (the
        // folder replaced) makes WatchFolder set a new one.
        const bool own = IsGameFolder(s, hostFolder);
        if (own) TakeEventsOf(s, hostFolder);
        listing->watched = own && WatchFolder(s, hostFolder);
    }
    DIR* dir = ::opendir(hostFolder.c_str());
    if (!dir) return listing;
    listing->exists = true;
    while (struct dirent* e = ::readdir(dir)) {
        std::string name = e->d_name;
        if (name == "." || name == "..") continue;
        bool folder = e->d_type == DT_DIR;
        bool link = e->d_type == DT_LNK;
        if (e->d_type == DT_UNKNOWN || link) {
            struct stat st;
            std::string full = hostFolder + (hostFolder.ends_with('/') ? "" : "/") + name;
            if (e->d_type == DT_UNKNOWN) link = ::lstat(full.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
            folder = ::stat(full.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
        }
        listing->entries.push_back({std::move(name), folder});
        listing->links.push_back(link);
    }
    ::closedir(dir);
    // Sorted with their link marks; each name lowered once, not per comparison.
    const size_t n = listing->entries.size();
    std::vector<std::string> lower(n);
    std::vector<size_t> order(n);
    for (size_t i = 0; i < n; ++i) {
        lower[i] = LowerText(listing->entries[i].name);
        order[i] = i;
    }
    std::sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        return lower[a] != lower[b] ? lower[a] < lower[b] : listing->entries[a].name < listing->entries[b].name;
    });
    std::vector<FolderEntry> entries;
    std::vector<bool> links;
    entries.reserve(n);
    links.reserve(n);
    listing->exact.reserve(n);
    listing->folded.reserve(n);
    for (size_t i = 0; i < n; ++i) {
        entries.push_back(std::move(listing->entries[order[i]]));
        links.push_back(listing->links[order[i]]);
        listing->exact.emplace(entries[i].name, i);
        listing->folded.emplace(std::move(lower[order[i]]), i);
    }
    listing->entries = std::move(entries);
    listing->links = std::move(links);
    return listing;
}

bool SameTime(const struct timespec& a, const struct timespec& b)
{
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// The listing this thread used last, valid while the generation holds.
struct LastListing {
    uint64_t generation = 0;
    std::string folder;
    std::shared_ptr<const Listing> listing;
};
LastListing& ThisThreadsListing() { return Scratch<LastListing, 0>(); }

// The listing stays alive through t_lastListing until this thread's next
// GetListing, so callers get a plain pointer (no reference count to move on
// every component of every path).
const Listing* Remember(MapperState& s, const std::string& hostFolder, std::shared_ptr<const Listing> listing)
{
    // Assigned in place: the folder text keeps its buffer from call to call.
    LastListing& t_lastListing = ThisThreadsListing();
    t_lastListing.generation = s.generation.load(std::memory_order_acquire);
    t_lastListing.folder = hostFolder;
    t_lastListing.listing = std::move(listing);
    return t_lastListing.listing.get();
}

// Valid until the calling thread's next GetListing. *scanned, when given, is
// set when the listing was made by this call: as new as a read of the watch
// would make it, so a second look at it is of no use.
const Listing* GetListing(const std::string& hostFolder, bool rescanIfChanged, bool* scanned = nullptr)
{
    if (scanned) *scanned = false;
    MapperState& s = State();
    const bool drain = rescanIfChanged && ShouldDrain();
    const LastListing& t_lastListing = ThisThreadsListing();
    if (!drain && t_lastListing.generation == s.generation.load(std::memory_order_acquire) &&
        t_lastListing.folder == hostFolder && (!rescanIfChanged || t_lastListing.listing->watched))
        return t_lastListing.listing.get();
    {
        std::lock_guard lock(s.mutex);
        if (drain) DrainEvents(s);
        // Most reads of the watch find nothing: this thread's last listing
        // then stands as it is, without a look-up of its folder.
        if (t_lastListing.generation == s.generation.load(std::memory_order_relaxed) &&
            t_lastListing.folder == hostFolder && t_lastListing.listing->watched)
            return t_lastListing.listing.get();
        auto it = s.listings.find(hostFolder);
        if (it != s.listings.end()) {
            if (!rescanIfChanged || it->second->watched) return Remember(s, hostFolder, it->second);
            struct timespec now {};
            bool exists = StatFolderTime(hostFolder, now);
            if (exists == it->second->exists && (!exists || SameTime(now, it->second->mtime)))
                return Remember(s, hostFolder, it->second);
        }
    }
    auto fresh = Scan(hostFolder);
    if (scanned) *scanned = true;
    std::lock_guard lock(s.mutex);
    s.listings[hostFolder] = fresh;
    s.generation.fetch_add(1, std::memory_order_release);
    return Remember(s, hostFolder, fresh);
}

// The game folder and the per-user places as this thread saw them last,
// refreshed when the generation moved.
struct Snapshot {
    uint64_t generation = 0;
    std::string gameFolder;
    std::vector<UserPlace> places;
};

const Snapshot& CurrentSnapshot()
{
    Snapshot& snap = Scratch<Snapshot, 0>();
    MapperState& s = State();
    if (snap.generation != s.generation.load(std::memory_order_acquire)) {
        std::lock_guard lock(s.mutex);
        snap.gameFolder = s.gameFolder;
        snap.places = s.userPlaces;
        snap.generation = s.generation.load(std::memory_order_relaxed);
    }
    return snap;
}

const std::string& CurrentGameFolder() { return CurrentSnapshot().gameFolder; }

// Appends name to a host path, with a separator where one is needed.
void AppendHost(std::string& path, std::string_view name)
{
    if (!path.empty() && path.back() != '/') path += '/';
    path += name;
}

// Appends to hostFolder the real name of `component` inside it; false, and
// nothing appended, when none matches. The exact name wins over another entry
// with the same lower-case name.
bool AppendMatch(std::string& hostFolder, const std::string& component)
{
    std::string& lower = Scratch<std::string, 1>(); // keeps its buffer for the next component
    lower.assign(component);
    for (char& c : lower) c = Lower(c);
    for (int attempt = 0; attempt < 2; ++attempt) {
        bool scanned = false;
        auto listing = GetListing(hostFolder, attempt == 1, &scanned);
        auto it = listing->folded.find(lower);
        if (it != listing->folded.end()) {
            const std::string& first = listing->entries[it->second].name;
            AppendHost(hostFolder, first == component || listing->exact.count(component) ? component : first);
            return true;
        }
        if (!listing->watched) t_missUnwatched = true;
        if (scanned) break;
        // A file the program is writing is taken by name, without the watch.
        if (attempt == 0 && listing->watched && TakeOwnWrite(hostFolder, lower)) {
            listing = GetListing(hostFolder, false);
            if (auto own = listing->folded.find(lower); own != listing->folded.end()) {
                const std::string& first = listing->entries[own->second].name;
                AppendHost(hostFolder, first == component || listing->exact.count(component) ? component : first);
                return true;
            }
        }
        // A second look finds nothing new when the watch may not be read now,
        // or when the listing was made just now.
        if (listing->watched && !DrainPending()) break;
    }
    return false;
}

std::string HostWorkingFolder()
{
    std::vector<char> buf(4096);
    while (!::getcwd(buf.data(), buf.size())) {
        if (errno != ERANGE || buf.size() > (1u << 20)) return "/";
        buf.resize(buf.size() * 2);
    }
    return buf.data();
}

struct SplitPath {
    std::string drive; // "C:" when given
    bool rooted = false;
    std::vector<std::string> components;
    // The leading components that are the working folder's own (a relative
    // path without a game folder): a real host path, taken as it stands.
    size_t workingComponents = 0;
};

// lowest, when given, follows the fewest components the list held on the way.
void PushComponents(std::string_view text, std::vector<std::string>& out, size_t* lowest = nullptr)
{
    size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && IsSeparator(text[i])) ++i;
        size_t start = i;
        while (i < text.size() && !IsSeparator(text[i])) ++i;
        if (i == start) break;
        std::string_view c = text.substr(start, i - start);
        if (c == ".") continue;
        if (c == "..") {
            if (!out.empty()) out.pop_back();
            if (lowest) *lowest = std::min(*lowest, out.size());
            continue;
        }
        out.emplace_back(c);
    }
}

// Splits and normalises: the components are counted from the mapped root.
SplitPath Normalise(std::string_view path, const std::string& gameFolder)
{
    SplitPath out;
    if (path.size() >= 2 && path[1] == ':' &&
        ((path[0] >= 'a' && path[0] <= 'z') || (path[0] >= 'A' && path[0] <= 'Z'))) {
        out.drive = std::string(path.substr(0, 2));
        path.remove_prefix(2);
        out.rooted = true;
    }
    if (!path.empty() && IsSeparator(path[0])) out.rooted = true;
    if (!out.rooted && gameFolder.empty()) {
        PushComponents(HostWorkingFolder(), out.components);
        out.workingComponents = out.components.size();
    }
    PushComponents(path, out.components, &out.workingComponents);
    return out;
}

// Where the path starts: the game folder (or "/"), or the host folder of the
// per-user place that holds it, with the components left to match from there.
size_t StartOf(const SplitPath& split, const std::string& game, std::string& cur)
{
    cur = game.empty() ? std::string("/") : game;
    for (const UserPlace& place : CurrentSnapshot().places) {
        const size_t n = place.components.size();
        if (split.components.size() < n || (!place.isFolder && split.components.size() != n) || n == 0) continue;
        std::vector<std::string> wild;
        bool match = true;
        for (size_t i = 0; i < n && match; ++i) {
            const std::string lower = LowerText(split.components[i]);
            if (place.components[i] == "*") wild.push_back(split.components[i]);
            else if (i + 1 == n && !place.isFolder)
                match = lower == place.components[i] || lower.starts_with(place.components[i] + ".");
            else match = lower == place.components[i];
        }
        if (!match) continue;
        std::string host = place.hostFolder;
        for (const std::string& w : wild)
            if (const size_t star = host.find('*'); star != std::string::npos) host.replace(star, 1, w);
        cur = host;
        return place.isFolder ? n : n - 1;
    }
    // The working folder is where the path starts: its parents are neither
    // listed nor watched.
    if (split.workingComponents > 0) {
        cur.clear();
        for (size_t i = 0; i < split.workingComponents; ++i) cur += "/" + split.components[i];
        return split.workingComponents;
    }
    return 0;
}

// The host folders of the last few folders resolved, while no listing, game
// folder or per-user place changed: the files of one folder are resolved one
// after another, and only their last component then needs a look-up. A folder
// is kept only when every one of its components matched an entry, so its host
// folder is what a full resolve would reach from the same listings.
struct ResolvedFolder {
    uint64_t generation = 0;
    std::string windowsFolder; // the path's text before its last component
    std::string hostFolder;
};
constexpr size_t kResolvedFolders = 4;
using ResolvedFolders = std::array<ResolvedFolder, kResolvedFolders>;
CORE_THREAD_LOCAL size_t t_nextResolvedFolder = 0;

// Where the last component of a path starts (trailing separators ignored), or
// npos when the path has no last component the folder cache may take: none,
// "." or "..", which change the folder itself.
size_t LastComponentAt(std::string_view path, size_t& length)
{
    size_t end = path.size();
    while (end > 0 && IsSeparator(path[end - 1])) --end;
    size_t at = end;
    while (at > 0 && !IsSeparator(path[at - 1])) --at;
    length = end - at;
    const std::string_view last = path.substr(at, length);
    if (length == 0 || last == "." || last == ".." || (at == 0 && length >= 2 && last[1] == ':')) return std::string_view::npos;
    return at;
}

// Whether the folder of a path of folderComponents components (plus its last
// one) starts where the whole path does: no per-user place has as many
// components as the folder, so none can tell the two apart.
bool PlacesAgree(size_t folderComponents)
{
    for (const UserPlace& place : CurrentSnapshot().places)
        if (place.components.size() >= folderComponents) return false;
    return true;
}

// Resolve into out, whose storage is reused (see ToHostPathInto).
void ResolveInto(std::string_view windowsPath, std::string& out);

std::string Resolve(std::string_view windowsPath)
{
    std::string cur;
    ResolveInto(windowsPath, cur);
    return cur;
}

void ResolveInto(std::string_view windowsPath, std::string& out)
{
    const uint64_t generation = State().generation.load(std::memory_order_acquire);
    const std::string& game = CurrentGameFolder();
    size_t lastLength = 0;
    const size_t lastAt = LastComponentAt(windowsPath, lastLength);
    // A relative path without a game folder starts at the working folder,
    // which may change without the generation moving.
    const bool drive = windowsPath.size() >= 2 && windowsPath[1] == ':' &&
                       ((windowsPath[0] >= 'a' && windowsPath[0] <= 'z') || (windowsPath[0] >= 'A' && windowsPath[0] <= 'Z'));
    const bool rooted = drive || (!windowsPath.empty() && IsSeparator(windowsPath[0])); // as Normalise counts it
    const bool cacheable = lastAt != std::string_view::npos && (rooted || !game.empty());
    ResolvedFolders& t_resolvedFolders = Scratch<ResolvedFolders, 0>();
    if (cacheable) {
        const std::string_view folder = windowsPath.substr(0, lastAt);
        for (const ResolvedFolder& f : t_resolvedFolders) {
            if (f.generation != generation || f.windowsFolder != folder) continue;
            const std::string_view last = windowsPath.substr(lastAt, lastLength);
            out.reserve(f.hostFolder.size() + 1 + last.size());
            out = f.hostFolder;
            std::string& component = Scratch<std::string, 2>();
            component.assign(last);
            if (!AppendMatch(out, component)) AppendHost(out, component);
            return;
        }
    }
    SplitPath split = Normalise(windowsPath, game);
    std::string& cur = out;
    cur.clear();
    const size_t first = StartOf(split, game, cur);
    // The folder is the components but the last (Normalise keeps a plain last
    // component last).
    const size_t folderEnd = split.components.empty() ? 0 : split.components.size() - 1;
    const bool keepFolder = cacheable && first <= folderEnd && PlacesAgree(folderEnd);
    bool matching = true;
    for (size_t i = first; i < split.components.size(); ++i) {
        if (i == folderEnd && keepFolder && matching) {
            ResolvedFolder& f = t_resolvedFolders[t_nextResolvedFolder++ % kResolvedFolders];
            f.generation = generation;
            f.windowsFolder.assign(windowsPath.substr(0, lastAt));
            f.hostFolder = cur;
        }
        const std::string& c = split.components[i];
        if (matching && AppendMatch(cur, c)) continue;
        matching = false;
        AppendHost(cur, c);
    }
}

// Resolves like Resolve; false at the first component that matches nothing.
bool ResolveExisting(std::string_view windowsPath, std::string& out)
{
    const std::string& game = CurrentGameFolder();
    SplitPath split = Normalise(windowsPath, game);
    const size_t first = StartOf(split, game, out);
    for (size_t i = first; i < split.components.size(); ++i) {
        if (!AppendMatch(out, split.components[i])) return false;
    }
    if (!split.components.empty()) return true;
    t_missUnwatched = true; // the root itself: asked of the system each time
    struct stat st;
    return ::stat(out.c_str(), &st) == 0;
}

std::string ParentOf(const std::string& hostPath)
{
    size_t slash = hostPath.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return hostPath.substr(0, slash);
}

} // namespace

ResolveBatch::ResolveBatch()
{
    if (t_batchDepth++ == 0) t_drainedInBatch = false;
}

ResolveBatch::~ResolveBatch() { --t_batchDepth; }

void SetGameFolder(std::string hostFolder)
{
    while (hostFolder.size() > 1 && hostFolder.back() == '/') hostFolder.pop_back();
    MapperState& s = State();
    std::unique_ptr<Watcher> retired;
    {
        std::lock_guard lock(s.mutex);
        AdoptAfterFork(s);
        s.gameFolder = std::move(hostFolder);
        s.listings.clear();
        s.generation.fetch_add(1, std::memory_order_release);
        retired = RetireWatcher(s); // a new descriptor gets a new watcher
        CloseWatch(s);
    }
    JoinRetired(std::move(retired));
}

void RefreshListings()
{
    MapperState& s = State();
    std::lock_guard lock(s.mutex);
    DrainEvents(s);
}

void StopWatchingForChanges()
{
    MapperState& s = State();
    std::unique_ptr<Watcher> retired;
    {
        std::lock_guard lock(s.mutex);
        retired = RetireWatcher(s);
    }
    JoinRetired(std::move(retired));
}

namespace {
// No thread of the mapper's outlives the program's static objects; paths
// mapped after this (other static destructors) read the watch at each miss.
struct StopWatcherAtExit {
    ~StopWatcherAtExit()
    {
        MapperState& s = State();
        {
            std::lock_guard lock(s.mutex);
            s.shutDown = true;
        }
        StopWatchingForChanges();
    }
} g_stopWatcherAtExit;
} // namespace

void MapToUserFolder(std::string_view gamePlace, std::string hostFolder, bool isFolder)
{
    while (hostFolder.size() > 1 && hostFolder.back() == '/') hostFolder.pop_back();
    UserPlace place;
    place.hostFolder = std::move(hostFolder);
    place.isFolder = isFolder;
    const std::string game = GameFolder();
    // Counted as Normalise counts a relative path now; "*" survives it.
    for (const std::string& c : Normalise(gamePlace, game).components) place.components.push_back(LowerText(c));
    if (place.components.empty()) return;
    MapperState& s = State();
    std::lock_guard lock(s.mutex);
    s.userPlaces.push_back(std::move(place));
    s.generation.fetch_add(1, std::memory_order_release);
}

void ClearUserFolders()
{
    MapperState& s = State();
    std::lock_guard lock(s.mutex);
    s.userPlaces.clear();
    s.generation.fetch_add(1, std::memory_order_release);
}

std::string GameFolder()
{
    MapperState& s = State();
    std::lock_guard lock(s.mutex);
    return s.gameFolder;
}

std::string ToHostPath(std::string_view windowsPath) { return Resolve(windowsPath); }

void ToHostPathInto(std::string_view windowsPath, std::string& out) { ResolveInto(windowsPath, out); }

std::string FullWindowsPath(std::string_view windowsPath)
{
    SplitPath split = Normalise(windowsPath, GameFolder());
    std::string out = split.drive.empty() ? std::string("C:") : split.drive;
    if (split.components.empty()) return out + "\\";
    for (const std::string& c : split.components) out += "\\" + c;
    return out;
}

std::string WorkingFolder()
{
    if (!GameFolder().empty()) return "C:\\";
    return FullWindowsPath(".");
}

bool IsInWorkingFolder(std::string_view windowsPath)
{
    const bool drive = windowsPath.size() >= 2 && windowsPath[1] == ':' &&
                       ((windowsPath[0] >= 'a' && windowsPath[0] <= 'z') || (windowsPath[0] >= 'A' && windowsPath[0] <= 'Z'));
    if (!CurrentGameFolder().empty()) return !drive || Lower(windowsPath[0]) == 'c'; // the working folder is "C:\"
    std::string full = LowerText(FullWindowsPath(windowsPath));
    std::string working = LowerText(WorkingFolder());
    if (!working.ends_with('\\')) working += '\\';
    return (full + "\\").starts_with(working);
}

bool WildcardMatch(std::string_view pattern, std::string_view name)
{
    if (pattern == "*.*") return true;
    // "*" and a plain tail ("*.gun"), the searches' common shape: the tail of
    // the name compared, as the walk below would.
    if (pattern.size() > 1 && pattern[0] == '*' && pattern.find_first_of("*?", 1) == std::string_view::npos) {
        const std::string_view tail = pattern.substr(1);
        if (name.size() < tail.size()) return false;
        const std::string_view end = name.substr(name.size() - tail.size());
        for (size_t i = 0; i < tail.size(); ++i)
            if (Lower(tail[i]) != Lower(end[i])) return false;
        return true;
    }
    size_t p = 0, n = 0, starP = std::string_view::npos, starN = 0;
    while (n < name.size()) {
        if (p < pattern.size() && (pattern[p] == '?' || Lower(pattern[p]) == Lower(name[n]))) {
            ++p;
            ++n;
        } else if (p < pattern.size() && pattern[p] == '*') {
            starP = p++;
            starN = n;
        } else if (starP != std::string_view::npos) {
            p = starP + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    return p == pattern.size();
}

std::vector<FolderEntry> ListFolder(std::string_view windowsFolder)
{
    std::string host = Resolve(windowsFolder);
    return GetListing(host, true)->entries;
}

namespace {

// Whether a per-user place of one component may take the bare name (lower
// case), as StartOf would match it.
bool PlaceMayHold(const UserPlace& place, std::string_view lower)
{
    if (place.components.size() != 1) return false;
    const std::string& c = place.components[0];
    if (c == "*" || lower == c) return true;
    return !place.isFolder && lower.size() > c.size() && lower.starts_with(c) && lower[c.size()] == '.';
}

// The common question of the finder: does a bare file name ("gun.xml": no
// drive, no separator, not "." or "..") exist in the game folder? Answered
// from the game folder's listing without building a path; nullopt when the
// name is not of that form or a per-user place may hold it (ResolveExisting
// then answers).
std::optional<bool> BareNameExists(std::string_view name)
{
    if (name.empty() || name == "." || name == ".." || (name.size() >= 2 && name[1] == ':')) return std::nullopt;
    std::string& lower = Scratch<std::string, 3>();
    lower.resize(name.size());
    for (size_t i = 0; i < name.size(); ++i) { // one pass: fold, and look for separators
        if (IsSeparator(name[i])) return std::nullopt;
        lower[i] = Lower(name[i]);
    }
    const Snapshot& snap = CurrentSnapshot();
    if (snap.gameFolder.empty()) return std::nullopt;
    for (const UserPlace& place : snap.places)
        if (PlaceMayHold(place, lower)) return std::nullopt;
    // As AppendMatch: the second look reads the watch when it may.
    for (int attempt = 0; attempt < 2; ++attempt) {
        bool scanned = false;
        auto listing = GetListing(snap.gameFolder, attempt == 1, &scanned);
        if (listing->folded.count(lower)) return true;
        if (!listing->watched) t_missUnwatched = true;
        if (scanned) break;
        if (attempt == 0 && listing->watched && TakeOwnWrite(snap.gameFolder, lower)) return true;
        if (listing->watched && !DrainPending()) break;
    }
    return false;
}

} // namespace

bool PathExists(std::string_view windowsPath, uint64_t& absentStamp)
{
    absentStamp = 0;
    MapperState& s = State();
    const uint64_t before = s.generation.load(std::memory_order_acquire);
    if (PathExists(windowsPath)) return true;
    // The "no" stands while nothing that made it moves: no listing changed
    // meanwhile (another thread's included), each folder that missed is
    // watched, the watch may not be read again, and the path is taken from
    // the game folder (a relative one otherwise follows the working folder).
    if (!t_missUnwatched && !DrainPending() && !CurrentGameFolder().empty() &&
        s.generation.load(std::memory_order_acquire) == before)
        absentStamp = before;
    return false;
}

bool AbsentStands(uint64_t absentStamp)
{
    return absentStamp != 0 && absentStamp == State().generation.load(std::memory_order_acquire) && !DrainPending();
}

bool PathExists(std::string_view windowsPath)
{
    // Callers often ask for one name several times in a row (once per content
    // source): the last answer stands while no listing changed, and a "no"
    // only while the watch may not be read again.
    struct LastAnswer {
        uint64_t generation = 0;
        std::string path;
        bool exists = false;
        bool missUnwatched = false;
    };
    LastAnswer& last = Scratch<LastAnswer, 0>();
    const uint64_t generation = State().generation.load(std::memory_order_acquire);
    if (last.generation == generation && last.path == windowsPath && (last.exists || !DrainPending())) {
        t_missUnwatched = last.missUnwatched;
        return last.exists;
    }
    t_missUnwatched = false;
    bool exists = false;
    if (const std::optional<bool> bare = BareNameExists(windowsPath)) {
        exists = *bare;
    } else {
        std::string host;
        exists = ResolveExisting(windowsPath, host);
    }
    last.generation = State().generation.load(std::memory_order_acquire);
    last.path.assign(windowsPath); // keeps its buffer for the next name
    last.exists = exists;
    last.missUnwatched = t_missUnwatched;
    return exists;
}

std::vector<FolderEntry> ListMatches(std::string_view windowsFolder, std::string_view pattern)
{
    return ListHostMatches(Resolve(windowsFolder), pattern);
}

std::vector<FolderEntry> ListHostMatches(const std::string& host, std::string_view pattern)
{
    std::vector<FolderEntry> out;
    auto listing = GetListing(host, true);
    bool wild = pattern.find_first_of("*?") != std::string_view::npos;
    if (!wild) {
        if (listing->exact.count(std::string(pattern))) {
            out.push_back(listing->entries[listing->exact.at(std::string(pattern))]);
        } else {
            auto it = listing->folded.find(LowerText(pattern));
            if (it != listing->folded.end()) out.push_back(listing->entries[it->second]);
        }
        return out;
    }
    for (const FolderEntry& e : listing->entries)
        if (WildcardMatch(pattern, e.name)) out.push_back(e);
    return out;
}

bool IsLinkEntry(const std::string& hostFolder, std::string_view name)
{
    const Listing* listing = GetListing(hostFolder, false);
    const auto at = listing->exact.find(std::string(name));
    if (at != listing->exact.end() && at->second < listing->links.size()) return listing->links[at->second];
    std::string full = hostFolder;
    AppendHost(full, name);
    struct stat st;
    return ::lstat(full.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

bool StatEntry(const std::string& hostFolder, std::string_view name, struct stat& out, bool* isLink)
{
    std::string& key = Scratch<std::string, 4>(); // keep their buffers from entry to entry
    std::string& full = Scratch<std::string, 5>();
    auto statOf = [&](struct stat& st) {
        full.assign(hostFolder);
        AppendHost(full, name);
        return ::stat(full.c_str(), &st) == 0;
    };
    key.assign(name);
    const Listing* listing = GetListing(hostFolder, false);
    auto at = listing->exact.find(key);
    if (isLink) { // as IsLinkEntry answers, from the same look-up
        if (at != listing->exact.end() && at->second < listing->links.size()) {
            *isLink = listing->links[at->second];
        } else {
            full.assign(hostFolder);
            AppendHost(full, name);
            struct stat st;
            *isLink = ::lstat(full.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
        }
    }
    if (!listing->watched) return statOf(out);
    // A held status is good until the watch reports a change to the folder or
    // the file; read the watch first (outside a batch always, inside once), so a
    // write or a new time set a moment ago is seen.
    if (DrainPending()) {
        const Listing* now = GetListing(hostFolder, true);
        if (!now->watched) return statOf(out);
        if (now != listing) at = now->exact.find(key), listing = now;
    }
    if (at == listing->exact.end()) return statOf(out);
    std::lock_guard lock(listing->statMutex);
    if (listing->statState.empty()) {
        listing->statState.assign(listing->entries.size(), 0);
        listing->stats.resize(listing->entries.size());
    }
    uint8_t& state = listing->statState[at->second];
    if (state == 0) state = statOf(listing->stats[at->second]) ? 1 : 2;
    if (state == 1) out = listing->stats[at->second];
    return state == 1;
}

void NoteFolderChanged(const std::string& hostPath)
{
    std::string parent = ParentOf(hostPath);
    MapperState& s = State();
    std::lock_guard lock(s.mutex);
    s.listings.erase(parent);
    s.listings.erase(hostPath); // the path itself, when it was a folder
    s.generation.fetch_add(1, std::memory_order_release);
}

MapperCounts CountsSoFar()
{
    const MapperState& s = State();
    return {s.listingsMade.load(std::memory_order_relaxed), s.watchReads.load(std::memory_order_relaxed)};
}

void DropListingCache()
{
    MapperState& s = State();
    std::lock_guard lock(s.mutex);
    s.listings.clear();
    s.generation.fetch_add(1, std::memory_order_release);
}

namespace {
// What the program did itself to a name: took it away, made it (done and
// there: a folder made, a file renamed onto it), tried something whose
// outcome is unknown (a failed call), or is about to write it.
enum class OwnChange { Gone, Made, Unknown, Writing };

// A watched folder's listing stays through the program's own changes, in a
// batch too, and changes by the one name: what the change took away goes at
// once, what it made comes at once from one status of it, and a file about
// to be written is awaited (TakeOwnWrite takes it at the first miss once it
// is there; until the watch has reported it, every other miss reads the
// watch as without a watcher). The watch's reports of these changes, read
// later, are echoes of what the listing holds already and change nothing.
// After an unknown outcome the next miss reads the watch (in a batch, which
// reads it once, the listing goes); an unwatched folder's listing goes.
// A status of the path taken by the caller (of the file it has just made)
// spares the look at it.
void NoteOwnChange(const std::string& hostPath, OwnChange change, const struct stat* known = nullptr)
{
    const std::string parent = ParentOf(hostPath);
    const size_t slash = hostPath.find_last_of('/');
    const std::string name = slash == std::string::npos ? std::string() : hostPath.substr(slash + 1);
    struct stat st;
    if (change == OwnChange::Made && known) st = *known;
    else if (change == OwnChange::Made && ::lstat(hostPath.c_str(), &st) != 0) change = OwnChange::Unknown; // gone again
    MapperState& s = State();
    std::lock_guard lock(s.mutex);
    const bool watched = s.watchOf.count(parent) && !name.empty();
    if (watched) {
        if (change == OwnChange::Gone) {
            Forget(s, parent, name);
        } else if (change == OwnChange::Writing) {
            if (std::find(s.expected.begin(), s.expected.end(), std::make_pair(parent, name)) == s.expected.end())
                s.expected.emplace_back(parent, name);
            s.expectedCount.store(s.expected.size(), std::memory_order_release);
        } else if (change == OwnChange::Unknown) {
            s.reportsWait.store(true, std::memory_order_release);
        }
    }
    s.listings.erase(hostPath); // the path itself, when it was a folder
    s.generation.fetch_add(1, std::memory_order_release);
    const auto it = s.listings.find(parent);
    if (it == s.listings.end()) return;
    if (!watched || !it->second->watched || (change == OwnChange::Unknown && t_batchDepth > 0)) {
        s.listings.erase(it);
        return;
    }
    if (change == OwnChange::Writing || change == OwnChange::Unknown) return;
    uint32_t mask = IN_DELETE;
    if (change == OwnChange::Made) mask = IN_MOVED_TO | (S_ISDIR(st.st_mode) ? IN_ISDIR : 0u);
    ListingEdits edits;
    if (!ApplyEntryEvent(s, edits, parent, mask, name, change == OwnChange::Made ? &st : nullptr)) {
        s.listings.erase(parent);
        return;
    }
    PublishEdits(s, edits);
}
} // namespace

bool CreateFolder(std::string_view windowsPath)
{
    std::string host = Resolve(windowsPath);
    bool ok = ::mkdir(host.c_str(), 0777) == 0;
    // A folder that was there already changed nothing: its listings stand.
    if (ok || errno != EEXIST) NoteOwnChange(host, ok ? OwnChange::Made : OwnChange::Unknown);
    return ok;
}

bool RemoveFile(std::string_view windowsPath)
{
    std::string host = Resolve(windowsPath);
    bool ok = ::unlink(host.c_str()) == 0;
    NoteOwnChange(host, ok ? OwnChange::Gone : OwnChange::Unknown);
    return ok;
}

bool RenameFile(std::string_view fromWindowsPath, std::string_view toWindowsPath)
{
    std::string from = Resolve(fromWindowsPath);
    std::string to = Resolve(toWindowsPath);
    bool ok = std::rename(from.c_str(), to.c_str()) == 0;
    NoteOwnChange(from, ok ? OwnChange::Gone : OwnChange::Unknown);
    NoteOwnChange(to, ok ? OwnChange::Made : OwnChange::Unknown);
    return ok;
}

std::string HostPathForWrite(std::string_view windowsPath)
{
    std::string host = Resolve(windowsPath);
    NoteOwnChange(host, OwnChange::Writing);
    return host;
}

ReplaceResult ReplaceFileBytes(std::string_view windowsPath, std::string_view bytes, int* error)
{
    int ignored = 0;
    int& err = error ? *error : ignored;
    err = 0;
    const std::string host = Resolve(windowsPath);
    const std::string temp = host + ".tmp";
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) {
        err = errno;
        return ReplaceResult::CannotOpen;
    }
    for (size_t at = 0; at < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.data() + at, bytes.size() - at);
        if (n > 0) at += size_t(n);
        else if (n < 0 && errno == EINTR) continue;
        else {
            err = n < 0 ? errno : EIO;
            break;
        }
    }
    struct stat st {};
    if (!err && ::fstat(fd, &st) != 0) err = errno;
    if (::close(fd) != 0 && !err) err = errno;
    if (err) {
        ::unlink(temp.c_str());
        return ReplaceResult::CannotWrite;
    }
    if (std::rename(temp.c_str(), host.c_str()) != 0) {
        err = errno;
        ::unlink(temp.c_str());
        return ReplaceResult::CannotReplace;
    }
    // The temporary never stood in the listing (its reports, read later,
    // change nothing): the file alone is made again.
    NoteOwnChange(host, OwnChange::Made, &st);
    return ReplaceResult::Written;
}

ReplaceResult WriteFileReplacing(std::string_view windowsPath, const std::function<bool(std::ostream&)>& write,
                                 int* error)
{
    int ignored = 0;
    int& err = error ? *error : ignored;
    err = 0;
    const std::string temp = std::string(windowsPath) + ".tmp";
    const std::string hostTemp = HostPathForWrite(temp);
    errno = 0;
    std::ofstream out(hostTemp, std::ios::binary | std::ios::trunc);
    if (!out.is_open()) {
        err = errno;
        return ReplaceResult::CannotOpen;
    }
    bool ok = write(out);
    out.flush();
    ok = ok && out.good();
    if (!ok) err = errno;
    out.close();
    ok = ok && !out.fail();
    if (ok) {
        // The bytes reach the disk before the name moves, so the rename never
        // publishes a file that a crash could leave empty.
        const int fd = ::open(hostTemp.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0 || ::fsync(fd) != 0) {
            err = errno;
            ok = false;
        }
        if (fd >= 0) ::close(fd);
    }
    if (!ok) {
        if (!err) err = EIO;
        RemoveFile(temp);
        return ReplaceResult::CannotWrite;
    }
    if (!RenameFile(temp, windowsPath)) {
        err = errno;
        RemoveFile(temp);
        return ReplaceResult::CannotReplace;
    }
    return ReplaceResult::Written;
}

} // namespace core
