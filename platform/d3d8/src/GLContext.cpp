#include "GLContext.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <mutex>

namespace {

// One EGL display for the process: eglInitialize on the surfaceless platform
// is done once and the display is kept, since terminating it would end the
// contexts of every other device.
EGLDisplay SharedDisplay(std::string* error)
{
    static std::once_flag once;
    static EGLDisplay display = EGL_NO_DISPLAY;
    static std::string failure;
    std::call_once(once, [] {
        const char* extensions = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
        if (!extensions || std::string(extensions).find("EGL_MESA_platform_surfaceless") == std::string::npos) {
            failure = "EGL has no surfaceless platform (EGL_MESA_platform_surfaceless)";
            return;
        }
        auto getDisplay =
            reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
        if (!getDisplay) {
            failure = "eglGetPlatformDisplayEXT is missing";
            return;
        }
        EGLDisplay d = getDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
        EGLint major = 0, minor = 0;
        if (d == EGL_NO_DISPLAY || !eglInitialize(d, &major, &minor)) {
            failure = "eglInitialize failed on the surfaceless platform (error " + std::to_string(eglGetError()) + ")";
            return;
        }
        display = d;
    });
    if (display == EGL_NO_DISPLAY && error) *error = failure;
    return display;
}

// The context this thread last made current, so that a device call need not
// ask EGL (eglGetCurrentContext costs a getpid system call, its fork check,
// every time). Our contexts are made current only here; the one other code
// that may make a context current on a device's thread is SDL presenting a
// window (its window surface can be drawn through a GL renderer), and Present
// forgets the cache after it.
thread_local void* tCurrent = nullptr;

} // namespace

std::unique_ptr<D3D8GLContext> D3D8GLContext::Create(std::string* error)
{
    EGLDisplay display = SharedDisplay(error);
    if (display == EGL_NO_DISPLAY) return nullptr;
    if (!eglBindAPI(EGL_OPENGL_API)) {
        if (error) *error = "EGL cannot bind the OpenGL API";
        return nullptr;
    }
    const EGLint attributes[] = {EGL_CONTEXT_MAJOR_VERSION, 2, EGL_CONTEXT_OPENGL_PROFILE_MASK,
                                 EGL_CONTEXT_OPENGL_COMPATIBILITY_PROFILE_BIT, EGL_NONE};
    EGLContext context = eglCreateContext(display, EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, attributes);
    if (context == EGL_NO_CONTEXT) {
        if (error) *error = "eglCreateContext failed (error " + std::to_string(eglGetError()) + ")";
        return nullptr;
    }
    if (!eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context)) {
        if (error) *error = "eglMakeCurrent failed (error " + std::to_string(eglGetError()) + ")";
        eglDestroyContext(display, context);
        return nullptr;
    }
    tCurrent = context;
    Switched();
    std::unique_ptr<D3D8GLContext> out(new D3D8GLContext);
    out->display_ = display;
    out->context_ = context;
    out->owner_ = std::this_thread::get_id();
    out->switchesAt_ = switches_.load(std::memory_order_relaxed);
    return out;
}

D3D8GLContext::~D3D8GLContext()
{
    // EGL keeps a context destroyed while current on another thread until
    // that thread lets it go, so no cache can name a reused handle.
    if (tCurrent == context_) {
        eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        tCurrent = nullptr;
        Switched();
    }
    eglDestroyContext(display_, context_);
}

void D3D8GLContext::ForgetCurrent()
{
    tCurrent = nullptr;
    Switched();
}

// Switches on other threads count too: then the cache is asked.
bool D3D8GLContext::MakeCurrentNow()
{
    if (tCurrent != context_) {
        if (eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, context_) != EGL_TRUE) return false;
        tCurrent = context_;
        Switched();
    }
    switchesAt_ = switches_.load(std::memory_order_relaxed);
    return true;
}
