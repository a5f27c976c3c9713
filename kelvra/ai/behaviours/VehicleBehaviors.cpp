// The vehicle location and vehicle engage-threat behaviours.
#include <cfloat>
#include <cmath>

#include "ai/behaviours/AIBehaviors.h"
#include "ai/controllers/AISoldierMath.h"
#include "ai/controllers/AIVehicleController.h"
#include "world/HvSimScene.h"

using namespace aisoldier;

namespace {

// Compares axis by axis, so the tolerance describes a cube, its surface included, rather than a
// sphere.
bool SamePoint(const HvVector3& a, const HvVector3& b, float tolerance)
{
    return std::fabs(a.x - b.x) <= tolerance && std::fabs(a.y - b.y) <= tolerance &&
           std::fabs(a.z - b.z) <= tolerance;
}

} // namespace

// ---- vehicle location

bool VehicleLocationBehavior::Reached(const AIVehicleController* c, const HvVector3& point, float radius)
{
    // Being inside radius is not enough: the point must also lie within kNearRadius or behind the
    // vehicle, at more than kRearAngle from its facing. A point still ahead is driven on to; one
    // already passed counts as reached, so the vehicle does not turn back for it.
    if (SamePoint(c->position, point, kEqualTolerance)) return true;
    const HvVector3 to = Flat(point - c->position);
    const float d = Length(to);
    if (d > radius) return false;
    if (d <= kNearRadius) return true;
    const HvVector3 f = Unit(Flat(c->facing), HvVector3(1.0f, 0.0f, 0.0f));
    const HvVector3 u = to * (1.0f / d);
    float cosine = f.x * u.x + f.y * u.y;
    // Rounding can push the cosine slightly past 1, where acos gives NaN and the comparison would
    // fail. Dead ahead gives an angle of 0, dead behind gives pi.
    cosine = cosine < -1.0f ? -1.0f : cosine > 1.0f ? 1.0f : cosine;
    return std::acos(cosine) > kRearAngle;
}

void VehicleLocationBehavior::UpdateVehicle(AIVehicleController* c, bool& done, AIBehavior*&)
{
    done = false;
    // The vehicle is looked up by the controller every tick; once it has
    // gone there is nothing to drive, and the waypoint ends.
    if (!c->GetVehicle()) {
        done = true;
        // Every exit that sets done lowers waypointsIssued once; a new way of ending must do the
        // same or the controller's count drifts.
        --c->waypointsIssued;
        return;
    }
    if (SamePoint(c->position, target, kEqualTolerance)) {
        done = true;
        --c->waypointsIssued;
        return;
    }
    // The level is looked up once and kept; while none is found, the search repeats on each
    // update.
    if (!targetLevel) {
        HvSimScene* scene = HvSimScene::Get();
        targetLevel = scene ? scene->FindLevelAtPoint(target) : nullptr;
    }
    if (Reached(c, target, kArrivalRadius)) {
        done = true;
        --c->waypointsIssued;
        return;
    }
    // Driving waits until FaceToward reports success, so the vehicle turns first.
    if (c->FaceToward(target)) c->DriveToward(target);
}

// ---- vehicle engage threat

VehicleEngageThreatBehavior::VehicleEngageThreatBehavior() { Reset(); }

void VehicleEngageThreatBehavior::Reset()
{
    AIBehaviorOf::Reset();
    reserved = 0;
    // No phase has begun yet; Start sets the real time before any elapsed time is used.
    phaseStartTime = FLT_MAX;
    state = kStart;
    spread = 1.0f;
    spare2 = 0.0f;
}

HvVector3 VehicleEngageThreatBehavior::OffsetAimPoint() const
{
    // The angle covers half a turn, so the point lies on a half circle of radius spread around the
    // target, at the target's height. A spread of 2 and a quarter turn give y + 2; a spread of 0
    // gives the target itself.
    const float t = Random(0.0f, kHvPi);
    return HvVector3(targetPoint.x + spread * std::cos(t), targetPoint.y + spread * std::sin(t), targetPoint.z);
}

HvVector3 VehicleEngageThreatBehavior::LobAimPoint(const HvVector3& t, const HvVector3& m, float* elevation)
{
    const float dx = t.x - m.x, dy = t.y - m.y;
    const float dh = std::sqrt(dx * dx + dy * dy);
    const float dz = t.z - m.z;
    // Straight above or below the muzzle no elevation means anything: aim at
    // the target itself (a point of its vertical line).
    if (!(dh > 1e-6f) || !std::isfinite(dh)) {
        if (elevation) *elevation = kHvHalfPi;
        return t;
    }
    // Half-degree steps from -15 to 45 degrees, counted so that rounding
    // never skips the last one.
    constexpr int32_t kSteps = 120;
    // If no trial reaches the target's height, 45 degrees stays as the fallback.
    float a = kHvPi / 4.0f;
    for (int32_t i = 0; i <= kSteps; ++i) {
        const float trial = -kHvPi / 12.0f + float(i) * (kHvPi / 360.0f);
        // f is the flight time over the horizontal distance and y the height reached by then,
        // relative to the muzzle. Since trials rise from the lowest angle, the flattest sufficient
        // throw is chosen.
        const float f = dh / (kLobSpeed * std::cos(trial));
        const float y = kLobSpeed * f * std::sin(trial) - 0.5f * kGravity * f * f;
        if (y >= dz) {
            a = trial;
            break;
        }
    }
    if (elevation) *elevation = a;
    // The closest point of the vertical line through t to the launch line,
    // which points horizontally at t: its height is dh tan a above the muzzle.
    return HvVector3(t.x, t.y, m.z + dh * std::tan(a));
}

