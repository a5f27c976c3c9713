// Downloads of the internet session over libcurl.
//
// Only http, https, ftp and ftps are spoken; redirects are followed (at most
// 5) but never from a secure scheme (https, ftps) to a plain one. A body
// larger than maxBytes is refused as a whole, never cut silently. Every
// transfer is bounded in time. The result says what failed in words fit for
// the log.
#pragma once

#include <cstddef>
#include <string>

namespace inet {

struct DownloadResult {
    bool ok = false;
    long status = 0;     // the server's answer code (HTTP status), 0 when none came
    std::string error;   // empty on success
};

struct DownloadLimits {
    size_t maxBytes = 8u << 20;
    long connectTimeoutMs = 10000;
    long totalTimeoutMs = 60000;
};

// True when the address starts with one of the four schemes (any case).
bool IsSupportedAddress(const std::string& url);

DownloadResult Download(const std::string& url, std::string& body, const DownloadLimits& limits = {});

} // namespace inet
