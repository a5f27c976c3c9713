// The soldier: construction, its interface, loading on the sample character,
// the body frame, the spawn from a creation message and its refusals.
#include "sim/human/SimHuman.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "SoldierGameFolder.h"
#include "WorldRoomsFixture.h"
#include "data/ActorFile.h"
#include "foundation/HvMemoryLog.h"
#include "foundation/HvRandom.h"
#include "framework/HvClock.h"
#include "framework/HvGameMessage.h"
#include "framework/HvGameStateMgr.h"
#include "framework/HvNetworkMgr.h"
#include "framework/HvPlayerInfo.h"
#include "framework/HvTypedValue.h"
#include "framework/IOrlDisplayMgr.h"
#include "framework/tests/QuietDisplayMgr.h"
#include "scene/animation/OrlMotionMgr.h"
#include "sim/human/HumanMotion.h"
#include "sim/human/IHumanSounds.h"
#include "sim/human/MotionNames.h"
#include "world/HvSimRoom.h"
#include "world/HvSimScene.h"

namespace {

// Compares axis by axis, not by distance, and the difference must be strictly below e. A
// coordinate that is not a number makes its comparison false, so such a point is near nothing, not
// even itself.
bool Near(const HvVector3& a, const HvVector3& b, float e = 1e-4f)
{
    return std::fabs(a.x - b.x) < e && std::fabs(a.y - b.y) < e && std::fabs(a.z - b.z) < e;
}

// The search resumes one character after each hit, so overlapping hits count too: "aa" occurs
// twice in "aaa".
size_t Count(const std::string& text, const std::string& what)
{
    size_t n = 0;
    for (size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1)) ++n;
    return n;
}

} // namespace

TEST(SimHumanTest, ConstructionDefaultsAndPhases)
{
    // The counter is static and other tests construct soldiers too, so it is set to 0 to make the
    // phases predictable. They alternate with the order of creation: 1, 0, 1 for the three made
    // here.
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
    // Checked as a range and not as one value: the phase may start anywhere from 0 to 5.
    EXPECT_GE(h.motion->breathPhase, 0.0f);
    EXPECT_LE(h.motion->breathPhase, 5.0f);
    EXPECT_EQ(h.motion->boneMap->boneCount, 0);
    EXPECT_EQ(h.motion->speedClass, 1);
    EXPECT_EQ(h.motion->drawMotion, 1);
    EXPECT_EQ(h.motion->boltReady, 1);
    EXPECT_FLOAT_EQ(h.motion->fallLandDelay, 0.71666664f);
    EXPECT_FLOAT_EQ(h.motion->peekTime, 100.0f);
    // FLT_MAX stands for a death that has not happened. IsDisabled is false with it and turns true
    // once a real time such as 12 is stored.
    EXPECT_EQ(h.currentState.deathTime, FLT_MAX);

    // Both faces answer alike.
    ISimHuman* face = h.GetSimHuman();
    // A soldier can be reached as IOrlSimController along two bases, ISimHuman and
    // OrlSimController. Callers hold either pointer, so the same question has to get the same
    // answer through both.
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
    // woundBits holds one bit for each body zone. Bit 12 must answer for the left arm and for no
    // other part, which catches ranges that overlap.
    h.currentState.woundBits = 1u << 12; // left forearm
    EXPECT_TRUE(h.IsLeftArmWounded());
    EXPECT_TRUE(h.IsWoundedInZone(12));
    EXPECT_FALSE(h.IsHeadWounded() || h.IsTorsoWounded() || h.IsRightArmWounded() || h.IsLeftLegWounded() ||
                 h.IsRightLegWounded());
    struct Zone {
        int bit;
        bool (SimHuman::*test)();
    };
    // Two bits for each of the six body parts, the lower and the upper of those tested, because an
    // error in a range shows first at its ends. The member pointer lets one loop call six
    // different methods.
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
    // 33 modulo 32 is 1, the bit set just above.
    EXPECT_TRUE(h.IsWoundedInZone(33)); // zone modulo 32
    EXPECT_FALSE(h.QueryStateA());
    // This is bit 28, above the zone bits in the table. A zone bit alone leaves QueryStateA false,
    // as the check before shows; the bit up here makes it true.
    h.currentState.woundBits = 0x10000000u; // one wound counted
    EXPECT_TRUE(h.QueryStateA());

    h.currentState.actionFlags = 0x8; // sidestep_right
    EXPECT_TRUE(h.IsMoving());
    // Run without a direction is no movement. This flag stays set through the next checks, where
    // the status bit 0x2 is enough to make the soldier move.
    h.currentState.actionFlags = 0x10; // run alone
    EXPECT_FALSE(h.IsMoving());
    h.currentState.statusFlags = 0x2;
    EXPECT_TRUE(h.IsMoving());
    h.currentState.deathTime = 12.0f;
    EXPECT_TRUE(h.IsDisabled());
    // The status bit that counted as movement two checks earlier is still set, so it is the death
    // time that overrides it.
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
    // Pairs of actor kind and result. From kind 3 on the result jumps to 6 and then rises by one.
    // 7 and -1 lie outside the listed kinds 0 to 6 and come out as 1, just as kind 1 does.
    const int32_t kinds[][2] = {{0, 0}, {1, 1}, {2, 2}, {3, 6}, {4, 7}, {5, 8}, {6, 9}, {7, 1}, {-1, 1}};
    for (const auto& k : kinds) EXPECT_EQ(SimHuman::MapActorKind(k[0], 1), k[1]) << k[0];
    SimHuman h(HvString("r"));
    for (int32_t m : {1, 255, 617}) {
        h.SetRequestedMotion(m);
        EXPECT_EQ(h.requestedMotion, uint32_t(m));
    }
    // The request is still 617 from the loop above, so the first value, 0, shows that a request
    // can be cleared. The others lie outside 1 to 617 and must leave 0 and not their own number.
    for (int32_t m : {0, 618, 619, -3, 100000}) {
        h.SetRequestedMotion(m);
        EXPECT_EQ(h.requestedMotion, 0u) << m;
    }
}

