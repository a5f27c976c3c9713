/*
 * Formats trace lines for one installed sink and supplies two millisecond clocks, a replaceable
 * one and a counter measured from a stored start. Each group of state is a function-local static,
 * built on first use, so calls made during another file's static initialisation work too. A mutex
 * guards the sink and the counter, while the clock source is held in atomics.
 */
#include "connection/clTrace.h"

#include "core/DebugOutput.h"
#include "time/Time.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <ctime>
#include <mutex>

namespace {

struct TraceState {
    std::mutex lock;
    clTraceSink sink = nullptr;
    void* context = nullptr;
    // Read without the lock: a diagnostic text with no sink costs one load.
    std::atomic<bool> hasSink{false};
};
TraceState& Trace()
{
    static TraceState state;
    return state;
}

// The sink runs with the lock held, so it must not trace or call clSetTraceSink itself.
void Emit(bool warning, const char* format, va_list args)
{
    TraceState& t = Trace();
    if (!warning && !t.hasSink.load(std::memory_order_relaxed)) return;
    std::lock_guard<std::mutex> guard(t.lock);
    // Checked again because the sink may have been removed since the unlocked load.
    if (!t.sink && !warning) return;
    // Longer texts are cut to 511 characters and the terminator.
    char text[512];
    std::vsnprintf(text, sizeof text, format, args);
    if (t.sink) t.sink(text, t.context);
    else OutputDebugStringA(text);
}

struct ClockState {
    std::atomic<clClockSource> source{nullptr};
    std::atomic<void*> context{nullptr};
};
ClockState& Clock()
{
    static ClockState state;
    return state;
}

struct Timer {
    std::mutex lock;
    bool started = false;
    int64_t start = 0;
    int64_t frequency = 0;
};
Timer& TheTimer()
{
    static Timer timer;
    return timer;
}

} // namespace

clTraceSink clSetTraceSink(clTraceSink sink, void* context)
{
    TraceState& t = Trace();
    std::lock_guard<std::mutex> guard(t.lock);
    clTraceSink old = t.sink;
    t.sink = sink;
    t.context = context;
    // Relaxed order is enough: Emit reads the sink and context themselves under the lock.
    t.hasSink.store(sink != nullptr, std::memory_order_relaxed);
    return old;
}

void clDebugTrace(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    Emit(false, format, args);
    va_end(args);
}

void clWarnTrace(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    Emit(true, format, args);
    va_end(args);
}

void clSetClockSource(clClockSource source, void* context)
{
    // Stored before the source, so a reader that loads the new source finds its context.
    Clock().context.store(context);
    Clock().source.store(source);
}

int64_t clNowMs()
{
    if (clClockSource source = Clock().source.load()) return source(Clock().context.load());
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    // 5 s and 7,900,000 ns give 5007; the fraction is dropped.
    return int64_t(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

bool clInitTimer()
{
    Timer& t = TheTimer();
    std::lock_guard<std::mutex> guard(t.lock);
    LARGE_INTEGER count, frequency;
    if (!QueryPerformanceCounter(&count) || !QueryPerformanceFrequency(&frequency) || frequency.QuadPart <= 0)
        return false;
    t.start = count.QuadPart;
    t.frequency = frequency.QuadPart;
    t.started = true;
    return true;
}

int32_t clGetTimeMs()
{
    // The inner scope releases the lock before clInitTimer takes it again.
    Timer& t = TheTimer();
    {
        std::lock_guard<std::mutex> guard(t.lock);
        if (t.started) {
            LARGE_INTEGER now;
            QueryPerformanceCounter(&now);
            // 64-bit product first; the 32-bit result wraps after about 24.8 days.
            return static_cast<int32_t>(static_cast<uint64_t>((now.QuadPart - t.start) / t.frequency * 1000 +
                                                              (now.QuadPart - t.start) % t.frequency * 1000 /
                                                                  t.frequency));
        }
    }
    // Without a counter there is no frequency: the clock reads 0.
    return clInitTimer() ? clGetTimeMs() : 0;
}
