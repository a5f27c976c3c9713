/*
 * These free helpers work independently and keep no state of their own. The Random functions all
 * draw from the one rand sequence of the process, so a call to one shifts what the next returns,
 * while the Secure functions draw from the system and report failure as false or an empty text.
 * The screen-unit helpers take their scale from the device context at each call. The int results
 * of the profile, file and administrator functions are used as yes or no.
 */
#include "Brasswick/Utilities.h"

#include <grp.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "com/Com.h"
#include "core/FindFile.h"
#include "core/PathMapper.h"
#include "ini/Ini.h"
#include "sync/Sync.h"
#include "time/Time.h"

// An absent key and an empty value look the same to the caller: text is overwritten with the empty
// string and the result is 0.
int GetIniString(const char* fileName, const char* section, const char* key, CString& text)
{
    std::vector<char> buf(4096);
    DWORD n = GetPrivateProfileStringA(section, key, "", buf.data(), static_cast<DWORD>(buf.size()), fileName);
    text = CString(buf.data(), static_cast<int>(n));
    return !text.IsEmpty();
}

// A stored 0 cannot be told from a missing key; both set value to 0 and return 0.
int GetIniInt(const char* fileName, const char* section, const char* key, unsigned int& value)
{
    value = GetPrivateProfileIntA(section, key, 0, fileName);
    return value != 0;
}

// Each part is read with atoi's rules (leading digits, 0 when none) and added
// in at 24, 16, 8 and 0 bits; parsing stops after the fourth part or at the
// part that has no dot behind it.
LONG IPToLong(const CString& text)
{
    if (text.IsEmpty()) return 0;
    const std::string& s = text.Str();
    uint32_t result = 0;
    size_t start = 0;
    for (int i = 0; i < 4; ++i) {
        size_t dot = s.find('.', start);
        std::string part = s.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
        uint32_t v = static_cast<uint32_t>(std::atoi(part.c_str()));
        result += v << (24 - 8 * i);
        if (dot == std::string::npos) break;
        start = dot + 1;
    }
    return static_cast<LONG>(result);
}

void LongToIP(LONG address, CString& text)
{
    uint32_t a = static_cast<uint32_t>(address);
    text.Format("%ld.%ld.%ld.%ld", long(a >> 24 & 0xFF), long(a >> 16 & 0xFF), long(a >> 8 & 0xFF), long(a & 0xFF));
}

ULONG Random32()
{
    ULONG r = 0;
    // The first of the four draws ends up in the highest byte.
    for (int i = 0; i < 4; ++i) r = r << 8 | static_cast<ULONG>(std::rand() & 0xFF);
    return r;
}

USHORT Random16()
{
    // Two statements fix the order of the draws; within one expression the compiler could make
    // either call first, and one seed could then give different numbers.
    USHORT hi = static_cast<USHORT>(std::rand() & 0xFF);
    USHORT lo = static_cast<USHORT>(std::rand() & 0xFF);
    return static_cast<USHORT>(hi << 8 | lo);
}

UCHAR Random8() { return static_cast<UCHAR>(std::rand() & 0xFF); }

bool Random1() { return (std::rand() & 1) != 0; }

CString RandomAlphaNumeric(int count)
{
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    CString out;
    for (int i = 0; i < count; ++i) out += alphabet[Random32() % 62];
    return out;
}

