// The peer of the draw-call benchmarks: plain OpenGL (fixed function, Mesa on
// EGL's surfaceless platform, as the OpenGL device runs) doing the draws the
// benchmarks ask of our devices: a 4 x 4 pixel quad from a vertex buffer,
// modulated by a 16 x 16 texture, into a framebuffer (256 x 256 unless the
// caller names the size of the device it is compared with) with a depth
// buffer (depth test LESSEQUAL, as a device with an automatic depth buffer
// starts), blending and the texture switched before every draw. Its arrays
// are specified once; nothing is asked of GL that the draws do not change.
//
// A peer and one of our OpenGL devices never live at the same time on a
// thread: the device keeps track of the context it made current itself.
//
// Fair terms for both sides, set before anything runs in every benchmark that
// includes this header (kFairTerms below): llvmpipe allocates a new fragment
// state of some 33 KB for every blend and texture change, and glibc by default
// hands freed memory at the top of the heap back to the system at every
// flush, so the next draws fault their pages in again. How many faults a side
// paid then depended on what ran before it in the process, and the figure
// measured the kernel, not the draws. Freed memory therefore stays with the
// allocator (trim and mmap thresholds high, a generous top pad), and llvmpipe
// rasterises on the calling thread (LP_NUM_THREADS=0), so a run pinned to one
// core measures one thread's work on either side.
#pragma once

#include <malloc.h>
#include <stdlib.h>

#include <EGL/egl.h>
#include <EGL/eglext.h>
#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace glpeer {

// True when the terms are in force; a benchmark that compares with the peer
// refuses to report a figure otherwise. (32 MiB is the largest mmap threshold
// glibc takes; the heap serves every smaller block.)
// The sanitized build's allocator is not glibc's (mallopt does nothing there
// and says so): it keeps freed memory in its own quarantine and pools, so the
// heap terms hold there by themselves.
inline const bool kFairTerms = [] {
#if defined(__SANITIZE_ADDRESS__)
    const bool heap = true;
#else
    const bool heap = mallopt(M_TRIM_THRESHOLD, 1 << 30) == 1 && mallopt(M_MMAP_THRESHOLD, 32 << 20) == 1 &&
                      mallopt(M_TOP_PAD, 64 << 20) == 1;
#endif
    // Read when Mesa makes its first screen, after this.
    return setenv("LP_NUM_THREADS", "0", 1) == 0 && heap;
}();

class Peer {
public:
    static constexpr int kSide = 256;
    static constexpr int kQuadAt = 10;  // the quad covers pixels 10 to 13 on both axes

    // The quad as our devices are asked to draw it: a strip of four vertices
    // (a Direct3D strip), a list of six (the render device's coloured
    // triangle list), or a list of six drawn through six indices (its indexed
    // batch). The textures sample with the filter given: nearest, as a
    // Direct3D device does by default, or linear.
    enum class Shape { Strip, List, IndexedList };

    explicit Peer(Shape shape, int width = kSide, int height = kSide, GLint filter = GL_NEAREST) : shape_(shape)
    {
        auto getDisplay =
            reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
        if (!getDisplay) {
            fail("no eglGetPlatformDisplayEXT");
            return;
        }
        display_ = getDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
        EGLint major = 0, minor = 0;
        if (display_ == EGL_NO_DISPLAY || !eglInitialize(display_, &major, &minor)) {
            fail("no EGL display");
            return;
        }
        if (!eglBindAPI(EGL_OPENGL_API)) {
            fail("no OpenGL API");
            return;
        }
        const EGLint attributes[] = {EGL_CONTEXT_MAJOR_VERSION, 2, EGL_CONTEXT_OPENGL_PROFILE_MASK,
                                     EGL_CONTEXT_OPENGL_COMPATIBILITY_PROFILE_BIT, EGL_NONE};
        context_ = eglCreateContext(display_, EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, attributes);
        if (context_ == EGL_NO_CONTEXT) {
            fail("no context");
            return;
        }
        if (!eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, context_)) {
            fail("cannot make current");
            return;
        }

