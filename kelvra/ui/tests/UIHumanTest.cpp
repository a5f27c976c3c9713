// The menu soldier on the sample character: what rebuilds him, his idles by
// stance with the engine's random seeded, the idle's last ten frames, the
// face switch times, the gear and the hand, and the UI data manager's list
// of soldiers by name.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <vector>

#include "data/ActorFile.h"
#include "effects/OrlEffectsMgr.h"
#include "foundation/HvRandom.h"
#include "framework/HvClock.h"
#include "framework/HvGameMessage.h"
#include "framework/HvGameMessageMgr.h"
#include "framework/HvTypedValue.h"
#include "framework/tests/QuietDisplayMgr.h"
#include "scene/animation/HvMotion.h"
#include "scene/animation/OrlMotionMgr.h"
#include "scene/geometry/HvGeometryNode.h"
#include "scene/lights/HvProjectedLight.h"
#include "scene/lights/HvSceneLight.h"
#include "scene/nodes/HvNode.h"
#include "scene/rooms/HvRoom.h"
#include "scene/rooms/HvScene.h"
#include "scene/rooms/HvSceneNode.h"
#include "sim/tests/SoldierGameFolder.h"
#include "testing/SampleMenuMotionRows.h"
#include "testing/SampleMotionRows.h"
#include "ui/OrlUIDataMgr.h"
#include "ui/game/UIHuman.h"
#include "ui/game/UIView3D.h"

namespace uihumantest {

// The faces a display makes and where it puts them, as calls.
class FaceDisplay : public QuietDisplayMgr {
public:
    // Each face a token of its own; nothing draws them.
    HvRenderState* MakeHeadTextureState(HvGeometryNode*, const HvString& file) override
    {
        auto* token = reinterpret_cast<HvRenderState*>(&tokens[made.size() % 8]);
        made.push_back(std::string(file.CStr() ? file.CStr() : ""));
        names[token] = made.back();
        live[token] += 1;
        return token;
    }
    void ReplaceTexture(HvGeometryNode*, HvRenderState* state, const HvString& texture) override
    {
        shown.push_back(names[state] + " for " + texture.CStr());
    }
    void ReplaceTextureByRecord(HvGeometryNode*, HvRenderState* state, HvRenderState* record) override
    {
        shown.push_back(names[state] + " for " + names[record]);
    }
    void ReleaseTextureState(HvRenderState* state) override
    {
        if (state) live[state] -= 1;
    }
    int Live() const
    {
        int n = 0;
        for (const auto& [token, count] : live) n += count;
        return n;
    }

    char tokens[8] = {};
    std::vector<std::string> made, shown;
    std::map<HvRenderState*, std::string> names;
    std::map<HvRenderState*, int> live;
};

// Gear models: "helmet.qob" loads, every other file fails.
class GearLoader : public HvModelLoader {
public:
    bool Load(const HvString& name, HvGeometryNode&, int32_t, bool) override
    {
        return HvModelCache::KeyOf(name) == HvString("helmet.qob");
    }
};

// The sample character in a game folder with the menu soldier's sample
// motions (60 frames each), the UI data manager
// with its view standing in a room, and the game clock.
class UIHumanTest : public ::testing::Test {
protected:
    static constexpr const char* kMenuMotions[] = {"1034_tsm_id_bs", "301_tcm_cyc_a", "2512_tks_dmo",
                                                   "305_tcm_idle3",  "305_tcm_idle4", "305_tcm_idle5",
                                                   "305_tcm_idle8",  "089_tsm_idle1", "089_tsm_idle2"};
    void SetUp() override
    {
        const std::string sample = std::string(CORVANE_SAMPLE_DATA_DIR) + "/characters/soldier/";
        const std::string motions = std::string(CORVANE_SAMPLE_DATA_DIR) + "/motion/";
        for (const char* m : kMenuMotions)
            folder.game.Write(std::string("data/motion/") + m + ".DAM", SoldierGameFolder::Read(motions + m + ".DAM"));
        // A skeleton whose left thigh is named as the right hand: the hand follows a bone.
        {
            auto table = HvBone::MakeTable();
            uint32_t count = 0;
            std::istringstream skl(SoldierGameFolder::Read(sample + "soldier.SKL"), std::ios::binary);
            std::unique_ptr<HvBone> root(HvBone::ReadSkeletonFile(skl, *table, count));
            if (HvBone* b = table->Get(HvString("LThigh"))) b->SetName(HvString("RHand"));
            std::ostringstream out(std::ios::binary);
            if (root) HvBone::WriteSkeletonFile(out, *root, count);
            folder.game.Write("data/characters/handy/handy.SKL", out.str());
            folder.game.Write("data/characters/handy/handy.CRP", SoldierGameFolder::Read(sample + "soldier.CRP"));
        }
        for (const char* m : {"maps/training.map", "maps/training_sky.pob"})
            folder.game.Write(std::string("data/") + m,
                              SoldierGameFolder::Read(std::string(CORVANE_SAMPLE_DATA_DIR) + "/" + m));
        folder.Start();
        folder.models.SetLoaders(std::make_unique<GearLoader>(), nullptr);
        data = OrlUIDataMgr::GetInstance();
        ASSERT_EQ(data->Initialize(), 0);
        data->GetUIView()->startRoom = &room;
        clock = HvClock::GetInstance();
        clock->gameTime = 0.0f;
        clock->frameTime = 0.0f;
        g_HvRandom.Seed(7);
    }
    void TearDown() override
    {
        delete OrlUIDataMgr::Existing();
        clock->gameTime = clock->frameTime = 0.0f;
    }

