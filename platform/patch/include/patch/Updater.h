// The work behind DadeVAZuzud32 (patch/DadeVAZuzud.h) with its two outside
// parts as seams: where bytes come from (a Fetcher: the web over
// platform/inet in the program, memory in fuzz targets and benchmarks) and
// where the reached version goes (the registry in the program).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "patch/DadeVAZuzud.h"
#include "patch/Signature.h"

namespace patch {

struct FetchResult {
    enum class Kind { Ok, NotFound, NoConnection, TooSlow, TooLarge, Failed };
    Kind kind = Kind::Failed;
    std::string error;
};

class Fetcher {
public:
    virtual ~Fetcher() = default;
    // Streams the body at url to sink; more than maxBytes, or a sink that
    // answers false, fails the fetch.
    virtual FetchResult Fetch(const std::string& url, uint64_t maxBytes,
                              const std::function<bool(const char* data, size_t size)>& sink) = 0;
};

// Over platform/inet: 404 and 410 are NotFound, no answer at all NoConnection.
std::unique_ptr<Fetcher> MakeWebFetcher();

struct UpdateSettings {
    std::string updateUrl;      // the web folder; a '/' is added when it has none
    std::string currentVersion;
    PublisherKey key{};
};

// Called after each version step with the version reached; false fails the
// run with kPatchRegistry.
using VersionWriter = std::function<bool(const std::string& version)>;

// One of the results of patch/DadeVAZuzud.h.
int RunUpdate(const UpdateSettings& settings, Fetcher& fetcher, PATCH_CALLBACK callback, void* context,
              const VersionWriter& writeVersion);

} // namespace patch
