// CHistoryStore: the history of the pages and files the user exchanged with
// each friend. It records what the network library brings (pages, system
// pages, file offers) through a hidden observer window and what the send
// windows report, one file per (user, friend) under the profile's "Core\q\"
// (see HistoryFile.h), reads chosen friends' files into display lines on a
// filler thread for the history window, and rewrites files to delete events.
//
// File names: the user and the friend each go through the message queue's
// reversible file-name escaper, joined by '%': alice%bob.his stays as it is,
// and no name reaches another folder ("/", "..", wildcards are escaped).
//
// Sharing: an append takes an exclusive flock on the file, readers a shared
// one, each with a bounded wait, so an append that meets a reader waits for
// it instead of dropping the event. An append writes the record before it
// raises the count, so a cut-off append leaves the file readable, and the
// next append counts that record. A file the reader cannot read to its end
// (another header, a torn record, bytes after the last) is named in the
// log, its bytes kept in "<file>.damaged", and it is written anew with the
// records that read before anything is appended. Deletion
// writes a temporary file exclusively, syncs it and renames it over the
// history file; the history file is never deleted first.
#pragma once

#include <sys/types.h>

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "FriendsPlugin/HistoryFile.h"
#include "Ossary/CMessage.h"
#include "Ossary/CObserverEx.h"
#include "gdi/Gdi.h"
#include "mfc/CString.h"
#include "sync/OwnThread.h"
#include "sync/Sync.h"

struct ICoExtendedConfig;

// A display line: "<id> <date> <label> <friend>\n<text>" and its colour,
// with the event's id and friend kept beside it (the history list takes
// them from here, never from splitting the text). The no-events line has
// id 0 and no friend. Its texts point into the HistoryLines holding it; the
// line's text is followed by a zero byte there.
struct HistoryListItem {
    std::string_view text;
    COLORREF colour = 0;
    int32_t id = 0;
    std::string_view friendName;
    // The text, zero-terminated.
    const char* Text() const { return text.empty() ? "" : text.data(); }
};

// Memory for display lines: a large block is mapped with its pages made at
// once (one call in place of a page fault every 4 KB), a small one comes
// from the heap. Freed by HistoryBlockFree.
struct HistoryBlockFree {
    size_t size = 0; // 0: from the heap
    void operator()(char* block) const;
};
using HistoryBlock = std::unique_ptr<char, HistoryBlockFree>;
HistoryBlock NewHistoryBlock(size_t bytes);

// A growing array of trivially copyable T in a HistoryBlock.
template <class T> class HistoryBlockArray {
    static_assert(std::is_trivially_copyable_v<T> && alignof(T) <= alignof(std::max_align_t));

public:
    size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    T* begin() const { return Data(); }
    T* end() const { return Data() + size_; }
    T& operator[](size_t i) const { return Data()[i]; }
    void reserve(size_t n)
    {
        if (n <= capacity_) return;
        HistoryBlock grown = NewHistoryBlock(n * sizeof(T));
        if (size_) std::memcpy(grown.get(), block_.get(), size_ * sizeof(T));
        block_ = std::move(grown);
        capacity_ = n;
    }
    void push_back(const T& value)
    {
        if (size_ == capacity_) reserve(capacity_ ? capacity_ * 2 : 16);
        Data()[size_++] = value;
    }
    void clear()
    {
        block_.reset();
        size_ = capacity_ = 0;
    }

private:
    T* Data() const { return reinterpret_cast<T*>(block_.get()); }
    HistoryBlock block_;
    size_t size_ = 0, capacity_ = 0;
};

// The display lines of a history window and the blocks their texts are in:
// a fill writes all its lines into one block, so 10,000 lines cost two
// allocations, not 20,000. Moved, never copied; the lines stay valid until
// clear() or the end of the object.
class HistoryLines {
public:
    HistoryLines() = default;
    HistoryLines(HistoryLines&&) = default;
    HistoryLines& operator=(HistoryLines&&) = default;
    HistoryLines(const HistoryLines&) = delete;
    HistoryLines& operator=(const HistoryLines&) = delete;