    // An actor record (records are not copied: each is filled in place).
    static ActorFile& Fill(ActorFile& a, std::vector<const char*> models, const char* faceA = "face_a.tga",
                           const char* faceB = "face_b.tga")
    {
        a.actorName = HvString("Cpl. Tess");
        a.models.SetSize(0);
        for (const char* m : models) a.models.Append(HvString(m));
        a.modelFace = HvString(faceA);
        a.blinkFaceName = HvString(faceB);
        return a;
    }
    // Frames of dt seconds.
    void Frames(UIHuman& h, int n, float dt)
    {
        for (int i = 0; i < n; ++i) {
            clock->frameTime = dt;
            clock->gameTime += dt;
            h.Update();
        }
    }
    static std::string Last(UIHuman& h)
    {
        HvMotion* m = h.motion ? h.motion->GetLastMotion(HvString()) : nullptr;
        return m ? m->GetName().CStr() : "";
    }

    FaceDisplay display;
    SoldierGameFolder folder;
    HvRoom room;
    OrlUIDataMgr* data = nullptr;
    HvClock* clock = nullptr;
};

TEST(UIHumanTables, StanceMotionsAndIdlesByStance)
{
    struct Row {
        int32_t stance;
        float r;
        const char* idle; // null: none
        const char* stanceMotion;
    };
    const Row rows[] = {
        {0, 0.1f, nullptr, "2512_tks_dmo"},         {0, 0.9f, nullptr, "2512_tks_dmo"},
        {1, 0.0f, "305_tcm_idle8", "301_tcm_cyc_a"}, {1, 0.2499f, "305_tcm_idle8", "301_tcm_cyc_a"},
        {1, 0.25f, "305_tcm_idle3", "301_tcm_cyc_a"}, {1, 0.5f, "305_tcm_idle4", "301_tcm_cyc_a"},
        {1, 0.75f, "305_tcm_idle5", "301_tcm_cyc_a"}, {1, 0.9999f, "305_tcm_idle5", "301_tcm_cyc_a"},
        {2, 0.4999f, "089_tsm_idle2", "1034_tsm_id_bs"}, {2, 0.5f, "089_tsm_idle1", "1034_tsm_id_bs"},
        {3, 0.9f, "089_tsm_idle2", "1034_tsm_id_bs"},  {-1, 0.1f, "089_tsm_idle2", "1034_tsm_id_bs"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << "stance " << r.stance << " r " << r.r);
        const char* idle = UIHuman::PickIdle(r.stance, r.r);
        if (r.idle) {
            ASSERT_NE(idle, nullptr);
            EXPECT_STREQ(idle, r.idle);
            EXPECT_TRUE(UIHuman::IsIdleMotion(HvString(idle)));
        } else {
            EXPECT_EQ(idle, nullptr);
        }
        EXPECT_STREQ(UIHuman::StanceMotion(r.stance), r.stanceMotion);
        EXPECT_FALSE(UIHuman::IsIdleMotion(HvString(r.stanceMotion)));
    }
}

TEST(UIHumanTables, AFreshSoldierWaitsUpToTwoSecondsForHisFirstIdle)
{
    for (uint32_t seed : {1u, 2u, 3u, 99u}) {
        g_HvRandom.Seed(seed);
        HvRandom expect = g_HvRandom;
        UIHuman h;
        EXPECT_EQ(h.nextIdleTime, expect.RangeFloat(0.0f, 2.0f)) << seed;
        EXPECT_FALSE(h.IsLoaded());
        EXPECT_EQ(h.stance, 0);
    }
}

// The motions the menu soldier registers beyond the human's are committed as
// the generator writes them (script/make-sample-content).
TEST(UIHumanTables, TheMenuSoldiersOwnMotionsAreThereAsTheGeneratorWritesThem)
{
    const std::vector<sample::SampleMotionRow> rows = sample::MenuSoldierMotionRows(sample::SampleMotionRows());
    const std::vector<sample::ContentFile> files = sample::SoldierMotionSetFiles(rows);
    ASSERT_EQ(files.size(), rows.size());
    ASSERT_FALSE(files.empty());
    for (const sample::ContentFile& f : files)
        EXPECT_TRUE(SoldierGameFolder::Read(std::string(CORVANE_SAMPLE_DATA_DIR) + "/" + f.path) == f.bytes)
            << f.path << " differs from the generator's: run script/make-sample-content";
}

TEST_F(UIHumanTest, SetCharacterRebuildsOnlyForNewCharacterFilesOrFaces)
{
    struct Row {
        const char* what;
        std::vector<const char*> models;
        const char* faceA;
        const char* faceB;
        const char* head;
        bool rebuilt;
    };
    ActorFile first;
    Fill(first, {"soldier.crp"}).headAttachment = HvString("helmet.qob");
    const Row rows[] = {
        {"the same actor", {"soldier.crp"}, "face_a.tga", "face_b.tga", "helmet.qob", false},
        {"only the gear", {"soldier.crp"}, "face_a.tga", "face_b.tga", "cap.qob", false},
        {"face B", {"soldier.crp"}, "face_a.tga", "face_c.tga", "helmet.qob", true},
        {"face A", {"soldier.crp"}, "face_x.tga", "face_b.tga", "helmet.qob", true},
        {"one more character file", {"soldier.crp", "soldier.crp"}, "face_a.tga", "face_b.tga", "helmet.qob", true},
        {"another character file", {"handy.crp"}, "face_a.tga", "face_b.tga", "helmet.qob", true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        ActorFile second;
        Fill(second, r.models, r.faceA, r.faceB).headAttachment = HvString(r.head);
        UIHuman h;
        ASSERT_TRUE(h.SetCharacter(&first));
        ASSERT_TRUE(h.IsLoaded());
        ASSERT_NE(h.character, nullptr);
        EXPECT_EQ(h.gearShown[0], 1);
        const size_t faces = display.made.size();
        h.idleTime = 3.0f; // a rebuild starts from an unloaded soldier: idle time 0
        OrlMotionMgr* was = h.motion.get();
        EXPECT_TRUE(h.SetCharacter(&second));
        EXPECT_TRUE(h.IsLoaded());
        EXPECT_EQ(h.idleTime == 0.0f, r.rebuilt);
        EXPECT_EQ(display.made.size() > faces, r.rebuilt) << "the faces are made again";
        if (!r.rebuilt) {
            EXPECT_EQ(h.motion.get(), was);
        }
        // The actor's values are copied in any case; the gear waits for a rebuild.
        EXPECT_EQ(h.faceNameB, second.blinkFaceName);
        EXPECT_EQ(h.characterParts.size(), r.models.size());
        EXPECT_EQ(h.gearFiles[0], second.headAttachment);
        // A rebuild loads the gear file it has now: the cap does not load.
        EXPECT_EQ(h.gearShown[0], 1);
    }
    // The gear alone waits for the next rebuild, which loads it.
    UIHuman h;
    ASSERT_TRUE(h.SetCharacter(&first));
    ActorFile cap;
    Fill(cap, {"soldier.crp"}).headAttachment = HvString("cap.qob");
    ASSERT_TRUE(h.SetCharacter(&cap));
    EXPECT_EQ(h.gearShown[0], 1) << "the helmet still shows";
    Fill(cap, {"soldier.crp"}, "face_a.tga", "face_c.tga");
    ASSERT_TRUE(h.SetCharacter(&cap));
    EXPECT_EQ(h.gearShown[0], 0) << "the cap does not load";
    h.Unload();
    EXPECT_EQ(display.Live(), 0) << "every face made is given back";
}

TEST_F(UIHumanTest, NoActorOrNoCharacterGeometryIsNotReady)
{
    UIHuman h;
    EXPECT_FALSE(h.SetCharacter(nullptr));
    ActorFile ghost;
    Fill(ghost, {"missing.crp", ""});
    ghost.headAttachment = HvString("helmet.qob");
    EXPECT_FALSE(h.SetCharacter(&ghost));
    EXPECT_FALSE(h.IsLoaded());
    const std::string& log = DataGameFolder::LogText();
    EXPECT_NE(log.find("UIHuman: Could not load character: missing.crp\n"), std::string::npos) << log;
    EXPECT_NE(log.find("UIHuman: Could not initialize models for Cpl. Tess\n"), std::string::npos) << log;
    EXPECT_EQ(h.gearShown[0], 1) << "the gear is set up all the same";
    h.Update(); // a half-built soldier updates without a skeleton
    // Asked again, he tries again and is built; what the failed build took is
    // given back (the sanitizer's leak check).
    ActorFile good;
    Fill(good, {"missing.crp", "soldier.crp"});
    EXPECT_FALSE(h.SetCharacter(&good)) << "character part 0 is the one shown";
    ActorFile fine;
    Fill(fine, {"soldier.crp", "missing.crp"});
    EXPECT_TRUE(h.SetCharacter(&fine));
    EXPECT_TRUE(h.IsLoaded());
    h.Unload();
    h.Unload();
    EXPECT_FALSE(h.IsLoaded());
    EXPECT_EQ(h.root, nullptr);
    EXPECT_EQ(h.motion, nullptr);
    EXPECT_TRUE(h.characterParts.empty());
    EXPECT_EQ(display.Live(), 0);
}

// Each stance with the engine's random seeded: stance 0 keeps its stance
// motion; the others start the idle the random picks once the idle time
// passes the next idle time, then wait 5 to 15 s for the next.
TEST_F(UIHumanTest, IdlesFollowTheStanceAndTheRandom)
{
    struct Row {
        int32_t stance;
        uint32_t seed;
    };
    const Row rows[] = {{0, 1}, {0, 5}, {1, 1}, {1, 2}, {1, 3}, {1, 4}, {1, 11}, {2, 1}, {2, 2}, {2, 8}, {6, 3}};
    ActorFile actor;
    Fill(actor, {"soldier.crp"});
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << "stance " << r.stance << " seed " << r.seed);
        UIHuman h;
        h.stance = r.stance;
        ASSERT_TRUE(h.SetCharacter(&actor));
        h.nextIdleTime = 0.25f;
        Frames(h, 1, 0.1f);
        EXPECT_EQ(Last(h), UIHuman::StanceMotion(r.stance)) << "the stance motion first";
        EXPECT_EQ(h.idlePlaying, 0);
        g_HvRandom.Seed(r.seed);
        HvRandom expect = g_HvRandom;
        Frames(h, 2, 0.1f); // 0.3 s: past the next idle time
        if (r.stance == 0) {
            EXPECT_EQ(h.idlePlaying, 0);
            Frames(h, 300, 0.1f);
            EXPECT_EQ(h.idlePlaying, 0) << "stance 0 never idles";
            EXPECT_EQ(Last(h), "2512_tks_dmo");
            continue;
        }
        const char* idle = UIHuman::PickIdle(r.stance, expect.NextFloat());
        EXPECT_EQ(Last(h), idle);
        EXPECT_EQ(h.idlePlaying, 1);
        EXPECT_EQ(h.idleTime, 0.0f);
        EXPECT_EQ(h.nextIdleTime, expect.RangeFloat(5.0f, 15.0f));
    }
}

