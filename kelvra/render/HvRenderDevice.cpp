#include "render/HvRenderDevice.h"

#include <cstring>

namespace {

HvRenderDevice* gDevice = nullptr;

} // namespace

HvRenderDevice::HvRenderDevice() : cache_(std::make_unique<HvRenderStateCache>()) {}

HvRenderDevice::~HvRenderDevice()
{
    if (gDevice == this) gDevice = nullptr;
}

void HvRenderDevice::ShutdownStateCache()
{
    cache_ = std::make_unique<HvRenderStateCache>();
}

HvRenderDevice* HvRenderDevice::Get()
{
    return gDevice;
}

void HvRenderDevice::Publish(HvRenderDevice* device)
{
    gDevice = device;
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
        std::memset(totals, 0, sizeof totals);
        std::memset(byCategory, 0, sizeof byCategory);
    }
    return true;
}

void HvRenderDevice::ToggleStatisticsPage(uint32_t page)
{
    if (page >= kPageCount) return;
    pageFlags[page] = !pageFlags[page];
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
    if (category < kCategoryCount) textureMemory[category] -= bytes;
}

uint32_t HvRenderDevice::GetTextureMemory(uint32_t category) const
{
    return category < kCategoryCount ? textureMemory[category] : 0;
}

void HvRenderDevice::AddCounter(uint32_t category, uint32_t bytes)
{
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
    if (currentCategory < kCategoryCount) byCategory[statistic][currentCategory] += amount;
}

void HvRenderDevice::SetFillMode(uint32_t mode)
{
    if (!fillLocked) SetFillModeState(mode);
}

void HvRenderDevice::ForceFillMode(uint32_t mode)
{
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
