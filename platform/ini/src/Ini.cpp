#include "ini/Ini.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <strings.h>
#include <unordered_map>
#include <vector>

#include "core/PathMapper.h"
#include "core/Text.h"
#include "core/UserFolders.h"

namespace {

constexpr size_t kMaxFile = 16u << 20;

std::mutex& WriteLock()
{
    static std::mutex m;
    return m;
}

std::string HostFile(const char* name, bool forWrite)
{
    std::string n(name);
    if (n.find('\\') == std::string::npos && n.find('/') == std::string::npos)
        return core::UserConfigFolder() + "/" + n;
    return forWrite ? core::HostPathForWrite(n) : core::ToHostPath(n);
}

bool ReadAll(const std::string& path, std::string& out)
{
    out.clear();
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    char buf[65536];
    size_t n;
    bool ok = true;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) {
        if (out.size() + n > kMaxFile) {
            std::fprintf(stderr, "ini: %s is larger than %zu bytes; not read\n", path.c_str(), kMaxFile);
            ok = false;
            break;
        }
        out.append(buf, n);
    }
    std::fclose(f);
    // A profile is text: a NUL or a control byte other than tab, line feed,
    // vertical tab, form feed, carriage return and the old end-of-file mark
    // (0x1A) is damage. Such a file is not read, and so not written over.
    for (size_t i = 0; ok && i < out.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(out[i]);
        if (c < 0x20 && (c < 0x09 || c > 0x0D) && c != 0x1A) {
            std::fprintf(stderr, "ini: %s is damaged (byte 0x%02X at offset %zu is not text); not read\n", path.c_str(),
                         c, i);
            ok = false;
        }
    }
    if (!ok) out.clear();
    return ok;
}

std::string Trim(std::string s)
{
    size_t b = 0, e = s.size();
    while (b < e && (s[b] == ' ' || s[b] == '\t')) ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t' || s[e - 1] == '\r')) --e;
    return s.substr(b, e - b);
}

struct Line {
    std::string text; // without its line end
    enum Kind { Other, Section, Entry } kind = Other;
    std::string name;  // section or key name
    std::string value; // entry value, trimmed
};