// An idle gives way to the stance motion once its play position passes its
// last ten frames (frame 50 of the sample's 60), not before.
TEST_F(UIHumanTest, AnIdleEndsWithinItsLastTenFrames)
{
    ActorFile actor;
    Fill(actor, {"soldier.crp"});
    UIHuman h;
    h.stance = 1;
    ASSERT_TRUE(h.SetCharacter(&actor));
    h.nextIdleTime = 0.0f;
    Frames(h, 1, 1.0f / 60.0f);
    ASSERT_EQ(h.idlePlaying, 1);
    const std::string idle = Last(h);
    ASSERT_TRUE(UIHuman::IsIdleMotion(HvString(idle.c_str())));
    HvMotion* motion = h.motion->GetActiveMotion(HvString());
    ASSERT_NE(motion, nullptr);
    const float last = float(motion->GetFrameCount() - 10);
    ASSERT_EQ(last, 70.0f) << "the sample idles run 80 frames";
    int frames = 0;
    float before = 0.0f;
    while (h.idlePlaying && frames < 400) {
        before = h.motionPosition;
        Frames(h, 1, 1.0f / 60.0f);
        ++frames;
    }
    ASSERT_EQ(h.idlePlaying, 0) << "the idle ended";
    EXPECT_GT(before, last) << "it ran into its last ten frames";
    EXPECT_LE(before, last + 1.5f) << "and gave way at once";
    EXPECT_EQ(Last(h), "301_tcm_cyc_a");
    // The stance motion is played once and runs on: its position grows.
    const float at = h.motionPosition;
    Frames(h, 3, 1.0f / 60.0f);
    EXPECT_EQ(Last(h), "301_tcm_cyc_a");
    EXPECT_NE(h.motionPosition, at);
}

