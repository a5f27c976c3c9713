// Dynamic props on the sample map's yard: the model keys, the animation with
// its sounds (the looping operating sound runs while the prop operates),
// bullet, blast and projectile hits with their 421 outcomes, destruction
// (children, debris from a generator that leaves the global one where it
// was, removal messages), the script's destroy and the save stream.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "DynamicPropKit.h"
#include "data/ExplosionData.h"
#include "data/GunFile.h"
#include "foundation/HvMatrix3.h"
#include "foundation/HvRandom.h"
#include "foundation/HvRay.h"
#include "foundation/HvSphere.h"
#include "scene/HvSceneInterface.h"
#include "scene/HvSimShape.h"
#include "scene/geometry/HvGeometryNode.h"
#include "sim/props/PropTables.h"
#include "world/HvPolygonModel.h"

namespace {

using dynkit::Recorder;

// One triangle, bound, in a polygon model of its own.
struct Triangle {
    Triangle(const HvVector3& a, const HvVector3& b, const HvVector3& c)
    {
        model.vertices.Append(a);
        model.vertices.Append(b);
        model.vertices.Append(c);
        model.planes.Append(HvPlane(a, c, b));
        auto* group = new HvPolygonGroup();
        model.groups.Append(group);
        group->polygons.SetSize(1);
        HvModelPolygon& p = group->polygons[0];
        for (int32_t k = 0; k < 3; ++k) p.vertex[k] = &model.vertices[k];
        p.plane = &model.planes[0];
    }
    HvPolygonModel model;
};

void ExpectNear(const HvVector3& got, const HvVector3& want, const char* what)
{
    EXPECT_NEAR((got - want).Length(), 0.0f, 1e-4f)
        << what << ": (" << got.x << ", " << got.y << ", " << got.z << ")";
}

class DynamicTest : public ::testing::Test, public dynkit::DynamicPropGame {
protected:
    void SetUp() override { ASSERT_TRUE(StartDynamic()) << DataGameFolder::LogText(); }
    // A crate of 1 x 1 x 1 in the yard with the keys.
    SimDynamic* Crate(const std::string& keys, const HvVector3& at = {30, 30, 0}, bool placed = true)
    {
        AddModel("crate" + std::to_string(++models) + ".pob",
                   dynkit::BoxModel("crate", keys, {-0.5f, -0.5f, 0}, {0.5f, 0.5f, 1}));
        const std::string file = "crate" + std::to_string(models) + ".pob";
        return Make<SimDynamic>(MapNode(file.c_str(), "1_crate<dyn>", at), placed);
    }
    // The m16's record with coefficients that give a bullet energy e at any
    // distance (v = 1, e = K1).
    uint16_t GunOfEnergy(float e, uint16_t pellets = 1)
    {
        const uint16_t index = uint16_t(data->FindGunIndex(HvString("m16.gun")));
        GunFile* gun = data->GetGun(int64_t(index));
        gun->velocityCoefficients[0] = 1.0f;
        gun->velocityCoefficients[1] = gun->velocityCoefficients[2] = 0.0f;
        gun->killCoefficients[0] = e;
        gun->killCoefficients[1] = 0.0f;
        gun->projectileCount = pellets;
        return index;
    }
    float Bullet(SimDynamic& prop, float power, float distance = 5.0f, uint16_t gun = 0xFFFF)
    {
        prop.BulletHit(nullptr, gun, 0, distance, HvVector3(0, 0, 0.5f), HvVector3(1, 0, 0), HvVector3(),
                       HvVector3(-1, 0, 0), power);
        return power;
    }
    int models = 0;
    dynkit::Services services;
    dynkit::Sounds sounds;
};

TEST_F(DynamicTest, ModelKeysGiveCategoryMaterialFlagsDebrisAndSounds)
{
    const struct {
        const char* keys;
        int32_t category;
        float hitPoints, resistance, loss;
        uint32_t flags;
    } kCases[] = {
        {"collision3d=box\n", 0, 1.0f, 0.0f, 1.0f, 0x88},
        {"destroycatagory=indestructible\n", 4, 100.0f, 0.0f, 1.0f, 0x08},
        {"destroycatagory=medium\npenetrationType=concrete\n", 1, 10.0f, 1500.0f, 100.0f, 0x88},
        {"destroycatagory=Heavy\npenetrationType=oak\n", 0, 1.0f, 0.0f, 1.0f, 0x88},
        {"destroycatagory=heavy\npenetrationType=standardGlass\nlostransparent\n", 2, 30.0f, 10.0f, 0.05f, 0x888},
    };
    for (const auto& c : kCases) {
        SimDynamic* p = Crate(c.keys);
        ASSERT_NE(p, nullptr) << c.keys;
        EXPECT_EQ(p->destroyCategory, c.category) << c.keys;
        EXPECT_EQ(p->hitPoints, c.hitPoints) << c.keys;
        EXPECT_EQ(p->penetrationResistance, c.resistance) << c.keys;
        EXPECT_EQ(p->penetrationLoss, c.loss) << c.keys;
        EXPECT_EQ(p->queryFlags, c.flags) << c.keys;
    }
    DataGameFolder::LogText().clear();
    SimDynamic* p = Crate("debris=leg.pob\ndebris=top.pob\nhitSound=0:thud.wav:0:0:\nhitSound=0:bang.wav:0:0:\n"
                          "startSound=1:a.wav:1:0.5:extra\nstartSound=1:b.wav:0\ndestroySound=2:c.wav:0:0:\n"
                          "specialfx=collapse.anm\ngeneralfx=debris_type1\n");
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(p->debrisModels.size(), 2u);
    EXPECT_EQ(std::string(p->debrisModels[0].CStr()), "leg.pob");
    EXPECT_EQ(std::string(p->debrisModels[1].CStr()), "top.pob");
    EXPECT_TRUE(p->hasHitSound);
    EXPECT_EQ(std::string(p->hitSound.wave.CStr()), "thud.wav");
    ASSERT_EQ(p->startSounds.size(), 1u); // the second has three colons
    EXPECT_TRUE(p->startSounds[0].loop);
    EXPECT_EQ(p->startSounds[0].delay, 0.5f);
    EXPECT_NE(DataGameFolder::LogText().find("SimDynamic: Couldn't decode sound string [1:b.wav:0]"),
              std::string::npos);
    EXPECT_EQ(p->destroySounds.size(), 1u);
    EXPECT_TRUE(p->specialAnimationFlag);
    EXPECT_EQ(std::string(p->specialAnimation.CStr()), "collapse.anm");
    EXPECT_EQ(p->generalEffect, 86);
    EXPECT_EQ(p->room, yard);
    EXPECT_TRUE(p->IsDynamic() && p->IsDamageable());
    EXPECT_EQ(p->GetUpdateInterval(), SimDynamic::kRefreshInterval);
    // The box centre, whatever the aim mode.
    HvVector3 t;
    for (int32_t mode : {0, 1, 2}) {
        p->GetTargetPoint(&t, mode);
        EXPECT_NEAR((t - HvVector3(30, 30, 0.5f)).Length(), 0.0f, 1e-4f);
    }
}

TEST_F(DynamicTest, StartsDisabledLeavesTheWorldAfterCreationAndEveryReset)
{
    SimDynamic* p = Crate("startsdisabled\ncollision3d=box\n");
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->room, nullptr);
    EXPECT_TRUE(p->IsDisabled());
    p->Reset();
    EXPECT_EQ(p->room, nullptr);
    // A switch word at the very end of the text, with nothing after it, is not found.
    SimDynamic* q = Crate("collision3d=box\nstartsdisabled");
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(q->room, yard);
}

