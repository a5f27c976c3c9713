/*
 * Keeps the process-wide pointer to the drawing device and the parts of its work that need no
 * particular back end. Requests for render states go straight to the owned cache, while fill and
 * fog requests pass a lock check before they reach the virtual setters a derived device
 * implements. Draw statistics depend on call order: PrepareBatch selects the category,
 * AddStatistic books into it, and EndFrame may draw the counters and clear them. Camera frames are
 * stored here, and viewport and matrices go to contextDevice when there is one.
 */
#include "render/HvRenderDevice.h"

#include <cstring>

#include "d3d8/d3d8.h"
#include "render/HvLightMgr.h"
#include "render/HvRendererStateSets.h"
#include "render/HvScreenRect.h"

namespace {

// Not owning: Publish stores the pointer and whoever created the device destroys it.
HvRenderDevice* gDevice = nullptr;

} // namespace

HvRenderDevice::HvRenderDevice() : cache_(std::make_unique<HvRenderStateCache>()) {}

HvRenderDevice::~HvRenderDevice()
{
    // Only the published device clears the pointer, so destroying a second device leaves the first
    // reachable. This runs before the members are destroyed, so Get() already answers null while
    // the state cache and light manager go.
    if (gDevice == this) gDevice = nullptr;
}

void HvRenderDevice::ShutdownStateCache()
{
    // The new cache is built before the old one is destroyed, so cache_ is never null and the
    // getters keep working after this call. State pointers obtained earlier must not be assumed to
    // be in the new cache.
    cache_ = std::make_unique<HvRenderStateCache>();
}

HvRenderDevice* HvRenderDevice::Get()
{
    return gDevice;
}

void HvRenderDevice::Publish(HvRenderDevice* device)
{
    // Set before Install runs, so Get() already answers the new device there. Publishing null only
    // clears the pointer.
    gDevice = device;
    // The scene nodes reach render-state sets through the renderer's binding
    // from the moment a device exists.
    if (device) HvRendererStateSets::Install();
}

HvBlendState* HvRenderDevice::GetState0(uint32_t mode, uint32_t source, uint32_t destination)
{
    return cache_->GetBlend(mode, source, destination);
}

HvAlphaTestState* HvRenderDevice::GetState1(uint32_t mode, uint32_t function, uint8_t reference)
{
    return cache_->GetAlphaTest(mode, function, reference);
}

HvFirstTextureState* HvRenderDevice::GetState2(HvSurface* surface, uint32_t addressing, uint32_t filter,
                                               uint32_t transform)
{
    return cache_->GetFirstTexture(surface, addressing, filter, transform);
}

HvSecondTextureState* HvRenderDevice::GetState3(HvSurface* surface, uint32_t addressing, uint32_t filter,
                                                uint32_t transform)
{
    return cache_->GetSecondTexture(surface, addressing, filter, transform);
}

HvFogState* HvRenderDevice::GetState4(uint32_t mode, uint32_t red, uint32_t green, uint32_t blue, float start,
                                      float end, float density)
{
    return cache_->GetFog(mode, red, green, blue, start, end, density);
}

HvFillModeState* HvRenderDevice::GetState5(uint32_t fillMode)
{
    return cache_->GetFillMode(fillMode);
}

HvCullState* HvRenderDevice::GetState6(uint32_t cullMode)
{
    return cache_->GetCull(cullMode);
}

HvMaterialState* HvRenderDevice::GetState7(const HvMaterial& material)
{
    return cache_->GetMaterial(material);
}

HvTextureLayersState* HvRenderDevice::GetState8(uint32_t count, HvSurface* const* surfaces, const uint32_t* modes,
                                                const uint32_t* addressing, const uint32_t* filters,
                                                const uint32_t* transforms)
{
    return cache_->GetTextureLayers(count, surfaces, modes, addressing, filters, transforms);
}