TEST(SimHumanTest, UpdatesAreSpreadAndEmptySlotsAreUntyped)
{
    SimHuman h(HvString("s"));
    h.SetUpdateInterval(2.0f);
    // A fixed seed makes the 50 draws repeatable. With an interval of 2 the next update must fall
    // between 1.0 and 2.2 after the present time, which keeps soldiers from all updating together;
    // 1e-4 allows for float rounding.
    g_HvRandom.Seed(3);
    for (int i = 0; i < 50; ++i) {
        const float now = HvGameObjectState::GameTime();
        h.ScheduleNextUpdate();
        EXPECT_GE(h.GetNextUpdateTime(), now + 2.0f * 0.5f - 1e-4f);
        EXPECT_LE(h.GetNextUpdateTime(), now + 2.0f * 1.1f + 1e-4f);
    }
    for (uint8_t slot : {0, 1, 3, 200}) EXPECT_FALSE(h.IsTypedItem(slot)) << int(slot);
    // Indices outside the inventory, below and above, give null, so callers may pass an unchecked
    // index but have to test the result.
    EXPECT_EQ(h.GetInventoryItem(-1), nullptr);
    EXPECT_EQ(h.GetInventoryItem(1000), nullptr);
}

TEST(SimHumanTest, ConsoleCommands)
{
    // Each command flips a static switch. One run must change the set of five and a second run
    // must bring it back exactly, which also leaves the switches as later tests expect them.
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
    // The index is held to the table's range of 0 to 2: 5 writes entry 2 and -3 writes entry 0.
    // Without a second argument the entry gets 0.1. An unknown command returns false.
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
    // The allowed motions are not one range: 525 to 531, 544 to 553 and 556 are left out. Every
    // draw must be in the set and, at the end, every member must have been drawn. So both a stray
    // motion and one that can't come up fail the test, and the seed keeps the result repeatable.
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

// The folder is not started here. Each test calls Start itself, so that it can first write further
// actor files, as the face test does.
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
    // The memory log is pointed at a local buffer for the load alone. The old buffer goes back
    // before the result is asserted, because a failing ASSERT leaves the function and the log
    // would keep a pointer to a destroyed buffer.
    std::streambuf* old = HvMemoryLog::Get().rdbuf(memory.rdbuf());
    HvMemoryLog::SetOn(true);
    const bool loaded = h.Load(HvFileName("trooper.atr"), false);
    HvMemoryLog::SetOn(false);
    HvMemoryLog::Get().rdbuf(old);
    ASSERT_TRUE(loaded) << DataGameFolder::LogText();

    OrlMotionMgr* mgr = h.motion->motionMgr;
    // A model that fails to load still takes a place in the list. Three loads of soldier.crp are
    // logged below and one failure for missing.crp, which makes the four.
    EXPECT_EQ(mgr->GetCharacterCount(), 4);
    // The motion load makes the last of the list current; the set-up then
    // chooses detail level 0.
    EXPECT_EQ(mgr->GetCurrentCharacter(), 0);
    EXPECT_NE(mgr->GetCurrentNode(), nullptr);
    EXPECT_EQ(mgr->GetBoneCount(), 21);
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
    // The three factors differ, so mixing up two axes would show.
    EXPECT_FLOAT_EQ(mgr->scale.x, 1.1f);
    EXPECT_FLOAT_EQ(mgr->scale.y, 1.0f);
    EXPECT_FLOAT_EQ(mgr->scale.z, 0.9f);
    // The sample's bones are the 21 standard ones, in the standard order.
    for (int32_t i = 0; i < 21; ++i) EXPECT_EQ(h.motion->boneMap->GetCanonicalBone(i), i + 1) << i;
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
    // Motions are shared between soldiers: the second load must find this same object, not
    // register another. Its flags are changed first to show that the load writes the row's
    // 0x200201 over whatever is there. A flag set for one soldier is therefore seen by the others
    // too.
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

    // The log is shared and keeps growing, so it is emptied before the next refusal to keep lines
    // of the first from matching.
    DataGameFolder::LogText().clear();
    SimHuman ghost(HvString("g"));
    // Unlike nobody.atr, this actor can be parsed and fails later, at its model. The load returns
    // false, yet the collision size is already set.
    EXPECT_FALSE(ghost.Load(HvFileName("ghost.atr"), false));
    EXPECT_NE(DataGameFolder::LogText().find("HumanMotion: Could not load character: "), std::string::npos);
    EXPECT_NE(DataGameFolder::LogText().find("SimHuman: Could not initialize models for actor file ghost.atr"),
              std::string::npos);
    // Without a skeleton nothing registers and the set-up still ran.
    EXPECT_EQ(ghost.motion->boneMap->boneCount, 0);
    EXPECT_EQ(ghost.motion->FindMotion(3), nullptr);
    EXPECT_FLOAT_EQ(ghost.collisionRadius, 0.35f);
    EXPECT_FLOAT_EQ(ghost.collisionHeight, 1.7f);

    // A multiplayer actor (a mission's platoon leader too) is read from the
    // one actor table, without a campaign record; last, as its motions stay
    // registered.
    EXPECT_FALSE(h.Load(HvFileName("nobody.atr"), true));
    // The same soldier was refused twice before this call, so a failed load must leave it fit for
    // another try.
    EXPECT_TRUE(h.Load(HvFileName("trooper.atr"), true));
    EXPECT_NE(h.actorRecord, nullptr);
    EXPECT_EQ(h.campaignRecord, nullptr);
}