TEST_F(DynamicTest, AnimationStartsWithQueuedSoundsAndEndsOnceAfterItsLength)
{
    SimDynamic* p = Crate("startsanimating\nendsdisabled\nstartSound=0:start.wav:0:0:\n"
                          "operatingSound=0:hum.wav:1:0:\ncollision3d=box\n");
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(p->CurrentState().IsAnimating());
    EXPECT_TRUE(sounds.played.empty()); // queued until the first tick
    EXPECT_EQ(p->startTime, 10.0f);
    clock->frameTime = 0.5f;
    Tick(*p);
    EXPECT_EQ(sounds.played, std::vector<std::string>{"start.wav"});
    EXPECT_EQ(services.loopPlays, std::vector<std::string>{"hum.wav"});
    EXPECT_TRUE(services.looping);
    Tick(*p, 2); // 11.5: still running, the loop with it
    EXPECT_TRUE(p->CurrentState().IsAnimating());
    EXPECT_TRUE(services.looping);
    EXPECT_EQ(p->room, yard);
    Tick(*p); // 12.0: over, once; the prop leaves the world
    EXPECT_FALSE(p->CurrentState().IsAnimating());
    EXPECT_FALSE(services.looping);
    EXPECT_EQ(p->room, nullptr);
    Tick(*p, 4);
    EXPECT_FALSE(p->CurrentState().IsAnimating());
}

