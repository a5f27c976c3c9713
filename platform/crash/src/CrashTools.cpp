/*
 * Supplies what a crash report needs: bounded formatting, a file written straight to its
 * descriptor, probing memory reads, the module list from /proc/self/maps, a stack walk through
 * libunwind and symbols through elfutils. CaptureProcessFacts does the work that may allocate or
 * lock ahead of time and leaves the results in g_facts and g_unwind; ToLocalTime and WalkStack
 * later just read them, so it has to run first. The formatting, file and maps code keeps to system
 * calls and stack buffers, because it is meant to work inside a signal handler. Symbolizer
 * allocates freely, and RunIsolated offers a forked child with a time limit for work that may
 * crash or hang.
 */
#include "crash/CrashTools.h"

#include "core/SystemInfo.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <cxxabi.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <mutex>
#include <pwd.h>
#include <sys/uio.h>
#include <sys/wait.h>
#include <unistd.h>

#define UNW_LOCAL_ONLY
#include <elfutils/libdwfl.h>
#include <gelf.h>
#include <libelf.h>
#include <libunwind.h>

namespace crash {

// ---- formatting -------------------------------------------------------------

namespace {

// Output cursor over a caller's buffer. Once left is 0, Put drops characters silently, so written
// counts what was stored, not the full length that snprintf would report.
struct Out {
    char* p;
    size_t left; // room for characters, the terminator excluded
    int written;
    void Put(char c)
    {
        if (left > 0) {
            *p++ = c;
            --left;
            ++written;
        }
    }
    void Repeat(char c, int n)
    {
        for (int i = 0; i < n; ++i)
            Put(c);
    }
};

// Takes the magnitude and the sign apart, collects the digits lowest first and emits them
// backwards. For value 42 with width 6 and precision 4, n is 2, zeros 2, body 4 and pad 2, which
// prints two blanks and then 0042.
void PutNumber(Out& out, unsigned long long value, bool negative, unsigned base, bool upper,
               bool leftAlign, bool zeroPad, int width, int precision)
{
    // Enough for 64 bits in the bases used here: 20 digits in decimal, 16 in hexadecimal.
    char digits[32];
    int n = 0;
    const char* set = upper ? "0123456789ABCDEF" : "0123456789abcdef";
    // Tests at the end so that a value of zero still yields one digit.
    do {
        digits[n++] = set[value % base];
        value /= base;
    } while (value != 0 && n < 32);
    if (precision == 0 && n == 1 && digits[0] == '0')
        n = 0; // "%.0d" of zero prints nothing, as printf
    int zeros = precision > n ? precision - n : 0;
    int body = n + zeros + (negative ? 1 : 0);
    int pad = width > body ? width - body : 0;
    // As in printf, the 0 flag counts only without left alignment and without a precision. The
    // padding then becomes zeros behind the sign: -5 with %04d has pad 2 and prints -005.
    if (!leftAlign && zeroPad && precision < 0) {
        zeros += pad;
        pad = 0;
    }
    if (!leftAlign)
        out.Repeat(' ', pad);
    if (negative)
        out.Put('-');
    out.Repeat('0', zeros);
    while (n > 0)
        out.Put(digits[--n]);
    if (leftAlign)
        out.Repeat(' ', pad);
}

} // namespace

// Formats without the C library's printf, which may allocate or lock and so has no place in a
// signal handler. Returns the number of characters stored; any buffer of at least one byte ends up
// terminated, and a null or empty one is left alone with a result of 0.
int SafeVFormat(char* buffer, size_t size, const char* format, va_list args)
{
    if (!buffer || size == 0)
        return 0;
    // One byte is held back here, so the terminator written at the end fits even when the text was
    // cut.
    Out out{buffer, size - 1, 0};
    for (const char* f = format ? format : ""; *f; ++f) {
        if (*f != '%') {
            out.Put(*f);
            continue;
        }
        ++f;
        bool leftAlign = false, zeroPad = false;
        // Flags may come in any order. The plus sign, blank and # are accepted but have no effect:
        // %+d prints no plus.
        for (;; ++f) {
            if (*f == '-')
                leftAlign = true;
            else if (*f == '0')
                zeroPad = true;
            else if (*f == '+' || *f == ' ' || *f == '#')
                continue;
            else
                break;
        }
        int width = 0;
        if (*f == '*') {
            width = va_arg(args, int);
            // A negative * width means left alignment, as in printf: -6 becomes a left-aligned
            // field of 6.
            if (width < 0) {
                leftAlign = true;
                width = -width;
            }
            ++f;
        }
        while (*f >= '0' && *f <= '9')
            width = width * 10 + (*f++ - '0');
        // -1 stands for no precision, which differs from 0: %.0s prints nothing, while %s prints
        // the whole string. A negative precision passed through * also counts as none.
        int precision = -1;
        if (*f == '.') {
            ++f;
            precision = 0;
            if (*f == '*') {
                precision = va_arg(args, int);
                ++f;
            }
            while (*f >= '0' && *f <= '9')
                precision = precision * 10 + (*f++ - '0');
        }
        // h needs no count because shorter integers arrive promoted to int. z is read like ll,
        // which has the width of size_t on 64-bit targets.
        int longs = 0;
        while (*f == 'l' || *f == 'h' || *f == 'z') {
            if (*f == 'l')
                ++longs;
            else if (*f == 'z')
                longs = 2;
            ++f;
        }
        switch (*f) {
        case 'd':
        case 'i': {
            long long v = longs >= 2 ? va_arg(args, long long)
                          : longs == 1 ? va_arg(args, long)
                                       : va_arg(args, int);
            // Negating in unsigned arithmetic keeps the lowest long long defined; its magnitude, 2
            // to the 63rd, does not fit the signed type.
            unsigned long long mag = v < 0 ? 0ull - static_cast<unsigned long long>(v)
                                           : static_cast<unsigned long long>(v);
            PutNumber(out, mag, v < 0, 10, false, leftAlign, zeroPad, width, precision);
            break;
        }
        case 'u':
        case 'x':
        case 'X': {
            unsigned long long v = longs >= 2 ? va_arg(args, unsigned long long)
                                   : longs == 1 ? va_arg(args, unsigned long)
                                                : va_arg(args, unsigned int);
            PutNumber(out, v, false, *f == 'u' ? 10 : 16, *f == 'X', leftAlign, zeroPad, width,
                      precision);
            break;
        }
        // The 0x prefix counts towards the width: %010p leaves 8 places, so 0xab prints as
        // 0x000000ab.
        case 'p': {
            auto v = reinterpret_cast<uintptr_t>(va_arg(args, void*));
            out.Put('0');
            out.Put('x');
            PutNumber(out, v, false, 16, false, leftAlign, zeroPad, width > 2 ? width - 2 : 0,
                      precision);
            break;
        }
        case 'c': {
            char c = static_cast<char>(va_arg(args, int));
            if (!leftAlign)
                out.Repeat(' ', width - 1);
            out.Put(c);
            if (leftAlign)
                out.Repeat(' ', width - 1);
            break;
        }
        case 's': {
            const char* s = va_arg(args, const char*);
            if (!s)
                s = "(null)";
            int n = 0;
            while (s[n] && (precision < 0 || n < precision))
                ++n;
            int pad = width > n ? width - n : 0;
            if (!leftAlign)
                out.Repeat(' ', pad);
            for (int i = 0; i < n; ++i)
                out.Put(s[i]);
            if (leftAlign)
                out.Repeat(' ', pad);
            break;
        }
        case '%':
            out.Put('%');
            break;
        // Stepping back lets the loop's own increment land on the terminator and end there;
        // otherwise it would read beyond the format.
        case '\0':
            --f; // a lone '%' at the end
            break;
        // No argument is consumed here, so formats must keep to the conversions handled above.
        default:
            out.Put(*f); // unknown conversions print their letter, as wsprintf
            break;
        }
    }
    *out.p = 0;
    return out.written;
}

int SafeFormat(char* buffer, size_t size, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    int n = SafeVFormat(buffer, size, format, args);
    va_end(args);
    return n;
}

// ---- the report file --------------------------------------------------------

bool ReportFile::Create(const char* path)
{
    // Closing first lets one object be reused for another file without leaking its descriptor.
    Close();
    // O_DSYNC makes each write wait until the data has been handed to storage, so finished parts
    // of a report outlast the process.
    fd_ = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_DSYNC | O_CLOEXEC, 0644);
    return fd_ >= 0;
}

