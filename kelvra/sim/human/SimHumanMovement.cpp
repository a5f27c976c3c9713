// SimHuman's movement step: the frame's velocity, the dead-reckoning advance,
// the collision sub-steps, the level tracking and the console placements.
#include <cmath>

#include "foundation/HvFastSqrt.h"
#include "framework/OrlConstants.h"
#include "sim/OrlSimulationMgr.h"
#include "sim/camera/SimCamera.h"
#include "sim/human/HumanMotion.h"
#include "sim/human/HumanMotionShared.h"
#include "scene/HvSimShape.h"
#include "sim/human/SimHuman.h"
#include "world/HvSceneSettings.h"
#include "world/HvSimLevel.h"
#include "world/HvSimRoom.h"
#include "world/HvSimScene.h"

// Turns a frame's intended motion into a checked place in the world. UpdateMovement picks a
// velocity, from the motion code for an owned or climbing soldier and from received states for
// other copies, lets the state advance freely, then walks from the old place to the new one in
// collision steps. After each step the bounds, levels and room follow the position, since the next
// step starts from them. FinishMove closes both the walking and the seated update by relinking the
// voxels and, on the owning machine, refreshing the state to be sent. SetPosition and TeleportTo
// place the soldier without collision steps.
bool SimHuman::arcadeMode = false;

namespace {

constexpr float kGravity = 9.8f;
constexpr float kSpeedChange = 2.0f;
constexpr float kArcadeFactor = 1.5f;

// The game constants' gravity vector (t91..t93), (0, 0, -9.8) without them.
HvVector3 GravityVector()
{
    const OrlConstants* c = OrlConstants::Existing();
    return c ? HvVector3(c->GetFloat(91), c->GetFloat(92), c->GetFloat(93)) : HvVector3(0.0f, 0.0f, -kGravity);
}

float Speed(const HvVector3& v)
{
    if (std::fabs(v.x) <= 1e-6f && std::fabs(v.y) <= 1e-6f && std::fabs(v.z) <= 1e-6f) return 0.0f;
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}

HvSimLevel* Across(HvSimLevel* from, const HvVector3& a, const HvVector3& b)
{
    // A null level stays null, as there is nothing to search from; TeleportTo or a snap in
    // ApplyNetworkState can set one again.
    if (!from) return nullptr;
    HvSimLevel* l = from->LevelAcrossTransitionAt(a, b);
    return l ? l : from;
}

} // namespace

void SimHuman::SetVelocityFromMotion()
{
    SimHumanState& s = currentState;
    s.velocity = HvVector3();
    s.turnRates = HvVector3();
    // In the air the motion code has no say: the fall velocity is taken whole, without speed
    // factor or turning.
    if (airborne) {
        s.velocity = fallVelocity;
        return;
    }
    HvVector3 v = motion ? motion->moveVelocity : HvVector3();
    if (!IsAIControlled()) {
        const OrlSimulationMgr* sim = OrlSimulationMgr::Existing();
        v *= sim ? sim->GetSpeedFactor() : 1.0f;
    }
    // Multiplies on top of the player's factor: a speed of 2 with a factor of 1.2 becomes 3.6,
    // while an AI soldier's 2 becomes 3.
    if (arcadeMode) v *= kArcadeFactor;
    float fx = s.bodyDirection.x, fy = s.bodyDirection.y;
    const float l2 = fx * fx + fy * fy;
    if (l2 > 0.0f) {
        const float inv = HvFastInvSqrt(l2);
        fx *= inv;
        fy *= inv;
    }
    // Turns the motion's own axes, x ahead and y to the left, into the world's. Facing (0, 1), a
    // motion of (2, 0) becomes (0, 2). A zero body direction leaves only the vertical part.
    s.velocity = HvVector3(v.x * fx - v.y * fy, v.x * fy + v.y * fx, v.z);
}

void SimHuman::TrackLevels(const HvVector3& oldPoint, const HvVector3& newPoint)
{
    level = Across(level, oldPoint, newPoint);
    centreLevel = Across(centreLevel, oldPoint + previousCentreOffset, newPoint + centreOffset);
    // The room follows the feet while the soldier is able, and the body's centre once he is
    // disabled.
    HvSimLevel* counts = IsDisabled() ? centreLevel : level;
    if (counts && counts->room) SetRoom(counts->room);
}

namespace {

// The world's view of the soldier's place: the shape (or the bare centre
// of a soldier without one) at the feet, its bounds marked for recomputing.
void PlaceAt(SimHuman& h, const HvVector3& p)
{
    h.InvalidateWorldBounds();
    if (h.bounds) h.bounds->SetWorldPosition(p);
    else h.worldCentre = p;
}

} // namespace