HvBaseTextureState* HvRenderDevice::GetState9(HvSurface* surface, uint32_t w0, uint32_t w1, uint32_t w2)
{
    return cache_->GetBaseTexture(surface, w0, w1, w2);
}

HvTintState* HvRenderDevice::GetState10(uint32_t mode, const HvColor& color, float scale)
{
    return cache_->GetTint(mode, color, scale);
}

HvDepthState* HvRenderDevice::GetState11(uint32_t depthTest, uint32_t function, uint32_t depthWrite,
                                         uint32_t biasMode, uint32_t bias)
{
    return cache_->GetDepth(depthTest, function, depthWrite, biasMode, bias);
}

HvEnvironmentTextureState* HvRenderDevice::GetState12(HvSurface* surface, uint32_t w0, uint32_t w1, uint32_t w2)
{
    return cache_->GetEnvironmentTexture(surface, w0, w1, w2);
}

void HvRenderDevice::ReleaseState(HvRenderState* state)
{
    cache_->Remove(state);
}

bool HvRenderDevice::BeginFrame()
{
    ++frameCount;
    return true;
}

bool HvRenderDevice::EndFrame(const void*, bool)
{
    if (statisticsVisible) {
        DrawStatistics();
        // Cleared only after drawing, so the first visible frame shows everything added up while
        // the page was hidden. The memory amounts are running balances and are not cleared here.
        std::memset(totals, 0, sizeof totals);
        std::memset(byCategory, 0, sizeof byCategory);
    }
    return true;
}

void HvRenderDevice::ToggleStatisticsPage(uint32_t page)
{
    if (page >= kPageCount) return;
    pageFlags[page] = !pageFlags[page];
    // The mask is rebuilt from all flags on each toggle, so it can't drift from them. With pages 0
    // and 5 on it is 1 | 64 = 65.
    static constexpr uint32_t kBits[kPageCount] = {1, 2, 4, 8, 16, 64, 32, 128};
    pageMask = 0;
    for (uint32_t k = 0; k < kPageCount; ++k)
        if (pageFlags[k]) pageMask |= kBits[k];
}

void HvRenderDevice::AddTextureMemory(uint32_t category, uint32_t bytes)
{
    if (category < kCategoryCount) textureMemory[category] += bytes;
}

void HvRenderDevice::SubtractTextureMemory(uint32_t category, uint32_t bytes)
{
    // Unsigned arithmetic: callers must take out the same bytes from the same category they
    // booked, or the balance wraps round to a huge value.
    if (category < kCategoryCount) textureMemory[category] -= bytes;
}

uint32_t HvRenderDevice::GetTextureMemory(uint32_t category) const
{
    return category < kCategoryCount ? textureMemory[category] : 0;
}

void HvRenderDevice::AddCounter(uint32_t category, uint32_t bytes)
{
    // Despite the name, this books geometry memory, not one of the drawing counters that
    // AddStatistic feeds.
    if (category < kCategoryCount) geometryMemory[category] += bytes;
}

void HvRenderDevice::SubtractCounter(uint32_t category, uint32_t bytes)
{
    if (category < kCategoryCount) geometryMemory[category] -= bytes;
}

void HvRenderDevice::AddStatistic(uint32_t statistic, uint32_t amount)
{
    if (statistic >= kStatisticCount) return;
    totals[statistic] += amount;
    // With a current category of 4 or more the amount still enters the total, so the categories
    // can sum to less than the total.
    if (currentCategory < kCategoryCount) byCategory[statistic][currentCategory] += amount;
}

void HvRenderDevice::SetFillMode(uint32_t mode)
{
    if (!fillLocked) SetFillModeState(mode);
}

void HvRenderDevice::ForceFillMode(uint32_t mode)
{
    // The lock stops SetFillMode only. This method calls the setter directly, so a later forced
    // mode still takes effect.
    fillLocked = true;
    SetFillModeState(mode);
}

