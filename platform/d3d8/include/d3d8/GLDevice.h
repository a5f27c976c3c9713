// The OpenGL back end of the Direct3D 8 layer: the same device interface as
// the recording back end, drawn by OpenGL (compatibility profile, Mesa's
// llvmpipe where no GPU is present) from the one shadow of the D3D8 state.
//
// The context comes from EGL on the surfaceless platform, so no display is
// needed; the back buffer is a framebuffer object (colour plus depth and
// stencil) and is read back with glReadPixels. When the device window has an
// SDL2 window (win::SdlWindowOf), Present copies the back buffer into it,
// through the device's gamma ramp (SetGammaRamp), so a gamma change shows.
//
// Choosing the back end: CreateGLDirect3D8 gives this one explicitly; the
// plain Direct3DCreate8 gives it when the environment variable CORVANE_D3D8 is
// "gl" (and the recording back end otherwise, or when it is "recording").
//
// The context belongs to the thread that made the device: a device call from
// any other thread is refused with D3DERR_INVALIDCALL and never touches GL.
// The device remembers which context it made current on that thread; other
// code on the thread must not make its own GL context current while a device
// lives (SDL's window drawing in Present is allowed for).
// Resource locks work on CPU copies and may come from any thread; what they
// changed reaches GL when the resource is next drawn with.
//
// What D3D8 has and OpenGL's fixed function does not (a light's range, range
// fog) is absent from the capabilities, so that the engine takes its other
// path; the rest of what is not translated is listed in D3D8GLDevice.cpp.
#pragma once

#include "d3d8/RecordingDevice.h"
#include "d3d8/d3d8.h"

#include <cstdint>
#include <string>
#include <vector>

// One mode of the display as SDL lists it.
struct D3D8DisplayMode {
    UINT width = 0;
    UINT height = 0;
    UINT refreshRate = 0;
};

// The adapter modes made of the display's list: every size and refresh rate
// once in X8R8G8B8 and once in R5G6B5 (the back buffer is our own framebuffer
// object, so the display's depth does not bound it), ordered like the fixed
// table: the 32-bit group first, each by width, height and refresh rate.
// Empty sizes are dropped; an empty result means "use the fixed table".
std::vector<D3DDISPLAYMODE> D3D8ModesFromDisplay(const std::vector<D3D8DisplayMode>& display);

// The adapter, capabilities and formats of the OpenGL back end: those of the
// recording default less range fog, with the formats this back end can sample.
// The modes are SDL's list for the first display when SDL's video is up on a
// real driver; headless (the dummy driver, or no video) they stay the fixed
// table, so tests see the same modes everywhere.
D3D8RecordingConfig D3D8GLConfig();

// An OpenGL Direct3D object; one reference for the caller. Null when no EGL
// display with an OpenGL context can be made, with the reason in *error.
IDirect3D8* CreateGLDirect3D8(std::string* error = nullptr);

// An offscreen OpenGL device for tests and tools: a windowed width x height
// X8R8G8B8 back buffer (lockable) with a D24S8 depth buffer, on its own
// Direct3D object. One reference; null with the reason in *error.
IDirect3DDevice8* CreateGLDevice(UINT width, UINT height, std::string* error = nullptr);

// Test and tool access to an OpenGL device (false or empty for any other device).
class D3D8GLAccess {
public:
    static bool IsGL(IDirect3DDevice8* device);
    // The current render target as top-down rows of RGBA bytes.
    static bool ReadRenderTarget(IDirect3DDevice8* device, UINT* width, UINT* height, std::vector<uint8_t>* rgba);
    // GL_RENDERER and GL_VERSION of the device's context.
    static std::string Renderer(IDirect3DDevice8* device);
    // Times Present copied the back buffer into an SDL2 window.
    static UINT WindowPresents(IDirect3DDevice8* device);
    // Draw calls handed to GL (those refused or drawing nothing are not).
    static uint64_t Draws(IDirect3DDevice8* device);
    // The gamma pass Present runs over the read-back BGRA pixels before they
    // reach the window: each channel through its ramp's high byte. False
    // (and the pixels untouched) for the identity ramp.
    static bool ApplyGammaRamp(const D3DGAMMARAMP& ramp, uint8_t* bgra, size_t pixels);
};
