/*
 * Makes real faults and checks how TryExcept filters, handles or passes them on. Most tests fork a
 * child that faults inside a frame; its filter sends a Seen record through a pipe, and the parent
 * compares that record and the exit status. The fork keeps a deadly fault away from the test
 * runner, and exit code 42 shows that the handler's value became the frame's result. Exceptions
 * caught outside a frame and nested frames without a fault are tested in the process itself.
 */
#include "crash/CrashTools.h"
#include "crash/StructuredException.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <ostream>
#include <string>
#include <thread>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Faults made on purpose; the sanitizers must not catch them first.
#define CRASH_FAULT __attribute__((noinline, no_sanitize("address", "undefined")))

// Volatile makes the compiler perform each load and store, so it can neither see the null or zero
// operand in advance nor drop the faulting operation as unused.
volatile int g_sink;
int* volatile g_null = nullptr;
int* volatile g_low = reinterpret_cast<int*>(0x10);
volatile int g_zero = 0;

CRASH_FAULT void WriteNull() { *g_null = 1; }
CRASH_FAULT void ReadLow() { g_sink = *g_low; }
CRASH_FAULT void DivideByZero() { g_sink = 7 / g_zero; }
CRASH_FAULT void Trap() { __builtin_trap(); }
void Abort() { std::abort(); }
void ThrowUncaught() { throw std::runtime_error("boom"); }
// Each call keeps a 256-byte volatile array on the stack and reads it after the inner call
// returns, so the recursion cannot become a loop. The test on g_zero hides from the compiler that
// it never ends.
CRASH_FAULT int Recurse(int n)
{
    volatile char pad[256];
    pad[0] = static_cast<char>(n);
    return g_zero == 0 ? Recurse(n + 1) + pad[0] : 0;
}
void Overflow() { g_sink = Recurse(0); }

// What the filter saw, sent through a pipe from the child.
struct Seen {
    // The record crosses a process boundary as raw bytes, so it holds text in arrays and no
    // pointers. At roughly 400 bytes it stays below the pipe's atomic write size, so one read
    // receives it whole.
    DWORD code;
    DWORD parameters;
    ULONG_PTR info0;
    ULONG_PTR info1;
    int signal;
    char description[128];
    char firstFunctions[256];
};

struct Child {
    int status = 0;
    Seen seen{};
    bool gotSeen = false;
};

// Both globals are set in the child after the fork, so the parent's copies keep these values and
// one run cannot affect the next.
int g_pipe = -1;
LONG g_verdict = EXCEPTION_EXECUTE_HANDLER;

// Appends one name and a space at the current end of the text. The result turns false once 200 of
// the 256 bytes were in use before the append, so that last name may be cut but cannot overrun the
// array.
bool CollectNames(uintptr_t, const char* name, uintptr_t, void* user)
{
    auto* seen = static_cast<Seen*>(user);
    size_t used = std::strlen(seen->firstFunctions);
    crash::SafeFormat(seen->firstFunctions + used, sizeof seen->firstFunctions - used, "%s ",
                      name ? name : "?");
    return used < 200;
}

LONG RecordingFilter(EXCEPTION_POINTERS* p)
{
    Seen seen{};
    seen.code = p->ExceptionRecord->ExceptionCode;
    seen.parameters = p->ExceptionRecord->NumberParameters;
    seen.info0 = p->ExceptionRecord->ExceptionInformation[0];
    seen.info1 = p->ExceptionRecord->ExceptionInformation[1];
    seen.signal = p->ExceptionRecord->Signal;
    crash::SafeFormat(seen.description, sizeof seen.description, "%s",
                      p->ExceptionRecord->Description);
    // The walk starts from the context of the fault, not from the filter's own frames, so the
    // faulting function is among the first names.
    crash::WalkStack(*p->ContextRecord, 8, CollectNames, &seen);
    (void)!write(g_pipe, &seen, sizeof seen);
    // The record is already in the pipe at this point, because a verdict of
    // EXCEPTION_CONTINUE_SEARCH ends the process.
    return g_verdict;
}