// Face A for 5 s after the build, then B for up to 5 s and A for up to 0.3 s
// in turn, each switch time drawn from the engine's random.
TEST_F(UIHumanTest, FacesSwitchAtRandomTimes)
{
    ActorFile actor;
    Fill(actor, {"soldier.crp"});
    UIHuman h;
    clock->gameTime = 100.0f;
    ASSERT_TRUE(h.SetCharacter(&actor));
    ASSERT_EQ(display.shown.size(), 1u);
    EXPECT_EQ(display.shown[0], "face_a.tga for head.hvb");
    EXPECT_EQ(h.nextFaceSwitch, 105.0f);
    clock->gameTime = 105.0f;
    clock->frameTime = 0.0f;
    h.Update();
    EXPECT_EQ(h.faceState, 0) << "not before the switch time has passed";
    struct Step {
        float at;
        const char* shown;
        float longest;
        uint8_t state;
    };
    const Step steps[] = {{105.01f, "face_a.tga for face_b.tga", 0.3f, 1},
                          {0, "face_b.tga for face_a.tga", 5.0f, 0},
                          {0, "face_a.tga for face_b.tga", 0.3f, 1},
                          {0, "face_b.tga for face_a.tga", 5.0f, 0}};
    for (const Step& s : steps) {
        const float now = s.at > 0 ? s.at : h.nextFaceSwitch + 0.001f;
        HvRandom expect = g_HvRandom;
        clock->gameTime = now;
        h.Update();
        EXPECT_EQ(display.shown.back(), s.shown);
        EXPECT_EQ(h.nextFaceSwitch, now + expect.NextFloat() * s.longest);
        EXPECT_LE(h.nextFaceSwitch - now, s.longest);
        EXPECT_EQ(h.faceState, s.state);
    }
}

