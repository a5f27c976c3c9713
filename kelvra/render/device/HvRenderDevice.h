// HvRenderDevice: the engine's one drawing interface, published through a
// global pointer. The base keeps the frame statistics, the statistics-page
// switches, the ambient colour and the device flags, and owns the objects
// that every back end shares: the device context, the primitive submitter,
// the light manager, the model cache and the render-state cache, and (made by
// the graphics device's Initialize) the surface manager, the state, texture
// layer and fog back ends. It destroys them in the order: context, light
// manager, model cache, submitter, state back end, render-state cache,
// texture layer back end, fog back end, surface manager.
//
// GetState0 to GetState12 forward their keys unchanged to the cache's lists 0
// to 12 and answer the shared state; ReleaseState takes a state out of the
// cache. The state setters pass engine values on to the back ends unchanged;
// the texture setters record the inputs of the next batch in the texture
// layer combiner. A batch draw books its counts, flushes the states into
// texture stages (PrepareBatch) and has the submitter draw.
//
// The graphics operations (Initialize to DrawStatistics) answer false, 0 or
// nothing in the base; the graphics device gives them their behaviour.
#pragma once

#include "render/device/HvColor.h"
#include "render/device/HvDeviceContext.h"
#include "render/device/HvPrimitiveSubmitter.h"
#include "render/states/HvRenderStateCache.h"

#include "win/Win.h"

#include <cstdint>
#include <memory>
#include <string>

class HvSurface;
class HvSurfaceMgr;
class HvLightMgr;
class HvModelCache;
class HvRenderStateInterface;
class HvFogInterface;
class HvTextureCombiner;

class HvRenderDevice {
public:
    HvRenderDevice();
    virtual ~HvRenderDevice();
    HvRenderDevice(const HvRenderDevice&) = delete;
    HvRenderDevice& operator=(const HvRenderDevice&) = delete;

    // The published device, or null; the device clears it when it goes.
    static HvRenderDevice* Get();
    static void Publish(HvRenderDevice* device);

    // Default-pool release before a device reset. The classes that keep
    // Direct3D objects in the default pool and sit above the device (geometry
    // nodes, mesh parts, the primitive lists) hand in their class-wide release
    // here when they make their first default-pool object, so the device
    // needs none of their headers; a hook handed in twice is kept once.
    // RunReleaseHooks calls them in the order they came.
    using ReleaseHook = void (*)();
    static void AddReleaseHook(ReleaseHook hook);
    static void RunReleaseHooks();

    // States lent to a direct drawer. The UI leaves its states on the device
    // across a frame's surfaces and hands in how to put back what the device
    // held before; whatever draws through the state caches (which remember
    // those earlier values) or sets states of its own calls ReclaimStates
    // first, so the device holds again what the caches think it holds. One
    // lender at a time; ReclaimStates with none lent does nothing.
    using PutBackHook = void (*)();
    static void LendStates(PutBackHook putBack);
    static void ReclaimStates();
    static bool StatesLent();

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

    virtual void SetBlendState(uint32_t mode, uint32_t source, uint32_t destination);
    virtual void SetAlphaTestState(uint32_t mode, uint32_t function, uint8_t reference);
    virtual void SetFirstTextureState(HvSurface* surface, uint32_t addressing, uint32_t filter,
                                      uint32_t transform);
    virtual void SetSecondTextureState(HvSurface* surface, uint32_t addressing, uint32_t filter,
                                       uint32_t transform);
    virtual void SetFillModeState(uint32_t fillMode);
    virtual void SetCullState(uint32_t cullMode);
    virtual void SetFogState(uint32_t mode, uint32_t red, uint32_t green, uint32_t blue, float start, float end,
                             float density);
    virtual void SetMaterialState(const HvMaterial& material);
    // Null when the state has no layers.
    virtual void SetTextureLayersState(const HvTextureLayersState* layers);
    virtual void SetBaseTextureState(HvSurface* surface, uint32_t addressing, uint32_t filter);
    virtual void SetTintState(uint32_t mode, const HvColor& color, float scale);
    virtual void SetDepthState(uint32_t depthTest, uint32_t function, uint32_t depthWrite, uint32_t biasMode,
                               uint32_t bias);
    virtual void SetEnvironmentTextureState(HvSurface* surface, uint32_t addressing, uint32_t filter);

    virtual HvSurfaceMgr* GetSurfaceMgr();
    // Makes a surface resident for drawing; true at once for null.
    virtual bool PrepareSurface(HvSurface* surface);
    // Drops a surface (null accepted) from the resident set of the texture
    // memory; the surface manager calls it before deleting a surface.
    virtual void ForgetSurface(HvSurface* surface);