TEST_F(DynamicTest, TheLoopingOperatingSoundRunsWhileThePropOperatesAgain)
{
    SimDynamic* p = Crate("operatingSound=0:hum.wav:1:0:\nstartSound=0:start.wav:0:0:\ncollision3d=box\n");
    ASSERT_NE(p, nullptr);
    Tick(*p);
    ASSERT_EQ(services.loopPlays.size(), 1u);
    ASSERT_TRUE(p->PlayAnimationFile(HvString("spin.anm")));
    Tick(*p);
    EXPECT_TRUE(services.looping);
    const int stops = services.loopStops;
    // A start while it runs neither stops the loop nor plays a start sound.
    p->SetAnimating(true, true);
    EXPECT_EQ(services.loopStops, stops);
    EXPECT_TRUE(sounds.played.empty());
    clock->gameTime += 3.0f;
    Tick(*p); // the end stops the loop
    EXPECT_FALSE(services.looping);
    // Started again from still: the loop is queued again and runs.
    p->SetAnimating(true, true);
    EXPECT_TRUE(services.looping);
    EXPECT_EQ(services.loopPlays.size(), 3u);
    EXPECT_EQ(sounds.played, std::vector<std::string>{"start.wav"});
    // With reverse set the stop sounds take the start sounds' place.
    p->SetAnimating(false, true);
    Tick(*p);
    p->reverse = true;
    p->stopSounds.push_back(p->startSounds[0]);
    p->stopSounds.back().wave = HvString("none"); // plays nothing
    sounds.played.clear();
    p->SetAnimating(true, true);
    EXPECT_TRUE(sounds.played.empty());
}

TEST_F(DynamicTest, AnAnimationFileThatDoesNotLoadChangesNothing)
{
    SimDynamic* p = Crate("collision3d=box\n");
    ASSERT_NE(p, nullptr);
    ASSERT_TRUE(p->PlayAnimationFile(HvString("spin.anm")));
    EXPECT_FALSE(p->PlayAnimationFile(HvString("missing.anm")));
    EXPECT_EQ(std::string(p->animationFile.CStr()), "spin.anm");
    // Message 428 plays a file by name.
    HvGameMessage* m = HvGameMessage::Create(SimDynamic::kMsgPlayAnimation);
    m->AddParam(HvLong::Create(p->GetObjectId()));
    m->AddParam(HvStr::Create(HvString("wave.anm")));
    Post(m);
    EXPECT_EQ(std::string(p->animationFile.CStr()), "wave.anm");
}

TEST_F(DynamicTest, BulletsPenetrateByEnergyAgainstResistanceAndLoss)
{
    Recorder hits(SimDynamic::kMsgHitResult);
    const struct {
        const char* keys;
        float energy, power, leftPower;
        int messages;
        uint32_t flags;
        float hitPoints;
    } kCases[] = {
        // No energy: no message, power spent.
        {"penetrationType=solidThinWood\n", 0.0f, 1.0f, 0.0f, 0, 0, 1.0f},
        {"penetrationType=solidThinWood\n", 800.0f, 0.0f, 0.0f, 0, 0, 1.0f},
        // Concrete against 1000: stopped, no damage.
        {"destroycatagory=medium\npenetrationType=concrete\n", 1000.0f, 1.0f, 0.0f, 1, 0x02, 10.0f},
        // r = 0.5 against loss 0.3: through with 0.7 left.
        {"destroycatagory=medium\npenetrationType=hollowThinWood\n", 600.0f, 1.0f, 0.7f, 1, 0x12, 9.0f},
        // r = 0.5 against loss 0.65: stopped inside.
        {"destroycatagory=medium\npenetrationType=solidThickWood\n", 1000.0f, 1.0f, 0.0f, 1, 0x02, 9.0f},
        // A light prop: its first penetrating bullet destroys it.
        {"penetrationType=hollowThinWood\n", 600.0f, 1.0f, 0.7f, 1, 0x13, 0.0f},
        // A heavy prop loses nothing to bullets.
        {"destroycatagory=heavy\npenetrationType=hollowThinWood\n", 600.0f, 1.0f, 0.7f, 1, 0x12, 30.0f},
    };
    for (const auto& c : kCases) {
        SimDynamic* p = Crate(c.keys);
        ASSERT_NE(p, nullptr);
        hits.got.clear();
        const float left = Bullet(*p, c.power, 5.0f, GunOfEnergy(c.energy));
        EXPECT_NEAR(left, c.leftPower, 1e-5f) << c.keys << c.energy;
        ASSERT_EQ(int(hits.Count()), c.messages) << c.keys << c.energy;
        EXPECT_EQ(p->hitPoints, c.hitPoints) << c.keys;
        if (!c.messages) continue;
        EXPECT_EQ(hits.got[0].Word(0), uint32_t(p->GetObjectId()));
        EXPECT_EQ(hits.got[0].Word(2), c.flags) << c.keys << c.energy;
        // C: the shot direction in the prop's frame (the crate is not turned).
        EXPECT_NEAR((hits.got[0].vectors[5] - HvVector3(-1, 0, 0)).Length(), 0.0f, 1e-5f);
    }
    // A medium prop falls to its tenth penetrating bullet.
    SimDynamic* p = Crate("destroycatagory=medium\npenetrationType=hollowThinWood\n");
    hits.got.clear();
    for (int i = 0; i < 10; ++i) Bullet(*p, 1.0f, 5.0f, GunOfEnergy(600.0f));
    ASSERT_EQ(hits.Count(), 10u);
    EXPECT_EQ(hits.got[8].Word(2), 0x12u);
    EXPECT_EQ(hits.got[9].Word(2), 0x13u);
}

