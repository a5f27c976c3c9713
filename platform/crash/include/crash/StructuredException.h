// The structured-exception frame around the program, on POSIX signals.
//
// TryExcept(body, filter, handler) runs body inside a frame. When a fatal fault
// happens on the same thread while the frame is active (SIGSEGV, SIGBUS, SIGFPE,
// SIGILL, SIGABRT) or a C++ exception leaves the thread uncaught, the filter is
// called with the EXCEPTION_POINTERS of the fault, innermost frame first, as
// the fault happened: nothing has been unwound yet. Its answer decides:
//   EXCEPTION_CONTINUE_SEARCH     ask the next outer frame; past the outermost
//                                 the fault goes on to the handling that was in
//                                 place before (by default the process ends by
//                                 the signal, or std::terminate's handler runs).
//   EXCEPTION_EXECUTE_HANDLER     jump back into TryExcept, which returns
//                                 handler(code). Destructors between the fault
//                                 and the frame do not run (longjmp), so this is
//                                 for ending the program, not for recovering.
//   EXCEPTION_CONTINUE_EXECUTION  resume at the faulting context (a filter that
//                                 returns this without mending the cause faults
//                                 again).
//
// The filter of a signal runs inside the signal handler, on an alternate stack
// of this module's own (a stack overflow still reaches it), with the other
// fatal signals blocked: it must keep to async-signal-safe calls. The context
// is captured before the filter runs, so code that only reads it is safe.
// Each fault is offered once: a second fault while a filter runs goes straight
// to the handling that was in place before. Only a C++ exception that no catch
// takes is seen; one that an outer catch handles never reaches a filter.
#pragma once

#include "core/Types.h"

#include <csignal>
#include <type_traits>
#include <utility>
#include <ucontext.h>

constexpr LONG EXCEPTION_EXECUTE_HANDLER = 1;
constexpr LONG EXCEPTION_CONTINUE_SEARCH = 0;
constexpr LONG EXCEPTION_CONTINUE_EXECUTION = -1;
constexpr DWORD EXCEPTION_MAXIMUM_PARAMETERS = 15;

// Exception codes the signals are turned into.
constexpr DWORD EXCEPTION_DATATYPE_MISALIGNMENT = 0x80000002;
constexpr DWORD EXCEPTION_BREAKPOINT = 0x80000003;
constexpr DWORD EXCEPTION_ACCESS_VIOLATION = 0xC0000005;
constexpr DWORD EXCEPTION_IN_PAGE_ERROR = 0xC0000006;
constexpr DWORD EXCEPTION_ILLEGAL_INSTRUCTION = 0xC000001D;
constexpr DWORD EXCEPTION_ARRAY_BOUNDS_EXCEEDED = 0xC000008C;
constexpr DWORD EXCEPTION_FLT_DENORMAL_OPERAND = 0xC000008D;
constexpr DWORD EXCEPTION_FLT_DIVIDE_BY_ZERO = 0xC000008E;
constexpr DWORD EXCEPTION_FLT_INEXACT_RESULT = 0xC000008F;
constexpr DWORD EXCEPTION_FLT_INVALID_OPERATION = 0xC0000090;
constexpr DWORD EXCEPTION_FLT_OVERFLOW = 0xC0000091;
constexpr DWORD EXCEPTION_FLT_UNDERFLOW = 0xC0000093;
constexpr DWORD EXCEPTION_INT_DIVIDE_BY_ZERO = 0xC0000094;
constexpr DWORD EXCEPTION_INT_OVERFLOW = 0xC0000095;
constexpr DWORD EXCEPTION_PRIV_INSTRUCTION = 0xC0000096;
constexpr DWORD EXCEPTION_STACK_OVERFLOW = 0xC00000FD;
constexpr DWORD EXCEPTION_CPP_EXCEPTION = 0xE06D7363; // an uncaught C++ exception
constexpr DWORD EXCEPTION_ABORT = 0x40000015;         // abort(): the fatal application exit

constexpr DWORD EXCEPTION_NONCONTINUABLE = 1;

struct EXCEPTION_RECORD {
    DWORD ExceptionCode;
    DWORD ExceptionFlags;
    EXCEPTION_RECORD* ExceptionRecord; // always null: faults are not chained
    void* ExceptionAddress;            // the instruction that faulted
    DWORD NumberParameters;
    // Access violations: [0] 1 for a write, 0 for a read; [1] the address.
    ULONG_PTR ExceptionInformation[EXCEPTION_MAXIMUM_PARAMETERS];
    // What the host reported: the signal and its si_code (0 for a C++
    // exception) and a short description ("SIGSEGV", or the C++ exception's
    // type and what()), zero-terminated.
    int Signal;
    int SignalCode;
    char Description[256];
};

// The registers of the faulting context. Named as on x86-64 Windows; on other
// processors only Pc, Sp and Fp are filled.
struct CONTEXT {
    ULONGLONG Rax, Rbx, Rcx, Rdx, Rsi, Rdi, Rbp, Rsp;
    ULONGLONG R8, R9, R10, R11, R12, R13, R14, R15;
    ULONGLONG Rip;
    DWORD EFlags;
    WORD SegCs, SegDs, SegEs, SegFs, SegGs, SegSs;
    ULONGLONG Pc, Sp, Fp;
    // The host's own context, from which the stack walk starts.
    ucontext_t Native;
    bool NativeIsSignalFrame;
};

struct EXCEPTION_POINTERS {
    EXCEPTION_RECORD* ExceptionRecord;
    CONTEXT* ContextRecord;
};

namespace crash {

using Filter = LONG (*)(EXCEPTION_POINTERS* pointers, void* user);
using Handler = int (*)(DWORD code, void* user);
using Body = int (*)(void* user);

// The frame itself, with plain function pointers. Returns body's result, or
// handler's after a filter chose EXCEPTION_EXECUTE_HANDLER.
int RunFramed(Body body, void* bodyUser, Filter filter, void* filterUser, Handler handler,
              void* handlerUser);

// Whether the calling thread is inside a frame.
bool InFrame();

} // namespace crash

// The frame with callables: body() -> int, filter(EXCEPTION_POINTERS*) -> LONG,
// handler(DWORD code) -> int.
template <class BodyFn, class FilterFn, class HandlerFn>
int TryExcept(BodyFn&& body, FilterFn&& filter, HandlerFn&& handler)
{
    using B = std::decay_t<BodyFn>;
    using F = std::decay_t<FilterFn>;
    using H = std::decay_t<HandlerFn>;
    B b(std::forward<BodyFn>(body));
    F f(std::forward<FilterFn>(filter));
    H h(std::forward<HandlerFn>(handler));
    return crash::RunFramed(
        [](void* u) -> int { return (*static_cast<B*>(u))(); }, &b,
        [](EXCEPTION_POINTERS* p, void* u) -> LONG { return (*static_cast<F*>(u))(p); }, &f,
        [](DWORD code, void* u) -> int { return (*static_cast<H*>(u))(code); }, &h);
}
