// The jeep's headlights and shadow in the running game: the sample patrol
// mission plays at night (its environment's night flag), so the simulation's
// lights-on flag is set when the jeep first runs, and its two headlights
// start the "[hl]" helpers of their lamps: a spot light and a halo each,
// following the headlight nodes. Seen from ahead for a third of a second,
// the spot lights reach from the lamps forward and down to the ground, both
// halos are sampled visible and drawn with a size, and the jeep, seen, asks
// for its shadow every frame. On the offscreen OpenGL device the last of
// those frames, looking over the jeep (its lamps below the middle of the
// picture), must match its golden image: both lamps glow. Each run is made
// in a child process; the golden run builds the game on the OpenGL device,
// so it is skipped where this process holds a game already (ctest runs it
// alone).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include <fstream>
#include <iterator>
#include <string>

#include "ForkedRun.h"
#include "GameTestEnvironment.h"
#include "display/OrlDisplayMgr.h"
#include "effects/OrlEffectsMgr.h"
#include "effects/elements/HvLightHaloElement.h"
#include "effects/elements/HvSpotlightElement.h"
#include "foundation/HvLog.h"
#include "foundation/HvQuaternion.h"
#include "foundation/HvRandom.h"
#include "framework/HvGameMessageMgr.h"
#include "framework/HvTypedValue.h"
#include "game/OrlGameMgr.h"
#include "scene/nodes/HvLODNode.h"
#include "sim/OrlSimulationMgr.h"
#include "sim/camera/SimCamera.h"
#include "sim/vehicles/IVehicleEffects.h"
#include "sim/vehicles/SimGroundVehicle.h"