// Runs fault inside a frame in a forked child whose fatal signals have their
// default action (the sanitizer's own handlers would report instead).
Child RunInChild(void (*fault)(), LONG verdict)
{
    int fds[2];
    EXPECT_EQ(pipe(fds), 0);
    pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        g_pipe = fds[1];
        g_verdict = verdict;
        for (int s : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT})
            signal(s, SIG_DFL);
        // On a thread of its own, so that no catch of the test runner is on
        // the stack and a thrown exception really leaves the thread uncaught.
        std::thread([fault] {
            int result = TryExcept(
                [&] {
                    fault();
                    return 0;
                },
                RecordingFilter, [](DWORD) { return 42; });
            // _exit skips the exit handlers and stream flushing that the child inherited from the
            // test runner. A handled fault ends with 42, a body that returns normally with 0.
            _exit(result);
        }).join();
        // Reached only if the thread ended without its own _exit, so 99 cannot be mistaken for a
        // frame's result.
        _exit(99);
    }
    // With the parent's write end closed, a child that dies before writing gives end of file. The
    // read then returns 0 and gotSeen stays false, where an open end would block forever.
    close(fds[1]);
    Child child;
    child.gotSeen = read(fds[0], &child.seen, sizeof child.seen) == sizeof child.seen;
    close(fds[0]);
    waitpid(pid, &child.status, 0);
    return child;
}

struct FaultCase {
    const char* name;
    void (*fault)();
    DWORD code;
    int signal;
    const char* function; // a frame the walk must name, or null
};

// GoogleTest finds this by overload and prints the case's name in failures instead of the struct's
// bytes.
void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.name; }

class FaultTable : public ::testing::TestWithParam<FaultCase> {};

TEST_P(FaultTable, FilterSeesTheFaultAndTheHandlerEndsTheFrame)
{
    const FaultCase& c = GetParam();
    Child child = RunInChild(c.fault, EXCEPTION_EXECUTE_HANDLER);
    ASSERT_TRUE(child.gotSeen);
    EXPECT_EQ(child.seen.code, c.code);
    EXPECT_EQ(child.seen.signal, c.signal);
    ASSERT_TRUE(WIFEXITED(child.status));
    EXPECT_EQ(WEXITSTATUS(child.status), 42);
    if (c.function) {
        EXPECT_NE(std::string(child.seen.firstFunctions).find(c.function), std::string::npos)
            << child.seen.firstFunctions;
    }
}

