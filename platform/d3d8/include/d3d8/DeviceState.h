// D3D8DeviceState: the one shadow of a Direct3D 8 device's state, shared by
// every back end (the recording device keeps it and logs; a drawing back end
// keeps it and translates what changed).
//
// It holds what the device methods set and answer: render states, texture-
// stage states per stage, transforms, viewport, material, lights and their
// enables, clip planes, bound textures, stream sources, the index buffer, the
// vertex shader (a fixed-function FVF code), palettes and the current palette,
// the gamma ramp, and whether a scene is open. Reset() puts back the values a
// device has after CreateDevice and Reset, as D3D8 gives them.
//
// The shadow checks the arguments as D3D8 does (state numbers in range, stage
// below 8, palette numbers below the limit) and answers D3DERR_INVALIDCALL
// otherwise, so every back end refuses the same calls. It holds no references:
// the device that owns it keeps the bound objects alive.
#pragma once

#include "d3d8/d3d8.h"

#include <array>
#include <map>
#include <vector>

class D3D8DeviceState {
public:
    static constexpr UINT kMaxPalettes = 16384;
    static constexpr UINT kMaxStreams = 16;
    static constexpr UINT kMaxClipPlanes = 6;

    D3D8DeviceState();

    // The state after device creation; autoDepth says whether the device has an
    // automatic depth buffer (D3DRS_ZENABLE starts TRUE then).
    void Reset(bool autoDepth);

    HRESULT SetRenderState(D3DRENDERSTATETYPE state, DWORD value);
    HRESULT GetRenderState(D3DRENDERSTATETYPE state, DWORD* value) const;
    DWORD RenderState(D3DRENDERSTATETYPE state) const { return renderStates_[state & 0xFF]; }

    HRESULT SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value);
    HRESULT GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD* value) const;

    HRESULT SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix);
    HRESULT GetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* matrix) const;

    HRESULT SetViewport(const D3DVIEWPORT8* viewport);
    HRESULT GetViewport(D3DVIEWPORT8* viewport) const;
    HRESULT SetMaterial(const D3DMATERIAL8* material);
    HRESULT GetMaterial(D3DMATERIAL8* material) const;
    HRESULT SetLight(DWORD index, const D3DLIGHT8* light);
    HRESULT GetLight(DWORD index, D3DLIGHT8* light) const;
    // Enabling a light that was never set sets the default light first.
    HRESULT LightEnable(DWORD index, BOOL enable);
    HRESULT GetLightEnable(DWORD index, BOOL* enable) const;
    HRESULT SetClipPlane(DWORD index, const float* plane);
    HRESULT GetClipPlane(DWORD index, float* plane) const;

    HRESULT SetTexture(DWORD stage, IDirect3DBaseTexture8* texture);
    IDirect3DBaseTexture8* Texture(DWORD stage) const { return stage < kD3DMaxTextureStages ? textures_[stage] : nullptr; }
    HRESULT SetStreamSource(UINT stream, IDirect3DVertexBuffer8* buffer, UINT stride);
    IDirect3DVertexBuffer8* StreamSource(UINT stream, UINT* stride) const;
    void SetIndices(IDirect3DIndexBuffer8* buffer, UINT baseVertex)
    {
        indices_ = buffer;
        baseVertex_ = baseVertex;
    }
    IDirect3DIndexBuffer8* Indices(UINT* baseVertex) const
    {
        if (baseVertex) *baseVertex = baseVertex_;
        return indices_;
    }
    void SetVertexShader(DWORD handle) { vertexShader_ = handle; }
    DWORD VertexShader() const { return vertexShader_; }

    HRESULT SetPaletteEntries(UINT number, const PALETTEENTRY* entries);
    HRESULT GetPaletteEntries(UINT number, PALETTEENTRY* entries) const;
    // A palette number that was never filled is refused.
    HRESULT SetCurrentTexturePalette(UINT number);
    UINT CurrentTexturePalette() const { return currentPalette_; }

    void SetGammaRamp(const D3DGAMMARAMP& ramp) { gamma_ = ramp; }
    const D3DGAMMARAMP& GammaRamp() const { return gamma_; }

    // BeginScene inside a scene and EndScene outside one are refused.
    HRESULT BeginScene();
    HRESULT EndScene();
    bool InScene() const { return inScene_; }

    // Drops every reference-free pointer to an object that is going away.
    void Forget(const void* object);

private:
    std::array<DWORD, kD3DRenderStateCount> renderStates_{};
    std::array<std::array<DWORD, kD3DTextureStageStateCount>, kD3DMaxTextureStages> stageStates_{};
    std::map<uint32_t, D3DMATRIX> transforms_;
    D3DVIEWPORT8 viewport_;
    D3DMATERIAL8 material_;
    std::map<DWORD, D3DLIGHT8> lights_;
    std::map<DWORD, bool> lightEnabled_;
    std::array<std::array<float, 4>, kMaxClipPlanes> clipPlanes_{};
    std::array<IDirect3DBaseTexture8*, kD3DMaxTextureStages> textures_{};
    std::array<IDirect3DVertexBuffer8*, kMaxStreams> streams_{};
    std::array<UINT, kMaxStreams> strides_{};
    IDirect3DIndexBuffer8* indices_ = nullptr;
    UINT baseVertex_ = 0;
    DWORD vertexShader_ = 0;
    std::map<UINT, std::vector<PALETTEENTRY>> palettes_;
    UINT currentPalette_ = 0xFFFF;
    D3DGAMMARAMP gamma_;
    bool inScene_ = false;
};

// Float render states travel as their bits.
DWORD D3DFloatBits(float value);
float D3DBitsFloat(DWORD bits);
