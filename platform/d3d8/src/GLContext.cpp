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
    std::unique_ptr<D3D8GLContext> out(new D3D8GLContext);
    out->display_ = display;
    out->context_ = context;
    out->owner_ = std::this_thread::get_id();
    return out;
}

D3D8GLContext::~D3D8GLContext()
{
    if (eglGetCurrentContext() == context_) eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    eglDestroyContext(display_, context_);
}

bool D3D8GLContext::MakeCurrent()
{
    if (!OnOwnerThread()) return false;
    if (eglGetCurrentContext() == context_) return true;
    return eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, context_) == EGL_TRUE;
}
