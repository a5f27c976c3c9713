// The scene's shadow test on the sample map, through the rooms' own ray
// cast: a soldier below the yard's platform face is shadowed from a point
// behind the platform, not from one in the open yard or above the platform.
#include <gtest/gtest.h>

#include "FireKit.h"
#include "world/HvSimScene.h"

using namespace firekit;

namespace {

class WorldShadowTest : public FireWorld {};

} // namespace

// The platform stands 3 m up over x 60 to 100, y 0 to 20, its face the wall
// at y = 20; the soldier stands in the yard north of it.
TEST_F(WorldShadowTest, ASoldierBelowThePlatformsFaceIsShadowedFromBehindIt)
{
    Body* soldier = MakeBody(HvVector3(80, 25, 0), 1.0f);
    const HvVector3 chest = soldier->WorldCentre() + HvVector3(0, 0, 1.2f);
    const uint32_t id = uint32_t(soldier->GetObjectId());
    struct Case {
        HvVector3 light;
        bool shadowed;
    };
    for (const Case c : {Case{{80, 10, 2}, true},     // through the platform's face
                         Case{{70, 5, 2.5f}, true},   // lower, further along the platform
                         Case{{80, 40, 10}, false},   // the open yard
                         Case{{80, 15, 12}, false}}) // high over the platform's edge
        EXPECT_EQ(scene->IsShadowed(chest, c.light, id), c.shadowed) << c.light.x << "," << c.light.y << "," << c.light.z;
}
