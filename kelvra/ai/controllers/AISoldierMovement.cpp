// The soldier's body sense and legs: the position cache, facing and turning,
// the walking step, spots and the walked trail, avoidance and detours, and
// the stuck test. Everything here sets keys and the wanted facing in the
// control record; the human moves only by the input messages.
#include <cmath>

#include "ai/OrlAIMgr.h"
#include "ai/behaviours/AIBehavior.h"
#include "ai/behaviours/AIBehaviors.h"
#include "ai/controllers/AISoldierController.h"
#include "world/HvSimLevel.h"
#include "ai/controllers/AISoldierMath.h"
#include "foundation/HvLog.h"
#include "sim/SimHumanState.h"

using namespace aisoldier;

namespace {
// The stuck line goes to the log once a program run, not once a soldier.
bool g_stuckLogged = false;

// Writes only while the AI manager exists and its debug display mode is 1, so callers may pass a
// human on each tick without testing the mode first. A null human is ignored.
void DebugText(IAISoldierHuman* human, const char* text)
{
    const OrlAIMgr* mgr = OrlAIMgr::Existing();
    if (human && mgr && mgr->GetDebugDisplayMode() == 1) human->SetDebugText(text);
}

// Compares axis by axis, so the tolerance is a box rather than a sphere, and a difference of
// exactly eps still counts as near.
bool Near(const HvVector3& a, const HvVector3& b, float eps)
{
    return std::fabs(a.x - b.x) <= eps && std::fabs(a.y - b.y) <= eps && std::fabs(a.z - b.z) <= eps;
}
} // namespace

// ---- position cache and trail

void AISoldierController::UpdatePositionCache()
{
    // Without a human the cached values stay as the last update left them.
    if (!human) return;
    worldPosition = human->GetWorldPosition();
    // The old eye position and level must be saved before they are overwritten: the trail length
    // is measured from them, and RecordTrail may store them as a trail point.
    lastEyePosition = eyePosition;
    lastLevel = level;
    eyePosition = worldPosition + human->GetEyeOffset();
    room = human->GetRoom();
    level = human->GetLevel();
    // The level's tall flag is not offered to the AI; a level counts as not
    // tall, which only shortens the trail's spacing to 1.0.
    if (level != lastLevel) levelIsTall = false;
    forward = human->GetBodyForward();
    // 2.25 is 1.5 squared, so a spot is given up once the eye is more than 1.5 from it or the
    // level changes. ReservePathPoint does not set spotReserved, so a cover point taken that way
    // alone is not dropped here while the soldier is still far from it.
    if (spotReserved && (eyePosition.DistanceSquared(spotPosition) > 2.25f || level != spotLevel)) ReleaseSpot();
    // A goal within 0.1 of the world origin stands for no goal. closestGoalApproach keeps a
    // squared distance, which IsMovingAway turns back into a length.
    if (goalPoint.LengthSquared() > 0.01f) {
        const float d = eyePosition.DistanceSquared(goalPoint);
        if (d < closestGoalApproach) closestGoalApproach = d;
    }
    const SimHumanState* own = human->GetState();
    // The trail grows only while the human's own state shows a movement key, so being pushed does
    // not lengthen it. The travel direction keeps its old value at a horizontal speed of 0.01 or
    // less, where the velocity gives no dependable heading.
    if (own && (own->actionFlags & kMoveKeys)) {
        trailDistance += Length(eyePosition - lastEyePosition);
        const HvVector3 v = Flat(human->GetVelocity());
        if (v.LengthSquared() > 0.0001f) travelDirection = Unit(v, travelDirection);
    }
    // Comes last because it needs this update's eye position, level and trail length.
    RecordTrail();
}