void ReportFile::Close()
{
    if (fd_ >= 0) {
        close(fd_);
        fd_ = -1;
    }
}

// Continues after short writes and interrupted calls. Any other error drops the rest without
// telling the caller, and with no file open nothing happens.
void ReportFile::Write(const char* data, size_t size)
{
    while (fd_ >= 0 && size > 0) {
        ssize_t n = write(fd_, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        data += n;
        size -= static_cast<size_t>(n);
    }
}

// Null text has length 0 and therefore writes nothing.
void ReportFile::Write(const char* text)
{
    Write(text, text ? std::strlen(text) : 0);
}

// Formats into a stack buffer, so one call emits at most 4095 characters and the rest is cut. The
// buffer also has to fit on the alternate stack when a filter writes the report.
void ReportFile::Printf(const char* format, ...)
{
    char line[4096];
    va_list args;
    va_start(args, format);
    int n = SafeVFormat(line, sizeof line, format, args);
    va_end(args);
    Write(line, static_cast<size_t>(n));
}

// Gives -1 when no file is open; TruncateTo ignores negative offsets, so the result can be handed
// back to it unchecked.
int64_t ReportFile::Offset() const
{
    return fd_ >= 0 ? lseek(fd_, 0, SEEK_CUR) : -1;
}

// Drops what was written after offset. The seek is needed because ftruncate leaves the file
// position alone, and the next write would otherwise leave a gap of zero bytes.
void ReportFile::TruncateTo(int64_t offset)
{
    if (fd_ >= 0 && offset >= 0) {
        if (ftruncate(fd_, offset) == 0)
            lseek(fd_, offset, SEEK_SET);
    }
}

// ---- memory -----------------------------------------------------------------

bool SafeReadMemory(const void* address, void* out, size_t n)
{
    if (n == 0)
        return true;
    iovec local{out, n};
    iovec remote{const_cast<void*>(address), n};
    // The kernel does the copying, so an unreadable address comes back as an error or a short
    // count instead of a signal.
    ssize_t got = process_vm_readv(getpid(), &local, 1, &remote, 1, 0);
    if (got == static_cast<ssize_t>(n))
        return true;
    // A short count or EFAULT settles that the range is not fully readable. Other errors mean that
    // the call itself is not available, and only those go on to the pipe. On false, out may be
    // partly filled.
    if (got >= 0 || errno == EFAULT)
        return false;
    // Without process_vm_readv: a pipe refuses to take bytes it cannot read.
    int fds[2];
    if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0)
        return false;
    bool ok = true;
    size_t done = 0;
    while (ok && done < n) {
        // Each piece is read back before the next is written, so the pipe does not fill up, and
        // O_NONBLOCK turns a would-be hang into a failure. A read of 1200 bytes goes as 512, 512
        // and 176.
        size_t chunk = n - done > 512 ? 512 : n - done;
        ssize_t w = write(fds[1], static_cast<const char*>(address) + done, chunk);
        ok = w == static_cast<ssize_t>(chunk) &&
             read(fds[0], static_cast<char*>(out) + done, chunk) == static_cast<ssize_t>(chunk);
        done += chunk;
    }
    close(fds[0]);
    close(fds[1]);
    return ok;
}

