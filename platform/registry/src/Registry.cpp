/*
 * Implements the Win32 registry calls on top of one text file in the user's configuration folder,
 * with the parsed tree of that file held in memory. A call that touches keys or values first turns
 * its HKEY into a root and a path of names with Resolve, then hands a lambda to WithTree, which
 * takes the locks, brings the tree up to date, runs the lambda and saves the file if a change is
 * reported. One mutex covers both the tree and the handle table, so handles are resolved before
 * WithTree and new ones made after it.
 */
#include "sync/ProcessSingleton.h"
#include "registry/Registry.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <strings.h>
#include <unordered_map>
#include <vector>

#include "core/UserFolders.h"

namespace registry_detail {

struct Value {
    std::string name;
    DWORD type = REG_NONE;
    std::vector<BYTE> data;
};

// Children sit behind unique_ptr, so a Key* stays valid while its siblings are added or shifted. A
// Value* does not: growing values may move the elements, so such a pointer has to be taken after
// the insertion.
struct Key {
    std::string name;
    std::vector<Value> values;              // in the order they were made
    std::vector<std::unique_ptr<Key>> subs; // sorted case-insensitively
};

bool SameName(const std::string& a, const std::string& b) { return strcasecmp(a.c_str(), b.c_str()) == 0; }

struct Tree {
    Key roots[4];
};

inline const char* const kRootTokens[4] = {"HKCR", "HKCU", "HKLM", "HKU"};

// An open key is remembered by its names, not by a pointer into the tree, because Load may replace
// the whole tree between two calls. The path is walked anew at each use, so a handle outlives its
// key and works again if a key is made under the same path.
struct Handle {
    int root = 0;
    std::vector<std::string> path;
    REGSAM access = 0;
};

struct Store {
    // Not recursive, and held by WithTree while its callback runs, so a callback must not call
    // Resolve, NewHandle or another registry function.
    std::mutex lock; // one change at a time within the process
    Tree tree;
    // While false, a read cannot take the short way in WithTree and goes through the file lock and
    // Load.
    bool cached = false;
    struct stat cachedStat {};
    std::string cachedPath;
    std::unordered_map<uintptr_t, Handle> handles;
    // NewHandle adds 4 before use, so the first handle given out is 0x1004.
    uintptr_t nextHandle = 0x1000;
    uint64_t saves = 0; // the store files this process wrote
};

Store& store() { return ProcessSingleton<Store>(); }

// ---- text form: "CORVANE-REGISTRY 1", then "K <root>[\<part>...]" lines,
// each followed by its "V <name> <type> <hex data>" lines. Names are
// %-escaped (every byte outside 0x21..0x7E, and '%').

std::string Escape(const std::string& s)
{
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : s) {
        // The backslash is escaped too, since it joins the parts of a path in a "K" line, and the
        // space because it separates fields: "a b" becomes "a%20b".
        if (c <= 0x20 || c >= 0x7F || c == '%' || c == '\\') {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        } else {
            out += static_cast<char>(c);
        }
    }
    return out.empty() ? "%" : out; // a lone '%' is the empty name
}

int HexDigit(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// Reverses Escape. On false, out may hold the part decoded so far, so callers drop it.
bool Unescape(const std::string& s, std::string& out)
{
    out.clear();
    if (s == "%") return true;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '%') {
            out += s[i];
            continue;
        }
        // Two digits must follow the '%'. In "a%4" the '%' is at 1, and 1 + 2 reaches the size of
        // 3, so the name is refused.
        if (i + 2 >= s.size()) return false;
        int hi = HexDigit(s[i + 1]), lo = HexDigit(s[i + 2]);
        if (hi < 0 || lo < 0) return false;
        out += static_cast<char>(hi * 16 + lo);
        i += 2;
    }
    return true;
}

// Keeps empty parts and yields at least one part even for empty text, which is why Parse may read
// lines[0], fields[0] and parts[0] without a check on the count.
void Split(const std::string& s, char sep, std::vector<std::string>& parts)
{
    parts.clear();
    size_t start = 0;
    for (;;) {
        size_t p = s.find(sep, start);
        parts.push_back(s.substr(start, p == std::string::npos ? std::string::npos : p - start));
        if (p == std::string::npos) break;
        start = p + 1;
    }
}

Key* Child(Key& k, const std::string& name)
{
    for (auto& s : k.subs)
        if (SameName(s->name, name)) return s.get();
    return nullptr;
}