void AISoldierController::RecordTrail()
{
    if (!human || human->IsInVehicle()) return;
    const float threshold = levelIsTall ? 1.5f : 1.0f;
    // Puts a point at index 0, the newest end. The shift runs from the tail down so that no entry
    // is overwritten before it is copied, and a full trail loses its oldest point. The walked
    // length starts again from zero with each stored point.
    const auto store = [this](const HvVector3& p, HvSimLevel* at) {
        for (int32_t i = kTrailSize - 1; i > 0; --i) {
            trailPoints[i] = trailPoints[i - 1];
            trailLevels[i] = trailLevels[i - 1];
        }
        trailPoints[0] = p;
        trailLevels[0] = at;
        if (trailCount < kTrailSize) ++trailCount;
        trailDistance = 0.0f;
    };
    if (trailCount == 0) {
        store(eyePosition, level);
        return;
    }
    if (trailDistance > threshold) {
        store(eyePosition, level);
        return;
    }
    // The previous eye position is already the newest trail point, and storing it again would only
    // fill the trail with duplicates.
    if (Near(lastEyePosition, trailPoints[0], 1e-6f)) return;
    const HvVector3 raised = eyePosition + HvVector3(0.0f, 0.0f, 0.05f);
    // The straight way back to the newest point has just been cut, as at a corner. The previous
    // eye position is stored rather than the present one, so that the trail bends where the view
    // was lost even before the normal spacing is reached.
    if (human->IsStraightPathBlocked(trailPoints[0], raised)) store(lastEyePosition, lastLevel);
}

void AISoldierController::ClearTrail()
{
    // The old points stay in the arrays, but a count of 0 makes the next RecordTrail store the
    // present eye position at once, whatever the distance walked.
    trailCount = 0;
    trailDistance = 0.0f;
}

void AISoldierController::ReserveSpot(bool flag)
{
    // Remembers the place where the eye is now. No cover record in the level is marked, unlike in
    // ReservePathPoint.
    spotReserved = true;
    spotPosition = eyePosition;
    spotLevel = level;
    spotFlag = flag;
}

void AISoldierController::ReservePathPoint(HvSimLevel* coverLevel, int32_t coverIndex, const HvVector3& position)
{
    // The cover point held so far must be freed first, or its flag would stay set and cover
    // searches would go on skipping it. This happens even when the new level or index is then
    // refused, which leaves no cover point held.
    if (spotPathPoint) ReleaseSpot();
    if (!coverLevel || coverIndex < 0 || coverIndex >= coverLevel->coverPoints.Count()) return;
    // The world's cover record keeps its occupied byte in the second flag,
    // which its cover searches skip.
    coverLevel->coverPoints[coverIndex].secondFlag = 1;
    spotPathPoint = true;
    spotCoverIndex = coverIndex;
    spotLevel = coverLevel;
    spotPosition = position;
}

const HvCoverPoint* AISoldierController::GetHeldCoverPoint() const
{
    // The index is tested against the level's list on each call. The pointer returned leads into
    // that list, so the level keeps ownership and callers should not hold on to it.
    if (!spotPathPoint || !spotLevel || spotCoverIndex < 0 || spotCoverIndex >= spotLevel->coverPoints.Count())
        return nullptr;
    return &spotLevel->coverPoints[spotCoverIndex];
}

void AISoldierController::ReleaseSpot()
{
    // Only a held cover point has a flag in the level to clear. A second call finds spotPathPoint
    // false and changes nothing there, so releasing twice does no harm.
    if (spotPathPoint && spotLevel && spotCoverIndex >= 0 && spotCoverIndex < spotLevel->coverPoints.Count())
        spotLevel->coverPoints[spotCoverIndex].secondFlag = 0;
    spotCoverIndex = -1;
    spotReserved = false;
    spotPathPoint = false;
}

// ---- facing and turning

bool AISoldierController::FacePoint(const HvVector3& point, bool gradually, const HvVector3* passedDirection)
{
    // Facing a point ends any look in progress. The result tells the caller whether it may act on
    // the facing now.
    lookActive = false;
    const HvVector3 d = Flat(point - eyePosition);
    const float dd = d.LengthSquared();
    if (dd < 0.0004f) return true;
    // Within 0.5 of the point, a body heading square to or against passedDirection means the point
    // has been passed. The facing is then left alone, so the soldier does not spin round for the
    // last few centimetres.
    if (passedDirection && dd < 0.25f && forward.Dot(*passedDirection) <= 0.0f) return true;
    wantedFacing = Unit(d, wantedFacing);
    turnGradually = gradually;
    // An immediate turn is reported as done at once, because UpdateTurning copies the wanted
    // facing straight into the controls. A gradual one is done only when the human's state has
    // caught up.
    return !gradually || IsFacingReached();
}