TEST_F(DynamicTest, BlastsAndProjectileImpacts)
{
    Recorder hits(SimDynamic::kMsgHitResult);
    ExplosionData blast;
    for (auto& s : blast.sets) s.v0 = 1.0f, s.k1 = 1000.0f;
    const struct {
        float radius;
        uint32_t sizeFlag;
    } kRadii[] = {{4.0f, 0}, {7.0f, 0x20}, {10.0f, 0x20}, {10.5f, 0x40}};
    for (const auto& r : kRadii) {
        blast.blastRadius = r.radius;
        SimDynamic* p = Crate("destroycatagory=heavy\n");
        hits.got.clear();
        p->BlastHit(nullptr, &blast, 0, false, false, true, true, 2.0f, HvVector3(28, 30, 0.5f),
                    HvVector3(-1, 0, 0), true);
        ASSERT_EQ(hits.Count(), 1u);
        EXPECT_EQ(hits.got[0].Word(2), 0x05u | r.sizeFlag) << r.radius; // 30 hit points: gone
        // Only a blast's first point counts; a stun blast never.
        p->BlastHit(nullptr, &blast, 0, true, false, true, true, 2.0f, HvVector3(), HvVector3(), false);
        EXPECT_EQ(hits.Count(), 1u);
    }
    blast.blastRadius = 4.0f;
    blast.isStunOnly = 1;
    SimDynamic* stunned = Crate("");
    stunned->BlastHit(nullptr, &blast, 0, true, false, true, true, 2.0f, HvVector3(), HvVector3(), true);
    EXPECT_EQ(hits.Count(), 1u);
    blast.isStunOnly = 0;
    // An indestructible prop falls to a blast only when a vehicle set it off.
    SimDynamic* wall = Crate("destroycatagory=indestructible\n");
    hits.got.clear();
    wall->BlastHit(nullptr, &blast, 0, true, false, true, true, 2.0f, HvVector3(), HvVector3(), true);
    SimGroundVehicle* jeep = Place("jeep.vcl", {60, 60, 0});
    ASSERT_NE(jeep, nullptr);
    wall->BlastHit(jeep, &blast, 0, true, false, true, true, 2.0f, HvVector3(), HvVector3(), true);
    ASSERT_EQ(hits.Count(), 2u);
    EXPECT_EQ(hits.got[0].Word(2), 0x14u);
    EXPECT_EQ(hits.got[1].Word(2), 0x15u);
    // Projectile impacts: standard glass (resistance 10) against strength 10
    // gives 1 - 1 = 0, no damage; the usual 1000 takes one hit point.
    SimDynamic* pane = Crate("destroycatagory=medium\npenetrationType=standardGlass\n");
    hits.got.clear();
    pane->ProjectileImpact(10.0f, HvVector3(30, 30, 0.5f), HvVector3(0, 1, 0));
    pane->ProjectileImpact(1000.0f, HvVector3(30.5f, 30, 0.5f), HvVector3(0, 1, 0));
    ASSERT_EQ(hits.Count(), 2u);
    EXPECT_EQ(hits.got[0].Word(2), 0x18u);
    EXPECT_EQ(pane->hitPoints, 9.0f);
    EXPECT_NEAR((hits.got[1].vectors[3] - HvVector3(0.5f, 0, 0.5f)).Length(), 0.0f, 1e-5f);
}