    // --- the graphics device ---
    // Flag bits of Initialize: 1 full screen, 16 a stencil buffer (and the
    // overdraw view).
    virtual bool Initialize(HWND, uint32_t) { return false; }
    virtual bool Shutdown() { return true; }
    virtual int32_t GetWidth() const { return 0; }
    virtual int32_t GetHeight() const { return 0; }
    virtual int32_t GetColorBits() const { return 16; }
    virtual int32_t GetDepthBits() const { return 16; }
    virtual bool IsVSync() const { return false; }
    virtual bool SetSuspended(bool suspended)
    {
        ready = !suspended;
        return true;
    }
    virtual bool IsWindowed() const { return true; }
    virtual bool Clear(int32_t) { return true; }
    virtual bool ClearDepth(int32_t) { return true; }
    virtual bool SetGamma(float value)
    {
        gamma_ = value;
        return true;
    }
    virtual bool SupportsFullScreenGamma() const { return false; }
    // Sets *handled (false on entry) and *result when the device answers
    // the message itself.
    virtual bool HandleWindowMessage(bool* handled, LRESULT* result, HWND window, UINT message, WPARAM wParam,
                                     LPARAM lParam);
    // 1 for a 32-bit back buffer, 2 for a 16-bit one.
    virtual int32_t GetBackBufferKind() const { return 2; }
    virtual bool SupportsRangeFog() const;
    virtual void SetAmbientColor(const HvColor& color) { ambientColor = color; }
    virtual bool SupportsDXT1() const { return false; }
    virtual bool SupportsDXT2() const { return false; }
    virtual bool SupportsDXT3() const { return false; }
    virtual bool SupportsDXT4() const { return false; }
    virtual bool SupportsDXT5() const { return false; }
    virtual bool SupportsPointSprites() const { return false; }
    // Text at pixel (x, y) of the back buffer through the installed text
    // output (HvTextOutput), at the font's own size; nothing without one.
    virtual void DrawText(int32_t x, int32_t y, const HvColor& colour, const std::u16string& text);
    // The caller releases what these answer; null when there is none.
    virtual IDirect3DSurface8* GetBackBuffer() { return nullptr; }
    virtual IDirect3DSurface8* GetDepthStencilSurface() { return nullptr; }
    virtual void SetRenderTarget(IDirect3DSurface8*, IDirect3DSurface8*) {}
    virtual IDirect3DSurface8* CreateRenderTarget(uint32_t, uint32_t) { return nullptr; }
    virtual IDirect3DSurface8* CreateDepthSurface(uint32_t, uint32_t) { return nullptr; }
    virtual void PrepareStencil() {}

    // --- camera frame and transforms ---
    // Stores the frame in the context, sets the hardware viewport from the
    // rectangle (each edge cut toward zero, depth 0 to 1) and hands nearZ and
    // farZ to the fog back end.
    void SetCameraFrame(const float* position, const float* lookAt, const float* forward, const float* up,
                        float left, float right, float top, float bottom, float nearZ, float farZ,
                        const HvScreenRect& viewport);
    void GetCameraFrame(const float*& position, const float*& lookAt, const float*& forward, const float*& up,
                        float& left, float& right, float& top, float& bottom, float& nearZ, float& farZ,
                        HvScreenRect& viewport) const;
    // The ten camera words (four vectors, six numbers) and the rectangle.
    void GetContextParams(const float* vectors[4], float numbers[6], float rect[4]) const;
    void SetViewMatrix(D3DMATRIX matrix);
    void SetProjectionMatrix(D3DMATRIX matrix);
    void SetWorldMatrix(const D3DMATRIX& matrix);
    void GetFog(uint32_t& mode, uint32_t& red, uint32_t& green, uint32_t& blue, float& start, float& end,
                float& density) const;

    // --- batches ---
    // The state flush before a draw the caller issues itself; count and
    // object are not used.
    void PrepareBatch(uint32_t count, const void* object, uint32_t lightingMode, uint32_t category);
    // The effects' name of the same flush: (count, record, lighting mode,
    // performance type), the type also taken as the batch category.
    void PrepareTextureStages(uint32_t count, const uint32_t record[4], uint32_t lightingMode,
                              uint32_t performanceType);
    // Draws a prepared batch once per texture pass: draw() issues the draw
    // call; each pass after the first is bound and laid over the earlier
    // ones by the combiner, and the blend state in effect is sent again once
    // the batch is done, as the passes changed the frame-buffer blending.
    template <typename Draw> void DrawPasses(Draw&& draw)
    {
        draw();
        if (!NextPass()) return;
        do draw();
        while (NextPass());
        RestoreBlending();
    }
    bool NextPass();
    void RestoreBlending();
    // Indexed triangle list from the mesh's buffers (triangles: counter 9).
    void DrawBatch1(const HvPrimitiveMesh& mesh, uint32_t category);
    // Non-indexed triangle lists of 24-byte vertices; the triangle count is
    // booked as primitives and as vertices (counter 11, and 9).
    void DrawBatch2(const HvPrimitiveMesh& mesh, uint32_t category);
    void DrawBatch3(const HvPrimitiveMesh& mesh, uint32_t category);
    // Indexed triangle list of a mesh with its own buffers, vertex blending
    // off (counter 12).
    void DrawBatch4(const HvPrimitiveMesh& mesh, uint32_t category);
    // Line list of 24-byte vertices (counter 13).
    void DrawBatch5(const HvPrimitiveMesh& mesh, uint32_t category);