// A dot product of 0.999 allows about 2.6 degrees of error, pitch included. With no state to
// compare the answer is true, so that a caller waiting for the turn does not wait for ever.
bool AISoldierController::IsFacingReached()
{
    const SimHumanState* own = human ? human->GetState() : nullptr;
    if (!own) return true;
    const HvVector3 a = Unit(own->facing, HvVector3(1, 0, 0));
    const HvVector3 b = Unit(wantedFacing, HvVector3(1, 0, 0));
    return a.Dot(b) >= 0.999f;
}

void AISoldierController::AimAt(const HvVector3& point, bool keepGradual)
{
    if (!human) return;
    const int32_t slot = human->GetHeldSlot();
    const bool firearm = slot != IAISoldierHuman::kNoSlot && human->GetItem(slot).IsFirearm();
    // The direction is taken from where the shot leaves, the muzzle for a firearm and the aim
    // point otherwise. Its vertical part is kept, unlike in FacePoint, so the soldier also looks
    // up or down.
    const HvVector3 origin = firearm ? human->GetMuzzlePosition() : human->GetAimPoint();
    const HvVector3 d = point - origin;
    if (d.LengthSquared() < 0.0001f) return;
    wantedFacing = Unit(d, wantedFacing);
    // keepGradual leaves the turning mode as it was; it does not switch gradual turning on.
    if (!keepGradual) turnGradually = false;
}

void AISoldierController::UpdateTurning()
{
    if (!turnGradually) {
        controls->facing = wantedFacing;
        return;
    }
    const float dt = Dt();
    const SimHumanState* own = human ? human->GetState() : nullptr;
    // The step below divides by the frame time, so on a tick with next to none the controls keep
    // the facing they have.
    if (dt < 1e-5f || !own) return;
    // Pitch stops about 85 degrees up or down. Straight up or down the horizontal part vanishes
    // and the yaw would lose its meaning.
    const float limit = kHvPi / 2.0f - 0.08f;
    const float yaw = YawOf(wantedFacing);
    float pitch = PitchOf(wantedFacing);
    pitch = pitch < -limit ? -limit : pitch > limit ? limit : pitch;
    const float rate = human->IsInVehicle() ? kHvPi / 2.0f : turnRate;
    // Takes the short way round, then limits the speed. Going from yaw 0.1 to 6.2 gives 6.1, which
    // is more than pi and becomes about -0.18. At a rate of 2 and a frame of 0.05 s the step is
    // cut to -0.1. One correction by a full turn is enough only while the state's yaw also lies
    // within one turn.
    const auto step = [&](float diff) {
        if (std::fabs(diff) > kHvPi) diff += diff > 0.0f ? -kHvTwoPi : kHvTwoPi;
        float speed = diff / dt;
        speed = speed < -rate ? -rate : speed > rate ? rate : speed;
        return speed * dt;
    };
    // Steps from the angles the human really has, not from the last ones asked for, so the request
    // never runs ahead of the body.
    const float newYaw = own->yaw + step(yaw - own->yaw);
    const float newPitch = own->pitch + step(pitch - own->pitch);
    controls->facing = FromAngles(newYaw, newPitch);
}

// ---- walking