// A null write and a stack overflow both arrive as SIGSEGV, so only the code tells them apart. The
// overflow case looks for Recurse because the deepest frames all belong to it, with Overflow far
// down the stack. The uncaught exception comes from no signal, hence 0.
INSTANTIATE_TEST_SUITE_P(
    Faults, FaultTable,
    ::testing::Values(FaultCase{"WriteNull", WriteNull, EXCEPTION_ACCESS_VIOLATION, SIGSEGV, "WriteNull"},
                      FaultCase{"DivideByZero", DivideByZero, EXCEPTION_INT_DIVIDE_BY_ZERO, SIGFPE,
                                "DivideByZero"},
                      FaultCase{"Trap", Trap, EXCEPTION_ILLEGAL_INSTRUCTION, SIGILL, "Trap"},
                      FaultCase{"Abort", Abort, EXCEPTION_ABORT, SIGABRT, "Abort"},
                      FaultCase{"StackOverflow", Overflow, EXCEPTION_STACK_OVERFLOW, SIGSEGV, "Recurse"},
                      FaultCase{"UncaughtException", ThrowUncaught, EXCEPTION_CPP_EXCEPTION, 0,
                                nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

// The first parameter is 1 for a write and 0 for a read, the second is the address touched.
// ReadLow uses 0x10 so that its address cannot be confused with a field left at zero.
TEST(StructuredException, AccessViolationCarriesDirectionAndAddress)
{
    Child write = RunInChild(WriteNull, EXCEPTION_EXECUTE_HANDLER);
    ASSERT_TRUE(write.gotSeen);
    EXPECT_EQ(write.seen.parameters, 2u);
    EXPECT_EQ(write.seen.info0, 1u);
    EXPECT_EQ(write.seen.info1, 0u);

    Child read = RunInChild(ReadLow, EXCEPTION_EXECUTE_HANDLER);
    ASSERT_TRUE(read.gotSeen);
    EXPECT_EQ(read.seen.info0, 0u);
    EXPECT_EQ(read.seen.info1, 0x10u);
}

TEST(StructuredException, UncaughtExceptionIsDescribed)
{
    Child child = RunInChild(ThrowUncaught, EXCEPTION_EXECUTE_HANDLER);
    ASSERT_TRUE(child.gotSeen);
    EXPECT_STREQ(child.seen.description, "C++ exception std::runtime_error: boom");
}

TEST(StructuredException, ContinueSearchLetsTheSystemEndTheProcess)
{
    Child segv = RunInChild(WriteNull, EXCEPTION_CONTINUE_SEARCH);
    EXPECT_TRUE(segv.gotSeen);
    ASSERT_TRUE(WIFSIGNALED(segv.status));
    EXPECT_EQ(WTERMSIG(segv.status), SIGSEGV);

    // No handler takes the exception, so it must end as the C++ runtime ends it: std::terminate
    // calls abort, which raises SIGABRT.
    Child thrown = RunInChild(ThrowUncaught, EXCEPTION_CONTINUE_SEARCH);
    EXPECT_TRUE(thrown.gotSeen);
    ASSERT_TRUE(WIFSIGNALED(thrown.status));
    EXPECT_EQ(WTERMSIG(thrown.status), SIGABRT);
}

TEST(StructuredException, ExceptionCaughtOutsideLeavesTheFrame)
{
    bool filtered = false;
    try {
        // The return type is spelled out because a body that only throws would be deduced as void,
        // and TryExcept needs an int to match its handler.
        TryExcept([]() -> int { throw std::runtime_error("caught"); },
                  [&](EXCEPTION_POINTERS*) {
                      filtered = true;
                      return EXCEPTION_EXECUTE_HANDLER;
                  },
                  [](DWORD) { return -1; });
        FAIL() << "the exception did not leave the frame";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "caught");
    }
    EXPECT_FALSE(filtered);
    // Unwinding must have removed the frame from the thread's record, although neither the filter
    // nor the handler ran.
    EXPECT_FALSE(crash::InFrame());
    // The thread's frames work as before.
    Child child = RunInChild(WriteNull, EXCEPTION_EXECUTE_HANDLER);
    EXPECT_TRUE(child.gotSeen);
}

TEST(StructuredException, NestedFramesAskTheInnerFilterFirst)
{
    std::string order;
    int result = TryExcept(
        [&] {
            return TryExcept([] { return 5; }, [&](EXCEPTION_POINTERS*) { return 0; },
                             [](DWORD) { return -1; });
        },
        [&](EXCEPTION_POINTERS*) { return 0; }, [](DWORD) { return -1; });
    EXPECT_EQ(result, 5); // no fault: the body's result
    EXPECT_FALSE(crash::InFrame());

    // A fault in the inner frame that only the outer one handles.
    pid_t pid = fork();
    if (pid == 0) {
        for (int s : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT})
            signal(s, SIG_DFL);
        // Static storage lets the lambdas write to it without captures. The array belongs to the
        // child's memory, so the child has to judge it.
        static char trail[8];
        int r = TryExcept(
            [] {
                return TryExcept(
                    [] {
                        WriteNull();
                        return 0;
                    },
                    [](EXCEPTION_POINTERS*) {
                        trail[0] = 'i';
                        return EXCEPTION_CONTINUE_SEARCH;
                    },
                    [](DWORD) { return 1; });
            },
            [](EXCEPTION_POINTERS*) {
                trail[1] = 'o';
                return EXCEPTION_EXECUTE_HANDLER;
            },
            [](DWORD) { return 2; });
        // The inner filter writes 'i' and declines, the outer writes 'o' and accepts, so the outer
        // handler's 2 becomes r. Had the inner handler run, r would be 1. The whole verdict is
        // packed into the exit code: 0 when everything held, otherwise 1.
        _exit(r == 2 && trail[0] == 'i' && trail[1] == 'o' && !crash::InFrame() ? 0 : 1);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

} // namespace
