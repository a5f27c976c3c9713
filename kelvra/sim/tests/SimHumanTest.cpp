// The soldier: construction, its interface, loading on the sample character,
// the body frame, the spawn from a creation message and its refusals.
#include "sim/human/SimHuman.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <memory>
#include <set>
#include <sstream>

#include "SoldierGameFolder.h"
#include "WorldRoomsFixture.h"
#include "data/ActorFile.h"
#include "foundation/HvMemoryLog.h"
#include "foundation/HvRandom.h"
#include "framework/HvGameMessage.h"
#include "framework/HvTypedValue.h"
#include "scene/animation/OrlMotionMgr.h"
#include "sim/human/HumanMotion.h"
#include "sim/human/MotionNames.h"
#include "world/HvSimRoom.h"
#include "world/HvSimScene.h"

namespace {

bool Near(const HvVector3& a, const HvVector3& b, float e = 1e-4f)
{
    return std::fabs(a.x - b.x) < e && std::fabs(a.y - b.y) < e && std::fabs(a.z - b.z) < e;
}

size_t Count(const std::string& text, const std::string& what)
{
    size_t n = 0;
    for (size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1)) ++n;
    return n;
}

} // namespace

TEST(SimHumanTest, ConstructionDefaultsAndPhases)
{
    SimHuman::humansCreated = 0;
    std::unique_ptr<HvObject> made(SimHuman::Create());
    SimHuman* first = dynamic_cast<SimHuman*>(made.get());
    ASSERT_NE(first, nullptr);
    SimHuman second(HvString("b")), third(HvString("c"));
    EXPECT_EQ(first->updatePhase, 1u);
    EXPECT_EQ(second.updatePhase, 0u);
    EXPECT_EQ(third.updatePhase, 1u);
    EXPECT_EQ(first->GetTypeId(), 57);
    EXPECT_EQ(first->name.Length(), 0u);

    SimHuman& h = second;
    EXPECT_EQ(h.GetCompanyIndex(), -1);
    EXPECT_EQ(h.GetPlatoon(), -1);
    EXPECT_EQ(h.GetFireTeam(), -1);
    EXPECT_EQ(h.GetBodyType(), 1);
    EXPECT_FALSE(h.IsManningGun());
    EXPECT_FALSE(h.IsNightVisionOn());
    EXPECT_EQ(h.GetLevelId(), 0);
    EXPECT_TRUE(h.IsHuman());
    EXPECT_TRUE(h.IsDamageable());
    EXPECT_EQ(h.GetTargetPointCount(), 3u);
    EXPECT_FALSE(h.IsDisabled());
    EXPECT_EQ(h.categoryBits, 16u);
    ASSERT_NE(h.motion, nullptr);
    EXPECT_EQ(h.motion->owner, &h);
    EXPECT_GE(h.motion->breathPhase, 0.0f);
    EXPECT_LE(h.motion->breathPhase, 5.0f);
    EXPECT_EQ(h.motion->boneMap->boneCount, 0);
    EXPECT_EQ(h.motion->speedClass, 1);
    EXPECT_EQ(h.motion->drawMotion, 1);
    EXPECT_EQ(h.motion->boltReady, 1);
    EXPECT_FLOAT_EQ(h.motion->fallLandDelay, 0.71666664f);
    EXPECT_FLOAT_EQ(h.motion->peekTime, 100.0f);
    EXPECT_EQ(h.currentState.deathTime, FLT_MAX);

    // Both faces answer alike.
    ISimHuman* face = h.GetSimHuman();
    ASSERT_EQ(face, static_cast<ISimHuman*>(&h));
    IOrlSimController* viaHuman = face;
    IOrlSimController* viaObject = static_cast<OrlSimController*>(&h);
    EXPECT_EQ(viaHuman->GetOrlSimController(), viaObject->GetOrlSimController());
    EXPECT_EQ(viaHuman->GetSimHuman(), viaObject->GetSimHuman());
    EXPECT_EQ(viaHuman->GetOrientation(), viaObject->GetOrientation());
    EXPECT_TRUE(viaHuman->IsHuman());
    EXPECT_EQ(viaHuman->GetName(), viaObject->GetName());
}