// Returns the existing child when one matches without regard to case, so the spelling that came
// first stays.
Key* AddChild(Key& k, const std::string& name)
{
    if (Key* c = Child(k, name)) return c;
    auto n = std::make_unique<Key>();
    n->name = name;
    // The order must use the same comparison as SameName. With "Alpha" and "Gamma" present, "beta"
    // goes in at index 1; RegEnumKeyExA hands out children by this index.
    auto at = std::lower_bound(k.subs.begin(), k.subs.end(), name, [](const std::unique_ptr<Key>& a, const std::string& b) {
        return strcasecmp(a->name.c_str(), b.c_str()) < 0;
    });
    return k.subs.insert(at, std::move(n))->get();
}

Value* FindValue(Key& k, const std::string& name)
{
    for (auto& v : k.values)
        if (SameName(v.name, name)) return &v;
    return nullptr;
}

// Reads the text form into tree, line by line, with "V" lines going to the key of the last "K"
// line. It stops at the first line it cannot take and leaves tree half filled, so the caller
// parses into a tree of its own and keeps it only on success.
bool Parse(const std::string& text, Tree& tree)
{
    std::vector<std::string> lines, fields, parts;
    Split(text, '\n', lines);
    if (lines.empty() || lines[0] != "CORVANE-REGISTRY 1") return false;
    Key* current = nullptr;
    for (size_t i = 1; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        // The newline that ends the last line leaves one empty line behind it.
        if (line.empty()) continue;
        Split(line, ' ', fields);
        if (fields[0] == "K" && fields.size() == 2) {
            Split(fields[1], '\\', parts);
            int root = -1;
            for (int r = 0; r < 4; ++r)
                if (parts[0] == kRootTokens[r]) root = r;
            if (root < 0) return false;
            current = &tree.roots[root];
            std::string name;
            for (size_t p = 1; p < parts.size(); ++p) {
                // A key name must not be empty, so a doubled or trailing backslash in a "K" line
                // makes the text invalid.
                if (!Unescape(parts[p], name) || name.empty()) return false;
                // Missing parents are made on the way, so a key's line may come without lines for
                // the keys above it, and a repeated "K" line just selects the key again.
                current = AddChild(*current, name);
            }
        } else if (fields[0] == "V" && fields.size() == 4 && current) {
            Value v;
            if (!Unescape(fields[1], v.name)) return false;
            char* end = nullptr;
            errno = 0;
            unsigned long type = std::strtoul(fields[2].c_str(), &end, 10);
            if (errno || !end || *end || fields[2].empty() || type > 0xFFFFFFFFul) return false;
            v.type = static_cast<DWORD>(type);
            // "-" stands for no data, because an empty fourth field would be hard to tell from a
            // cut line. The reference keeps the temporary string alive to the end of the block.
            const std::string& hex = fields[3] == "-" ? std::string() : fields[3];
            if (hex.size() % 2) return false;
            for (size_t h = 0; h < hex.size(); h += 2) {
                int hi = HexDigit(hex[h]), lo = HexDigit(hex[h + 1]);
                if (hi < 0 || lo < 0) return false;
                v.data.push_back(static_cast<BYTE>(hi * 16 + lo));
            }
            // Lookups stop at the first match, so a second value of the same name could not be
            // reached; the text is refused instead.
            if (FindValue(*current, v.name)) return false;
            current->values.push_back(std::move(v));
        } else {
            return false;
        }
    }
    return true;
}

// Writes a key, its values and then its subkeys, depth first. The values have to come before the
// subkeys, as Parse gives a "V" line to the nearest "K" line above it. The path passed in is
// already escaped.
void WriteKey(std::string& out, const Key& k, const std::string& path)
{
    // Written even for a key without values or subkeys, or empty keys would be lost at the next
    // load.
    out += "K " + path + "\n";
    static const char* hex = "0123456789ABCDEF";
    for (const Value& v : k.values) {
        out += "V " + Escape(v.name) + " " + std::to_string(v.type) + " ";
        if (v.data.empty()) out += "-";
        // A REG_SZ value v holding "one" and its zero ends up as "V v 1 6F6E6500".
        for (BYTE b : v.data) {
            out += hex[b >> 4];
            out += hex[b & 15];
        }
        out += "\n";
    }
    for (const auto& s : k.subs) WriteKey(out, *s, path + "\\" + Escape(s->name));
}

