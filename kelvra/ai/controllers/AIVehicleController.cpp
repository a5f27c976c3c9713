/*
 * Runs a computer-driven vehicle one tick at a time: it looks the vehicle up by id, copies its
 * controls into record_, lets the threat list, weapon code and behaviours change that record,
 * turns the heading by a limited step and writes the record back. The steering and aiming methods
 * only edit record_, so their effect reaches the vehicle when Tick calls WriteControls. Routes are
 * recorded as points and issued as location behaviours whenever the stack runs empty. The ground
 * controller adds a trail of past positions, warnings to people in its path and cover points
 * around the hull.
 */
#include "ai/controllers/AIVehicleController.h"

#include <cmath>
#include <istream>
#include <ostream>

#include "ai/OrlAIMgr.h"
#include "ai/controllers/AISoldierMath.h"
#include "sim/state/SimVehicleState.h"

using namespace aisoldier;

namespace {

// Bounds the route both when it is loaded and when AddWaypoint records it, so a recorded route can
// be read back.
constexpr int32_t kMaxRoute = 65536;

// One set of links shared by all vehicle controllers; SetLinks changes it for every one of them.
AIVehicleController::Links g_links;

// Brings an angle into the range from 0 up to but not including a full turn. fmod keeps the sign,
// so negative results are shifted up; a tiny negative one can round to exactly a full turn, which
// the last test brings back to 0.
float WrapAngle(float a)
{
    if (!std::isfinite(a)) return 0.0f;
    a = std::fmod(a, kHvTwoPi);
    if (a < 0.0f) a += kHvTwoPi;
    if (a >= kHvTwoPi) a -= kHvTwoPi;
    return a;
}

// Ignores z. The direction (0, -1, 0) gives atan2 = -1.571 and so 4.712.
float AngleOf(const HvVector3& d) { return WrapAngle(std::atan2(d.y, d.x)); }

bool Fail(std::istream& in)
{
    in.setstate(std::ios::failbit);
    return false;
}

// Clears the tick's vehicle however the tick ends.
struct TickScope {
    // A reference to the controller's vehicle_, so the pointer is cleared on the early returns of
    // Tick as well.
    IAIVehicle*& slot;
    ~TickScope() { slot = nullptr; }
};

} // namespace

// ---- links

void AIVehicleController::SetLinks(const Links& links)
{
    g_links = links;
    const Links defaults = AIVehicleDefaultLinks();
    if (!g_links.findVehicle) g_links.findVehicle = defaults.findVehicle;
    if (!g_links.warnSoldier) g_links.warnSoldier = defaults.warnSoldier;
}

// Fills in the defaults on first use if nobody has set links; a warnSoldier set earlier is kept.
const AIVehicleController::Links& AIVehicleController::GetLinks()
{
    if (!g_links.findVehicle) SetLinks(g_links);
    return g_links;
}

IAIVehicle* AIVehicleController::FindStandingVehicle(int32_t objectId)
{
    if (objectId < 0) return nullptr;
    const Links& links = GetLinks();
    IAIVehicle* v = links.findVehicle ? links.findVehicle(uint32_t(objectId)) : nullptr;
    // The squared speed is compared, so standing means slower than 0.1: 0.09 gives 0.0081 and
    // passes, 0.2 gives 0.04 and does not.
    return v && v->GetVelocity().LengthSquared() < 0.01f ? v : nullptr;
}

IAIVehicle* AIVehicleController::FindVehicle() const
{
    const Links& links = GetLinks();
    return links.findVehicle ? links.findVehicle(vehicleId) : nullptr;
}

// ---- life

AIVehicleController::AIVehicleController(Kind kind)
    : threats(this), weaponUser(this), weaponSelector(this), record_(std::make_unique<SimVehicleState>()),
      kind_(kind)
{
}

// Defined here because deleting record_ needs the complete SimVehicleState.
AIVehicleController::~AIVehicleController() = default;