TEST(SimHumanTest, WoundsMovementAndBodyType)
{
    SimHuman h(HvString("w"));
    h.currentState.woundBits = 1u << 12; // left forearm
    EXPECT_TRUE(h.IsLeftArmWounded());
    EXPECT_TRUE(h.IsWoundedInZone(12));
    EXPECT_FALSE(h.IsHeadWounded() || h.IsTorsoWounded() || h.IsRightArmWounded() || h.IsLeftLegWounded() ||
                 h.IsRightLegWounded());
    struct Zone {
        int bit;
        bool (SimHuman::*test)();
    };
    const Zone zones[] = {{5, &SimHuman::IsHeadWounded},     {7, &SimHuman::IsHeadWounded},
                          {1, &SimHuman::IsTorsoWounded},    {4, &SimHuman::IsTorsoWounded},
                          {8, &SimHuman::IsRightArmWounded}, {10, &SimHuman::IsRightArmWounded},
                          {11, &SimHuman::IsLeftArmWounded}, {13, &SimHuman::IsLeftArmWounded},
                          {14, &SimHuman::IsRightLegWounded}, {17, &SimHuman::IsRightLegWounded},
                          {18, &SimHuman::IsLeftLegWounded}, {21, &SimHuman::IsLeftLegWounded}};
    for (const Zone& z : zones) {
        h.currentState.woundBits = 1u << z.bit;
        EXPECT_TRUE((h.*z.test)()) << z.bit;
    }
    h.currentState.woundBits = 1u << 1;
    EXPECT_TRUE(h.IsWoundedInZone(33)); // zone modulo 32
    EXPECT_FALSE(h.QueryStateA());
    h.currentState.woundBits = 0x10000000u; // one wound counted
    EXPECT_TRUE(h.QueryStateA());

    h.currentState.actionFlags = 0x8; // sidestep_right
    EXPECT_TRUE(h.IsMoving());
    h.currentState.actionFlags = 0x10; // run alone
    EXPECT_FALSE(h.IsMoving());
    h.currentState.statusFlags = 0x2;
    EXPECT_TRUE(h.IsMoving());
    h.currentState.deathTime = 12.0f;
    EXPECT_TRUE(h.IsDisabled());
    EXPECT_FALSE(h.IsMoving()); // dead

    EXPECT_TRUE(h.IsMale());
    EXPECT_EQ(h.SetBodyType(0), 0);
    EXPECT_FALSE(h.IsMale());
    h.ResetStateRecord();
    EXPECT_EQ(h.currentState.actionFlags, 0);
    EXPECT_EQ(h.GetStateRecord(), &h.currentState);
    EXPECT_TRUE(h.QueryFlagArg(3));
    EXPECT_FALSE(h.QueryFlagArg(2));
}

TEST(SimHumanTest, ActorKindsAndRequestedMotions)
{
    const int32_t kinds[][2] = {{0, 0}, {1, 1}, {2, 2}, {3, 6}, {4, 7}, {5, 8}, {6, 9}, {7, 1}, {-1, 1}};
    for (const auto& k : kinds) EXPECT_EQ(SimHuman::MapActorKind(k[0], 1), k[1]) << k[0];
    SimHuman h(HvString("r"));
    for (int32_t m : {1, 255, 617}) {
        h.SetRequestedMotion(m);
        EXPECT_EQ(h.requestedMotion, uint32_t(m));
    }
    for (int32_t m : {0, 618, 619, -3, 100000}) {
        h.SetRequestedMotion(m);
        EXPECT_EQ(h.requestedMotion, 0u) << m;
    }
}

TEST(SimHumanTest, UpdatesAreSpreadAndEmptySlotsAreUntyped)
{
    SimHuman h(HvString("s"));
    h.SetUpdateInterval(2.0f);
    g_HvRandom.Seed(3);
    for (int i = 0; i < 50; ++i) {
        const float now = HvGameObjectState::GameTime();
        h.ScheduleNextUpdate();
        EXPECT_GE(h.GetNextUpdateTime(), now + 2.0f * 0.5f - 1e-4f);
        EXPECT_LE(h.GetNextUpdateTime(), now + 2.0f * 1.1f + 1e-4f);
    }
    for (uint8_t slot : {0, 1, 3, 200}) EXPECT_FALSE(h.IsTypedItem(slot)) << int(slot);
    EXPECT_EQ(h.GetInventoryItem(-1), nullptr);
    EXPECT_EQ(h.GetInventoryItem(1000), nullptr);
}

