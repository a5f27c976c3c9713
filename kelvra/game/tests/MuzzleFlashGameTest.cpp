// A soldier's gun flashes in the running game: on the sample building
// mission a soldier with a firearm in hand fires through his own firing
// effects, the installed effects manager hangs one flash (its flame and its
// yellow point light) under the node his weapon hangs under, the flash lasts the weapon's shot interval once the
// trigger is let go, and a weapon put away takes its flash at once. Run in a
// child process, as the other mission tests are.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "ForkedRun.h"
#include "GameTestEnvironment.h"
#include "data/InventoryItem.h"
#include "effects/OrlEffectsMgr.h"
#include "foundation/HvRandom.h"
#include "scene/lights/HvLight.h"
#include "scene/nodes/HvNode.h"
#include "sim/OrlSimulationMgr.h"
#include "sim/human/SimHuman.h"

namespace {

struct Flash {
    int32_t loaded = 0;
    int32_t humans = 0, handles = 0; // soldiers, and of them those whose handle is their hand model
    int32_t shooter = 0;             // a soldier with a firearm was found
    int32_t liveOnFire = -1;         // flashes live after the shot
    int32_t underHand = 0;           // the flash hangs in the shooter's hand model
    int32_t modelShown = 0;          // the flash model is in the drawn tree
    int32_t lightShown = 0;          // and its point light, yellow
    float lightAtTop = -1;           // the light's factor at the top of the fade
    int32_t lightGone = 0;           // the light left the hand with the flash
    float period = 0, interval = 0;  // the flash's period and the weapon's shot interval
    uint32_t cycleLimit = 0, bursts = 0;
    int32_t liveAfterRelease = -1;   // right after the trigger is let go
    int32_t framesToEnd = -1;        // frames until the released flash is gone
    int32_t liveAfterPutAway = -1;   // a fresh shot, then the weapon put away
    int32_t handChildrenAfterPutAway = -1;
};

bool InHand(const HvTransformNode* node, const HvNode* hand)
{
    for (; node; node = node->parent)
        if (node == hand) return true;
    return false;
}

Flash PlayOnce()
{
    Flash out;
    TheGame();
    OrlSimulationMgr* sim = OrlSimulationMgr::Existing();
    OrlEffectsMgr* effects = OrlEffectsMgr::Existing();
    if (!sim || !effects) return out;
    g_HvRandom.Seed(5);
    UseFixedStepClock();
    LoadMissionWithOrganisation("mission\\building.mis");
    for (int32_t t = 0; t < 10; ++t) PlayFrame();
    out.loaded = sim->IsMapLoaded() ? 1 : 0;
    SimHuman* shooter = nullptr;
    int8_t slot = -1;
    IOrlSimController* tail = sim->GetListTail();
    for (IOrlSimController* a = sim->GetListHead()->GetNextObject(); a && a != tail; a = a->GetNextObject()) {
        auto* h = dynamic_cast<SimHuman*>(a);
        if (!h) continue;
        ++out.humans;
        out.handles += h->handModel && h->muzzleEffect == h->handModel;
        for (int32_t s = 0; !shooter && s < h->inventory.GetSlotCount(); ++s) {
            InventoryItem* item = h->GetInventoryItem(s);
            if (item && item->IsFirearm() && h->handModel) {
                shooter = h;
                slot = int8_t(s);
            }
        }
    }
    if (!shooter) return out;
    out.shooter = 1;
    shooter->SelectItem(slot);
    auto* gun = static_cast<FirearmItem*>(shooter->GetInventoryItem(slot));
    out.interval = SimHuman::ShotInterval(gun->GetFireMode(gun->GetCurrentFireMode()));

    OrlMuzzleFlashes& flashes = effects->MuzzleFlashes();
    const int32_t before = flashes.Count();
    shooter->StartFiringEffects();
    out.liveOnFire = flashes.Count() - before;
    const MuzzleFlashRecord* r = flashes.Head();
    while (r && !InHand(r->owner, shooter->handModel)) r = r->next;
    if (!r) return out;
    out.underHand = 1;
    out.modelShown = r->model && InHand(r->model, shooter->handModel);
    HvTransformNode* light = r->light;
    out.lightShown = light && light->IsLight() && InHand(light, shooter->handModel) &&
                     static_cast<HvLight*>(light)->diffuseColor == HvColor{0.8f, 0.6f, 0.2f, 1.0f};
    out.period = r->period;
    out.cycleLimit = r->cycleLimit;
    shooter->StopFiringEffects();
    out.bursts = r->cycleLimit;
    const HvNode* owner = r->owner;
    out.liveAfterRelease = flashes.Find(owner) != nullptr;
    for (int32_t t = 1; t <= 100; ++t) {
        PlayFrame();
        if (light && flashes.Find(owner))
            out.lightAtTop = std::max(out.lightAtTop, static_cast<HvLight*>(light)->intensity);
        if (!flashes.Find(owner)) {
            out.framesToEnd = t;
            out.lightGone = light && !InHand(light, shooter->handModel);
            break;
        }
    }

    shooter->StartFiringEffects();
    shooter->SelectItem(-1);
    out.liveAfterPutAway = flashes.Find(owner) != nullptr;
    out.handChildrenAfterPutAway = shooter->handModel->GetChildCount();
    return out;
}

TEST(MuzzleFlashGame, ASoldiersShotFlashesAtHisGunAndAWeaponPutAwayEndsIt)
{
    TheGame();
    Flash o;
    ASSERT_TRUE(RunInChild([] { return PlayOnce(); }, o));
    std::printf("humans %d, handles %d, live %d, period %.4f (interval %.4f), bursts %u, frames to end %d\n",
                o.humans, o.handles, o.liveOnFire, o.period, o.interval, o.bursts, o.framesToEnd);
    ASSERT_EQ(o.loaded, 1);
    ASSERT_GT(o.humans, 0);
    EXPECT_EQ(o.handles, o.humans) << "every drawn soldier's handle is his hand model";
    ASSERT_EQ(o.shooter, 1);
    EXPECT_EQ(o.liveOnFire, 1) << "one shot, one flash";
    ASSERT_EQ(o.underHand, 1) << "the flash hangs at the gun in the soldier's hand";
    EXPECT_EQ(o.modelShown, 1) << "the flame model is in the drawn tree";
    EXPECT_EQ(o.lightShown, 1) << "and its yellow light beside it";
    EXPECT_GT(o.lightAtTop, 0.0f) << "the light fades up with the flame";
    EXPECT_LE(o.lightAtTop, 1.0f);
    EXPECT_EQ(o.lightGone, 1) << "the light goes with the flash";
    EXPECT_GT(o.interval, 0.0f);
    EXPECT_FLOAT_EQ(o.period, o.interval) << "one burst per shot interval";
    EXPECT_EQ(o.liveAfterRelease, 1) << "the burst fades out after the trigger is let go";
    // The released burst ends with its cycle: within the interval's frames
    // (33 ms each) plus the frame that finds it over.
    const int32_t frames = int32_t(std::ceil(o.interval / 0.033f)) + 1;
    EXPECT_GE(o.framesToEnd, 1);
    EXPECT_LE(o.framesToEnd, frames);
    EXPECT_EQ(o.liveAfterPutAway, 0) << "put away: the flash goes at once";
    EXPECT_EQ(o.handChildrenAfterPutAway, 0);
}

} // namespace
