/*
 * Turns fatal signals and std::terminate into filter calls along a per-thread list of frames that
 * live on the stack. RunFramed prepares the thread and the process handlers, sets a jump point,
 * links its frame and runs the body. OnFatalSignal or OnTerminate builds the record and context,
 * Dispatch asks the filters, and JumpTo lands in the chosen RunFramed. If no filter takes the
 * fault, the earlier handlers are put back and it goes on to them, until the next outermost
 * RunFramed installs these again. t_innermost and t_depth have to be restored together on both
 * ways out of a frame.
 */
#include "crash/StructuredException.h"

#include "crash/CrashTools.h"

#include <atomic>
#include <csetjmp>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <cxxabi.h>
#include <exception>
#include <mutex>
#include <sys/mman.h>
#include <typeinfo>
#include <unistd.h>

namespace crash {
namespace {

constexpr int kSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
// The filters run on this stack as well, so it must hold their buffers along with the CONTEXT and
// record of OnFatalSignal.
constexpr size_t kAltStackSize = 512 * 1024;

// A local of RunFramed, linked through outer, so it is valid only while that call is active. depth
// lets a jump discard the levels entered inside it.
struct Frame {
    sigjmp_buf jump;
    Filter filter;
    void* filterUser;
    Frame* outer;
    int depth;
    // Written between sigsetjmp and the jump back; without volatile its value would be
    // indeterminate after siglongjmp.
    volatile DWORD code;
};

// Touched on frame entry, so the signal path never allocates the slot.
__attribute__((tls_model("initial-exec"))) thread_local Frame* t_innermost = nullptr;
__attribute__((tls_model("initial-exec"))) thread_local int t_depth = 0;
__attribute__((tls_model("initial-exec"))) thread_local void* t_altStack = nullptr;
__attribute__((tls_model("initial-exec"))) thread_local stack_t t_previousAltStack;
// Set while filters are being asked; both entry points then bypass the frames, so a filter is not
// entered again from its own fault.
__attribute__((tls_model("initial-exec"))) thread_local bool t_dispatching = false;

std::mutex g_installLock;
bool g_installed = false;
// Runs parallel to kSignals: entry i belongs to kSignals[i].
struct sigaction g_previous[std::size(kSignals)];
std::terminate_handler g_previousTerminate = nullptr;

int SignalIndex(int sig)
{
    for (size_t i = 0; i < std::size(kSignals); ++i)
        if (kSignals[i] == sig)
            return static_cast<int>(i);
    return -1;
}

// Signal handling is process-wide, so this affects all threads until InstallProcessHandlers runs
// again.
void RestorePrevious(int sig)
{
    int i = SignalIndex(sig);
    if (i >= 0)
        sigaction(sig, &g_previous[i], nullptr);
}

const char* SignalName(int sig)
{
    switch (sig) {
    case SIGSEGV: return "SIGSEGV";
    case SIGBUS: return "SIGBUS";
    case SIGFPE: return "SIGFPE";
    case SIGILL: return "SIGILL";
    case SIGABRT: return "SIGABRT";
    default: return "signal";
    }
}

// Clears everything first, so registers a processor does not supply read as 0. Native is a byte
// copy: on x86-64 its floating-point pointer still aims into the original context and is good only
// as long as that one lives.
void FillContext(CONTEXT& c, const ucontext_t* uc, bool signalFrame)
{
    std::memset(&c, 0, sizeof c);
    std::memcpy(&c.Native, uc, sizeof c.Native);
    c.NativeIsSignalFrame = signalFrame;
#if defined(__x86_64__)
    const greg_t* g = uc->uc_mcontext.gregs;
    c.Rax = g[REG_RAX];
    c.Rbx = g[REG_RBX];
    c.Rcx = g[REG_RCX];
    c.Rdx = g[REG_RDX];
    c.Rsi = g[REG_RSI];
    c.Rdi = g[REG_RDI];
    c.Rbp = g[REG_RBP];
    c.Rsp = g[REG_RSP];
    c.R8 = g[REG_R8];
    c.R9 = g[REG_R9];
    c.R10 = g[REG_R10];
    c.R11 = g[REG_R11];
    c.R12 = g[REG_R12];
    c.R13 = g[REG_R13];
    c.R14 = g[REG_R14];
    c.R15 = g[REG_R15];
    c.Rip = g[REG_RIP];
    c.EFlags = static_cast<DWORD>(g[REG_EFL]);
    // cs, gs, fs and (on current kernels) ss, 16 bits each.
    ULONGLONG segs = static_cast<ULONGLONG>(g[REG_CSGSFS]);
    // The word holds four 16-bit selectors, cs lowest: 0x002B000000000033 gives cs 0x33 and ss
    // 0x2B. For a signal, ds and es are not part of it and stay 0.
    c.SegCs = static_cast<WORD>(segs);
    c.SegGs = static_cast<WORD>(segs >> 16);
    c.SegFs = static_cast<WORD>(segs >> 32);
    c.SegSs = static_cast<WORD>(segs >> 48);
    if (!signalFrame) {
        // getcontext keeps no segment registers: read the current ones.
        uint16_t cs = 0, ss = 0, ds = 0, es = 0;
        asm volatile("mov %%cs, %0\n\tmov %%ss, %1\n\tmov %%ds, %2\n\tmov %%es, %3"
                     : "=r"(cs), "=r"(ss), "=r"(ds), "=r"(es));
        c.SegCs = cs;
        c.SegSs = ss;
        c.SegDs = ds;
        c.SegEs = es;
    }
    c.Pc = c.Rip;
    c.Sp = c.Rsp;
    c.Fp = c.Rbp;
#elif defined(__aarch64__)
    c.Pc = uc->uc_mcontext.pc;
    c.Sp = uc->uc_mcontext.sp;
    c.Fp = uc->uc_mcontext.regs[29];
#endif
}

void CopyText(char* out, size_t size, const char* text)
{
    size_t n = 0;
    for (; text && text[n] && n + 1 < size; ++n)
        out[n] = text[n];
    out[n] = 0;
}

// isAccess tells the caller to fill in the access parameters; it becomes true only for a SIGSEGV
// that is not taken for a stack overflow.
DWORD CodeOfSignal(int sig, const siginfo_t* info, const CONTEXT& c, bool& isAccess)
{
    isAccess = false;
    switch (sig) {
    case SIGSEGV: {
        // A fault next to the stack pointer is the guard page of an overflowed stack.
        uintptr_t addr = reinterpret_cast<uintptr_t>(info->si_addr);
        uintptr_t sp = static_cast<uintptr_t>(c.Sp);
        // Within 64 KB on either side of the stack pointer. With sp 0x100000, address 0xFF000
        // counts as an overflow, while address 0 fails the first test and is an access violation.
        // Adding on both sides avoids an unsigned difference that could wrap.
        if (sp != 0 && addr + 65536 > sp && addr < sp + 65536)
            return EXCEPTION_STACK_OVERFLOW;
        isAccess = true;
        return EXCEPTION_ACCESS_VIOLATION;
    }
    case SIGBUS:
        if (info->si_code == BUS_ADRALN)
            return EXCEPTION_DATATYPE_MISALIGNMENT;
        return EXCEPTION_IN_PAGE_ERROR;
    case SIGFPE:
        switch (info->si_code) {
        case FPE_INTDIV: return EXCEPTION_INT_DIVIDE_BY_ZERO;
        case FPE_INTOVF: return EXCEPTION_INT_OVERFLOW;
        case FPE_FLTDIV: return EXCEPTION_FLT_DIVIDE_BY_ZERO;
        case FPE_FLTOVF: return EXCEPTION_FLT_OVERFLOW;
        case FPE_FLTUND: return EXCEPTION_FLT_UNDERFLOW;
        case FPE_FLTRES: return EXCEPTION_FLT_INEXACT_RESULT;
        case FPE_FLTSUB: return EXCEPTION_ARRAY_BOUNDS_EXCEEDED;
        // FPE_FLTINV ends up here, and so does a SIGFPE sent by raise or kill.
        default: return EXCEPTION_FLT_INVALID_OPERATION;
        }
    case SIGILL:
        if (info->si_code == ILL_PRVOPC || info->si_code == ILL_PRVREG)
            return EXCEPTION_PRIV_INSTRUCTION;
        return EXCEPTION_ILLEGAL_INSTRUCTION;
    case SIGABRT:
    default:
        return EXCEPTION_ABORT;
    }
}

// Offers the fault to the frames, innermost first. Returns the verdict; for
// EXCEPTION_EXECUTE_HANDLER, *chosen is the frame to jump to.
LONG Dispatch(EXCEPTION_POINTERS* pointers, Frame** chosen)
{
    // Any verdict other than the two tested below moves on to the next outer frame.
    for (Frame* f = t_innermost; f; f = f->outer) {
        LONG verdict = f->filter(pointers, f->filterUser);
        if (verdict == EXCEPTION_EXECUTE_HANDLER) {
            *chosen = f;
            return verdict;
        }
        if (verdict == EXCEPTION_CONTINUE_EXECUTION)
            return verdict;
    }
    return EXCEPTION_CONTINUE_SEARCH;
}

[[noreturn]] void JumpTo(Frame* f, DWORD code)
{
    f->code = code;
    t_innermost = f;
    // OnFatalSignal and OnTerminate do not get control back after the jump, so the flag has to be
    // cleared here or later faults would bypass the frames.
    t_dispatching = false;
    // Also restores the signal mask saved by sigsetjmp; otherwise the signals blocked during the
    // handler would stay blocked.
    siglongjmp(f->jump, 1);
}

void OnFatalSignal(int sig, siginfo_t* info, void* ucontext)
{
    if (!t_innermost || t_dispatching) {
        // Outside any frame, or a second fault inside a filter: pass it on.
        RestorePrevious(sig);
        // A code of 0 or less means that a process sent the signal, so it has to be raised again;
        // it stays pending until this handler returns. A hardware fault repeats by itself when the
        // instruction runs again.
        if (info->si_code <= 0)
            raise(sig);
        return;
    }
    t_dispatching = true;
    // Filters may change errno, and the interrupted code must not see that if it resumes.
    int savedErrno = errno;

    EXCEPTION_RECORD record;
    std::memset(&record, 0, sizeof record);
    CONTEXT context;
    FillContext(context, static_cast<const ucontext_t*>(ucontext), true);
    bool isAccess = false;
    record.ExceptionCode = CodeOfSignal(sig, info, context, isAccess);
    record.ExceptionFlags = sig == SIGABRT ? EXCEPTION_NONCONTINUABLE : 0;
    record.ExceptionAddress = reinterpret_cast<void*>(context.Pc);
    if (isAccess) {
        bool write = false;
#if defined(__x86_64__)
        // Page-fault error code: bit 1 is set for a write.
        write = (context.Native.uc_mcontext.gregs[REG_ERR] & 2) != 0;
#endif
        record.NumberParameters = 2;
        record.ExceptionInformation[0] = write ? 1 : 0;
        record.ExceptionInformation[1] = reinterpret_cast<ULONG_PTR>(info->si_addr);
    }
    record.Signal = sig;
    record.SignalCode = info->si_code;
    SafeFormat(record.Description, sizeof record.Description, "%s (code %d, address %p)",
               SignalName(sig), info->si_code, info->si_addr);

    EXCEPTION_POINTERS pointers{&record, &context};
    Frame* chosen = nullptr;
    LONG verdict = Dispatch(&pointers, &chosen);
    if (verdict == EXCEPTION_EXECUTE_HANDLER)
        JumpTo(chosen, record.ExceptionCode);
    // Cleared before returning, so an instruction that faults again is offered to the filters
    // again.
    t_dispatching = false;
    errno = savedErrno;
    // An abort cannot be resumed, so this verdict is treated as continue search for SIGABRT.
    if (verdict == EXCEPTION_CONTINUE_EXECUTION && sig != SIGABRT)
        return;
    // Continue search past the outermost frame: what was there before handles it.
    for (int s : kSignals)
        RestorePrevious(s);
    // SIGABRT is raised whatever its code, since no faulting instruction would repeat it.
    if (info->si_code <= 0 || sig == SIGABRT)
        raise(sig);
}

// Allocates through std::string and the demangler, which is possible because it runs from the
// terminate handler and not from a signal.
void DescribeCurrentException(char* out, size_t size)
{
    const std::type_info* type = abi::__cxa_current_exception_type();
    if (!type) {
        CopyText(out, size, "std::terminate without an exception");
        return;
    }
    int status = 0;
    char* demangled = abi::__cxa_demangle(type->name(), nullptr, nullptr, &status);
    const char* typeName = status == 0 && demangled ? demangled : type->name();
    const char* what = nullptr;
    std::string whatText;
    try {
        // Rethrowing is the way to reach the object and its what(). The early return above is
        // needed because a bare throw with no current exception calls std::terminate again.
        throw;
    } catch (const std::exception& e) {
        whatText = e.what();
        what = whatText.c_str();
    } catch (...) {
    }
    if (what)
        SafeFormat(out, size, "C++ exception %s: %s", typeName, what);
    else
        SafeFormat(out, size, "C++ exception %s", typeName);
    std::free(demangled);
}

void OnTerminate()
{
    if (t_innermost && !t_dispatching) {
        t_dispatching = true;
        EXCEPTION_RECORD record;
        std::memset(&record, 0, sizeof record);
        CONTEXT context;
        ucontext_t here;
        // Captures this function's own position. The walk starts here and passes through the C++
        // runtime to the throw, so ExceptionAddress is not the throwing instruction.
        getcontext(&here);
        FillContext(context, &here, false);
        record.ExceptionCode = EXCEPTION_CPP_EXCEPTION;
        record.ExceptionFlags = EXCEPTION_NONCONTINUABLE;
        record.ExceptionAddress = reinterpret_cast<void*>(context.Pc);
        DescribeCurrentException(record.Description, sizeof record.Description);
        EXCEPTION_POINTERS pointers{&record, &context};
        Frame* chosen = nullptr;
        LONG verdict = Dispatch(&pointers, &chosen);
        if (verdict == EXCEPTION_EXECUTE_HANDLER)
            JumpTo(chosen, record.ExceptionCode);
        // A C++ exception cannot be resumed: everything else goes on.
        for (int s : kSignals)
            RestorePrevious(s);
        t_dispatching = false;
    }
    // The earlier signal handling is back by now, so the SIGABRT that usually follows does not ask
    // the filters a second time. abort covers a handler that returns.
    if (g_previousTerminate)
        g_previousTerminate();
    std::abort();
}

void InstallProcessHandlers()
{
    std::lock_guard<std::mutex> lock(g_installLock);
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_sigaction = OnFatalSignal;
    // SA_ONSTACK moves the handler to the alternate stack; after a stack overflow there would be
    // no room for it on the thread's own.
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    for (int s : kSignals)
        sigaddset(&action.sa_mask, s);
    for (size_t i = 0; i < std::size(kSignals); ++i) {
        struct sigaction current;
        sigaction(kSignals[i], nullptr, &current);
        // Install again when a fault passed on put the earlier handling back.
        if (current.sa_sigaction == OnFatalSignal && (current.sa_flags & SA_SIGINFO))
            continue;
        // Reached only when another handler is in place. Saving OnFatalSignal as its own
        // predecessor would make a passed-on fault return here endlessly.
        g_previous[i] = current;
        sigaction(kSignals[i], &action, nullptr);
    }
    // Done once, because a second set_terminate would record OnTerminate as the handler before
    // itself and it would then call itself.
    if (!g_installed) {
        g_previousTerminate = std::set_terminate(OnTerminate);
        g_installed = true;
    }
}

// Only the outermost frame of a thread does the setup; nested ones just raise the count. Facts and
// handlers come first, in ordinary context, where locks and allocation are allowed.
void EnterThread()
{
    if (t_depth++ > 0)
        return;
    CaptureProcessFacts();
    InstallProcessHandlers();
    void* stack = mmap(nullptr, kAltStackSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS,
                       -1, 0);
    if (stack != MAP_FAILED) {
        stack_t ss{};
        ss.ss_sp = stack;
        ss.ss_size = kAltStackSize;
        // Keeps the thread's earlier alternate stack for LeaveThread. If this or the mapping
        // fails, the frame still works, but signals are handled on whatever stack was set before.
        if (sigaltstack(&ss, &t_previousAltStack) == 0)
            t_altStack = stack;
        else
            munmap(stack, kAltStackSize);
    }
}

void LeaveThread()
{
    // Nested frames only count down; the last one gives the alternate stack back. The process
    // handlers stay installed and pass on faults outside any frame.
    if (--t_depth > 0)
        return;
    if (t_altStack) {
        stack_t prev = t_previousAltStack;
        if ((prev.ss_flags & SS_DISABLE) || !prev.ss_sp) {
            stack_t off{};
            off.ss_flags = SS_DISABLE;
            sigaltstack(&off, nullptr);
        } else {
            // The flags reported by the kernel describe a state and are not meant to be handed
            // back, so they are cleared.
            prev.ss_flags = 0;
            sigaltstack(&prev, nullptr);
        }
        // Unmapped only after the kernel has been pointed elsewhere. By now a jump has left this
        // stack, which matters because the kernel refuses to change one in use.
        munmap(t_altStack, kAltStackSize);
        t_altStack = nullptr;
    }
}

} // namespace

bool InFrame()
{
    return t_innermost != nullptr;
}

int RunFramed(Body body, void* bodyUser, Filter filter, void* filterUser, Handler handler,
              void* handlerUser)
{
    EnterThread();
    Frame frame;
    frame.filter = filter;
    frame.filterUser = filterUser;
    frame.outer = t_innermost;
    // Taken after EnterThread, so it counts this frame: 1 for the outermost, 2 for one nested in
    // it.
    frame.depth = t_depth;
    frame.code = 0;
    // Returns 0 on the direct call and 1 through JumpTo. The frame is linked only afterwards, so
    // no filter can choose a jump point that is not yet filled.
    if (sigsetjmp(frame.jump, 1) == 0) {
        t_innermost = &frame;
        // Also left when a C++ exception that an outer catch takes passes
        // through (a cleanup, not a catch: an uncaught exception still
        // reaches std::terminate with its stack intact).
        struct Leave {
            Frame& frame;
            ~Leave()
            {
                t_innermost = frame.outer;
                LeaveThread();
            }
        } leave{frame};
        return body(bodyUser);
    }
    // Back from a filter that chose this frame's handler; the inner frames
    // that were jumped over are left too.
    t_innermost = frame.outer;
    // Levels jumped over did not run their Leave. If a fault at depth 3 picks the frame of depth
    // 1, the count returns to 1 and LeaveThread then brings it to 0 and releases the stack.
    t_depth = frame.depth;
    DWORD code = frame.code;
    LeaveThread();
    // Runs with this frame already unlinked, so a fault inside the handler goes to the next outer
    // frame.
    return handler(code, handlerUser);
}

} // namespace crash