namespace {

constexpr const char* kShot = "patrol_jeep_headlights";
constexpr const char* kPoolShot = "patrol_jeep_headlight_pools";

// Where the free camera stands: ahead of the jeep looking back over it (the
// lamps' glow), or behind and above it looking down the road (the pools the
// lamps throw on the ground ahead).
enum class View { kAhead, kBehind };
constexpr int kTolerance = 3;

struct Lights {
    int32_t skipped = 0; // 1: a game was here already; 2: no OpenGL back end
    int32_t loaded = 0, lightsOn = 0, jeep = 0;
    int32_t headlights = 0;       // the jeep's light nodes
    int32_t spots = 0, halos = 0; // live, following a headlight node
    int32_t spotsAimed = 0;       // from the lamp, ahead of the jeep and down to the ground
    int32_t spotsLighting = 0;    // holding triangles of the map's room (the pool on the ground)
    int32_t shadowTriangles = 0;  // the queued-light stamp's room triangles at the last shadow draw
    int32_t halosDrawn = 0;       // sampled visible, drawn with a size
    int32_t shadowRequests = 0;   // the jeep's shadow asked for, over the frames seen
    int32_t frames = 0;
    int32_t shot = 0, matched = 0;
};

bool FollowsAHeadlight(const HvTransformNode* node)
{
    return node && std::strstr(node->name.CStr(), "headlight") != nullptr;
}

// Counts the vehicles' shadow requests on their way to the installed effects.
class ShadowCount : public IVehicleEffects {
public:
    explicit ShadowCount(IVehicleEffects* inner) : inner_(inner) { Install(this); }
    ~ShadowCount() override { Install(inner_); }
    void DrawVehicleShadow(OrlSimController* vehicle, const HvVector3& p, const HvQuaternion& r, float length,
                           float width, HvRoom* room) override
    {
        ++requests;
        inner_->DrawVehicleShadow(vehicle, p, r, length, width, room);
    }
    int32_t requests = 0;

private:
    IVehicleEffects* inner_;
};

// The patrol ten ticks in, then ten frames from a free camera ahead of the
// jeep; with shoot, the last frame's screenshot against its golden image.
// With reset, the window gains the focus after the fifth frame, as when the
// player comes back to the game, and the device is reset with the lamps'
// pools alive.
Lights PlayPatrolOnce(bool shoot, View view = View::kAhead, bool reset = false)
{
    Lights out;
    OrlSimulationMgr* sim = OrlSimulationMgr::Existing();
    IVehicleEffects* effects = IVehicleEffects::Installed();
    if (!sim || !effects) return out;
    g_HvRandom.Seed(5);
    UseFixedStepClock();
    // Vehicle shadow detail 1, as the options give it.
    SimVehicle::shadowsOn = true;
    LoadMissionWithOrganisation("mission\\patrol.mis");
    for (int32_t t = 0; t < 10; ++t) PlayFrame();
    out.loaded = sim->IsMapLoaded() ? 1 : 0;
    out.lightsOn = sim->AreLightsOn() ? 1 : 0;
    SimGroundVehicle* jeep = nullptr;
    IOrlSimController* tail = sim->GetListTail();
    for (IOrlSimController* c = sim->GetListHead()->GetNextObject(); c && c != tail && !jeep; c = c->GetNextObject())
        jeep = dynamic_cast<SimGroundVehicle*>(c);
    SimCamera* camera = sim->GetCamera();
    if (!jeep || !camera) return out;
    out.jeep = 1;
    out.headlights = int32_t(jeep->lights.size());

    // A free camera 9 m ahead of the jeep and 2 m up, looking back over it,
    // for ten frames (the halos sample their visibility every 200 ms).
    RemoveScreenShots();
    camera->SetTargetId(-1);
    camera->extraViews = 1;
    camera->SetMode(SimCamera::kGhost);
    const HvVector3 at = jeep->currentState.position;
    const HvVector3 ahead = jeep->currentState.headingDir;
    const bool behind = view == View::kBehind;
    const HvVector3 eye = behind ? at - ahead * 4.0f + HvVector3(0, 0, 5.0f) : at + ahead * 9.0f + HvVector3(0, 0, 2.0f);
    HvVector3 look = (behind ? at + ahead * 10.0f : at + HvVector3(0, 0, 4.0f)) - eye;
    look = look * (1.0f / look.Length());
    const HvQuaternion facing = HvQuaternionFromTwoVectors(HvVector3(1, 0, 0), look);
    {
        ShadowCount shadows(effects);
        for (; out.frames < 10; ++out.frames) {
            camera->position = eye;
            camera->rotation = facing;
            camera->displacement = HvVector3();
            if (shoot && out.frames == 9)
                HvGameMessageMgr::Existing()->PostAndRelease(HvGameMessage::Create(OrlDisplayMgr::kMsgScreenShot));
            if (reset && out.frames == 5) {
                HvGameMessage* focus = HvGameMessage::Create(OrlDisplayMgr::kMsgFocusGained);
                focus->AddParam(HvBool::Create(true));
                HvGameMessageMgr::Existing()->PostAndRelease(focus);
            }
            PlayFrame();
        }
        out.shadowRequests = shadows.requests;
    }
    if (OrlEffectsMgr* mgr = OrlEffectsMgr::Existing(); mgr && mgr->QueuedLightTemplate())
        out.shadowTriangles = int32_t(mgr->QueuedLightTemplate()->indexCount / 3);
    if (shoot) {
        const ShotMatch shot = MatchScreenShot(behind ? kPoolShot : kShot, kTolerance);
        out.shot = shot.shot;
        out.matched = shot.matched;
    }
    for (HvEffectElement* e = HvSpotlightElement::Class::Live().Head(); e; e = HvEffectElementList::Next(e)) {
        auto* spot = static_cast<HvSpotlightElement*>(e);
        if (!FollowsAHeadlight(spot->ownerLink.node)) continue;
        ++out.spots;
        const HvVector3 run = spot->currentEnd - spot->currentStart;
        const float forward = run.Dot(ahead);
        if (spot->placed && (spot->currentStart - at).Dot(ahead) > 2.0f && forward > 9.0f && spot->currentStart.z > 1.0f &&
            spot->currentEnd.z < 0.0f)
            ++out.spotsAimed;
        if (spot->indexCount >= 3) ++out.spotsLighting;
    }
    for (HvEffectElement* e = HvHaloElement::Class::Live().Head(); e; e = HvEffectElementList::Next(e)) {
        auto* halo = static_cast<HvHaloElement*>(e);
        if (!FollowsAHeadlight(halo->Owner())) continue;
        ++out.halos;
        if (halo->on && halo->visibility > 0.99f && halo->node && halo->node->worldScale > 0.0f) ++out.halosDrawn;
    }
    return out;
}

TEST(VehicleLightsGame, ThePatrolsJeepShowsItsHeadlightsAndAsksForItsShadowAtNight)
{
    Lights l;
    ASSERT_TRUE(RunInChild(
        [] {
            TheGame();
            return PlayPatrolOnce(false);
        },
        l));
    ASSERT_EQ(l.loaded, 1);
    EXPECT_EQ(l.lightsOn, 1) << "the patrol's environment is the night's";
    ASSERT_EQ(l.jeep, 1) << "the patrol's company has its jeep";
    EXPECT_EQ(l.headlights, 2);
    EXPECT_EQ(l.spots, 2) << "a spot light follows each headlight";
    EXPECT_EQ(l.spotsAimed, 2) << "from the lamp, forward and down to the ground";
    EXPECT_EQ(l.spotsLighting, 2) << "each throws its pool on the map's ground";
    EXPECT_GT(l.shadowTriangles, 0) << "the jeep's shadow lies on the map's ground";
    EXPECT_EQ(l.halos, 2) << "a halo at each lamp";
    EXPECT_EQ(l.halosDrawn, 2) << "both lamps glow towards the camera";
    // The first frame from the new place has not yet seen the jeep.
    EXPECT_GE(l.shadowRequests, l.frames - 1) << "the jeep, seen, asks for its shadow every frame";
}

TEST(VehicleLightsGolden, ThePatrolsJeepsHeadlightsGlowAtNight)
{
    Lights l;
    ASSERT_TRUE(RunInChild(
        [] {
            Lights skip;
            if ((skip.skipped = BuildGameOnOpenGL()) != 0) return skip;
            return PlayPatrolOnce(true);
        },
        l));
    SKIP_UNLESS_BUILT_ON_OPENGL(l.skipped);
    ASSERT_EQ(l.jeep, 1);
    EXPECT_EQ(l.halosDrawn, 2);
    ASSERT_EQ(l.shot, 1);
    EXPECT_EQ(l.matched, 1) << "see " << kShot << ".actual.png in the game test's folder";
}

TEST(VehicleLightsGolden, ThePatrolsJeepsHeadlightsThrowPoolsOnTheGround)
{
    Lights l;
    ASSERT_TRUE(RunInChild(
        [] {
            Lights skip;
            if ((skip.skipped = BuildGameOnOpenGL()) != 0) return skip;
            return PlayPatrolOnce(true, View::kBehind);
        },
        l));
    SKIP_UNLESS_BUILT_ON_OPENGL(l.skipped);
    ASSERT_EQ(l.jeep, 1);
    EXPECT_EQ(l.spotsLighting, 2);
    ASSERT_EQ(l.shot, 1);
    EXPECT_EQ(l.matched, 1) << "see " << kPoolShot << ".actual.png in the game test's folder";
}

// The device reset when the window gets the focus back in the middle of the
// night patrol: it succeeds with the lamps' pools alive (their device buffers
// go back first) and the next frames draw the same pools again.
TEST(VehicleLightsGolden, TheHeadlightsPoolsComeBackAfterADeviceReset)
{
    struct Reset {
        Lights lights;
        int32_t resetFailed = 0;
    } r;
    ASSERT_TRUE(RunInChild(
        [] {
            Reset out;
            if ((out.lights.skipped = BuildGameOnOpenGL()) != 0) return out;
            out.lights = PlayPatrolOnce(true, View::kBehind, true);
            HvLog::Get()->Flush();
            std::ifstream log("Game.log", std::ios::binary);
            const std::string text((std::istreambuf_iterator<char>(log)), {});
            out.resetFailed = text.find("Failed to Reset Device") != std::string::npos ? 1 : 0;
            return out;
        },
        r));
    SKIP_UNLESS_BUILT_ON_OPENGL(r.lights.skipped);
    ASSERT_EQ(r.lights.jeep, 1);
    EXPECT_EQ(r.resetFailed, 0);
    EXPECT_EQ(r.lights.spotsLighting, 2);
    ASSERT_EQ(r.lights.shot, 1);
    EXPECT_EQ(r.lights.matched, 1) << "see " << kPoolShot << ".actual.png in the game test's folder";
}

} // namespace
