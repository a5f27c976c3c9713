// Private to platform_d3d8: one OpenGL compatibility-profile context on EGL's
// surfaceless platform, owned by the thread that made it.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>

class D3D8GLContext {
public:
    // Null with the reason in *error when EGL or the context cannot be had.
    static std::unique_ptr<D3D8GLContext> Create(std::string* error);
    ~D3D8GLContext();
    D3D8GLContext(const D3D8GLContext&) = delete;
    D3D8GLContext& operator=(const D3D8GLContext&) = delete;

    bool OnOwnerThread() const { return std::this_thread::get_id() == owner_; }
    // Makes the context current on the owner thread (a no-op when it is).
    // What this thread has current is remembered, not asked of EGL.
    bool MakeCurrent()
    {
        if (!OnOwnerThread()) return false;
        // No context switched anywhere since this one was made current here.
        return switches_.load(std::memory_order_relaxed) == switchesAt_ || MakeCurrentNow();
    }
    // After code that may have made another context current on this thread
    // (SDL drawing a window): the next MakeCurrent makes it current again.
    static void ForgetCurrent();

private:
    D3D8GLContext() = default;
    bool MakeCurrentNow();
    static void Switched() { switches_.fetch_add(1, std::memory_order_relaxed); }

    // Counts every change of what one of our contexts has current on any
    // thread. While it stands where it stood when a context was made current
    // on its thread, that context is current there still, and a device call
    // needs no look at the thread's cache (a thread-local read from a shared
    // library is a call of its own).
    static inline std::atomic<uint64_t> switches_{0};
    void* display_ = nullptr;
    void* context_ = nullptr;
    std::thread::id owner_;
    uint64_t switchesAt_ = 0;  // the process's context switches when this one was last made current (owner thread only)
};