namespace {

// A display that makes face textures: each made one is a distinct handle,
// and every texture call is recorded.
struct FaceDisplay : QuietDisplayMgr {
    struct Made {
        HvGeometryNode* geometry;
        std::string file;
    };
    struct Shown {
        HvGeometryNode* geometry;
        HvRenderState* state;
        std::string part;
    };
    char handles[16] = {};
    std::vector<Made> made;
    std::vector<Shown> shown;
    std::vector<HvRenderState*> released;
    HvRenderState* Handle(size_t i) { return reinterpret_cast<HvRenderState*>(&handles[i]); }

    HvRenderState* MakeHeadTextureState(HvGeometryNode* geometry, const HvString& file) override
    {
        // Recorded before the name is looked at, so a request that yields null also uses up an
        // index, and later handles still match their entries.
        made.push_back({geometry, file.CStr()});
        // An empty name loads nothing.
        return file.Length() > 0 ? Handle(made.size() - 1) : nullptr;
    }
    void ReplaceTexture(HvGeometryNode* geometry, HvRenderState* state, const HvString& part) override
    {
        shown.push_back({geometry, state, part.CStr()});
    }
    // Recorded with the part "record <index of the face replaced>".
    void ReplaceTextureByRecord(HvGeometryNode* geometry, HvRenderState* state, HvRenderState* record) override
    {
        // The distance from the start of handles is the index of the replaced face. Handle(1), for
        // example, is written as "record 1".
        shown.push_back({geometry, state, "record " + std::to_string(reinterpret_cast<char*>(record) - handles)});
    }
    void ReleaseTextureState(HvRenderState* state) override { released.push_back(state); }
};

// A sound manager that hands out numbered emitters and records what becomes
// of them.
struct EmitterSounds : IHumanSounds {
    struct Made {
        OrlSimController* owner;
        bool withOption;
    };
    struct Started {
        void* emitter;
        HvVector3 point;
        int32_t room;
    };
    char handles[16] = {};
    std::vector<Made> made;
    std::vector<void*> released;
    std::vector<Started> started;
    // Filled by the tests and not by StartAt. That separates a line that was started from one that
    // can be heard, which IsVoicePlaying has to tell apart.
    std::set<void*> playing;
    EmitterSounds() { IHumanSounds::Install(this); }
    ~EmitterSounds() override { IHumanSounds::Install(nullptr); }
    void* Handle(size_t i) { return &handles[i]; }

    void* CreateEmitter(OrlSimController* owner, bool withOption) override
    {
        made.push_back({owner, withOption});
        return Handle(made.size() - 1);
    }
    void ReleaseEmitter(void* emitter) override { released.push_back(emitter); }
    void StartAt(void* emitter, const HvVector3& point, int32_t room) override
    {
        started.push_back({emitter, point, room});
    }
    bool IsPlaying(void* emitter) override { return playing.count(emitter) != 0; }
    void PlayAt(const char*, const HvVector3&, int32_t) override {}
    void Play(void*, const char*, int32_t, float, const HvVector3&) override {}
    void SetLooping(void*, bool) override {}
};

} // namespace

