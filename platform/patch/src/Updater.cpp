/*
 * Carries out an update in two passes over the version chain. RunUpdate first collects signed
 * manifests until the server has none for the version reached, then asks the caller to go ahead
 * and name the folder, and only then lets one Step per manifest change files. A Step checks every
 * file, stages the new ones beside their places and renames them in; its destructor removes what
 * was not used. The version is written after each Step succeeds, so a later run resumes from the
 * last recorded one. Folders below the target are opened one component at a time, each relative to
 * its parent's descriptor.
 */
#include "patch/Updater.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <map>
#include <set>
#include <vector>

#include "core/PathMapper.h"
#include "patch/PatchManifest.h"
#include "patch/Sha256.h"

namespace patch {

namespace {

// Longer chains than this are taken for a server that makes versions up.
constexpr size_t kMaxSteps = 256;

class Fd {
public:
    Fd() = default;
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd() { Reset(); }
    Fd(Fd&& o) noexcept : fd_(o.fd_) { o.fd_ = -1; }
    Fd& operator=(Fd&& o) noexcept
    {
        if (this != &o) {
            Reset();
            fd_ = o.fd_;
            o.fd_ = -1;
        }
        return *this;
    }
    void Reset()
    {
        if (fd_ >= 0) close(fd_);
        fd_ = -1;
    }
    int Get() const { return fd_; }
    int Release()
    {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }
    explicit operator bool() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

// Without a callback every call answers 0, which RunUpdate takes for a refusal, so such a run ends
// with kPatchCancelled when updates are waiting.
struct Call {
    PATCH_CALLBACK callback;
    void* context;
    uintptr_t operator()(UINT id, const std::string& text) const
    {
        // The text is the caller's to read during the call only.
        std::string copy = text;
        return callback ? callback(id, copy.data(), context) : 0;
    }
    uintptr_t operator()(UINT id, void* data) const { return callback ? callback(id, data, context) : 0; }
};

int FetchCode(const FetchResult& r)
{
    return r.kind == FetchResult::Kind::NoConnection ? kPatchNoConnection
           : r.kind == FetchResult::Kind::TooSlow    ? kPatchServerTooSlow
                                                     : kPatchDownload;
}

// A folder below `parent`, never through a symbolic link; made when missing
// and `create` is set (the folders made are added to `made`).
Fd OpenFolder(int parent, const std::string& name, bool create, std::vector<std::pair<int, std::string>>* made,
              bool* missing)
{
    // O_NOFOLLOW with O_DIRECTORY makes a symbolic link fail with ELOOP or ENOTDIR, which Locate
    // reads from errno.
    int fd = openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0 && errno == ENOENT) {
        if (!create) {
            *missing = true;
            return Fd();
        }
        if (mkdirat(parent, name.c_str(), 0755) != 0) return Fd();
        // The parent is duplicated because Locate closes its own descriptor when it goes one level
        // deeper; ~Step needs this one to remove the folder and closes it.
        if (made) made->push_back({dup(parent), name});
        fd = openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    }
    return Fd(fd);
}

struct Target {
    Fd folder;          // the file's folder; closed when a folder on the way is missing
    std::string name;   // the file's own name in it
    bool exists = false;
    mode_t mode = 0644;
};

// Walks the path's folders below the root. Fails (kPatchManifestCheck) on a
// symbolic link or a non-folder on the way; a missing folder leaves the
// target absent, or makes it when `create` is set.
int Locate(int root, const std::vector<std::string>& parts, bool create,
           std::vector<std::pair<int, std::string>>* made, Target* t)
{
    // For "data\maps\a.bin" the loop opens data, then maps inside it, and leaves a.bin as the
    // name. Working from a duplicate leaves the caller's root open.
    Fd folder(dup(root));
    for (size_t i = 0; i + 1 < parts.size(); ++i) {
        bool missing = false;
        Fd next = OpenFolder(folder.Get(), parts[i], create, made, &missing);
        if (missing) {
            t->name = parts.back();
            t->exists = false;
            return 0;
        }
        // errno is still that of the failed openat or mkdirat, so nothing that may change it can
        // go before this test.
        if (!next) return errno == ELOOP || errno == ENOTDIR ? kPatchManifestCheck : kPatchInternal;
        folder = std::move(next);
    }
    t->folder = std::move(folder);
    t->name = parts.back();
    struct stat st{};
    // Looks at the entry itself, not at what a link points to, so a link in the file's place is
    // seen and refused.
    if (fstatat(t->folder.Get(), t->name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        t->exists = false;
        return errno == ENOENT ? 0 : kPatchInternal;
    }
    if (S_ISLNK(st.st_mode)) return kPatchManifestCheck;
    if (!S_ISREG(st.st_mode)) return kPatchInternal;
    t->exists = true;
    t->mode = st.st_mode & 07777;
    return 0;
}

std::optional<Sha256Digest> HashAt(int folder, const std::string& name)
{
    Fd f(openat(folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (!f) return std::nullopt;
    return HashFile(f.Get());
}

struct Staged {
    const ManifestEntry* entry = nullptr;
    Target target;
    std::string temp; // the temporary file's name in the target's folder
};

// Holds references only, so the manifest, address, fetcher and call must outlive it. Staged
// entries point into the manifest and fetched_ points into staged_, so staged_ must not grow once
// downloads begin.
class Step {
public:
    Step(const PatchManifest& m, int root, const std::string& url, Fetcher& fetcher, const Call& call)
        : m_(m), root_(root), url_(url), fetcher_(fetcher), call_(call)
    {
    }
    ~Step()
    {
        // Whatever was not renamed into place goes, and the folders made for it.
        for (Staged& s : staged_)
            if (!s.temp.empty() && s.target.folder) unlinkat(s.target.folder.Get(), s.temp.c_str(), 0);
        // In reverse order, so that a nested folder goes before its parent; removal works on empty
        // folders only. Once a file has been renamed in, the folders stay.
        for (auto it = made_.rbegin(); it != made_.rend(); ++it) {
            if (!committed_) unlinkat(it->first, it->second.c_str(), AT_REMOVEDIR);
            close(it->first);
        }
    }

    int Run()
    {
        // 1. Every file as the step expects it, before anything changes.
        for (const ManifestEntry& e : m_.entries) {
            const auto parts = SplitEntryPath(e.path);
            if (!parts) return kPatchManifestCheck;
            Target t;
            // Without create, this pass leaves the disk as it is; a missing folder just counts as
            // a missing file.
            if (int code = Locate(root_, *parts, false, nullptr, &t)) return code;
            if (t.exists) {
                const auto now = HashAt(t.folder.Get(), t.name);
                if (!now) return kPatchInternal;
                // Tested before the old hash: a file replaced by a stopped run no longer matches
                // oldHash and would otherwise fail the step.
                if (*now == e.newHash) {
                    call_(kPatchCbProgressStep, nullptr); // done by an earlier run
                    continue;
                }
                if (e.oldHash && *now != *e.oldHash) return kPatchFileCheck;
            } else if (e.oldHash) {
                return kPatchFileCheck;
            }
            staged_.push_back({&e, Target{}, {}});
        }
        // 2. The new files, each in a temporary file beside its place.
        for (Staged& s : staged_) {
            const auto parts = SplitEntryPath(s.entry->path);
            if (int code = Locate(root_, *parts, true, &made_, &s.target)) return code;
            if (int code = Download(s)) return code;
        }
        // 3. Into place.
        for (Staged& s : staged_) {
            call_(kPatchCbApplying, "Applying " + s.entry->path);
            // Source and destination share a folder, so the rename replaces the old file in one
            // act. If one fails, those before it stay at their new hash and the next run passes
            // over them.
            if (renameat(s.target.folder.Get(), s.temp.c_str(), s.target.folder.Get(), s.target.name.c_str()) != 0)
                return kPatchInternal;
            s.temp.clear();
            committed_ = true;
            call_(kPatchCbProgressStep, nullptr);
        }
        committed_ = true;
        return 0;
    }

private:
    int Download(Staged& s)
    {
        const int folder = s.target.folder.Get();
        // A fixed name: what a stopped run left behind is replaced.
        s.temp = "." + s.target.name + ".patching";
        unlinkat(folder, s.temp.c_str(), 0);
        Fd out(openat(folder, s.temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                      s.target.exists ? s.target.mode : 0644));
        if (!out) {
            // Nothing was created under this name, so the destructor must not remove it.
            s.temp.clear();
            return kPatchInternal;
        }
        // The mode given to openat is narrowed by the umask; fchmod sets the old file's mode in
        // full.
        if (s.target.exists) fchmod(out.Get(), s.target.mode);
        call_(kPatchCbDownloading, "Downloading " + s.entry->path);
        Sha256 hash;
        uint64_t got = 0;
        bool writeFailed = false;
        // A payload that several entries share (the same bytes by size and
        // hash) is fetched once; the others copy the first one's staged file.
        const auto same = fetched_.find(s.entry->payload);
        // A payload name whose entries disagree on size or hash is fetched again and checked
        // against this entry's own values.
        if (same != fetched_.end() && same->second->entry->size == s.entry->size &&
            same->second->entry->newHash == s.entry->newHash)
            return CopyStaged(*same->second, s, out.Release());
        const FetchResult r =
            fetcher_.Fetch(url_ + s.entry->payload, s.entry->size, [&](const char* data, size_t size) {
                got += size;
                if (got > s.entry->size) return false;
                // Hashed before writing, because the loop below moves data and size on as partial
                // writes go through.
                hash.Add(data, size);
                while (size) {
                    const ssize_t n = write(out.Get(), data, size);
                    if (n < 0 && errno == EINTR) continue;
                    if (n <= 0) {
                        writeFailed = true;
                        return false;
                    }
                    data += n;
                    size -= static_cast<size_t>(n);
                }
                return true;
            });
        // A sink that answers false also fails the fetch, so the local causes are tested before r
        // is read as a network result.
        if (writeFailed) return kPatchInternal;
        if (got > s.entry->size || r.kind == FetchResult::Kind::TooLarge) return kPatchFileCheck;
        if (r.kind != FetchResult::Kind::Ok) return FetchCode(r);
        if (got != s.entry->size || hash.Finish() != s.entry->newHash) return kPatchFileCheck;
        // Released first so that ~Fd does not close it again; close can report a write error that
        // write did not.
        if (close(out.Release()) != 0) return kPatchInternal;
        fetched_.emplace(s.entry->payload, &s);
        return 0;
    }

    // The staged file of `from` into `out` (closed here), checked as a
    // download is.
    int CopyStaged(const Staged& from, Staged& s, int outFd)
    {
        Fd owned(outFd);
        const int out = owned.Get();
        // The source still has its temporary name, since renaming starts only after the last
        // download.
        Fd in(openat(from.target.folder.Get(), from.temp.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
        if (!in) return kPatchInternal;
        Sha256 hash;
        uint64_t got = 0;
        char buffer[65536];
        for (;;) {
            const ssize_t n = read(in.Get(), buffer, sizeof buffer);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) return kPatchInternal;
            if (n == 0) break;
            got += static_cast<uint64_t>(n);
            hash.Add(buffer, static_cast<size_t>(n));
            for (const char* at = buffer; at < buffer + n;) {
                const ssize_t w = write(out, at, static_cast<size_t>(buffer + n - at));
                if (w < 0 && errno == EINTR) continue;
                if (w <= 0) return kPatchInternal;
                at += w;
            }
        }
        if (got != s.entry->size || hash.Finish() != s.entry->newHash) return kPatchFileCheck;
        return close(owned.Release()) == 0 ? 0 : kPatchInternal;
    }

    const PatchManifest& m_;
    int root_;
    const std::string& url_;
    Fetcher& fetcher_;
    const Call& call_;
    std::vector<Staged> staged_;
    std::map<std::string, const Staged*> fetched_; // payload -> the staged file that holds it
    std::vector<std::pair<int, std::string>> made_;
    bool committed_ = false;
};

// Returns 0 both for a body and for a missing one; notFound tells them apart and means something
// only then.
int FetchSmall(Fetcher& fetcher, const std::string& url, uint64_t maxBytes, std::string& body, bool* notFound)
{
    body.clear();
    const FetchResult r = fetcher.Fetch(url, maxBytes, [&](const char* data, size_t size) {
        body.append(data, size);
        return true;
    });
    if (r.kind == FetchResult::Kind::NotFound) {
        *notFound = true;
        return 0;
    }
    *notFound = false;
    if (r.kind == FetchResult::Kind::TooLarge) return kPatchManifestCheck;
    return r.kind == FetchResult::Kind::Ok ? 0 : FetchCode(r);
}

} // namespace

int RunUpdate(const UpdateSettings& settings, Fetcher& fetcher, PATCH_CALLBACK callback, void* context,
              const VersionWriter& writeVersion)
{
    const Call call{callback, context};
    std::string url = settings.updateUrl;
    if (url.empty()) return kPatchNoUpdateUrl;
    if (url.back() != '/') url += '/';
    if (!IsValidVersion(settings.currentVersion)) return kPatchNoCurrentVersion;

    // 1. The chain of signed steps, manifests only.
    call(kPatchCbStatus, std::string("Checking for updates..."));
    std::vector<PatchManifest> chain;
    std::set<std::string> met{settings.currentVersion};
    std::string version = settings.currentVersion;
    for (;;) {
        std::string body, signature;
        bool notFound = false;
        if (int code = FetchSmall(fetcher, url + version + ".manifest", PatchManifest::kMaxBytes, body, &notFound))
            return code;
        // On the first pass this leaves the chain empty, so the product is already current; on
        // later ones it marks the newest version.
        if (notFound) break;
        if (int code = FetchSmall(fetcher, url + version + ".manifest.sig", 1024, signature, &notFound)) return code;
        // The signature covers the raw bytes and is checked before they are parsed; a manifest
        // without a signature file counts as not signed.
        if (notFound || !VerifyDetachedSignature(body, signature, settings.key)) return kPatchNotTrusted;
        PatchManifest m;
        const ManifestReadResult read = ReadManifest(body, &m);
        if (read.status == ManifestStatus::NewerFormat) return kPatchNewerFormat;
        // A correctly signed manifest for another version, served under this name, is refused
        // here.
        if (!read || m.fromVersion != version) return kPatchManifestCheck;
        // met starts with the installed version, so 1.0 to 1.1 and back to 1.0 is a cycle at the
        // second manifest.
        if (!met.insert(m.toVersion).second) return kPatchCycle;
        // The 256th step still gets in; the 257th is refused.
        if (chain.size() == kMaxSteps) return kPatchChainTooLong;
        version = m.toVersion;
        chain.push_back(std::move(m));
    }
    if (chain.empty()) return kPatchAlreadyCurrent;

    // 2. The caller's go-ahead, before any file is touched.
    const std::string message =
        "Updating from version " + settings.currentVersion + " to " + chain.back().toVersion + "...";
    if (call(kPatchCbUpdateStarting, message) == 0) return kPatchCancelled;

    // 3. The target folder, from the caller only.
    const auto* folderText = reinterpret_cast<const char*>(call(kPatchCbApplyFolder, nullptr));
    if (!folderText || !*folderText) return kPatchInternal;
    const std::string host = core::ToHostPath(folderText);
    const Fd root(open(host.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!root) return kPatchInternal;

    // 4. The steps, each complete before the version is recorded.
    uint64_t steps = 0;
    for (const PatchManifest& m : chain) steps += m.entries.size();
    alignas(8) char progress[16] = {};
    // The callback reads a signed 32-bit count. The largest chain, 256 steps of 65,536 entries,
    // gives 16,777,216, well inside that range.
    const int32_t count = static_cast<int32_t>(std::min<uint64_t>(steps, INT32_MAX));
    std::memcpy(progress, &count, sizeof count);
    call(kPatchCbProgressSteps, progress);
    for (const PatchManifest& m : chain) {
        call(kPatchCbMessage, "Updating version " + m.fromVersion + " to " + m.toVersion);
        {
            Step step(m, root.Get(), url, fetcher, call);
            if (int code = step.Run()) return code;
        }
        // If this fails, the step's files already hold their new contents; the next run starts
        // from the old version, finds them at their new hashes and passes over them.
        if (writeVersion && !writeVersion(m.toVersion)) return kPatchRegistry;
    }
    call(kPatchCbStatus, std::string("Update complete."));
    return kPatchApplied;
}

} // namespace patch