TEST(SimHumanTest, ConsoleCommands)
{
    for (const char* c : {"ToggleUseSimHumanInterleave", "i8086mode", "showMotions", "showFacing", "ShowGuns"}) {
        const bool before[5] = {SimHuman::interleaveEnabled, SimHuman::debugMode8086, SimHuman::showMotions,
                                SimHuman::showFacing, SimHuman::showGuns};
        EXPECT_TRUE(SimHuman::RunConsoleCommand(c, {}));
        const bool once[5] = {SimHuman::interleaveEnabled, SimHuman::debugMode8086, SimHuman::showMotions,
                              SimHuman::showFacing, SimHuman::showGuns};
        EXPECT_NE(std::vector<bool>(before, before + 5), std::vector<bool>(once, once + 5)) << c;
        EXPECT_TRUE(SimHuman::RunConsoleCommand(c, {}));
        const bool twice[5] = {SimHuman::interleaveEnabled, SimHuman::debugMode8086, SimHuman::showMotions,
                               SimHuman::showFacing, SimHuman::showGuns};
        EXPECT_EQ(std::vector<bool>(before, before + 5), std::vector<bool>(twice, twice + 5)) << c;
    }
    EXPECT_TRUE(SimHuman::RunConsoleCommand("modelupdate", {"5", "2.5"}));
    EXPECT_FLOAT_EQ(SimHuman::modelUpdateTable[2], 2.5f);
    EXPECT_TRUE(SimHuman::RunConsoleCommand("modelupdate", {"-3", "1"}));
    EXPECT_FLOAT_EQ(SimHuman::modelUpdateTable[0], 1.0f);
    EXPECT_TRUE(SimHuman::RunConsoleCommand("modelupdate", {"1"}));
    EXPECT_FLOAT_EQ(SimHuman::modelUpdateTable[1], 0.1f);
    EXPECT_FALSE(SimHuman::RunConsoleCommand("nosuch", {}));
}

TEST(SimHumanTest, HeadDeathMotionsAreTheEighteen)
{
    const std::set<int32_t> allowed = {522, 523, 524, 532, 533, 534, 535, 536, 537,
                                       538, 539, 540, 541, 542, 543, 554, 555, 557};
    std::set<int32_t> seen;
    g_HvRandom.Seed(7);
    for (int i = 0; i < 2000; ++i) {
        const int32_t m = HumanMotion::PickRandomHeadDeathMotion();
        EXPECT_TRUE(allowed.count(m)) << m;
        seen.insert(m);
    }
    EXPECT_EQ(seen, allowed);
}

class SoldierLoadTest : public ::testing::Test {
protected:
    SoldierGameFolder folder;
};

