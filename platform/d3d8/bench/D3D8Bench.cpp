// Draw calls and texture uploads on the two back ends: the recording device
// (the call's own cost) and the OpenGL device (translation and Mesa's work),
// the draws beside plain OpenGL doing the same (GLPeer.h). Each checks that
// its work was done before it reports a figure. Both OpenGL sides run under
// the heap and Mesa terms GLPeer.h sets before anything runs, so that page
// faults from memory glibc handed back do not decide the comparison.
#include "GLPeer.h"

#include "d3d8/GLDevice.h"
#include "d3d8/RecordingDevice.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

struct Vertex {
    float x, y, z, rhw;
    DWORD color;
    float u, v;
};
constexpr DWORD kFVF = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1;
constexpr int kSide = glpeer::Peer::kSide;
constexpr int kQuadAt = glpeer::Peer::kQuadAt;

IDirect3DDevice8* MakeDevice(bool gl)
{
    if (gl) return CreateGLDevice(kSide, kSide);
    IDirect3D8* d3d = CreateRecordingDirect3D8(D3D8RecordingConfig::Default());
    D3DPRESENT_PARAMETERS params;
    params.BackBufferWidth = kSide;
    params.BackBufferHeight = kSide;
    params.Windowed = TRUE;
    params.BackBufferFormat = D3DFMT_X8R8G8B8;
    params.EnableAutoDepthStencil = TRUE;
    params.AutoDepthStencilFormat = D3DFMT_D24S8;
    IDirect3DDevice8* device = nullptr;
    d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, 0, &params, &device);
    d3d->Release();
    return device;
}

// A 16 x 16 managed texture of one opaque colour.
IDirect3DTexture8* SolidTexture(IDirect3DDevice8* device, DWORD argb)
{
    IDirect3DTexture8* texture = nullptr;
    if (FAILED(device->CreateTexture(16, 16, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture))) return nullptr;
    D3DLOCKED_RECT locked;
    if (FAILED(texture->LockRect(0, &locked, nullptr, 0))) {
        texture->Release();
        return nullptr;
    }
    for (int y = 0; y < 16; ++y) {
        auto* row = reinterpret_cast<DWORD*>(static_cast<uint8_t*>(locked.pBits) + y * locked.Pitch);
        for (int x = 0; x < 16; ++x) row[x] = argb;
    }
    texture->UnlockRect(0);
    return texture;
}

// The OpenGL device's pixel at (at, at) as 0xRRGGBB.
bool QuadPixelAt(IDirect3DDevice8* device, int at, uint32_t* rgb)
{
    UINT w = 0, h = 0;
    std::vector<uint8_t> rgba;
    if (!D3D8GLAccess::ReadRenderTarget(device, &w, &h, &rgba) || w != kSide || h != kSide) return false;
    const uint8_t* p = rgba.data() + (size_t(at) * w + size_t(at)) * 4;
    *rgb = uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
    return true;
}

// The pixel in the middle of the quad.
bool QuadPixel(IDirect3DDevice8* device, uint32_t* rgb) { return QuadPixelAt(device, kQuadAt + 2, rgb); }

// What the peer draws, through a Direct3D 8 device: a 4 x 4 pixel quad (two
// triangles in a strip from a managed vertex buffer) modulated by a 16 x 16
// texture, blending and the texture switched before every draw. Only draws
// the device accepted count; on the OpenGL device every accepted draw must
// have reached GL, and a last draw with the red texture must leave a red
// pixel in the quad.
void DrawCalls(benchmark::State& state, bool gl)
{
    if (gl && !glpeer::kFairTerms) {
        state.SkipWithError("the heap and Mesa terms of the comparison could not be set");
        return;
    }
    IDirect3DDevice8* device = MakeDevice(gl);
    if (!device) {
        state.SkipWithError("no device");
        return;
    }
    IDirect3DTexture8* textures[2] = {SolidTexture(device, 0xFFFF0000u), SolidTexture(device, 0xFF00FF00u)};
    IDirect3DVertexBuffer8* buffer = nullptr;
    device->CreateVertexBuffer(4 * sizeof(Vertex), 0, kFVF, D3DPOOL_MANAGED, &buffer);
    BYTE* data = nullptr;
    if (!textures[0] || !textures[1] || !buffer || FAILED(buffer->Lock(0, 0, &data, 0))) {
        state.SkipWithError("cannot make the textures and the vertex buffer");
    } else {
        const float a = kQuadAt, b = kQuadAt + 4;
        const Vertex quad[4] = {{a, a, 0.5f, 1, 0xFFFFFFFFu, 0, 0},
                                {b, a, 0.5f, 1, 0xFFFFFFFFu, 1, 0},
                                {a, b, 0.5f, 1, 0xFFFFFFFFu, 0, 1},
                                {b, b, 0.5f, 1, 0xFFFFFFFFu, 1, 1}};
        std::memcpy(data, quad, sizeof quad);
        buffer->Unlock();
    }
    device->SetRenderState(D3DRS_LIGHTING, 0);
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    device->SetVertexShader(kFVF);
    device->SetStreamSource(0, buffer, sizeof(Vertex));
    D3D8CallLog* log = D3D8RecordingAccess::Log(device);
    const uint64_t glBefore = D3D8GLAccess::Draws(device);
    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000u, 1.0f, 0);
    device->BeginScene();
    int64_t drawn = 0, n = 0;
    for (auto _ : state) {
        device->SetRenderState(D3DRS_ALPHABLENDENABLE, DWORD(n & 1));
        device->SetTexture(0, textures[n & 1]);
        if (SUCCEEDED(device->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2))) ++drawn;
        if (++n % 1024 == 0) {
            device->EndScene();  // the OpenGL device flushes here
            device->BeginScene();
            if (log) log->Clear();
        }
    }
    device->EndScene();
    if (drawn != int64_t(state.iterations())) {
        state.SkipWithError(("the device refused " + std::to_string(state.iterations() - uint64_t(drawn)) +
                             " draws").c_str());
    } else if (gl) {
        // Every accepted draw reached GL, and the quad shows the last texture.
        device->SetRenderState(D3DRS_ALPHABLENDENABLE, 0);
        device->SetTexture(0, textures[0]);
        device->BeginScene();
        const bool last = SUCCEEDED(device->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2));
        device->EndScene();
        uint32_t rgb = 0;
        if (!last || D3D8GLAccess::Draws(device) - glBefore != uint64_t(drawn) + 1)
            state.SkipWithError("the draws did not all reach GL");
        else if (!QuadPixel(device, &rgb) || rgb != 0xFF0000u)
            state.SkipWithError(("the quad's pixel is " + std::to_string(rgb) + ", not red").c_str());
    }
    state.SetItemsProcessed(drawn);
    device->SetStreamSource(0, nullptr, 0);
    device->SetTexture(0, nullptr);
    for (IDirect3DTexture8* t : textures)
        if (t) t->Release();
    if (buffer) buffer->Release();
    device->Release();
}

