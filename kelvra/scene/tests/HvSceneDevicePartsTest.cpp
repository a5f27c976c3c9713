#include "scene/device/HvSceneDeviceParts.h"

#include "render/device/HvDeviceSceneParts.h"
#include "render/device/HvScreenQuad.h"
#include "render/states/HvRenderStateSlots.h"
#include "render/tests/RenderTestDevice.h"
#include "scene/camera/HvCamera.h"

#include <gtest/gtest.h>

#include <algorithm>

using rendertest::TestDevice;

// The diagnostic quad takes its colour from its vertices through its own
// plain tint (mode 1). Every view's Apply sends the default tint (mode 0,
// which leaves the texture alone): a quad whose states were never resolved
// sent none of its own and drew white wherever the last draw had not left a
// tint of mode 1.
TEST(HvSceneDeviceParts, TheScreenQuadSendsItsOwnTintAfterTheViewsDefaults)
{
    TestDevice device;
    device.Context()->device = device.device;
    HvRenderStateSlots::Current().Reset();
    const HvDeviceSceneParts* parts = HvDeviceSceneParts::Installed();
    ASSERT_NE(parts, nullptr);
    std::unique_ptr<HvScreenQuad> quad = parts->MakeScreenQuad(nullptr);
    ASSERT_NE(quad, nullptr);
    static constexpr float kFull[4][3] = {{0, 1, 0}, {1, 1, 0}, {1, 0, 0}, {0, 0, 0}};
    quad->SetCorners(kFull);
    quad->SetColour(HvColor(0, 0, 1, 1));
    HvCamera camera;
    camera.nearZ = 1.0f;
    camera.farZ = 100.0f;
    camera.UpdateTransform();
    for (int pass = 0; pass < 2; ++pass) {
        device.stageCalls.clear();
        quad->Draw(&camera);
        const auto last = std::find_if(device.stageCalls.rbegin(), device.stageCalls.rend(),
                                       [](const std::string& c) { return c.rfind("tint ", 0) == 0; });
        ASSERT_NE(last, device.stageCalls.rend()) << "pass " << pass;
        EXPECT_EQ(*last, "tint 1") << "pass " << pass;
    }
    HvRenderStateSlots::Current().Reset();
}