TEST_F(SoldierLoadTest, LoadsTheSampleCharacterAndItsMotionSet)
{
    folder.Start();
    // The menu figure registered one of the motions first, with its own flags.
    SimHuman h(HvString("t"));
    std::ostringstream memory;
    std::streambuf* old = HvMemoryLog::Get().rdbuf(memory.rdbuf());
    HvMemoryLog::SetOn(true);
    const bool loaded = h.Load(HvFileName("trooper.atr"), false);
    HvMemoryLog::SetOn(false);
    HvMemoryLog::Get().rdbuf(old);
    ASSERT_TRUE(loaded) << DataGameFolder::LogText();

    OrlMotionMgr* mgr = h.motion->motionMgr;
    EXPECT_EQ(mgr->GetCharacterCount(), 4);
    // The motion load makes the last of the list current; the set-up then
    // chooses detail level 0.
    EXPECT_EQ(mgr->GetCurrentCharacter(), 0);
    EXPECT_NE(mgr->GetCurrentNode(), nullptr);
    EXPECT_EQ(mgr->GetBoneCount(), 5);
    EXPECT_EQ(Count(DataGameFolder::LogText(), "HumanMotion: Could not load character: "), 1u)
        << DataGameFolder::LogText();
    EXPECT_NE(DataGameFolder::LogText().find("missing.crp"), std::string::npos);
    EXPECT_EQ(Count(memory.str(), "HumanMotion::Load: Memory before soldier.crp = "), 3u) << memory.str();
    EXPECT_EQ(Count(memory.str(), "HumanMotion::Load: Memory after  soldier.crp = "), 3u);
    EXPECT_EQ(Count(memory.str(), "HumanMotion::LoadMotions: Memory before  = "), 1u);
    EXPECT_EQ(Count(memory.str(), "HumanMotion::LoadMotions: Memory after   = "), 1u);
    EXPECT_EQ(memory.str().find(" = 0\n"), std::string::npos); // real figures

    EXPECT_STREQ(h.attachmentNames[0].CStr(), "helmet.mdl");
    EXPECT_STREQ(h.attachmentNames[5].CStr(), "scarf.mdl");
    EXPECT_EQ(h.attachmentNames[1].Length(), 0u);
    EXPECT_TRUE(mgr->scaleOn);
    EXPECT_FLOAT_EQ(mgr->scale.x, 1.1f);
    EXPECT_FLOAT_EQ(mgr->scale.y, 1.0f);
    EXPECT_FLOAT_EQ(mgr->scale.z, 0.9f);
    // The sample's own bone names are not canonical ones.
    for (int32_t i = 0; i < 5; ++i) EXPECT_EQ(h.motion->boneMap->GetCanonicalBone(i), 0);
    EXPECT_EQ(h.GetActorRecord(), h.actorRecord);
    EXPECT_TRUE(*h.GetDisplayName() == u"Cpl. Tess");

    // Every motion of the folder registered with its row's flags.
    const std::pair<int32_t, uint32_t> flags[] = {{3, 0x200201}, {8, 0x200201}, {223, 0x80009}, {475, 0xE1},
                                                   {522, 0x161},  {177, 0x204},  {390, 0x202}};
    for (const auto& f : flags) {
        ASSERT_NE(h.motion->FindMotion(f.first), nullptr) << MotionName(f.first);
        EXPECT_EQ(h.motion->GetMotionFlags(f.first), f.second) << MotionName(f.first);
    }
    EXPECT_EQ(folder.motions.Get(HvString("086_tum_w1"))->GetFrameCount(), 30);
    // Motions the folder lacks, and indices outside the table, find nothing.
    EXPECT_EQ(h.motion->FindMotion(1), nullptr);
    EXPECT_EQ(h.motion->FindMotion(0), nullptr);
    EXPECT_EQ(h.motion->FindMotion(618), nullptr);
    EXPECT_EQ(h.motion->FindMotion(-1), nullptr);
    EXPECT_EQ(h.motion->GetMotionFlags(700), 0u);
    EXPECT_EQ(mgr->removeDrift[0], 0); // segment 4 left travel off

    // A second soldier finds the motions and stores the row's flags again.
    HvMotion* walk = h.motion->FindMotion(3);
    walk->SetFlags(0x402);
    SimHuman second(HvString("u"));
    ASSERT_TRUE(second.Load(HvFileName("single.atr"), false));
    EXPECT_EQ(second.motion->FindMotion(3), walk);
    EXPECT_EQ(second.motion->GetMotionFlags(3), 0x200201u);
    EXPECT_EQ(second.motion->motionMgr->GetCharacterCount(), 1);
    EXPECT_EQ(second.motion->motionMgr->GetCurrentCharacter(), 0);
}

TEST_F(SoldierLoadTest, RefusedActors)
{
    folder.Start();
    SimHuman h(HvString("n"));
    EXPECT_FALSE(h.Load(HvFileName("nobody.atr"), false));
    EXPECT_NE(DataGameFolder::LogText().find("SimHuman: Load: could not parse nobody.atr"), std::string::npos)
        << DataGameFolder::LogText();
    EXPECT_EQ(h.actorRecord, nullptr);
    // No multiplayer actor block is kept yet: a multiplayer actor is not found.
    EXPECT_FALSE(h.Load(HvFileName("trooper.atr"), true));

    DataGameFolder::LogText().clear();
    SimHuman ghost(HvString("g"));
    EXPECT_FALSE(ghost.Load(HvFileName("ghost.atr"), false));
    EXPECT_NE(DataGameFolder::LogText().find("HumanMotion: Could not load character: "), std::string::npos);
    EXPECT_NE(DataGameFolder::LogText().find("SimHuman: Could not initialize models for actor file ghost.atr"),
              std::string::npos);
    // Without a skeleton nothing registers and the set-up still ran.
    EXPECT_EQ(ghost.motion->boneMap->boneCount, 0);
    EXPECT_EQ(ghost.motion->FindMotion(3), nullptr);
    EXPECT_FLOAT_EQ(ghost.collisionRadius, 0.35f);
    EXPECT_FLOAT_EQ(ghost.collisionHeight, 1.7f);
}