std::string Serialize(const Tree& tree)
{
    std::string out = "CORVANE-REGISTRY 1\n";
    for (int r = 0; r < 4; ++r) WriteKey(out, tree.roots[r], kRootTokens[r]);
    return out;
}

// ---- file access under the lock

class FileLock {
public:
    FileLock(const std::string& folder, bool exclusive)
    {
        // The lock is on a file of its own because Save replaces the store by a rename: a lock on
        // the store would stay with the old inode while others open the new one. O_CLOEXEC keeps a
        // program started meanwhile from inheriting the descriptor and with it the lock.
        fd_ = ::open((folder + "/registry.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (fd_ >= 0) {
            // A signal may interrupt the wait, which is then simply begun again.
            while (flock(fd_, exclusive ? LOCK_EX : LOCK_SH) != 0 && errno == EINTR) {
            }
        }
    }
    ~FileLock()
    {
        if (fd_ >= 0) ::close(fd_); // closing drops the lock
    }
    bool Ok() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

// True when the tree held is the store file as it stands: the same file
// (every write replaces it by a rename, so a new inode), size and time.
bool HeldIsCurrent(const Store& s, const std::string& path, const struct stat& st)
{
    return s.cached && s.cachedPath == path && st.st_dev == s.cachedStat.st_dev && st.st_ino == s.cachedStat.st_ino &&
           st.st_size == s.cachedStat.st_size && st.st_mtim.tv_sec == s.cachedStat.st_mtim.tv_sec &&
           st.st_mtim.tv_nsec == s.cachedStat.st_mtim.tv_nsec;
}

// Brings s.tree in line with the file; the caller holds both the mutex and the file lock. A
// missing file gives an empty tree and is not marked as cached, since there is no stamp to compare
// later.
void Load(Store& s, const std::string& path)
{
    // Taken before the contents are read: if the file changed in between, the older stamp would no
    // longer match and the next call would read again.
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) {
        s.tree = Tree{};
        s.cached = false;
        s.cachedPath = path;
        return;
    }
    if (HeldIsCurrent(s, path, st)) return;
    std::string text;
    if (FILE* f = std::fopen(path.c_str(), "rb")) {
        char buf[65536];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, n);
        std::fclose(f);
    }
    // Parsed apart from s.tree, so a half-read tree never takes its place.
    Tree fresh;
    if (!Parse(text, fresh)) {
        std::fprintf(stderr, "registry: the store %s is damaged; it is kept as %s.damaged and read as empty\n",
                     path.c_str(), path.c_str());
        // Moving the file away keeps its bytes, as the next Save would otherwise rename a new
        // store over them. An earlier .damaged file is replaced.
        std::rename(path.c_str(), (path + ".damaged").c_str());
        s.tree = Tree{};
        s.cached = false;
        s.cachedPath = path;
        return;
    }
    s.tree = std::move(fresh);
    s.cached = true;
    s.cachedStat = st;
    s.cachedPath = path;
}

// Writes the whole tree to a temporary file and renames it over the store, so a reader sees either
// the old file or the new one. On failure the store file is left as it was, but s.tree already has
// the change, which is why WithTree then clears cached.
bool Save(Store& s, const std::string& folder, const std::string& path)
{
    std::string text = Serialize(s.tree);
    // In the same folder as the store, because a rename cannot cross file systems. mkstemp fills
    // in the X's in place.
    std::string tmp = folder + "/registry.store.XXXXXX";
    int fd = mkstemp(tmp.data());
    if (fd < 0) return false;
    fchmod(fd, 0600);
    size_t done = 0;
    // write may take fewer bytes than asked, so done counts what has gone out and the loop goes on
    // from there.
    while (done < text.size()) {
        ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ::close(fd);
            ::unlink(tmp.c_str());
            return false;
        }
        done += static_cast<size_t>(n);
    }
    // The data goes to disk before the rename, or a crash could leave the store's name on an
    // incomplete file.
    fsync(fd);
    ::close(fd);
    if (std::rename(tmp.c_str(), path.c_str()) != 0) {
        ::unlink(tmp.c_str());
        return false;
    }
    // The file lock is still held, so this is the stamp of the file just written and the next read
    // can use the tree in memory. If stat fails, the old stamp stays and no longer matches, which
    // leads to a fresh load.
    struct stat st {};
    if (stat(path.c_str(), &st) == 0) {
        s.cachedStat = st;
        s.cached = true;
    }
    ++s.saves;
    return true;
}

