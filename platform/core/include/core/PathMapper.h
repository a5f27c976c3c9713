// The path mapper: the one place where a Windows-form path of the system
// ("data\save\game", "C:\Games\Corvane\mods") becomes a host path.
//
// Rules:
//  - '\' and '/' both separate components; "." is dropped and ".." climbs, never
//    above the root.
//  - A path with a drive ("C:\x") or a leading separator ("\x") is rooted: the
//    root is the game folder when one is set, else the host's "/". A relative
//    path is taken from the game folder when one is set, else from the process's
//    working folder.
//  - Each component is matched case-insensitively against the folder's entries
//    when the exact name is absent. A component that matches nothing is kept as
//    given, so a path to a file about to be created maps to where it will be.
//  - Folder listings are cached, so a lookup costs no scan per call. When the
//    program creates, renames or deletes through the functions below, a watched
//    folder's listing changes by that name (an unwatched one is dropped); on a miss, a folder that changed behind the program's back
//    (seen through an inotify watch, or its modification time where no watch can
//    be set) is scanned again. Only the game's own folders are watched: the game
//    folder (the working folder when none is set) with what it holds, and the
//    per-user places; a relative path starts at the working folder as it
//    stands, so its parents are not listed, and any other folder is compared
//    by its time. A folder listed anew takes the watch's reports of it that
//    are already there (those of the program's own writes), so they do not
//    drop the new listing again.
//  - A thread of the mapper's waits on the watch and marks that reports wait,
//    so a miss outside a batch costs no system call while none do; the next
//    miss reads and applies them. A change made behind the program's back is thus seen once
//    that thread has woken (the scheduler's wake-up latency); RefreshListings
//    applies the watch's reports at once, for a caller that must see such a
//    change now. The program's own changes through the functions below are
//    seen at once. (PathMapper.cpp, "How fresh a listing is", says how.)
//  - A thread that resolves many names opens a ResolveBatch: while one is open
//    the watch is read at most once, at the first miss, which takes the
//    listings as they stand then. Changes made behind the program's back
//    during a batch are seen in the next one. The game opens one per frame.
// All functions are safe to call from several threads.
#pragma once

#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

struct stat;

