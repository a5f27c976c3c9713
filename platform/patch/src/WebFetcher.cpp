#include "inet/Download.h"
#include "patch/Updater.h"

namespace patch {

namespace {

class WebFetcher : public Fetcher {
public:
    FetchResult Fetch(const std::string& url, uint64_t maxBytes,
                      const std::function<bool(const char*, size_t)>& sink) override
    {
        inet::DownloadLimits limits;
        limits.maxBytes = static_cast<size_t>(maxBytes);
        // A large file over a slow line: bounded, but not by a small page's time.
        limits.totalTimeoutMs = 30L * 60 * 1000;
        const inet::DownloadResult r = inet::DownloadTo(url, sink, limits);
        FetchResult out;
        out.error = r.error;
        if (r.ok) out.kind = FetchResult::Kind::Ok;
        else if (r.status == 404 || r.status == 410) out.kind = FetchResult::Kind::NotFound;
        else if (r.error.find("is larger than") != std::string::npos) out.kind = FetchResult::Kind::TooLarge;
        else if (r.status == 0 && r.error.find("could not be stored") == std::string::npos)
            out.kind = FetchResult::Kind::NoConnection;
        else out.kind = FetchResult::Kind::Failed;
        return out;
    }
};

} // namespace

std::unique_ptr<Fetcher> MakeWebFetcher() { return std::make_unique<WebFetcher>(); }

} // namespace patch