    size_t size() const { return items_.size(); }
    bool empty() const { return items_.empty(); }
    const HistoryListItem& operator[](size_t i) const { return items_[i]; }
    const HistoryListItem& back() const { return items_[items_.size() - 1]; }
    const HistoryListItem* begin() const { return items_.begin(); }
    const HistoryListItem* end() const { return items_.end(); }
    void clear();
    // Room for this many lines in all.
    void reserve(size_t lines) { items_.reserve(lines); }

    // A block of `bytes` for the texts of lines about to be added; it lives
    // as long as the lines.
    char* NewBlock(size_t bytes);
    // A line whose texts are already in a block of this object.
    void Add(const HistoryListItem& line) { items_.push_back(line); }
    // A line whose texts are copied into a block of their own.
    void AddCopy(std::string_view text, COLORREF colour, int32_t id, std::string_view friendName);

private:
    HistoryBlockArray<HistoryListItem> items_;
    std::vector<HistoryBlock> blocks_;
};

// The message the filler posts when it ends (WM_USER + 500).
constexpr UINT WM_HISTORY_FILL_DONE = 0x0400 + 500;

class CHistoryStore {
public:
    CHistoryStore();
    ~CHistoryStore();
    CHistoryStore(const CHistoryStore&) = delete;
    CHistoryStore& operator=(const CHistoryStore&) = delete;

    static CHistoryStore& Instance();

    // The hidden window, the network subject, the paths.
    void Start();
    void Stop();
    // The paths alone (Start's last step): from the application object, or
    // "default%" and "default.cfg" without one.
    void Configure();
    // Paths given directly (the preview program, fuzzing).
    void SetPaths(const CString& prefix, const CString& profileFile)
    {
        prefix_ = prefix;
        profile_ = profileFile;
    }

    // What the user sent: kind 16 (CMessageTransferFile) or 57
    // (CMessageTqNetOutFriendsPagePlayer); other kinds are ignored. Through
    // the writer once started, as what arrives.
    void RecordOutgoing(const CMessage* message, int kind);
    // What the network library brought: kinds 8, 31 and 35.
    void RecordIncoming(UINT type, const CMessage* message);
    bool AppendEvent(const CString& friendName, const CString& text, uint32_t kind, uint32_t direction,
                     const struct tm& local);

    // One event to append.
    struct Event {
        CString friendName, text;
        uint32_t kind = 0, direction = 0;
        struct tm local {};
    };
    // Appends the events in their order under one take of the ids (one
    // write of "LastEventId" for all); an event whose file cannot be opened,
    // or is of another form, takes no id. The number appended.
    size_t AppendEvents(const std::vector<Event>& events);

    // The hidden window's way with incoming events: they go to the store's
    // writer thread (started by Start, at a low priority), which appends
    // what has come together, in order, while the window's thread goes on
    // with the notice and the tray tip. Without a started store they are
    // appended at once.
    void QueueIncoming(UINT type, const CMessage* message);
    // Returns once what was queued is appended.
    void FlushIncoming();
    // Starts a filler thread and returns at once.
    bool LoadInto(const std::vector<CString>& friends, HistoryLines* target, HANDLE stop,
                  HANDLE done, HWND window);
    bool DeleteEvents(const std::vector<int32_t>& ids, const std::vector<CString>& friends);

    void SetReceivedColour(COLORREF c) { received_ = c; }
    void SetSentColour(COLORREF c) { sent_ = c; }
    void SetNoEventsColour(COLORREF c) { noEvents_ = c; }
    COLORREF ReceivedColour() const { return received_; }
    COLORREF SentColour() const { return sent_; }
    COLORREF NoEventsColour() const { return noEvents_; }