// The hand holds the caller's node on its bone (a thrown item at the offset);
// no node empties every hand; the gear follows its bones, a gear file that
// does not load is hidden.
TEST_F(UIHumanTest, TheHandAndTheGearFollowTheirBones)
{
    ActorFile actor;
    Fill(actor, {"handy.crp"});
    actor.headAttachment = HvString("helmet.qob");
    actor.neckAttachment = HvString("scarf.qob");
    UIHuman h;
    ASSERT_TRUE(h.SetCharacter(&actor));
    EXPECT_EQ(h.gearShown[0], 1);
    EXPECT_EQ(h.gearShown[5], 0) << "the scarf does not load";
    ASSERT_NE(h.gear[5], nullptr);

    HvNode rifle, other;
    h.hands[3].node->AddChild(&other);
    h.HoldItem(&rifle, false);
    ASSERT_EQ(h.hands[0].node->GetChildCount(), 1);
    EXPECT_EQ(h.hands[0].node->children[0], &rifle);
    EXPECT_EQ(h.hands[0].used, 1);
    EXPECT_EQ(h.hands[0].bone, HvString("RHand"));
    for (int i = 1; i < UIHuman::kHandCount; ++i) {
        EXPECT_EQ(h.hands[size_t(i)].used, 0);
        EXPECT_EQ(h.hands[size_t(i)].node->GetChildCount(), 0) << i;
    }

    for (bool offset : {false, true}) {
        SCOPED_TRACE(offset);
        h.HoldItem(&rifle, offset);
        Frames(h, 2, 0.05f);
        HvVector3 p;
        HvQuaternion q;
        ASSERT_TRUE(h.motion->GetBoneWorldTransform(HvString("RHand"), p, q));
        if (offset) {
            HvVector3 turned;
            q.RotateVector(turned, HvVector3(-0.06f, 0.12f, 0.02f));
            p = p + turned;
        }
        const HvVector3& at = h.hands[0].node->localPosition;
        EXPECT_NEAR(at.x, p.x, 1e-5f);
        EXPECT_NEAR(at.y, p.y, 1e-5f);
        EXPECT_NEAR(at.z, p.z, 1e-5f);
        ASSERT_TRUE(h.motion->GetBoneWorldTransform(HvString("Head"), p, q));
        EXPECT_NEAR(h.gear[0]->localPosition.z, p.z, 1e-5f);
        EXPECT_FALSE(h.gear[0]->IsHidden());
        EXPECT_TRUE(h.gear[5]->IsHidden());
    }

    h.HoldItem(nullptr, false);
    for (const UIHuman::Hand& hand : h.hands) EXPECT_EQ(hand.node->GetChildCount(), 0);
    EXPECT_EQ(h.hands[0].used, 1) << "the right hand stays the one used";
    // The held node is the caller's, a group or an item's model: the
    // soldier's end takes it off and leaves it alone.
    h.HoldItem(&rifle, false);
    h.Unload();
    EXPECT_EQ(rifle.parent, nullptr);
    ASSERT_TRUE(h.SetCharacter(&actor));
    HvGeometryNode grenade;
    h.HoldItem(&grenade, true);
    EXPECT_EQ(h.hands[0].offset, 1);
    EXPECT_EQ(grenade.parent, h.hands[0].node);
    h.Unload();
    EXPECT_EQ(grenade.parent, nullptr);
}