bool SecureRandom(void* out, size_t size)
{
    auto* at = static_cast<unsigned char*>(out);
    // getrandom may deliver fewer bytes than asked or be interrupted by a signal, so the loop goes
    // on from where the last call stopped.
    while (size > 0) {
        const ssize_t got = getrandom(at, size, 0);
        if (got < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        at += got;
        size -= static_cast<size_t>(got);
    }
    return true;
}

CString SecureRandomHex(int bytes)
{
    static const char hex[] = "0123456789abcdef";
    std::string out;
    for (int i = 0; i < bytes; ++i) {
        unsigned char b = 0;
        // A failed draw gives up the whole text, so a caller sees an empty string and never a
        // shortened one.
        if (!SecureRandom(&b, 1)) return CString();
        out += hex[b >> 4];
        out += hex[b & 15];
    }
    return CString(out.c_str());
}

CString SecureRandomAlphaNumeric(int count)
{
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::string out;
    while (static_cast<int>(out.size()) < count) {
        unsigned char b = 0;
        if (!SecureRandom(&b, 1)) return CString();
        // Without this, 248 to 255 would wrap onto the first eight letters and favour them.
        if (b >= 248) continue; // 248 = 4 * 62: every letter equally likely
        out += alphabet[b % 62];
    }
    return CString(out.c_str());
}

CString CreateGuidString()
{
    GUID g;
    CoCreateGuid(&g);
    CString s;
    // The result is 32 upper-case hex digits without dashes or braces. Data4 is put together byte
    // by byte, so its digits keep their order on any host.
    s.Format("%08X%08X%08X%08X", g.Data1, static_cast<unsigned>(g.Data2) << 16 | g.Data3,
             unsigned(g.Data4[0]) << 24 | unsigned(g.Data4[1]) << 16 | unsigned(g.Data4[2]) << 8 | g.Data4[3],
             unsigned(g.Data4[4]) << 24 | unsigned(g.Data4[5]) << 16 | unsigned(g.Data4[6]) << 8 | g.Data4[7]);
    return s;
}

LONG CreateUniqueId(const char* text)
{
    // Each character is weighted by its index: "ab" adds 0*97 + 1*98 = 98 to the tick count. The
    // sum is made unsigned because signed overflow would be undefined.
    int32_t sum = static_cast<int32_t>(GetTickCount());
    if (text)
        for (int32_t i = 0; text[i]; ++i) sum = static_cast<int32_t>(uint32_t(sum) + uint32_t(i * static_cast<signed char>(text[i])));
    // The absolute value of the most negative number is itself, as in the
    // 32-bit original; made defined here.
    return sum == INT32_MIN ? sum : std::abs(sum);
}

// At 96 dpi 15 twips make one pixel. MulDiv rounds to the nearest, whereas TwipsPerPixel cuts the
// fraction off.
int PixelsPerTwip(HDC dc, int twips) { return MulDiv(twips, GetDeviceCaps(dc, LOGPIXELSX), 1440); }

int TwipsPerPixel(HDC dc, int pixels)
{
    int dpi = GetDeviceCaps(dc, LOGPIXELSX);
    return dpi ? static_cast<int>(int64_t(pixels) * 1440 / dpi) : 0;
}

// The negative sign asks the font mapper for character height rather than cell height. 10 points
// at 96 dpi give -13.
int CreateFontSize(HDC dc, int points) { return -(points * GetDeviceCaps(dc, LOGPIXELSY) / 72); }

int ExtractFontSize(HDC dc, int height)
{
    int dpi = GetDeviceCaps(dc, LOGPIXELSY);
    if (dpi == 0) return 0;
    double points = -double(height) * 72.0 / dpi;
    // Rounding to the nearest undoes the cut made by CreateFontSize: -13 at 96 dpi is 9.75 points
    // and comes back as 10.
    double whole = std::floor(points);
    return static_cast<int>(points - whole >= 0.5 ? whole + 1 : whole);
}

int FileExists(const CString& path)
{
    if (path.IsEmpty()) return 0;
    WIN32_FIND_DATAA data;
    HANDLE h = FindFirstFileA(path, &data);
    if (h == INVALID_HANDLE_VALUE) return 0;
    FindClose(h);
    return 1;
}

static bool PathExists(const std::string& windowsPath)
{
    struct stat st {};
    return stat(core::ToHostPath(windowsPath).c_str(), &st) == 0;
}

int CreateAllDirectories(const char* path)
{
    if (!path || !*path) return 0;
    std::string p(path);
    if (PathExists(p)) return 1;
    // Host folders above the profile root use '/', so both separators cut.
    size_t cut = p.find_last_of("\\/");
    if (cut != std::string::npos) {
        std::string parent = p.substr(0, cut);
        // The recursion ends at the first ancestor that exists, and the folders are made as the
        // calls return. An empty parent means the path began with its only separator.
        if (!parent.empty() && !CreateAllDirectories(parent.c_str())) return 0;
    }
    // Asked again because making the parent can already have made p: with a trailing separator
    // both name the same folder.
    if (PathExists(p)) return 1;
    return core::CreateFolder(p) ? 1 : 0;
}

int RunningAsAdministrator()
{
    if (geteuid() == 0) return 1;
    int n = getgroups(0, nullptr);
    if (n <= 0) return 0;
    std::vector<gid_t> groups(static_cast<size_t>(n));
    // The first call only counted the groups. Should this one fail, n is -1, the loops below match
    // nothing and the answer is 0.
    n = getgroups(n, groups.data());
    for (const char* name : {"sudo", "wheel", "admin"}) {
        if (const group* g = getgrnam(name)) {
            for (int i = 0; i < n; ++i)
                if (groups[static_cast<size_t>(i)] == g->gr_gid) return 1;
        }
    }
    return 0;
}

void wfc_set_thread_name(const char* name) { SetCurrentThreadName(name); }
