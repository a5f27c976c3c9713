/*
 * Causes real faults in forked child processes and checks the crash report each child leaves
 * behind. A child runs the fault inside TryExcept, whose filter writes the report and passes the
 * fault on; the parent then reads the wait status and the file. Reports from fabricated faults
 * cover the second report and the file that cannot be created, also in children, so that state
 * changed by reporting ends with them. The exception names and the report path are tested
 * directly.
 */
#include "foundation/HvExceptionReport.h"

#include "core/DebugOutput.h"
#include "crash/CrashTools.h"
#include "testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <ostream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

// Keeping the function out of line gives it a frame of its own that the trace can name. Without
// sanitizer checks in it, the fault arrives as a plain signal.
#define REPORT_FAULT __attribute__((noinline, no_sanitize("address", "undefined")))

// Reading a volatile pointer keeps the compiler from knowing that it is null and from removing the
// store or replacing it.
int* volatile g_null = nullptr;
volatile int g_zero = 0;
// The volatile store needs the quotient, so the division is really carried out.
volatile int g_sink = 0;
REPORT_FAULT void CrashByWritingNull()
{
    *g_null = 1;
}
// This is the line of the store through the null pointer, counted back from here. Lines added in
// between would break the trace test, which expects this number.
constexpr int kWriteLine = __LINE__ - 2;
REPORT_FAULT void CrashByDividing() { g_sink = 1000 / g_zero; }
void CrashByThrowing() { throw std::runtime_error("boom"); }

// Pattern match: '#' one or more decimal digits, '%' one or more hex digits or
// '?', '*' any text; everything else stands for itself.
bool Like(const char* s, const char* p)
{
    if (*p == 0)
        return *s == 0;
    if (*p == '*') {
        // Tries the rest of the pattern at every position, beginning with an empty match and
        // ending with the terminator.
        for (const char* t = s;; ++t) {
            if (Like(t, p + 1))
                return true;
            if (*t == 0)
                return false;
        }
    }
    if (*p == '#' || *p == '%') {
        // The cast matters because isxdigit is undefined for negative values, which a plain char
        // may hold.
        auto ok = [&](char c) {
            return *p == '#' ? (c >= '0' && c <= '9') : (std::isxdigit(static_cast<unsigned char>(c)) || c == '?');
        };
        if (!ok(*s))
            return false;
        // One character has matched, and the run is now extended only while the rest of the
        // pattern fails. For "12." against "#.", the rest fails at "2." and matches at ".".
        for (const char* t = s + 1;; ++t) {
            if (Like(t, p + 1))
                return true;
            if (!ok(*t))
                return false;
        }
    }
    // When the text ends first, its zero differs from the pattern character, so the comparison
    // also stops the recursion at the end.
    return *s == *p && Like(s + 1, p + 1);
}
bool Like(const std::string& s, const std::string& p) { return Like(s.c_str(), p.c_str()); }