TEST_F(SoldierLoadTest, BoneNamesAndBodyFrameOnTheCanonicalSkeleton)
{
    folder.Start();
    SimHuman h(HvString("c"));
    ASSERT_TRUE(h.Load(HvFileName("canon.atr"), false)) << DataGameFolder::LogText();
    const BoneNameMap& map = *h.motion->boneMap;
    ASSERT_EQ(map.boneCount, 5);
    EXPECT_STREQ(map.GetBoneName(7).CStr(), "Head");
    EXPECT_STREQ(map.GetBoneName(1).CStr(), "SpineRoot01");
    EXPECT_STREQ(map.GetBoneName(6).CStr(), "Neck");
    EXPECT_STREQ(map.GetBoneName(3).CStr(), ""); // no mid spine
    EXPECT_EQ(map.GetCanonicalBone(map.GetBoneIndex(18)), 18);

    OrlMotionMgr* mgr = h.motion->motionMgr;
    mgr->ComputePose();
    HvVector3 headLocal;
    HvQuaternion headRotation;
    ASSERT_TRUE(mgr->GetBoneWorldTransform(HvString("Head"), headLocal, headRotation));
    EXPECT_GT(headLocal.z, 0.5f); // the head stands above the pelvis

    h.currentState.position = HvVector3(10, 20, 0);
    h.currentState.bodyDirection = HvVector3(0, 1, 0); // a quarter turn left
    h.UpdateUprightFrame();
    HvVector3 head;
    h.GetBoneWorldPosition(head, 7);
    EXPECT_TRUE(Near(head, HvVector3(10 - headLocal.y, 20 + headLocal.x, headLocal.z))) << head.x << " " << head.y;
    h.UpdateBodyPoints();
    EXPECT_TRUE(Near(h.bodyPoints[0], head));
    EXPECT_TRUE(Near(*h.GetAimPoint(), head)) << "the sight tests look from the head";
    HvVector3 target;
    EXPECT_TRUE(Near(*h.GetTargetPoint(&target, 0), head));
    HvVector3 spine;
    h.GetBoneWorldPosition(spine, 3); // a bone the character lacks: the body's origin
    EXPECT_TRUE(Near(spine, h.currentState.position));

    // The two frame conversions undo each other.
    const HvVector3 v(0.3f, -1.2f, 0.7f);
    HvVector3 world, back;
    h.BoneFrameToWorld(world, v, 7);
    h.WorldToBoneFrame(back, world, 7);
    EXPECT_TRUE(Near(back, v));
    h.BoneFrameToWorld(world, HvVector3(1, 0, 0), 1);
    EXPECT_NEAR(std::sqrt(world.x * world.x + world.y * world.y + world.z * world.z), 1.0f, 1e-4f);

    h.SetForcedClearance(true);
    EXPECT_TRUE(h.HasForcedClearance());
    EXPECT_EQ(h.forcedClearance, 3);
    h.SetForcedClearance(false);
    EXPECT_FALSE(h.HasForcedClearance());
}

