// The stationary gun's brass ejection point as the simulation manager hands it
// to the effects, on the sample gun.
#include <gtest/gtest.h>

#include "PropGame.h"
#include "sim/OrlSimulationMgr.h"
#include "sim/props/SimGun.h"

namespace {

class GunPoint : public ::testing::Test, public propkit::PropGame {
protected:
    void SetUp() override { ASSERT_TRUE(StartProps()) << DataGameFolder::LogText(); }
};

TEST_F(GunPoint, TheGunsBrassEjectionPointAndNothingForOtherObjects)
{
    SimGun* gun = PlaceGun({50, 50, 0});
    ASSERT_NE(gun, nullptr);
    ASSERT_EQ(gun->modelsReady, 1);
    SimHuman* human = Soldier({20, 20, 0});
    ASSERT_NE(human, nullptr);
    OrlSimulationMgr* sim = OrlSimulationMgr::GetInstance();
    ownsObjects = false; // the simulation manager releases the object manager
    const HvVector3 untouched(7, 7, 7);
    HvVector3 out = untouched;
    EXPECT_EQ(&sim->GetGunBrassEjectionPoint(out, gun), &out);
    EXPECT_EQ(out, gun->GetBrassEjectionPosition());
    EXPECT_NEAR(out.x, 50.2f, 1e-4f); // the sample gun's point
    // Turned west, the point turns with it.
    SimGun* west = PlaceGun({30, 50, 0}, 3.14159265f);
    ASSERT_NE(west, nullptr);
    sim->GetGunBrassEjectionPoint(out, west);
    EXPECT_NEAR(out.x, 29.8f, 1e-3f);
    for (IOrlSimController* other : {static_cast<IOrlSimController*>(static_cast<OrlSimController*>(human)),
                                     static_cast<IOrlSimController*>(nullptr)}) {
        out = untouched;
        sim->GetGunBrassEjectionPoint(out, other);
        EXPECT_EQ(out, untouched);
    }
    sim->Release();
}

} // namespace