// ---- process facts and time -------------------------------------------------

namespace {
// Filled once under g_factsOnce and then read without a lock, also from signal handlers.
ProcessFacts g_facts;
std::once_flag g_factsOnce;

// libunwind's shared library also exports the _Unwind_* entry points; linked
// normally it would take C++ exception unwinding over from libgcc. Opened
// with RTLD_LOCAL, only the four calls of the stack walk are reached.
#define CRASH_NAME2(x) #x
// The second level expands the argument before it is quoted. The libunwind header defines names
// such as unw_step as macros for prefixed symbols, and dlsym needs the expanded name.
#define CRASH_NAME(x) CRASH_NAME2(x)
// Stays null until LoadUnwinder has run. A library lacking just one of the four entry points
// counts as absent, and WalkStack then falls back to a single frame.
struct UnwindApi {
    int (*initLocal2)(unw_cursor_t*, unw_context_t*, int) = nullptr;
    int (*getReg)(unw_cursor_t*, unw_regnum_t, unw_word_t*) = nullptr;
    int (*getProcName)(unw_cursor_t*, char*, size_t, unw_word_t*) = nullptr;
    int (*step)(unw_cursor_t*) = nullptr;
    bool Ok() const { return initLocal2 && getReg && getProcName && step; }
};
UnwindApi g_unwind;

// T is deduced from the field, which gives the cast its function type. A missing symbol leaves the
// field null for Ok to notice.
template <class T>
void Bind(void* library, const char* name, T& out)
{
    out = reinterpret_cast<T>(dlsym(library, name));
}

// Opening a library allocates and takes the loader's lock, so it must happen before any fault. The
// handle stays open because g_unwind holds pointers into the library.
void LoadUnwinder()
{
    void* library = dlopen("libunwind.so.8", RTLD_NOW | RTLD_LOCAL);
    if (!library)
        library = dlopen("libunwind.so", RTLD_NOW | RTLD_LOCAL);
    if (!library)
        return;
    Bind(library, CRASH_NAME(unw_init_local2), g_unwind.initLocal2);
    Bind(library, CRASH_NAME(unw_get_reg), g_unwind.getReg);
    Bind(library, CRASH_NAME(unw_get_proc_name), g_unwind.getProcName);
    Bind(library, CRASH_NAME(unw_step), g_unwind.step);
}

// Cuts the text at size - 1 characters and terminates it; null gives an empty string. size must be
// at least 1.
void CopyText(char* out, size_t size, const char* text)
{
    size_t n = 0;
    for (; text && text[n] && n + 1 < size; ++n)
        out[n] = text[n];
    out[n] = 0;
}
} // namespace

