// Draw calls per second through the render device: a 4 x 4 pixel quad (two
// triangles, six vertices of a filled system-memory buffer) textured with one
// of two 16 x 16 surfaces, with a state change before every draw (blend on
// and off, and a texture switch), the texture layer plan, the stage programs
// and the primitive submission of each batch, inside an open scene; a frame
// ends every 4096 draws.
//
// On the recording Direct3D 8 back end (the calls' own cost; the log is
// emptied at each frame end) every batch must have reached the device inside
// the scene. On the OpenGL back end (offscreen, Mesa), beside plain OpenGL
// doing the same draws into a framebuffer of the device's size
// (platform/d3d8/bench/GLPeer.h), every batch must have reached GL and a last
// draw with the red surface must leave a red pixel.
//
// Both OpenGL sides run under the same heap and Mesa terms, set once before
// anything runs (glpeer::kFairTerms): freed memory stays with the allocator
// and llvmpipe draws on the calling thread. Without them most of a draw's
// time was the kernel faulting in pages glibc had handed back at each flush
// (llvmpipe stores a fragment state per blend and texture change), and which
// side paid more depended on what ran before it in the process. Each side
// also draws both of its states once before the clock runs, so that Mesa's
// compiling of a new context's shaders is not counted as drawing.
#include "render/device/HvRenderDevice.h"
#include "render/surfaces/HvSurface.h"
#include "render/states/HvTextureCombiner.h"

#include "../tests/RenderTestDevice.h"

#include "GLPeer.h"

#include "d3d8/GLDevice.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int kQuadAt = glpeer::Peer::kQuadAt;
// The device's back buffer without a window; the peer draws into a
// framebuffer of the same size, so both sides clear and keep the same pixels.
constexpr UINT kFrameWidth = 640, kFrameHeight = 480;

struct Vertex {
    float x, y, z;
    DWORD colour;
    float u, v;
};

struct Scene {
    explicit Scene(bool gl)
    {
        if (gl) {
            d.device.Shutdown();
            d.device.SetDirect3DFactory([] { return CreateGLDirect3D8(); });
            d.initialized = d.device.Initialize(nullptr, 0);
        }
        if (!d.initialized) return;
        IDirect3DDevice8* device = d->Device();
        D3DVIEWPORT8 viewport;
        device->GetViewport(&viewport);
        width = viewport.Width;
        height = viewport.Height;
        device->CreateVertexBuffer(sizeof(Vertex) * 6, 0, 0, D3DPOOL_SYSTEMMEM, &vb);
        device->CreateIndexBuffer(2 * 6, 0, D3DFMT_INDEX16, D3DPOOL_SYSTEMMEM, &ib);
        BYTE* bytes = nullptr;
        if (!vb || !ib || FAILED(vb->Lock(0, 0, &bytes, 0))) {
            failure = "cannot fill the buffers";
            return;
        }
        // Pixels kQuadAt to kQuadAt + 4 on both axes, in clip space under the
        // identity transforms (D3D's y runs down the screen).
        const float a = kQuadAt, b = kQuadAt + 4;
        auto clip = [&](float px, float py, float u, float v) {
            return Vertex{2.0f * px / float(width) - 1.0f, 1.0f - 2.0f * py / float(height), 0.5f, 0xFFFFFFFFu, u, v};
        };
        const Vertex quad[6] = {clip(a, a, 0, 0), clip(b, a, 1, 0), clip(a, b, 0, 1),
                                clip(a, b, 0, 1), clip(b, a, 1, 0), clip(b, b, 1, 1)};
        std::memcpy(bytes, quad, sizeof quad);
        vb->Unlock();
        if (FAILED(ib->Lock(0, 0, &bytes, 0))) {
            failure = "cannot fill the buffers";
            return;
        }
        const uint16_t indices[6] = {0, 1, 2, 3, 4, 5};
        std::memcpy(bytes, indices, sizeof indices);
        ib->Unlock();
        mesh.vertexBuffer = vb;
        mesh.indexBuffer = ib;
        mesh.fvf = D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1;
        mesh.vertexCount = 6;
        mesh.triangleCount = 2;
        mesh.lightingMode = 0;
        // a red, b green, both opaque.
        const int colours[2][3] = {{255, 0, 0}, {0, 255, 0}};
        int i = 0;
        for (HvSurface* s : {&a_, &b_}) {
            HvImage& image = s->images[0];
            image.SetFormat(8, 8, 8, 8);
            image.width = image.height = 16;
            image.AllocateBuffers();
            const size_t pixel = image.pixels.size() / (16 * 16);
            for (size_t p = 0; p + pixel <= image.pixels.size(); p += pixel)
                image.PackPixel(colours[i][0], colours[i][1], colours[i][2], 255, image.pixels.data() + p);
            s->width = s->height = 16;
            s->format = 1;
            d->PrepareSurface(s);
            ++i;
        }
    }
    ~Scene()
    {
        if (!d.initialized) return;
        d->Combiner()->ReleaseAllSurfaces();
        if (vb) vb->Release();
        if (ib) ib->Release();
    }

    // The pixel in the middle of the quad as 0xRRGGBB (OpenGL back end).
    bool QuadPixel(uint32_t* rgb)
    {
        UINT w = 0, h = 0;
        std::vector<uint8_t> rgba;
        if (!D3D8GLAccess::ReadRenderTarget(d->Device(), &w, &h, &rgba) || w <= UINT(kQuadAt + 2) ||
            h <= UINT(kQuadAt + 2))
            return false;
        const uint8_t* p = rgba.data() + (size_t(kQuadAt + 2) * w + kQuadAt + 2) * 4;
        *rgb = uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
        return true;
    }

