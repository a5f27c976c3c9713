#include "render/HvRenderDevice.h"

#include "RenderTestDevice.h"

#include <gtest/gtest.h>

using rendertest::CountingDevice;

TEST(HvRenderDevice, FreshDeviceAndStatisticsPages)
{
    CountingDevice device;
    EXPECT_FLOAT_EQ(device.GetGamma(), 0.5f);
    EXPECT_FLOAT_EQ(device.ambientColor.alpha, 1.0f);
    device.ToggleStatisticsPage(5); // slot 28: bit 64, which no page reads
    EXPECT_EQ(device.pageMask, 64u);
    device.ToggleStatisticsPage(6); // slot 29: the texture-memory page
    EXPECT_EQ(device.pageMask & 32u, 32u);
    device.ToggleStatisticsPage(6);
    EXPECT_EQ(device.pageMask & 32u, 0u);
    device.BeginFrame();
    device.BeginFrame();
    EXPECT_EQ(device.frameCount, 2u);
}

TEST(HvRenderDevice, MemoryCountersIgnoreOtherCategoriesAndDrawingCountersRestartWhenShown)
{
    CountingDevice device;
    device.AddTextureMemory(2, 100);
    device.AddTextureMemory(4, 100);
    EXPECT_EQ(device.GetTextureMemory(2), 100u);
    EXPECT_EQ(device.GetTextureMemory(4), 0u);
    device.SubtractTextureMemory(2, 40);
    EXPECT_EQ(device.GetTextureMemory(2), 60u);
    device.AddCounter(3, 7);
    EXPECT_EQ(device.geometryMemory[3], 7u);

    device.currentCategory = 1;
    device.AddStatistic(9, 12);
    device.EndFrame(nullptr, false);
    EXPECT_EQ(device.totals[9], 12u); // hidden pages: the counters keep adding up
    EXPECT_EQ(device.byCategory[9][1], 12u);
    device.statisticsVisible = true;
    device.EndFrame(nullptr, false);
    EXPECT_EQ(device.totals[9], 0u);
    EXPECT_EQ(device.byCategory[9][1], 0u);
    EXPECT_EQ(device.GetTextureMemory(2), 60u); // levels, not per-frame counts
}

TEST(HvRenderDevice, ForcedFogAndFillLockOutTheOrdinaryRequests)
{
    CountingDevice device;
    device.SetFog(1, 0, 0, 0, 1, 2, 0);
    device.SetFillMode(1);
    EXPECT_EQ(device.calls, 2u);
    device.ForceFog(1, 0, 0, 0, 1, 2, 0);
    device.ForceFillMode(2);
    EXPECT_EQ(device.calls, 4u);
    device.SetFog(1, 0, 0, 0, 1, 2, 0);
    device.SetFillMode(1);
    EXPECT_EQ(device.calls, 4u);
    device.ForceFog(1, 0, 0, 0, 1, 2, 0); // forcing still applies every time
    EXPECT_EQ(device.calls, 5u);
}
