/*
 * Works in two passes over one archive handle. The first turns each entry into an Entry, its name
 * split by SafeParts, and returns at the first refusal, when nothing on disk has changed yet. The
 * second opens the target folder once and reaches each entry from that descriptor through
 * OpenFolders, one name at a time, then copies the data in blocks. Fd and a local guard release
 * descriptors and archive on an early return; the libzip file handle is closed by hand.
 */
#include "zip/Unpack.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <vector>

namespace unzip {
namespace {

struct Entry {
    zip_uint64_t index;
    std::vector<std::string> parts; // folders, then the file's name
    bool folder;
};

// Owns one descriptor, -1 meaning none. It can be moved but not copied, so a descriptor is closed
// once.
class Fd {
public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    ~Fd()
    {
        if (fd_ >= 0) ::close(fd_);
    }
    Fd(Fd&& o) noexcept : fd_(o.fd_) { o.fd_ = -1; }
    Fd& operator=(Fd&& o) noexcept
    {
        // The old descriptor goes to the temporary on the right and is closed when that is
        // destroyed.
        std::swap(fd_, o.fd_);
        return *this;
    }
    int get() const { return fd_; }

private:
    int fd_;
};

UnpackResult Fail(std::string why)
{
    UnpackResult r;
    r.error = std::move(why);
    return r;
}

// Splits a stored name into safe components; false when it must be refused.
bool SafeParts(const char* name, std::vector<std::string>& parts, bool& folder, std::string& why)
{
    parts.clear();
    std::string n(name ? name : "");
    if (n.empty()) return why = "an entry without a name", false;
    // Separators are unified before the checks below, so "..\evil.txt" splits into ".." and
    // "evil.txt" and is refused.
    for (char& c : n)
        if (c == '\\') c = '/';
    if (n[0] == '/') return why = "absolute name " + n, false;
    if (n.size() >= 2 && n[1] == ':') return why = "name with a drive " + n, false;
    folder = n.back() == '/';
    size_t start = 0;
    while (start <= n.size()) {
        size_t end = n.find('/', start);
        if (end == std::string::npos) end = n.size();
        std::string part = n.substr(start, end - start);
        // Refused wherever it stands, even where the path would stay inside, as in "a/../b".
        if (part == "..") return why = "name climbing out of the folder " + n, false;
        if (!part.empty() && part != ".") parts.push_back(part);
        start = end + 1;
    }
    // Names such as "./" leave no component; Unpack relies on at least one.
    if (parts.empty()) return why = "an entry without a name", false;
    return true;
}

// Opens (making when missing) the folder chain below dir without following links.
Fd OpenFolders(int dir, const std::vector<std::string>& parts, size_t count, std::string& why)
{
    // A duplicate, so that the result can be closed without closing dir; with count 0 it is what
    // the caller gets.
    Fd current(fcntl(dir, F_DUPFD_CLOEXEC, 0));
    for (size_t i = 0; i < count && current.get() >= 0; ++i) {
        const char* p = parts[i].c_str();
        int fd = openat(current.get(), p, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0 && errno == ENOENT) {
            // EEXIST is accepted because the folder may have appeared since the openat above; the
            // second openat still decides whether it is a real folder.
            if (mkdirat(current.get(), p, 0755) != 0 && errno != EEXIST) {
                why = "cannot make folder " + parts[i];
                return Fd();
            }
            fd = openat(current.get(), p, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        }
        if (fd < 0) {
            why = "not a folder: " + parts[i];
            return Fd();
        }
        current = Fd(fd);
    }
    return current;
}

} // namespace

UnpackResult Unpack(const std::string& archivePath, const std::string& targetFolder, const UnpackLimits& limits)
{
    int err = 0;
    zip_t* archive = zip_open(archivePath.c_str(), ZIP_RDONLY, &err);
    if (!archive) return Fail("cannot open the archive " + archivePath);
    struct Closer {
        zip_t* z;
        // Closes the archive without writing anything back.
        ~Closer() { zip_discard(z); }
    } closer{archive};

    zip_int64_t count = zip_get_num_entries(archive, 0);
    if (count < 0) return Fail("unreadable archive");
    if (static_cast<uint64_t>(count) > limits.maxEntries) return Fail("too many entries");
    std::vector<Entry> entries;
    uint64_t total = 0;
    for (zip_uint64_t i = 0; i < static_cast<zip_uint64_t>(count); ++i) {
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(archive, i, 0, &st) != 0) return Fail("unreadable entry");
        Entry e{i, {}, false};
        std::string why;
        if (!SafeParts(st.name, e.parts, e.folder, why)) return Fail(why);
        zip_uint8_t system = 0;
        zip_uint32_t attributes = 0;
        if (zip_file_get_external_attributes(archive, i, 0, &system, &attributes) == 0 && system == ZIP_OPSYS_UNIX) {
            // The upper 16 bits hold the Unix mode: 0120777 masked with S_IFMT gives 0120000, a
            // link, which is refused. Type 0 records no type and is let through.
            mode_t type = (attributes >> 16) & S_IFMT;
            if (type == S_IFDIR) e.folder = true;
            else if (type != 0 && type != S_IFREG) return Fail(std::string("a link or device entry: ") + st.name);
        }
        if ((st.valid & ZIP_STAT_ENCRYPTION_METHOD) && st.encryption_method != ZIP_EM_NONE)
            return Fail(std::string("an encrypted entry: ") + st.name);
        if (!e.folder) {
            if (!(st.valid & ZIP_STAT_SIZE)) return Fail("an entry without a size");
            if (st.size > limits.maxEntryBytes) return Fail(std::string("an entry above the size limit: ") + st.name);
            total += st.size;
            // Compared after each addition, so with the default limits the sum stays at or below 1
            // GiB + 256 MiB and cannot wrap.
            if (total > limits.maxTotalBytes) return Fail("the archive is above the size limit");
        }
        entries.push_back(std::move(e));
    }