        glGenRenderbuffers(2, renderbuffers_);
        glBindRenderbuffer(GL_RENDERBUFFER, renderbuffers_[0]);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_RGB8, width, height);
        glBindRenderbuffer(GL_RENDERBUFFER, renderbuffers_[1]);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, width, height);
        glGenFramebuffers(1, &framebuffer_);
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, renderbuffers_[0]);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, renderbuffers_[1]);
        if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
            fail("incomplete framebuffer");
            return;
        }
        glViewport(0, 0, width, height);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrtho(0, width, 0, height, -1, 1);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LEQUAL);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);

        // Red and green, opaque.
        const uint32_t colours[2] = {0xFFFF0000u, 0xFF00FF00u};
        glGenTextures(2, textures_);
        for (int i = 0; i < 2; ++i) {
            std::vector<uint32_t> texels(16 * 16, colours[i]);
            glBindTexture(GL_TEXTURE_2D, textures_[i]);
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 16, 16, 0, GL_BGRA, GL_UNSIGNED_BYTE, texels.data());
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
        }
        glEnable(GL_TEXTURE_2D);
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);

        struct Vertex {
            float x, y, z;
            uint32_t colour;
            float u, v;
        };
        const float a = kQuadAt, b = kQuadAt + 4;
        const Vertex corners[4] = {{a, a, 0, 0xFFFFFFFFu, 0, 0},
                                   {b, a, 0, 0xFFFFFFFFu, 1, 0},
                                   {a, b, 0, 0xFFFFFFFFu, 0, 1},
                                   {b, b, 0, 0xFFFFFFFFu, 1, 1}};
        std::vector<Vertex> vertices;
        if (shape_ != Shape::Strip) vertices = {corners[0], corners[1], corners[2], corners[2], corners[1], corners[3]};
        else vertices.assign(corners, corners + 4);
        glGenBuffers(2, buffers_);
        glBindBuffer(GL_ARRAY_BUFFER, buffers_[0]);
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(vertices.size() * sizeof(Vertex)), vertices.data(), GL_STATIC_DRAW);
        const uint16_t indices[6] = {0, 1, 2, 3, 4, 5};
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers_[1]);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, sizeof indices, indices, GL_STATIC_DRAW);
        glEnableClientState(GL_VERTEX_ARRAY);
        glVertexPointer(3, GL_FLOAT, sizeof(Vertex), reinterpret_cast<const void*>(0));
        glEnableClientState(GL_COLOR_ARRAY);
        glColorPointer(GL_BGRA, GL_UNSIGNED_BYTE, sizeof(Vertex), reinterpret_cast<const void*>(12));
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        glTexCoordPointer(2, GL_FLOAT, sizeof(Vertex), reinterpret_cast<const void*>(16));
        Clear();
        ok_ = glGetError() == GL_NO_ERROR;
        if (!ok_) error_ = "GL error while setting up";
    }
    ~Peer()
    {
        if (context_ == EGL_NO_CONTEXT) return;
        eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, context_);
        glDeleteBuffers(2, buffers_);
        glDeleteTextures(2, textures_);
        glDeleteFramebuffers(1, &framebuffer_);
        glDeleteRenderbuffers(2, renderbuffers_);
        eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        eglDestroyContext(display_, context_);
    }
    Peer(const Peer&) = delete;
    Peer& operator=(const Peer&) = delete;

    bool Ok() const { return ok_; }
    const std::string& Error() const { return error_; }

    void Clear()
    {
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }

    // One draw: blending on for odd draws, texture 0 (red) for even ones.
    void Draw(uint64_t n)
    {
        if (n & 1) glEnable(GL_BLEND);
        else glDisable(GL_BLEND);
        glBindTexture(GL_TEXTURE_2D, textures_[n & 1]);
        switch (shape_) {
        case Shape::Strip: glDrawArrays(GL_TRIANGLE_STRIP, 0, 4); break;
        case Shape::List: glDrawArrays(GL_TRIANGLES, 0, 6); break;
        case Shape::IndexedList: glDrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_SHORT, nullptr); break;
        }
        ++draws_;
    }
    void Flush() { glFlush(); }
    uint64_t Draws() const { return draws_; }

    // The pixel in the middle of the quad as 0xRRGGBB (rows bottom-up: the
    // quad lies at the same rows either way).
    uint32_t QuadPixel()
    {
        uint8_t rgba[4] = {};
        glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer_);
        glReadPixels(kQuadAt + 2, kQuadAt + 2, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
        return uint32_t(rgba[0]) << 16 | uint32_t(rgba[1]) << 8 | rgba[2];
    }

private:
    void fail(const char* why)
    {
        error_ = why;
        ok_ = false;
    }

    Shape shape_;
    bool ok_ = false;
    std::string error_;
    EGLDisplay display_ = EGL_NO_DISPLAY;
    EGLContext context_ = EGL_NO_CONTEXT;
    GLuint renderbuffers_[2] = {}, framebuffer_ = 0, textures_[2] = {}, buffers_[2] = {};
    uint64_t draws_ = 0;
};

} // namespace glpeer