// One list serves both Read and Write, which keeps the two in step. Its order is the saved layout,
// so moving or adding an entry changes what older data would be read as.
template <class V> void AIVehicleController::Fields(V& v)
{
    v(vehicleId); v(companyNumber);
    v(weaponSelector.hasItems); v(weaponSelector.wantedKind); v(weaponSelector.ready);
    v(waypointsIssued); v(routeForward); v(routeMode); v(AIList<AIWaypoint>{route, 12, kMaxRoute});
    v(position); v(facing); v(cruiseSpeed); v(turnStep); v(flag1); v(flag2); v(vector1); v(vector2);
}

bool AIVehicleController::Read(std::istream& in, AIBehaviorReadLimits& limits)
{
    if (!AIController::Read(in, limits)) return false;
    // The air controller's record holds its base part twice; the second
    // replaces the first.
    if (kind_ == kAir && !AIController::Read(in, limits)) return false;
    AIFieldReader r(in);
    Fields(r);
    // Items are looked at again after a load.
    weaponSelector.needsCheck = true;
    return r.Ok() || Fail(in);
}

void AIVehicleController::Write(std::ostream& out) const
{
    AIController::Write(out);
    // Matches the second base read in Read; without it the fields of an air controller would be
    // read from the wrong place.
    if (kind_ == kAir) AIController::Write(out);
    AIFieldWriter w(out);
    const_cast<AIVehicleController*>(this)->Fields(w);
}

// ---- the tick

void AIVehicleController::Update()
{
    // With no manager in existence the vehicle still ticks; only a manager that has AI switched
    // off stops it.
    OrlAIMgr* mgr = OrlAIMgr::Existing();
    if (mgr && !mgr->IsAIEnabled()) return;
    TickScope scope{vehicle_};
    Tick();
}

// Returns true only when the controls were written. A vehicle that is missing, inactive or
// destroyed gives false, and the ground controller then records no trail.
bool AIVehicleController::Tick()
{
    IAIVehicle* v = FindVehicle();
    vehicle_ = v;
    if (!v || !v->IsActive()) return false;
    UpdateFromVehicle(v);

    // ReadControlState: the controls of this tick start from nothing.
    SimVehicleState& r = *record_;
    r.driveBits = 0;
    r.weaponBits = 0;
    r.headingDir = r.desiredHeadingDir = HvVector3(1.0f, 0.0f, 0.0f);
    r.heading = r.desiredHeading = 0.0f;
    r.aimPoint = HvVector3();
    v->ReadControls(r);
    // Cleared again after the read, so the bits written at the end come only from calls made in
    // this tick. A behaviour that wants to keep driving or firing has to ask again every tick.
    r.driveBits = 0;
    r.weaponBits = 0;

    if (v->IsDestroyed()) return false;
    threats.Update(v);
    weaponUser.Update(v);
    weaponSelector.Update(v);

    // Suspended behaviours stay on the stack but do not run. A route is issued only once the stack
    // is empty, and its behaviours first run on the next tick.
    if (!behaviours->IsEmpty()) {
        if (!suspended) behaviours->UpdateVehicle(this);
    } else if (routeMode != 0 && !recording) {
        IssueRoute();
    } else {
        cruiseSpeed = 0.0f;
    }
    // Set before the turn, because SlowForTurn and the stop test may lower the record's speed for
    // this tick while cruiseSpeed keeps the wanted one.
    r.speed = cruiseSpeed;
    TurnTowardWantedHeading(v, Dt());

    // WriteControlState.
    r.heading = AngleOf(r.headingDir);
    r.desiredHeading = AngleOf(r.desiredHeadingDir);
    v->WriteControls(r);
    return true;
}

void AIVehicleController::UpdateFromVehicle(IAIVehicle* v)
{
    position = v->GetPosition();
    level = v->GetLevel();
    facing = Unit(Flat(v->GetRotatedForward()), HvVector3(1.0f, 0.0f, 0.0f));
}

