// The manifest reader, and the apply of what it accepts into a temporary
// folder: the input is signed with a key made here (the fetcher is the test
// seam), so the whole step runs, payloads served from memory.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "patch/PatchManifest.h"
#include "patch/Updater.h"
#include "testsupport/Signing.h"
#include "testsupport/TempFolder.h"

namespace {

class MemoryFetcher : public patch::Fetcher {
public:
    std::string manifest, signature;
    patch::FetchResult Fetch(const std::string& url, uint64_t maxBytes,
                             const std::function<bool(const char*, size_t)>& sink) override
    {
        patch::FetchResult r;
        std::string body;
        if (url == "mem:/1.manifest") body = manifest;
        else if (url == "mem:/1.manifest.sig") body = signature;
        else if (url.find(".manifest") != std::string::npos) {
            r.kind = patch::FetchResult::Kind::NotFound;
            return r;
        } else body = "payload of " + url; // never the right hash: the step fails after staging
        if (body.size() > maxBytes) {
            r.kind = patch::FetchResult::Kind::TooLarge;
            return r;
        }
        r.kind = sink(body.data(), body.size()) ? patch::FetchResult::Kind::Ok : patch::FetchResult::Kind::Failed;
        return r;
    }
};

struct Context {
    std::string folder;
};

uintptr_t Callback(UINT id, void* data, void* context)
{
    if (id == kPatchCbApplyFolder) return reinterpret_cast<uintptr_t>(static_cast<Context*>(context)->folder.c_str());
    if (id == kPatchCbUpdateStarting) return 1;
    return reinterpret_cast<uintptr_t>(data);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static testsign::Publisher publisher;
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    patch::PatchManifest m;
    const auto read = patch::ReadManifest(bytes, &m);
    if (!read || m.fromVersion != "1") return 0;

    const testsupport::TempFolder folder{"patchfuzz"};
    const char* pattern = folder.path.c_str();
    MemoryFetcher fetcher;
    fetcher.manifest = bytes;
    fetcher.signature = publisher.Sign(bytes);
    patch::UpdateSettings settings;
    settings.updateUrl = "mem:/";
    settings.currentVersion = "1";
    settings.key = publisher.publicKey;
    Context context{std::string("C:") + pattern};
    const int result = patch::RunUpdate(settings, fetcher, &Callback, &context, [](const std::string&) { return true; });
    if (result < 257 || result > 275) std::abort();
    // Nothing lands outside the folder, and a failed step leaves it empty.
    if (result != kPatchApplied && !std::filesystem::is_empty(pattern)) std::abort();
    return 0;
}
