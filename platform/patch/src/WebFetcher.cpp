#include <cerrno>
#include <cstdlib>

#include "inet/Download.h"
#include "patch/Updater.h"

namespace patch {

namespace {

constexpr long kConnectSeconds = 15;
constexpr long kLowSpeedBytesPerSecond = 512;
constexpr long kLowSpeedSeconds = 30;

// The two waits in seconds, read here only: MENDREL_CONNECT_SECONDS and
// MENDREL_LOW_SPEED_SECONDS may shorten them (a test of a silent server does
// not wait half a minute); a value that is not a whole number from 1 to the
// default leaves the default, so no setting makes the patcher wait longer.
long Seconds(const char* variable, long fallback)
{
    const char* text = std::getenv(variable);
    if (!text || !*text) return fallback;
    char* end = nullptr;
    errno = 0;
    const long v = std::strtol(text, &end, 10);
    return errno == 0 && *end == '\0' && v >= 1 && v <= fallback ? v : fallback;
}

class WebFetcher : public Fetcher {
public:
    FetchResult Fetch(const std::string& url, uint64_t maxBytes,
                      const std::function<bool(const char*, size_t)>& sink) override
    {
        inet::DownloadLimits limits;
        limits.maxBytes = static_cast<size_t>(maxBytes);
        // A large file over a slow line: bounded, but not by a small page's
        // time. A server that does not answer, or trickles, is left within
        // seconds (the client then starts without the update): 15 s to
        // connect, and less than 512 bytes a second for 30 s on end.
        limits.totalTimeoutMs = 30L * 60 * 1000;
        limits.connectTimeoutMs = Seconds("MENDREL_CONNECT_SECONDS", kConnectSeconds) * 1000L;
        limits.lowSpeedBytesPerSecond = kLowSpeedBytesPerSecond;
        limits.lowSpeedSeconds = Seconds("MENDREL_LOW_SPEED_SECONDS", kLowSpeedSeconds);
        const inet::DownloadResult r = inet::DownloadTo(url, sink, limits);
        FetchResult out;
        out.error = r.error;
        if (r.ok) out.kind = FetchResult::Kind::Ok;
        else if (r.status == 404 || r.status == 410) out.kind = FetchResult::Kind::NotFound;
        else if (r.error.find("is larger than") != std::string::npos) out.kind = FetchResult::Kind::TooLarge;
        else if (r.timedOut) out.kind = FetchResult::Kind::TooSlow;
        else if (r.status == 0 && r.error.find("could not be stored") == std::string::npos)
            out.kind = FetchResult::Kind::NoConnection;
        else out.kind = FetchResult::Kind::Failed;
        return out;
    }
};

} // namespace

std::unique_ptr<Fetcher> MakeWebFetcher() { return std::make_unique<WebFetcher>(); }

} // namespace patch