// Turns the shorter way round by at most turn rate times frame time. From 6.0 to 0.2, d is 5.8,
// more than half a turn, so the error is 6.283 - 5.8 = 0.483 and the step is positive, passing
// through 0 instead of going back 5.8.
void AIVehicleController::TurnTowardWantedHeading(IAIVehicle* v, float frameTime)
{
    SimVehicleState& r = *record_;
    r.desiredHeading = AngleOf(r.desiredHeadingDir);
    const float current = r.heading;
    const float wanted = r.desiredHeading;
    turnStep = frameTime * v->GetTurnRate();
    const float d = current - wanted;
    float error = d;
    if (std::fabs(d) > kHvPi) error = std::copysign(kHvTwoPi, d) - d;
    error = std::fabs(error);
    // Slows down only when the turn cannot be finished in this tick.
    if (error > turnStep) SlowForTurn(v, error);
    // Comes after SlowForTurn so that a stopped vehicle gets 0 and not the minimum turning speed.
    if (v->IsStopped()) r.speed = 0.0f;
    float step = turnStep > error ? error : turnStep;
    turnStep = step;
    // The step is negative when the wanted heading is lower and less than half a turn away, or
    // higher and more than half a turn away.
    if ((std::fabs(d) <= kHvPi && wanted < current) || (std::fabs(d) > kHvPi && current < wanted)) step = -step;
    const float heading = WrapAngle(current + step);
    r.heading = heading;
    r.headingDir = HvVector3(std::cos(heading), std::sin(heading), 0.0f);
}

void AIVehicleController::SlowForTurn(IAIVehicle* v, float error)
{
    const float minimum = v->IsWheeled() ? kWheeledMinTurnSpeed : kOtherMinTurnSpeed;
    float speed = minimum;
    // The speed falls in a straight line with the error: at a cruise speed of 10, an error of 45
    // degrees gives 5, unless the minimum is higher. From 90 degrees on it is the minimum.
    if (error < kHvHalfPi) {
        speed = (1.0f - error / kHvHalfPi) * cruiseSpeed;
        if (speed < minimum) speed = minimum;
    }
    record_->speed = speed;
}

// ---- steering (ground answers; the air controller overrides)

// A point straight above or below the vehicle (or at it) gives no direction:
// the wanted direction then stays as it was, and the call still succeeds.
bool AIVehicleController::FaceToward(const HvVector3& point, float)
{
    SimVehicleState& r = *record_;
    r.desiredHeadingDir = Unit(Flat(point - position), r.desiredHeadingDir);
    return true;
}

bool AIVehicleController::FaceToward3D(const HvVector3& point, float ignored) { return FaceToward(point, ignored); }

// Points the front away from the target and drives backwards: for a point along +x the wanted
// direction becomes (-1, 0, 0).
bool AIVehicleController::ReverseToward(const HvVector3& point)
{
    if (!FaceToward(point)) return false;
    record_->desiredHeadingDir = record_->desiredHeadingDir * -1.0f;
    record_->driveBits |= kDriveReverse;
    return true;
}

bool AIVehicleController::DriveToward(const HvVector3& point)
{
    if (!FaceToward(point)) return false;
    record_->driveBits |= kDriveForward;
    return true;
}

// The ground controller cannot move sideways; false tells the caller that no heading or drive bit
// was changed.
bool AIVehicleController::MoveRightOf(const HvVector3&) { return false; }
bool AIVehicleController::MoveLeftOf(const HvVector3&) { return false; }

// Range limits only targets that are not vehicles; a vehicle may be engaged at any distance.
bool AIVehicleController::CanEngage(const AIVehicleObject& target, float distance) const
{
    return target.vehicle || distance <= GetFarRange();
}

// Keeps the height difference in the wanted direction, while the heading angle taken from it by
// AngleOf uses only x and y.
bool AIAirVehicleController::FaceToward3D(const HvVector3& point, float)
{
    SimVehicleState& r = Record();
    r.desiredHeadingDir = Unit(point - position, r.desiredHeadingDir);
    return true;
}

