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

#include "render/HvColor.h"
#include "render/HvRenderStateCache.h"

#include <cstdint>
#include <memory>

class HvSurface;
class HvSurfaceMgr;
class HvLightMgr;
class HvScreenRect;
struct IDirect3DDevice8;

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
    // Drops a surface (null accepted) from the resident set of the texture
    // memory; the surface manager calls it before deleting a surface.
    virtual void ForgetSurface(HvSurface*) {}

    // --- frame and statistics ---
    static constexpr uint32_t kStatisticCount = 21;
    static constexpr uint32_t kCategoryCount = 4;
    static constexpr uint32_t kPageCount = 8;

    virtual bool BeginFrame();
    virtual bool BeginScene() { return true; }
    virtual bool EndScene() { return true; }
    // Draws the statistics pages when they are visible and then starts the
    // drawing counters again; while hidden the counters keep adding up.
    virtual bool EndFrame(const void* rect, bool toRect);
    virtual void DrawStatistics() {}
    // Page k (0 to 7) on or off; the mask maps flags 5 and 6 to 64 and 32.
    void ToggleStatisticsPage(uint32_t page);
    virtual float GetGamma() const { return gamma_; }

    void AddTextureMemory(uint32_t category, uint32_t bytes);
    void SubtractTextureMemory(uint32_t category, uint32_t bytes);
    uint32_t GetTextureMemory(uint32_t category) const;
    void AddCounter(uint32_t category, uint32_t bytes);
    void SubtractCounter(uint32_t category, uint32_t bytes);
    // Adds to a drawing counter's total and to its value for the current
    // geometry category.
    void AddStatistic(uint32_t statistic, uint32_t amount);

    // Fill and fog requests; once forced, the ordinary ones are ignored for
    // the life of the device.
    void SetFillMode(uint32_t mode);
    void ForceFillMode(uint32_t mode);
    void SetFog(uint32_t mode, uint32_t red, uint32_t green, uint32_t blue, float start, float end, float density);
    void ForceFog(uint32_t mode, uint32_t red, uint32_t green, uint32_t blue, float start, float end, float density);

    bool fillLocked = false;
    bool fogLocked = false;
    bool ready = false;
    bool resetOnResize = false;
    bool clearColorBuffer = true;
    uint32_t clearColor = 0;
    bool showFrameRate = true;
    uint32_t frameCount = 0;
    bool statisticsVisible = false;
    bool pageFlags[kPageCount] = {};
    uint32_t pageMask = 0;
    uint32_t totals[kStatisticCount] = {};
    uint32_t byCategory[kStatisticCount][kCategoryCount] = {};
    uint32_t currentCategory = 0;
    bool detailedStatistics = false;
    bool hideRatioLines = true;
    uint32_t textureMemory[kCategoryCount] = {};
    uint32_t geometryMemory[kCategoryCount] = {};
    bool compressTextures = true;
    HvColor ambientColor{0, 0, 0, 1};

    // The performance class that texture loading books memory to.
    uint32_t currentPerformanceType = 0;

    // --- camera frame, transforms, lights and batch flush ---
    // The least the camera, the light manager and the merged mesh batches
    // call. contextDevice is the device context's Direct3D device: whoever
    // creates the Direct3D device sets it (the Direct3D 8 device, or a test);
    // while it is null the transforms and the viewport are only stored.
    struct CameraFrame {
        const float* position = nullptr; // owned by the camera
        const float* lookAt = nullptr;
        const float* forward = nullptr;
        const float* up = nullptr;
        float left = 0, right = 0, top = 0, bottom = 0, nearZ = 0, farZ = 0;
        float viewport[4] = {}; // left, right, top, bottom
        uint32_t viewportX = 0, viewportY = 0, viewportWidth = 0, viewportHeight = 0;
    };
    // The owned light manager, made on first use.
    HvLightMgr& LightManager();
    // Stores the frame and sets the hardware viewport to the whole parts of
    // the rectangle's left, top, width and height, depth 0 to 1.
    virtual void SetCameraFrame(const float* position, const float* lookAt, const float* forward, const float* up,
                                float left, float right, float top, float bottom, float nearZ, float farZ,
                                const HvScreenRect& viewport);
    void SetViewMatrix(const float* matrix);
    void SetProjectionMatrix(const float* matrix);
    void SetWorldMatrix(const float* matrix);
    // The state flush before a draw the caller issues itself; here it books
    // the category the draw's statistics go to.
    virtual void PrepareBatch(uint32_t count, const void* object, int32_t lightingMode, uint32_t category);

    IDirect3DDevice8* contextDevice = nullptr;
    CameraFrame cameraFrame;
    float contextCameraMatrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

protected:
    float gamma_ = 0.5f;

private:
    std::unique_ptr<HvRenderStateCache> cache_;
    std::unique_ptr<HvLightMgr> lightManager_; // camera and lights block
};
