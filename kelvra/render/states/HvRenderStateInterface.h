// The device's two state back-end interfaces: HvRenderStateInterface for
// blending, alpha test, edge antialiasing, dither, fill, cull, shading, depth
// and the lighting material, and HvFogInterface for fog. They take the
// engine's small enumerations; each graphics back end translates them
// (HvD3D8RenderStates and HvD3D8Fog for Direct3D 8).
#pragma once

#include <cstdint>

struct HvMaterial;

class HvRenderStateInterface {
public:
    virtual ~HvRenderStateInterface() = default;
    virtual void SetBlend(uint32_t mode, uint32_t source, uint32_t destination) = 0;
    virtual void SetAlphaTest(uint32_t mode, uint32_t function, uint8_t reference) = 0;
    virtual void SetEdgeAntialias(uint32_t mode) = 0;
    virtual void SetDither(uint32_t mode) = 0;
    virtual void SetFillMode(uint32_t mode) = 0;
    virtual void SetCullMode(uint32_t mode) = 0;
    virtual void SetShadeMode(uint32_t mode) = 0;
    virtual void SetDepth(uint32_t depthTest, uint32_t function, uint32_t depthWrite, uint32_t biasMode,
                          uint32_t bias) = 0;
    virtual void SetMaterial(const HvMaterial& material) = 0;
};

// Fog modes 0 to 5; 6, the start value, is none of them, so that nothing is
// set until a mode is. Colour components are 0 to 255.
class HvFogInterface {
public:
    virtual ~HvFogInterface() = default;
    virtual void SetFog(uint32_t mode, uint32_t red, uint32_t green, uint32_t blue, float start, float end,
                        float density) = 0;
    virtual void SetFogMode(uint32_t mode) = 0;
    virtual void SetFogRed(uint32_t value) = 0;
    virtual void SetFogGreen(uint32_t value) = 0;
    virtual void SetFogBlue(uint32_t value) = 0;
    virtual void SetFogDensity(float density) = 0;
    virtual bool SupportsRangeFog() const = 0;
    // The camera's near and far distances, handed over with every camera frame.
    void SetRange(float nearZ, float farZ)
    {
        rangeNear = nearZ;
        rangeFar = farZ;
    }

    uint32_t mode = 6;
    uint32_t red = 0, green = 0, blue = 0;
    float density = 1.0f;
    float start = 0.0f;
    float end = 1.0f;
    float rangeNear = 0.0f;
    float rangeFar = 0.0f;
};
