// HvRenderDevice, in the least form the render-state machinery needs: the one
// drawing device, published through a global pointer, with its render-state
// cache and the getters in front of it, the state setters that its back ends
// implement, and the surface services the texture states use.
//
// GetState0 to GetState12 forward their keys unchanged to the cache's lists 0
// to 12 and answer the shared state; ReleaseState takes a state out of the
// cache. The setters receive engine values; the Direct3D 8 device sends them
// through its back ends (HvD3D8RenderStates, HvD3D8Fog, the texture stages).
#pragma once

#include "render/HvRenderStateCache.h"

#include <cstdint>
#include <memory>

class HvSurface;
class HvSurfaceMgr;

class HvRenderDevice {
public:
    HvRenderDevice();
    virtual ~HvRenderDevice();
    HvRenderDevice(const HvRenderDevice&) = delete;
    HvRenderDevice& operator=(const HvRenderDevice&) = delete;

    // The published device, or null; the device clears it when it goes.
    static HvRenderDevice* Get();
    static void Publish(HvRenderDevice* device);

    HvRenderStateCache& StateCache() { return *cache_; }
    // Destroys the cache's unheld states now, while the surfaces they name
    // still exist, and starts an empty cache; a device's destruction does it
    // too, but a derived device that owns the surface manager calls it first.
    void ShutdownStateCache();

    HvBlendState* GetState0(uint32_t mode, uint32_t source, uint32_t destination);
    HvAlphaTestState* GetState1(uint32_t mode, uint32_t function, uint8_t reference);
    HvFirstTextureState* GetState2(HvSurface* surface, uint32_t addressing, uint32_t filter, uint32_t transform);
    HvSecondTextureState* GetState3(HvSurface* surface, uint32_t addressing, uint32_t filter, uint32_t transform);
    HvFogState* GetState4(uint32_t mode, uint32_t red, uint32_t green, uint32_t blue, float start, float end,
                          float density);
    HvFillModeState* GetState5(uint32_t fillMode);
    HvCullState* GetState6(uint32_t cullMode);
    HvMaterialState* GetState7(const HvMaterial& material);
    HvTextureLayersState* GetState8(uint32_t count, HvSurface* const* surfaces, const uint32_t* modes,
                                    const uint32_t* addressing, const uint32_t* filters, const uint32_t* transforms);
    HvBaseTextureState* GetState9(HvSurface* surface, uint32_t w0, uint32_t w1, uint32_t w2);
    HvTintState* GetState10(uint32_t mode, const HvColor& color, float scale);
    HvDepthState* GetState11(uint32_t depthTest, uint32_t function, uint32_t depthWrite, uint32_t biasMode,
                             uint32_t bias);
    HvEnvironmentTextureState* GetState12(HvSurface* surface, uint32_t w0, uint32_t w1, uint32_t w2);
    void ReleaseState(HvRenderState* state);

    virtual void SetBlendState(uint32_t mode, uint32_t source, uint32_t destination) = 0;
    virtual void SetAlphaTestState(uint32_t mode, uint32_t function, uint8_t reference) = 0;
    virtual void SetFirstTextureState(HvSurface* surface, uint32_t addressing, uint32_t filter,
                                      uint32_t transform) = 0;
    virtual void SetSecondTextureState(HvSurface* surface, uint32_t addressing, uint32_t filter,
                                       uint32_t transform) = 0;
    virtual void SetFillModeState(uint32_t fillMode) = 0;
    virtual void SetCullState(uint32_t cullMode) = 0;
    virtual void SetFogState(uint32_t mode, uint32_t red, uint32_t green, uint32_t blue, float start, float end,
                             float density) = 0;
    virtual void SetMaterialState(const HvMaterial& material) = 0;
    // Null when the state has no layers.
    virtual void SetTextureLayersState(const HvTextureLayersState* layers) = 0;
    virtual void SetBaseTextureState(HvSurface* surface, uint32_t addressing, uint32_t filter) = 0;
    virtual void SetTintState(uint32_t mode, const HvColor& color, float scale) = 0;
    virtual void SetDepthState(uint32_t depthTest, uint32_t function, uint32_t depthWrite, uint32_t biasMode,
                               uint32_t bias) = 0;
    virtual void SetEnvironmentTextureState(HvSurface* surface, uint32_t addressing, uint32_t filter) = 0;

    virtual HvSurfaceMgr* GetSurfaceMgr() = 0;
    // Makes a surface resident for drawing; true at once for null.
    virtual bool PrepareSurface(HvSurface* surface) = 0;

    // The performance class that texture loading books memory to.
    uint32_t currentPerformanceType = 0;

private:
    std::unique_ptr<HvRenderStateCache> cache_;
};