// Every outermost RunFramed comes through here, but only the first call does the work; threads
// arriving meanwhile wait until the facts are complete.
void CaptureProcessFacts()
{
    std::call_once(g_factsOnce, [] {
        // readlink does not terminate its result, hence the byte held back and the zero written at
        // n. A failure leaves an empty path.
        ssize_t n = readlink("/proc/self/exe", g_facts.executablePath,
                             sizeof g_facts.executablePath - 1);
        g_facts.executablePath[n > 0 ? n : 0] = 0;
        passwd entry;
        passwd* found = nullptr;
        char scratch[4096];
        // getpwuid_r also returns 0 when there is no entry for the user, leaving found null, so
        // both are checked before USER is tried.
        if (getpwuid_r(geteuid(), &entry, scratch, sizeof scratch, &found) == 0 && found)
            CopyText(g_facts.userName, sizeof g_facts.userName, found->pw_name);
        else if (const char* user = std::getenv("USER"))
            CopyText(g_facts.userName, sizeof g_facts.userName, user);
        SYSTEM_INFO info;
        GetSystemInfo(&info);
        g_facts.processorCount = info.dwNumberOfProcessors;
        g_facts.processorType = info.dwProcessorType;
        g_facts.pageSize = info.dwPageSize;
        g_facts.totalPhysicalBytes = core::TotalPhysicalBytes();
        // localtime_r may lock and read zone files, so the offset is taken now. A daylight saving
        // change while the program runs is not picked up.
        time_t now = time(nullptr);
        tm local;
        g_facts.utcOffsetSeconds = localtime_r(&now, &local) ? local.tm_gmtoff : 0;
        LoadUnwinder();
    });
}

const ProcessFacts& Facts()
{
    return g_facts;
}

// clock_gettime is among the calls POSIX allows in a signal handler.
int64_t NowUnixSeconds()
{
    timespec ts;
    clock_gettime(CLOCK_REALTIME, &ts);
    return ts.tv_sec;
}

// Plain arithmetic on the captured offset, in place of localtime_r, so that it can run in a signal
// handler.
LocalTime ToLocalTime(int64_t unixSeconds)
{
    int64_t t = unixSeconds + g_facts.utcOffsetSeconds;
    // Division rounded down, for times before 1970: t = -1 gives day -1 and second 86399, that is
    // 23:59:59 of the day before.
    int64_t days = t >= 0 ? t / 86400 : (t - 86399) / 86400;
    int64_t secs = t - days * 86400;
    // Civil date from a day count (proleptic Gregorian calendar).
    int64_t z = days + 719468;
    // Counts from 1 March of year 0 in eras of 400 years, or 146097 days, which puts the leap day
    // at the end of a counted year. Day 0 gives z 719468, era 4, doe 135080, yoe 369, doy 306 and
    // mp 10, hence 1 January 1970.
    int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    int64_t doe = z - era * 146097;
    int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // mp numbers the months from March as 0 to February as 11. January and February therefore
    // belong to the next calendar year, which the year formula below adds back.
    int64_t mp = (5 * doy + 2) / 153;
    LocalTime lt;
    lt.day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    lt.month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    lt.year = static_cast<int>(yoe + era * 400 + (lt.month <= 2 ? 1 : 0));
    lt.hour = static_cast<int>(secs / 3600);
    lt.minute = static_cast<int>(secs / 60 % 60);
    lt.second = static_cast<int>(secs % 60);
    return lt;
}

