// The effects manager's sky event: message 402 strikes lightning in the render
// scene's mission sky, and does nothing without one or with parameters missing.
#include "effects/OrlEffectsMgr.h"

#include <gtest/gtest.h>

#include "display/tests/SkyTestModel.h"
#include "foundation/HvRandom.h"
#include "framework/HvGameMessage.h"
#include "framework/HvTypedValue.h"
#include "render/tests/RenderTestDevice.h"
#include "scene/rooms/HvScene.h"

namespace {

// params is how many parameters the message carries, added in the fixed order kind, index,
// direction, so 2 gives a message that stops before the direction. The caller must Release the
// returned message once it has been handled.
HvGameMessage* SkyEvent(int params, uint8_t kind, uint8_t index, const HvVector3& direction)
{
    HvGameMessage* m = HvGameMessage::Create(OrlEffectsMgr::kMsgSkyEvent);
    if (params > 0) m->AddParam(HvUChar::Create(kind));
    if (params > 1) m->AddParam(HvUChar::Create(index));
    if (params > 2) m->AddParam(HvFloat3::Create(direction));
    return m;
}

int Active(const HvSky& sky)
{
    int n = 0;
    for (const HvFlashSlot& s : sky.flashSlots) n += s.active;
    return n;
}

// Members are destroyed in reverse order, so the device outlives the scene. The destructor body
// runs before that and clears the current scene, so the global pointer does not outlive the object
// it names.
struct Scene {
    rendertest::CountingDevice device;
    HvScene scene;
    HvSky* sky = new HvSky;
    Scene()
    {
        EXPECT_TRUE(sky->LoadFromModel(skytest::Model({{"lightning[0][0][3][1][255][255][0]", {0, 0, 50}}}), false,
                                       0, 0, 0, 1, 1));
        sky->rootModel->UpdateWorld();
        scene.SetSky(sky);
        HvScene::SetCurrent(&scene);
    }
    ~Scene() { HvScene::SetCurrent(nullptr); }
};

TEST(OrlEffectsMgr, SkyEventStrikesTheSceneSky)
{
    // The test reseeds the shared generator with a fixed value and puts the value read here back
    // at the end, so that its own seed does not carry over into later tests.
    const uint32_t seed = g_HvRandom.GetSeed();
    g_HvRandom.Seed(99);
    OrlEffectsMgr* effects = OrlEffectsMgr::GetInstance();
    {
        HvGameMessage* m = SkyEvent(3, 1, 0, HvVector3(0, 0, 1));
        effects->HandleSkyEvent(m); // no scene: nothing
        m->Release();
    }
    {
        Scene s;
        for (int params : {0, 1, 2}) {
            HvGameMessage* m = SkyEvent(params, 0, 0, HvVector3(0, 0, 1));
            effects->HandleSkyEvent(m);
            m->Release();
        }
        EXPECT_EQ(Active(*s.sky), 0) << "parameters missing: nothing";
        effects->HandleSkyEvent(nullptr);

        HvGameMessage* burst = SkyEvent(3, 0, 0, HvVector3(0, 0, 1));
        effects->HandleSkyEvent(burst);
        burst->Release();
        EXPECT_EQ(Active(*s.sky), 3) << "a burst takes three slots";
        // The burst's slots are still active, so the count goes from 3 to 3 + 2 = 5. Index 4 is
        // the last slot taken, and its kind is the 1 passed here.
        HvGameMessage* afterglow = SkyEvent(3, 1, 0, HvVector3(1, 0, 0));
        effects->HandleSkyEvent(afterglow);
        afterglow->Release();
        EXPECT_EQ(Active(*s.sky), 5) << "a flash and its afterglow";
        EXPECT_EQ(s.sky->flashSlots[4].kind, 1u);
        EXPECT_GT(s.sky->flashSlots[4].quad->localPosition.x, 0.0f) << "towards the direction given";
    }
    {
        // The first scene and its device ended with their block, so this scene gets a device of
        // its own.
        rendertest::CountingDevice device;
        HvScene plain; // a scene without a mission sky
        HvScene::SetCurrent(&plain);
        HvGameMessage* m = SkyEvent(3, 0, 0, HvVector3(0, 0, 1));
        effects->HandleSkyEvent(m);
        m->Release();
        HvScene::SetCurrent(nullptr);
    }
    delete effects;
    g_HvRandom.Seed(seed);
}

} // namespace
