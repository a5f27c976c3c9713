// The simulation camera and the rating rules in the running game, on the
// sample yard mission: the rules manager answers the simulation's rating
// questions through the installed rules; the render rooms answer the
// polygon ray test; and the game display draws the third-person view behind
// a soldier, headless on the OpenGL device, compared with a golden image.
// The map has no textures (its surfaces show the white fallback): the
// picture is the yard's white ground under the black clear colour, with the
// horizon at the eye's height, and the soldier's back in the middle.
//
// Each run is made in a child process. The golden run needs the game built on
// the OpenGL device, so it builds the game in its child; when this process
// already holds a game (another test of the program built it first, on the
// recording device) it is skipped: ctest runs every test in its own process.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "CorvaneBuildPaths.h"
#include "ai/OrlAIMgr.h"
#include "ai/behaviours/AIBehaviors.h"
#include "ai/controllers/AISoldierController.h"
#include "ForkedRun.h"
#include "GameTestEnvironment.h"
#include "GoldenImage.h"
#include "core/PathMapper.h"
#include "core/UserFolders.h"
#include "data/InventoryItem.h"
#include "display/OrlDisplayMgr.h"
#include "effects/OrlEffectsMgr.h"
#include "effects/world/OrlDynamicFoliage.h"
#include "display/sky/HvSky.h"
#include "scene/animation/IOrlMotionMgr.h"
#include "scene/camera/HvCamera.h"
#include "scene/geometry/HvGeometryNode.h"
#include "display/tests/ScreenShotImage.h"
#include "foundation/HvRandom.h"
#include "foundation/HvRay.h"
#include "framework/HvClock.h"
#include "framework/HvGameMessageMgr.h"
#include "framework/HvTypedValue.h"
#include "multiplayer/OrlGameInfo.h"
#include "multiplayer/OrlRulesMgr.h"
#include "multiplayer/OrlStateMgr.h"
#include "render/images/HvBitmapImage.h"
#include "sim/ISimRatingRules.h"
#include "sim/OrlObjectMgr.h"
#include "sim/OrlSimulationMgr.h"
#include "sim/camera/SimCamera.h"
#include "scene/rooms/HvScene.h"
#include "scene/rooms/HvSceneNode.h"
#include "sim/human/HumanMotion.h"
#include "sim/human/MotionNames.h"
#include "sim/human/SimHuman.h"
#include "world/HvSimRoom.h"
#include "world/HvSimScene.h"