// Runs fn on the current tree; fn returns an error code and whether it
// changed the tree (then the store is written).
LONG WithTree(bool write, const std::function<LONG(Tree&, bool&)>& fn)
{
    Store& s = store();
    // The process mutex is taken before the file lock, and both stay held until fn has run and the
    // store is saved.
    std::lock_guard lk(s.lock);
    std::string folder = core::UserConfigFolder();
    std::string path = folder + "/registry.store";
    // A read of a tree that is still the file needs neither the lock nor a
    // read: writers replace the file whole, so an unchanged stamp means no
    // write has landed since it was read (or written) here.
    if (!write) {
        struct stat st {};
        if (s.cached && stat(path.c_str(), &st) == 0 && HeldIsCurrent(s, path, st)) {
            bool unchanged = false;
            return fn(s.tree, unchanged);
        }
    }
    // The lock file lives in this folder, so the folder has to exist first.
    if (!core::EnsureUserFolder(folder)) return ERROR_CANTWRITE;
    FileLock fl(folder, write);
    if (!fl.Ok()) return ERROR_CANTWRITE;
    // Must follow the lock: another process may have written while this one waited, and a change
    // made to the older tree would wipe out that write.
    Load(s, path);
    bool changed = false;
    LONG r = fn(s.tree, changed);
    if (write && changed) {
        if (!Save(s, folder, path)) {
            s.cached = false; // re-read what is really there next time
            return ERROR_CANTWRITE;
        }
    }
    return r;
}

// Appends to out without clearing it, which OpenOrCreate uses to extend a handle's path. Empty
// parts are dropped, so "\\A\\\\B\\" gives A and B, and a null path adds nothing.
void SplitPath(const char* sub, std::vector<std::string>& out)
{
    if (!sub) return;
    std::string part;
    for (const char* p = sub;; ++p) {
        if (*p == '\\' || *p == 0) {
            if (!part.empty()) out.push_back(part);
            part.clear();
            if (*p == 0) break;
        } else {
            part += *p;
        }
    }
}

// The handle's root and path (caller holds no lock). False for a bad handle.
bool Resolve(HKEY key, Handle& out)
{
    auto v = reinterpret_cast<uintptr_t>(key);
    // The predefined roots are numbers, not entries in the table: 0x80000001 gives root 1, "HKCU"
    // in kRootTokens. They carry full access.
    if (v >= 0x80000000u && v <= 0x80000003u) {
        out.root = static_cast<int>(v - 0x80000000u);
        out.path.clear();
        out.access = KEY_ALL_ACCESS;
        return true;
    }
    Store& s = store();
    std::lock_guard lk(s.lock);
    auto it = s.handles.find(v);
    if (it == s.handles.end()) return false;
    out = it->second;
    return true;
}

Key* Walk(Tree& t, int root, const std::vector<std::string>& path)
{
    Key* k = &t.roots[root];
    for (const auto& p : path) {
        k = Child(*k, p);
        if (!k) return nullptr;
    }
    return k;
}

HKEY NewHandle(const Handle& h)
{
    Store& s = store();
    std::lock_guard lk(s.lock);
    s.nextHandle += 4;
    s.handles[s.nextHandle] = h;
    return reinterpret_cast<HKEY>(s.nextHandle);
}

// Serves both open and create. The new path is the base handle's path plus the parts of subKey; an
// empty subKey gives a second handle to the same key, with its own access rights.
LONG OpenOrCreate(HKEY key, const char* subKey, REGSAM desired, PHKEY result, DWORD* disposition, bool create)
{
    if (!result) return ERROR_INVALID_PARAMETER;
    *result = nullptr;
    Handle base;
    if (!Resolve(key, base)) return ERROR_INVALID_HANDLE;
    Handle h = base;
    SplitPath(subKey, h.path);
    h.access = desired;
    // The right is asked for whenever subKey names something, even if that key turns out to exist,
    // as the tree has not been looked at yet.
    if (create && h.path.size() > base.path.size() && !(base.access & KEY_CREATE_SUB_KEY))
        return ERROR_ACCESS_DENIED;
    bool created = false;
    LONG r = WithTree(create, [&](Tree& t, bool& changed) -> LONG {
        // The base key is walked on its own to tell a handle whose key is gone from a subkey that
        // was not found.
        Key* k = Walk(t, h.root, base.path);
        if (!k) return ERROR_KEY_DELETED;
        // Starts behind the base path: a base of "Software" with subKey "A\\B" has three parts,
        // and the loop handles indices 1 and 2.
        for (size_t i = base.path.size(); i < h.path.size(); ++i) {
            Key* c = Child(*k, h.path[i]);
            if (!c) {
                if (!create) return ERROR_FILE_NOT_FOUND;
                c = AddChild(*k, h.path[i]);
                // One missing part is enough to report a new key and to have the store written; a
                // create that finds all parts saves nothing.
                created = changed = true;
            }
            k = c;
        }
        return ERROR_SUCCESS;
    });
    if (r != ERROR_SUCCESS) return r;
    if (disposition) *disposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
    *result = NewHandle(h);
    return ERROR_SUCCESS;
}