namespace {

struct Creation {
    const char* name = "alpha";
    const char* actor = "data\\actor\\trooper.atr";
    float position[3] = {1.0f, 1.0f, 0.0f};
    uint32_t company = 1, platoon = 2, team = 3, member = 4; // as the force's creators send them
    bool avatar = false, multiplayer = false;
    float yaw = 0.0f;
    int32_t posture = 1;
    uint32_t code = 7;
    int32_t streamValue = 11;
    bool standardSet = false;
    int32_t ai = 5;
};

HvGameMessage* Message(const Creation& c, int32_t params = 16)
{
    HvGameMessage* m = HvGameMessage::Create(69);
    HvFloat4* p = HvFloat4::Create();
    for (int i = 0; i < 3; ++i) p->value[i] = c.position[i];
    HvObject* values[16] = {HvStr::Create(c.name),          HvStr::Create(c.actor),
                            p,                              HvInt::Create(0),
                            HvULong::Create(c.company),     HvULong::Create(c.platoon),
                            HvULong::Create(c.team),        HvULong::Create(c.member),
                            HvBool::Create(c.avatar),       HvBool::Create(c.multiplayer),
                            HvFloat::Create(c.yaw),         HvInt::Create(c.posture),
                            HvULong::Create(c.code),        HvInt::Create(c.streamValue),
                            HvBool::Create(c.standardSet),  HvInt::Create(c.ai)};
    for (int i = 0; i < 16; ++i) {
        if (i < params) m->AddParam(values[i]);
        else values[i]->Release();
    }
    return m;
}

} // namespace

class SoldierSpawnTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder.Start();
        mapwriter::Room r;
        r.name = "7";
        worldrooms::Floor(r.floors, 0, 0, 4, 4, 0);
        room = world.Load(r);
        ASSERT_NE(room, nullptr);
    }
    bool Spawn(SimHuman& h, const Creation& c, int32_t params = 16)
    {
        HvGameMessage* m = Message(c, params);
        const bool r = h.InitFromCreationMessage(m);
        m->Release();
        return r;
    }
    // The world of the test stands in for whatever scene an earlier test left
    // published, which is published again afterwards.
    struct KeepScene {
        HvSimScene* previous = HvSimScene::Get();
        ~KeepScene() { HvSimScene::SetGlobal(previous); }
    };
    SoldierGameFolder folder;
    KeepScene keep;
    worldrooms::World world;
    HvSimRoom* room = nullptr;
};

TEST_F(SoldierSpawnTest, ASoldierFromItsCreationMessage)
{
    SimHuman h{HvString()};
    h.SetOwnerPlayer(HvGameMessage::LocalPlayer());
    Creation c;
    c.avatar = true;
    ASSERT_TRUE(Spawn(h, c));
    EXPECT_STREQ(h.name.CStr(), "alpha");
    EXPECT_STREQ(h.actorFileName.CStr(), "trooper.atr");
    EXPECT_EQ(h.GetIndex(), 1) << "the company is the soldier's side";
    EXPECT_EQ(h.GetCompanyIndex(), 1);
    EXPECT_EQ(h.GetPlatoon(), 2);
    EXPECT_EQ(h.GetFireTeam(), 3);
    EXPECT_EQ(h.GetTeamMember(), 4);
    EXPECT_EQ(h.GetAIControlMode(), 0); // the local player's avatar
    EXPECT_EQ(h.motion->posture, 1);
    EXPECT_EQ(h.currentState.modeA, 1u);
    EXPECT_EQ(h.spawnCode, 7u);
    EXPECT_EQ(h.streamValueB, 11);
    EXPECT_EQ(h.motion->altMotionSet, 1);
    EXPECT_TRUE(h.IsEnemy());
    EXPECT_EQ(h.GetValueA(), 5);
    ASSERT_NE(h.actorRecord, nullptr);
    EXPECT_EQ(h.room, room);
    EXPECT_EQ(h.viewRoom, room);
    EXPECT_EQ(h.cameraRoom, room);
    EXPECT_NE(h.level, nullptr);
    EXPECT_EQ(h.headLevel, h.level);
    EXPECT_TRUE(Near(h.headPoint, HvVector3(1, 1, 1.8f)));
    EXPECT_TRUE(Near(*h.GetPosition(), HvVector3(1, 1, 0)));
    EXPECT_TRUE(Near(h.currentState.facing, HvVector3(1, 0, 0))); // yaw 0: the scene's forward axis
    // The first pose ran: the eye point is set (never below 0.1).
    EXPECT_GE(h.motion->eyeOffset.z, 0.1f);
    for (const SimHumanState* s : {&h.networkState, &h.previousState}) {
        EXPECT_TRUE(Near(s->position, h.currentState.position));
        EXPECT_TRUE(Near(s->bodyDirection, h.currentState.bodyDirection));
        EXPECT_EQ(s->heading, h.currentState.heading);
        EXPECT_EQ(s->modeA, h.currentState.modeA);
    }

    SimHuman turned{HvString()};
    c.yaw = 1.0f;
    c.code = 19; // out of range: ignored
    c.posture = 3;
    c.standardSet = true;
    ASSERT_TRUE(Spawn(turned, c));
    EXPECT_TRUE(Near(turned.currentState.bodyDirection, HvVector3(std::cos(1.0f), std::sin(1.0f), 0)));
    EXPECT_FLOAT_EQ(turned.currentState.yaw, 1.0f);
    EXPECT_EQ(turned.spawnCode, 0u);
    EXPECT_EQ(turned.motion->posture, 3);
    EXPECT_EQ(turned.GetStance(), 3);
    EXPECT_EQ(turned.motion->altMotionSet, 0);
    EXPECT_EQ(turned.GetAIControlMode(), 2); // an avatar owned elsewhere
}

