// Applying a 200-file, 50 MB update against what a person would do instead:
// copying the same new files into place and checking them with sha256sum.
// Both read the new files from the same local folder (the web folder's
// bytes already here), so the difference is the layer's own work: the old
// files' hashes checked first, each new file written beside its place,
// hashed as it comes and renamed over the old one.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "patch/PatchManifest.h"
#include "patch/Sha256.h"
#include "patch/Updater.h"
#include "testsupport/Signing.h"
#include "testsupport/TempFolder.h"

namespace {

namespace fs = std::filesystem;

constexpr int kFiles = 200;
constexpr size_t kFileSize = 250 * 1024; // 200 files: 50 MB

std::string Bytes(std::mt19937_64& random)
{
    std::string s(kFileSize, '\0');
    for (size_t i = 0; i < s.size(); i += 8) {
        const uint64_t v = random();
        for (size_t j = 0; j < 8 && i + j < s.size(); ++j) s[i + j] = static_cast<char>(v >> (8 * j));
    }
    return s;
}

void Write(const fs::path& path, const std::string& bytes)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// The web folder on the local disk: a payload is read from it block by block.
class FolderFetcher : public patch::Fetcher {
public:
    explicit FolderFetcher(fs::path folder) : folder_(std::move(folder)) {}
    std::string manifest, signature;
    patch::FetchResult Fetch(const std::string& url, uint64_t maxBytes,
                             const std::function<bool(const char*, size_t)>& sink) override
    {
        patch::FetchResult r;
        const std::string name = url.substr(url.find(":/") + 2);
        if (name == "1.manifest" || name == "1.manifest.sig") {
            const std::string& body = name == "1.manifest" ? manifest : signature;
            r.kind = sink(body.data(), body.size()) ? patch::FetchResult::Kind::Ok : patch::FetchResult::Kind::Failed;
            return r;
        }
        const int fd = open((folder_ / name).c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            r.kind = patch::FetchResult::Kind::NotFound;
            return r;
        }
        static char block[1 << 16];
        uint64_t total = 0;
        r.kind = patch::FetchResult::Kind::Ok;
        for (ssize_t n; (n = read(fd, block, sizeof block)) > 0;) {
            total += static_cast<uint64_t>(n);
            if (total > maxBytes) {
                r.kind = patch::FetchResult::Kind::TooLarge;
                break;
            }
            if (!sink(block, static_cast<size_t>(n))) {
                r.kind = patch::FetchResult::Kind::Failed;
                break;
            }
        }
        close(fd);
        return r;
    }

private:
    fs::path folder_;
};

struct Fixture {
    testsupport::TempFolder root{"patchbench"};
    fs::path oldFiles, web, install;
    patch::PatchManifest step;
    testsign::Publisher publisher;

    Fixture()
    {
        oldFiles = fs::path(root.path) / "old";
        web = fs::path(root.path) / "web";
        install = fs::path(root.path) / "install";
        std::mt19937_64 random(7);
        step.fromVersion = "1";
        step.toVersion = "2";
        for (int i = 0; i < kFiles; ++i) {
            const std::string path = "data/" + std::to_string(i % 10) + "/file" + std::to_string(i) + ".dat";
            const std::string before = Bytes(random), after = Bytes(random);
            Write(oldFiles / path, before);
            Write(web / "2" / path, after);
            patch::ManifestEntry e;
            e.path = path;
            e.oldHash = patch::Sha256::Of(before);
            e.newHash = patch::Sha256::Of(after);
            e.size = after.size();
            e.payload = "2/" + path;
            step.entries.push_back(e);
        }
    }
    // The install at version 1 again.
    void Reset()
    {
        fs::remove_all(install);
        fs::copy(oldFiles, install, fs::copy_options::recursive);
        // Out of the page cache's favour neither way: both sides start from
        // the same freshly written files.
        sync();
    }
};

Fixture& Shared()
{
    static Fixture f;
    return f;
}

struct Context {
    std::string folder;
};

uintptr_t Callback(UINT id, void* data, void* context)
{
    if (id == kPatchCbApplyFolder) return reinterpret_cast<uintptr_t>(static_cast<Context*>(context)->folder.c_str());
    if (id == kPatchCbUpdateStarting) return 1;
    return reinterpret_cast<uintptr_t>(data);
}

void BM_ApplyUpdate(benchmark::State& state)
{
    Fixture& f = Shared();
    FolderFetcher fetcher(f.web);
    fetcher.manifest = patch::WriteManifest(f.step);
    fetcher.signature = f.publisher.Sign(fetcher.manifest);
    patch::UpdateSettings settings;
    settings.updateUrl = "bench:/";
    settings.currentVersion = "1";
    std::copy(f.publisher.publicKey.begin(), f.publisher.publicKey.end(), settings.key.begin());
    Context context{"C:" + f.install.string()};
    for (auto _ : state) {
        state.PauseTiming();
        f.Reset();
        state.ResumeTiming();
        const int result = patch::RunUpdate(settings, fetcher, &Callback, &context, [](const std::string&) { return true; });
        if (result != kPatchApplied) state.SkipWithError(("the update failed: " + std::to_string(result)).c_str());
    }
    // The work was done: the last file holds its new bytes.
    const auto& last = f.step.entries.back();
    const int fd = open((f.install / last.path).c_str(), O_RDONLY);
    const auto hash = fd >= 0 ? patch::HashFile(fd) : std::nullopt;
    if (fd >= 0) close(fd);
    if (!hash || *hash != last.newHash) state.SkipWithError("the last file is not at its new hash");
    state.SetBytesProcessed(int64_t(state.iterations()) * kFiles * int64_t(kFileSize));
}

void BM_CopyThenSha256sum(benchmark::State& state)
{
    Fixture& f = Shared();
    std::vector<std::string> args{"/usr/bin/sha256sum", "--quiet", "--check", (f.web / "sums").string()};
    {
        std::ofstream sums(f.web / "sums");
        for (const auto& e : f.step.entries) sums << patch::ToHex(e.newHash) << "  " << (f.install / e.path).string() << "\n";
    }
    for (auto _ : state) {
        state.PauseTiming();
        f.Reset();
        state.ResumeTiming();
        for (const auto& e : f.step.entries)
            fs::copy_file(f.web / e.payload, f.install / e.path, fs::copy_options::overwrite_existing);
        const pid_t child = fork();
        if (child == 0) {
            std::vector<char*> argv;
            for (std::string& a : args) argv.push_back(a.data());
            argv.push_back(nullptr);
            execv(argv[0], argv.data());
            _exit(127);
        }
        int status = 0;
        waitpid(child, &status, 0);
        // --check: exit 0 only when every file is at its hash.
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) state.SkipWithError("sha256sum found a file not in place");
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kFiles * int64_t(kFileSize));
}

BENCHMARK(BM_ApplyUpdate)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CopyThenSha256sum)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