// The held model where the view draws it: his hand placing it as it draws
// its children. A screen takes the kit's model from the model cache each time
// it shows the kit (the second time the cache hands it out shared); either way
// the rifle sits in his hand with its muzzle (the hand's -z, as the item
// models are made) forward towards the camera, not hanging down.
TEST_F(UIHumanTest, TheHeldRifleLiesInHisHandPointingForward)
{
    ActorFile actor;
    Fill(actor, {"soldier.crp"});
    UIHuman h;
    h.stance = 0; // the lobby's: the rifle at the ready
    ASSERT_TRUE(h.SetCharacter(&actor));
    for (int shown = 1; shown <= 2; ++shown) {
        SCOPED_TRACE(shown);
        HvGeometryNode* rifle = folder.models.Load(HvString("helmet.qob"), 1);
        ASSERT_NE(rifle, nullptr);
        EXPECT_EQ(rifle->sharedInstance, shown == 2 ? 1 : 0);
        h.HoldItem(rifle, false);
        Frames(h, 3, 1.0f / 30.0f);
        h.root->UpdateNodeTransform();
        HvNode& hand = *h.hands[0].node;
        if (rifle->sharedInstance) hand.PlaceSharedInstance(*rifle);
        else rifle->ComputeWorldTransform();
        EXPECT_NEAR(rifle->worldPosition.x, hand.worldPosition.x, 1e-4f);
        EXPECT_NEAR(rifle->worldPosition.y, hand.worldPosition.y, 1e-4f);
        EXPECT_NEAR(rifle->worldPosition.z, hand.worldPosition.z, 1e-4f);
        // The hand at the ready: raised from where it hangs at rest and in
        // front of him (he faces -x, the camera).
        EXPECT_GT(rifle->worldPosition.z, 1.0f);
        EXPECT_LT(rifle->worldPosition.x, -0.15f);
        HvVector3 muzzle;
        HvMatrix3::Transform(muzzle, rifle->worldRotation, HvVector3(0.0f, 0.0f, -1.0f));
        EXPECT_LT(muzzle.x, -0.7f) << "forward, towards the camera";
        EXPECT_GT(muzzle.z, -0.3f) << "not hanging down";
    }
    h.HoldItem(nullptr, false);
    folder.models.Release(folder.models.Find(HvString("helmet.qob")));
    folder.models.Release(folder.models.Find(HvString("helmet.qob")));
}