// ---- modules ----------------------------------------------------------------

namespace {

// path points into the line buffer of ForEachMapsLine and is good only during the visit; callers
// copy it.
struct MapsEntry {
    uintptr_t start, end;
    uint64_t offset;
    const char* path; // "" for anonymous mappings
};

// Moves p past the digits and leaves it on the first other character. Returns false, with out at
// 0, when there is no digit at all.
bool ParseHex(const char*& p, const char* end, uint64_t& out)
{
    out = 0;
    const char* begin = p;
    while (p < end) {
        char c = *p;
        unsigned d;
        if (c >= '0' && c <= '9')
            d = static_cast<unsigned>(c - '0');
        else if (c >= 'a' && c <= 'f')
            d = static_cast<unsigned>(c - 'a' + 10);
        else if (c >= 'A' && c <= 'F')
            d = static_cast<unsigned>(c - 'A' + 10);
        else
            break;
        out = out * 16 + d;
        ++p;
    }
    return p > begin;
}

// Crosses the rest of the current field and then the whole run of blanks, since maps pads the
// inode with several before the path.
void SkipField(const char*& p, const char* end)
{
    while (p < end && *p != ' ')
        ++p;
    while (p < end && *p == ' ')
        ++p;
}

// "start-end perms offset dev inode path"; line is zero-terminated.
bool ParseMapsLine(char* line, size_t length, MapsEntry& e)
{
    const char* p = line;
    const char* end = line + length;
    uint64_t v;
    if (!ParseHex(p, end, v) || p >= end || *p != '-')
        return false;
    e.start = static_cast<uintptr_t>(v);
    ++p;
    if (!ParseHex(p, end, v))
        return false;
    e.end = static_cast<uintptr_t>(v);
    // p stands on the blank behind the end address, so this call crosses only blanks; the next one
    // crosses the permissions.
    SkipField(p, end); // to perms
    SkipField(p, end); // to offset
    if (!ParseHex(p, end, e.offset))
        return false;
    SkipField(p, end); // to dev
    SkipField(p, end); // to inode
    SkipField(p, end); // to path
    // The path runs to the end of the line, blanks included. An anonymous mapping has nothing
    // after its inode.
    e.path = p < end ? p : "";
    return true;
}

// Calls visit for each line of /proc/self/maps; lines longer than the buffer
// are cut (only a path can be that long).
template <class Visit>
void ForEachMapsLine(Visit visit)
{
    int fd = open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return;
    char chunk[4096];
    char line[1024];
    // Kept across reads, so a line split between two chunks is put together again.
    size_t lineLength = 0;
    bool stop = false;
    for (;;) {
        ssize_t n = read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        for (ssize_t i = 0; i < n && !stop; ++i) {
            if (chunk[i] == '\n') {
                line[lineLength] = 0;
                MapsEntry e;
                // Lines that do not parse are passed over; a visit that returns false ends the
                // reading, and the descriptor is still closed below.
                if (ParseMapsLine(line, lineLength, e))
                    stop = !visit(e);
                lineLength = 0;
            } else if (lineLength + 1 < sizeof line) {
                line[lineLength++] = chunk[i];
            }
        }
        if (stop)
            break;
    }
    close(fd);
}

} // namespace

// Returns a pointer into path, not a copy: /usr/bin/tool gives tool, and a path without a slash
// comes back whole.
const char* FileNamePart(const char* path)
{
    if (!path)
        return "";
    const char* name = path;
    for (const char* p = path; *p; ++p)
        if (*p == '/')
            name = p + 1;
    return name;
}

