// HvD3D8RenderStates and HvD3D8Fog: the Direct3D 8 back ends of the render
// and fog states. They turn the engine's enumerations into D3DRS_ values:
//   blend factors 0 zero, 1 one, 2 source alpha, 3 inverse source alpha,
//     4 source colour, 5 inverse source colour, 6 destination colour,
//     7 inverse destination colour, 8 both source alpha, 9 both inverse;
//   compare functions 0 to 7 are D3DCMP_NEVER to D3DCMP_ALWAYS (value + 1);
//   fill 0 point, 1 wireframe, 2 solid; cull 0 none, 1 clockwise, 2 counter;
//   shade 0 flat, 1 Gouraud; in blend and alpha test 0 is on and 1 off.
// Most setters remember what they last sent and skip an unchanged value (a
// value outside the table is remembered and sends nothing); blend, alpha test
// and material always send. Init puts the remembered values at out-of-range
// sentinels, so after device creation and every reset the first request of
// each kind reaches Direct3D. Neither object holds a COM reference.
#pragma once

#include "render/states/HvRenderStateInterface.h"

#include "d3d8/d3d8.h"

#include <cstdint>

class HvD3D8RenderStates : public HvRenderStateInterface {
public:
    virtual void Init(IDirect3D8* d3d, IDirect3DDevice8* device);
    void SetBlend(uint32_t mode, uint32_t source, uint32_t destination) override;
    void SetAlphaTest(uint32_t mode, uint32_t function, uint8_t reference) override;
    void SetEdgeAntialias(uint32_t mode) override;
    void SetDither(uint32_t mode) override;
    void SetFillMode(uint32_t mode) override;
    void SetCullMode(uint32_t mode) override;
    void SetShadeMode(uint32_t mode) override;
    void SetDepth(uint32_t depthTest, uint32_t function, uint32_t depthWrite, uint32_t biasMode,
                  uint32_t bias) override;
    void SetMaterial(const HvMaterial& material) override;

    uint32_t blendMode = 2, blendSource = 10, blendDestination = 10;
    uint32_t alphaMode = 2, alphaFunction = 8;
    uint8_t alphaReference = 0;
    uint32_t edgeAntialias = 2, dither = 2, fillMode = 3, cullMode = 3, shadeMode = 2;
    uint32_t depthTest = 2, depthFunction = 8, depthWrite = 2, biasMode = 2, bias = 0;
    IDirect3D8* d3d = nullptr;
    IDirect3DDevice8* device = nullptr;

private:
    void Send(D3DRENDERSTATETYPE state, DWORD value);
};

class HvD3D8Fog : public HvFogInterface {
public:
    // Stored by the render device after it creates the object and after every reset.
    void SetDevice(IDirect3D8* newD3d, IDirect3DDevice8* newDevice, const D3DCAPS8* newCaps)
    {
        d3d = newD3d;
        device = newDevice;
        caps = newCaps;
    }
    void SetFog(uint32_t mode, uint32_t red, uint32_t green, uint32_t blue, float start, float end,
                float density) override;
    void SetFogMode(uint32_t mode) override;
    void SetFogRed(uint32_t value) override;
    void SetFogGreen(uint32_t value) override;
    void SetFogBlue(uint32_t value) override;
    void SetFogDensity(float density) override;
    bool SupportsRangeFog() const override;

    // 255 in the top byte, then the stored red, green and blue, each clamped
    // to 255 so that no component spills into the next byte.
    DWORD PackedColor() const;

    IDirect3D8* d3d = nullptr;
    IDirect3DDevice8* device = nullptr;
    const D3DCAPS8* caps = nullptr;

private:
    uint32_t CheckedMode(uint32_t requested) const;
    void SendMode();
    void Send(D3DRENDERSTATETYPE state, DWORD value);
};
