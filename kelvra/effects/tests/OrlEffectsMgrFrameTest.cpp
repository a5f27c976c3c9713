// The effects manager's mission life, its saved part, what it publishes and
// installs, the node services and the muzzle flashes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <sstream>
#include <string>

#include "effects/OrlEffectsMgr.h"
#include "effects/tests/EffectTestKinds.h"
#include "foundation/HvStreamIO.h"
#include "framework/HvGameMessage.h"
#include "framework/HvTypedValue.h"
#include "render/states/HvTextureCombiner.h"
#include "render/tests/RenderTestDevice.h"
#include "scene/HvSceneInterface.h"
#include "scene/lights/HvLight.h"
#include "scene/geometry/HvGeometryNode.h"
#include "scene/nodes/HvNode.h"
#include "scene/rooms/HvRoom.h"
#include "scene/rooms/HvScene.h"
#include "sim/human/IHumanEffects.h"
#include "sim/vehicles/IVehicleEffects.h"

using effecttest::Billboard;

namespace {

struct FakeFlashParts : OrlFlashParts {
    HvTransformNode* MakeModel() override
    {
        ++made;
        auto* g = new HvGeometryNode;
        g->refCount = 1; // the model cache's reference
        return g;
    }
    void ReleaseModel(HvTransformNode* m) override
    {
        ++released;
        // Deletes at the last reference only. A model that a flash record or a parent still holds
        // outlives this call.
        if (--m->refCount <= 0) delete m;
    }
    int made = 0, released = 0;
};

struct Manager : ::testing::Test {
    // The manager is one instance shared by all tests, so both SetUp and TearDown reset it fully;
    // otherwise ids, flashes or elements would carry over into the next test.
    OrlEffectsMgr* mgr = OrlEffectsMgr::GetInstance();
    FakeFlashParts parts;
    void SetUp() override
    {
        Billboard::Install();
        mgr->Reset(false, true);
        mgr->MuzzleFlashes().SetParts(&parts);
        EffectManager::ClearRegistries();
        // The factory ignores the words it is given, so an element can be made from zeroed words
        // or from a saved stream alike.
        EffectManager::RegisterBillboard(nullptr, [](const HvEffectWords&) -> HvEffectElement* {
            return Billboard::Class::Create();
        }, nullptr);
    }
    void TearDown() override
    {
        // The reset comes before the parts are taken away: the pool hands its models back through
        // them, and they are destroyed with the fixture.
        mgr->Reset(false, true);
        mgr->MuzzleFlashes().SetParts(nullptr);
        EffectManager::ClearRegistries();
        Billboard::Uninstall();
    }
    static HvEffectElement* NewBillboard(bool persistent)
    {
        HvEffectWords w{};
        HvEffectElement* e = EffectManager::CreateBillboard(w);
        e->persistent = persistent;
        return e;
    }
};

TEST_F(Manager, PublishedAndInstalledWhileItLives)
{
    // The casts matter because the manager has several base classes, and a base's address may
    // differ from the object's own.
    EXPECT_EQ(IOrlEffectsMgr::Existing(), static_cast<IOrlEffectsMgr*>(mgr));
    EXPECT_NE(IHumanEffects::Installed(), nullptr);
    EXPECT_NE(IVehicleEffects::Installed(), nullptr);
    EXPECT_EQ(HvEffectsMgr::Existing(), static_cast<HvEffectsMgr*>(mgr));
    // Full light: a soldier's light level stays what it is without effects.
    EXPECT_EQ(IHumanEffects::Installed()->QueryLight(nullptr, nullptr, true, false, nullptr, HvVector3(), 2, true,
                                                     nullptr),
              1.0f);
}

// The child process turns the combined condition into its exit status, 0 when everything was taken
// back. A flash is live at the time, so the shutdown also has to take it off the gun. The parent's
// manager is untouched and serves the tests that follow.
TEST_F(Manager, ShutdownTakesBackWhatItPublished)
{
    // In a child process: the shut-down manager cannot start again.
    EXPECT_EXIT(
        {
            HvNode gun;
            mgr->PrepareMission();
            mgr->CreateMuzzleFlash(&gun, 1.0f, 0.05f, 3, HvVector3(), HvQuaternion());
            mgr->Shutdown();
            const bool back = IOrlEffectsMgr::Existing() == nullptr && IHumanEffects::Installed() == nullptr &&
                              IVehicleEffects::Installed() == nullptr && gun.children.Count() == 0 &&
                              !mgr->IsMissionPrepared();
            std::exit(back ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(Manager, PrepareMissionOnceUntilAFullReset)
{
    mgr->PrepareMission();
    EXPECT_TRUE(mgr->IsMissionPrepared());
    HvTransformNode node;
    // The first id handed out is 0 and leaves the counter at 1. A second preparation that did real
    // work would set it back to 0, which the check after it would show.
    mgr->AssignHostIds(&node);
    EXPECT_EQ(node.hostId, 0);
    mgr->PrepareMission(); // the same mission: nothing
    EXPECT_EQ(mgr->HostIdCounter(), 1u);
    EXPECT_TRUE(mgr->MuzzleFlashes().HasPool());
    // The second argument asks for the full reset. It drops the prepared state and the pool, so
    // the next preparation starts over with the counter at 0.
    mgr->Reset(false, true);
    EXPECT_FALSE(mgr->IsMissionPrepared());
    EXPECT_FALSE(mgr->MuzzleFlashes().HasPool());
    mgr->PrepareMission();
    EXPECT_EQ(mgr->HostIdCounter(), 0u);
    EXPECT_TRUE(mgr->MuzzleFlashes().HasPool());
}

// The first two fields are the arguments of Reset, the others the state expected after it.
struct ResetCase {
    bool keep, full;
    uint32_t counterAfter; // from 5
    bool prepared, sceneSetUp, persistentLives, otherLives, poolKept;
};

class Resets : public Manager, public ::testing::WithParamInterface<ResetCase> {};

TEST_P(Resets, KeepWhatTheKindOfResetKeeps)
{
    const ResetCase& c = GetParam();
    mgr->PrepareMission();
    mgr->SetUpSceneEffects();
    HvNode a;
    // Ids 0 to 4 are given out, which brings the counter to 5, the value a keeping reset must
    // preserve.
    for (int i = 0; i < 5; ++i) {
        HvTransformNode n;
        mgr->AssignHostIds(&n);
    }
    NewBillboard(true);
    NewBillboard(false);
    mgr->CreateMuzzleFlash(&a, 1.0f, 0.05f, 3, HvVector3(), HvQuaternion());
    mgr->SetNightVision(true);
    mgr->Reset(c.keep, c.full);
    EXPECT_EQ(mgr->HostIdCounter(), c.counterAfter);
    EXPECT_EQ(mgr->IsMissionPrepared(), c.prepared);
    EXPECT_EQ(mgr->IsSceneSetUp(), c.sceneSetUp);
    // Two elements were live, one persistent and one not; the two flags add up to how many should
    // remain.
    EXPECT_EQ(Billboard::Class::Live().Count(), int(c.persistentLives) + int(c.otherLives));
    EXPECT_EQ(mgr->MuzzleFlashes().Count(), 0) << "live flashes always go";
    EXPECT_EQ(a.children.Count(), 0);
    EXPECT_EQ(mgr->MuzzleFlashes().HasPool(), c.poolKept);
    EXPECT_FALSE(mgr->IsNightVisionOn());
}

// The first flag keeps the id counter and the persistent elements. The second drops the prepared
// mission and the flash pool. The scene set-up survives only when the first is set and the second
// is not, and an element that isn't persistent survives in no row.
INSTANTIATE_TEST_SUITE_P(Table, Resets,
                         ::testing::Values(
                             // partial (the runnable broadcast)
                             ResetCase{true, false, 5, true, true, true, false, true},
                             // between missions without a shutdown
                             ResetCase{false, false, 0, true, false, false, false, true},
                             // full (shutdown, state change)
                             ResetCase{false, true, 0, false, false, false, false, false},
                             ResetCase{true, true, 5, false, false, true, false, false}));

HvGameMessage* StateChange(uint32_t from, uint32_t to)
{
    HvGameMessage* m = HvGameMessage::Create(38);
    // The category sits in the top byte of each state word, so category 3 becomes 0x03000000. The
    // old state goes in first, then the new one.
    m->AddParam(HvULong::Create(from << 24));
    m->AddParam(HvULong::Create(to << 24));
    return m;
}

TEST_F(Manager, StateChangeFromCategoryThreeToSixOrSevenResetsFully)
{
    // Category 5 is the counter-case: a change from 3 to it leaves the mission prepared.
    for (auto [to, resets] : {std::pair{5u, false}, std::pair{6u, true}, std::pair{7u, true}}) {
        mgr->PrepareMission();
        HvGameMessage* m = StateChange(3, to);
        mgr->OnStateChanging(m);
        m->Release();
        EXPECT_EQ(mgr->IsMissionPrepared(), !resets) << to;
        // Without this the mission would still be prepared after the first row, and the next row's
        // PrepareMission would do nothing.
        mgr->Reset(false, true);
    }
}

// ---- the saved part ----

std::string Word(uint32_t v)
{
    std::ostringstream o;
    WriteLE(o, v);
    return o.str();
}

// Version 2 carries the rooms' holes after the cracked glass: with no scene,
// a room count of 0 unless the caller gives the block.
std::string Part(uint32_t version, uint32_t counter, int32_t weather, const std::string& library, uint32_t glass,
                 uint32_t debris, float noise, const std::string& rooms = std::string(4, '\0'))
{
    // Fields in stream order. Version, counter and weather take 12 bytes; with the 44-byte empty
    // library the glass count starts at byte 56. In version 2 the room block follows at 60, while
    // in version 1 the debris count stands there. The damaged streams below are cut by these
    // offsets.
    std::ostringstream o;
    WriteLE(o, version);
    WriteLE(o, counter);
    WriteLE(o, weather);
    o << library;
    WriteLE(o, glass);
    if (version >= 2) o << rooms;
    WriteLE(o, debris);
    WriteLE(o, noise);
    return o.str();
}

// Eleven zero words, which is what the manager writes when no element is live.
const std::string kEmptyLibrary(44, '\0');

TEST_F(Manager, SavedPartFixtureAndRoundTrip)
{
    mgr->PrepareMission();
    // Seven ids make the counter 7, a value that cannot be mistaken for a fresh manager's 0.
    for (int i = 0; i < 7; ++i) {
        HvTransformNode n;
        mgr->AssignHostIds(&n);
    }
    std::ostringstream out;
    mgr->Write(out);
    EXPECT_EQ(out.str(), Part(2, 7, -1, kEmptyLibrary, 0, 0, 0.0f));

    HvEffectElement* b = NewBillboard(false);
    std::ostringstream withElement;
    mgr->Write(withElement);
    const uint32_t serial = b->serial;
    // Releases the element and sets the counter to 0, so that both must come from the stream. The
    // mission stays prepared.
    mgr->Reset(false, false);
    std::istringstream in(withElement.str());
    mgr->Read(in);
    ASSERT_FALSE(in.fail());
    EXPECT_EQ(mgr->HostIdCounter(), 7u);
    ASSERT_EQ(Billboard::Class::Live().Count(), 1);
    // The saved serial comes back; a newly numbered element would not pass.
    EXPECT_EQ(Billboard::Class::Live().Head()->serial, serial);
}

struct Damaged {
    const char* name;
    std::string bytes;
};

class DamagedParts : public Manager, public ::testing::WithParamInterface<Damaged> {};

TEST_P(DamagedParts, RefuseTheLoadAndKeepNoElements)
{
    mgr->PrepareMission();
    std::istringstream in(GetParam().bytes);
    // Read has no result of its own: a refusal shows as the stream's fail state.
    mgr->Read(in);
    EXPECT_TRUE(in.fail());
    // This matters for the row with one element and then cracked glass: the element is read in
    // full before the refusal and has to be released again.
    EXPECT_EQ(Billboard::Class::Live().Count(), 0);
    EXPECT_EQ(mgr->HostIdCounter(), 0u) << "nothing of a refused part is taken";
}

// One billboard element (kind 4) of type 0, then nine empty families.
const std::string kOneBillboardLibrary =
    std::string(8, '\0') + Word(1) + effecttest::Bytes({4, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0}) +
    std::string(8, '\0') + std::string(32, '\0');

// Some cuts, by offset: 62 bytes leave two of the four bytes of the room count, which starts at
// 60. The version 1 part cut at 64 ends exactly after the debris count. A debris count of 1 is
// refused as well as 51, and so is a room count of 3 when no scene is current.
INSTANTIATE_TEST_SUITE_P(
    Table, DamagedParts,
    ::testing::Values(
        Damaged{"Empty", ""}, Damaged{"OldFormWithoutVersion", Word(7)},
        Damaged{"UnknownVersion", Part(3, 7, -1, kEmptyLibrary, 0, 0, 0)},
        Damaged{"RoomCountOfAnotherScene", Part(2, 7, -1, kEmptyLibrary, 0, 0, 0, Word(3))},
        Damaged{"RoomCountCut", Part(2, 7, -1, kEmptyLibrary, 0, 0, 0).substr(0, 62)},
        Damaged{"ShortAfterVersion", Word(1) + Word(7)},
        Damaged{"RainCutInItsCounts", Word(1) + Word(7) + Word(0) + Word(2) + Word(4000)},
        Damaged{"TruncatedLibrary", Part(1, 7, -1, "", 0, 0, 0).substr(0, 20)},
        Damaged{"CrackedGlass", Part(1, 7, -1, kEmptyLibrary, 1, 0, 0)},
        Damaged{"DebrisPastThePool", Part(1, 7, -1, kEmptyLibrary, 0, 51, 0)},
        Damaged{"Debris", Part(1, 7, -1, kEmptyLibrary, 0, 1, 0)},
        Damaged{"NoiseNotANumber", Part(1, 7, -1, kEmptyLibrary, 0, 0, std::numeric_limits<float>::quiet_NaN())},
        Damaged{"ElementThenCrackedGlass", Part(1, 7, -1, kOneBillboardLibrary, 1, 0, 0)},
        Damaged{"MissingNoise", Part(1, 7, -1, kEmptyLibrary, 0, 0, 0).substr(0, 64)}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Manager, TheRoomsHolesAreSavedAndPlacedAgainOnLoad)
{
    HvScene scene;
    // Write and Read find the rooms through the current scene, so it must be set before either
    // runs.
    HvScene::SetCurrent(&scene);
    HvRoom* bare = scene.CreateRoom();
    HvRoom* hit = scene.CreateRoom();
    ASSERT_TRUE(bare && hit);
    mgr->PrepareMission();
    mgr->PlaceBulletHole(HvVector3(1, 2, 3), HvVector3(0, 0, 1), 3, &hit->contentNode);
    mgr->PlaceBulletHole(HvVector3(4, 5, 6), HvVector3(1, 0, 0), 4, &hit->contentNode);
    std::ostringstream out;
    mgr->Write(out);
    // Each room's tree: holes, the dynamic flag (no geometry of its own) and
    // the content node's saved word.
    std::ostringstream rooms;
    // The room count comes first, then one tree per room in the order they were created.
    WriteLE(rooms, 2u);
    WriteLE(rooms, 0u), WriteLE(rooms, 0u), WriteLE(rooms, 0u);
    WriteLE(rooms, 2u);
    // Surface, position and direction, with the position as it was passed to PlaceBulletHole: the
    // lift of the quad is taken off again when writing.
    WriteLE(rooms, 3u), HvVector3(1, 2, 3).Write(rooms), HvVector3(0, 0, 1).Write(rooms);
    WriteLE(rooms, 4u), HvVector3(4, 5, 6).Write(rooms), HvVector3(1, 0, 0).Write(rooms);
    WriteLE(rooms, 0u), WriteLE(rooms, 0u);
    EXPECT_EQ(out.str(), Part(2, 0, -1, kEmptyLibrary, 0, 0, 0.0f, rooms.str()));

    // Emptied so that the two children found after the load are the ones read, not the ones placed
    // above.
    mgr->ClearModelHoles(&hit->contentNode);
    ASSERT_EQ(hit->contentNode.children.Count(), 0);
    std::istringstream in(out.str());
    mgr->Read(in);
    ASSERT_FALSE(in.fail());
    EXPECT_EQ(bare->contentNode.children.Count(), 0);
    ASSERT_EQ(hit->contentNode.children.Count(), 2);
    const HvVector3 p = hit->contentNode.children[0]->localPosition;
    EXPECT_NEAR(p.z, 3.0f + OrlBulletHoles::kLift, 1e-5f) << "read 0.02 behind, lifted again";
    // Loading the same part again replaces the holes, it does not add to them.
    std::istringstream again(out.str());
    // The first load's holes are still on the room here. Were they not removed before reading,
    // there would be four.
    mgr->Read(again);
    EXPECT_EQ(hit->contentNode.children.Count(), 2);
    // The reset runs while the scene is current and its rooms still exist, as the ring's quads
    // hang in them.
    mgr->Reset(false, true);
    HvScene::SetCurrent(nullptr);
}

TEST_F(Manager, AFailedLoadAfterTheRoomsTakesTheirHolesOff)
{
    HvScene scene;
    HvScene::SetCurrent(&scene);
    HvRoom* room = scene.CreateRoom();
    mgr->PrepareMission();
    std::ostringstream block;
    // A sound block: one room with one hole, no dynamic block and saved word 0. The part is
    // refused only at the debris count of 51, which comes after it, so the hole has been placed by
    // then and must come off again.
    WriteLE(block, 1u);
    WriteLE(block, 1u), WriteLE(block, 3u), HvVector3(1, 2, 3).Write(block), HvVector3(0, 0, 1).Write(block);
    WriteLE(block, 0u), WriteLE(block, 0u);
    std::istringstream in(Part(2, 0, -1, kEmptyLibrary, 0, 51, 0.0f, block.str()));
    mgr->Read(in);
    EXPECT_TRUE(in.fail());
    EXPECT_EQ(room->contentNode.children.Count(), 0);
    mgr->Reset(false, true);
    HvScene::SetCurrent(nullptr);
}

TEST_F(Manager, TheElementFixtureAloneLoads)
{
    // A version 1 part, so it has no room block. The mission is not prepared here, and the load
    // works all the same.
    std::istringstream in(Part(1, 3, -1, kOneBillboardLibrary, 0, 0, 1.5f));
    mgr->Read(in);
    EXPECT_FALSE(in.fail());
    EXPECT_EQ(Billboard::Class::Live().Count(), 1);
    EXPECT_EQ(mgr->NoiseTime(), 1.5f);
}

// ---- hosts and node effects ----

TEST_F(Manager, HostIdsAndRegistrationFollowGroupChildren)
{
    HvNode root;
    auto* child = new HvNode;
    auto* named = new HvNode;
    // The id is set before the walk, so it uses up none of the counter: root takes 0 and child 1.
    named->hostId = 40;
    root.AddChild(child);
    root.AddChild(named);
    mgr->AssignHostIds(&root);
    EXPECT_EQ(root.hostId, 0);
    EXPECT_EQ(child->hostId, 1);
    EXPECT_EQ(named->hostId, 40) << "an id already given stays";
    // Giving ids and registering are separate steps. The ids must exist first, since FindHost
    // looks nodes up by them.
    mgr->RegisterHosts(&root);
    EXPECT_EQ(EffectManager::FindHost(1), child);
    EXPECT_EQ(EffectManager::FindHost(40), named);
    mgr->UnregisterHosts(&root);
    EXPECT_EQ(EffectManager::HostCount(), 0);
}

TEST_F(Manager, StopNodeEffectsEndsForAnyKind)
{
    effecttest::Element<0>::Install(); // kind 0 is not a kind the stop lists
    HvNode node;
    Billboard* listed = Billboard::Class::Create();
    // Both elements hang on the same node, so a single call has to deal with the two kinds in
    // their different ways.
    auto* unlisted = effecttest::Element<0>::Class::Create();
    listed->AttachTo(&node);
    unlisted->AttachTo(&node);
    mgr->StopNodeEffects(&node);
    EXPECT_EQ(node.attachments.Count(), 0);
    EXPECT_EQ(Billboard::Class::Live().Count(), 0) << "a listed kind is released";
    EXPECT_EQ(unlisted->Owner(), nullptr) << "another kind is detached";
    effecttest::Element<0>::Uninstall();
}

// ---- muzzle flashes ----

struct FadeRow {
    float period, elapsed, fade;
};

class FlashFade : public ::testing::TestWithParam<FadeRow> {};

TEST_P(FlashFade, Rule)
{
    // Fade takes the elapsed time first, the reverse of the order in the row.
    EXPECT_NEAR(OrlMuzzleFlashes::Fade(GetParam().elapsed, GetParam().period), GetParam().fade, 1e-5f);
}

INSTANTIATE_TEST_SUITE_P(Table, FlashFade,
                         ::testing::Values(FadeRow{0.05f, 0.0f, 0.0f}, FadeRow{0.05f, 0.0125f, 0.5f},
                                           FadeRow{0.05f, 0.025f, 1.0f}, FadeRow{0.05f, 0.0375f, 0.5f},
                                           FadeRow{0.05f, 0.05f, 0.0f}, FadeRow{1.0f, 0.025f, 0.5f},
                                           FadeRow{1.0f, 0.05f, 1.0f}, FadeRow{1.0f, 0.1f, 0.0f},
                                           FadeRow{1.0f, 0.5f, 0.0f}, FadeRow{1.0f, 0.99f, 0.0f}));

TEST_F(Manager, FlashFadesScalesAndEndsAfterItsCycles)
{
    mgr->PrepareMission();
    HvNode gun;
    // Intensity 2, period 0.05 s, two cycles.
    mgr->CreateMuzzleFlash(&gun, 2.0f, 0.05f, 2, HvVector3(1, 0, 0), HvQuaternion());
    ASSERT_EQ(mgr->MuzzleFlashes().Count(), 1);
    ASSERT_EQ(gun.children.Count(), 2) << "the flame and its light";
    // The flame is hung before its light, so it is child 0 here. The tests on a gun that already
    // has children find the pair after them.
    HvTransformNode* model = gun.children[0];
    ASSERT_TRUE(gun.children[1]->IsLight());
    auto* light = static_cast<HvLight*>(gun.children[1]);
    EXPECT_EQ(model->localPosition, HvVector3(1, 0, 0));
    EXPECT_EQ(light->localPosition, HvVector3(1, 0, 0));
    EXPECT_EQ(light->lightType, 2u);
    EXPECT_EQ(light->diffuseColor, (HvColor{0.8f, 0.6f, 0.2f, 1.0f}));
    EXPECT_FLOAT_EQ(light->diffuseScale, 2.0f) << "the request's intensity";
    // 1 m away a point light of type 2 gives its strength / distance.
    const HvVector3 wall = light->worldPosition + HvVector3(0, 1, 0);
    mgr->UpdateEffectsAt(0.0f, 0.025f, nullptr);
    EXPECT_NEAR(model->localScale, 2.0f, 1e-5f) << "fade 1 at mid-cycle, times the intensity";
    EXPECT_NEAR(light->intensity, 1.0f, 1e-5f) << "the light's factor is the fade";
    // Factor 1 times diffuse scale 2, over a distance of 1.
    EXPECT_NEAR(light->IntensityAt(wall), 2.0f, 1e-3f);
    // 0.025 + 0.0375 = 0.0625, which is one period and 0.0125 of the next. The fade there is 0.5,
    // and times the intensity it gives scale 1.
    mgr->UpdateEffectsAt(0.0f, 0.0375f, nullptr); // into the second cycle, 0.0125
    EXPECT_NEAR(model->localScale, 1.0f, 1e-5f);
    EXPECT_NEAR(light->intensity, 0.5f, 1e-5f);
    EXPECT_EQ(mgr->MuzzleFlashes().Head()->cycles, 1u);
    // 0.0125 + 0.05 passes the end of the second cycle, and the limit of 2 is reached.
    mgr->UpdateEffectsAt(0.0f, 0.05f, nullptr); // the second cycle ends
    EXPECT_EQ(mgr->MuzzleFlashes().Count(), 0);
    EXPECT_EQ(gun.children.Count(), 0) << "the light goes with the flame";
}

TEST_F(Manager, LongFrameOverAShortPeriodEndsAtOnce)
{
    mgr->PrepareMission();
    HvNode gun;
    // One second over this period is about 1e30 cycles, far more than a 32-bit count can hold or a
    // loop over single cycles could get through. The update still has to return with the flash
    // ended.
    mgr->CreateMuzzleFlash(&gun, 1.0f, 1e-30f, 0xffffffffu, HvVector3(), HvQuaternion());
    mgr->UpdateEffectsAt(0.0f, 1.0f, nullptr);
    EXPECT_EQ(mgr->MuzzleFlashes().Count(), 0);
}

TEST_F(Manager, FlashPeriodMustBePositive)
{
    mgr->PrepareMission();
    HvNode gun;
    // NaN compares false with everything, so a check for p <= 0 would let it pass; the rule has to
    // be put as p > 0.
    for (float p : {0.0f, -1.0f, std::numeric_limits<float>::quiet_NaN()}) {
        mgr->CreateMuzzleFlash(&gun, 1.0f, p, 3, HvVector3(), HvQuaternion());
        EXPECT_EQ(mgr->MuzzleFlashes().Count(), 0) << p;
    }
}

TEST_F(Manager, OneFlashPerOwnerAndTheFifthGrowsThePool)
{
    mgr->PrepareMission();
    HvNode guns[5];
    mgr->CreateMuzzleFlash(&guns[0], 1.0f, 0.05f, 3, HvVector3(), HvQuaternion());
    // The same owner again: the old flash goes and its record is taken for the new one, so count
    // and children stay as after the first call.
    mgr->CreateMuzzleFlash(&guns[0], 1.0f, 0.05f, 3, HvVector3(), HvQuaternion());
    EXPECT_EQ(mgr->MuzzleFlashes().Count(), 1);
    EXPECT_EQ(guns[0].children.Count(), 2);
    // Guns 1 to 3 bring the live flashes to four, which fills the pool. The next owner makes it
    // grow from 4 to 8.
    for (int i = 1; i < 4; ++i) mgr->CreateMuzzleFlash(&guns[i], 1.0f, 0.05f, 3, HvVector3(), HvQuaternion());
    EXPECT_EQ(mgr->MuzzleFlashes().PoolSize(), 4);
    mgr->CreateMuzzleFlash(&guns[4], 1.0f, 0.05f, 3, HvVector3(), HvQuaternion());
    EXPECT_EQ(mgr->MuzzleFlashes().PoolSize(), 8);
    EXPECT_EQ(mgr->MuzzleFlashes().Count(), 5);
    EXPECT_EQ(parts.made, 5) << "the replaced flash's record was reused";
}

TEST_F(Manager, ReusedRecordKeepsItsModel)
{
    mgr->PrepareMission();
    HvNode gun;
    mgr->CreateMuzzleFlash(&gun, 1.0f, 0.05f, 1, HvVector3(), HvQuaternion());
    // With false the flash goes at once and its record returns to the pool, model included. The
    // next flash then needs no new model.
    mgr->RemoveMuzzleFlash(&gun, false);
    mgr->CreateMuzzleFlash(&gun, 1.0f, 0.05f, 1, HvVector3(), HvQuaternion());
    EXPECT_EQ(parts.made, 1);
    mgr->Reset(false, true);
    EXPECT_EQ(parts.released, 1) << "the pool gives its parts back with it";
}

TEST_F(Manager, DeferredRemovalWaitsForTheUpdate)
{
    mgr->PrepareMission();
    HvNode gun;
    mgr->CreateMuzzleFlash(&gun, 1.0f, 0.05f, 9, HvVector3(), HvQuaternion());
    mgr->RemoveMuzzleFlash(&gun, true);
    EXPECT_EQ(gun.children.Count(), 2) << "visible until the next update";
    // Nine cycles would last 0.45 s, so 0.01 s cannot end the flash by its limit. It goes because
    // of the pending removal.
    mgr->UpdateEffectsAt(0.0f, 0.01f, nullptr);
    EXPECT_EQ(gun.children.Count(), 0);
    EXPECT_EQ(mgr->MuzzleFlashes().Count(), 0);
}

TEST_F(Manager, DestroyedWeaponsFlashGoesAtOnce)
{
    mgr->PrepareMission();
    {
        // The inner scope destroys the gun while its flash is live. The record must not keep a
        // pointer to it, as the next update would follow that pointer.
        HvNode gun;
        mgr->CreateMuzzleFlash(&gun, 1.0f, 0.05f, 9, HvVector3(), HvQuaternion());
        ASSERT_EQ(mgr->MuzzleFlashes().Count(), 1);
    }
    EXPECT_EQ(mgr->MuzzleFlashes().Count(), 0);
    mgr->UpdateEffectsAt(0.0f, 0.01f, nullptr); // would touch the dead node
    HvNode next;
    mgr->CreateMuzzleFlash(&next, 1.0f, 0.05f, 9, HvVector3(), HvQuaternion());
    // The model outlived the node because the record holds a reference of its own, whereas the
    // light was the owner's and went with it.
    EXPECT_EQ(parts.made, 1) << "the model survived the owner (the record's reference)";
    ASSERT_EQ(next.children.Count(), 2) << "a new light in place of the one the dead owner took";
    EXPECT_TRUE(next.children[1]->IsLight());
}

// ---- a soldier's flash through the installed face ----

// The soldier's handle is the node his weapon hangs under; the weapon model
// (a geometry under that node or a group below it) may carry the muzzle
// marker, and the flash then hangs under the marker's group, at the marker.
struct SoldierGun {
    // Declared first, so it is destroyed last, after the hand and the nodes below it. The
    // destructor takes it out of publication before that.
    HvSceneInterface scene;
    HvNode hand;
    HvNode* mount = new HvNode;
    HvGeometryNode* weapon = new HvGeometryNode;
    explicit SoldierGun(bool marked)
    {
        HvSceneInterface::Publish(&scene);
        if (marked) {
            // The locator's name is what the lookup goes by. Its position is given in the weapon's
            // space, which equals the mount's here because the weapon is not moved.
            HvNamedLocator m;
            m.name = HvString("MuzzleFlashPoint");
            m.position = HvVector3(0.6f, 0.0f, 0.1f);
            weapon->locators.Append(m);
        }
        hand.AddChild(mount);
        mount->AddChild(weapon);
    }
    ~SoldierGun() { HvSceneInterface::Publish(nullptr); }
};

TEST_F(Manager, SoldiersShotFlashesAtTheMarkerForItsPeriodAndBurstCount)
{
    mgr->PrepareMission();
    IHumanEffects* face = IHumanEffects::Installed();
    ASSERT_NE(face, nullptr);
    SoldierGun gun(true);
    // A value no marker has, so the check below shows that the call wrote the point.
    HvVector3 point(9, 9, 9);
    ASSERT_TRUE(face->GetMuzzlePoint(&gun.hand, point));
    EXPECT_EQ(point, HvVector3(0.6f, 0.0f, 0.1f)) << "in the space of the marker's group";
    // The arguments are intensity, burst count and period, whereas CreateMuzzleFlash takes the
    // period before the count.
    face->StartMuzzleFlash(&gun.hand, 1.5f, 2, 0.05f, point);
    ASSERT_EQ(mgr->MuzzleFlashes().Count(), 1);
    const MuzzleFlashRecord* r = mgr->MuzzleFlashes().Head();
    EXPECT_EQ(r->owner, gun.mount) << "the marker's group carries the flash";
    EXPECT_FLOAT_EQ(r->period, 0.05f);
    EXPECT_EQ(r->cycleLimit, 2u);
    // The weapon, then the flame and its light.
    ASSERT_EQ(gun.mount->children.Count(), 3);
    EXPECT_EQ(gun.mount->children[1]->localPosition, point);
    EXPECT_TRUE(gun.mount->children[2]->IsLight());
    mgr->UpdateEffectsAt(0.0f, 0.025f, nullptr);
    EXPECT_NEAR(gun.mount->children[1]->localScale, 1.5f, 1e-5f) << "the top of the fade";
    // 0.075 s in all, the middle of the second burst. The next step brings it to 0.125 s, past the
    // end of both bursts at 0.1 s.
    mgr->UpdateEffectsAt(0.0f, 0.05f, nullptr); // into the second burst
    EXPECT_EQ(mgr->MuzzleFlashes().Count(), 1);
    mgr->UpdateEffectsAt(0.0f, 0.05f, nullptr);
    EXPECT_EQ(mgr->MuzzleFlashes().Count(), 0) << "two bursts of 0.05 s";
    EXPECT_EQ(gun.mount->children.Count(), 1);

    // The item's mesh right under the hand node, as a soldier holds it: the
    // hand node is the marker's group, and the flash stands at the marker,
    // not at the hand's origin.
    {
        HvNode hand;
        HvGeometryNode* weapon = new HvGeometryNode;
        HvNamedLocator m;
        m.name = HvString("MuzzleFlashPoint");
        m.position = HvVector3(0.0625f, 0.0f, -0.66f);
        // A quarter turn about y. A marker without rotation would not show whether the flame
        // follows it.
        m.rotation = HvQuaternion(HvVector3(0.0f, 1.0f, 0.0f), 1.5707964f); // the flame onto the barrel
        weapon->locators.Append(m);
        hand.AddChild(weapon);
        HvVector3 at(9, 9, 9);
        ASSERT_TRUE(face->GetMuzzlePoint(&hand, at));
        EXPECT_EQ(at, m.position);
        face->StartMuzzleFlash(&hand, 1.0f, 1, 0.05f, at);
        ASSERT_EQ(mgr->MuzzleFlashes().Count(), 1);
        EXPECT_EQ(mgr->MuzzleFlashes().Head()->owner, &hand);
        EXPECT_EQ(hand.children[1]->localPosition, m.position);
        HvMatrix3 turned;
        turned.FromQuaternion(m.rotation);
        // The flame's local rotation is the transpose of the matrix that FromQuaternion gives.
        // Without this step the expected turn would go the other way.
        turned.Transpose();
        EXPECT_EQ(hand.children[1]->localRotation, turned) << "the flame turned as the marker is";
        // With 0 the flash goes at once, without an update; the inner hand is destroyed right
        // after this.
        face->StopMuzzleEffect(&hand, 0);
        EXPECT_EQ(mgr->MuzzleFlashes().Count(), 0);
    }

    // Without a marker the flash hangs under the hand node at the origin.
    SoldierGun bare(false);
    EXPECT_FALSE(face->GetMuzzlePoint(&bare.hand, point));
    face->StartMuzzleFlash(&bare.hand, 1.0f, 1, 0.05f, HvVector3());
    ASSERT_EQ(mgr->MuzzleFlashes().Count(), 1);
    // The owner is the handle itself and not the mount below it, since no marker names a group.
    EXPECT_EQ(mgr->MuzzleFlashes().Head()->owner, &bare.hand);
    // No handle (a soldier not drawn): nothing.
    EXPECT_FALSE(face->GetMuzzlePoint(nullptr, point));
    face->StartMuzzleFlash(nullptr, 1.0f, 1, 0.05f, HvVector3());
    face->StopMuzzleEffect(nullptr, 0);
    // The one flash left is the one under the bare hand: the two calls with a null handle neither
    // added nor removed any.
    EXPECT_EQ(mgr->MuzzleFlashes().Count(), 1);
}

TEST_F(Manager, ReleasedTriggerEndsTheBurstAndAWeaponPutAwayEndsTheFlashAtOnce)
{
    mgr->PrepareMission();
    IHumanEffects* face = IHumanEffects::Installed();
    ASSERT_NE(face, nullptr);
    SoldierGun gun(true);
    // A full-automatic stream: a million bursts until the trigger is let go.
    face->StartMuzzleFlash(&gun.hand, 1.0f, 1000000, 0.1f, HvVector3());
    // Two and a half periods of 0.1 s, so the third burst is 0.05 s old.
    mgr->UpdateEffectsAt(0.0f, 0.25f, nullptr); // in the third burst
    // With 1 the burst in progress may finish. It stands at 0.09 s after the next update and
    // passes 0.1 s with the one after that.
    face->StopMuzzleEffect(&gun.hand, 1);
    mgr->UpdateEffectsAt(0.0f, 0.04f, nullptr);
    EXPECT_EQ(mgr->MuzzleFlashes().Count(), 1) << "the burst in progress fades out";
    mgr->UpdateEffectsAt(0.0f, 0.02f, nullptr);
    EXPECT_EQ(mgr->MuzzleFlashes().Count(), 0) << "and the stream ends with it";

    face->StartMuzzleFlash(&gun.hand, 1.0f, 1000000, 0.1f, HvVector3());
    // With 0 there is no waiting for the burst, unlike the call with 1 above.
    face->StopMuzzleEffect(&gun.hand, 0);
    EXPECT_EQ(mgr->MuzzleFlashes().Count(), 0) << "put away: no update needed";
    EXPECT_EQ(gun.mount->children.Count(), 1) << "only the weapon is left";
}

// ---- night vision brightens the world ----

TEST_F(Manager, NightVisionDrawsTheWorldWithFourFoldBaseTextures)
{
    rendertest::D3D8Device device;
    ASSERT_TRUE(device.initialized);
    HvTextureCombiner* combiner = device->Combiner();
    ASSERT_NE(combiner, nullptr);
    struct Row {
        bool on;
        uint32_t during;
    };
    // With night vision off the bracket must change nothing, so the mode is 4 during the view as
    // well. In both rows the end call has to leave 4 behind for what is drawn next.
    for (Row r : {Row{false, 4}, Row{true, 7}}) {
        mgr->SetNightVision(r.on);
        mgr->BeginNightVisionView();
        EXPECT_EQ(combiner->base.blendMode, r.during) << r.on;
        mgr->EndNightVisionView();
        EXPECT_EQ(combiner->base.blendMode, 4u) << r.on;
    }
    mgr->SetNightVision(false);
}

// ---- night-vision noise ----

TEST_F(Manager, NoiseStepsAtMostEvery25MsAndStaysInUnitRange)
{
    mgr->PrepareMission();
    mgr->SetNightVision(true);
    int steps = 0;
    float last = mgr->NoiseTime();
    // 1000 frames of 0.005 s make 5 s, or 200 steps of 0.025 s. Rounding can push a step to the
    // sixth frame, which would give about 167, and the tolerance of 40 covers that.
    for (int frame = 1; frame <= 1000; ++frame) { // 200 frames a second
        mgr->UpdateEffectsAt(frame * 0.005f, 0.005f, nullptr);
        // An exact comparison is right here: the noise time keeps its value between steps, so any
        // difference is a step.
        if (mgr->NoiseTime() != last) {
            EXPECT_GE(mgr->NoiseTime() - last, 0.025f - 1e-5f);
            last = mgr->NoiseTime();
            ++steps;
        }
        // The offsets are checked on every frame, not just at a step. 1 itself is out of range, so
        // a wrapped offset has to come back as 0.
        for (float o : mgr->Overlays().offset) {
            EXPECT_GE(o, 0.0f);
            EXPECT_LT(o, 1.0f);
        }
    }
    EXPECT_NEAR(steps, 200, 40) << "about every fifth frame";
}

} // namespace