int32_t AISoldierController::MoveTo(const HvVector3& point, bool performAction, const HvVector3* passedDirection)
{
    // The facing must be set first, because AvoidSomething below turns it away from the obstacle
    // by an angle measured from this way.
    FacePoint(point, false, passedDirection);
    if (detourActive) {
        // detourTime holds the obstacle's radius, not a time. The detour goes on with the
        // remembered obstacle until AvoidSomething finds it no longer ahead on the way to the
        // point.
        detourActive = AvoidSomething(detourPoint, detourTime, 2.0f, point,
                                      CurrentType() == ProbeBehavior::kTypeIndex);
    } else if (level && level->IsOutdoor()) {
        // Only the level's flag lets a walk probe ahead; the world keeps no
        // such flag, so an outdoor level is taken as flagged: turning off the
        // way suits open ground, while indoors a turn in a doorway or a small
        // room leaves the soldier against a wall, stuck.
        StartDetour(point);
    }
    // Doors: the simulation offers the AI no door ahead of a human yet, so
    // the walk never waits for one.
    if (performAction) PressPerformAction();
    // Touching a vehicle ends the step before the forward key is pressed, and its id goes to the
    // caller; -1 means the soldier is walking on.
    const int32_t vehicle = human ? human->GetTouchingVehicle() : -1;
    if (vehicle >= 0) return vehicle;
    walking = true;
    PressForward();
    return -1;
}

void AISoldierController::BackAwayFrom(const HvVector3& point)
{
    // The backward key waits until the gradual turn is finished, since a step back taken half
    // turned would lead off to the side.
    if (FacePoint(point, true)) PressBackward();
}

int32_t AISoldierController::SidestepRightTo(const HvVector3& point, const HvVector3* passedDirection)
{
    const HvVector3 d = Flat(point - eyePosition);
    const float dd = d.LengthSquared();
    // The same arrival test as in FacePoint. It only freezes the facing; the sidestep key is still
    // pressed, so the caller has to decide when to stop.
    const bool arrived = dd < 0.0004f || (passedDirection && dd < 0.25f && forward.Dot(*passedDirection) <= 0.0f);
    if (!arrived) {
        // Walking right means facing a quarter turn to the left of the way.
        wantedFacing = TurnFlat(Unit(d, wantedFacing), kHvPi / 2.0f);
        turnGradually = false;
    }
    const int32_t vehicle = human ? human->GetTouchingVehicle() : -1;
    if (vehicle >= 0) return vehicle;
    PressSidestepRight();
    walking = true;
    return -1;
}

int32_t AISoldierController::SidestepLeftTo(const HvVector3& point, const HvVector3* passedDirection)
{
    const HvVector3 d = Flat(point - eyePosition);
    const float dd = d.LengthSquared();
    const bool arrived = dd < 0.0004f || (passedDirection && dd < 0.25f && forward.Dot(*passedDirection) <= 0.0f);
    if (!arrived) {
        // The mirror of the right sidestep. For a way along +x the soldier faces -y, and a step to
        // the left then leads along +x.
        wantedFacing = TurnFlat(Unit(d, wantedFacing), -kHvPi / 2.0f);
        turnGradually = false;
    }
    const int32_t vehicle = human ? human->GetTouchingVehicle() : -1;
    if (vehicle >= 0) return vehicle;
    PressSidestepLeft();
    walking = true;
    return -1;
}

bool AISoldierController::IsMovingAway() const
{
    if (goalPoint.LengthSquared() < 0.01f) return false;
    // Measures against the best approach so far, not the starting distance. With a closest squared
    // distance of 16 the best was 4, so the soldier counts as moving away once it is more than 9
    // from the goal.
    return Length(eyePosition - goalPoint) - std::sqrt(closestGoalApproach) > 5.0f;
}

// ---- avoidance

void AISoldierController::AvoidVehicle(const HvVector3& position, const HvVector3& direction, float width)
{
    const HvVector3 d = eyePosition - position;
    const HvVector3 v = Unit(Flat(direction), HvVector3(1, 0, 0));
    const float along = d.x * v.x + d.y * v.y;
    const float across = d.x * v.y - d.y * v.x;
    // The danger is a strip reaching width to both sides of the vehicle's path and lying ahead of
    // it. A soldier beside the strip or behind the vehicle is left alone.
    if (std::fabs(across) >= width || along < 0.0f) return;
    // Runs square off the path on the side where the soldier already stands. For a vehicle at the
    // origin heading along +x and a soldier at (10, 2), across is -2, so it turns left and runs
    // along +y.
    controls->facing = TurnFlat(v, across < 0.0f ? kHvPi / 2.0f : -kHvPi / 2.0f);
    wantedFacing = controls->facing;
    turnGradually = false;
    PressForward();
    lookActive = false;
}