bool FindModule(uintptr_t address, ModuleInfo& out)
{
    bool found = false;
    char lastPath[sizeof out.path] = "";
    uintptr_t lastBase = 0;
    ForEachMapsLine([&](const MapsEntry& e) {
        if (e.path[0] == 0)
            return true;
        // A module's first mapping sets its base, and later segments of the same file keep it.
        // With one file mapped at 0x1000 (offset 0) and 0x3000 (offset 0x2000), address 0x3500
        // reports base 0x1000 and start 0x3000.
        if (e.offset == 0 || std::strcmp(lastPath, e.path) != 0) {
            CopyText(lastPath, sizeof lastPath, e.path);
            lastBase = e.start;
        }
        if (address >= e.start && address < e.end) {
            out.base = lastBase;
            out.start = e.start;
            out.end = e.end;
            out.offset = e.offset;
            CopyText(out.path, sizeof out.path, e.path);
            // Names such as [stack] fill out but still return false, so only real files count as
            // modules. An address in an anonymous mapping leaves out untouched.
            found = e.path[0] == '/';
            return false;
        }
        return true;
    });
    return found;
}

// The mapping at file offset 0 stands for the module, so its other segments are not visited. The
// ModuleInfo lives only for the call; visit must copy what it wants to keep.
void ForEachModule(void (*visit)(const ModuleInfo& module, void* user), void* user)
{
    ForEachMapsLine([&](const MapsEntry& e) {
        if (e.path[0] != '/' || e.offset != 0)
            return true;
        ModuleInfo m;
        m.base = e.start;
        m.start = e.start;
        m.end = e.end;
        m.offset = 0;
        CopyText(m.path, sizeof m.path, e.path);
        visit(m, user);
        return true;
    });
}

// ---- stack walk -------------------------------------------------------------

void WalkStack(const CONTEXT& context, int maxFrames,
               bool (*visit)(uintptr_t pc, const char* name, uintptr_t offset, void* user),
               void* user)
{
    unw_context_t uc;
    // On x86-64 libunwind's context is the host's ucontext_t, so its bytes can be taken over; the
    // smaller size bounds the copy.
    std::memcpy(&uc, &context.Native, sizeof uc < sizeof context.Native ? sizeof uc
                                                                        : sizeof context.Native);
    unw_cursor_t cursor;
    // Tells libunwind that the first address is the faulting instruction itself and not a return
    // address, which changes how its unwind data is looked up.
    int flags = context.NativeIsSignalFrame ? UNW_INIT_SIGNAL_FRAME : 0;
    // Without a usable libunwind the visitor still gets one unnamed frame, the faulting address.
    if (!g_unwind.Ok() || g_unwind.initLocal2(&cursor, &uc, flags) < 0) {
        visit(static_cast<uintptr_t>(context.Pc), nullptr, 0, user);
        return;
    }
    for (int i = 0; i < maxFrames; ++i) {
        unw_word_t ip = 0;
        g_unwind.getReg(&cursor, UNW_REG_IP, &ip);
        char name[256];
        unw_word_t offset = 0;
        // A name too long for the buffer also gives a nonzero result, and the frame is then
        // reported unnamed.
        bool named = g_unwind.getProcName(&cursor, name, sizeof name, &offset) == 0;
        if (!visit(static_cast<uintptr_t>(ip), named ? name : nullptr,
                   static_cast<uintptr_t>(offset), user))
            break;
        // Zero marks the outermost frame and a negative value an error; both end the walk.
        // maxFrames bounds it when a damaged stack runs in circles.
        if (g_unwind.step(&cursor) <= 0)
            break;
    }
}

// ---- isolated child ---------------------------------------------------------

int RunIsolated(int (*fn)(void* user), void* user, unsigned timeoutSeconds)
{
    // Unlike fork, _Fork runs no pthread_atfork handlers and may be called from a signal handler.
    // Only the calling thread exists in the child, so a lock held by another thread stays held
    // there; the alarm ends a child stuck on one.
    pid_t pid = _Fork();
    if (pid < 0)
        return -1;
    if (pid == 0) {
        struct sigaction dfl;
        std::memset(&dfl, 0, sizeof dfl);
        dfl.sa_handler = SIG_DFL;
        // A crash in fn should end the child instead of entering the handlers inherited from the
        // parent.
        for (int s : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGALRM})
            sigaction(s, &dfl, nullptr);
        // Inside a signal handler the fatal signals are blocked and the child inherits that mask.
        // A blocked SIGALRM would also disable the time limit.
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        // A timeout of 0 sets no alarm, so fn then runs without a limit.
        alarm(timeoutSeconds);
        // _exit skips the exit handlers and stream buffers copied from the parent. Only the low 8
        // bits of the result survive: 256 arrives as 0.
        _exit(fn(user));
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR)
            return -1;
    }
    // A child ended by a signal, the alarm included, gives -1, the same as a failed fork.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// ---- symbolizer -------------------------------------------------------------