namespace {

const std::string kGolden = KELVRA_GAME_GOLDEN_DIR;
constexpr int kTolerance = 3;

// A mission with the training organisation, running (the start synch's
// replicating state posted by hand), ticks of 33 ms.
bool StartMission(const char* mission, int32_t ticks, const char* organisation = "mission\\training.toe")
{
    OrlSimulationMgr* sim = OrlSimulationMgr::Existing();
    HvClock* clock = HvClock::Existing();
    if (!sim || !clock) return false;
    UseFixedStepClock();
    g_HvRandom.Seed(5);
    LoadMissionWithOrganisation(mission, organisation);
    HvGameMessage* replicate = HvGameMessage::Create(97);
    replicate->AddParam(HvInt::Create(1));
    replicate->AddParam(HvULong::Create(OrlSimulationMgr::kStateReplicate));
    replicate->AddParam(HvInt64::Create(0));
    HvGameMessageMgr::Existing()->PostAndRelease(replicate);
    FlushMessages();
    for (int32_t t = 0; t < ticks; ++t) PlayFrame();
    return sim->IsMapLoaded();
}

bool StartYard(OrlGameMgr&, int32_t ticks) { return StartMission("mission\\yard.mis", ticks); }

// The screenshots of earlier runs gone, and the simulation camera left where
// it is put (no target, the ghost view): the views hand the display their eye.
void FreeTheCamera(SimCamera& camera)
{
    const std::string folder = core::UserDataFolder();
    std::error_code ec;
    for (int n = 0; n < 10; ++n) std::filesystem::remove(folder + "/ScreenShot" + std::to_string(n) + ".bmp", ec);
    camera.SetTargetId(-1);
    camera.extraViews = 1;
    camera.SetMode(SimCamera::kGhost);
}

// One frame of the game display from eye along look, shot as the n-th
// screenshot by the screenshot message: whether it was shot, and whether it
// matches its golden (none named: not compared).
void ShootView(SimCamera& camera, const HvVector3& eye, const HvVector3& look, const HvVector3& up, int n,
               const std::string& golden, int32_t& shot, int32_t& matched)
{
    OrlDisplayMgr* display = OrlDisplayMgr::Existing();
    camera.position = eye;
    // A camera put down in another room is told its room.
    if (HvSimScene* scene = HvSimScene::Get()) camera.room = scene->FindRoomAtPoint(eye);
    camera.Update();
    display->SetCameraPosition(eye);
    display->SetCameraDirection(look);
    display->SetCameraUp(up);
    HvGameMessageMgr::Existing()->PostAndRelease(HvGameMessage::Create(OrlDisplayMgr::kMsgScreenShot));
    FlushMessages();
    display->BeginFrame();
    OrlSimulationMgr::Existing()->Render();
    display->EndFrame();
    const std::string path = core::UserDataFolder() + "/ScreenShot" + std::to_string(n) + ".bmp";
    shot = std::filesystem::exists(path);
    if (!shot || golden.empty()) return; // no golden: only shot
    const testsupport::Image image = displaytest::ReadScreenShot(path);
    matched = static_cast<bool>(testsupport::MatchesGolden(image, kGolden + "/" + golden + ".png", kTolerance)) ? 1 : 0;
}

// Each view shot and matching its golden.
void ExpectShots(const int32_t* shot, const int32_t* matched, const char* const* names, int n)
{
    for (int i = 0; i < n; ++i) {
        EXPECT_EQ(shot[i], 1) << names[i];
        EXPECT_EQ(matched[i], 1) << "see " << names[i] << ".actual.png in the game test's folder";
    }
}

// The unit vector from a to b.
HvVector3 Towards(const HvVector3& a, const HvVector3& b)
{
    const HvVector3 d = b - a;
    return d * (1.0f / std::sqrt(d.LengthSquared()));
}

SimHuman* FirstSoldier()
{
    OrlSimulationMgr* sim = OrlSimulationMgr::Existing();
    IOrlSimController* tail = sim->GetListTail();
    for (IOrlSimController* c = sim->GetListHead()->GetNextObject(); c && c != tail; c = c->GetNextObject())
        if (auto* h = dynamic_cast<SimHuman*>(c)) return h;
    return nullptr;
}

struct Ratings {
    int32_t loaded = 0, installed = 0;
    int32_t platoons = 0, members = 0, membersFound = 0, membersOfTheCompany = 0;
    int32_t difficulty[3] = {-1, -1, -1}, threshold[3] = {-1, -1, -1};
    int32_t autoTarget = -1, rulesAutoTarget = -2;
    int32_t leaderFound = 0, leaderIsBest = 0;
    int32_t polygonInside = -1, polygonOutside = -1, polygonNoRoom = -1;
    int32_t arcade[2] = {-1, -1}, hasGameInfo = 0;
};

Ratings RateOnce()
{
    Ratings out;
    OrlGameMgr& game = TheGame();
    out.loaded = StartYard(game, 10) ? 1 : 0;
    OrlSimulationMgr* sim = OrlSimulationMgr::Existing();
    OrlRulesMgr* rulesMgr = OrlRulesMgr::Existing();
    ISimRatingRules* rules = ISimRatingRules::Installed();
    out.installed = rules != nullptr;
    SimHuman* soldier = FirstSoldier();
    if (!rules || !rulesMgr || !soldier) return out;
    const int32_t side = soldier->GetIndex(), company = soldier->GetCompanyIndex();
    out.platoons = rules->GetPlatoonCount(side, company);
    int32_t bestLevel = -1;
    OrlObjectMgr* objects = OrlObjectMgr::Existing();
    for (int32_t p = 0; p < out.platoons; ++p) {
        const int32_t n = rules->GetMemberCount(side, company, p);
        out.members += n;
        for (int32_t m = 0; m < n; ++m) {
            int32_t id = -1;
            if (!rules->GetMember(side, company, p, m, id)) continue;
            ++out.membersFound;
            auto* h = objects ? dynamic_cast<SimHuman*>(objects->FindSimController(id)) : nullptr;
            if (h && h->GetCompanyIndex() == company) {
                ++out.membersOfTheCompany;
                const int32_t level = sim->GetLeadershipLevel(static_cast<OrlSimController*>(h));
                if (level > bestLevel) bestLevel = level;
            }
        }
    }
    // The soldier's leader is the member of the best leadership.
    if (sim->GetLeaderBonus(*soldier) > 0.0f || soldier->leaderCache) {
        out.leaderFound = soldier->leaderCache != nullptr;
        out.leaderIsBest =
            soldier->leaderCache &&
            sim->GetLeadershipLevel(static_cast<OrlSimController*>(soldier->leaderCache)) == bestLevel;
    }
    for (int32_t d = 0; d < 3; ++d) {
        rulesMgr->SetDifficulty(d);
        out.difficulty[d] = rules->GetDifficulty();
        out.threshold[d] = rules->GetAccuracyThreshold();
    }
    if (OrlGameInfo* info = OrlStateMgr::Existing() ? OrlStateMgr::Existing()->GetGameInfo() : nullptr) {
        out.hasGameInfo = 1;
        for (int32_t on = 0; on < 2; ++on) {
            info->arcadeMode = uint8_t(on);
            out.arcade[on] = rules->IsArcadeMode();
        }
    }
    out.autoTarget = rules->GetAutoTargetMode();
    out.rulesAutoTarget = rulesMgr->GetEffectiveAutoTarget();
    // The polygon ray test over the render rooms the game loaded: from inside
    // room "0" every direction meets a wall; from far outside, pointing away,
    // nothing.
    HvSimScene* scene = HvSimScene::Get();
    HvSimRoom* room0 = scene ? scene->FindRoomByName(HvString("0")) : nullptr;
    if (room0) {
        out.polygonInside = sim->RayHitsRoomPolygon(room0, HvRay(HvVector3(5, 105, 1.5f), HvVector3(0, 1, 0)));
        out.polygonOutside = sim->RayHitsRoomPolygon(room0, HvRay(HvVector3(-50, 105, 1.5f), HvVector3(-1, 0, 0)));
    }
    out.polygonNoRoom = sim->RayHitsRoomPolygon(nullptr, HvRay(HvVector3(5, 105, 1.5f), HvVector3(0, 1, 0)));
    return out;
}

TEST(GameRatingRules, TheRulesManagerAnswersTheSimulationsRatingQuestions)
{
    TheGame();
    Ratings r;
    ASSERT_TRUE(RunInChild([] { return RateOnce(); }, r));
    ASSERT_EQ(r.loaded, 1);
    EXPECT_EQ(r.installed, 1) << "the game installs the rating rules";
    EXPECT_GE(r.platoons, 1);
    EXPECT_GE(r.members, 4) << "the training organisation's soldiers";
    EXPECT_EQ(r.membersFound, r.members) << "every member is in action at the start";
    EXPECT_EQ(r.membersOfTheCompany, r.members) << "each member id names a soldier of that company";
    // Every sample actor has leadership 2: the first member found leads.
    EXPECT_EQ(r.leaderFound, 1);
    EXPECT_EQ(r.leaderIsBest, 1);
    const int32_t difficulty[3] = {0, 1, 2}, threshold[3] = {50, 60, 70};
    for (int32_t d = 0; d < 3; ++d) {
        EXPECT_EQ(r.difficulty[d], difficulty[d]);
        EXPECT_EQ(r.threshold[d], threshold[d]);
    }
    EXPECT_EQ(r.autoTarget, r.rulesAutoTarget);
    ASSERT_EQ(r.hasGameInfo, 1);
    EXPECT_EQ(r.arcade[0], 0);
    EXPECT_EQ(r.arcade[1], 1) << "the game settings' arcade switch";
    EXPECT_EQ(r.polygonInside, 1);
    EXPECT_EQ(r.polygonOutside, 0);
    EXPECT_EQ(r.polygonNoRoom, 0);
}

struct View {
    int32_t skipped = 0; // 1: a game was here already; 2: no OpenGL back end
    int32_t loaded = 0, target = -1, mode = -1, shot = 0, matched = 0;
    uint32_t width = 0, height = 0;
    float eye[3] = {}, head[3] = {};
    int32_t roomIsEyeRoom = 0, nodeInRoom = 0;
    float eyeBefore = 0.0f;
};

View ShootOnce()
{
    View out;
    if ((out.skipped = BuildGameOnOpenGL()) != 0) return out;
    OrlGameMgr& game = TheGame();
    out.loaded = StartYard(game, 10) ? 1 : 0;
    OrlSimulationMgr* sim = OrlSimulationMgr::Existing();
    OrlDisplayMgr* display = OrlDisplayMgr::Existing();
    SimCamera* camera = sim ? sim->GetCamera() : nullptr;
    SimHuman* soldier = FirstSoldier();
    if (!out.loaded || !display || !camera || !soldier) return out;
    // Third person behind the soldier: the boom 2.75 back from his eye. The
    // sample motion set gives the soldier no stance motion here, so his eye
    // stays at its least height (0.1 above his feet); he is given a standing
    // soldier's eye (1.5) and his camera points are taken again before the
    // camera's step.
    camera->extraViews = 1;
    camera->SetTargetId(soldier->GetObjectId());
    camera->SetMode(SimCamera::kThirdPerson);
    out.eyeBefore = soldier->GetHeadPoint()->z - soldier->GetPosition()->z;
    if (soldier->motion) soldier->motion->eyeOffset = HvVector3(0.0f, 0.0f, 1.5f);
    soldier->UpdateCameraPoints();
    camera->Update();
    // His display node stands in the render room of the room he stands in.
    out.nodeInRoom = soldier->displayNode && soldier->room && soldier->displayNode->room == soldier->room->RenderRoom();
    out.target = camera->GetTargetId() == soldier->GetObjectId();
    out.mode = camera->mode;
    out.roomIsEyeRoom = camera->room == soldier->GetEyeRoom();
    for (int i = 0; i < 3; ++i) {
        out.eye[i] = (&camera->position.x)[i];
        out.head[i] = (&soldier->GetHeadPoint()->x)[i];
    }
    // One frame of the game display from the simulation camera, with the
    // screenshot the screenshot message asks for.
    const std::string folder = core::UserDataFolder();
    std::error_code ec;
    for (int n = 0; n < 10; ++n) std::filesystem::remove(folder + "/ScreenShot" + std::to_string(n) + ".bmp", ec);
    HvGameMessageMgr::Existing()->PostAndRelease(HvGameMessage::Create(OrlDisplayMgr::kMsgScreenShot));
    FlushMessages();
    display->BeginFrame();
    sim->Render();
    display->EndFrame();
    const std::string path = folder + "/ScreenShot0.bmp";
    out.shot = std::filesystem::exists(path);
    if (!out.shot) return out;
    const testsupport::Image image = displaytest::ReadScreenShot(path);
    out.width = image.width;
    out.height = image.height;
    out.matched = static_cast<bool>(
                      testsupport::MatchesGolden(image, kGolden + "/sim_camera_third_person.png", kTolerance))
                      ? 1
                      : 0;
    return out;
}

TEST(SimCameraGolden, TheThirdPersonViewBehindASoldierInTheYard)
{
    View v;
    ASSERT_TRUE(RunInChild([] { return ShootOnce(); }, v));
    SKIP_UNLESS_BUILT_ON_OPENGL(v.skipped);
    ASSERT_EQ(v.loaded, 1);
    std::printf("the soldier's own eye stood %.3f above his feet\n", v.eyeBefore);
    EXPECT_EQ(v.target, 1);
    EXPECT_EQ(v.mode, SimCamera::kThirdPerson);
    EXPECT_EQ(v.roomIsEyeRoom, 1);
    EXPECT_EQ(v.nodeInRoom, 1) << "the soldier's room gives his display node its render room";
    // The eye stands behind the head, at its height, within the boom's length.
    const float dx = v.head[0] - v.eye[0], dy = v.head[1] - v.eye[1];
    EXPECT_NEAR(v.eye[2], v.head[2], 1e-3f);
    EXPECT_GT(dx * dx + dy * dy, 0.5f);
    EXPECT_LE(dx * dx + dy * dy, SimCamera::kBoomLength * SimCamera::kBoomLength + 1e-3f);
    ASSERT_EQ(v.shot, 1);
    EXPECT_GT(v.width, 0u);
    EXPECT_GT(v.height, 0u);
    EXPECT_EQ(v.matched, 1) << "see sim_camera_third_person.actual.png in the game test's folder";
}

// Looking up from the yard: the sky box must cover the whole view, straight
// up and at 60 degrees, with no wedge of the clear colour or of the world
// showing through it. The eye stands at a standing soldier's height in the
// yard; the camera is handed to the display directly, as the simulation
// camera hands its own.
struct SkyView {
    int32_t skipped = 0; // 1: a game was here already; 2: no OpenGL back end
    int32_t loaded = 0, hasSky = 0;
    int32_t shot[2] = {}, matched[2] = {};
};
// The 60-degree view comes first, straight after the game's own frames of
// the yard: a sky that leaves a hole shows them through it.
constexpr const char* kSkyShots[2] = {"yard_sky_60_degrees_up", "yard_sky_straight_up"};
constexpr float kSkyPitch[2] = {1.0471976f, 1.5707964f};

SkyView ShootSkyOnce()
{
    SkyView out;
    if ((out.skipped = BuildGameOnOpenGL()) != 0) return out;
    OrlGameMgr& game = TheGame();
    out.loaded = StartYard(game, 10) ? 1 : 0;
    OrlSimulationMgr* sim = OrlSimulationMgr::Existing();
    OrlDisplayMgr* display = OrlDisplayMgr::Existing();
    SimCamera* camera = sim ? sim->GetCamera() : nullptr;
    if (!out.loaded || !display || !camera) return out;
    out.hasSky = HvScene::Current() && dynamic_cast<HvSky*>(HvScene::Current()->sky) ? 1 : 0;
    FreeTheCamera(*camera);
    const HvVector3 eye(10.0f, 30.0f, 1.5f);
    for (int i = 0; i < 2; ++i) {
        const float c = std::cos(kSkyPitch[i]), s = std::sin(kSkyPitch[i]);
        // Facing a corner of the sample sky box (the diagonal between +x and
        // +y), tipped up; the up vector leans back accordingly. At 60 degrees
        // the corner lies deeper along the view than the spotting distance.
        const float h = 0.70710678f;
        ShootView(*camera, eye, HvVector3(h * c, h * c, s), HvVector3(-h * s, -h * s, c), i, kSkyShots[i], out.shot[i],
                  out.matched[i]);
    }
    return out;
}

TEST(SimCameraGolden, TheYardsSkyCoversTheViewLookingUp)
{
    SkyView v;
    ASSERT_TRUE(RunInChild([] { return ShootSkyOnce(); }, v));
    SKIP_UNLESS_BUILT_ON_OPENGL(v.skipped);
    ASSERT_EQ(v.loaded, 1);
    EXPECT_EQ(v.hasSky, 1);
    ExpectShots(v.shot, v.matched, kSkyShots, 2);
}

// The soldier holding his rifle in each stance, seen from his front right at
// 2.4 m: his arms hold the gun and the left hand its fore-end, helmet and vest
// on. Each posture is asked of him and the game's frames bring him into it;
// the camera is handed to the display directly.
constexpr int kStances = 3;
constexpr const char* kStanceShots[kStances] = {"soldier_standing_rifle", "soldier_crouched_rifle",
                                                "soldier_prone_rifle"};
struct StanceView {
    int32_t skipped = 0, loaded = 0, played[kStances] = {}, holds = 0, shot[kStances] = {}, matched[kStances] = {};
};

StanceView ShootStancesOnce()
{
    StanceView out;
    if ((out.skipped = BuildGameOnOpenGL()) != 0) return out;
    OrlGameMgr& game = TheGame();
    out.loaded = StartYard(game, 10) ? 1 : 0;
    OrlSimulationMgr* sim = OrlSimulationMgr::Existing();
    OrlDisplayMgr* display = OrlDisplayMgr::Existing();
    SimCamera* camera = sim ? sim->GetCamera() : nullptr;
    SimHuman* soldier = FirstSoldier();
    if (!out.loaded || !display || !camera || !soldier || !soldier->motion) return out;
    // His kit given again twice, as a server gives a joining client's soldier
    // his kit after the items of its slots: the items his hand held go, and
    // with them their models; the hand takes the new rifle's.
    for (int k = 0; k < 2; ++k) {
        HvGameMessage* kit = HvGameMessage::Create(379);
        kit->AddParam(HvLong::Create(soldier->GetObjectId()));
        kit->AddParam(HvStr::Create("rifleman.kit"));
        HvGameMessageMgr::Existing()->PostAndRelease(kit);
        FlushMessages();
        PlayFrame();
    }
    const InventoryItem* held = soldier->GetInventoryItem(soldier->currentState.itemIndex);
    out.holds = soldier->handModel && held && held->GetModel() && soldier->handModel->GetChildCount() == 1 &&
                        soldier->handModel->children[0] == held->GetModel()
                    ? 1
                    : 0;
    FreeTheCamera(*camera);
    const HvVector3 at = *soldier->GetPosition();
    HvVector3 forward = soldier->currentState.bodyDirection;
    forward.z = 0.0f;
    if (forward.LengthSquared() < 1e-6f) forward = HvVector3(1, 0, 0);
    forward = forward * (1.0f / std::sqrt(forward.LengthSquared()));
    const HvVector3 right(forward.y, -forward.x, 0.0f);
    for (int i = 0; i < kStances; ++i) {
        // The posture asked for; the game's own frames play the change and
        // settle him in its stand.
        soldier->motion->SetPosture(i);
        for (int f = 0; f < 60; ++f) PlayFrame();
        const HvMotion* body = soldier->motion->currentMotion;
        out.played[i] = soldier->motion->posture == i && body &&
                        (soldier->motion->GetMotionFlags(FindMotionIndex(body->GetName().CStr())) & (1u << i)) != 0;
        const float aimHeight = i == 0 ? 1.1f : i == 1 ? 0.7f : 0.3f;
        const HvVector3 target = at + HvVector3(0, 0, aimHeight) + forward * (i == 2 ? 0.4f : 0.0f);
        const HvVector3 eye = target + forward * 1.7f + right * 1.7f + HvVector3(0, 0, 0.35f);
        ShootView(*camera, eye, Towards(eye, target), HvVector3(0, 0, 1), i, kStanceShots[i], out.shot[i],
                  out.matched[i]);
    }
    return out;
}

TEST(SimCameraGolden, TheSoldierHoldsHisRifleStandingCrouchedAndProne)
{
    StanceView v;
    ASSERT_TRUE(RunInChild([] { return ShootStancesOnce(); }, v));
    SKIP_UNLESS_BUILT_ON_OPENGL(v.skipped);
    ASSERT_EQ(v.loaded, 1);
    EXPECT_EQ(v.holds, 1) << "the new rifle's model, and only it, is in his hand after his kit is given again";
    for (int i = 0; i < kStances; ++i) EXPECT_EQ(v.played[i], 1) << kStanceShots[i];
    ExpectShots(v.shot, v.matched, kStanceShots, kStances);
}

// The compound assault on its map: the attackers in the insertion zone, the
// two defending teams in the buildings, and four views: over the yard from
// the insertion corner, the main building's south and east faces with a door,
// its windows and the stairs to the upper floor, the wreck before the small
// building, and the main building's ground floor looking up at its ceiling
// and the hatch in it.
constexpr int kCompoundViews = 4;
constexpr const char* kCompoundShots[kCompoundViews] = {"compound_from_the_insertion", "compound_main_building",
                                                        "compound_small_building", "compound_ground_floor_ceiling"};
struct CompoundView {
    int32_t skipped = 0, loaded = 0, soldiers = 0, inBuilding = 0, rooms = 0;
    int32_t shot[kCompoundViews] = {}, matched[kCompoundViews] = {};
};

// The compound's grass is placed, and its smoke drawn, from the effects' own
// generator, which the frames before a view draw from as often as their
// times make them: seeded per view, and the grass scattered anew about the
// view, the views are the same every run.
void SeedEffects(uint32_t view)
{
    OrlEffectsMgr* effects = OrlEffectsMgr::Existing();
    if (!effects) return;
    effects->Library().Random().Seed(view + 1);
    if (OrlDynamicFoliage* grass = effects->Foliage()) grass->SetDetail(effects->Settings().particleDetail);
}

CompoundView ShootCompoundOnce()
{
    CompoundView out;
    if ((out.skipped = BuildGameOnOpenGL()) != 0) return out;
    TheGame();
    const bool started = StartMission("mission\\compound_assault.mis", 5);
    OrlSimulationMgr* sim = OrlSimulationMgr::Existing();
    if (!started || !sim || !OrlDisplayMgr::Existing()) return out;
    out.loaded = sim->IsMapLoaded() ? 1 : 0;
    SimCamera* camera = sim->GetCamera();
    if (!out.loaded || !camera) return out;
    if (HvSimScene* scene = HvSimScene::Get())
        for (const char* name : {"0", "1", "2", "3"}) out.rooms += scene->FindRoomByName(HvString(name)) ? 1 : 0;
    IOrlSimController* tail = sim->GetListTail();
    for (IOrlSimController* c = sim->GetListHead()->GetNextObject(); c && c != tail; c = c->GetNextObject())
        if (auto* h = dynamic_cast<SimHuman*>(c)) {
            ++out.soldiers;
            const HvVector3& p = *h->GetPosition();
            out.inBuilding += p.x > 25 && p.x < 45 && p.y > 40 && p.y < 52 ? 1 : 0;
        }
    FreeTheCamera(*camera);
    const struct {
        HvVector3 eye, target;
    } views[kCompoundViews] = {{{4, 4, 4}, {40, 45, 1}},
                               {{56, 28, 3}, {38, 47, 2.5f}},
                               {{28, 6, 2.2f}, {62, 21, 1}},
                               {{36, 44, 1.2f}, {42, 50, 3}}};
    for (int i = 0; i < kCompoundViews; ++i) {
        SeedEffects(uint32_t(i));
        ShootView(*camera, views[i].eye, Towards(views[i].eye, views[i].target), HvVector3(0, 0, 1), i,
                  kCompoundShots[i], out.shot[i], out.matched[i]);
    }
    return out;
}

TEST(SimCameraGolden, TheCompoundAssaultLoadsItsForcesAndShowsTheCompound)
{
    CompoundView v;
    ASSERT_TRUE(RunInChild([] { return ShootCompoundOnce(); }, v));
    SKIP_UNLESS_BUILT_ON_OPENGL(v.skipped);
    ASSERT_EQ(v.loaded, 1);
    EXPECT_EQ(v.rooms, 4) << "the two floors, the yard and the small building";
    EXPECT_EQ(v.soldiers, 12) << "the training organisation's four and the two defending teams of four";
    EXPECT_EQ(v.inBuilding, 4) << "the house team holds the main building's ground floor";
    ExpectShots(v.shot, v.matched, kCompoundShots, kCompoundViews);
}

// The hostage rescue: inside the small building, the two hostages held (in
// their own plain clothes, on their knees with their hands up, one behind
// the other before the door) with their two guards,
// seen from the building's north-west corner.
struct HostageView {
    int32_t skipped = 0, loaded = 0, held = 0, shot = 0, matched = 0;
};

HostageView ShootHostagesOnce()
{
    HostageView out;
    if ((out.skipped = BuildGameOnOpenGL()) != 0) return out;
    TheGame();
    const bool started = StartMission("mission\\compound_rescue.mis", 60, "mission\\volunteers.toe");
    OrlSimulationMgr* sim = OrlSimulationMgr::Existing();
    if (!started || !sim || !OrlDisplayMgr::Existing()) return out;
    SimCamera* camera = sim->GetCamera();
    out.loaded = sim->IsMapLoaded() && camera ? 1 : 0;
    if (!out.loaded) return out;
    for (const char* name : {"Hostage 1", "Hostage 2"}) {
        OrlSimController* c = sim->FindControllerByName(HvString(name));
        const OrlAIMgr* ai = OrlAIMgr::Existing();
        const AISoldierController* s = c && ai ? ai->GetSoldierController(uint32_t(c->GetObjectId())) : nullptr;
        const AIBehavior* b = s ? s->CurrentBehaviour() : nullptr;
        out.held += b && b->typeIndex == HostageBehavior::kTypeIndex && static_cast<const HostageBehavior*>(b)->state == 1;
    }
    FreeTheCamera(*camera);
    const HvVector3 eye(60.6f, 22.4f, 2.2f), target(64.5f, 19.0f, 0.7f);
    SeedEffects(0);
    ShootView(*camera, eye, Towards(eye, target), HvVector3(0, 0, 1), 0, "compound_hostages", out.shot, out.matched);
    return out;
}

TEST(SimCameraGolden, TheCompoundsHostagesAreHeldInTheSmallBuilding)
{
    HostageView v;
    ASSERT_TRUE(RunInChild([] { return ShootHostagesOnce(); }, v));
    SKIP_UNLESS_BUILT_ON_OPENGL(v.skipped);
    ASSERT_EQ(v.loaded, 1);
    EXPECT_EQ(v.held, 2) << "both hostages are held while their guards stand by";
    EXPECT_EQ(v.shot, 1);
    EXPECT_EQ(v.matched, 1) << "see compound_hostages.actual.png in the game test's folder";
}

// The compound's animated surfaces on the screen, told as numbers: the
// strip on the main building's north wall inside, shot twice half a second
// apart, has moved; the small building's ceiling lamp, shot five times a
// third of a second apart (its frames last 0.3 s), shows a dimmer frame
// among them.
struct AnimatedSurfaces {
    int32_t skipped = 0, loaded = 0, shots = 0;
    int32_t stripChanged = 0;
    int32_t lampBrightest = 0, lampDimmest = 0;
};

// The summed brightness of the picture's central box (fractions of its size).
int32_t BoxBrightness(const testsupport::Image& image, float x0, float x1, float y0, float y1)
{
    int64_t sum = 0;
    for (uint32_t y = uint32_t(y0 * float(image.height)); y < uint32_t(y1 * float(image.height)); ++y)
        for (uint32_t x = uint32_t(x0 * float(image.width)); x < uint32_t(x1 * float(image.width)); ++x) {
            const uint8_t* p = image.At(x, y);
            sum += p[0] + p[1] + p[2];
        }
    return int32_t(sum / 1000);
}

// One frame drawn from eye towards target and read back (empty when no
// screenshot was written).
testsupport::Image ShootAndRead(SimCamera& camera, const HvVector3& eye, const HvVector3& target, int n)
{
    int32_t shot = 0, matched = 0;
    // A camera put down in another room is told its room.
    if (HvSimScene* scene = HvSimScene::Get()) camera.room = scene->FindRoomAtPoint(eye);
    ShootView(camera, eye, Towards(eye, target), HvVector3(0, 0, 1), n, "", shot, matched);
    const std::string path = core::UserDataFolder() + "/ScreenShot" + std::to_string(n) + ".bmp";
    return shot ? displaytest::ReadScreenShot(path) : testsupport::Image{};
}

AnimatedSurfaces WatchAnimatedSurfacesOnce()
{
    AnimatedSurfaces out;
    if ((out.skipped = BuildGameOnOpenGL()) != 0) return out;
    TheGame();
    const bool started = StartMission("mission\\compound_assault.mis", 5);
    OrlSimulationMgr* sim = OrlSimulationMgr::Existing();
    SimCamera* camera = sim ? sim->GetCamera() : nullptr;
    out.loaded = started && camera ? 1 : 0;
    if (!out.loaded) return out;
    FreeTheCamera(*camera);
    // The strip at x 36..40, z 1..1.6 on the wall y = 52, seen square on.
    const HvVector3 stripEye(38, 47, 1.3f), stripAt(38, 52, 1.3f);
    testsupport::Image before = ShootAndRead(*camera, stripEye, stripAt, 0);
    for (int32_t t = 0; t < 15; ++t) PlayFrame();
    testsupport::Image after = ShootAndRead(*camera, stripEye, stripAt, 1);
    out.shots += before.width > 0 && after.width > 0 ? 2 : 0;
    if (out.shots == 2 && before.width == after.width && before.height == after.height)
        for (uint32_t y = before.height * 2 / 5; y < before.height * 3 / 5; ++y)
            for (uint32_t x = before.width * 2 / 5; x < before.width * 3 / 5; ++x)
                out.stripChanged += std::memcmp(before.At(x, y), after.At(x, y), 3) != 0 ? 1 : 0;
    // The lamp over (64, 19) at 2.78 high, looked up at from below.
    const HvVector3 lampEye(64, 17.5f, 1.2f), lampAt(64, 19, 2.78f);
    out.lampDimmest = 1 << 30;
    for (int k = 0; k < 5; ++k) {
        testsupport::Image lamp = ShootAndRead(*camera, lampEye, lampAt, 2 + k);
        if (lamp.width == 0) continue;
        ++out.shots;
        const int32_t b = BoxBrightness(lamp, 0.45f, 0.55f, 0.45f, 0.55f);
        out.lampBrightest = std::max(out.lampBrightest, b);
        out.lampDimmest = std::min(out.lampDimmest, b);
        for (int32_t t = 0; t < 10; ++t) PlayFrame();
    }
    return out;
}

TEST(SimCameraGolden, TheCompoundsStripMovesAndItsLampFlickers)
{
    AnimatedSurfaces v;
    ASSERT_TRUE(RunInChild([] { return WatchAnimatedSurfacesOnce(); }, v));
    SKIP_UNLESS_BUILT_ON_OPENGL(v.skipped);
    ASSERT_EQ(v.loaded, 1);
    ASSERT_EQ(v.shots, 7);
    EXPECT_GT(v.stripChanged, 500) << "the stripes have moved along the wall";
    EXPECT_LT(v.lampDimmest * 10, v.lampBrightest * 8) << "a dim frame is a fifth darker at least";
}

} // namespace