void HvRenderDevice::SetFog(uint32_t mode, uint32_t red, uint32_t green, uint32_t blue, float start, float end,
                            float density)
{
    if (!fogLocked) SetFogState(mode, red, green, blue, start, end, density);
}

void HvRenderDevice::ForceFog(uint32_t mode, uint32_t red, uint32_t green, uint32_t blue, float start, float end,
                              float density)
{
    fogLocked = true;
    SetFogState(mode, red, green, blue, start, end, density);
}

// --- camera frame, transforms, lights and batch flush ---

HvLightMgr& HvRenderDevice::LightManager()
{
    // Made once and kept until the device is destroyed, so the returned reference stays valid that
    // long.
    if (!lightManager_) lightManager_ = std::make_unique<HvLightMgr>();
    return *lightManager_;
}

void HvRenderDevice::SetCameraFrame(const float* position, const float* lookAt, const float* forward,
                                    const float* up, float left, float right, float top, float bottom, float nearZ,
                                    float farZ, const HvScreenRect& viewport)
{
    CameraFrame& f = cameraFrame;
    // The four vectors are kept as pointers, not copied: they must outlive every use of the frame,
    // and later changes to them show through. The edges and the viewport are copied.
    f.position = position;
    f.lookAt = lookAt;
    f.forward = forward;
    f.up = up;
    f.left = left;
    f.right = right;
    f.top = top;
    f.bottom = bottom;
    f.nearZ = nearZ;
    f.farZ = farZ;
    f.viewport[0] = viewport.minX;
    f.viewport[1] = viewport.maxX;
    f.viewport[2] = viewport.minY;
    f.viewport[3] = viewport.maxY;
    // Whole parts, cut toward zero; a negative or non-finite edge gives 0.
    auto whole = [](float v) { return v >= 0.0f && v < 4294967040.0f ? uint32_t(v) : 0u; };
    // Width and height are cut from the difference, not from the cut edges: minX 10.6 and maxX
    // 20.5 give X 10 and width 9. A reversed rectangle gives 0, and the upper bound keeps the
    // float within what uint32_t can hold.
    f.viewportX = whole(viewport.minX);
    f.viewportY = whole(viewport.minY);
    f.viewportWidth = whole(viewport.maxX - viewport.minX);
    f.viewportHeight = whole(viewport.maxY - viewport.minY);
    // A device attached later gets no viewport from the stored frame until the next call.
    if (contextDevice) {
        D3DVIEWPORT8 vp;
        vp.X = f.viewportX;
        vp.Y = f.viewportY;
        vp.Width = f.viewportWidth;
        vp.Height = f.viewportHeight;
        vp.MinZ = 0.0f;
        vp.MaxZ = 1.0f;
        contextDevice->SetViewport(&vp);
    }
}

namespace {

void SetTransform(IDirect3DDevice8* device, D3DTRANSFORMSTATETYPE which, const float* matrix)
{
    // A null device or matrix leaves the device's current transform as it was.
    if (!device || !matrix) return;
    // Copied row by row without transposing, so matrix[12] to matrix[14] land in m[3][0] to
    // m[3][2], where Direct3D keeps the translation.
    D3DMATRIX m;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) m.m[r][c] = matrix[4 * r + c];
    device->SetTransform(which, &m);
}

} // namespace

void HvRenderDevice::SetViewMatrix(const float* matrix) { SetTransform(contextDevice, D3DTS_VIEW, matrix); }

void HvRenderDevice::SetProjectionMatrix(const float* matrix)
{
    SetTransform(contextDevice, D3DTS_PROJECTION, matrix);
}

void HvRenderDevice::SetWorldMatrix(const float* matrix) { SetTransform(contextDevice, D3DTS_WORLD, matrix); }

// The category stays in force until the next batch, so this must come before the AddStatistic
// calls of its draw. It is stored unchecked; AddStatistic does the range check.
void HvRenderDevice::PrepareBatch(uint32_t, const void*, int32_t, uint32_t category) { currentCategory = category; }