TEST_F(SoldierLoadTest, FacesAreMadeForTheHeadShownOnEveryModelAndGivenBack)
{
    // Three models, the second of which does not load.
    folder.WriteActor("faces.atr", "<BlinkFaceName>blink.tga</BlinkFaceName>\n<ModelName>soldier.crp</ModelName>\n"
                                   "<LOD2>missing.crp</LOD2>\n<LOD3>soldier.crp</LOD3>\n");
    folder.Start();
    HvClock* clock = HvClock::GetInstance();
    // The clock is shared by the whole program. The test moves it to reach the blinks and puts
    // this time back at its end.
    const float startTime = clock->gameTime;
    FaceDisplay display;
    // Held by pointer so that the test can destroy the soldier while the display still exists, and
    // then look at which faces were given back.
    auto h = std::make_unique<SimHuman>(HvString("f"));
    ASSERT_TRUE(h->Load(HvFileName("faces.atr"), false)) << DataGameFolder::LogText();
    const std::vector<HvGeometryNode*>& models = h->motion->motionMgr->nodes;
    ASSERT_EQ(models.size(), 3u);
    ASSERT_NE(models[0], nullptr);
    ASSERT_EQ(models[1], nullptr);
    ASSERT_NE(models[2], nullptr);

    // Both faces are made for the model of detail level 0, open eyes first.
    ASSERT_EQ(display.made.size(), 2u);
    EXPECT_EQ(display.made[0].geometry, models[0]);
    EXPECT_EQ(display.made[0].file, "face.tga");
    EXPECT_EQ(display.made[1].geometry, models[0]);
    EXPECT_EQ(display.made[1].file, "blink.tga");
    EXPECT_EQ(h->faceTexture, display.Handle(0));
    EXPECT_EQ(h->blinkFaceTexture, display.Handle(1));
    EXPECT_EQ(h->eyesClosed, 0);
    EXPECT_FLOAT_EQ(h->nextBlinkTime, startTime + 5.0f);
    // The open face goes on the head of every model that loaded, the last
    // model first; selecting the models in turn left level 0 current.
    ASSERT_EQ(display.shown.size(), 2u);
    EXPECT_EQ(display.shown[0].geometry, models[2]);
    EXPECT_EQ(display.shown[1].geometry, models[0]);
    for (const auto& s : display.shown) {
        EXPECT_EQ(s.state, h->faceTexture);
        EXPECT_EQ(s.part, "head.hvb");
    }
    EXPECT_EQ(h->motion->motionMgr->GetCurrentCharacter(), 0);

    // The blink: nothing before its time, then the closed face for at most
    // 0.3 s, then the open one again for at most 5 s.
    display.shown.clear();
    // Exactly at the blink time nothing may change yet; the face turns once the clock has passed
    // it. Hence the further step of 0.01.
    clock->gameTime = h->nextBlinkTime;
    h->UpdateFaceTexture();
    EXPECT_TRUE(display.shown.empty());
    clock->gameTime += 0.01f;
    h->UpdateFaceTexture();
    EXPECT_EQ(h->eyesClosed, 1);
    ASSERT_EQ(display.shown.size(), 2u);
    // The closed face replaces the open one the head parts wear now.
    for (const auto& s : display.shown) {
        EXPECT_EQ(s.state, h->blinkFaceTexture);
        // The blink names the texture to be replaced, here handle 0, the open face. The part name
        // "head.hvb" serves the first placing alone. On reopening, the roles swap and the record
        // is 1.
        EXPECT_EQ(s.part, "record 0");
    }
    EXPECT_GE(h->nextBlinkTime, clock->gameTime);
    EXPECT_LE(h->nextBlinkTime, clock->gameTime + 0.3f);
    display.shown.clear();
    clock->gameTime = h->nextBlinkTime + 0.01f;
    h->UpdateFaceTexture();
    EXPECT_EQ(h->eyesClosed, 0);
    ASSERT_EQ(display.shown.size(), 2u);
    EXPECT_EQ(display.shown[0].state, h->faceTexture);
    EXPECT_EQ(display.shown[0].part, "record 1");
    EXPECT_LE(h->nextBlinkTime, clock->gameTime + 5.0f);

    // A second set-up (a soldier read back) gives the first faces back
    // before it makes new ones: nothing is made twice over.
    ASSERT_TRUE(h->SetUpModels());
    // Order matters in both lists: the open face is released first and made first. Requests 0 and
    // 1 served the first set-up, so the new faces are handles 2 and 3.
    EXPECT_EQ(display.released, (std::vector<HvRenderState*>{display.Handle(0), display.Handle(1)}));
    EXPECT_EQ(h->faceTexture, display.Handle(2));
    EXPECT_EQ(h->blinkFaceTexture, display.Handle(3));
    display.released.clear();
    h.reset();
    EXPECT_EQ(display.released, (std::vector<HvRenderState*>{display.Handle(2), display.Handle(3)}));

    // An actor without a blink face blinks with nothing to show; a soldier
    // without a display has no faces at all.
    SimHuman plain(HvString("p"));
    ASSERT_TRUE(plain.Load(HvFileName("single.atr"), false));
    EXPECT_NE(plain.faceTexture, nullptr);
    EXPECT_EQ(plain.blinkFaceTexture, nullptr);
    display.shown.clear();
    clock->gameTime = plain.nextBlinkTime + 0.01f;
    plain.UpdateFaceTexture();
    // The eye state flips even with no closed face to show, so the blink timing works alike for
    // every actor.
    EXPECT_EQ(plain.eyesClosed, 1);
    EXPECT_TRUE(display.shown.empty());
    clock->gameTime = startTime;
}

TEST_F(SoldierLoadTest, WithoutADisplayASoldierLoadsWithoutFaces)
{
    folder.Start();
    SimHuman h(HvString("n"));
    ASSERT_TRUE(h.Load(HvFileName("single.atr"), false));
    EXPECT_EQ(h.faceTexture, nullptr);
    EXPECT_EQ(h.blinkFaceTexture, nullptr);
    // A time in the past makes the blink due at once. It must run through with both textures null
    // and still close the eyes.
    h.nextBlinkTime = -1.0f;
    h.UpdateFaceTexture();
    EXPECT_EQ(h.eyesClosed, 1);
}