void AISoldierController::AvoidFrag(const HvVector3& from, const HvVector3& to, float halfAngle, float rangeSquared)
{
    if (eyePosition.DistanceSquared(to) >= rangeSquared) return;
    const HvVector3 t = Unit(Flat(to - from), HvVector3(1, 0, 0));
    // A soldier standing right on the landing point has no direction from it; the fallback then
    // counts it as inside the cone.
    const HvVector3 away = Unit(Flat(eyePosition - to), -t);
    // The cone opens from the landing point back towards the thrower. A soldier outside it is not
    // in the way of the throw.
    if ((-t).Dot(away) < std::cos(halfAngle)) return;
    controls->facing = t;
    wantedFacing = t;
    turnGradually = false;
    lookActive = false;
    const HvVector3 s = eyePosition - from;
    // The sign tells on which side of the throw line the soldier stands, and it steps further out
    // on that side while facing along the throw.
    if (s.x * t.y - s.y * t.x > 0.0f)
        PressSidestepRight();
    else
        PressSidestepLeft();
}

void AISoldierController::AvoidBackblast(const HvVector3& eye, const HvVector3& back, float width)
{
    float length = Length(back - eye);
    // While avoiding is set the zone is larger, so a soldier on its way out does not stop right on
    // the edge. The length of 10 and width of 2 passed by UpdateAvoidance become 12 and 2.5.
    if (avoiding) {
        length *= 1.2f;
        width *= 1.25f;
    }
    const HvVector3 b = Unit(Flat(back - eye), HvVector3(-1, 0, 0));
    const HvVector3 s = eyePosition - eye;
    if (s.LengthSquared() > length * length) return;
    const float along = s.x * b.x + s.y * b.y;
    if (along < 0.0f) return;
    const float across = std::fabs(s.x * b.y - s.y * b.x);
    if (across >= width) return;
    const HvVector3 facing = -b;
    controls->facing = facing;
    wantedFacing = facing;
    turnGradually = false;
    lookActive = false;
    // The facing runs along the zone towards the shooter, so a sidestep leaves by the nearer long
    // edge.
    if (s.x * facing.y - s.y * facing.x > 0.0f)
        PressSidestepRight();
    else
        PressSidestepLeft();
}