    // The Windows path of a friend's history file ("" before Configure).
    CString HistoryPath(const CString& friendName) const;
    const CString& Prefix() const { return prefix_; }
    const CString& ProfileFile() const { return profile_; }
    // The escaped file-name part of a user or friend name.
    static CString EscapedName(const CString& name);

    // The clock "now" comes from (seconds since 1970); tests move it.
    void SetClock(std::function<time_t()> clock) { clock_ = std::move(clock); }
    time_t Now() const { return clock_ ? clock_() : time(nullptr); }
    // How long a file lock is waited for, in milliseconds.
    void SetLockWait(int milliseconds) { lockWaitMs_ = milliseconds; }
    int LockWait() const { return lockWaitMs_; }

    HWND ObserverWindow() const { return window_; }

private:
    friend class CHistoryFillerThread;
    bool RewriteWithout(const CString& friendName, const std::vector<int32_t>& sortedIds);
    // Where an append to a file that is there goes (behind its counted
    // records) and their count; a damaged file is set aside first (fd may
    // then be another). False: nothing may be appended.
    bool PlaceForAppend(const std::string& host, const CString& path, int& fd, off_t& end, int32_t& count);

    void ReleaseConfig();
    bool IncomingEvent(UINT type, const CMessage* message, Event& event) const;

    void StartWriter();
    void StopWriter();
    // To the writer when it runs (in order with what is queued), else at once.
    void Write(Event event);

    CObserverEx observer_;
    // The writer thread and what it is given; its lock is taken before the
    // history lock, never after.
    OwnThread writer_;
    std::mutex writeLock_;
    std::condition_variable writeWake_, written_;
    std::vector<Event> toWrite_;
    bool writing_ = false, stopWriter_ = false, writerRuns_ = false;
    HWND window_ = nullptr;
    // The configuration component the appends keep the last event id with,
    // made at the first append and used under the appends' lock.
    ICoExtendedConfig* config_ = nullptr;
    CString prefix_;  // "<profile>Core\q\<escaped user>%"
    CString profile_; // the user's configuration file
    COLORREF received_ = 0, sent_ = 0, noEvents_ = 0;
    std::function<time_t()> clock_;
    int lockWaitMs_ = 500;
    // Each file as this store's last append left it (under the appends'
    // lock): a file found so needs no walk through its records.
    struct KnownFile {
        uint64_t device = 0, inode = 0;
        int64_t size = 0, changedNs = 0;
        int32_t count = 0;
    };
    std::map<std::string, KnownFile> known_;
};

// The filler: reads the named friends' files into display lines.
class CHistoryFillerThread {
public:
    // Reads the show flags (missing: 1, written back) and the labels.
    void Setup(const std::vector<CString>& friends, HistoryLines* target, const CHistoryStore& store,
               HANDLE stop, HANDLE done, HWND window);
    // The thread's work, on the calling thread; posts WM_HISTORY_FILL_DONE
    // to the window and sets the done event at its end.
    void Run();

private:
    bool Stopped() const;

    std::vector<CString> friends_;
    HistoryLines* target_ = nullptr;
    CString prefix_, profile_;
    COLORREF received_ = 0, sent_ = 0, noEvents_ = 0;
    HANDLE stop_ = nullptr, done_ = nullptr;
    HWND window_ = nullptr;
    bool showPages_ = true, showFiles_ = true;
    bool configured_ = false; // the configuration component was there
    CString labelPageIn_, labelPageOut_, labelFileIn_, labelFileOut_, noEventsText_;
    time_t now_ = 0;
    int lockWaitMs_ = 500;
};

// The pager time stamp: 13 digits, year - 1900 (3), month from 0 (2), day,
// hour, minute, second (2 each), in UTC; each field reads its leading
// digits (none: 0), missing fields read 0. Returned as local time.
struct tm ParsePagerTimeStamp(const CString& text);
// The other way: a local time as the 13-digit UTC stamp.
CString MakePagerTimeStamp(const struct tm& local);
// "%d/%02d/%02d %02d:%02d:%02d" of a local time.
CString HistoryDateText(const struct tm& local);