TEST_F(SoldierLoadTest, SoundObjectsOfTheSetUpAndTheVoice)
{
    folder.Start();
    EmitterSounds sounds;
    auto h = std::make_unique<SimHuman>(HvString("s"));
    ASSERT_TRUE(h->Load(HvFileName("single.atr"), false));
    // The first and fourth objects are emitters on the soldier, the fourth
    // with the further option; the others stay empty until used.
    ASSERT_EQ(sounds.made.size(), 2u);
    EXPECT_EQ(sounds.made[0].owner, h.get());
    EXPECT_FALSE(sounds.made[0].withOption);
    EXPECT_EQ(sounds.made[1].owner, h.get());
    EXPECT_TRUE(sounds.made[1].withOption);
    EXPECT_EQ(h->soundHandles[0], sounds.Handle(0));
    EXPECT_EQ(h->soundHandles[3], sounds.Handle(1));
    for (int i : {1, 2, 4, 5}) EXPECT_EQ(h->soundHandles[i], nullptr) << i;

    // The voice: started at the aim point in the soldier's room; a new line
    // gives the old one back; silence gives it back and starts nothing.
    EXPECT_FALSE(h->IsVoicePlaying());
    h->aimPoint = HvVector3(1, 2, 3);
    // Handles 10 and 11 are far from those CreateEmitter gives out here, 0 to 3, so a voice can't
    // be mistaken for an emitter of the set-up in the release lists.
    void* first = sounds.Handle(10);
    void* second = sounds.Handle(11);
    h->PlayVoice(first);
    ASSERT_EQ(sounds.started.size(), 1u);
    EXPECT_EQ(sounds.started[0].emitter, first);
    EXPECT_TRUE(Near(sounds.started[0].point, HvVector3(1, 2, 3)));
    EXPECT_EQ(sounds.started[0].room, h->GetRoomId());
    EXPECT_FALSE(h->IsVoicePlaying()) << "the line has not begun";
    sounds.playing.insert(first);
    EXPECT_TRUE(h->IsVoicePlaying());
    EXPECT_TRUE(sounds.released.empty());
    h->PlayVoice(second);
    EXPECT_EQ(sounds.released, std::vector<void*>{first});
    // The first line is still in the playing set, so the answer false shows that the soldier asks
    // about its new line and has forgotten the old one.
    EXPECT_FALSE(h->IsVoicePlaying());
    h->PlayVoice(nullptr);
    EXPECT_EQ(sounds.released, (std::vector<void*>{first, second}));
    EXPECT_EQ(sounds.started.size(), 2u);
    EXPECT_EQ(h->soundHandles[5], nullptr);

    // A second set-up gives its earlier emitters and the voice back and makes
    // two new ones; the end of the soldier gives back all it holds.
    h->PlayVoice(first);
    sounds.released.clear();
    ASSERT_TRUE(h->SetUpModels());
    // The handles come back in slot order: slot 0, slot 3, then the voice in slot 5. The voice
    // slot is cleared and not filled again, as a line can't be resumed by a set-up.
    EXPECT_EQ(sounds.released, (std::vector<void*>{sounds.Handle(0), sounds.Handle(1), first}));
    EXPECT_EQ(h->soundHandles[5], nullptr);
    h->soundHandles[1] = sounds.Handle(12); // a footstep emitter made on use
    sounds.released.clear();
    h.reset();
    // Again in slot order: the new emitter of slot 0, the footstep emitter in slot 1, and the new
    // one of slot 3. Slot 5 is empty and adds no release.
    EXPECT_EQ(sounds.released, (std::vector<void*>{sounds.Handle(2), sounds.Handle(12), sounds.Handle(3)}));
}

TEST_F(SoldierLoadTest, BoneNamesAndBodyFrameOnTheCanonicalSkeleton)
{
    folder.Start();
    SimHuman h(HvString("c"));
    ASSERT_TRUE(h.Load(HvFileName("canon.atr"), false)) << DataGameFolder::LogText();
    const BoneNameMap& map = *h.motion->boneMap;
    ASSERT_EQ(map.boneCount, 21);
    EXPECT_STREQ(map.GetBoneName(7).CStr(), "Head");
    EXPECT_STREQ(map.GetBoneName(1).CStr(), "SpineRoot01");
    EXPECT_STREQ(map.GetBoneName(6).CStr(), "Neck");
    EXPECT_STREQ(map.GetBoneName(3).CStr(), ""); // no mid spine
    // Goes from canonical number to the character's index and back, which must end where it began
    // although the skeleton lacks some bones.
    EXPECT_EQ(map.GetCanonicalBone(map.GetBoneIndex(18)), 18);

    OrlMotionMgr* mgr = h.motion->motionMgr;
    // Bone transforms are read from the computed pose, so this has to come before the head is
    // looked up. The result is relative to the body, not yet placed in the world.
    mgr->ComputePose();
    HvVector3 headLocal;
    HvQuaternion headRotation;
    ASSERT_TRUE(mgr->GetBoneWorldTransform(HvString("Head"), headLocal, headRotation));
    EXPECT_GT(headLocal.z, 0.5f); // the head stands above the pelvis

    h.currentState.position = HvVector3(10, 20, 0);
    h.currentState.bodyDirection = HvVector3(0, 1, 0); // a quarter turn left
    // The upright frame is built from the position and body direction just set. Without this call
    // the bone positions below would still use the earlier frame.
    h.UpdateUprightFrame();
    HvVector3 head;
    h.GetBoneWorldPosition(head, 7);
    // A quarter turn left maps (x, y) to (-y, x). A head at (0.1, 0.2, 1.6) in the body would
    // stand at (9.8, 20.1, 1.6) in the world.
    EXPECT_TRUE(Near(head, HvVector3(10 - headLocal.y, 20 + headLocal.x, headLocal.z))) << head.x << " " << head.y;
    h.UpdateBonePoints();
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
    // The conversion turns a vector and doesn't move it. The body stands at (10, 20, 0), so a
    // result that included the position would be about 22 long instead of 1.
    h.BoneFrameToWorld(world, HvVector3(1, 0, 0), 1);
    EXPECT_NEAR(std::sqrt(world.x * world.x + world.y * world.y + world.z * world.z), 1.0f, 1e-4f);

    h.SetForcedClearance(true);
    EXPECT_TRUE(h.HasForcedClearance());
    // Forcing is stored as the value 3, the same number GetWallClearance gives for the nearest
    // wall in the clearance test.
    EXPECT_EQ(h.forcedClearance, 3);
    h.SetForcedClearance(false);
    EXPECT_FALSE(h.HasForcedClearance());
}

