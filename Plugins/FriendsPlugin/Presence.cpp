#include "FriendsPlugin/Presence.h"

#include <cctype>
#include <strings.h>

#include <string>

namespace cordeline {

bool IsOpenGameStatus(int64_t code)
{
    return (code > 1000000 && code < 2000000) || (code > 3000000 && code <= 3999999);
}

bool IsClosedGameStatus(int64_t code)
{
    return (code > 2000000 && code < 3000000) || (code > 4000000 && code <= 4999999);
}

bool IsPlayingGameStatus(int64_t code) { return code >= 5000001 && code <= 5999999; }
bool IsRange3Status(int64_t code) { return code >= 3000001 && code <= 3999999; }
bool IsRange4Status(int64_t code) { return code >= 4000001 && code <= 4999999; }

int32_t GameIdFromStatus(int64_t code)
{
    // The upper bounds differ from the range tests (2999999, 4999999 and
    // 5999999 give 0); they are the service's and kept as they are.
    if (code > 1000000 && code < 2000000) return static_cast<int32_t>(code - 1000000);
    if (code > 3000000 && code < 4000000) return static_cast<int32_t>(code - 3000000);
    if (code > 2000000 && code < 2999999) return static_cast<int32_t>(code - 2000000);
    if (code > 4000000 && code < 4999999) return static_cast<int32_t>(code - 4000000);
    if (code >= 5000001 && code <= 5999998) return static_cast<int32_t>(code - 5000000);
    return 0;
}

bool MayUseObraMood(const CString& user) { return strncasecmp(user.GetString(), "obra", 4) == 0; }

int32_t CheckedMood(int64_t mood, const CString& user)
{
    if (mood < 0 || mood >= kMoodCount) return 0;
    if (mood == kMoodObraOnly && !MayUseObraMood(user)) return 0;
    return static_cast<int32_t>(mood);
}

int CompareFriendsByStatus(int64_t a, int64_t b)
{
    if (a > 13) {
        if (b <= 1) return 1;
        if (b < 14) return -1;
    }
    if (b > 13) {
        if (a <= 1) return -1;
        if (a < 14) return 1;
    }
    if (a == 13 && b == 11) return -1;
    if (b == 13 && a == 11) return 1;
    return a < b ? -1 : a > b ? 1 : 0;
}

CString SafeText(const char* text, int limit)
{
    std::string out;
    for (const char* p = text ? text : ""; *p && static_cast<int>(out.size()) < limit; ++p)
        if (static_cast<unsigned char>(*p) >= 0x20 && *p != 0x7F) out += *p;
    return CString(out.c_str());
}

bool IsIconFileName(const CString& name)
{
    const std::string n = name.GetString();
    if (n.size() < 5 || n.size() > 128 || n[0] == '.' || n.find("..") != std::string::npos) return false;
    for (unsigned char c : n)
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '_' ||
              c == '-'))
            return false;
    const std::string end = n.substr(n.size() - 4);
    return strcasecmp(end.c_str(), ".bmp") == 0 || strcasecmp(end.c_str(), ".jpg") == 0;
}

bool IconNeedsDownload(bool exists, bool readOnly, int64_t written, int64_t now, int64_t lastFailure)
{
    if (lastFailure && now - lastFailure < kIconRetrySeconds) return false;
    if (!exists) return true;
    return !readOnly && now - written >= kIconRefreshSeconds;
}

namespace {
bool Plain(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
}
int Hex(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}
} // namespace

CString GroupKey(const CString& group)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    for (const char* p = group.GetString(); *p; ++p) {
        const auto byte = static_cast<unsigned char>(*p);
        if (Plain(*p)) {
            out += *p;
        } else {
            out += '%';
            out += digits[byte >> 4];
            out += digits[byte & 15];
        }
    }
    return CString(out.c_str());
}

bool GroupFromKey(const CString& key, CString& group)
{
    std::string out;
    const std::string in = key.GetString();
    for (size_t i = 0; i < in.size(); ++i) {
        if (Plain(in[i])) {
            out += in[i];
            continue;
        }
        if (in[i] != '%' || i + 2 >= in.size()) return false;
        const int hi = Hex(in[i + 1]), lo = Hex(in[i + 2]);
        if (hi < 0 || lo < 0) return false;
        const char c = static_cast<char>(hi << 4 | lo);
        // Never made by GroupKey: one key, one name; a NUL would cut the name.
        if (Plain(c) || c == '\0') return false;
        out += c;
        i += 2;
    }
    group = CString(out.c_str());
    return true;
}

} // namespace cordeline