namespace core {

// Sets the host folder that drive roots and relative paths map into; an empty
// text clears it. Drops the listing cache.
void SetGameFolder(std::string hostFolder);
std::string GameFolder();

// Per-user places. The game folder may be read-only, so the files a user makes
// (options, logs, unlocked lists, best times, saves, replays) live in the
// per-user folders (UserFolders.h) while the data folder and the mods stay in
// the game folder. A mapping names a place relative to the game folder (the
// working folder when none is set, as at the call) in Windows form: a file
// ("options.xml", which also covers its variants "options.xml.tmp",
// "options.xml.1") or a folder ("data\save", its whole subtree). A component
// "*" matches any one name, which replaces the "*" of the host folder in turn
// ("mods\*\save" -> ".../mods/*/save"). Names are matched without regard to
// case. Every function below follows the mappings; Windows-form paths do not
// change. ClearUserFolders drops them all.
void MapToUserFolder(std::string_view gamePlace, std::string hostFolder, bool isFolder);
void ClearUserFolders();

// Host path for a Windows-form path, resolved case-insensitively.
std::string ToHostPath(std::string_view windowsPath);
// The same into out, reusing its storage: for a caller opening file after file.
void ToHostPathInto(std::string_view windowsPath, std::string& out);

// The Windows form of the absolute path (GetFullPathName's job): a drive, then
// the components from the root with "." and ".." removed. With a game folder set
// the drive root stands for it ("C:\data\sound"); without, for the host root.
std::string FullWindowsPath(std::string_view windowsPath);

// The working folder in Windows form, as GetCurrentDirectory gives it: "C:\" when
// a game folder is set (it is the drive's root), else "C:" followed by the host
// working folder ("C:\home\me\corvane").
std::string WorkingFolder();

// True when FullWindowsPath(windowsPath) lies in WorkingFolder(), compared
// without regard to case. With a game folder set that is every path on drive C
// or on none, answered without building either text.
bool IsInWorkingFolder(std::string_view windowsPath);

// Case-insensitive wildcard match of one name: '*' any run, '?' one character.
// "*.*" matches every name, as on Windows.
bool WildcardMatch(std::string_view pattern, std::string_view name);

struct FolderEntry {
    std::string name;
    bool isFolder = false;
};

// Entries of the folder (resolved as above), sorted case-insensitively, without
// "." and "..". Empty when the folder does not exist.
std::vector<FolderEntry> ListFolder(std::string_view windowsFolder);

// True when every component of the path matches an entry (from the cache).
bool PathExists(std::string_view windowsPath);
// The same, for a caller that asks for one path again and again (the finder,
// once per resolve): a "no" that may be given again without a look at the
// disk sets absentStamp (else 0), and AbsentStands(absentStamp) stays true
// while that "no" holds: inside the calling thread's resolve batch, after the
// batch read the watch, while no listing, game folder or per-user place
// changed. Outside a batch the same holds while no report of the watch waits
// unread, so a file made behind the program's back is seen at the first ask
// after the watcher marked it (or after RefreshListings).
bool PathExists(std::string_view windowsPath, uint64_t& absentStamp);
bool AbsentStands(uint64_t absentStamp);

// The entries of the folder whose names match the wildcard pattern, in listing
// order; filtered from the cache without copying the rest.
std::vector<FolderEntry> ListMatches(std::string_view windowsFolder, std::string_view pattern);

// The status (stat) of the entry `name` of a host folder, as a listing of it
// names it; false when there is none. A watched folder's listing keeps each
// entry's status from the first ask until the listing goes, which any change
// seen in the folder makes it do: an entry created, deleted, renamed, written
// and closed, or given new attributes. (A file still open for writing shows
// its status as at the last ask, as the directory entries of Windows do.)
// Without a watch the system is asked every time. With isLink, also whether
// the entry is a symbolic link, as IsLinkEntry answers, from the same look-up.
bool StatEntry(const std::string& hostFolder, std::string_view name, struct stat& out, bool* isLink = nullptr);

// Forget the cached listing of the host folder that holds hostPath (called after
// the program changed that folder); DropListingCache forgets all of them.
void NoteFolderChanged(const std::string& hostPath);
void DropListingCache();

// Applies what the watch has reported now, on the calling thread: after it,
// a change made behind the program's back before the call is seen (inside a
// batch too).
void RefreshListings();

// What the mapper has asked of the system since the process started: folders
// listed (read whole) and reads of the watch. For tests and benchmarks that
// show a listing kept or a read saved.
struct MapperCounts {
    uint64_t listingsMade = 0;
    uint64_t watchReads = 0;
};
MapperCounts CountsSoFar();

// Ends the thread that waits on the watch (the program's exit does so too);
// until a new game folder is set and listed, every miss reads the watch.
void StopWatchingForChanges();

// A resolve batch of the calling thread (see above); batches nest, the
// outermost one counts.
class ResolveBatch {
public:
    ResolveBatch();
    ~ResolveBatch();
    ResolveBatch(const ResolveBatch&) = delete;
    ResolveBatch& operator=(const ResolveBatch&) = delete;
};

// Changes to the file system through the mapper, which keep the cache true.
bool CreateFolder(std::string_view windowsPath);
bool RemoveFile(std::string_view windowsPath);
bool RenameFile(std::string_view fromWindowsPath, std::string_view toWindowsPath);

// Host path for a file the caller is about to create or truncate: resolved as
// ToHostPath; the file is seen at the next lookup once made, without a new
// listing of its folder.
std::string HostPathForWrite(std::string_view windowsPath);

// Writes a file whole or not at all: write(out) fills "<path>.tmp" beside it,
// which is flushed to the disk and then renamed over the path, so a save cut
// short (a crash, a full disk, a failed write) leaves the old file as it was.
// On failure the temporary is removed; the result names the step that failed
// and *error (when given) holds its errno.
enum class ReplaceResult { Written, CannotOpen, CannotWrite, CannotReplace };
ReplaceResult WriteFileReplacing(std::string_view windowsPath, const std::function<bool(std::ostream&)>& write,
                                 int* error = nullptr);
// The same for bytes made beforehand, without the flush to the disk (a file
// the program makes again at will, such as the options): "<host name>.tmp"
// beside the file the path resolves to, written and renamed over it. Neither
// name needs a look-up of a name that is not there, so a save costs no read
// of the watch, and the folder's listing changes by the file's name alone.
ReplaceResult ReplaceFileBytes(std::string_view windowsPath, std::string_view bytes, int* error = nullptr);

} // namespace core