// Unlike the ground version, this keeps the front towards the point while the reverse bit is set.
bool AIAirVehicleController::ReverseToward(const HvVector3& point)
{
    if (!FaceToward(point)) return false;
    Record().driveBits |= kDriveReverse;
    return true;
}

// The wanted direction is the one to the point turned a quarter clockwise: a point along +x gives
// (0, -1, 0). MoveLeftOf gives (0, 1, 0) for the same point.
bool AIAirVehicleController::MoveRightOf(const HvVector3& point)
{
    const HvVector3 d = Unit(Flat(point - position), HvVector3(1.0f, 0.0f, 0.0f));
    Record().desiredHeadingDir = HvVector3(d.y, -d.x, 0.0f);
    Record().driveBits |= kDriveRight;
    return true;
}

bool AIAirVehicleController::MoveLeftOf(const HvVector3& point)
{
    const HvVector3 d = Unit(Flat(point - position), HvVector3(1.0f, 0.0f, 0.0f));
    Record().desiredHeadingDir = HvVector3(-d.y, d.x, 0.0f);
    Record().driveBits |= kDriveLeft;
    return true;
}

bool AIAirVehicleController::CanEngage(const AIVehicleObject& target, float distance) const
{
    return target.vehicle || distance <= GetFarRange();
}

// ---- route

void AIVehicleController::BeginRoute(bool loop)
{
    routeForward = true;
    route.clear();
    // Mode 2 repeats the route in the same order, mode 1 goes back and forth. Points are only
    // stored until EndRoute is called.
    routeMode = loop ? 2 : 1;
    recording = true;
}

// While recording, stores the point and returns its index in the route. Otherwise it queues a
// location behaviour and returns the running count of waypoints issued, so the two results are not
// interchangeable.
int32_t AIVehicleController::AddWaypoint(const HvVector3& point)
{
    if (recording) {
        // A route as long as a save may hold keeps further points in its
        // last slot.
        if (int32_t(route.size()) >= kMaxRoute) {
            route.back().point = point;
            return int32_t(route.size()) - 1;
        }
        route.push_back(AIWaypoint{point});
        return int32_t(route.size()) - 1;
    }
    auto* b = new VehicleLocationBehavior;
    b->SetTarget(point);
    behaviours->Append(b);
    return ++waypointsIssued;
}

void AIVehicleController::EndRoute()
{
    // Has to be cleared before IssueRoute, which calls AddWaypoint: while recording, that would
    // append to route during the loop over it.
    recording = false;
    if (routeMode != 0) IssueRoute();
}

void AIVehicleController::IssueRoute()
{
    if (routeForward) {
        for (const AIWaypoint& w : route) AddWaypoint(w.point);
    } else {
        for (auto it = route.rbegin(); it != route.rend(); ++it) AddWaypoint(it->point);
    }
    // In mode 1 the points A, B, C are issued as A, B, C and the next time as C, B, A.
    if (routeMode == 1) routeForward = !routeForward;
}

// ---- behaviour-facing

float AIVehicleController::GetSpeed() const { return record_->speed; }

void AIVehicleController::SetAlertState(int32_t value)
{
    // vehicle_ is set only during a tick, so a call from outside one does nothing.
    if (vehicle_) vehicle_->SetAlertState(value);
}

// The bit lasts for the current tick; set outside a tick, it is wiped when the next one starts.
void AIVehicleController::Fire() { record_->weaponBits |= kFire; }

void AIVehicleController::AimAt(const HvVector3& point)
{
    // Aiming at a point and aiming forward exclude each other, so setting one bit clears the
    // other; AimForward does the reverse.
    record_->weaponBits = uint8_t((record_->weaponBits | kAimAtPoint) & ~kAimForward);
    record_->aimPoint = point;
}

void AIVehicleController::AimForward()
{
    record_->weaponBits = uint8_t((record_->weaponBits | kAimForward) & ~kAimAtPoint);
}

