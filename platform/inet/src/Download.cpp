#include "inet/Download.h"

#include <curl/curl.h>

#include <cctype>
#include <mutex>

namespace inet {
namespace {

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
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

struct Sink {
    std::string* body;
    size_t max;
    bool tooLarge = false;
};

size_t Write(char* data, size_t size, size_t count, void* user)
{
    auto* sink = static_cast<Sink*>(user);
    size_t n = size * count;
    if (sink->body->size() + n > sink->max) {
        sink->tooLarge = true;
        return 0; // stops the transfer
    }
    sink->body->append(data, n);
    return n;
}

} // namespace

bool IsSupportedAddress(const std::string& url)
{
    std::string s = Scheme(url);
    return s == "http" || s == "https" || s == "ftp" || s == "ftps";
}

DownloadResult Download(const std::string& url, std::string& body, const DownloadLimits& limits)
{
    DownloadResult result;
    body.clear();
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
    Sink sink{&body, limits.maxBytes};
    char errorText[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https,ftp,ftps");
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, secure ? "https,ftps" : "http,https,ftp,ftps");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 5L);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, limits.connectTimeoutMs);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, limits.totalTimeoutMs);
    curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(limits.maxBytes));
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &Write);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &sink);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorText);
    curl_easy_setopt(curl, CURLOPT_FAILONERROR, 1L);
    CURLcode rc = curl_easy_perform(curl);
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &result.status);
    curl_easy_cleanup(curl);
    if (sink.tooLarge || rc == CURLE_FILESIZE_EXCEEDED) {
        body.clear();
        result.error = "the answer is larger than " + std::to_string(limits.maxBytes) + " bytes";
        return result;
    }
    if (rc != CURLE_OK) {
        body.clear();
        result.error = errorText[0] ? errorText : curl_easy_strerror(rc);
        return result;
    }
    result.ok = true;
    return result;
}

} // namespace inet