    rendertest::D3D8Device d;
    UINT width = 0, height = 0;
    IDirect3DVertexBuffer8* vb = nullptr;
    IDirect3DIndexBuffer8* ib = nullptr;
    HvPrimitiveMesh mesh;
    HvSurface a_{"a"}, b_{"b"};
    std::string failure;
};

template <bool Indexed, bool GL>
void BM_DrawCalls(benchmark::State& state)
{
    if (GL && !glpeer::kFairTerms) {
        state.SkipWithError("the heap and Mesa terms of the comparison could not be set");
        return;
    }
    Scene scene(GL);
    if (!scene.d.initialized) {
        state.SkipWithError(GL ? "the OpenGL back end cannot start here" : "no device");
        return;
    }
    if (!scene.failure.empty()) {
        state.SkipWithError(scene.failure.c_str());
        return;
    }
    if (scene.width != kFrameWidth || scene.height != kFrameHeight) {
        state.SkipWithError("the device's frame is not the size the peer draws into");
        return;
    }
    HvD3D8RenderDevice& device = scene.d.device;
    IDirect3DDevice8* d3d = device.Device();
    const char* const drawName = Indexed ? "DrawIndexedPrimitive" : "DrawPrimitive";
    auto draw = [&](bool odd) {
        device.SetBlendState(odd ? 0 : 1, 2, 3);
        device.SetBaseTextureState(odd ? &scene.a_ : &scene.b_, 0, 1);
        if (Indexed) device.DrawBatch1(scene.mesh, 0);
        else device.DrawBatch2(scene.mesh, 0);
    };
    // Recording back end: the draws logged, each inside the open scene.
    uint64_t logged = 0;
    bool sceneOpen = true;
    auto endFrame = [&] {
        if (!GL) {
            sceneOpen = sceneOpen && scene.d.State().InScene();
            logged += scene.d.Log().Count(drawName);
        }
        device.EndFrame(nullptr, false);  // the OpenGL device flushes here
        if (!GL) scene.d.Log().Clear();
        device.BeginScene();
    };
    device.Clear(0);
    device.BeginScene();
    // Both states drawn and a frame ended before the clock runs: Mesa
    // compiles the shaders of a new context's first draws (milliseconds),
    // which is not what a draw costs.
    for (bool odd : {false, true}) draw(odd);
    device.EndFrame(nullptr, false);
    device.BeginScene();
    if (!GL) scene.d.Log().Clear();
    const uint64_t glBefore = D3D8GLAccess::Draws(d3d);
    uint64_t n = 0;
    for (auto _ : state) {
        draw((n & 1) != 0);
        if ((++n & 4095) == 0) endFrame();
    }
    endFrame();
    if (GL) {
        const uint64_t reached = D3D8GLAccess::Draws(d3d) - glBefore;
        device.Clear(0);
        draw(true);  // the red surface
        device.EndFrame(nullptr, false);
        uint32_t rgb = 0;
        if (reached != n)
            state.SkipWithError(("only " + std::to_string(reached) + " of " + std::to_string(n) + " draws reached GL")
                                    .c_str());
        else if (!scene.QuadPixel(&rgb) || rgb != 0xFF0000u)
            state.SkipWithError(("the quad's pixel is " + std::to_string(rgb) + ", not red").c_str());
    } else {
        device.EndFrame(nullptr, false);
        if (!sceneOpen || logged != n) state.SkipWithError("batches did not reach the device inside a scene");
    }
    state.SetItemsProcessed(int64_t(n));
}

// The peer: plain OpenGL doing the same draws.
template <bool Indexed>
void BM_DrawCallsPlainGL(benchmark::State& state)
{
    if (!glpeer::kFairTerms) {
        state.SkipWithError("the heap and Mesa terms of the comparison could not be set");
        return;
    }
    // The same draws as the device's: six vertices of a list, sampled as the
    // base texture state asks (filter 1: linear, no mip levels).
    glpeer::Peer peer(Indexed ? glpeer::Peer::Shape::IndexedList : glpeer::Peer::Shape::List, int(kFrameWidth),
                      int(kFrameHeight), GL_LINEAR);
    if (!peer.Ok()) {
        state.SkipWithError(peer.Error().c_str());
        return;
    }
    // As on our side: the shaders compiled before the clock runs.
    for (uint64_t warm = 0; warm < 2; ++warm) peer.Draw(warm);
    peer.Flush();
    const uint64_t before = peer.Draws();
    uint64_t n = 0;
    for (auto _ : state) {
        peer.Draw(n);
        if ((++n & 4095) == 0) peer.Flush();
    }
    peer.Flush();
    const uint64_t drawn = peer.Draws() - before;
    peer.Clear();
    peer.Draw(0);  // the red texture, no blending
    if (drawn != n) state.SkipWithError("draws missing");
    else if (peer.QuadPixel() != 0xFF0000u) state.SkipWithError("the quad's pixel is not red");
    state.SetItemsProcessed(int64_t(n));
}

} // namespace

BENCHMARK(BM_DrawCalls<false, false>)->Name("BM_DrawCallsTriangleList");
BENCHMARK(BM_DrawCalls<true, false>)->Name("BM_DrawCallsIndexed");
BENCHMARK(BM_DrawCalls<false, true>)->Name("BM_DrawCallsTriangleListGL");
BENCHMARK(BM_DrawCalls<true, true>)->Name("BM_DrawCallsIndexedGL");
BENCHMARK(BM_DrawCallsPlainGL<false>)->Name("BM_DrawCallsTriangleListPlainGL");
BENCHMARK(BM_DrawCallsPlainGL<true>)->Name("BM_DrawCallsIndexedPlainGL");