void AIVehicleController::ReleaseAimForward() { record_->weaponBits = uint8_t(record_->weaponBits & ~kAimForward); }

void AIVehicleController::SelectItem(uint8_t index) { record_->weaponIndex = int8_t(index); }

uint8_t AIVehicleController::GetSelectedItem() const { return uint8_t(record_->weaponIndex); }

// ---- ground

void AIGroundVehicleController::Update()
{
    OrlAIMgr* mgr = OrlAIMgr::Existing();
    if (mgr && !mgr->IsAIEnabled()) return;
    TickScope scope{vehicle_};
    // The trail is recorded inside the scope, while vehicle_ is still set, which is why this
    // override repeats the base checks instead of calling the base Update.
    if (Tick()) RecordTrail(vehicle_);
}

void AIGroundVehicleController::RecordTrail(IAIVehicle* v)
{
    if (!v || !(Record().driveBits & kDriveForward)) return;
    float d2 = 1000.0f;
    if (trailCount > 0) {
        const float dx = position.x - trail[0].x, dy = position.y - trail[0].y;
        d2 = dx * dx + dy * dy;
    }
    // Squaring removes the sign of the corner. With a minimum x of -2, b is -2.2 and a new point
    // is stored only after moving more than 2.2 units from the last one.
    const float b = 1.1f * v->GetLocalBoundsMin().x;
    if (trailCount > 0 && d2 <= b * b) return;
    // Shifts from the far end so that no entry is overwritten before it is copied; the newest is
    // at index 0 and a full trail drops its oldest.
    for (int32_t i = kTrailLength - 1; i > 0; --i) {
        trail[i] = trail[i - 1];
        trailLevels[i] = trailLevels[i - 1];
    }
    trail[0] = position;
    trailLevels[0] = level;
    if (trailCount < kTrailLength) ++trailCount;
}

// An index outside the trail gives (1, 0, 0), which could also be a real position, so callers
// should compare with trailCount or look for a null GetTrailLevel.
HvVector3 AIGroundVehicleController::GetTrailPoint(int32_t i) const
{
    return i >= 0 && i < trailCount ? trail[i] : HvVector3(1.0f, 0.0f, 0.0f);
}

HvSimLevel* AIGroundVehicleController::GetTrailLevel(int32_t i) const
{
    return i >= 0 && i < trailCount ? trailLevels[i] : nullptr;
}

void AIGroundVehicleController::Suspend()
{
    AIVehicleController::Suspend();
    // Uses FindVehicle because vehicle_ is null outside a tick.
    if (IAIVehicle* v = FindVehicle()) UpdateCoverPoints(v);
}

void AIGroundVehicleController::PreUpdate()
{
    IAIVehicle* v = FindVehicle();
    if (!v || !v->HasRoom()) return;

    // Cover points count only around a vehicle that is not driving to a waypoint.
    const AIBehavior* current = behaviours ? behaviours->Head() : nullptr;
    // While the vehicle drives to a waypoint the points are only marked stale; they are rebuilt
    // once it is suspended, destroyed or busy with something else.
    if (!v->IsDestroyed() && current && current->typeIndex == kVehicleLocationType && !suspended) coverStale = true;
    else if (coverStale) UpdateCoverPoints(v);

    const float speed = Length(v->GetVelocity());
    if (speed < 0.0001f) return;
    const HvVector3 p = v->GetPosition();
    const HvVector3 origin(p.x, p.y, 0.0f);
    const HvVector3 ray = Unit(Flat(v->GetBodyDirection()), facing);
    const float reach = kWarnReach * speed;
    AIVehicleHuman humans[kMaxRoomHumans];
    const int32_t n = v->GetRoomHumans(humans, kMaxRoomHumans);
    const Links& links = GetLinks();
    for (int32_t i = 0; i < n && i < kMaxRoomHumans; ++i) {
        const HvVector3 rel = Flat(humans[i].position) - origin;
        // The person has to be in front and within a reach that grows with speed. Written as
        // negated tests, so a position that is not a number is skipped too.
        if (!(rel.x * facing.x + rel.y * facing.y > 0.0f) || !(Length(rel) < reach)) continue;
        // The ray from the origin meets the sphere about the human at a
        // parameter that is not negative.
        const float b = rel.x * ray.x + rel.y * ray.y;
        const float c = rel.LengthSquared() - kWarnRadius * kWarnRadius;
        // With the unit ray, b is the distance along it and disc is the squared radius minus the
        // squared sideways distance. For someone 5 ahead and 1 aside, disc is the squared radius
        // minus 1, so a radius of at least 1 is needed for a warning.
        const float disc = b * b - c;
        if (disc < 0.0f || b + std::sqrt(disc) < 0.0f) continue;
        if (links.warnSoldier) links.warnSoldier(humans[i].objectId, vehicleId);
    }
}

