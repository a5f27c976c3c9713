// Draw calls and texture uploads on the two back ends: the recording device
// (the call's own cost) and the OpenGL device (translation and Mesa's work).
#include "d3d8/GLDevice.h"
#include "d3d8/RecordingDevice.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <string>

namespace {

struct Vertex {
    float x, y, z, rhw;
    DWORD color;
};
constexpr DWORD kFVF = D3DFVF_XYZRHW | D3DFVF_DIFFUSE;

IDirect3DDevice8* MakeDevice(bool gl)
{
    if (gl) return CreateGLDevice(256, 256);
    IDirect3D8* d3d = CreateRecordingDirect3D8(D3D8RecordingConfig::Default());
    D3DPRESENT_PARAMETERS params;
    params.BackBufferWidth = 256;
    params.BackBufferHeight = 256;
    params.BackBufferFormat = D3DFMT_X8R8G8B8;
    IDirect3DDevice8* device = nullptr;
    d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, 0, &params, &device);
    d3d->Release();
    return device;
}

// Small batches (two triangles from a managed vertex buffer), one render
// state change before each draw.
void DrawCalls(benchmark::State& state, bool gl)
{
    IDirect3DDevice8* device = MakeDevice(gl);
    if (!device) {
        state.SkipWithError("no device");
        return;
    }
    IDirect3DVertexBuffer8* buffer = nullptr;
    device->CreateVertexBuffer(4 * sizeof(Vertex), 0, kFVF, D3DPOOL_MANAGED, &buffer);
    BYTE* data = nullptr;
    buffer->Lock(0, 0, &data, 0);
    const Vertex quad[4] = {{10, 10, 0.5f, 1, 0xFFFF0000u}, {20, 10, 0.5f, 1, 0xFF00FF00u},
                            {10, 20, 0.5f, 1, 0xFF0000FFu}, {20, 20, 0.5f, 1, 0xFFFFFFFFu}};
    std::memcpy(data, quad, sizeof quad);
    buffer->Unlock();
    device->SetRenderState(D3DRS_LIGHTING, 0);
    device->SetVertexShader(kFVF);
    device->SetStreamSource(0, buffer, sizeof(Vertex));
    D3D8CallLog* log = D3D8RecordingAccess::Log(device);
    device->BeginScene();
    int64_t draws = 0;
    for (auto _ : state) {
        device->SetRenderState(D3DRS_ALPHABLENDENABLE, DWORD(draws & 1));
        device->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2);
        if (++draws % 1024 == 0) {
            device->EndScene();  // the OpenGL device flushes here
            device->BeginScene();
            if (log) log->Clear();
        }
    }
    device->EndScene();
    state.SetItemsProcessed(draws);
    device->SetStreamSource(0, nullptr, 0);
    buffer->Release();
    device->Release();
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
    device->CreateTexture(512, 512, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture);
    struct TexVertex {
        float x, y, z, rhw, u, v;
    };
    const TexVertex quad[4] = {{0, 0, 0.5f, 1, 0, 0}, {4, 0, 0.5f, 1, 1, 0}, {0, 4, 0.5f, 1, 0, 1},
                               {4, 4, 0.5f, 1, 1, 1}};
    device->SetRenderState(D3DRS_LIGHTING, 0);
    device->SetVertexShader(D3DFVF_XYZRHW | D3DFVF_TEX1);
    device->SetTexture(0, texture);
    D3D8CallLog* log = D3D8RecordingAccess::Log(device);
    uint8_t value = 0;
    for (auto _ : state) {
        D3DLOCKED_RECT locked;
        texture->LockRect(0, &locked, nullptr, 0);
        std::memset(locked.pBits, value++, size_t(locked.Pitch) * 512);
        texture->UnlockRect(0);
        device->BeginScene();
        device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(TexVertex));
        device->EndScene();
        if (log) log->Clear();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * 512 * 512 * 4);
    device->SetTexture(0, nullptr);
    texture->Release();
    device->Release();
}

} // namespace

BENCHMARK_CAPTURE(DrawCalls, recording, false);
BENCHMARK_CAPTURE(DrawCalls, opengl, true);
BENCHMARK_CAPTURE(TextureUpload, recording, false);
BENCHMARK_CAPTURE(TextureUpload, opengl, true);