// Each frame the effects manager lights every model under his body (the
// character, the hands with what they hold, the gear) with the lights of the
// room he stands in; a lamp out of reach leaves the scene's white light, and
// without an effects manager his models keep none.
TEST_F(UIHumanTest, EachFrameTheLightsOfHisRoomFallOnHisModels)
{
    ActorFile actor;
    Fill(actor, {"soldier.crp"});
    actor.headAttachment = HvString("helmet.qob");
    UIHuman h;
    ASSERT_TRUE(h.SetCharacter(&actor));
    const bool made = OrlEffectsMgr::Existing() == nullptr;
    if (made) {
        Frames(h, 1, 0.05f);
        for (HvTransformNode* part : h.body->children) EXPECT_EQ(part->lights.Count(), 0);
    }

    OrlEffectsMgr* effects = OrlEffectsMgr::GetInstance();
    HvSceneLight lamp;
    lamp.type = HvSceneLight::kPoint;
    lamp.position = HvVector3(-1.0f, 0.0f, 1.5f);
    lamp.range = 5.0f;
    lamp.CreateRenderNode();
    room.lights.Append(&lamp);
    struct Place {
        HvVector3 at;
        bool reaches;
    };
    for (const Place& place : {Place{HvVector3(-1.0f, 0.0f, 1.5f), true}, Place{HvVector3(50.0f, 0.0f, 1.5f), false}}) {
        SCOPED_TRACE(place.reaches);
        lamp.position = place.at;
        lamp.UpdateRenderNode();
        Frames(h, 1, 0.05f);
        ASSERT_EQ(h.body->children.Count(), UIHuman::kHandCount + 2) << "the hands, the character and the helmet";
        for (HvTransformNode* part : h.body->children) {
            ASSERT_EQ(part->lights.Count(), 1);
            EXPECT_EQ(part->lights[0], place.reaches ? static_cast<HvLight*>(lamp.renderLight) : effects->SceneLight());
        }
    }
    room.lights.SetSize(0);
    h.Unload();
    if (made) delete effects;
}

// Update stands the soldier in the view's start room, facing the camera.
TEST_F(UIHumanTest, TheSoldierStandsInTheViewsRoom)
{
    ActorFile actor;
    Fill(actor, {"soldier.crp"});
    UIHuman h;
    h.Update(); // nothing to stand before a character
    ASSERT_TRUE(h.SetCharacter(&actor));
    EXPECT_EQ(h.root->GetRoom(), nullptr);
    h.Update();
    EXPECT_EQ(h.root->GetRoom(), &room);
    EXPECT_EQ(room.objects.Count(), 1);
    HvVector3 facing;
    h.root->GetRotation().RotateVector(facing, HvVector3(1, 0, 0));
    EXPECT_NEAR(facing.x, -1.0f, 1e-5f) << "half round: towards the camera";
    EXPECT_NEAR(facing.z, 0.0f, 1e-5f);
    h.Unload();
    EXPECT_EQ(room.objects.Count(), 0) << "he leaves the room with his models";
}

TEST_F(UIHumanTest, TheDataManagerKeepsSoldiersByName)
{
    UIHuman* vask = data->CreateUIHuman(HvString("Vask"));
    UIHuman* lower = data->CreateUIHuman(HvString("vask"));
    UIHuman* again = data->CreateUIHuman(HvString("Vask"));
    EXPECT_EQ(data->GetUIHumanCount(), 3);
    EXPECT_EQ(data->FindUIHuman(HvString("Vask")), vask) << "the first of the name";
    EXPECT_EQ(data->FindUIHuman(HvString("vask")), lower) << "other letter case, another soldier";
    EXPECT_EQ(data->FindUIHuman(HvString("VASK")), nullptr);
    EXPECT_EQ(data->GetUIHuman(2), again);
    EXPECT_EQ(data->GetUIHuman(3), nullptr);
    EXPECT_EQ(data->GetUIHuman(-1), nullptr);
    UIHuman stranger;
    data->DestroyUIHuman(&stranger);
    data->DestroyUIHuman(nullptr);
    EXPECT_EQ(data->GetUIHumanCount(), 3);
    data->DestroyUIHuman(vask);
    EXPECT_EQ(data->GetUIHumanCount(), 2);
    EXPECT_EQ(data->GetUIHuman(0), lower);
    EXPECT_EQ(data->FindUIHuman(HvString("Vask")), again);
}