TEST_F(SoldierSpawnTest, OutsideEveryRoomTheSoldierStaysUnplaced)
{
    SimHuman h{HvString()};
    Creation c;
    c.position[0] = 50.0f;
    c.actor = "nobody.atr"; // a failed load does not stop the spawn
    ASSERT_TRUE(Spawn(h, c));
    EXPECT_STREQ(h.name.CStr(), "alpha");
    EXPECT_EQ(h.GetTeamMember(), 4);
    EXPECT_EQ(h.room, nullptr);
    EXPECT_TRUE(Near(h.currentState.position, HvVector3(1000, 1000, 1000)));
    EXPECT_NE(DataGameFolder::LogText().find("SimHuman: Load: could not parse nobody.atr"), std::string::npos);
}

TEST_F(SoldierSpawnTest, RefusedMessagesLeaveTheSoldierAsConstructed)
{
    struct Case {
        const char* what;
        Creation c;
        int32_t params;
        const char* log;
    };
    Creation posture;
    posture.posture = 4;
    Creation negative;
    negative.posture = -1;
    Creation nan;
    nan.position[1] = std::nanf("");
    Creation badYaw;
    badYaw.yaw = INFINITY;
    const Case cases[] = {
        {"posture 4", posture, 16, "posture outside 0 to 3"},
        {"posture -1", negative, 16, "posture outside 0 to 3"},
        {"a position that is not a number", nan, 16, "not a number"},
        {"an infinite yaw", badYaw, 16, "not a number"},
        {"fifteen parameters", Creation(), 15, "too few parameters"},
    };
    for (const Case& k : cases) {
        DataGameFolder::LogText().clear();
        SimHuman h(HvString("kept"));
        EXPECT_FALSE(Spawn(h, k.c, k.params)) << k.what;
        EXPECT_STREQ(h.name.CStr(), "kept") << k.what;
        EXPECT_EQ(h.GetCompanyIndex(), -1) << k.what;
        EXPECT_EQ(h.actorRecord, nullptr) << k.what;
        EXPECT_EQ(h.motion->posture, 0) << k.what;
        EXPECT_NE(DataGameFolder::LogText().find(k.log), std::string::npos) << k.what;
    }
    // A parameter of another type than the message's form.
    HvGameMessage* m = Message(Creation());
    HvGameMessage* wrong = HvGameMessage::Create(69);
    for (int32_t i = 0; i < 16; ++i) {
        HvObject* p = i == 11 ? static_cast<HvObject*>(HvFloat::Create(1.0f)) : m->GetParam(i);
        if (i != 11) p->AddRef();
        wrong->AddParam(p);
    }
    SimHuman h(HvString("kept"));
    EXPECT_FALSE(h.InitFromCreationMessage(wrong));
    EXPECT_NE(DataGameFolder::LogText().find("wrong type"), std::string::npos);
    EXPECT_FALSE(h.InitFromCreationMessage(nullptr));
    wrong->Release();
    m->Release();
}

