// The props' services in the running game: the game manager installs them,
// a model's animation is its keyframed nodes' tracks, the kept sources are
// the sound manager's, and the sample map's door, opened and shut in the
// yard mission, swings its leaf over its animation's length, asks for its
// sounds and tells the script's door triggers. The mission runs in a child
// process, from the game's start state.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>

#include "ForkedRun.h"
#include "GameTestEnvironment.h"
#include "data/OrlDataMgr.h"
#include "data/MissionFile.h"
#include "data/SetupFile.h"
#include "framework/HvClock.h"
#include "framework/HvGameMessageMgr.h"
#include "framework/HvTypedValue.h"
#include "effects/OrlEffectsMgr.h"
#include "effects/elements/HvLightHaloElement.h"
#include "effects/elements/HvSpotlightElement.h"
#include "game/GamePropServices.h"
#include "scene/nodes/HvKeyframedNode.h"
#include "script/OrlScriptMgr.h"
#include "sim/OrlSimulationMgr.h"
#include "sim/props/SimDoor.h"
#include "sim/props/SimSpotlight.h"
#include "sound/OrlSoundMgr.h"
#include "testing/MapWriter.h"
#include "testsupport/ScriptAssembler.h"
#include "world/HvModelFileLoaders.h"

namespace {

constexpr float kPi = 3.14159265f;

// A node tree read from model-file bytes, deleted with the holder.
struct Tree {
    explicit Tree(const std::string& tree)
    {
        std::istringstream in(mapwriter::WritePOB({}, tree));
        POBLoader loader;
        root = loader.ReadFile(in, "props.pob", 0);
    }
    ~Tree() { delete root; }
    HvKeyframedNode* Keyframed(const char* name) const
    {
        return dynamic_cast<HvKeyframedNode*>(HvFindNodeByName(root, HvString(name)));
    }
    HvNode* root = nullptr;
};

std::string Turn(const char* name, float end, float angle)
{
    return mapwriter::NodeChunk(
        50, name,
        mapwriter::NodeRecord("", {0, 0, 0}) +
            mapwriter::KeyframeRotations(0, end, {{0, {0, 0, 0, 1}}, {end, {0, 0, std::sin(angle / 2), std::cos(angle / 2)}}}),
        {});
}

// The heading (radians about z) of a node's local y axis in the world.
float Heading(const HvNode& node)
{
    HvVector3 along;
    HvMatrix3::Transform(along, node.worldRotation, HvVector3(0.0f, 1.0f, 0.0f));
    return std::atan2(along.y, along.x);
}

TEST(GamePropServices, ALightProjectionIsTheSpotlightTheNodeCarries)
{
    GamePropServices services;
    HvNode torch, other;
    float spread = -1.0f, range = -1.0f;
    EXPECT_FALSE(services.GetLightProjection(&torch, spread, range)) << "no light on it";
    EXPECT_FALSE(services.GetLightProjection(nullptr, spread, range));
    HvSpotlightElement::Args a;
    a.owner = &other;
    a.target = &torch; // a light aimed at the node is not its own
    ASSERT_NE(HvSpotlightElement::Create(a), nullptr);
    EXPECT_FALSE(services.GetLightProjection(&torch, spread, range));
    a.owner = &torch;
    a.target = nullptr;
    a.width = 1.5f;
    a.farDistance = 25.0f;
    ASSERT_NE(HvSpotlightElement::Create(a), nullptr);
    ASSERT_TRUE(services.GetLightProjection(&torch, spread, range));
    EXPECT_FLOAT_EQ(spread, 1.5f);
    EXPECT_FLOAT_EQ(range, 25.0f);
    HvSpotlightElement::Class::ReleaseAll(false);
    EXPECT_FALSE(services.GetLightProjection(&torch, spread, range));
}

// A lamp carries its light and its halo: the effects manager reports the
// light (half its spread and its reach), and the game's searchlight takes its
// beam from that report.
TEST(GamePropServices, ASearchlightTakesItsBeamFromTheEffectsManagersReport)
{
    TheGame();
    HvNode lamp;
    HvSpotlightElement::Args a;
    a.owner = &lamp;
    a.width = 3.0f;
    a.farDistance = 30.0f;
    ASSERT_NE(HvSpotlightElement::Create(a), nullptr);
    HvHaloElement::Args h;
    h.owner = &lamp;
    ASSERT_NE(HvHaloElement::Create(h), nullptr);
    ASSERT_EQ(lamp.attachments.Count(), 2);
    float half = 0.0f, reach = 0.0f;
    ASSERT_TRUE(OrlEffectsMgr::GetLightValues(&lamp, half, reach));
    EXPECT_FLOAT_EQ(half, 1.5f);
    SimSpotlight searchlight(HvString("1_light01<spotlight>"));
    searchlight.trackingNode = &lamp;
    searchlight.PlayPendingSounds();
    EXPECT_FLOAT_EQ(searchlight.beamHalfWidth, 1.5f);
    EXPECT_FLOAT_EQ(searchlight.beamRange, 30.0f);
    searchlight.trackingNode = nullptr;
    HvHaloElement::Class::ReleaseAll(false);
    HvSpotlightElement::Class::ReleaseAll(false);
}

TEST(GamePropServices, TheGameInstallsThem)
{
    TheGame();
    EXPECT_EQ(ISimPropServices::Installed(), &GamePropServices::Instance());
}

// Lengths and shown times: the longest track of the tree's keyframed nodes,
// each node turned by its own controller.
TEST(GamePropServices, AModelsAnimationIsItsKeyframedNodesTracks)
{
    const Tree tree(mapwriter::NodeChunk(
        47, "model", mapwriter::NodeRecord("", {0, 0, 0}),
        {Turn("short", 1.0f, kPi / 2),
         mapwriter::NodeChunk(47, "group", mapwriter::NodeRecord("", {0, 0, 0}), {Turn("long", 3.0f, -kPi / 2)}),
         mapwriter::NodeChunk(47, "plain", mapwriter::NodeRecord("", {0, 0, 0}), {})}));
    ASSERT_NE(tree.root, nullptr);
    HvKeyframedNode* shortTurn = tree.Keyframed("short");
    HvKeyframedNode* longTurn = tree.Keyframed("long");
    ASSERT_TRUE(shortTurn && longTurn);
    GamePropServices& services = GamePropServices::Instance();
    EXPECT_FLOAT_EQ(services.GetAnimationLength(tree.root), 3.0f) << "the nested node's track is the longest";
    EXPECT_FLOAT_EQ(services.GetAnimationLength(HvFindNodeByName(tree.root, HvString("plain"))), 0.0f);
    EXPECT_FLOAT_EQ(services.GetAnimationLength(nullptr), 0.0f);
    // Twice as fast, the long track ends in half the time.
    longTurn->speed = 2.0f;
    EXPECT_FLOAT_EQ(services.GetAnimationLength(tree.root), 1.5f);
    longTurn->speed = 0.0f; // never ends: counts nothing
    EXPECT_FLOAT_EQ(services.GetAnimationLength(tree.root), 1.0f);
    longTurn->speed = 1.0f;

    // Shown whether or not the nodes play (a reset shows time 0 on a still model).
    ASSERT_EQ(longTurn->playing, 0);
    services.ShowAnimationAt(tree.root, 1.5f);
    EXPECT_NEAR(Heading(*longTurn), kPi / 2 - kPi / 4, 1e-3f) << "half of the long turn";
    EXPECT_NEAR(std::fabs(Heading(*shortTurn)), kPi, 1e-3f) << "the short turn ended and holds";
    services.ShowAnimationAt(tree.root, 0.0f);
    EXPECT_NEAR(Heading(*longTurn), kPi / 2, 1e-3f);
    services.ShowAnimationAt(tree.root, std::nanf(""));
    EXPECT_NEAR(Heading(*longTurn), kPi / 2, 1e-3f) << "a time that is not a number shows nothing new";
}

TEST(GamePropServices, KeptSourcesAreTheSoundManagers)
{
    TheGame();
    OrlSoundMgr* sound = OrlSoundMgr::Existing();
    ASSERT_NE(sound, nullptr);
    GamePropServices& services = GamePropServices::Instance();
    void* kept = services.CreateKeptSource();
    // The book of the kept sound behind the prop's handle.
    auto book = [&]() -> const OrlSoundEffect::Book& { return sound->FindKept(kept)->GetBook(); };
    ASSERT_NE(sound->FindKept(kept), nullptr);
    EXPECT_TRUE(book().kept) << "the prop keeps it";

    services.PlayKeptSource(kept, "door_open.wav", HvVector3(1, 2, 3), 3, -1, 0.0f);
    EXPECT_STREQ(book().wave.CStr(), "door_open.wav");
    EXPECT_TRUE(book().looping);
    EXPECT_EQ(book().roomId, 3);
    EXPECT_TRUE(sound->IsPlaying(*sound->FindKept(kept)));
    services.MoveKeptSource(kept, HvVector3(4, 5, 6));
    EXPECT_FLOAT_EQ(book().position.x, 4.0f);
    EXPECT_EQ(book().roomId, OrlSoundEffect::Book::kAnyRoom) << "the manager finds the room";
    EXPECT_TRUE(sound->IsPlaying(*sound->FindKept(kept))) << "a move keeps it playing";
    services.StopKeptSource(kept);
    EXPECT_FALSE(sound->IsPlaying(*sound->FindKept(kept)));
    services.PlayKeptSource(kept, "door_open.wav", HvVector3(1, 2, 3), 3, 0, 0.0f);
    EXPECT_FALSE(book().looping) << "any other count plays once";
    services.ReleaseKeptSource(kept);
    EXPECT_EQ(sound->Find(kept), nullptr);

    // Handles the manager does not know are ignored; so is one given back,
    // after a newer kept sound has taken its slot.
    void* newer = services.CreateKeptSource();
    EXPECT_EQ(OrlSoundHandles::SlotOf(newer), OrlSoundHandles::SlotOf(kept));
    services.PlayKeptSource(newer, "door_close.wav", HvVector3(7, 0, 0), 2, -1, 0.0f);
    int stranger = 0;
    for (void* handle : {static_cast<void*>(&stranger), kept, static_cast<void*>(sound->FindKept(newer))}) {
        services.PlayKeptSource(handle, "door_open.wav", HvVector3(), 0, 0, 0.0f);
        services.MoveKeptSource(handle, HvVector3());
        services.StopKeptSource(handle);
        services.ReleaseKeptSource(handle);
    }
    services.PlayKeptSource(nullptr, "door_open.wav", HvVector3(), 0, -1, 0.0f);
    const OrlSoundEffect* s = sound->FindKept(newer);
    ASSERT_NE(s, nullptr);
    EXPECT_STREQ(s->GetBook().wave.CStr(), "door_close.wav");
    EXPECT_FLOAT_EQ(s->GetBook().position.x, 7.0f);
    EXPECT_TRUE(sound->IsPlaying(*s));
    services.ReleaseKeptSource(newer);
}

// ---- the sample map's door in the yard mission

struct DoorRun {
    int32_t ready = 0;              // the mission ran and the door and its hinge were found
    float length = 0.0f;            // the door's animation length
    int32_t movingFirstFrame = 0;   // moving, not open, one frame after the request
    int32_t openSound = 0;          // a playing source of "door_open.wav" after that frame
    float openSeconds = 0.0f;       // game time from the request to open
    float closeSeconds = 0.0f;
    float shutHeading = 0.0f, halfHeading = 0.0f, openHeading = 0.0f, closedHeading = 0.0f; // degrees
    int32_t closeSound = 0;         // a playing source of "door_close.wav" when it shut
    int32_t textsWhileOpening = -1; // script texts (478) shown before the door was open
    int32_t textsOpen = -1;         // ... once it was open
    int32_t textsShut = -1;         // ... once it was shut again
};

constexpr int32_t kSettleFrames = 60;
constexpr int32_t kMaxFrames = 200;
constexpr int32_t kDoorEntry = 900; // the door's entry in the mission's object table

bool Playing(const char* wave)
{
    bool found = false;
    OrlSoundMgr::Existing()->ForEachSound([&](const OrlSoundEffect& s) {
        found = found || (std::string(s.GetBook().wave.CStr()) == wave && OrlSoundMgr::Existing()->IsPlaying(s));
    });
    return found;
}

void Request(SimDoor& door, bool open)
{
    HvGameMessage* m = HvGameMessage::Create(SimDoor::kMsgOpenRequest);
    m->AddParam(HvLong::Create(door.GetObjectId()));
    m->AddParam(HvLong::Create(-1));
    m->AddParam(HvBool::Create(open));
    HvGameMessageMgr::Existing()->PostAndRelease(m);
}

float Degrees(float radians) { return radians * 180.0f / kPi; }

int32_t Texts(const MessageRecorder& rec)
{
    int32_t n = 0;
    for (const RecordedMessage& m : rec.seen) n += m.id == 478;
    return n;
}

// Frames until the door stands still with open == wantOpen; the seconds it
// took (negative when it never did). At half its length the leaf's heading
// goes into *half.
float PlayUntil(SimDoor& door, const HvNode& hinge, bool wantOpen, float* half)
{
    HvClock* clock = HvClock::Existing();
    const float start = clock->gameTime;
    for (int32_t f = 0; f < kMaxFrames; ++f) {
        PlayFrame();
        const float elapsed = clock->gameTime - start;
        if (half && elapsed <= door.animationLength / 2) *half = Degrees(Heading(hinge));
        if (!door.IsDoorMoving() && door.GetDoorState() == wantOpen) return elapsed;
    }
    return -1.0f;
}

DoorRun OpenAndShutTheDoor()
{
    DoorRun out;
    TheGame();
    UseFixedStepClock();
    LoadMissionWithOrganisation("mission\\yard.mis");
    for (int32_t f = 0; f < kSettleFrames; ++f) PlayFrame();
    OrlSimulationMgr* sim = OrlSimulationMgr::Existing();
    auto* door = dynamic_cast<SimDoor*>(sim->FindControllerByName(HvString("3_door01<door>")));
    HvNode* hinge = door ? HvFindNodeByName(door->Model(), HvString("3_door01_hinge")) : nullptr;
    OrlScriptMgr* script = OrlScriptMgr::Existing();
    if (!door || !hinge || !script) return out;
    out.length = door->animationLength;
    out.shutHeading = Degrees(Heading(*hinge));

    // A script whose door triggers show a text: the mission's object table
    // names the door, as a mission's editor would.
    SetupFileObjectEntry entry;
    entry.vaskId = kDoorEntry;
    entry.name = HvString("3_door01<door>");
    OrlDataMgr::Existing()->GetCurrentMission()->GetSetup().objects.Append(entry);
    // Its start turns the end by elimination off, as the yard's own does.
    const std::string listing = "string 1 \"The door is open.\"\nstring 2 \"The door is shut.\"\n"
                                "block 38\n  cmd 81\nend\n"
                                "block 17 " + std::to_string(kDoorEntry) + "\n  push 1\n  cmd 17\nend\n"
                                "block 18 " + std::to_string(kDoorEntry) + "\n  push 2\n  cmd 17\nend\n";
    script->Reset();
    if (!script->LoadCompiledScript(scriptasm::Assemble(listing).c_str())) return out;
    script->Start();
    MessageRecorder rec;
    rec.Listen({478});

    Request(*door, true);
    PlayFrame();
    out.movingFirstFrame = door->IsDoorMoving() && !door->GetDoorState();
    out.openSound = Playing("door_open.wav");
    out.textsWhileOpening = Texts(rec);
    out.openSeconds = PlayUntil(*door, *hinge, true, &out.halfHeading) + float(kFixedStepMs) / 1000.0f;
    out.openHeading = Degrees(Heading(*hinge));
    PlayFrame(); // the script runs what the door queued
    out.textsOpen = Texts(rec);

    Request(*door, false);
    out.closeSeconds = PlayUntil(*door, *hinge, false, nullptr);
    out.closeSound = Playing("door_close.wav");
    out.closedHeading = Degrees(Heading(*hinge));
    PlayFrame();
    out.textsShut = Texts(rec);
    rec.Stop();
    out.ready = 1;
    return out;
}

TEST(GamePropServices, TheSampleDoorSwingsOverItsAnimationWithItsSoundsAndScriptEvents)
{
    DoorRun run;
    ASSERT_TRUE(RunInChild([] { return OpenAndShutTheDoor(); }, run));
    std::printf("door: length %.2f s, open in %.2f s, shut in %.2f s, heading %.1f -> %.1f -> %.1f -> %.1f, "
                "sounds %d/%d, texts %d/%d/%d\n",
                run.length, run.openSeconds, run.closeSeconds, run.shutHeading, run.halfHeading, run.openHeading,
                run.closedHeading, run.openSound, run.closeSound, run.textsWhileOpening, run.textsOpen,
                run.textsShut);
    ASSERT_EQ(run.ready, 1);
    EXPECT_FLOAT_EQ(run.length, 2.0f) << "the hinge's track";
    EXPECT_EQ(run.movingFirstFrame, 1) << "not open in one tick";
    EXPECT_NEAR(run.openSeconds, 2.0f, 0.1f);
    EXPECT_NEAR(run.closeSeconds, 2.0f, 0.1f);
    // Shut, the leaf runs north along the doorway; open, it has turned a
    // quarter into room "3" (east, x > 20), and back again.
    EXPECT_NEAR(run.shutHeading, 90.0f, 0.5f);
    EXPECT_GT(run.halfHeading, 30.0f);
    EXPECT_LT(run.halfHeading, 60.0f);
    EXPECT_NEAR(run.openHeading, 0.0f, 0.5f);
    EXPECT_NEAR(run.closedHeading, 90.0f, 0.5f);
    EXPECT_EQ(run.openSound, 1) << "the start sound plays";
    EXPECT_EQ(run.closeSound, 1) << "the stop sound plays when it shuts";
    EXPECT_EQ(run.textsWhileOpening, 0);
    EXPECT_EQ(run.textsOpen, 1) << "the door-opened trigger fired";
    EXPECT_EQ(run.textsShut, 2) << "the door-closed trigger fired";
}

} // namespace
