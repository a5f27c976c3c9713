// Downloads of the internet session over libcurl.
//
// Only http, https, ftp and ftps are spoken; redirects are followed (at most
// 5) but never from a secure scheme (https, ftps) to a plain one. A body
// larger than maxBytes is refused as a whole, never cut silently. Every
// transfer is bounded in time. The result says what failed in words fit for
// the log. https and ftps check the peer's certificate and host name.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace inet {

struct DownloadResult {
    bool ok = false;
    long status = 0;     // the server's answer code (HTTP status), 0 when none came
    std::string error;   // empty on success
    int64_t lastModified = -1; // the answer's date in seconds since 1970, -1 when it gave none
    bool timedOut = false; // connecting, the low-speed limit or the total time ran out
};

// A transfer ends, as failed, when connecting takes longer than
// connectTimeoutMs, when the whole takes longer than totalTimeoutMs, and
// (with lowSpeedSeconds above 0) when fewer than lowSpeedBytesPerSecond
// arrive a second for lowSpeedSeconds on end: a server that answers nothing
// after the connection, or trickles, goes at that point and not at the total.
struct DownloadLimits {
    size_t maxBytes = 8u << 20;
    long connectTimeoutMs = 10000;
    long totalTimeoutMs = 60000;
    long lowSpeedBytesPerSecond = 1;
    long lowSpeedSeconds = 0;
};

// True when the address starts with one of the four schemes (any case).
bool IsSupportedAddress(const std::string& url);

DownloadResult Download(const std::string& url, std::string& body, const DownloadLimits& limits = {});

// Streams the body to sink, block by block as it comes; a sink that returns
// false ends the transfer as a failure. The size limit holds as above, so a
// sink may see blocks of a body that is refused in the end.
using BlockSink = std::function<bool(const char* data, size_t size)>;
DownloadResult DownloadTo(const std::string& url, const BlockSink& sink, const DownloadLimits& limits = {});

// The answer's status and date without its body (HEAD for http).
DownloadResult QueryHead(const std::string& url, const DownloadLimits& limits = {});

} // namespace inet