    // --- owned objects ---
    HvDeviceContext* Context() const { return context_.get(); }
    HvPrimitiveSubmitter* Submitter() const { return submitter_.get(); }
    HvLightMgr* LightMgr() const { return lightMgr_.get(); }
    HvModelCache* ModelCache() const { return modelCache_.get(); }
    HvRenderStateInterface* StateBackEnd() const { return stateBackEnd_.get(); }
    HvTextureCombiner* Combiner() const { return combiner_.get(); }
    HvFogInterface* FogBackEnd() const { return fogBackEnd_.get(); }

    // --- frame and statistics ---
    static constexpr uint32_t kStatisticCount = 21;
    static constexpr uint32_t kCategoryCount = 4;
    static constexpr uint32_t kPageCount = 8;
    // Counters of HvRenderStatistic that the device adds to.
    enum : uint32_t {
        kDrawCalls = 4,
        kVertices = 5,
        kIndexedTriangles = 9,
        kColoredTriangles = 11,
        kTwoStreamTriangles = 12,
        kLines = 13,
    };

    virtual bool BeginFrame();
    virtual bool BeginScene() { return true; }
    virtual bool EndScene() { return true; }
    // Draws the statistics pages when they are visible and then starts the
    // drawing counters again; while hidden the counters keep adding up.
    virtual bool EndFrame(const HvScreenRect* viewport, bool viewportOnly);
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
    // geometry category (or the one given).
    void AddStatistic(uint32_t statistic, uint32_t amount);
    void AddStatisticTo(uint32_t statistic, uint32_t category, uint32_t amount);
    // The 21 totals and their per-category values to 0.
    void ResetStatistics();

    // Fill and fog requests; once forced, the ordinary ones are ignored for
    // the life of the device.
    void SetFillMode(uint32_t mode);
    void ForceFillMode(uint32_t mode);
    void SetFog(uint32_t mode, uint32_t red, uint32_t green, uint32_t blue, float start, float end, float density);
    void ForceFog(uint32_t mode, uint32_t red, uint32_t green, uint32_t blue, float start, float end, float density);

    bool fillLocked = false;
    bool fogLocked = false;
    // While set, depth requests are ignored.
    bool depthLocked = false;
    bool deviceCreated = false;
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
    // The statistics pages' detail switch: while on, their finer lines show
    // only when over budget.
    bool hideRatioLines = true;
    // The geometry pages judge by the menu budgets (set by the display
    // manager outside the playing states).
    bool menuBudget = false;
    uint32_t textureMemory[kCategoryCount] = {};
    uint32_t geometryMemory[kCategoryCount] = {};
    bool compressTextures = true;
    HvColor ambientColor{0, 0, 0, 1};

    // The performance class that texture loading books memory to.
    uint32_t currentPerformanceType = 0;

protected:
    float gamma_ = 0.5f;

    // Made by the graphics device's Initialize.
    std::unique_ptr<HvSurfaceMgr> surfaceManager_;
    std::unique_ptr<HvRenderStateInterface> stateBackEnd_;
    std::unique_ptr<HvTextureCombiner> combiner_;
    // The blend state last set (mode, source, destination; the default
    // state's until one is), sent again after a batch of several passes.
    uint32_t blend_[3] = {1, 2, 3};
    std::unique_ptr<HvFogInterface> fogBackEnd_;

private:
    // Books a batch's counts and flushes the states with its lighting mode.
    void BeginBatchDraw(const HvPrimitiveMesh& mesh, uint32_t counter, uint32_t primitives, uint32_t vertices,
                        uint32_t category);

    std::unique_ptr<HvDeviceContext> context_;
    std::unique_ptr<HvPrimitiveSubmitter> submitter_;
    // Made by the installed scene parts (HvDeviceSceneParts), which give
    // their own deleters: the types are the scene library's.
    std::shared_ptr<HvLightMgr> lightMgr_;
    std::shared_ptr<HvModelCache> modelCache_;
    std::unique_ptr<HvRenderStateCache> cache_;
};