TEST_F(DynamicTest, DestructionTakesChildrenThrowsDebrisAndRemovesTheProp)
{
    Recorder removed(SimDynamic::kMsgRemoveDestroyed), gone(SimDynamic::kMsgRemoveObject),
        debris(SimDynamic::kMsgDebris);
    SimDynamic* p = Crate("debris=leg.pob\ndebris=top.pob\ndestroySound=0:crash.wav:0:0:\n");
    ASSERT_NE(p, nullptr);
    AddModel("lamp.pob", dynkit::BoxModel("lamp", "", {-0.1f, -0.1f, 0}, {0.1f, 0.1f, 0.3f}));
    auto* child = Make<SimDynamic>(MapNode("lamp.pob", "1_lamp<dyn>", {30, 30, 1}), false, 0, p);
    ASSERT_NE(child, nullptr);
    ASSERT_EQ(p->children.Count(), 1);
    Tick(*p);

    // The global generator goes on as if nothing had drawn from it.
    HvRandom expected = g_HvRandom;
    const uint32_t next = expected.NextInt();
    p->ApplyHitResult(0, 0x03, HvVector3(30, 28, 0.5f), HvVector3(), HvVector3());
    EXPECT_EQ(g_HvRandom.NextInt(), next);
    EXPECT_TRUE(p->destroyed && child->destroyed);
    EXPECT_TRUE(p->Model()->IsHidden());
    EXPECT_EQ(p->collisionKind, HvSimController::kShapeNone);
    EXPECT_EQ(removed.Count(), 1u); // the placed prop
    EXPECT_EQ(gone.Count(), 1u);    // the child the object manager knows
    ASSERT_EQ(debris.Count(), 5u);
    const char* expectModels[5] = {"leg.pob", "top.pob", "leg.pob", "top.pob", "leg.pob"};
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(debris.got[i].texts[0], expectModels[i]);
        EXPECT_NEAR(debris.got[i].vectors[2].Length(), 4.0f, 1e-4f); // a bullet's debris speed
    }
    EXPECT_EQ(sounds.played, std::vector<std::string>{"crash.wav"});
    EXPECT_NE(std::find(services.notices.begin(), services.notices.end(),
                        "destroyed " + std::to_string(p->GetObjectId())),
              services.notices.end());
    // Once destroyed, a further outcome places marks and plays sounds only.
    p->ApplyHitResult(0, 0x03, HvVector3(), HvVector3(), HvVector3());
    EXPECT_EQ(removed.Count(), 1u);

    // Same game second, same pieces; a blast throws them at 12.
    SimDynamic* q = Crate("debris=leg.pob\ndebris=top.pob\n");
    debris.got.clear();
    q->Destroy(0x05, HvVector3(30, 28, 0.5f), HvVector3(), HvVector3());
    ASSERT_EQ(debris.Count(), 5u);
    EXPECT_NEAR(debris.got[0].vectors[2].Length(), 12.0f, 1e-3f);
    // The crates stand at the same place: the same second gives the same points.
    SimDynamic* r = Crate("debris=leg.pob\n");
    Recorder again(SimDynamic::kMsgDebris);
    r->Destroy(0x05, HvVector3(30, 28, 0.5f), HvVector3(), HvVector3());
    ASSERT_EQ(again.Count(), 5u);
    EXPECT_EQ(again.got[3].vectors[1].x, debris.got[3].vectors[1].x);
    EXPECT_EQ(again.got[3].vectors[1].y, debris.got[3].vectors[1].y);
}

TEST_F(DynamicTest, TheScriptDestroysAndResetRestores)
{
    SimDynamic* p = Crate("destroycatagory=medium\nstartsanimating\n");
    ASSERT_NE(p, nullptr);
    HvGameMessage* m = HvGameMessage::Create(SimDynamic::kMsgScriptDestroy);
    m->AddParam(HvLong::Create(p->GetObjectId()));
    Post(m);
    EXPECT_TRUE(p->destroyed);
    p->Reset();
    EXPECT_FALSE(p->destroyed);
    EXPECT_EQ(p->hitPoints, 10.0f);
    EXPECT_FALSE(p->Model()->IsHidden());
    EXPECT_TRUE(p->pendingStart);
    EXPECT_TRUE(p->CurrentState().IsAnimating());
    EXPECT_EQ(p->room, yard);
    // An object that was not placed is left as it stands.
    SimDynamic* loose = Crate("", {31, 31, 0}, false);
    loose->hitPoints = 0.25f;
    loose->Reset();
    EXPECT_EQ(loose->hitPoints, 0.25f);
}

std::string Bytes(const SimDynamic& p)
{
    std::ostringstream out(std::ios::binary);
    p.Write(out);
    return out.str();
}

TEST_F(DynamicTest, SaveStreamRoundTripsAndRefusesEveryTruncation)
{
    SimDynamic* p = Crate("destroycatagory=medium\ncollision3d=box\n");
    ASSERT_NE(p, nullptr);
    Bullet(*p, 1.0f, 5.0f, GunOfEnergy(600.0f));
    p->hitPoints = 7.0f;
    ASSERT_TRUE(p->PlayAnimationFile(HvString("spin.anm")));
    const std::string bytes = Bytes(*p);
    SimDynamic* q = Crate("destroycatagory=medium\ncollision3d=box\n", {40, 40, 0});
    std::istringstream in(bytes, std::ios::binary);
    q->Read(in);
    ASSERT_FALSE(in.fail()) << DataGameFolder::LogText();
    EXPECT_EQ(q->hitPoints, 7.0f);
    EXPECT_TRUE(q->CurrentState().IsAnimating());
    EXPECT_EQ(q->startTime, p->startTime);
    EXPECT_EQ(std::string(q->animationFile.CStr()), "spin.anm");
    EXPECT_EQ(q->room, yard);
    EXPECT_EQ(q->movementMode, HvSimController::kShapeBox);
    for (size_t n = 0; n < bytes.size(); ++n) {
        SimDynamic* r = Crate("destroycatagory=medium\n", {41, 41, 0});
        std::istringstream cut(bytes.substr(0, n), std::ios::binary);
        r->Read(cut);
        EXPECT_TRUE(cut.fail()) << n;
        EXPECT_EQ(r->hitPoints, 10.0f) << n;
    }
}

