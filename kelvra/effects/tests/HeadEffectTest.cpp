// The soldiers' head effect through the installed face: particle effect 49
// at the point along the soldier's orientation.
#include <gtest/gtest.h>

#include "effects/tests/EffectMessageFakes.h"
#include "sim/human/IHumanEffects.h"

namespace {

TEST(HeadEffect, IsParticleEffect49AtThePoint)
{
    const bool made = OrlEffectsMgr::Existing() == nullptr;
    OrlEffectsMgr* mgr = OrlEffectsMgr::GetInstance();
    effectmsg::InstallRecorders();
    IHumanEffects* face = IHumanEffects::Installed();
    ASSERT_NE(face, nullptr) << "the manager installs its soldiers' face";
    face->EmitHeadEffect(HvVector3(1, 2, 3), HvVector3(0, 1, 0));
    ASSERT_EQ(effectmsg::Log().size(), 1u);
    EXPECT_EQ(effectmsg::Log()[0].family, 1);
    EXPECT_EQ(effectmsg::Log()[0].kind, 49);
    EXPECT_EQ(effectmsg::Log()[0].position.z, 3.0f);
    EffectManager::ClearRegistries();
    effectmsg::Log().clear();
    if (made) delete mgr;
}

} // namespace