// Handles one danger per tick in a fixed order: bad ground, a vehicle, a throw, backblast, then
// contact with others. True means a danger was taken up, even where the vehicle or throw test then
// found no step needed.
bool AISoldierController::UpdateAvoidance()
{
    if (IsLooseHostage() || IsRiding()) return false;
    if (!human) return false;

    if (human->IsAIControlled()) {
        HvVector3 copy = eyePosition;
        // The clamp works on a copy, so the cached eye position stays true. When it fails there is
        // no valid place to walk to, and the soldier backs away from what lies ahead.
        if (!human->ClampPointToLevel(copy)) {
            BackAwayFrom(eyePosition + forward);
            DebugText(human, "backing up");
            return true;
        }
        if (!Near(copy, eyePosition, 1e-6f)) {
            MoveTo(copy, false);
            DebugText(human, "invalid spot");
            return true;
        }
    }

    if (avoidVehicleId >= 0) {
        DebugText(human, "avoiding vehicle");
        HvVector3 p, v;
        const bool found = GetLinks().findVehicle && GetLinks().findVehicle(avoidVehicleId, p, v);
        // The request ends in either case: a vehicle that is gone would keep
        // the soldier from its behaviours tick after tick.
        avoidVehicleId = -1;
        if (found) {
            AvoidVehicle(p, v, 3.5f);
            return true;
        }
    }

    if (team) {
        AISoldierController* leader = team->GetActingLeader();
        HvVector3 a, b;
        // The leader is left out when it is this soldier, since the thrower must not dodge its own
        // throw. The phase test comes first because GetRoomClearingThrowLine does not look at the
        // phase.
        if (leader && leader != this && leader->IsInRoomClearingThrow() && leader->GetRoomClearingThrowLine(a, b)) {
            AvoidFrag(a, b, kHvPi / 4.0f, 225.0f);
            DebugText(human, "avoiding frag");
            return true;
        }
        if (AISoldierController* shooter = team->FindBackblastShooter(this)) {
            const HvVector3 e = shooter->eyePosition;
            AvoidBackblast(e, e - shooter->forward * 10.0f, 2.0f);
            DebugText(human, "avoiding backblast");
            return true;
        }
    }

    const int32_t touching = human->GetTouchingCount();
    if (avoidPartner || blockingObject >= 0 || touching > 0) {
        int32_t best = avoidPartner ? avoidPartner->avoidPriority : avoidPriority;
        for (int32_t i = 0; i < touching; ++i) {
            const int32_t id = human->GetTouching(i);
            AISoldierController* other = GetLinks().findSoldier ? GetLinks().findSoldier(id) : nullptr;
            if (!other || other == this || !other->human || other->human->IsDestroyed()) continue;
            // Each of the two notes the other only if it is walking and has the other ahead, so a
            // soldier walking away is not held up by the contact.
            if (other->IsThreatAhead(int32_t(humanId))) other->NoteAvoidedObject(int32_t(humanId));
            if (IsThreatAhead(id)) NoteAvoidedObject(id);
            if (other->avoidPriority < best) {
                best = other->avoidPriority;
                avoidPartner = other;
            } else {
                other->avoidPartner = this;
            }
            // A soldier of a player's team (or of none) hands itself to a
            // touching hostage or captive; a hostage or captive of an AI team
            // takes a touching soldier of a player's team (or of none).
            if (!team || !team->IsAutonomous())
                AIHandContactToHostage(other, this);
            else if (!other->team || !other->team->IsAutonomous())
                AIHandContactToHostage(this, other);
        }
        // A human steered by a player is never moved aside by this code, so the partner is
        // dropped.
        if (!human->IsAIControlled()) avoidPartner = nullptr;
        if (avoidPartner && human->MaySidestep()) {
            // A probing soldier gets a lasting detour round the partner, which later MoveTo calls
            // carry on.
            if (CurrentType() == ProbeBehavior::kTypeIndex) {
                detourActive = true;
                detourPoint = avoidPartner->eyePosition;
                detourTime = avoidPartner->human ? avoidPartner->human->GetRadius() : 0.0f;
                AvoidSomething(detourPoint, detourTime, 2.0f, goalPoint, true);
            } else {
                const HvVector3 d = Flat(avoidPartner->eyePosition - eyePosition);
                const HvVector3 f = Unit(Flat(forward), HvVector3(1, 0, 0));
                const float along = d.x * f.x + d.y * f.y;
                const float across = d.x * f.y - d.y * f.x;  // positive: the partner is on the right
                if (std::fabs(along) > std::fabs(across)) {
                    if (along > 0.0f) PressBackward(); else PressForward();
                } else {
                    if (across > 0.0f) PressSidestepRight(); else PressSidestepLeft();
                }
            }
            DebugText(human, "avoiding character");
            avoidPartner = nullptr;
            return true;
        }
    }
    return false;
}

bool AISoldierController::StartDetour(const HvVector3& target)
{
    if (!human) return false;
    const SimHumanState* own = human->GetState();
    const HvVector3 body = Unit(Flat(own ? own->bodyDirection : forward), HvVector3(1, 0, 0));
    float hitRadius = 0.0f;
    // Sweeps 2 ahead along the body's heading, not the wanted facing, with the human's own radius.
    // Nothing hit means no detour.
    if (!human->Sweep(eyePosition, eyePosition + body * 2.0f, human->GetRadius(), hitRadius)) return false;
    detourActive = true;
    // The far end of the sweep stands for the obstacle's centre, not the place of the hit.
    detourPoint = eyePosition + body * 2.0f;
    detourTime = hitRadius;
    detourActive = AvoidSomething(detourPoint, detourTime, 2.0f, target, false);
    return detourActive;
}