// Message 39 unloads every soldier only when the state leaves mode 3.
TEST_F(UIHumanTest, LeavingAJoinedGameUnloadsTheSoldiers)
{
    struct Row {
        uint32_t now, before;
        bool unloads;
    };
    const Row rows[] = {
        {0x03000000u, 0x05030000u, true},  {0x03010000u, 0x07030000u, true},
        {0x03030000u, 0x05030000u, false}, {0x05030000u, 0x03000000u, false},
        {0x03020000u, 0x05020000u, false}, {0x030300FFu, 0x0303FFFFu, false},
    };
    ActorFile actor;
    Fill(actor, {"soldier.crp"});
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << std::hex << r.now << " from " << r.before);
        UIHuman* a = data->CreateUIHuman(HvString("a"));
        UIHuman* b = data->CreateUIHuman(HvString("b"));
        ASSERT_TRUE(a->SetCharacter(&actor));
        ASSERT_TRUE(b->SetCharacter(&actor));
        HvGameMessage* m = HvGameMessage::Create(39);
        m->AddParam(HvULong::Create(r.now));
        m->AddParam(HvULong::Create(r.before));
        // Through the message manager, as the state manager's announcement comes.
        HvGameMessageMgr::Existing()->DeliverLocal(m);
        m->Release();
        EXPECT_EQ(a->IsLoaded(), !r.unloads);
        EXPECT_EQ(b->IsLoaded(), !r.unloads);
        EXPECT_EQ(b->root == nullptr, r.unloads);
        data->DestroyUIHuman(a);
        data->DestroyUIHuman(b);
    }
    EXPECT_EQ(display.Live(), 0);
}

} // namespace uihumantest

namespace uihumantest {

// The screens' models by file name: one entry per name as given, counted by
// its users, gone with its last one.
TEST_F(UIHumanTest, ModelsAreCachedByNameAndCounted)
{
    UIModel* map = data->AcquireModel(HvString("training.map"));
    ASSERT_NE(map, nullptr) << DataGameFolder::LogText();
    ASSERT_NE(map->scene, nullptr);
    EXPECT_GT(map->scene->rooms.Count(), 0);
    EXPECT_EQ(map->refCount, 1);
    EXPECT_EQ(data->AcquireModel(HvString("training.map")), map);
    EXPECT_EQ(map->refCount, 2);
    UIModel* other = data->AcquireModel(HvString("TRAINING.map"));
    ASSERT_NE(other, nullptr) << "the search finds the file in other letters";
    EXPECT_NE(other, map) << "a second entry for one file";
    EXPECT_EQ(data->GetModelCount(), 2);

    EXPECT_EQ(data->AcquireModel(HvString("nowhere.map")), nullptr);
    EXPECT_EQ(data->AcquireModel(HvString("")), nullptr);
    EXPECT_EQ(data->GetModelCount(), 2) << "nothing cached for a missing file";

    UIModel stranger;
    data->ReleaseModel(&stranger);
    data->ReleaseModel(nullptr);
    data->ReleaseModel(map);
    EXPECT_EQ(data->GetModelCount(), 2);
    EXPECT_EQ(map->refCount, 1);
    // The view shows it, a soldier stands in it.
    UIView3D* view = data->GetUIView();
    view->model = map;
    view->startRoom = map->scene->rooms[0];
    ActorFile actor;
    Fill(actor, {"soldier.crp"});
    UIHuman h;
    ASSERT_TRUE(h.SetCharacter(&actor));
    h.Update();
    EXPECT_EQ(h.root->GetRoom(), map->scene->rooms[0]);
    data->ReleaseModel(map);
    EXPECT_EQ(data->GetModelCount(), 1) << "the last user destroys it";
    EXPECT_EQ(view->model, nullptr) << "the view lets go of it";
    EXPECT_EQ(view->startRoom, nullptr);
    EXPECT_EQ(h.root->GetRoom(), nullptr) << "the soldier left its room";
    h.Update();
    EXPECT_EQ(h.root->GetRoom(), nullptr);
    EXPECT_EQ(data->AcquireModel(HvString("TRAINING.map")), other);
    // The manager's end destroys what is still held (the sanitizer's leak check).
}

} // namespace uihumantest