TEST_F(DynamicTest, ADestroyedPropWithASpecialEffectModelShowsItAfterLoading)
{
    AddModel("wreck.pob", dynkit::BoxModel("wreck", "collision3d=box\n", {-1, -1, 0}, {1, 1, 0.2f}));
    SimDynamic* p = Crate("specialfx=wreck.pob\ncollision3d=box\n");
    ASSERT_NE(p, nullptr);
    ASSERT_NE(p->SpecialEffectModel(), nullptr) << DataGameFolder::LogText();
    Recorder removed(SimDynamic::kMsgRemoveDestroyed);
    p->Destroy(0x01, HvVector3(), HvVector3(), HvVector3());
    EXPECT_EQ(p->Model(), p->SpecialEffectModel());
    EXPECT_EQ(removed.Count(), 0u); // it stays as its wreck
    EXPECT_NEAR(p->localBox.max.z, 0.2f, 1e-5f);
    const std::string bytes = Bytes(*p);
    SimDynamic* q = Crate("specialfx=wreck.pob\ncollision3d=box\n");
    std::istringstream in(bytes, std::ios::binary);
    q->Read(in);
    ASSERT_FALSE(in.fail());
    EXPECT_TRUE(q->destroyed);
    EXPECT_EQ(q->Model(), q->SpecialEffectModel());
}

} // namespace