void AIGroundVehicleController::UpdateCoverPoints(IAIVehicle* v)
{
    if (!coverBuilt) {
        const HvVector3 lo = v->GetLocalBoundsMin(), hi = v->GetLocalBoundsMax();
        const float z = lo.z;
        const HvVector3 x(1, 0, 0), y(0, 1, 0);
        auto turn = [](const HvVector3& d, float deg) {
            const float a = deg * (kHvPi / 180.0f);
            return HvVector3(d.x * std::cos(a) - d.y * std::sin(a), d.x * std::sin(a) + d.y * std::cos(a), 0.0f);
        };
        // Two points on each side, 1 unit out from the box and half a unit in from its corners: a
        // minimum corner at (-2, -1) puts the first at (-3, -0.5).
        const HvVector3 local[kCoverPoints] = {
            {lo.x - 1.0f, lo.y + 0.5f, z}, {lo.x - 1.0f, hi.y - 0.5f, z}, {hi.x + 1.0f, hi.y - 0.5f, z},
            {hi.x + 1.0f, lo.y + 0.5f, z}, {lo.x + 0.5f, lo.y - 1.0f, z}, {lo.x + 0.5f, hi.y + 1.0f, z},
            {hi.x - 0.5f, hi.y + 1.0f, z}, {hi.x - 0.5f, lo.y - 1.0f, z},
        };
        const HvVector3 nx = x * -1.0f, ny = y * -1.0f;
        // Each pair holds the direction straight at the hull and one leaning 45 degrees out past
        // the nearer corner. The first of a pair is 45 degrees counterclockwise of the second.
        const HvVector3 dirs[kCoverPoints][2] = {
            {x, turn(x, -45)},   {turn(x, 45), x},   {nx, turn(nx, -45)}, {turn(nx, 45), nx},
            {turn(y, 45), y},    {ny, turn(ny, -45)}, {turn(ny, 45), ny},  {y, turn(y, -45)},
        };
        for (int32_t i = 0; i < kCoverPoints; ++i) {
            coverLocal[i] = local[i];
            coverDirections[i][0] = dirs[i][0];
            coverDirections[i][1] = dirs[i][1];
        }
        coverBuilt = true;
    }
    for (int32_t i = 0; i < kCoverPoints; ++i) {
        HvVector3 from = v->ToWorld(coverLocal[i]);
        // Raised first so that the search for the floor starts above the hull's underside.
        from.z += kCoverLift;
        HvVector3 floor;
        if (!v->DropToFloor(from, floor)) return; // stays stale; tried again later
        HvCoverPoint& c = cover[i];
        c.position = floor;
        const HvVector3 a = v->RotateDirection(coverDirections[i][0]);
        const HvVector3 b = v->RotateDirection(coverDirections[i][1]);
        c.directionA = HvVector2(a.x, a.y);
        c.directionB = HvVector2(b.x, b.y);
        c.firstFlag = 1;
        c.secondFlag = 0;
        c.thirdFlag = 0;
    }
    coverStale = false;
}