std::string ReadFile(const std::string& path)
{
    // Binary mode keeps the carriage returns that the tests look for. A file that cannot be opened
    // gives an empty string, which the report test checks for.
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Crashes a forked child in folder, inside the frame program entry uses, and
// returns its wait status. The child's fatal signals have their default action,
// so the sanitizers' handlers do not report first.
int CrashChild(const std::string& folder, void (*fault)())
{
    pid_t pid = fork();
    if (pid == 0) {
        // The codes 90, 91 and 92 tell how far a child got if it did not die of its signal. Using
        // _exit skips the exit handlers and buffers inherited from the parent.
        if (chdir(folder.c_str()) != 0)
            _exit(90);
        for (int s : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT})
            signal(s, SIG_DFL);
        // Static storage lets the filter use the path without capturing it, and the path is built
        // before the fault happens.
        static std::string report;
        report = folder + "/Crash.log";
        // A thread of its own: no catch of the test runner above the frame.
        std::thread([fault] {
            TryExcept(
                [fault] {
                    fault();
                    return 0;
                },
                [](EXCEPTION_POINTERS* p) {
                    return WriteExceptionReport(p, "Main Thread", report.c_str());
                },
                [](DWORD) { return -1; });
            _exit(91); // the filter passes the fault on: never reached
        }).join();
        _exit(92);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return status;
}

struct CrashCase {
    const char* name;
    void (*fault)();
    int signal;
    const char* exceptionName;
    const char* accessLine; // the access-violation line, or null
    const char* details;    // the host's description
};

// The test framework finds this overload by argument type and prints the case name instead of the
// raw bytes of the struct.
void PrintTo(const CrashCase& c, std::ostream* os) { *os << c.name; }

class CrashReport : public ::testing::TestWithParam<CrashCase> {};

TEST_P(CrashReport, ForkedChildWritesTheReportAndDiesOfItsFault)
{
    const CrashCase& c = GetParam();
    const testsupport::TempFolder folder{"hvcrash"};
    int status = CrashChild(folder.path, c.fault);
    // A child that exits normally fails here, and the message shows its exit code.
    ASSERT_TRUE(WIFSIGNALED(status)) << "exit " << (WIFEXITED(status) ? WEXITSTATUS(status) : -1);
    EXPECT_EQ(WTERMSIG(status), c.signal);

    std::string report = ReadFile(folder.path + "/Crash.log");
    ASSERT_FALSE(report.empty());
    // The child is a fork of this process, so the facts gathered here name the same executable as
    // its report does.
    crash::CaptureProcessFacts();
    const std::string exe = crash::Facts().executablePath;
    const std::string exeName = crash::FileNamePart(exe.c_str());
    const std::string program = exeName.substr(0, exeName.find('.'));

    std::istringstream lines(report);
    std::string line;
    // Keeps the current line for the failure messages as well as returning it. Only the newline is
    // removed, so the expected texts end in a carriage return. Each call moves on by one line,
    // which makes the order of the checks the order of the report.
    auto next = [&] {
        std::getline(lines, line);
        return line;
    };
    EXPECT_TRUE(Like(next(), program + " caused " + c.exceptionName + " in module " + exeName +
                                 " at %:%.\r"))
        << line;
    EXPECT_EQ(next(), "Exception handler called in Main Thread.\r");
    EXPECT_TRUE(Like(next(), "Error occurred at #/#/# #:#:#.\r")) << line;
    // Only the start is compared, as the text after "run by" depends on where the test runs.
    EXPECT_EQ(next().rfind(exe + ", run by ", 0), 0u) << line;
    EXPECT_TRUE(Like(next(), "# processor(s), type #.\r")) << line;
    EXPECT_TRUE(Like(next(), "# MBytes physical memory.\r")) << line;
    // The faults without a memory access have no such line, and reading one for them would shift
    // all later checks.
    if (c.accessLine) {
        EXPECT_EQ(next(), std::string(c.accessLine) + "\r");
    }
    EXPECT_TRUE(Like(next(), std::string("Details: ") + c.details + ".\r")) << line;
    EXPECT_EQ(next(), "\r");
    EXPECT_EQ(next(), "Registers:\r");
    EXPECT_TRUE(Like(next(), "RAX=% CS=% RIP=% EFLGS=%\r")) << line;
    EXPECT_TRUE(Like(next(), "RBX=% SS=% RSP=% RBP=%\r")) << line;
    EXPECT_TRUE(Like(next(), "RCX=% DS=% RSI=% FS=%\r")) << line;
    EXPECT_TRUE(Like(next(), "RDX=% ES=% RDI=% GS=%\r")) << line;
    // Two lines are passed over without looking at their content.
    next();
    next();
    EXPECT_EQ(next(), "Bytes at CS:EIP:\r");
    EXPECT_TRUE(Like(next(), "% % % % % % % % % % % % % % % % \r")) << line;
    EXPECT_EQ(next(), "\r");
    EXPECT_EQ(next(), "Stack trace:\r");
    // The stack trace has no fixed length, so from here on the whole report is searched instead of
    // single lines.
    EXPECT_TRUE(Like(report, "*\r\n\tModule list: names, addresses, sizes, time stamps and file times:\r\n*"));
    EXPECT_TRUE(Like(report, "*\n" + exe + ", loaded at 0x% - # bytes - % - file date is #/#/# #:#:#\r\n*"));
}

INSTANTIATE_TEST_SUITE_P(
    Faults, CrashReport,
    ::testing::Values(
        CrashCase{"WriteToNull", CrashByWritingNull, SIGSEGV, "an Access Violation",
                  "Write to location 00000000 caused an access violation.",
                  "SIGSEGV (code 1, address 0x0)"},
        CrashCase{"DivideByZero", CrashByDividing, SIGFPE, "an Integer Divide by Zero", nullptr,
                  "SIGFPE (code 1, address 0x*)"},
        CrashCase{"UncaughtException", CrashByThrowing, SIGABRT, "a Microsoft C++ Exception", nullptr,
                  "C++ exception std::runtime_error: boom"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CrashReportTrace, NamesTheFaultingFunctionWithItsFileAndLine)
{
    const testsupport::TempFolder folder{"hvcrash"};
    CrashChild(folder.path, CrashByWritingNull);
    std::string report = ReadFile(folder.path + "/Crash.log");
    std::string trace = report.substr(report.find("Stack trace:"));
    // This frame is expected with or without debug information, so it is checked before the test
    // may be skipped.
    EXPECT_NE(trace.find("RunFramed"), std::string::npos);
    crash::CaptureProcessFacts();
    if (!crash::Symbolizer::HasLineInfo(crash::Facts().executablePath))
        GTEST_SKIP() << "built without debug information";
    // The first frame is the faulting instruction; frames run on to the test body.
    EXPECT_TRUE(Like(trace, "Stack trace:\r\n%: kelvra_foundation_tests! (anonymous namespace)::"
                            "CrashByWritingNull(), HvExceptionReportTest.cpp, line " +
                                std::to_string(kWriteLine) + "\r\n*"))
        << trace.substr(0, 600);
}

// A fabricated fault, for reports written without a real crash.
struct FakeFault {
    EXCEPTION_RECORD record{};
    CONTEXT context{};
    // Holds the addresses of the two members above, so a copy of this object would still point
    // into the one it was copied from.
    EXCEPTION_POINTERS pointers{&record, &context};
    explicit FakeFault(DWORD code)
    {
        record.ExceptionCode = code;
        // Fills in the real registers of this thread, and the program counter is then set to the
        // start of a function that exists in this process.
        getcontext(&context.Native);
        context.Pc = reinterpret_cast<uintptr_t>(&GetExceptionName);
    }
};

TEST(CrashReportOnce, SecondReportLeavesTheFirstUntouched)
{
    const testsupport::TempFolder folder{"hvcrash"};
    const std::string path = folder.path + "/Crash.log";
    pid_t pid = fork();
    if (pid == 0) {
        crash::CaptureProcessFacts();
        FakeFault first(0x12345678);
        LONG a = WriteExceptionReport(&first.pointers, "First", path.c_str());
        std::string before = ReadFile(path);
        FakeFault second(EXCEPTION_ACCESS_VIOLATION);
        LONG b = WriteExceptionReport(&second.pointers, "Second", path.c_str());
        // Both calls must pass the fault on, including the one that writes nothing. The file has
        // to read the same afterwards, and it must carry the first thread name and the fallback
        // for an unlisted code.
        bool ok = a == EXCEPTION_CONTINUE_SEARCH && b == EXCEPTION_CONTINUE_SEARCH &&
                  before == ReadFile(path) && before.find("Unknown exception type") != std::string::npos &&
                  before.find("Exception handler called in First.") != std::string::npos;
        // Failed expectations in a child would not reach the parent's results, so the outcome
        // travels as the exit status.
        _exit(ok ? 0 : 1);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(CrashReportOnce, UncreatableFileIsReportedToTheDebugger)
{
    pid_t pid = fork();
    if (pid == 0) {
        // Static, so that the sink can add to it without a capture.
        static std::string seen;
        core::SetDebugOutputSink([](const char* text, void*) { seen += text; }, nullptr);
        crash::CaptureProcessFacts();
        FakeFault fault(EXCEPTION_ACCESS_VIOLATION);
        LONG r = WriteExceptionReport(&fault.pointers, "Main Thread", "/nonexistent-folder/x/Crash.log");
        // The comparison is exact, so the message must be the only text sent to the sink.
        _exit(r == EXCEPTION_CONTINUE_SEARCH && seen == "Error creating exception report" ? 0 : 1);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(CrashReportNames, TableAndFallback)
{
    // The last two codes are not in the table and get the fallback text.
    const std::pair<DWORD, const char*> cases[] = {
        {0xC0000005, "an Access Violation"},   {0xC00000FD, "a Stack Overflow"},
        {0xC000008C, "a HvArray Bounds Exceeded"}, {0xE06D7363, "a Microsoft C++ Exception"},
        {0x40010005, "a Control-C"},           {0xC0000094, "an Integer Divide by Zero"},
        {0x12345678, "Unknown exception type"}, {0x40000015, "Unknown exception type"},
    };
    for (const auto& [code, text] : cases)
        EXPECT_STREQ(GetExceptionName(code), text) << std::hex << code;
}

TEST(CrashReportNames, ReportPathReplacesTheExecutableName)
{
    char out[64];
    struct Case {
        const char* exe;
        const char* file;
        const char* expected;
    } cases[] = {
        {"/opt/corvane/Kelvra", "Crash.log", "/opt/corvane/Crash.log"},
        {"Kelvra", "Crash.log", "Crash.log"},
        {"", "Crash.log", "Crash.log"},
        {"/opt/corvane/Kelvra", "/tmp/elsewhere.log", "/tmp/elsewhere.log"},
    };
    // The last part of the executable path is replaced by the file name. Without a folder the file
    // name stands alone, and an absolute file name is taken as it is.
    for (const Case& c : cases) {
        ASSERT_TRUE(ExceptionReportPath(c.exe, c.file, out, sizeof out)) << c.exe;
        EXPECT_STREQ(out, c.expected);
    }
    // With room for only 16 characters the call fails instead of giving a shortened path.
    EXPECT_FALSE(ExceptionReportPath("/a/very/long/folder/name/that/does/not/fit/in/the/buffer/exe",
                                     "Crash.log", out, 16));
    EXPECT_FALSE(ExceptionReportPath("/x/exe", nullptr, out, sizeof out));
}

} // namespace