namespace {

// The streams of a fresh prop, a destroyed one, an open door and a shattered
// pane read back whole; with CORVANE_WRITE_PROP_SEEDS naming a folder they
// are written there as the prop reader fuzz target's seeds (the first byte
// picks the class: 0 prop, 1 door, 2 pane).
TEST_F(DynamicTest, TheFuzzSeedsReadBack)
{
    AddModel("leaf.pob", dynkit::BoxModel("leaf", "collision3d=box\n", {-1, -0.05f, 0}, {1, 0.05f, 2}));
    SimDynamic* fresh = Crate("collision3d=box\nstartsanimating\n");
    SimDynamic* broken = Crate("debris=leg.pob\n");
    broken->Destroy(0x03, HvVector3(), HvVector3(), HvVector3());
    SimDoor* door = Make<SimDoor>(MapNode("leaf.pob", "0_door<door>", {5, 100, 0}));
    door->OnOpenRequest(3, true);
    door->OnLockRequest(true);
    SimGlass* pane = Make<SimGlass>(MapNode("leaf.pob", "0_pane<glass>", {10, 105, 0}));
    pane->Destroy(0x03, HvVector3(10, 105, 1), HvVector3(), HvVector3());
    const struct {
        const char* name;
        uint8_t kind;
        SimDynamic* prop;
    } kSeeds[] = {{"prop-fresh", 0, fresh}, {"prop-destroyed", 0, broken}, {"door-opening", 1, door},
                  {"pane-shattered", 2, pane}};
    const char* folder = std::getenv("CORVANE_WRITE_PROP_SEEDS");
    for (const auto& s : kSeeds) {
        ASSERT_NE(s.prop, nullptr) << s.name;
        const std::string bytes = Bytes(*s.prop);
        std::unique_ptr<SimDynamic> back(s.kind == 0   ? new SimDynamic
                                         : s.kind == 1 ? static_cast<SimDynamic*>(new SimDoor)
                                                       : new SimGlass);
        std::istringstream in(bytes, std::ios::binary);
        back->Read(in);
        EXPECT_FALSE(in.fail()) << s.name;
        EXPECT_EQ(Bytes(*back), bytes) << s.name;
        if (!folder) continue;
        std::ofstream out(std::string(folder) + "/" + s.name, std::ios::binary);
        out.put(char(s.kind));
        out << bytes;
    }
}

// Box parts: the model's parts that hold geometry and are keyed "box"
// become sub-boxes, each in its node's frame (a part without geometry of its
// own is searched further; other keyed words count only where the class
// fixes the kind); the polygon's material code marks bits 8-15 of the hit
// word.
TEST_F(DynamicTest, KeyedPartsBecomeBoxesAndThePolygonsMaterialMarksTheHitWord)
{
    using mapwriter::ModelReference;
    using mapwriter::NodeChunk;
    using mapwriter::NodeRecord;
    const std::vector<mapwriter::Room> meshes = {dynkit::Box("leaf_mesh", {-0.5f, -0.05f, 0}, {0.5f, 0.05f, 2}),
                                                 dynkit::Box("knob_mesh", {-0.05f, -0.05f, 0}, {0.05f, 0.05f, 0.1f})};
    const std::string tree = NodeChunk(
        47, "cabinet", NodeRecord("collision2d=box\ncollision3d=box\n", {0, 0, 0}),
        {NodeChunk(47, "leaf", NodeRecord("collision3d=box\n", {0.5f, 0, 0}), {ModelReference("leaf_mesh", true)}),
         NodeChunk(47, "knob", NodeRecord("collision3d=cylinder\n", {0, 0, 1}), {ModelReference("knob_mesh", true)}),
         NodeChunk(47, "frame", NodeRecord("", {0, 0, 0}),
                   {NodeChunk(47, "left", NodeRecord("collision2d=box\n", {-0.5f, 0, 0}),
                              {ModelReference("leaf_mesh", true)})})});
    AddModel("cabinet.pob", mapwriter::WritePOB(meshes, tree));
    SimDynamic* p = Make<SimDynamic>(MapNode("cabinet.pob", "1_cabinet<dyn>", {30, 30, 0}));
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(p->subBoxes.Count(), 2); // the leaf and the frame's left part; not the knob
    EXPECT_NEAR(p->subBoxes[0].box.max.z - p->subBoxes[0].box.min.z, 2.0f, 1e-5f);
    EXPECT_NEAR((p->subBoxes[0].node->GetLocalCentre() - HvVector3(30.5f, 30, 0)).Length(), 0.0f, 1e-5f);
    EXPECT_NEAR((p->subBoxes[1].node->GetLocalCentre() - HvVector3(29.5f, 30, 0)).Length(), 0.0f, 1e-5f);
    // A glass pane takes every keyed part: its kind is fixed.
    SimGlass* g = Make<SimGlass>(MapNode("cabinet.pob", "1_cabinet<glass>", {40, 40, 0}));
    ASSERT_NE(g, nullptr);
    // The pane's 2-D kind is the box: all three keyed parts with geometry.
    EXPECT_EQ(g->subBoxes.Count(), 3);
    // A prop whose model has no keyed parts keeps its one box.
    EXPECT_EQ(Crate("collision2d=box\ncollision3d=box\n")->subBoxes.Count(), 0);

    HvPolygonModel model;
    auto* group = new HvPolygonGroup;
    const uint8_t material[4] = {0x2A, 1, 2, 3};
    group->material = material;
    model.groups.Append(group);
    HvModelPolygon polygon;
    polygon.owner = &model;
    polygon.groupIndex = 0;
    uint32_t word = 0;
    p->EncodeHitPart(3, &word);
    p->EncodeHitMaterial(&polygon, &word);
    EXPECT_EQ(word, 0x2A03u);
    EXPECT_EQ(p->DecodeHitMaterial(word), 0x2A);
    EXPECT_EQ(p->DecodeHitPart(word), 3u);
    // A polygon without a material record adds nothing.
    polygon.groupIndex = 0xFFFF;
    uint32_t bare = 0x01;
    p->EncodeHitMaterial(&polygon, &bare);
    p->EncodeHitMaterial(nullptr, &bare);
    EXPECT_EQ(bare, 0x01u);
}

// What the effects manager is handed: the model for the room on the first
// tick, the destroyed look ("[d]") and the initial model again on
// destruction, its marks cleared, a release and a registration on reset;
// the model's effect state travels in the save stream.
TEST_F(DynamicTest, TheEffectsManagerRegistersTheModelAndKeepsItsStateInTheSave)
{
    SimDynamic* p = Crate("debris=leg.pob\n");
    ASSERT_NE(p, nullptr);
    HvNode* model = p->Model();
    const int32_t yardId = int32_t(yard->id);
    services.effectCalls.clear();
    Tick(*p);
    ASSERT_EQ(services.effectCalls.size(), 1u);
    EXPECT_EQ(services.effectCalls[0].what, "register");
    EXPECT_EQ(services.effectCalls[0].model, model);
    EXPECT_EQ(services.effectCalls[0].roomId, yardId);

    services.effectCalls.clear();
    p->Destroy(0x05, HvVector3(30, 28, 0.5f), HvVector3(), HvVector3());
    std::vector<std::string> what;
    for (const auto& c : services.effectCalls) what.push_back(c.what);
    EXPECT_EQ(what, (std::vector<std::string>{"mark [d]", "register"}));
    EXPECT_EQ(services.effectCalls[1].model, model);

    services.effectCalls.clear();
    p->Reset();
    what.clear();
    for (const auto& c : services.effectCalls) what.push_back(c.what);
    EXPECT_EQ(what, (std::vector<std::string>{"clear", "release", "register"}));
    EXPECT_EQ(services.effectCalls[0].model, model) << "the whole model's holes and scorches go";

    services.effectState = "fx!";
    const std::string bytes = Bytes(*p);
    EXPECT_NE(bytes.find("fx!"), std::string::npos);
    SimDynamic* q = Crate("debris=leg.pob\n", {40, 40, 0});
    std::istringstream in(bytes, std::ios::binary);
    q->Read(in);
    ASSERT_FALSE(in.fail()) << DataGameFolder::LogText();
    EXPECT_EQ(services.readEffectStates, std::vector<std::string>{"fx!"});
    EXPECT_EQ(services.effectCalls.back().what, "register"); // re-registered once loaded
    EXPECT_EQ(services.effectCalls.back().model, q->Model());
}

} // namespace