// The eye point others read (GetEyePosition) is the position plus the eye
// offset of the current motion turned with the body, for every stance.
TEST_F(SoldierLoadTest, EyePointByStanceAndPlaceOnTheSampleSoldier)
{
    folder.Start();
    SimHuman h(HvString("t"));
    ASSERT_TRUE(h.Load(HvFileName("trooper.atr"), false)) << DataGameFolder::LogText();
    OrlMotionMgr* mgr = h.motion->motionMgr;
    mgr->ComputePose();
    HvVector3 head;
    HvQuaternion headRotation;
    ASSERT_TRUE(mgr->GetBoneWorldTransform(HvString("Head"), head, headRotation));
    ASSERT_GT(head.z, 0.5f);

    // Says where the expected eye point comes from. kFixed rows state it as numbers; kHeadHeight
    // and kHead rows build it from the head bone of the pose, the first using its height alone.
    enum Eye { kFixed, kHeadHeight, kHead };
    struct Case {
        int32_t motion; // 0: no motion record
        uint32_t flags; // 0: the motion's own
        HvVector3 position, direction;
        Eye eye;
        HvVector3 expected; // kFixed: the world eye point
    } cases[] = {
        {3, 0, {10, 20, 0}, {1, 0, 0}, kFixed, {10, 20, 1.5f}},                 // upright
        {3, 0, {-4, 7, 2}, {0, 1, 0}, kFixed, {-4, 7, 3.5f}},                   // upright on a floor at 2
        {390, 0, {10, 20, 0}, {0, 1, 0}, kFixed, {10, 20, 1.0f}},               // crouched
        {177, 0, {10, 20, 0}, {1, 0, 0}, kFixed, {10.53337f, 20, 0.307f}},      // prone, eyes ahead
        {177, 0, {10, 20, 0}, {0, 1, 0}, kFixed, {10, 20.53337f, 0.307f}},      // prone, turned left
        {177, 0, {3, -2, 1}, {0, -1, 0}, kFixed, {3, -2.53337f, 1.307f}},       // prone, turned right
        {8, kMotionSeated, {5, 5, 0.5f}, {-1, 0, 0}, kFixed, {5, 5, 1.5f}},     // seated
        {0, 0, {10, 20, 0}, {1, 0, 0}, kFixed, {10, 20, 0.1f}},                 // no motion: never below 0.1
        {8, 0x400, {10, 20, 0}, {1, 0, 0}, kFixed, {10, 20, 0.1f}},             // no stance flag
        {223, 0, {10, 20, 0}, {0, 1, 0}, kHeadHeight, {}},                      // a climb: the head's height
        {475, 0, {10, 20, 0}, {0, 1, 0}, kHead, {}},                            // a death: the head itself
        {522, 0, {-3, 6, 1}, {-1, 0, 0}, kHead, {}},
    };
    for (const Case& c : cases) {
        HvMotion* m = c.motion ? h.motion->FindMotion(c.motion) : nullptr;
        ASSERT_TRUE(c.motion == 0 || m) << c.motion;
        // The flags stay on the shared motion after the row is done. Motion 8 appears twice and
        // sets its flags both times; a later row for it with flags 0 would get those of the row
        // before.
        if (m && c.flags) m->SetFlags(c.flags);
        h.motion->currentMotion = m;
        // The eye offset depends on currentMotion, so it is worked out after the motion is set.
        // The frame and the bone points then follow the new position and direction, and the eye
        // point is read last.
        h.motion->UpdateEyePoint();
        h.currentState.position = c.position;
        h.currentState.bodyDirection = c.direction;
        h.UpdateUprightFrame();
        h.UpdateBonePoints();
        HvVector3 expected = c.expected;
        if (c.eye != kFixed) {
            // The body-space offset turned by the heading, x forward and z up.
            const HvVector3 e = c.eye == kHead ? head : HvVector3(0, 0, head.z);
            const HvVector3& d = c.direction;
            // For the prone row facing (0, 1, 0) the same rule turns the offset (0.53337, 0,
            // 0.307) into (0, 0.53337, 0.307), which gives its expected (10, 20.53337, 0.307).
            expected = c.position + HvVector3(e.x * d.x - e.y * d.y, e.x * d.y + e.y * d.x, e.z);
        }
        const HvVector3 eye = *h.GetEyePosition();
        EXPECT_TRUE(Near(eye, expected)) << "motion " << c.motion << ": " << eye.x << " " << eye.y << " " << eye.z;
        EXPECT_TRUE(Near(eye, h.WorldEyePoint())) << "the camera's eye and the one others read agree";
    }
}

