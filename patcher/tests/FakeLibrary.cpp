/*
 * Plays scripted callbacks back to the patcher and records what it answers. One mutex-guarded
 * state joins the test's thread and the thread that makes the library call: Script loads it, the
 * exported function copies its product out and plays the steps, and Calls and Events hand back
 * copies. Gates stop the playback midway, so a test can look at the window between two callbacks.
 */
#include "FakeLibrary.h"

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>

namespace fakepatch {

namespace {

struct State {
    std::mutex lock;
    std::condition_variable changed;
    std::map<std::string, Product> products;
    std::vector<Call> calls;
    std::vector<std::string> events;
    int arrived = 0, released = 0;
};

State& S()
{
    static State s;
    return s;
}

} // namespace

void Script(std::map<std::string, Product> products)
{
    std::lock_guard lk(S().lock);
    S().products = std::move(products);
    S().calls.clear();
    S().events.clear();
    S().arrived = S().released = 0;
}

std::vector<Call> Calls()
{
    std::lock_guard lk(S().lock);
    return S().calls;
}

void Log(const std::string& line)
{
    std::lock_guard lk(S().lock);
    S().events.push_back(line);
}

std::vector<std::string> Events()
{
    std::lock_guard lk(S().lock);
    return S().events;
}

bool WaitAtGate(int milliseconds)
{
    std::unique_lock lk(S().lock);
    // A worker is at a gate while arrivals outnumber releases, so one that arrived before this
    // call is seen at once.
    return S().changed.wait_for(lk, std::chrono::milliseconds(milliseconds),
                                [] { return S().arrived > S().released; });
}

void Release()
{
    std::lock_guard lk(S().lock);
    ++S().released;
    S().changed.notify_all();
}

} // namespace fakepatch

extern "C" int DadeVAZuzud32(HKEY root, const char* keyPath, DWORD flags, PATCH_CALLBACK callback, void* context)
{
    using namespace fakepatch;
    const std::string path = keyPath ? keyPath : "";
    const std::string name = path.substr(path.find_last_of('\\') + 1);
    Product product;
    {
        // The lock covers the lookup and not the steps, because a hook run during a callback may
        // call Log, which takes this same non-recursive mutex. An unscripted name keeps the
        // default product: no steps, already current.
        std::lock_guard lk(S().lock);
        auto it = S().products.find(name);
        if (it != S().products.end()) product = it->second;
        S().events.push_back("call " + path);
    }
    Call call{root, path, flags, context, {}, {}, {}};
    for (const Step& step : product.steps) {
        if (step.gate) {
            std::unique_lock lk(S().lock);
            // Gates are numbered by arrival: the second one gets 2 and sleeps until Release has
            // been called twice.
            const int mine = ++S().arrived;
            S().changed.notify_all();
            S().changed.wait(lk, [&] { return S().released >= mine; });
            continue;
        }
        alignas(8) char buffer[16] = {};
        std::string text = step.text;
        void* data = nullptr;
        if (!step.null) {
            if (step.number >= 0) {
                std::memcpy(buffer, &step.number, 4);
                data = buffer;
            } else {
                data = text.data();
            }
        }
        const uintptr_t answer = callback(step.id, data, context);
        call.answers.push_back(answer);
        if (step.id == kPatchCbApplyFolder && answer) call.folder = reinterpret_cast<const char*>(answer);
        if (step.id == kPatchCbProgressSteps) call.bufferAfter6.assign(buffer, sizeof buffer);
    }
    std::lock_guard lk(S().lock);
    // Recorded after the last step, whereas the "call" event was logged before the first.
    S().calls.push_back(call);
    return product.result;
}