void VehicleEngageThreatBehavior::Engage(AIVehicleController* c, bool&)
{
    IAIVehicle* v = c->GetVehicle();
    if (!v) return;
    c->ReleaseAimForward();
    aimPoint = OffsetAimPoint();
    const HvVector3 origin = v->GetAimOrigin();
    const HvVector3 u = Unit(aimPoint - origin, HvVector3(1.0f, 0.0f, 0.0f));
    // The tested line runs kFriendBeyond past the aim point, so friends behind the target hold the
    // fire too. kHeldFire has no step in the switch; once the line is clear the cycle begins again
    // at kStart, whatever phase was interrupted.
    const HvVector3 far = aimPoint + u * kFriendBeyond;
    if (!v->IsLineClearOfFriends(far, kFriendRadius)) state = kHeldFire;
    else if (state == kHeldFire) state = kStart;

    const float now = Now();
    switch (state) {
    case kStart: Start(c, v); break;
    case kAim: Aim(c, v, now - phaseStartTime); break;
    case kAimedFire: AimedFire(c, v, now - phaseStartTime); break;
    case kSweepFire: SweepFire(c, v, now - phaseStartTime); break;
    default: break;
    }
}

void VehicleEngageThreatBehavior::Start(AIVehicleController* c, IAIVehicle* v)
{
    // The setup functions leave this clock alone, so the first phase after either of them is timed
    // from here.
    phaseStartTime = Now();
    const float d = Length(aimPoint - v->GetAimOrigin());
    if (c->IsWithinNearRange(d)) {
        spare2 = 0.0f;
        SetupSweep(c, v);
    } else {
        SetupAimedFire(c, v);
    }
}

void VehicleEngageThreatBehavior::SetupAimedFire(AIVehicleController* c, IAIVehicle* v)
{
    // A zero spread stays zero through the random factor in Reaim, so OffsetAimPoint then returns
    // the target point exactly.
    spread = 0.0f;
    Reaim(c, v);
    v->SetTurretTolerance(kAimedTolerance);
    c->AimAt(aimPoint);
    v->SetTurretAimPoint(aimPoint);
    state = kAim;
}

void VehicleEngageThreatBehavior::Reaim(AIVehicleController* c, IAIVehicle* v)
{
    spread *= Random(kReaimMin, kReaimMax);
    if (c->weaponSelector.wantedKind == AIVehicleWeaponSelector::kThrown)
        aimPoint = LobAimPoint(targetPoint, v->GetMuzzlePosition(c->GetSelectedItem()));
    else
        aimPoint = OffsetAimPoint();
    state = kAim;
}

void VehicleEngageThreatBehavior::Aim(AIVehicleController* c, IAIVehicle* v, float e)
{
    v->SetTurretAimPoint(aimPoint);
    c->AimAt(aimPoint);
    // An unreachable aim point sends the cycle back to kStart, where the range is judged again.
    if (!v->IsTurretTargetReachable()) {
        state = kStart;
        return;
    }
    if (e >= kAimTime) {
        state = kAimedFire;
        // The clock restarts so that AimedFire measures its own length and not the aiming time.
        phaseStartTime = Now();
    } else {
        Reaim(c, v);
    }
}

void VehicleEngageThreatBehavior::AimedFire(AIVehicleController* c, IAIVehicle* v, float e)
{
    v->SetTurretAimPoint(aimPoint);
    c->AimAt(aimPoint);
    if (v->IsTurretWithinTolerance()) c->Fire();
    if (e >= kAimedFireTime) {
        Reaim(c, v);
        // Reaim leaves the state at kAim, so kStart has to be set after it.
        state = kStart;
    }
}

void VehicleEngageThreatBehavior::SetupSweep(AIVehicleController* c, IAIVehicle* v)
{
    const uint8_t item = c->GetSelectedItem();
    const HvVector3 m = v->GetMuzzlePosition(item);
    const HvVector3 f = v->GetMuzzleDirection(item);
    const HvVector3 d = targetPoint - m;
    float s = kSweepWidth;
    // The cross product tells on which side of the barrel the target lies, and s takes its sign.
    // With the barrel along (1, 0) and d = (10, 2) it is 2, so s stays positive and the point is
    // shifted by (-2s, 10s), past the target as seen from the barrel.
    if (f.x * d.y - f.y * d.x < 0.0f) s = -s;
    spread = s;
    // Up x D: D turned a quarter turn about the up axis.
    aimPoint = HvVector3(targetPoint.x - s * d.y, targetPoint.y + s * d.x, targetPoint.z + Random(kLiftMin, kLiftMax));
    v->SetTurretTolerance(2.0f * std::tanh(std::fabs(s)));
    c->AimAt(aimPoint);
    spare1 = 0.0f;
    state = kSweepFire;
}

void VehicleEngageThreatBehavior::SweepFire(AIVehicleController* c, IAIVehicle* v, float e)
{
    // Both limits are drawn anew on each update, so the start and end of the burst vary; the
    // update that ends it still fires once.
    const float r1 = Random(kAimLead, kAimLead + kSweepDelaySpan);
    const float r2 = Random(kBurstMin, kBurstMax);
    v->SetTurretAimPoint(aimPoint);
    c->AimAt(aimPoint);
    if (e >= r1) {
        c->Fire();
        if (e >= r1 + r2) state = kStart;
    }
}