namespace {

// The defaults make a message that is accepted. A test changes the one or two fields it is about,
// so a refusal can be traced to them.
struct Creation {
    const char* name = "alpha";
    // Given with its folders; the soldier keeps just the file name, trooper.atr.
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

// Builds the message with its parameters in the fixed order that InitFromCreationMessage reads by
// index. A params value below 16 cuts off the tail to make a short message. The caller owns the
// result and has to release it.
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
    // The message takes over the reference of each value added to it. Values beyond the cut belong
    // to nobody, so they are released here.
    for (int i = 0; i < 16; ++i) {
        if (i < params) m->AddParam(values[i]);
        else values[i]->Release();
    }
    return m;
}

} // namespace

// Gives each test a started game folder and a room with a floor from 0 to 4 on both axes.
// Creation's default position (1, 1, 0) stands on it, and a test that wants a soldier outside
// every room moves the position past that edge.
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
    // The message is released before the result is returned, so whatever a test checks afterwards
    // must have been taken over by the soldier itself.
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
    // Must stay above world: members are built from top to bottom and destroyed in reverse, so the
    // old scene is noted first and published last.
    KeepScene keep;
    worldrooms::World world;
    HvSimRoom* room = nullptr;
};

TEST_F(SoldierSpawnTest, ASoldierFromItsCreationMessage)
{
    SimHuman h{HvString()};
    // An avatar owned by the local player gets control mode 0. The second soldier below is an
    // avatar too but is given no owner, and ends in mode 2.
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
    // The message's flag is stored inverted: standardSet false gives 1 here, and true gives 0 for
    // the second soldier.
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
    // The network and previous records start equal to the current one, so the first comparison
    // between them after a spawn finds no movement.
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
    // Yaw is an angle in radians counted from +x towards +y, so yaw 1 gives (cos 1, sin 1), about
    // (0.540, 0.841).
    EXPECT_TRUE(Near(turned.currentState.bodyDirection, HvVector3(std::cos(1.0f), std::sin(1.0f), 0)));
    EXPECT_FLOAT_EQ(turned.currentState.yaw, 1.0f);
    EXPECT_EQ(turned.spawnCode, 0u);
    EXPECT_EQ(turned.motion->posture, 3);
    EXPECT_EQ(turned.GetStance(), 3);
    EXPECT_EQ(turned.motion->altMotionSet, 0);
    EXPECT_EQ(turned.GetAIControlMode(), 2); // an avatar owned elsewhere
}

namespace {

// The network manager's player records: one named player at index 3.
class PlayerRecords : public HvNetworkMgr {
public:
    PlayerRecords()
    {
        player.systemID = 3;
        player.username = HvString("Rook");
    }
    uint16_t GetTypeId() const override { return 31; }
    // Knows index 3 and answers null for others, as for a player without a record. It notes each
    // request; both members are mutable because the method is const.
    HvPlayerInfo* GetUserInfo(int32_t index) const override
    {
        asked.push_back(index);
        return index == 3 ? &player : nullptr;
    }
    mutable HvPlayerInfo player;
    mutable std::vector<int32_t> asked;
};

} // namespace

TEST_F(SoldierSpawnTest, AnAvatarInAMultiplayerGameShowsItsPlayersName)
{
    PlayerRecords* network = new PlayerRecords;
    HvNetworkMgr::Publish(network);
    HvGameStateMgr* states = new HvGameStateMgr;
    HvGameStateMgr::Publish(states);
    struct Case {
        const char* what;
        bool avatar;
        uint8_t gameLevel; // the state's second level: 2 and 3 are multiplayer games
        uint8_t owner;
        const char16_t* shown;
    };
    const Case cases[] = {
        {"avatar, multiplayer game", true, 2, 3, u"Rook"},
        {"avatar, the other multiplayer level", true, 3, 3, u"Rook"},
        {"avatar, single-player game", true, 1, 3, u"Cpl. Tess"},
        {"not an avatar", false, 2, 3, u"Cpl. Tess"},
        {"avatar of a player without a record", true, 2, 5, u"Cpl. Tess"},
    };
    for (const Case& k : cases) {
        // The second level sits above the low 16 bits: level 2 becomes 0x20000. The assertion
        // after it checks the placing before the case relies on it.
        states->SetState(uint32_t(k.gameLevel) << 16);
        ASSERT_EQ(states->GetCurrentLevel2(), k.gameLevel) << k.what;
        network->asked.clear();
        SimHuman h{HvString()};
        h.SetOwnerPlayer(k.owner);
        Creation c;
        c.avatar = k.avatar;
        ASSERT_TRUE(Spawn(h, c)) << k.what;
        EXPECT_TRUE(*h.GetDisplayName() == k.shown) << k.what;
        if (std::u16string(k.shown) == u"Rook") {
            // One lookup, with the owner's index. The other rows check the name alone, as a lookup
            // that finds nothing is also allowed there.
            EXPECT_EQ(network->asked, std::vector<int32_t>{3}) << k.what;
        }
    }
    // Each manager is withdrawn before it is deleted, so the published pointer does not refer to a
    // destroyed object at any point.
    HvGameStateMgr::Publish(nullptr);
    delete states;
    HvNetworkMgr::Publish(nullptr);
    delete network;
}