std::vector<Line> Parse(const std::string& file, bool* crlf)
{
    std::vector<Line> lines;
    size_t start = 0;
    if (crlf) *crlf = file.find("\r\n") != std::string::npos;
    while (start < file.size()) {
        size_t end = file.find('\n', start);
        Line l;
        l.text = file.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (!l.text.empty() && l.text.back() == '\r') l.text.pop_back();
        std::string t = Trim(l.text);
        if (!t.empty() && t[0] == '[') {
            size_t close = t.find(']');
            if (close != std::string::npos) {
                l.kind = Line::Section;
                l.name = Trim(t.substr(1, close - 1));
            }
        } else if (!t.empty() && t[0] != ';') {
            size_t eq = t.find('=');
            if (eq != std::string::npos) {
                l.kind = Line::Entry;
                l.name = Trim(t.substr(0, eq));
                l.value = Trim(t.substr(eq + 1));
            }
        }
        lines.push_back(std::move(l));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return lines;
}

bool Same(const std::string& a, const char* b) { return strcasecmp(a.c_str(), b) == 0; }

// Index of the first section line of that name, or -1.
long FindSection(const std::vector<Line>& lines, const char* section)
{
    for (size_t i = 0; i < lines.size(); ++i)
        if (lines[i].kind == Line::Section && Same(lines[i].name, section)) return static_cast<long>(i);
    return -1;
}

std::string Unquote(const std::string& v)
{
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
        return v.substr(1, v.size() - 2);
    return v;
}

DWORD CopyValue(const std::string& v, char* buffer, DWORD size)
{
    if (!buffer || size == 0) return 0;
    DWORD n = static_cast<DWORD>(std::min<size_t>(v.size(), size - 1));
    std::memcpy(buffer, v.data(), n);
    buffer[n] = 0;
    return n;
}

DWORD CopyList(const std::vector<std::string>& names, char* buffer, DWORD size)
{
    if (!buffer || size == 0) return 0;
    if (size == 1) {
        buffer[0] = 0;
        return 0;
    }
    std::string all;
    for (const auto& n : names) {
        all += n;
        all += '\0';
    }
    if (all.size() + 1 <= size) {
        std::memcpy(buffer, all.data(), all.size());
        buffer[all.size()] = 0;
        return static_cast<DWORD>(all.size());
    }
    // Cut: the last name is cut short and the list closed with two zeros.
    std::memcpy(buffer, all.data(), size - 2);
    buffer[size - 2] = 0;
    buffer[size - 1] = 0;
    return size - 2;
}


// A parsed file indexed for lookups: the first section of a name and, in
// it, the first entry of a key (names folded to ASCII lower case).
struct ParsedFile {
    struct Section {
        std::vector<std::string> keys; // every entry name, in order
        std::unordered_map<std::string, std::string> values;
    };
    std::vector<std::string> sections; // every section line's name, in order
    std::unordered_map<std::string, Section> index;
};

std::shared_ptr<const ParsedFile> Index(const std::string& text)
{
    auto parsed = std::make_shared<ParsedFile>();
    ParsedFile::Section* current = nullptr;
    for (auto& l : Parse(text, nullptr)) {
        if (l.kind == Line::Section) {
            parsed->sections.push_back(l.name);
            auto [it, fresh] = parsed->index.try_emplace(core::AsciiLower(l.name));
            current = fresh ? &it->second : nullptr; // a later duplicate is never read
        } else if (l.kind == Line::Entry && current) {
            current->keys.push_back(l.name);
            current->values.try_emplace(core::AsciiLower(l.name), Unquote(l.value));
        }
    }
    return parsed;
}

// Parsed files kept while they stay as they were: the same file (device and
// inode, so a replacing rename is seen), size and modification time to the
// nanosecond. A caller reading many keys of one file parses it once, and a
// write starts from the kept text instead of reading the file again; what
// the program writes itself is kept at once, so the next read costs a stat.
struct FileStamp {
    dev_t dev;
    ino_t ino;
    off_t size;
    int64_t mtimeNs;
    bool operator==(const FileStamp&) const = default;
};

FileStamp StampOf(const struct stat& st)
{
    return {st.st_dev, st.st_ino, st.st_size, int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
}

struct Kept {
    FileStamp stamp;
    std::shared_ptr<const std::string> text;
    std::shared_ptr<const ParsedFile> parsed;
};

struct KeptFiles {
    std::mutex lock;
    std::map<std::string, Kept> files;
};

KeptFiles& KeptFilesOf()
{
    static KeptFiles& k = *new KeptFiles; // never destroyed: profiles are saved from static destructors
    return k;
}

bool FindKept(const std::string& path, const FileStamp& stamp, struct Kept& out)
{
    KeptFiles& k = KeptFilesOf();
    std::lock_guard lk(k.lock);
    auto it = k.files.find(path);
    if (it == k.files.end() || !(it->second.stamp == stamp)) return false;
    out = it->second;
    return true;
}

struct Kept Keep(const std::string& path, const FileStamp& stamp, std::string text)
{
    auto parsed = Index(text);
    struct Kept kept{stamp, std::make_shared<const std::string>(std::move(text)), std::move(parsed)};
    KeptFiles& k = KeptFilesOf();
    std::lock_guard lk(k.lock);
    if (k.files.size() >= 64 && !k.files.count(path)) k.files.clear();
    k.files[path] = kept;
    return kept;
}

void Forget(const std::string& path)
{
    KeptFiles& k = KeptFilesOf();
    std::lock_guard lk(k.lock);
    k.files.erase(path);
}

// The file's text as it stands: from the kept copy while the stamp holds.
bool ReadKept(const std::string& path, const struct stat& st, struct Kept& out)
{
    const FileStamp stamp = StampOf(st);
    if (FindKept(path, stamp, out)) return true;
    std::string text;
    if (!ReadAll(path, text)) return false;
    // Stamped before reading: a change while reading is seen next time.
    out = Keep(path, stamp, std::move(text));
    return true;
}

std::shared_ptr<const ParsedFile> ReadParsed(const std::string& path)
{
    struct stat st {};
    if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return nullptr;
    struct Kept kept;
    if (!ReadKept(path, st, kept)) return nullptr;
    return kept.parsed;
}

// The checked hexadecimal form of a structure: two upper-case digits a byte,
// then the low byte of the bytes' sum.
std::string EncodeStruct(const uint8_t* data, UINT size)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    out.reserve((size_t(size) + 1) * 2);
    uint8_t sum = 0;
    auto put = [&](uint8_t b) {
        out += digits[b >> 4];
        out += digits[b & 15];
    };
    for (UINT i = 0; i < size; ++i) {
        put(data[i]);
        sum = uint8_t(sum + data[i]);
    }
    put(sum);
    return out;
}

bool DecodeStruct(const std::string& text, uint8_t* out, UINT size)
{
    if (text.size() != (size_t(size) + 1) * 2) return false;
    auto digit = [](char c) {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        return -1;
    };
    std::vector<uint8_t> bytes(size_t(size) + 1);
    for (size_t i = 0; i < bytes.size(); ++i) {
        int hi = digit(text[2 * i]), lo = digit(text[2 * i + 1]);
        if (hi < 0 || lo < 0) return false;
        bytes[i] = uint8_t(hi << 4 | lo);
    }
    uint8_t sum = 0;
    for (UINT i = 0; i < size; ++i) sum = uint8_t(sum + bytes[i]);
    if (sum != bytes[size]) return false;
    if (size) std::memcpy(out, bytes.data(), size);
    return true;
}

} // namespace

