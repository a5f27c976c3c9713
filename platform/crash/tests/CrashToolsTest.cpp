/*
 * Checks the crash helpers from inside a healthy process: the bounded formatter, guarded memory
 * reads, local time, module lookup, symbol resolution and isolated children. Expected values come
 * from literals, from the C library or from the test program itself, which serves as the known
 * module, function and source line. Tests that use crash::Facts() call CaptureProcessFacts first,
 * because the executable path and the UTC offset are read from there.
 */
#include "crash/CrashTools.h"

#include <gtest/gtest.h>

#include <cstring>
#include <ctime>
#include <string>
#include <unistd.h>

namespace {

// Volatile hides the null from the compiler, which could otherwise warn about or fold a %s with a
// known null argument.
const char* volatile g_noText = nullptr;

struct FormatCase {
    const char* expected;
    std::string got;
};

// The format attribute makes the compiler check each call's arguments against its format string.
// Results go through a 128-byte buffer, so a longer expectation could not match.
std::string Fmt(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Fmt(const char* format, ...)
{
    char buffer[128];
    va_list args;
    va_start(args, format);
    crash::SafeVFormat(buffer, sizeof buffer, format, args);
    va_end(args);
    return buffer;
}

TEST(SafeFormat, FollowsThePrintfRulesTheReportUses)
{
    const FormatCase cases[] = {
        {"00000000", Fmt("%08x", 0u)},
        {"0000BEEF", Fmt("%8.8X", 0xBEEFu)},
        {"001b:00401000 00007fff00401000", Fmt("%04x:%08llx %016llx", 0x1bu, 0x401000ull, 0x7fff00401000ull)},
        {"-42|42  |  42", Fmt("%d|%-4d|%4d", -42, 42, 42)},
        {"-2147483648", Fmt("%d", -2147483647 - 1)},
        {"18446744073709551615", Fmt("%llu", ~0ull)},
        {"ab", Fmt("%.2s", "abcdef")},
        {"  x|x  ", Fmt("%3s|%-3s", "x", "x")},
        {"(null)", Fmt("%s", g_noText)},
        {"7f ?? 100%", Fmt("%02x ?? %d%%", 0x7fu, 100)},
        {"0x1234", Fmt("%p", reinterpret_cast<void*>(0x1234))},
        {"c=Z", Fmt("c=%c", 'Z')},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.got, c.expected);
}

TEST(SafeFormat, CutsAtTheBufferAndTerminates)
{
    char small[6];
    std::memset(small, 'X', sizeof small);
    // The full text would be "abcd-12345", 10 characters. Six bytes hold five of them and the
    // terminator, and the result is the 5 characters stored, not the 10 that snprintf would
    // report.
    EXPECT_EQ(crash::SafeFormat(small, sizeof small, "%s-%d", "abcd", 12345), 5);
    EXPECT_STREQ(small, "abcd-");
    // A size of 1 has room for the terminator alone, so the earlier "abcd-" must become an empty
    // string.
    EXPECT_EQ(crash::SafeFormat(small, 1, "abc"), 0);
    EXPECT_STREQ(small, "");
}

TEST(CrashTools, ReadsMemoryWithoutFaulting)
{
    const char text[] = "readable";
    char out[sizeof text] = {};
    EXPECT_TRUE(crash::SafeReadMemory(text, out, sizeof text));
    EXPECT_STREQ(out, text);
    char byte = 0;
    // Address 8 lies in the first page, which is normally unmapped, so the read must fail by its
    // return value and not by a signal.
    EXPECT_FALSE(crash::SafeReadMemory(reinterpret_cast<const void*>(8), &byte, 1));
}

TEST(CrashTools, LocalTimeMatchesTheCalendar)
{
    crash::CaptureProcessFacts();
    // One captured offset serves every date. The expectation is the UTC calendar of t + offset, so
    // a conversion that applied each date's own daylight saving rule would differ here.
    const long offset = crash::Facts().utcOffsetSeconds;
    for (int64_t t : {int64_t{0}, int64_t{951782400} /* 2000-02-29 */, int64_t{1700000000},
                      int64_t{4102444799} /* 2099-12-31 23:59:59 */}) {
        time_t shifted = static_cast<time_t>(t + offset);
        tm expected;
        gmtime_r(&shifted, &expected);
        crash::LocalTime got = crash::ToLocalTime(t);
        EXPECT_EQ(got.year, expected.tm_year + 1900) << t;
        EXPECT_EQ(got.month, expected.tm_mon + 1) << t;
        EXPECT_EQ(got.day, expected.tm_mday) << t;
        EXPECT_EQ(got.hour, expected.tm_hour) << t;
        EXPECT_EQ(got.minute, expected.tm_min) << t;
        EXPECT_EQ(got.second, expected.tm_sec) << t;
    }
}

TEST(CrashTools, FindsTheModuleOfCodeAndListsIt)
{
    crash::CaptureProcessFacts();
    crash::ModuleInfo module;
    // SafeVFormat is expected to be linked into the test program itself, so its module must be the
    // running executable.
    ASSERT_TRUE(crash::FindModule(reinterpret_cast<uintptr_t>(&crash::SafeVFormat), module));
    EXPECT_STREQ(module.path, crash::Facts().executablePath);
    EXPECT_LE(module.base, module.start);
    EXPECT_FALSE(crash::FindModule(8, module));

    struct Listed {
        int count = 0;
        bool sawExecutable = false;
        uintptr_t lastBase = 0;
        bool ordered = true;
    } listed;
    crash::ForEachModule(
        [](const crash::ModuleInfo& m, void* user) {
            auto* l = static_cast<Listed*>(user);
            ++l->count;
            // The comparison is strict and starts from 0, so a module listed twice, or one with a
            // base of 0, clears the flag for good.
            l->ordered = l->ordered && m.base > l->lastBase;
            l->lastBase = m.base;
            if (std::strcmp(m.path, crash::Facts().executablePath) == 0)
                l->sawExecutable = true;
        },
        &listed);
    EXPECT_GT(listed.count, 1);
    EXPECT_TRUE(listed.sawExecutable);
    EXPECT_TRUE(listed.ordered);
}

// Must stay out of line: the return address then lies in the caller, which is the function and
// line the test expects. The returned line number serves only as a nonzero mark of success.
__attribute__((noinline)) int ResolveHere(crash::Symbolizer::Frame& frame)
{
    uintptr_t pc = reinterpret_cast<uintptr_t>(__builtin_return_address(0));
    crash::Symbolizer symbolizer;
    return symbolizer.Resolve(pc, true, frame) ? __LINE__ : 0;
}

TEST(CrashTools, SymbolizerNamesFunctionFileAndLine)
{
    crash::Symbolizer::Frame frame;
    // The call must stay on the very next line, since its number is what the symbolizer has to
    // report.
    int line = __LINE__ + 1;
    ASSERT_NE(ResolveHere(frame), 0);
    EXPECT_NE(std::string(frame.symbol).find("SymbolizerNamesFunctionFileAndLine"), std::string::npos)
        << frame.symbol;
    crash::CaptureProcessFacts();
    // The function name is checked in every build, while file and line need debug information.
    if (!crash::Symbolizer::HasLineInfo(crash::Facts().executablePath))
        GTEST_SKIP() << "built without debug information";
    EXPECT_EQ(std::string(crash::FileNamePart(frame.file)), "CrashToolsTest.cpp");
    EXPECT_EQ(frame.line, line);
}

TEST(CrashTools, IsolatedChildReportsItsStatusAndIsStoppedByItsAlarm)
{
    EXPECT_EQ(crash::RunIsolated([](void*) { return 7; }, nullptr, 5), 7);
    // The body never returns, and pause sits in a loop because a handled signal would end a single
    // call. Only the one-second limit can stop this child, which gives -1.
    EXPECT_EQ(crash::RunIsolated(
                  [](void*) {
                      for (;;)
                          pause();
                      return 0;
                  },
                  nullptr, 1),
              -1);
}

} // namespace