namespace {

// A polygon prop's hit is given in the frame of the hit part's own node: a
// part hung off the model, turned a quarter about z and scaled 2, maps its
// local hit back to the world point the ray met, and the shot's C is the shot
// in that part's frame. A box prop's point is handed back as it is.
TEST_F(DynamicTest, APolygonHitMapsThroughTheHitPartsOwnNode)
{
    Recorder hits(SimDynamic::kMsgHitResult);
    SimDynamic* p = Crate("collision3d=box\n"); // at (30, 30, 0), not turned
    ASSERT_NE(p, nullptr);
    HvVector3 unchanged = p->PartPointToWorld(1, HvVector3(0.25f, 0, 0.1f));
    ExpectNear(unchanged, HvVector3(0.25f, 0, 0.1f), "box prop");

    // Part 0 has world values (no node carries it); part 1 stands 1 east
    // of the model and 0.5 up, turned so that its x is the world's y.
    Triangle loose({29, 29, 0}, {29, 31, 0}, {29, 30, 1});
    Triangle leaf({0.5f, -1, -1}, {0.5f, 1, -1}, {0.5f, 0, 1});
    HvGeometryNode carrier;
    carrier.worldPosition = HvVector3(31, 30, 0.5f);
    carrier.worldScale = 2.0f;
    carrier.worldRotation = HvMatrix3{0, -1, 0, 1, 0, 0, 0, 0, 1};
    carrier.localSphere = HvSphere{HvVector3(0.5f, 0, 0), 2.0f};
    leaf.model.geometry = &carrier;
    // The ray test takes a part's node frame through the scene interface.
    HvSceneInterface scene;
    HvSceneInterface* published = HvSceneInterface::Get();
    if (!published) HvSceneInterface::Publish(&scene);
    p->movementMode = HvSimController::kShapePolygon;
    p->polygonModels.Append(&loose.model);
    p->polygonModels.Append(&leaf.model);

    // The ray up the world's y meets the leaf where its local x = 0.5 lies:
    // y = 30 + 2 * 0.5.
    HvVector3 localHit, hit, localNormal, normal;
    float distance = 100.0f;
    const HvModelPolygon* polygon = nullptr;
    uint8_t kind = 0;
    uint32_t code = 0;
    const HvVector3 from(31, 25, 0.5f), up(0, 1, 0);
    ASSERT_TRUE(p->IntersectRay(HvRay(from, up), from, localHit, hit, distance, localNormal, normal, 100.0f, polygon,
                                kind, code, 0x100, 0));
    ASSERT_EQ(p->DecodeHitPart(code), 1u);
    ExpectNear(hit, HvVector3(31, 31, 0.5f), "the ray's world hit");
    ExpectNear(p->PartPointToWorld(code, localHit), hit, "the part's point in the world");
    ExpectNear(p->PartPointToWorld(0, HvVector3(29, 30, 0.5f)), HvVector3(29, 30, 0.5f), "part 0, no node");
    ExpectNear(p->PartPointToWorld(2, localHit), localHit, "a part beyond the list");

    // The shot up the world's y is the part's own x; back again it is the shot.
    float power = 1.0f;
    p->BulletHit(nullptr, GunOfEnergy(100.0f), code, 6.0f, localHit, localNormal, HvVector3(), up, power);
    ASSERT_EQ(hits.Count(), 1u);
    ExpectNear(hits.got[0].vectors[5], HvVector3(1, 0, 0), "C in the part's frame");
    ExpectNear(p->HitFrameToWorld(code, hits.got[0].vectors[5]), up, "C back in the world");
    ExpectNear(p->WorldToHitFrame(0, up), up, "part 0's frame is the world's");

    p->polygonModels.SetSize(0);
    p->movementMode = HvSimController::kShapeBox;
    if (!published) HvSceneInterface::Publish(nullptr);
}

} // namespace