    std::error_code ec;
    std::filesystem::create_directories(targetFolder, ec);
    Fd root(open(targetFolder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (root.get() < 0) return Fail("cannot open the target folder " + targetFolder);

    UnpackResult result;
    std::vector<char> block(65536);
    for (const Entry& e : entries) {
        std::string why;
        // "data/maps/level1.map" has three parts, two of them folders. SafeParts leaves at least
        // one part, so the subtraction cannot wrap.
        size_t folders = e.folder ? e.parts.size() : e.parts.size() - 1;
        Fd dir = OpenFolders(root.get(), e.parts, folders, why);
        if (dir.get() < 0) return Fail(why);
        if (e.folder) continue;
        zip_stat_t st;
        zip_stat_init(&st);
        zip_stat_index(archive, e.index, 0, &st);
        zip_file_t* in = zip_fopen_index(archive, e.index, 0);
        if (!in) return Fail("cannot read entry " + e.parts.back());
        // O_NOFOLLOW makes this fail when the name is a link; O_TRUNC replaces an existing file's
        // content.
        Fd out(openat(dir.get(), e.parts.back().c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644));
        if (out.get() < 0) {
            zip_fclose(in);
            return Fail("cannot write " + e.parts.back());
        }
        uint64_t written = 0;
        bool ok = true;
        for (;;) {
            zip_int64_t n = zip_fread(in, block.data(), block.size());
            if (n < 0) {
                ok = false, why = "damaged data in " + e.parts.back();
                break;
            }
            if (n == 0) break;
            written += static_cast<uint64_t>(n);
            // Tested before the block is written, so the surplus never reaches the disk.
            if (written > st.size || written > limits.maxEntryBytes) {
                ok = false, why = "more data than announced in " + e.parts.back();
                break;
            }
            // write may take fewer bytes than offered; done marks where to go on, and an
            // interrupted call is repeated.
            for (zip_int64_t done = 0; done < n;) {
                ssize_t w = ::write(out.get(), block.data() + done, static_cast<size_t>(n - done));
                if (w < 0 && errno == EINTR) continue;
                if (w <= 0) {
                    ok = false, why = "cannot write " + e.parts.back();
                    break;
                }
                done += w;
            }
            if (!ok) break;
        }
        zip_fclose(in);
        if (!ok) {
            // Removes the partial file; those from earlier entries stay.
            unlinkat(dir.get(), e.parts.back().c_str(), 0);
            return Fail(why);
        }
        ++result.files;
    }
    result.ok = true;
    return result;
}

} // namespace unzip
