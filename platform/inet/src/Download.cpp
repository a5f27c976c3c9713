/*
 * Sends each download and head query through Perform, which sets up a fresh curl handle, runs it
 * and turns the outcome into a DownloadResult. Body blocks come back through Write, which counts
 * them in a Sink and stops the transfer when the limit or the caller's sink says so. Calls share
 * only libcurl's one-time set-up.
 */
#include "inet/Download.h"

#include <curl/curl.h>

#include <cctype>
#include <mutex>

namespace inet {
namespace {

// Threads that arrive together wait here until the one set-up has finished.
void GlobalInit()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

std::string Scheme(const std::string& url)
{
    size_t p = url.find("://");
    if (p == std::string::npos) return {};
    std::string s = url.substr(0, p);
    // tolower is undefined for negative values, hence the cast through unsigned char.
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// State of one transfer. The flags keep the reason Write stopped, because curl reports the same
// write error for both. The caller's sink is only borrowed.
struct Sink {
    const BlockSink* out;
    size_t max;
    size_t taken = 0;
    bool tooLarge = false;
    bool refused = false;
};

// Returning anything but the offered size makes curl abort the transfer.
size_t Write(char* data, size_t size, size_t count, void* user)
{
    auto* sink = static_cast<Sink*>(user);
    size_t n = size * count;
    // Checked before the block is passed on: with a limit of 1000 and 900 taken, a block of 200 is
    // dropped whole. Exactly 1000 bytes still pass.
    if (sink->taken + n > sink->max) {
        sink->tooLarge = true;
        return 0; // stops the transfer
    }
    sink->taken += n;
    // An empty function, as QueryHead passes, counts the bytes and discards them; calling it would
    // throw.
    if (*sink->out && !(*sink->out)(data, n)) {
        sink->refused = true;
        return 0;
    }
    return n;
}

DownloadResult Perform(const std::string& url, const BlockSink& out, const DownloadLimits& limits, bool headOnly)
{
    DownloadResult result;
    if (!IsSupportedAddress(url)) {
        result.error = "unsupported address scheme";
        return result;
    }
    GlobalInit();
    CURL* curl = curl_easy_init();
    if (!curl) {
        result.error = "cannot start a transfer";
        return result;
    }
    std::string scheme = Scheme(url);
    bool secure = scheme == "https" || scheme == "ftps";
    Sink sink{&out, limits.maxBytes};
    // curl writes here while the handle lives, so it must outlast the transfer. It starts empty so
    // that a missing message can be told below.
    char errorText[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https,ftp,ftps");
    // After an https or ftps start, a redirect to http or ftp makes the transfer fail.
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, secure ? "https,ftps" : "http,https,ftp,ftps");
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 5L);
    // Keeps curl from using signals for its time-outs, which do not mix with threads.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, limits.connectTimeoutMs);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, limits.totalTimeoutMs);
    const bool lowSpeed = limits.lowSpeedSeconds > 0;
    if (lowSpeed) {
        // At least 1, since no speed is below 0 and the check would never fire.
        curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, limits.lowSpeedBytesPerSecond > 0 ? limits.lowSpeedBytesPerSecond : 1L);
        curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, limits.lowSpeedSeconds);
    }
    // Refuses an answer by its announced size, before the body comes. Write covers those that
    // announce none.
    curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(limits.maxBytes));
    curl_easy_setopt(curl, CURLOPT_FILETIME, 1L);
    if (headOnly) curl_easy_setopt(curl, CURLOPT_NOBODY, 1L);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &Write);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &sink);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorText);
    // Makes HTTP answers of 400 and above fail instead of delivering their error page as the body;
    // the status can still be read.
    curl_easy_setopt(curl, CURLOPT_FAILONERROR, 1L);
    CURLcode rc = curl_easy_perform(curl);
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &result.status);
    // A time-out after the connection and before the total limit is the
    // low-speed limit's.
    curl_off_t connected = 0, total = 0;
    curl_easy_getinfo(curl, CURLINFO_CONNECT_TIME_T, &connected);
    curl_easy_getinfo(curl, CURLINFO_TOTAL_TIME_T, &total);
    // curl counts in microseconds, so a limit of 60000 ms is compared as 60000000.
    const bool tooSlow = connected > 0 && total < static_cast<curl_off_t>(limits.totalTimeoutMs) * 1000;
    curl_off_t filetime = -1;
    if (curl_easy_getinfo(curl, CURLINFO_FILETIME_T, &filetime) == CURLE_OK && filetime >= 0)
        result.lastModified = static_cast<int64_t>(filetime);
    // Everything asked of the handle has to be read before this point.
    curl_easy_cleanup(curl);
    // The sink's flags are looked at before the general curl code, whose write error would not say
    // which of the two it was.
    if (sink.tooLarge || rc == CURLE_FILESIZE_EXCEEDED) {
        result.error = "the answer is larger than " + std::to_string(limits.maxBytes) + " bytes";
        return result;
    }
    if (sink.refused) {
        result.error = "the data could not be stored";
        return result;
    }
    result.timedOut = rc == CURLE_OPERATION_TIMEDOUT;
    if (rc == CURLE_OPERATION_TIMEDOUT && lowSpeed && tooSlow) {
        result.error = "the server sent less than " + std::to_string(limits.lowSpeedBytesPerSecond) +
                       " bytes a second for " + std::to_string(limits.lowSpeedSeconds) + " s";
        return result;
    }
    if (rc != CURLE_OK) {
        // curl does not fill the buffer for every failure; the general text for the code stands
        // in.
        result.error = errorText[0] ? errorText : curl_easy_strerror(rc);
        return result;
    }
    result.ok = true;
    return result;
}

} // namespace

bool IsSupportedAddress(const std::string& url)
{
    std::string s = Scheme(url);
    return s == "http" || s == "https" || s == "ftp" || s == "ftps";
}

DownloadResult Download(const std::string& url, std::string& body, const DownloadLimits& limits)
{
    body.clear();
    BlockSink append = [&body](const char* data, size_t n) {
        body.append(data, n);
        return true;
    };
    DownloadResult result = Perform(url, append, limits, false);
    // Drops the blocks that arrived before the failure, so a caller never sees part of a body.
    if (!result.ok) body.clear();
    return result;
}

DownloadResult DownloadTo(const std::string& url, const BlockSink& sink, const DownloadLimits& limits)
{
    return Perform(url, sink, limits, false);
}

DownloadResult QueryHead(const std::string& url, const DownloadLimits& limits)
{
    return Perform(url, BlockSink(), limits, true);
}

} // namespace inet