// On input *nameSize counts the room including the ending zero, on output the characters without
// it: "Tessary" needs 8 and reports 7. When the room is too small, *nameSize is left alone.
LONG CopyOut(const std::string& src, char* name, DWORD* nameSize)
{
    if (!nameSize) return ERROR_INVALID_PARAMETER;
    if (!name || src.size() + 1 > *nameSize) return ERROR_MORE_DATA;
    std::memcpy(name, src.c_str(), src.size() + 1);
    *nameSize = static_cast<DWORD>(src.size());
    return ERROR_SUCCESS;
}

} // namespace registry_detail
using namespace registry_detail;

namespace registry {
std::string StorePath() { return core::UserConfigFolder() + "/registry.store"; }

// Gives a number for telling whether the store has changed since an earlier call, and 0 when there
// is no file.
uint64_t StoreStamp()
{
    const std::string path = StorePath();
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) return 0;
    // Every write replaces the file: another inode, size or time for other
    // processes' writes (as the held tree is judged), and this process's own
    // writes counted, as a freed inode may come back with the same size
    // within one tick of the file clock.
    uint64_t saves = 0;
    {
        Store& s = store();
        std::lock_guard lk(s.lock);
        saves = s.saves;
    }
    uint64_t h = 1469598103934665603ull;
    for (uint64_t v : {uint64_t(st.st_dev), uint64_t(st.st_ino), uint64_t(st.st_size), uint64_t(st.st_mtim.tv_sec),
                       uint64_t(st.st_mtim.tv_nsec), saves, uint64_t(std::hash<std::string>{}(path))})
        h = (h ^ v) * 1099511628211ull;
    return h | 1; // never 0
}

bool ReadString(HKEY key, const char* name, std::string& out)
{
    char buffer[2048] = {};
    // One byte is held back for the zero written below, so data of more than 2047 bytes makes the
    // call fail and leaves out untouched.
    DWORD size = sizeof buffer - 1, type = 0;
    if (RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size) != ERROR_SUCCESS ||
        type != REG_SZ)
        return false;
    buffer[size < sizeof buffer ? size : sizeof buffer - 1] = '\0';
    out = buffer;
    return true;
}
} // namespace registry

LONG RegOpenKeyExA(HKEY key, const char* subKey, DWORD, REGSAM desired, PHKEY result)
{
    return OpenOrCreate(key, subKey, desired, result, nullptr, false);
}

LONG RegCreateKeyExA(HKEY key, const char* subKey, DWORD, char*, DWORD, REGSAM desired, void*, PHKEY result,
                     DWORD* disposition)
{
    return OpenOrCreate(key, subKey, desired, result, disposition, true);
}

LONG RegCloseKey(HKEY key)
{
    auto v = reinterpret_cast<uintptr_t>(key);
    // Predefined roots are not in the table, so closing one succeeds and does nothing.
    if (v >= 0x80000000u && v <= 0x80000003u) return ERROR_SUCCESS;
    Store& s = store();
    std::lock_guard lk(s.lock);
    return s.handles.erase(v) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}

LONG RegFlushKey(HKEY key)
{
    Handle h;
    return Resolve(key, h) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE; // every change is already on disk
}