// The peer: the same draws in plain OpenGL.
void DrawCallsPlainGL(benchmark::State& state)
{
    if (!glpeer::kFairTerms) {
        state.SkipWithError("the heap and Mesa terms of the comparison could not be set");
        return;
    }
    glpeer::Peer peer(glpeer::Peer::Shape::Strip);
    if (!peer.Ok()) {
        state.SkipWithError(peer.Error().c_str());
        return;
    }
    uint64_t n = 0;
    for (auto _ : state) {
        peer.Draw(n);
        if (++n % 1024 == 0) peer.Flush();
    }
    peer.Flush();
    if (peer.Draws() != uint64_t(state.iterations())) state.SkipWithError("draws missing");
    peer.Clear();
    peer.Draw(0);  // the red texture, no blending
    if (peer.QuadPixel() != 0xFF0000u) state.SkipWithError("the quad's pixel is not red");
    state.SetItemsProcessed(int64_t(peer.Draws()) - 1);
}

// A 512x512 32-bit managed texture written through a lock; the OpenGL device
// uploads it when a draw next samples it, so each round draws one small quad.
void TextureUpload(benchmark::State& state, bool gl)
{
    IDirect3DDevice8* device = MakeDevice(gl);
    if (!device) {
        state.SkipWithError("no device");
        return;
    }
    IDirect3DTexture8* texture = nullptr;
    if (FAILED(device->CreateTexture(512, 512, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture))) {
        state.SkipWithError("no texture");
        device->Release();
        return;
    }
    struct TexVertex {
        float x, y, z, rhw, u, v;
    };
    const TexVertex quad[4] = {{0, 0, 0.5f, 1, 0, 0}, {4, 0, 0.5f, 1, 1, 0}, {0, 4, 0.5f, 1, 0, 1},
                               {4, 4, 0.5f, 1, 1, 1}};
    device->SetRenderState(D3DRS_LIGHTING, 0);
    device->SetVertexShader(D3DFVF_XYZRHW | D3DFVF_TEX1);
    device->SetTexture(0, texture);
    D3D8CallLog* log = D3D8RecordingAccess::Log(device);
    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000u, 1.0f, 0);
    uint8_t value = 0;
    int64_t done = 0;
    for (auto _ : state) {
        D3DLOCKED_RECT locked;
        if (FAILED(texture->LockRect(0, &locked, nullptr, 0))) continue;
        std::memset(locked.pBits, ++value, size_t(locked.Pitch) * 512);
        texture->UnlockRect(0);
        device->BeginScene();
        if (SUCCEEDED(device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(TexVertex)))) ++done;
        device->EndScene();
        if (log) log->Clear();
    }
    // Every round uploaded and drew; on the OpenGL device the quad shows the
    // last grey written (white vertices modulated by the texture).
    uint32_t rgb = 0;
    if (done != int64_t(state.iterations()))
        state.SkipWithError("uploads or draws were refused");
    else if (gl && (!QuadPixelAt(device, 2, &rgb) || rgb != value * 0x010101u))
        state.SkipWithError("the quad does not show the last upload");
    state.SetBytesProcessed(done * 512 * 512 * 4);
    device->SetTexture(0, nullptr);
    texture->Release();
    device->Release();
}

} // namespace

BENCHMARK_CAPTURE(DrawCalls, recording, false);
BENCHMARK_CAPTURE(DrawCalls, opengl, true);
BENCHMARK(DrawCallsPlainGL)->Name("DrawCalls/plain_gl");
BENCHMARK_CAPTURE(TextureUpload, recording, false);
BENCHMARK_CAPTURE(TextureUpload, opengl, true);
