// Draw calls per second through the render device on the recording Direct3D 8
// back end: small batches (two triangles), one state change before every
// draw (blend on and off, and a texture switch), with the texture layer plan,
// the stage programs and the primitive submission of each batch. The
// recording device logs every call; the log is emptied every 4096 draws. The
// same on the OpenGL back end (offscreen, Mesa), when it can start.
#include "render/HvRenderDevice.h"
#include "render/HvSurface.h"
#include "render/HvTextureCombiner.h"

#include "../tests/RenderTestDevice.h"

#include "d3d8/GLDevice.h"

#include <benchmark/benchmark.h>

namespace {

struct Scene {
    explicit Scene(bool gl = false)
    {
        if (gl) {
            d.device.Shutdown();
            d.device.SetDirect3DFactory([] { return CreateGLDirect3D8(); });
            d.initialized = d.device.Initialize(nullptr, 0);
            if (!d.initialized) return;
        }
        d->Device()->CreateVertexBuffer(24 * 6, 0, 0, D3DPOOL_SYSTEMMEM, &vb);
        d->Device()->CreateIndexBuffer(2 * 6, 0, D3DFMT_INDEX16, D3DPOOL_SYSTEMMEM, &ib);
        mesh.vertexBuffer = vb;
        mesh.indexBuffer = ib;
        mesh.fvf = D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1;
        mesh.vertexCount = 6;
        mesh.triangleCount = 2;
        mesh.lightingMode = 0;
        for (HvSurface* s : {&a, &b}) {
            HvImage& image = s->images[0];
            image.SetFormat(8, 8, 8, 8);
            image.width = image.height = 16;
            image.AllocateBuffers();
            s->width = s->height = 16;
            s->format = 1;
            d->PrepareSurface(s);
        }
    }
    ~Scene()
    {
        if (!d.initialized) return;
        d->Combiner()->ReleaseAllSurfaces();
        vb->Release();
        ib->Release();
    }

    rendertest::D3D8Device d;
    IDirect3DVertexBuffer8* vb = nullptr;
    IDirect3DIndexBuffer8* ib = nullptr;
    HvPrimitiveMesh mesh;
    HvSurface a{"a"}, b{"b"};
};

template <bool Indexed, bool GL>
void BM_DrawCalls(benchmark::State& state)
{
    Scene scene(GL);
    if (!scene.d.initialized) {
        state.SkipWithError("the OpenGL back end cannot start here");
        return;
    }
    HvRenderDevice& device = scene.d.device;
    uint64_t n = 0;
    for (auto _ : state) {
        const bool odd = (n & 1) != 0;
        device.SetBlendState(odd ? 0 : 1, 2, 3);
        device.SetBaseTextureState(odd ? &scene.a : &scene.b, 0, 1);
        if (Indexed) device.DrawBatch1(scene.mesh, 0);
        else device.DrawBatch2(scene.mesh, 0);
        if ((++n & 4095) == 0) {
            if (GL) device.Clear(0); // let the queued GL work finish now and then
            else scene.d.Log().Clear();
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
}

} // namespace

BENCHMARK(BM_DrawCalls<false, false>)->Name("BM_DrawCallsTriangleList");
BENCHMARK(BM_DrawCalls<true, false>)->Name("BM_DrawCallsIndexed");
BENCHMARK(BM_DrawCalls<false, true>)->Name("BM_DrawCallsTriangleListGL");
BENCHMARK(BM_DrawCalls<true, true>)->Name("BM_DrawCallsIndexedGL");