void SimHuman::UpdateMovement()
{
    const float dt = humanmotion::FrameTime();
    const float now = humanmotion::GameTime();
    inHitReaction = motion && motion->CurrentIsHitReaction() ? 1 : 0;
    HvVector3 start = currentState.position;

    if (IsLocallyOwned() || climbing) {
        // updateLate makes the branch below run once per late state; NoteStateReceived clears it
        // when the next one arrives.
        SetVelocityFromMotion();
    } else if (now >= nextUpdateDue && !updateLate) {
        // The expected state is late: coast on the last received velocity,
        // without turning, until it comes.
        updateLate = 1;
        currentState.velocity = HvVector3();
        currentState.turnRates = HvVector3();
        currentState.velocity = networkState.velocity;
        currentState.yaw = networkState.yaw;
        currentState.pitch = networkState.pitch;
    }

    fallSpeed += dt * kGravity;
    if (airborne) {
        fallVelocity += GravityVector() * dt;
        // SetVelocityFromMotion copied the fall velocity before this frame's gravity was added, so
        // the vertical part is renewed before the advance.
        currentState.velocity.z = fallVelocity.z;
    }

    currentState.Advance(now, hitFlash != 0);
    nearListener = IsNearListener() ? 1 : 0;

    // A copy, not a reference: the advance has already moved the position here without collision,
    // and the loop overwrites the position while still heading for this point.
    const HvVector3 target = currentState.position;
    HvVector3& position = currentState.position;
    bool blocked = false;
    int32_t steps = 0;
    for (;;) {
        const float dx = target.x - start.x, dy = target.y - start.y;
        // Only the horizontal distance counts, so a straight drop skips the loop and is done in
        // the single step after it. Passing this test also means the length divided by below is
        // not zero.
        if (!(dx * dx + dy * dy > kSubStepThreshold * kSubStepThreshold) || steps >= kMaxSubSteps) break;
        HvVector3 direction = target - start;
        direction *= 1.0f / std::sqrt(direction.LengthSquared());
        position = start + direction * kSubStepLength;
        blocked = MoveStep(position, start);
        PlaceAt(*this, position);
        TrackLevels(start, position);
        start = position;
        // The next step's centre path must begin where this one ended, or the centre could miss or
        // repeat a level transition.
        previousCentreOffset = centreOffset;
        ++steps;
        if (blocked) break;
    }
    // A blocked soldier stays where the last step left him and loses the rest of the move.
    // Otherwise the remainder, including what is left when the step limit is reached, is covered
    // in one step.
    if (!blocked) {
        position = target;
        MoveStep(position, start);
        PlaceAt(*this, position);
        TrackLevels(start, position);
    }
    FinishMove();
}

bool SimHuman::IsNearListener() const
{
    // A player's soldier is always heard; the others within kListenerRange
    // of the simulation camera.
    if (IsPlayerControlled()) return true;
    const OrlSimulationMgr* sim = OrlSimulationMgr::Existing();
    const SimCamera* camera = sim ? sim->GetCamera() : nullptr;
    if (!camera) return false;
    const HvVector3 d = camera->position - currentState.position;
    return d.LengthSquared() < kListenerRange * kListenerRange;
}

void SimHuman::FinishMove()
{
    RelinkToVoxels();
    const float speed = Speed(currentState.velocity);
    // On a copy driven elsewhere networkState holds the received state, so it must not be
    // overwritten from here. The speed is compared with the last frame's: 0 to 2 resets the update
    // time, a slow build-up to 2 does not.
    if (IsLocallyOwned()) {
        // A change of speed is sent at once; the copy is what the next update sends.
        if (std::fabs(lastSpeed - speed) >= kSpeedChange) ResetUpdateTime();
        currentLevelId = level ? level->id : 0;
        networkState.CopyFieldsFrom(currentState);
    }
    lastSpeed = speed;
}

void SimHuman::UpdateSeatedMovement()
{
    const float now = humanmotion::GameTime();
    if (IsLocallyOwned()) {
        SetVelocityFromMotion();
    } else if (now >= nextUpdateDue && !updateLate) {
        updateLate = 1;
        currentState.velocity = HvVector3();
        currentState.turnRates = HvVector3();
        currentState.velocity = networkState.velocity;
        currentState.yaw = networkState.yaw;
        currentState.pitch = networkState.pitch;
    }
    // A seated soldier advances without gravity, collision steps or level tracking.
    currentState.Advance(now, false);
    PlaceAt(*this, currentState.position);
    FinishMove();
}

void SimHuman::SetPosition(const HvVector3& p)
{
    currentState.position = p;
    PlaceAt(*this, p);
    TrackLevels(previousState.position, p);
    RelinkToVoxels();
}

bool SimHuman::TeleportTo(const HvVector3& p)
{
    HvSimScene* scene = HvSimScene::Get();
    if (!scene) return false;
    HvSimLevel* feet = scene->FindLevelAtPoint(p);
    HvSimLevel* centre = scene->FindLevelAtPoint(p + centreOffset + HvVector3(0.0f, 0.0f, 0.5f));
    // Both levels are found before anything changes, so a failed teleport leaves the soldier as he
    // was. They are then set directly, because a jump crosses no transition lines to follow.
    if (!feet || !centre) return false;
    currentState.position = p;
    PlaceAt(*this, p);
    level = feet;
    centreLevel = centre;
    HvSimLevel* counts = IsDisabled() ? centreLevel : level;
    if (counts->room) SetRoom(counts->room);
    RelinkToVoxels();
    return true;
}

void SimHuman::SetHeading(float yaw)
{
    SimHumanState& s = currentState;
    s.heading = s.yaw = yaw;
    s.pitch = 0.0f;
    // A heading of practically zero takes the scene's forward axis instead of computing the
    // directions from the angles.
    if (!(std::fabs(yaw) >= 1e-6f)) {
        const HvSceneSettings* settings = HvSceneSettings::Get();
        s.bodyDirection = s.facing = settings ? settings->forwardAxis : HvVector3(1.0f, 0.0f, 0.0f);
    } else {
        s.ComputeDirectionFromHeading();
        s.ComputeFacingFromAngles();
    }
    hitFlash = 1;
    // The per-frame run follows once; it is the simulation's, and runs the
    // soldier through its runnable face.
    Update();
}