DWORD GetPrivateProfileStringA(const char* section, const char* key, const char* defaultValue, char* buffer,
                               DWORD size, const char* fileName)
{
    if (!buffer || size == 0) return 0;
    buffer[0] = 0;
    std::string def = defaultValue ? defaultValue : "";
    while (!def.empty() && def.back() == ' ') def.pop_back();
    std::shared_ptr<const ParsedFile> parsed;
    if (fileName && *fileName) parsed = ReadParsed(HostFile(fileName, false));
    if (!parsed) {
        if (!section || !key) return CopyList({}, buffer, size);
        return CopyValue(def, buffer, size);
    }
    if (!section) return CopyList(parsed->sections, buffer, size);
    auto at = parsed->index.find(core::AsciiLower(section));
    if (!key) return CopyList(at == parsed->index.end() ? std::vector<std::string>() : at->second.keys, buffer, size);
    if (at != parsed->index.end()) {
        auto v = at->second.values.find(core::AsciiLower(key));
        if (v != at->second.values.end()) return CopyValue(v->second, buffer, size);
    }
    return CopyValue(def, buffer, size);
}

UINT GetPrivateProfileIntA(const char* section, const char* key, INT defaultValue, const char* fileName)
{
    if (!section || !key) return static_cast<UINT>(defaultValue);
    char buf[256];
    DWORD n = GetPrivateProfileStringA(section, key, "", buf, sizeof buf, fileName);
    if (n == 0) return static_cast<UINT>(defaultValue);
    const char* p = buf;
    while (*p == ' ' || *p == '\t') ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') negative = *p++ == '-';
    unsigned base = 10;
    if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
        base = 16;
        p += 2;
    }
    uint32_t value = 0;
    for (;; ++p) {
        unsigned d;
        if (*p >= '0' && *p <= '9') d = static_cast<unsigned>(*p - '0');
        else if (base == 16 && *p >= 'a' && *p <= 'f') d = static_cast<unsigned>(*p - 'a' + 10);
        else if (base == 16 && *p >= 'A' && *p <= 'F') d = static_cast<unsigned>(*p - 'A' + 10);
        else break;
        value = value * base + d; // wraps as a 32-bit number
    }
    return negative ? 0u - value : value;
}