LONG RegDeleteKeyA(HKEY key, const char* subKey)
{
    Handle h;
    if (!Resolve(key, h)) return ERROR_INVALID_HANDLE;
    std::vector<std::string> rel;
    SplitPath(subKey, rel);
    // Besides refusing to delete the handle's own key, this ensures that full has a last part for
    // full.end() - 1 and full.back().
    if (rel.empty()) return ERROR_INVALID_PARAMETER;
    std::vector<std::string> full = h.path;
    full.insert(full.end(), rel.begin(), rel.end());
    return WithTree(true, [&](Tree& t, bool& changed) -> LONG {
        std::vector<std::string> parentPath(full.begin(), full.end() - 1);
        Key* parent = Walk(t, h.root, parentPath);
        if (!parent) return ERROR_FILE_NOT_FOUND;
        for (auto it = parent->subs.begin(); it != parent->subs.end(); ++it) {
            if (SameName((*it)->name, full.back())) {
                // Only a key without subkeys goes; its values go with it.
                if (!(*it)->subs.empty()) return ERROR_ACCESS_DENIED;
                // erase invalidates the iterator, so the loop must be left right after it.
                parent->subs.erase(it);
                changed = true;
                return ERROR_SUCCESS;
            }
        }
        return ERROR_FILE_NOT_FOUND;
    });
}

LONG RegDeleteValueA(HKEY key, const char* valueName)
{
    Handle h;
    if (!Resolve(key, h)) return ERROR_INVALID_HANDLE;
    if (!(h.access & KEY_SET_VALUE)) return ERROR_ACCESS_DENIED;
    std::string name = valueName ? valueName : "";
    return WithTree(true, [&](Tree& t, bool& changed) -> LONG {
        Key* k = Walk(t, h.root, h.path);
        if (!k) return ERROR_KEY_DELETED;
        for (auto it = k->values.begin(); it != k->values.end(); ++it) {
            if (SameName(it->name, name)) {
                k->values.erase(it);
                changed = true;
                return ERROR_SUCCESS;
            }
        }
        return ERROR_FILE_NOT_FOUND;
    });
}

// The type is set as soon as the value is found, even when the data does not fit. Without size the
// call only checks that the value exists; with size but no data it reports the bytes needed.
LONG RegQueryValueExA(HKEY key, const char* valueName, DWORD*, DWORD* type, BYTE* data, DWORD* size)
{
    Handle h;
    if (!Resolve(key, h)) return ERROR_INVALID_HANDLE;
    if (!(h.access & KEY_QUERY_VALUE)) return ERROR_ACCESS_DENIED;
    if (data && !size) return ERROR_INVALID_PARAMETER;
    std::string name = valueName ? valueName : "";
    return WithTree(false, [&](Tree& t, bool&) -> LONG {
        Key* k = Walk(t, h.root, h.path);
        if (!k) return ERROR_KEY_DELETED;
        Value* v = FindValue(*k, name);
        if (!v) return ERROR_FILE_NOT_FOUND;
        if (type) *type = v->type;
        DWORD need = static_cast<DWORD>(v->data.size());
        if (!size) return ERROR_SUCCESS;
        if (!data) {
            *size = need;
            return ERROR_SUCCESS;
        }
        // The needed size goes back to the caller, who can retry with a larger buffer; data is not
        // touched.
        if (*size < need) {
            *size = need;
            return ERROR_MORE_DATA;
        }
        if (need) std::memcpy(data, v->data.data(), need);
        *size = need;
        return ERROR_SUCCESS;
    });
}

LONG RegSetValueExA(HKEY key, const char* valueName, DWORD, DWORD type, const BYTE* data, DWORD size)
{
    Handle h;
    if (!Resolve(key, h)) return ERROR_INVALID_HANDLE;
    if (!(h.access & KEY_SET_VALUE)) return ERROR_ACCESS_DENIED;
    if (!data && size) return ERROR_INVALID_PARAMETER;
    std::string name = valueName ? valueName : "";
    std::vector<BYTE> bytes(data, data + size);
    // Text values are kept with their terminating zero, as callers pass them.
    if ((type == REG_SZ || type == REG_EXPAND_SZ) && (bytes.empty() || bytes.back() != 0)) bytes.push_back(0);
    return WithTree(true, [&](Tree& t, bool& changed) -> LONG {
        Key* k = Walk(t, h.root, h.path);
        if (!k) return ERROR_KEY_DELETED;
        Value* v = FindValue(*k, name);
        // Setting a value to what it holds writes nothing: a program registering
        // its classes at each start would otherwise rewrite the whole store.
        if (v && v->type == type && v->data == bytes) return ERROR_SUCCESS;
        // A new value goes to the end, while an existing one keeps its place and the spelling of
        // its name.
        if (!v) {
            k->values.push_back({});
            v = &k->values.back();
            v->name = name;
        }
        v->type = type;
        v->data = std::move(bytes);
        changed = true;
        return ERROR_SUCCESS;
    });
}