TEST_F(SoldierSpawnTest, InventoryFilesLoadOnlyFromTheDataFolders)
{
    SimHuman h(HvString("i"));
    for (const char* refused : {"", "..\\..\\secret.kit", "c:\\secret.kit", "/etc/passwd", "kits\\tiny.kit",
                                "a..kit"}) {
        EXPECT_FALSE(h.LoadInventoryFile(HvString(refused))) << refused;
    }
    EXPECT_FALSE(h.LoadInventoryFile(HvString("absent.kit")));
    EXPECT_NE(DataGameFolder::LogText().find("SimHuman: inventory file not found: absent.kit"), std::string::npos);
    EXPECT_TRUE(h.LoadInventoryFile(HvString("tiny.kit"))) << DataGameFolder::LogText();
}

TEST_F(SoldierSpawnTest, GroundFrameFollowsTheFloor)
{
    // Flat ground: the ground frame is the upright frame.
    SimHuman flat{HvString()};
    Creation c;
    c.actor = "canon.atr";
    c.position[0] = 2.0f, c.position[1] = 2.0f;
    c.yaw = 0.5f;
    ASSERT_TRUE(Spawn(flat, c));
    flat.motion->motionMgr->ComputePose();
    flat.UpdateUprightFrame();
    const HvQuaternion upright = flat.bodyRotation;
    flat.UpdateGroundFrame();
    HvVector3 up;
    flat.bodyRotation.RotateVector(up, HvVector3(0, 0, 1));
    EXPECT_TRUE(Near(up, HvVector3(0, 0, 1)));
    HvVector3 a, b;
    upright.RotateVector(a, HvVector3(1, 0, 0));
    flat.bodyRotation.RotateVector(b, HvVector3(1, 0, 0));
    EXPECT_TRUE(Near(a, b));

    // A ramp rising 0.1 per unit along x tilts the body back against it.
    worldrooms::World slope;
    mapwriter::Room r;
    r.name = "8";
    worldrooms::Ramp(r.floors, 0, 0, 8, 4, 0, 0.8f);
    r.floorFlags = 0x40; // floors at any height
    r.levels = {{"ground", {-1, -1, -1}, {9, 5, 3}, {0.0f}}};
    r.entries = {0.0f};
    ASSERT_NE(slope.Load(r), nullptr);
    slope.scene.BuildLevelMapValues();
    SimHuman tilted{HvString()};
    c.position[0] = 4.0f, c.position[2] = 0.45f; // just above the ramp
    c.yaw = 0.0f;
    ASSERT_TRUE(Spawn(tilted, c));
    ASSERT_NE(tilted.level, nullptr);
    tilted.motion->motionMgr->ComputePose();
    tilted.UpdateGroundFrame();
    tilted.bodyRotation.RotateVector(up, HvVector3(0, 0, 1));
    const float k = 1.0f / std::sqrt(1.01f);
    EXPECT_TRUE(Near(up, HvVector3(-0.1f * k, 0, k), 2e-3f)) << up.x << " " << up.y << " " << up.z;
}

TEST_F(SoldierSpawnTest, WallClearanceInFrontOfTheFace)
{
    struct Case {
        float wallX; // none when below 0
        int32_t clearance;
    };
    const Case cases[] = {{-1.0f, 0}, {2.2f, 2}, {2.0f, 1}, {2.6f, 3}};
    for (const Case& k : cases) {
        worldrooms::World w;
        mapwriter::Room r;
        r.name = "9";
        worldrooms::Floor(r.floors, 0, 0, 4, 4, 0);
        if (k.wallX >= 0) worldrooms::WallX(r.walls, k.wallX, 0, 4, 0, 3);
        ASSERT_NE(w.Load(r), nullptr);
        SimHuman h{HvString()};
        h.SetOwnerPlayer(HvGameMessage::LocalPlayer());
        Creation c;
        c.actor = "canon.atr";
        c.position[0] = 3.0f, c.position[1] = 2.0f;
        c.yaw = 3.14159265f; // facing -x
        ASSERT_TRUE(Spawn(h, c));
        h.motion->motionMgr->ComputePose();
        EXPECT_EQ(h.GetWallClearance(), k.clearance) << k.wallX;
        EXPECT_EQ(h.currentState.flagD, k.clearance != 0 ? 1 : 0) << k.wallX;
        h.SetForcedClearance(true);
        EXPECT_EQ(h.GetWallClearance(), 3) << k.wallX;
    }
}