BOOL WritePrivateProfileStringA(const char* section, const char* key, const char* value, const char* fileName)
{
    if (!section || !*section || !fileName || !*fileName) return FALSE;
    std::lock_guard lk(WriteLock());
    // An existing file keeps its name, so its folder's listing stands; only a
    // file about to be made needs the folder looked at anew.
    std::string path = HostFile(fileName, false);
    struct stat st {};
    bool exists = stat(path.c_str(), &st) == 0;
    if (!exists) {
        path = HostFile(fileName, true);
        exists = stat(path.c_str(), &st) == 0;
    }
    // A read-only file stays as it is, as the rename below would not see it.
    if (exists && !(st.st_mode & S_IWUSR)) return FALSE;
    struct Kept kept;
    if (exists && !ReadKept(path, st, kept)) return FALSE;
    static const std::string kNoText;
    const std::string& text = exists ? *kept.text : kNoText;
    bool crlf = true;
    std::vector<Line> lines = Parse(text, exists ? &crlf : nullptr);
    if (!exists) crlf = true;
    if (!exists && text.empty()) crlf = true;
    long at = FindSection(lines, section);
    auto entry = [&](const char* k, const char* v) {
        Line l;
        l.kind = Line::Entry;
        l.name = k;
        l.value = v;
        l.text = std::string(k) + "=" + v;
        return l;
    };
    if (!key) {
        if (at < 0) return TRUE;
        size_t end = static_cast<size_t>(at) + 1;
        while (end < lines.size() && lines[end].kind != Line::Section) ++end;
        lines.erase(lines.begin() + at, lines.begin() + static_cast<long>(end));
    } else if (at < 0) {
        if (!value) return TRUE;
        if (!lines.empty() && !Trim(lines.back().text).empty()) lines.push_back(Line{});
        Line s;
        s.kind = Line::Section;
        s.name = section;
        s.text = "[" + std::string(section) + "]";
        lines.push_back(s);
        lines.push_back(entry(key, value));
    } else {
        size_t end = static_cast<size_t>(at) + 1, lastEntry = static_cast<size_t>(at);
        long found = -1;
        for (; end < lines.size() && lines[end].kind != Line::Section; ++end) {
            if (lines[end].kind == Line::Entry) {
                lastEntry = end;
                if (found < 0 && Same(lines[end].name, key)) found = static_cast<long>(end);
            }
        }
        if (found >= 0) {
            if (value) lines[static_cast<size_t>(found)] = entry(lines[static_cast<size_t>(found)].name.c_str(), value);
            else lines.erase(lines.begin() + found);
        } else if (value) {
            lines.insert(lines.begin() + static_cast<long>(lastEntry) + 1, entry(key, value));
        } else {
            return TRUE;
        }
    }
    std::string out;
    for (const auto& l : lines) {
        out += l.text;
        out += crlf ? "\r\n" : "\n";
    }
    if (exists && out == text) return TRUE; // nothing changes: the file is left alone
    std::string tmp = path + ".XXXXXX";
    int fd = mkstemp(tmp.data());
    if (fd < 0) return FALSE;
    fchmod(fd, exists ? (st.st_mode & 07777) : 0600);
    size_t done = 0;
    while (done < out.size()) {
        ssize_t n = ::write(fd, out.data() + done, out.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<size_t>(n);
    }
    bool ok = done == out.size() && fsync(fd) == 0;
    struct stat written {};
    const bool stamped = ok && fstat(fd, &written) == 0;
    ::close(fd);
    if (!ok || std::rename(tmp.c_str(), path.c_str()) != 0) {
        ::unlink(tmp.c_str());
        return FALSE;
    }
    // The renamed file keeps the temporary's inode and time, so its stamp is
    // known without another look; another writer after us changes it again.
    if (stamped) Keep(path, StampOf(written), std::move(out));
    else Forget(path);
    if (!exists) core::NoteFolderChanged(path);
    return TRUE;
}

BOOL GetPrivateProfileStructA(const char* section, const char* key, void* buffer, UINT size, const char* fileName)
{
    if (!section || !key || !buffer || !fileName || !*fileName) return FALSE;
    auto parsed = ReadParsed(HostFile(fileName, false));
    if (!parsed) return FALSE;
    auto at = parsed->index.find(core::AsciiLower(section));
    if (at == parsed->index.end()) return FALSE;
    auto v = at->second.values.find(core::AsciiLower(key));
    if (v == at->second.values.end()) return FALSE;
    return DecodeStruct(v->second, static_cast<uint8_t*>(buffer), size) ? TRUE : FALSE;
}

BOOL WritePrivateProfileStructA(const char* section, const char* key, const void* data, UINT size,
                                const char* fileName)
{
    if (!data) return WritePrivateProfileStringA(section, key, nullptr, fileName);
    std::string text = EncodeStruct(static_cast<const uint8_t*>(data), size);
    return WritePrivateProfileStringA(section, key, text.c_str(), fileName);
}