bool AISoldierController::AvoidSomething(const HvVector3& centre, float radius, float range, const HvVector3& target,
                                         bool sidestep)
{
    const HvVector3 d = Unit(Flat(target - eyePosition), HvVector3(1, 0, 0));
    const HvVector3 toObstacle = Flat(centre - eyePosition);
    // An obstacle beside or behind the way to the target needs no avoiding; the false result is
    // what ends a detour.
    if (toObstacle.x * d.x + toObstacle.y * d.y <= 0.0f) return false;
    const SimHumanState* own = human ? human->GetState() : nullptr;
    const HvVector3 body = Unit(Flat(own ? own->bodyDirection : forward), HvVector3(1, 0, 0));
    // Positive: the obstacle lies to the right of the way.
    const float side = toObstacle.x * body.y - toObstacle.y * body.x;
    if (sidestep) {
        if (side > 0.0f) PressSidestepLeft(); else PressSidestepRight();
    } else {
        const float own_radius = human ? human->GetRadius() : 0.0f;
        float gap = Length(toObstacle) - radius - own_radius;
        gap = gap < 0.0f ? 0.0f : gap > range ? range : gap;
        // The turn grows from none at full range to a quarter turn at contact. With the obstacle
        // 1.5 away, radii of 0.3 and 0.2 and a range of 2, the gap is 1 and the turn 45 degrees.
        const float angle = range > 0.0f ? (range - gap) * (kHvPi / 2.0f) / range : 0.0f;
        // Away from the obstacle: to the left when it is on the right.
        wantedFacing = TurnFlat(wantedFacing, side > 0.0f ? angle : -angle);
    }
    DebugText(human, "avoiding something");
    return true;
}

bool AISoldierController::IsThreatAhead(int32_t objectId) const
{
    if (!walking) return false;
    const HvVector3 way = goalPoint - eyePosition;
    if (way.LengthSquared() < 0.0001f) return false;
    const AISoldierController* other = GetLinks().findSoldier ? GetLinks().findSoldier(objectId) : nullptr;
    if (!other) return false;
    // Ahead means the whole half-plane towards the goal, with no limit on distance; exactly
    // abreast counts too.
    return (other->eyePosition - eyePosition).Dot(way) >= 0.0f;
}

void AISoldierController::NoteAvoidedObject(int32_t objectId)
{
    // The first object noted is kept together with its time, so later contacts do not restart the
    // blocked time.
    if (blockingObject >= 0) return;
    blockingObject = objectId;
    blockedTime = Now();
}

// ---- stuck detection

void AISoldierController::UpdateStuck()
{
    if (!human || !human->IsAIControlled()) {
        stuckTime = 0.0f;
        return;
    }
    const float now = Now();
    const HvVector3 position = human->GetWorldPosition();
    // Samples are at least 0.1 s apart, so the history covers a stretch of time that does not
    // shrink with a high frame rate.
    if (now - positionSampleTime >= 0.1f) {
        for (int32_t i = kHistorySize - 1; i > 0; --i) positionHistory[i] = positionHistory[i - 1];
        positionHistory[0] = position;
        positionSampleTime = now;
    }
    // Compares with the oldest sample: less than 0.25 covered in that time counts as not getting
    // on. Time is added only while a movement key is held, so a soldier that stands still on
    // purpose does not become stuck. A pause keeps the time gathered; only real movement clears
    // it.
    if (position.DistanceSquared(positionHistory[kHistorySize - 1]) < 0.0625f) {
        const SimHumanState* own = human->GetState();
        if (own && (own->actionFlags & kMoveKeys)) stuckTime += Dt();
    } else {
        stuckTime = 0.0f;
    }
    if (stuckTime < 1.0f) return;
    if (!g_stuckLogged && HvLog::Get()) {
        g_stuckLogged = true;
        HvLog* log = HvLog::Get();
        *log << name << ": I'M STUCK AT ";
        Vector3Print(*log, eyePosition);
        *log << '\n';
        log->Flush();
    }
    // The stuck time stays above its limit while the soldier is being freed, so without this test
    // another StuckBehavior would be pushed each tick.
    if (CurrentType() == StuckBehavior::kTypeIndex) return;
    auto* stuck = new StuckBehavior();
    stuck->stuckPoint = eyePosition;
    // Goes in front of the list, so the interrupted behaviours stay behind it.
    behaviours->PushFront(stuck);
}