LONG RegEnumKeyExA(HKEY key, DWORD index, char* name, DWORD* nameSize, DWORD*, char* className, DWORD* classSize,
                   FILETIME*)
{
    Handle h;
    if (!Resolve(key, h)) return ERROR_INVALID_HANDLE;
    if (!(h.access & KEY_ENUMERATE_SUB_KEYS)) return ERROR_ACCESS_DENIED;
    return WithTree(false, [&](Tree& t, bool&) -> LONG {
        Key* k = Walk(t, h.root, h.path);
        if (!k) return ERROR_KEY_DELETED;
        // The index counts the sorted children as they stand at this call, so adding or deleting a
        // key between two calls shifts the ones behind it.
        if (index >= k->subs.size()) return ERROR_NO_MORE_ITEMS;
        // Keys have no class here: the caller gets an empty one, even if the name then does not
        // fit.
        if (className && classSize && *classSize) className[0] = 0;
        if (classSize) *classSize = 0;
        return CopyOut(k->subs[index]->name, name, nameSize);
    });
}

LONG RegEnumValueA(HKEY key, DWORD index, char* name, DWORD* nameSize, DWORD*, DWORD* type, BYTE* data,
                   DWORD* dataSize)
{
    Handle h;
    if (!Resolve(key, h)) return ERROR_INVALID_HANDLE;
    if (!(h.access & KEY_QUERY_VALUE)) return ERROR_ACCESS_DENIED;
    return WithTree(false, [&](Tree& t, bool&) -> LONG {
        Key* k = Walk(t, h.root, h.path);
        if (!k) return ERROR_KEY_DELETED;
        if (index >= k->values.size()) return ERROR_NO_MORE_ITEMS;
        const Value& v = k->values[index];
        // The name comes first: if it does not fit, type and data are left alone; if it fits but
        // the data does not, the name has already been written.
        LONG r = CopyOut(v.name, name, nameSize);
        if (r != ERROR_SUCCESS) return r;
        if (type) *type = v.type;
        if (dataSize) {
            DWORD need = static_cast<DWORD>(v.data.size());
            if (data && *dataSize < need) {
                *dataSize = need;
                return ERROR_MORE_DATA;
            }
            if (data && need) std::memcpy(data, v.data.data(), need);
            *dataSize = need;
        }
        return ERROR_SUCCESS;
    });
}

LONG RegQueryInfoKeyA(HKEY key, char* className, DWORD* classSize, DWORD*, DWORD* subKeys, DWORD* maxSubKeyLen,
                      DWORD* maxClassLen, DWORD* values, DWORD* maxValueNameLen, DWORD* maxValueLen, DWORD*,
                      FILETIME*)
{
    Handle h;
    if (!Resolve(key, h)) return ERROR_INVALID_HANDLE;
    return WithTree(false, [&](Tree& t, bool&) -> LONG {
        Key* k = Walk(t, h.root, h.path);
        if (!k) return ERROR_KEY_DELETED;
        if (className && classSize && *classSize) className[0] = 0;
        if (classSize) *classSize = 0;
        if (subKeys) *subKeys = static_cast<DWORD>(k->subs.size());
        if (maxClassLen) *maxClassLen = 0;
        // Name lengths leave out the ending zero, so a caller adds 1 for its buffer, as CopyOut
        // asks for that room. The largest data size is in bytes and includes the zero of text
        // values.
        DWORD maxSub = 0, maxName = 0, maxData = 0;
        for (auto& s : k->subs) maxSub = std::max<DWORD>(maxSub, static_cast<DWORD>(s->name.size()));
        for (auto& v : k->values) {
            maxName = std::max<DWORD>(maxName, static_cast<DWORD>(v.name.size()));
            maxData = std::max<DWORD>(maxData, static_cast<DWORD>(v.data.size()));
        }
        if (maxSubKeyLen) *maxSubKeyLen = maxSub;
        if (values) *values = static_cast<DWORD>(k->values.size());
        if (maxValueNameLen) *maxValueNameLen = maxName;
        if (maxValueLen) *maxValueLen = maxData;
        return ERROR_SUCCESS;
    });
}