TEST_F(SoldierSpawnTest, OutsideEveryRoomTheSoldierStaysUnplaced)
{
    SimHuman h{HvString()};
    Creation c;
    // The floor ends at 4, so x = 50 is in no room. Two things go wrong in this spawn, the place
    // and the actor file, and it still returns true with name and team set.
    c.position[0] = 50.0f;
    c.actor = "nobody.atr"; // a failed load does not stop the spawn
    ASSERT_TRUE(Spawn(h, c));
    EXPECT_STREQ(h.name.CStr(), "alpha");
    EXPECT_EQ(h.GetTeamMember(), 4);
    EXPECT_EQ(h.room, nullptr);
    // The position from the message is not kept. An unplaced soldier stands at (1000, 1000, 1000),
    // and its room is null.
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
        // The name and the indices checked below differ from those in the message. Finding them
        // unchanged shows that the parameters are checked before the first one is stored, so a
        // refusal leaves nothing half set.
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
    // Copies the good message except for parameter 11, the posture, which becomes a float instead
    // of an integer. The copied values still belong to m, so each gets a reference of its own
    // before the second message takes it.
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
    // A name has to be a plain file name. Drive letters and folder separators of either kind are
    // refused, even for a file in a subfolder, and so are two dots in a row anywhere, as "a..kit"
    // shows.
    for (const char* refused : {"", "..\\..\\secret.kit", "c:\\secret.kit", "/etc/passwd", "kits\\tiny.kit",
                                "a..kit"}) {
        EXPECT_FALSE(h.LoadInventoryFile(HvString(refused))) << refused;
    }
    // This name passes the check of its form and fails at the search, which is why it has a log
    // line of its own.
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
    // A copy, because UpdateGroundFrame writes its result into the same bodyRotation.
    const HvQuaternion upright = flat.bodyRotation;
    flat.UpdateGroundFrame();
    HvVector3 up;
    flat.bodyRotation.RotateVector(up, HvVector3(0, 0, 1));
    EXPECT_TRUE(Near(up, HvVector3(0, 0, 1)));
    HvVector3 a, b;
    // The up axis alone would not notice a turn about it, so the forward axis is compared as well.
    upright.RotateVector(a, HvVector3(1, 0, 0));
    flat.bodyRotation.RotateVector(b, HvVector3(1, 0, 0));
    EXPECT_TRUE(Near(a, b));

    // A ramp rising 0.1 per unit along x tilts the body back against it.
    worldrooms::World slope;
    mapwriter::Room r;
    r.name = "8";
    // Rises from 0 to 0.8 over a length of 8. At x = 4 the floor is at 0.4, and the start height
    // of 0.45 is 0.05 above it.
    worldrooms::Ramp(r.floors, 0, 0, 8, 4, 0, 0.8f);
    r.floorFlags = 0x40; // floors at any height
    r.levels = {{"ground", {-1, -1, -1}, {9, 5, 3}, {0.0f}}};
    r.entries = {0.0f};
    ASSERT_NE(slope.Load(r), nullptr);
    // Run after the room with its own level entry has loaded and before the spawn, which has to
    // find that level.
    slope.scene.BuildLevelMapValues();
    SimHuman tilted{HvString()};
    c.position[0] = 4.0f, c.position[2] = 0.45f; // just above the ramp
    c.yaw = 0.0f;
    ASSERT_TRUE(Spawn(tilted, c));
    ASSERT_NE(tilted.level, nullptr);
    tilted.motion->motionMgr->ComputePose();
    tilted.UpdateGroundFrame();
    tilted.bodyRotation.RotateVector(up, HvVector3(0, 0, 1));
    // The ramp's normal is (-0.1, 0, 1) divided by its length, the root of 1 + 0.01. k is about
    // 0.995, so the body's up axis should be near (-0.0995, 0, 0.995).
    const float k = 1.0f / std::sqrt(1.01f);
    EXPECT_TRUE(Near(up, HvVector3(-0.1f * k, 0, k), 2e-3f)) << up.x << " " << up.y << " " << up.z;
}

TEST_F(SoldierSpawnTest, WallClearanceInFrontOfTheFace)
{
    struct Case {
        float wallX; // none when below 0
        int32_t clearance;
    };
    // The soldier stands at x = 3 and faces -x, so the walls are 0.8, 1.0 and 0.4 in front of it.
    // The nearer the wall, the higher the value: 2, 1 and 3, and 0 without a wall.
    const Case cases[] = {{-1.0f, 0}, {2.2f, 2}, {2.0f, 1}, {2.6f, 3}};
    for (const Case& k : cases) {
        // A new world for each case, so the wall of one case does not stand in the next.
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
        // The test is made from the head, so the pose has to exist before the clearance is asked
        // for.
        h.motion->motionMgr->ComputePose();
        EXPECT_EQ(h.GetWallClearance(), k.clearance) << k.wallX;
        // GetWallClearance also updates the state record: flagD is 1 for any clearance above 0, so
        // this check has to follow the call.
        EXPECT_EQ(h.currentState.flagD, k.clearance != 0 ? 1 : 0) << k.wallX;
        h.SetForcedClearance(true);
        // The forced value wins over the measured one, even in the first case, where there is no
        // wall at all.
        EXPECT_EQ(h.GetWallClearance(), 3) << k.wallX;
    }
}