struct Symbolizer::Session {
    // Null when libdwfl could not be set up; Resolve then fails at once.
    Dwfl* dwfl = nullptr;
};

namespace {
char* g_debuginfoPath = nullptr;
// Has static storage because the libdwfl session keeps using the table after dwfl_begin. A null
// debuginfo path selects the library's default search.
const Dwfl_Callbacks kCallbacks = {
    dwfl_linux_proc_find_elf,
    dwfl_standard_find_debuginfo,
    nullptr,
    &g_debuginfoPath,
};
} // namespace

// Takes a snapshot of the modules mapped now, so a library loaded later is not known to this
// object. In a child of RunIsolated, getpid names the child, whose mappings are a copy of the
// parent's.
Symbolizer::Symbolizer() : session_(new Session)
{
    session_->dwfl = dwfl_begin(&kCallbacks);
    if (session_->dwfl) {
        dwfl_report_begin(session_->dwfl);
        if (dwfl_linux_proc_report(session_->dwfl, getpid()) != 0) {
            dwfl_end(session_->dwfl);
            session_->dwfl = nullptr;
        } else {
            dwfl_report_end(session_->dwfl, nullptr, nullptr);
        }
    }
}

Symbolizer::~Symbolizer()
{
    if (session_->dwfl)
        dwfl_end(session_->dwfl);
    delete session_;
}

// Looks for the section by name in the file itself; line tables kept in a separate debug file are
// not noticed. False also covers files that cannot be opened or are not ELF.
bool Symbolizer::HasLineInfo(const char* path)
{
    if (elf_version(EV_CURRENT) == EV_NONE)
        return false;
    int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    bool found = false;
    if (Elf* elf = elf_begin(fd, ELF_C_READ, nullptr)) {
        size_t names = 0;
        if (elf_getshdrstrndx(elf, &names) == 0) {
            for (Elf_Scn* scn = elf_nextscn(elf, nullptr); scn && !found; scn = elf_nextscn(elf, scn)) {
                GElf_Shdr header;
                if (!gelf_getshdr(scn, &header))
                    continue;
                const char* name = elf_strptr(elf, names, header.sh_name);
                found = name && std::strcmp(name, ".debug_line") == 0;
            }
        }
        elf_end(elf);
    }
    close(fd);
    return found;
}

bool Symbolizer::Resolve(uintptr_t pc, bool isReturnAddress, Frame& out)
{
    out.module[0] = out.symbol[0] = out.file[0] = 0;
    out.line = 0;
    if (!session_->dwfl)
        return false;
    // A return address points behind its call and may already belong to the next line or function;
    // one byte less lies inside the call. A faulting address is used as it stands.
    Dwarf_Addr address = pc - (isReturnAddress && pc > 0 ? 1 : 0);
    Dwfl_Module* module = dwfl_addrmodule(session_->dwfl, address);
    if (!module)
        return false;
    const char* fileName = nullptr;
    const char* moduleName =
        dwfl_module_info(module, nullptr, nullptr, nullptr, nullptr, nullptr, &fileName, nullptr);
    CopyText(out.module, sizeof out.module, fileName ? fileName : moduleName);
    if (const char* name = dwfl_module_addrname(module, address)) {
        int status = 0;
        char* demangled = abi::__cxa_demangle(name, nullptr, nullptr, &status);
        // A name that does not demangle is kept raw. The demangled text comes from malloc, and
        // freeing null is harmless.
        CopyText(out.symbol, sizeof out.symbol, status == 0 && demangled ? demangled : name);
        std::free(demangled);
    }
    if (Dwfl_Line* line = dwfl_module_getsrc(module, address)) {
        int lineNumber = 0;
        if (const char* source = dwfl_lineinfo(line, nullptr, &lineNumber, nullptr, nullptr, nullptr)) {
            CopyText(out.file, sizeof out.file, source);
            out.line = lineNumber;
        }
    }
    return true;
}

} // namespace crash
