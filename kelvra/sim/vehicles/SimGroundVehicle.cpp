/*
 * Simulates wheeled and tracked ground vehicles on top of SimVehicle. InitModels finds the named
 * model parts, and the rest of the code works on the wheels, tracks and anchors collected there.
 * Each frame UpdateFrame advances currentState, walks the move in short pieces with collision and
 * ground contact, then turns wheels, sways the body and updates sound. Bullets and blasts are
 * judged in BulletHit and BlastHit, which post a hit result message; ApplyHitResult turns its
 * flags into blown tyres, dead lights, engine fire and destruction. A wheeled vehicle uses spring
 * suspension, a tracked one follows the ground under four contact points.
 */
#include "sim/vehicles/SimGroundVehicle.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <istream>
#include <ostream>
#include <string>

#include "data/GunFile.h"
#include "data/OrlDataMgr.h"
#include "data/VehicleFile.h"
#include "foundation/HvFileName.h"
#include "foundation/HvLog.h"
#include "foundation/HvPlane.h"
#include "foundation/HvRay.h"
#include "foundation/HvRandom.h"
#include "foundation/HvStreamIO.h"
#include "framework/HvGameMessage.h"
#include "framework/HvTypedValue.h"
#include "data/ExplosionData.h"
#include "sim/human/ISimHuman.h"
#include "sim/human/ISimHumanTeams.h"
#include "sim/human/SimHuman.h"
#include "sim/human/SimHumanCombat.h"
#include "sim/OrlSimulationMgr.h"
#include "sim/camera/SimCamera.h"
#include "sim/vehicles/IVehicleEffects.h"
#include "sim/vehicles/IVehicleSounds.h"
#include "world/HvFloorTriangle.h"
#include "world/HvPolygonModel.h"
#include "world/HvRayHit.h"
#include "world/HvSimLevel.h"
#include "world/HvSimRoom.h"
#include "world/HvSimScene.h"

namespace {
constexpr float kPi = 3.14159265358979f;
const HvVector3 kUp(0, 0, 1), kForward(1, 0, 0), kSide(0, 1, 0);
// One gate for all ground vehicles. While it is null, RunOver asks the soldier's own
// PassesDamageGate instead.
SimGroundVehicle::DamageGate g_damageGate = nullptr;

// Without a log the text is dropped. The flush puts the line out at once.
void LogLine(const std::string& text)
{
    if (HvLog* log = HvLog::Get()) {
        *log << text.c_str();
        log->Flush();
    }
}

HvVector3 Rotate(const HvQuaternion& q, const HvVector3& v)
{
    HvVector3 r;
    q.RotateVector(r, v);
    return r;
}

// The conjugate, which undoes the rotation only for a unit quaternion; it is not divided by the
// squared length.
HvQuaternion Inverse(const HvQuaternion& q) { return HvQuaternion(-q.x, -q.y, -q.z, q.w); }

// A zero vector comes back unchanged instead of being divided by zero, so callers can get a result
// of length 0.
HvVector3 Unit(const HvVector3& v)
{
    const float l2 = v.LengthSquared();
    return l2 > 0.0f ? v * (1.0f / std::sqrt(l2)) : v;
}

float Length(const HvVector3& v) { return std::sqrt(v.LengthSquared()); }

bool Contains(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }

// A human stands where its own state says; other objects at their world centre.
HvVector3 PositionOf(OrlSimController& o)
{
    if (ISimHuman* h = o.GetSimHuman()) return *h->GetPosition();
    return *o.GetWorldPosition();
}

// Brings an angle difference of more than π round the short way (2π − a or
// −2π − a, as the steering and sway read it).
float WrapTurn(float a)
{
    if (std::fabs(a) >= kPi) a = a >= 0.0f ? 2.0f * kPi - a : -2.0f * kPi - a;
    return a;
}
} // namespace

// Passing null puts the soldier's own test back in force.
void SimGroundVehicle::SetDamageGate(DamageGate gate) { g_damageGate = gate; }

SimGroundVehicle::SimGroundVehicle(const HvString& vehicleName) : SimVehicle(vehicleName) {}

// Sounds and dust are handles held by outside managers and must be given back here. Dust can only
// be returned while an effects implementation is installed.
SimGroundVehicle::~SimGroundVehicle()
{
    ReleaseSound(idleSound);
    ReleaseSound(loadSound);
    IVehicleEffects* effects = IVehicleEffects::Installed();
    for (GroundWheel& w : wheels)
        if (effects && w.dustEffect) effects->ReleaseDust(w.dustEffect);
    for (GroundTrack& t : tracks)
        if (effects && t.dustEffect) effects->ReleaseDust(t.dustEffect);
}

// The idle sound is stopped before the base class takes the vehicle out of its world.
void SimGroundVehicle::DetachFromWorld()
{
    SetIdleFrequency(0);
    SimVehicle::DetachFromWorld();
}

// Can be called again without making duplicates, since a wheel or track that already holds a
// handle is passed over. New dust starts switched off; SimulateSuspension switches the wheels'
// dust on by movement and floor material.
void SimGroundVehicle::MakeDust()
{
    IVehicleEffects* effects = IVehicleEffects::Installed();
    if (!effects) return;
    // Wheels: the first of each side has none.
    const size_t half = wheels.size() / 2;
    // The wheel list holds the left side first and then the right, so indices 0 and half are the
    // first wheels of the two sides.
    for (size_t i = 0; i < wheels.size(); ++i) {
        GroundWheel& w = wheels[i];
        if (i == 0 || i == half || w.dustEffect) continue;
        w.dustEffect = effects->CreateDust(this, w.node, HvVector3{}, 0.0f, dustLevel);
        if (w.dustEffect) effects->SwitchDust(w.dustEffect, false, 0.0f, 0.0f);
    }
    for (GroundTrack& t : tracks) {
        if (t.dustEffect) continue;
        const VehicleTransform node = model.Relative(t.node, 0);
        // The contact points are in the model's frame; subtracting the node's position gives the
        // centre as an offset from the track node.
        const HvVector3 centre = (t.contactPoints[0] + t.contactPoints[1]) * 0.5f - node.position;
        const float length = std::fabs(t.contactPoints[1].x - t.contactPoints[0].x);
        t.dustEffect = effects->CreateDust(this, t.node, centre, length, dustLevel);
        if (t.dustEffect) effects->SwitchDust(t.dustEffect, false, 0.0f, 0.0f);
    }
}

// With no simulation manager the lights count as off.
bool SimGroundVehicle::LightsOn()
{
    const OrlSimulationMgr* sim = OrlSimulationMgr::Existing();
    return sim && sim->AreLightsOn();
}

// Brings the headlight nodes in line with the lights list, which after a load names those not shot
// out. With the lights on, a kept headlight is shown and gets its node effects; one missing from
// the list ends in display state 3, the state ApplyHitResult gives a light that is hit.
void SimGroundVehicle::FirstRunHook()
{
    for (int32_t i = 1; i < model.Count(); ++i) {
        if (!Contains(model.Node(i).name, "headlight")) continue;
        const bool kept = std::find(lights.begin(), lights.end(), i) != lights.end();
        if (LightsOn()) {
            model.Node(i).displayState = 0;
            if (kept)
                if (IVehicleEffects* effects = IVehicleEffects::Installed())
                    effects->StartNodeEffects(this, i, "[hl]", GetRoomId());
        }
        // Comes after the lights-on branch on purpose: that branch sets state 0 for every
        // headlight, and this line takes it back for the lost ones.
        if (!kept) model.Node(i).displayState = 3;
    }
}

HvObject* SimGroundVehicle::Create() { return new SimGroundVehicle(HvString("")); }

// ---------------------------------------------------------------- model

bool SimGroundVehicle::FindParts()
{
    const std::string who = std::string("SimGroundVehicle: ") + name.CStr() + ": ";
    // Models built again (a load) make their dust afresh.
    if (IVehicleEffects* effects = IVehicleEffects::Installed()) {
        for (GroundWheel& w : wheels)
            if (w.dustEffect) effects->ReleaseDust(w.dustEffect);
        for (GroundTrack& t : tracks)
            if (t.dustEffect) effects->ReleaseDust(t.dustEffect);
    }
    wheels.clear();
    tracks.clear();
    anchors.clear();
    // The engine block is optional. These values stand for a model without one, so that nothing of
    // an earlier model remains.
    hasEngineBlock = 0;
    engineHitPoints = -1.0f;
    bodyNode = model.Find("<body>");
    if (bodyNode < 0) {
        LogLine(who + "the model has no <body>\n");
        return false;
    }
    const int32_t engine = model.FindUnder("staticengineblock", bodyNode);
    if (engine >= 0) {
        const VehicleModelNode& n = model.Node(engine);
        const VehicleTransform t = model.Relative(engine, bodyNode);
        engineBox = HvBoundingBox();
        // The box starts inside out, so the first point added sets both its ends. Both corners are
        // taken into the body's frame, the frame in which BulletHit tests the shot.
        engineBox.min = HvVector3(1e30f, 1e30f, 1e30f);
        engineBox.max = HvVector3(-1e30f, -1e30f, -1e30f);
        engineBox.AddPoint(t.Apply(n.box.min));
        engineBox.AddPoint(t.Apply(n.box.max));
        engineDestroyed = 0;
        // Engine hits of the weaker kind take off 1 each, so nine of them put the block out;
        // BulletHit sets the value to zero for a much stronger one.
        engineHitPoints = 9.0f;
        hasEngineBlock = 1;
    }
    // Gives the position of a named node in the frame of the node above it, or the zero vector
    // when the name is missing. A missing anchor is therefore no error here.
    auto attachment = [&](const std::string& n, int32_t under) {
        const int32_t i = model.FindUnder(n, under);
        return i >= 0 ? model.Relative(i, under).position : HvVector3{};
    };
    const VehicleTransform body = model.Relative(bodyNode, 0);
    if (isWheeled) {
        int32_t leftCount = 0;
        // Left before right is what fixes the order of the list. With three wheels a side, indices
        // 0 to 2 are left and 3 to 5 are right, and half = 3 is the first right wheel.
        for (const char* side : {"left", "right"}) {
            for (int32_t i = 0;; ++i) {
                const int32_t node = model.Find("<" + std::string(side) + "wheel" + std::to_string(i) + ">");
                // Numbering starts at 0 and must have no gaps: the first missing number ends the
                // side, and later wheels are not found.
                if (node < 0) break;
                GroundWheel w;
                w.node = node;
                w.restPosition = model.Relative(node, 0).position;
                // The height of the wheel's node above the model's origin serves as its radius, so
                // at rest the wheel's lowest point is level with the origin. restHeight keeps the
                // value when a blown tyre shrinks radius.
                w.restHeight = w.radius = w.restPosition.z;
                w.anchorPoint = body.Apply(attachment(std::string(side) + "wheel" + std::to_string(i) + "anchor", bodyNode));
                // The spring's rest length is the distance from the anchor on the body to the
                // wheel's node in the model as built, so an unloaded start has no spring force.
                w.restLength = w.length = Length(w.anchorPoint - w.restPosition);
                w.nodeRestPosition = model.Node(node).position;
                wheels.push_back(w);
            }
            if (leftCount == 0 && side[0] == 'l') leftCount = static_cast<int32_t>(wheels.size());
        }
        const int32_t n = static_cast<int32_t>(wheels.size());
        // The hull rests on four corner wheels 0, half − 1, half and n − 1:
        // fewer than two wheels have no such corners.
        if (n <= 1) {
            LogLine(who + "a wheeled model needs at least two wheels, it has " + std::to_string(n) + "\n");
            return false;
        }
        const int32_t half = n / 2;
        for (int32_t i = 0; i < n; ++i) {
            // One anchor for each wheel, in the wheels' order, used by UpdateBodySway. bodyPoint
            // stays in the body's frame so that it moves when the body sways; groundPoint is in
            // the model's frame and stays put.
            SuspensionAnchor a;
            a.groundPoint = wheels[static_cast<size_t>(i)].restPosition;
            // The numbering restarts on the right side: with six wheels, index 4 reads
            // rightwheel1anchor.
            a.bodyPoint = i < half ? attachment("leftwheel" + std::to_string(i) + "anchor", bodyNode)
                                   : attachment("rightwheel" + std::to_string(i - half) + "anchor", bodyNode);
            a.restDistance = Length(body.Apply(a.bodyPoint) - a.groundPoint);
            anchors.push_back(a);
        }
        (void)leftCount;
    } else {
        // Track 0 is the left and track 1 the right, the order FollowTrackGround relies on when it
        // hands four corners to PlaceHull.
        for (const char* nodeName : {"<lefttrack>", "<righttrack>"}) {
            GroundTrack t;
            t.node = model.Find(nodeName);
            const int32_t c0 = t.node >= 0 ? model.FindUnder("contactpoint0", t.node) : -1;
            const int32_t c1 = t.node >= 0 ? model.FindUnder("contactpoint1", t.node) : -1;
            // All three nodes are needed, because the two contact points are what carries the
            // hull.
            if (t.node < 0 || c0 < 0 || c1 < 0) {
                LogLine(who + "a tracked model needs " + nodeName + " with contactpoint0 and contactpoint1\n");
                return false;
            }
            t.contactPoints[0] = model.Relative(c0, 0).position;
            t.contactPoints[1] = model.Relative(c1, 0).position;
            tracks.push_back(t);
        }
        // A tracked hull always gets four anchors, each a pair of one point on the body and one at
        // the tracks. Both are looked up under the body, but only groundPoint is converted to the
        // model's frame.
        for (int32_t i = 0; i < 4; ++i) {
            SuspensionAnchor a;
            a.bodyPoint = attachment("bodyanchor" + std::to_string(i), bodyNode);
            a.groundPoint = body.Apply(attachment("trackanchor" + std::to_string(i), bodyNode));
            a.restDistance = Length(body.Apply(a.bodyPoint) - a.groundPoint);
            anchors.push_back(a);
        }
    }
    return true;
}

// Derives the kind codes, hit points and recoil from the vehicle file's name and the number of
// wheels, so it has to run after FindParts. The tests go from top to bottom and the first match
// wins.
void SimGroundVehicle::SetKindCodes()
{
    const std::string n = vehicleFile ? vehicleFile->GetFileName().CStr() : "";
    if (isWheeled) {
        trackKind = 7;
        // The wheel count is asked before the name: a vehicle with six wheels is kind 3 even if
        // its name contains "jeep".
        if (wheels.size() > 4) wheelKind = 3;
        else if (Contains(n, "jeep")) wheelKind = 0;
        else if (Contains(n, "humvee")) wheelKind = 1;
        else if (Contains(n, "pickup")) wheelKind = 2;
        else wheelKind = 4;
    } else {
        // Tracked vehicles share kind 4 with wheeled ones that match no name, and with it the last
        // entry of the hit point table.
        wheelKind = 4;
        if (Contains(n, "mobile_howitzer")) trackKind = 0;
        else if (Contains(n, "tank_m1")) trackKind = 2;
        else if (Contains(n, "brad")) trackKind = 1;
        else if (Contains(n, "t72")) trackKind = 4;
        else if (Contains(n, "t80")) trackKind = 5;
        else if (Contains(n, "bmp")) trackKind = 3;
        else trackKind = 6;
    }
    static constexpr float kHitPoints[] = {30.0f, 40.0f, 40.0f, 60.0f, 120.0f};
    // Indexed by wheelKind, which is 0 to 4 here. A jeep gets 30 points and a tracked vehicle 120;
    // since a blast that gets through takes 30, that is one blast against four.
    hitPoints = kHitPoints[wheelKind];
    // Enables the push that FireRound starts when the main gun fires. Howitzers are left out by
    // name, and wheel kinds 0 to 3 have none.
    recoilJoltEnabled = wheelKind == 4 && !Contains(n, "howitzer") ? 1 : 0;
}

// The order matters: isWheeled steers FindParts, FindParts supplies the body node for the seats
// and the wheel count for SetKindCodes, and dust needs the finished wheel and track lists. A
// failure in FindParts clears modelsReady again.
bool SimGroundVehicle::InitModels()
{
    if (!SimVehicle::InitModels()) return false;
    const int32_t type = GetVehicleKind();
    isWheeled = (type == 0 || type == 1) ? 1 : 0;
    if (!FindParts()) {
        modelsReady = 0;
        return false;
    }
    // With a turret the shape box is taken from the body node alone, so other nodes such as the
    // turret do not widen it. A body whose box is empty (min above max) leaves localBox as it was.
    if (turret) {
        const VehicleModelNode& b = model.Node(bodyNode);
        if (b.box.min.x <= b.box.max.x) {
            const VehicleTransform t = model.Relative(bodyNode, 0);
            HvBoundingBox box;
            box.min = box.max = t.Apply(b.box.min);
            box.AddPoint(t.Apply(b.box.max));
            localBox = box;
        }
    }
    BuildSeats(bodyNode);
    SetKindCodes();
    // The headlights are the model's nodes so named; a load replaces the
    // list by the saved one (those not shot out).
    lights.clear();
    for (int32_t i = 1; i < model.Count(); ++i)
        if (Contains(model.Node(i).name, "headlight")) lights.push_back(i);
    MakeDust();
    CreateEngineSounds();
    return true;
}

// The very long period makes the track texture appear to stand still; ReadOwn uses the same value
// for a speed of zero.
void SimGroundVehicle::RegisterWithScene()
{
    SimVehicle::RegisterWithScene();
    // The tracks stand still until the vehicle moves.
    for (const GroundTrack& t : tracks) SetTexturePeriod(t.node, 1.0e9f);
}

// Point 0 is the centre of the shape box, points 1 and 2 lie three box lengths ahead of and behind
// the vehicle's origin: 18 m either way for a box 6 m long. For another index out is left
// untouched.
HvVector3* SimGroundVehicle::GetTargetPoint(HvVector3* out, int32_t i)
{
    const HvVector3 c = (localBox.min + localBox.max) * 0.5f;
    const float length = localBox.max.x - localBox.min.x;
    HvVector3 p;
    if (i == 0) p = c;
    else if (i == 1) p = HvVector3(3.0f * length, c.y, c.z);
    else if (i == 2) p = HvVector3(-3.0f * length, c.y, c.z);
    else return out;
    *out = Pose().Apply(p);
    return out;
}

// ---------------------------------------------------------------- seats

HvVector3 SimGroundVehicle::GetSeatPosition(int32_t i)
{
    if (i < 0 || i >= static_cast<int32_t>(seats.size()) || bodyNode < 0) return {};
    return Pose().Apply(model.Relative(bodyNode, 0).Apply(seats[static_cast<size_t>(i)].seatPosition));
}

// Turns the forward axis to the seat's own direction first, then applies the body's sway and last
// the vehicle's rotation. A bad index gives a default quaternion.
HvQuaternion SimGroundVehicle::GetSeatRotation(int32_t i)
{
    if (i < 0 || i >= static_cast<int32_t>(seats.size()) || bodyNode < 0) return {};
    return rotation * model.Node(bodyNode).rotation *
           HvQuaternionFromTwoVectors(kForward, seats[static_cast<size_t>(i)].seatForward);
}

// Same path and same checks as GetSeatPosition, for the place where the occupant gets out.
HvVector3 SimGroundVehicle::GetEjectPosition(int32_t i)
{
    if (i < 0 || i >= static_cast<int32_t>(seats.size()) || bodyNode < 0) return {};
    return Pose().Apply(model.Relative(bodyNode, 0).Apply(seats[static_cast<size_t>(i)].ejectPosition));
}

HvQuaternion SimGroundVehicle::GetEjectRotation(int32_t i)
{
    if (i < 0 || i >= static_cast<int32_t>(seats.size()) || bodyNode < 0) return {};
    return rotation * model.Node(bodyNode).rotation *
           HvQuaternionFromTwoVectors(kForward, seats[static_cast<size_t>(i)].ejectForward);
}

// ---------------------------------------------------------------- suspension

bool SimGroundVehicle::FloorHeight(const HvVector3& p, float& height, const HvFloorTriangle** triangle) const
{
    const HvFloorTriangle* tri = nullptr;
    height = p.z;
    if (level && level->GetFloorHeightAt(p, height, tri)) {
        if (triangle) *triangle = tri;
        return true;
    }
    if (HvSimLevel* other = FindLevel(p))
        if (other->GetFloorHeightAt(p, height, tri)) {
            if (triangle) *triangle = tri;
            return true;
        }
    height = p.z;
    if (triangle) *triangle = nullptr;
    return false;
}

// The wheel's lowest point in the world at its present spring length. With a rest height and
// radius of 0.5, a rest length of 1.0 and a length of 1.1, the point lies 0.1 below the vehicle's
// origin plane: the wheel hangs lower by what the spring has stretched.
HvVector3 SimGroundVehicle::WheelProbe(const GroundWheel& w) const
{
    return Pose().Apply(w.restPosition + HvVector3(0, 0, w.restLength - w.length - w.radius));
}

// Lays the hull on four points that need not lie in one plane: four planes, each through three of
// the corners, are averaged into one. The averaged normal gives the tilt, and headingDir gives the
// direction.
void SimGroundVehicle::PlaceHull(const HvVector3 c[4])
{
    // Corners in the order front left, rear left, front right, rear right.
    const HvPlane planes[4] = {HvPlane(c[0], c[3], c[1]), HvPlane(c[0], c[2], c[1]), HvPlane(c[1], c[2], c[3]),
                               HvPlane(c[3], c[0], c[2])};
    HvPlane hull(0, 0, 0, 0);
    for (const HvPlane& p : planes) hull.a += p.a, hull.b += p.b, hull.c += p.c, hull.d += p.d;
    hull.a *= 0.25f, hull.b *= 0.25f, hull.c *= 0.25f, hull.d *= 0.25f;
    // The right factor acts first: turn to the heading, then tilt from upright to the plane's
    // normal.
    rotation = HvQuaternionFromTwoVectors(kUp, HvVector3(hull.a, hull.b, hull.c)) *
               HvQuaternionFromTwoVectors(kForward, currentState.headingDir);
    HvVector3 projected;
    hull.ProjectPoint(projected, currentState.position);
    // Corners that span no proper plane can give a projection that is not finite; the old position
    // is kept then, as a bad value would spread into all later frames.
    if (std::isfinite(projected.z)) currentState.position = projected;
}

// Runs the wheel springs in whole steps and sets the hull on the four corner wheels after each
// one. Returns whether the wheels have come to rest; with no whole step due, or fewer than two
// wheels, the earlier answer stands.
bool SimGroundVehicle::SimulateSuspension(float dt)
{
    const size_t n = wheels.size();
    if (n < 2) return suspensionSettled != 0;
    const size_t half = n / 2;
    const float kS = vehicleFile ? vehicleFile->suspensionStrength : 0.0f;
    // A missing or zero wheel mass counts as 1, since the acceleration below divides by it.
    const float mW = vehicleFile && vehicleFile->wheelMass != 0.0f ? vehicleFile->wheelMass : 1.0f;
    // The springs keep their own 60 Hz clock: the time of this call, plus what
    // earlier calls left short of a whole step, runs whole steps only.
    springCarry += dt > 0.0f ? dt : 0.0f;
    // At 60 steps a second, a frame of 0.025 s runs one step and carries about 0.0083 s over; the
    // next such frame has 0.0333 s and runs two. The small addition keeps a sum that rounding left
    // just short of a whole step from losing that step.
    int32_t steps = static_cast<int32_t>(springCarry / kSpringStep + 1e-3f);
    springCarry = std::max(0.0f, springCarry - static_cast<float>(steps) * kSpringStep);
    size_t settledEvents = 0;
    IVehicleEffects* effects = IVehicleEffects::Installed();
    const size_t corner[4] = {0, half - 1, half, n - 1};
    HvVector3 probes[4];
    float floors[4] = {};
    const bool place = true;
    // At least one pass is made even when no step is due. That pass only probes the floor and
    // places the hull, so the vehicle follows the ground on very short frames too.
    for (int32_t s = 0; s < std::max(steps, 1); ++s) {
        const bool spring = s < steps;
        const HvVector3& v = currentState.velocity;
        const bool moving = std::fabs(v.x) > 1e-6f || std::fabs(v.y) > 1e-6f || std::fabs(v.z) > 1e-6f;
        // The height of the hull's up axis is the cosine of its tilt. It converts a vertical
        // distance to the floor into a length along the spring.
        float c = Rotate(rotation, kUp).z;
        if (c < 0.1f) c = 0.1f; // an upturned hull must not divide by zero
        for (size_t i = 0; i < n; ++i) {
            GroundWheel& w = wheels[i];
            const HvVector3 p = WheelProbe(w);
            float f = p.z;
            const HvFloorTriangle* tri = nullptr;
            FloorHeight(p + HvVector3(0, 0, 1.0f), f, &tri);
            // Only the corner wheels carry the hull, so only their probes are kept. With two
            // wheels a side has one wheel, and the same index fills two corners.
            for (int k = 0; k < 4; ++k)
                if (corner[k] == i) probes[k] = p, floors[k] = f;
            if (!spring) continue;
            const HvVector3 a = Pose().Apply(w.anchorPoint);
            // The length the spring would need for the wheel to touch the floor: anchor 1.5 above
            // the floor, upright hull and radius 0.5 give 1.0.
            float L = (a.z - f) / c - w.radius;
            // A spring that is already shortening is not pulled longer in the same step, and one
            // that is lengthening is not pushed shorter. A deflating tyre is exempt from the first
            // rule so that the hull can sink.
            if (!w.deflating && L > w.length && w.lengthRate > 0.0f) L = w.length;
            if (L < w.length && w.lengthRate < 0.0f) L = w.length;
            // Travel is limited to one radius either way: with a rest length of 0.8 and a radius
            // of 0.5 the length stays between 0.3 and 1.3.
            if (std::fabs(L - w.restLength) > w.radius) L = L > w.restLength ? w.restLength + w.radius
                                                                             : w.restLength - w.radius;
            // Very close to rest the length is set to exactly rest and the rate is damped ten
            // times as hard, which stops a fine tremble.
            if (std::fabs(L - w.restLength) <= 0.002499f) {
                L = w.restLength;
                w.lengthRate *= 0.9f;
            } else {
                w.lengthRate *= 0.99f;
            }
            w.lengthSum += L;
            w.lengthSamples += 1;
            // A moving vehicle is drawn back to the rest length. One that stands takes the running
            // average as its target, so it can settle on uneven ground where the wheels stand at
            // different lengths.
            float r = w.restLength;
            if (!moving) {
                const float avg = w.lengthSum / static_cast<float>(w.lengthSamples);
                const bool isCorner = i == 0 || i == half - 1 || i == half || i == n - 1;
                // The corner wheels hold the hull and must agree with their average more closely
                // than the wheels between them before they count as settled.
                if (std::fabs(avg - L) <= (isCorner ? 0.02f : 0.06f)) {
                    r = avg;
                    // A tyre losing air must not be frozen, so its rate is only damped and it does
                    // not count as settled.
                    if (!w.deflating) {
                        w.lengthRate = 0.0f;
                        ++settledEvents;
                    } else {
                        w.lengthRate *= 0.9f;
                    }
                }
            }
            // Folds the history into a single sample of the same average. This keeps the sum
            // bounded and lets the average follow a new resting place; 1200 steps are 20 seconds.
            if (w.lengthSamples > 1200) {
                w.lengthSum /= static_cast<float>(w.lengthSamples);
                w.lengthSamples = 1;
            }
            float d = L - r;
            if (std::fabs(d) <= 1e-6f) d = 0.0f;
            const float acc = kS * d / mW;
            // A spring longer than its target gains a positive rate, and the next line subtracts
            // the rate, so the length moves back. The 0.15 term takes a small share off each
            // acceleration as damping.
            w.lengthRate += (acc - acc * kSpringStep * 0.15f) * kSpringStep;
            w.length = L - w.lengthRate * kSpringStep;
            // The node hangs below its rest place by what the spring has stretched, measured from
            // the stored rest position so that errors do not add up.
            model.Node(w.node).position = w.nodeRestPosition - HvVector3(0, 0, w.length - w.restLength);
            if (w.dustEffect && effects) {
                effects->MoveDust(w.dustEffect, Pose().Apply(model.Relative(w.node, 0).position) -
                                                    HvVector3(0, 0, w.radius));
                const uint8_t* material = tri && tri->polygon ? tri->polygon->GetMaterial() : nullptr;
                const bool dusty = material && (*material == 7 || *material == 8 || *material == 17);
                // Dust needs both movement and a floor triangle with one of the listed materials;
                // a missing triangle or polygon switches it off.
                if (moving && dusty) effects->SwitchDust(w.dustEffect, true, dustLevel[0], dustLevel[1]);
                else effects->SwitchDust(w.dustEffect, false, 0.0f, 0.0f);
            }
        }
        if (place) {
            HvVector3 corners[4];
            for (int k = 0; k < 4; ++k) {
                const GroundWheel& w = wheels[corner[k]];
                // At rest the corner lies exactly on the floor. When a tyre with a rest height of
                // 0.5 is flat, its radius is 0.35 and the corner moves 0.15 lower, so the hull
                // leans to that wheel.
                corners[k] = HvVector3(probes[k].x, probes[k].y,
                                       floors[k] + (w.length - w.restLength) - (w.restHeight - w.radius));
            }
            PlaceHull(corners);
        }
    }
    if (steps == 0) return suspensionSettled != 0;
    return settledEvents == n;
}

// Places the hull once with the same corner formula as SimulateSuspension, but without touching
// the springs, for a vehicle that has just been put somewhere.
void SimGroundVehicle::SnapToGround()
{
    const size_t n = wheels.size();
    if (n < 2) return;
    const size_t half = n / 2;
    const size_t corner[4] = {0, half - 1, half, n - 1};
    HvVector3 corners[4];
    for (int k = 0; k < 4; ++k) {
        const GroundWheel& w = wheels[corner[k]];
        const HvVector3 p = WheelProbe(w);
        float f = p.z;
        FloorHeight(p + HvVector3(0, 0, 1.0f), f);
        corners[k] = HvVector3(p.x, p.y, f + (w.length - w.restLength) - (w.restHeight - w.radius));
    }
    PlaceHull(corners);
}

void SimGroundVehicle::PlacementHook()
{
    if (isWheeled) SnapToGround();
}

// Sets a tracked hull on the floor under its four contact points, then tilts each track towards
// the ground line that the averaged hull plane does not quite match. Does nothing unless there are
// exactly two tracks.
void SimGroundVehicle::FollowTrackGround(float dt)
{
    if (tracks.size() != 2) return;
    HvVector3 g[4];
    for (size_t t = 0; t < 2; ++t)
        for (size_t k = 0; k < 2; ++k) {
            // The search starts 10 m up. If it finds no floor, FloorHeight has written that raised
            // height into f, which is why f is set back to the vehicle's own height; otherwise the
            // corner would jump upwards.
            const HvVector3 p = Pose().Apply(tracks[t].contactPoints[k]) + HvVector3(0, 0, 10.0f);
            float f = currentState.position.z;
            if (!FloorHeight(p, f)) f = currentState.position.z;
            // Track times two plus contact gives front left, rear left, front right, rear right,
            // provided contactpoint0 is the front one: the order PlaceHull expects.
            g[t * 2 + k] = HvVector3(p.x, p.y, f);
        }
    PlaceHull(g);
    for (size_t t = 0; t < 2; ++t) {
        GroundTrack& tr = tracks[t];
        const HvVector3 u = Unit(Rotate(rotation, tr.contactPoints[1] - tr.contactPoints[0]));
        const HvVector3 v = Unit(g[t * 2 + 1] - g[t * 2]);
        float cosA = u.Dot(v);
        // Rounding can push the dot product just past 1, and acos would then return NaN.
        cosA = cosA > 1.0f ? 1.0f : (cosA < -1.0f ? -1.0f : cosA);
        float angle = std::acos(cosA);
        if (std::fabs(angle) <= 1e-6f) {
            tr.pitch = 0.0f;
            model.Node(tr.node).rotation = HvQuaternion();
            continue;
        }
        // A track tilts at most 5 degrees against the hull, and maxStep lets it change by 10
        // degrees a second, so it reaches full tilt from level in half a second.
        angle = std::min(angle, kPi / 36.0f);
        const bool xy = !(std::fabs(u.x) < 0.5f && std::fabs(u.y) < 0.5f);
        const float cross = xy ? u.x * v.z - u.z * v.x : u.y * v.z - u.z * v.y;
        if (cross < 0.0f) angle = -angle;
        const float maxStep = kPi / 18.0f * dt;
        if (angle > tr.pitch) tr.pitch = std::min(angle, tr.pitch + maxStep);
        else tr.pitch = std::max(angle, tr.pitch - maxStep);
        model.Node(tr.node).rotation = HvQuaternion(kSide, tr.pitch);
    }
}

// Keeps the hull's tilt but renews its direction from headingDir, then works out forward, the
// vector UpdateSpeed drives along. The steering angle is limited to 40 degrees either way.
void SimGroundVehicle::FrameHook()
{
    float steer = WrapTurn(currentState.desiredHeading - currentState.heading);
    steer = std::clamp(steer, -2.0f * kPi / 9.0f, 2.0f * kPi / 9.0f);
    rotation = HvQuaternionFromTwoVectors(kUp, Rotate(rotation, kUp)) *
               HvQuaternionFromTwoVectors(kForward, currentState.headingDir);
    if (!isWheeled) {
        forward = Rotate(rotation, kForward);
        return;
    }
    const size_t n = wheels.size();
    if (n < 2) return;
    const size_t half = n / 2;
    auto at = [&](size_t i) {
        const GroundWheel& w = wheels[i];
        return Pose().Apply(w.restPosition - HvVector3(0, 0, w.length - w.restLength));
    };
    // The direction of travel follows the wheels' actual places: the mean of the rear-to-front
    // directions of both sides. It therefore climbs with a slope.
    forward = (Unit(at(0) - at(half - 1)) + Unit(at(half) - at(n - 1))) * 0.5f;
    // Only the first wheel of each side steers; the others keep their angle.
    wheels[0].steerAngle = steer;
    wheels[half].steerAngle = steer;
}

// Rolling without slip: angle is distance over radius. At 5 m/s with a rest height of 0.5 and a
// frame of 0.02 s the wheels turn 0.2 radians. UpdateFrame skips this while the vehicle is blocked
// or standing.
void SimGroundVehicle::RotateWheels()
{
    if (wheels.empty() || wheels[0].restHeight <= 0.0f) return;
    float spin = Length(currentState.velocity) / wheels[0].restHeight * FrameTime();
    if (currentState.driveBits & 1) spin = -spin;
    for (GroundWheel& w : wheels) {
        // The spin about the axle acts first and the steering after it, so the axle itself turns
        // with the steering. The angle shown is the one before this frame's spin is added.
        model.Node(w.node).rotation = HvQuaternion(kUp, w.steerAngle) * HvQuaternion(kSide, w.spinAngle);
        w.spinAngle += spin;
        // Keeps the angle within one turn. One correction is enough as long as a wheel turns less
        // than once a frame.
        if (w.spinAngle >= 6.283185307178f) w.spinAngle -= 6.283185307178f;
        else if (w.spinAngle < 0.0f) w.spinAngle += 6.283185307178f;
    }
}

void SimGroundVehicle::UpdateAnimation()
{
    SimVehicle::UpdateAnimation();
    UpdateTyres();
}

void SimGroundVehicle::UpdateTyres()
{
    const float now = Now();
    for (GroundWheel& w : wheels) {
        if (!w.destroyed || !w.deflating) continue;
        const float e = now - w.destroyTime;
        if (e > 1.0f) {
            w.radius = 0.7f * w.restPosition.z;
            w.deflating = 0;
        } else {
            w.radius = w.restPosition.z + e * (0.7f * w.restPosition.z - w.restPosition.z);
        }
    }
}

// Rocks the body node on its anchors: changes of speed and heading push it, the anchor springs
// pull it back, and the result is kept in swayRate. It only turns the body node, not the vehicle's
// own rotation.
void SimGroundVehicle::UpdateBodySway()
{
    const float dt = FrameTime();
    if (dt == 0.0f || bodyNode < 0) return;
    const float mB = vehicleFile && vehicleFile->bodyMass != 0.0f ? vehicleFile->bodyMass : 1.0f;
    const float kS = vehicleFile ? vehicleFile->suspensionStrength : 0.0f;
    HvVector3 J;
    bool impulse = false;
    // The driving forces act half a metre above the turning point; that lever turns a push along
    // the ground into a rotation.
    const HvVector3 r = kUp * 0.5f;
    const float r2 = r.LengthSquared();
    if (currentState.speed == referenceState.speed) {
        lurchTime = 0.0f;
    } else {
        HvVector3 e = (currentState.driveBits & 1) ? kForward : kForward * -1.0f;
        // Slowing down tips the body the opposite way from speeding up.
        if (referenceState.speed < currentState.speed) e = e * -1.0f;
        const float diff = std::fabs(currentState.speed - referenceState.speed);
        // The push grows with the difference in speed: a difference of 0.2 gives 10 for wheels and
        // 40 for tracks.
        float k = (isWheeled ? 50.0f : 200.0f) * diff;
        if (!isWheeled) {
            // A tracked vehicle that starts with no drive bits set in referenceState gets one
            // strong jolt and moves to state 1. lurchTime runs from the last frame with equal
            // speeds: at 0.5 s state 1 ends and the push pauses for a frame, and state 2 returns
            // to 0 once the time is at least 0.2 s.
            if (lurchState == 0) {
                if (!(referenceState.driveBits & 3)) k = 2000.0f, lurchState = 1;
            } else if (lurchState == 1) {
                if (lurchTime >= 0.5f) lurchState = 2, k = 0.0f;
            } else if (lurchTime >= 0.2f) {
                lurchState = 0;
            }
        }
        if (k > 0.0f) {
            J = J + r.Cross(e * k) * (1.0f / (mB * r2));
            impulse = true;
        }
        lurchTime += dt;
    }
    if (isWheeled) {
        const float dh = WrapTurn(referenceState.heading - currentState.heading);
        // Heading differences under 1 degree are ignored; beyond that the sideways force is 100
        // per radian.
        if (std::fabs(dh) >= kPi / 180.0f) {
            const HvVector3 force = (dh < 0.0f ? kSide * -1.0f : kSide) * (std::fabs(dh) * 100.0f);
            J = J + r.Cross(force) * (1.0f / (mB * r2));
            impulse = true;
        }
    }
    const VehicleTransform body = model.Relative(bodyNode, 0);
    // Each anchor carries an equal part of the body's mass: 4000 on four anchors is 1000 each.
    const float share = mB / static_cast<float>(anchors.empty() ? 1 : anchors.size());
    for (const SuspensionAnchor& a : anchors) {
        // Stretch of the anchor against its rest distance, with the body turned as it is now. This
        // is where the last frame's sway feeds back as a restoring pull.
        float x = Length(body.Apply(a.bodyPoint) - a.groundPoint) - a.restDistance;
        if (std::fabs(x) <= 1e-6f) x = 0.0f;
        const float lever = a.bodyPoint.x * a.bodyPoint.x + a.bodyPoint.y * a.bodyPoint.y;
        // An anchor straight above or below the turning point has no lever and would divide by
        // zero.
        if (lever <= 0.0f) continue;
        J = J + a.bodyPoint.Cross(kUp * (-kS * x)) * (1.0f / (share * lever));
    }
    swayRate = swayRate + (J - J * (0.1f * dt)) * dt;
    // Free swinging is damped by this extra term; while a push acts it is left out.
    if (!impulse) swayRate = swayRate - swayRate * (0.6f * dt);
    const HvVector3 a = swayRate * dt;
    const float angle = Length(a);
    VehicleModelNode& node = model.Node(bodyNode);
    // A rate of zero has no axis to divide out, so the body returns to its unturned rotation.
    if (angle == 0.0f) node.rotation = HvQuaternion();
    else node.rotation = HvQuaternion(a * (1.0f / angle), angle) * node.rotation;
}

// ---------------------------------------------------------------- movement

void SimGroundVehicle::Run()
{
    if (!IsIntact()) currentState.targetSpeed = 0.0f;
    SimVehicle::Run();
}

// Moves the speed towards its target by the vehicle file's rates and derives the velocity from it.
// The speed itself has no sign; drive bit 0 makes it go forward and bit 1 backward. With neither
// bit the change is zero and the velocity comes out as zero.
void SimGroundVehicle::UpdateSpeed()
{
    SimVehicleState& st = currentState;
    const float dt = FrameTime();
    float s = st.speed;
    const float t = st.targetSpeed;
    const bool rising = std::fabs(t - s) > 1e-6f && t > s;
    const bool falling = std::fabs(t - s) > 1e-6f && t < s;
    float riseRate = vehicleFile ? vehicleFile->acceleration : 0.0f;
    float fallRate = vehicleFile ? vehicleFile->deacceleration : 0.0f;
    // During the recoil jolt of the main gun fixed rates replace the file's, so each vehicle is
    // pushed alike: 10 for the push, 5 for the braking.
    if (joltPhase == 1) riseRate = fallRate = 10.0f;
    else if (joltPhase == 2) riseRate = fallRate = 5.0f;
    float sign = 0.0f, change = 0.0f;
    if (st.driveBits & 1) {
        sign = 1.0f;
        change = rising ? riseRate * dt : (falling ? fallRate * dt : 0.0f);
    } else if (st.driveBits & 2) {
        sign = -1.0f;
        change = dt * (rising ? riseRate : fallRate);
    }
    // Speed 3, target 5, rate 2 and a frame of 0.1 s give 3.2. The min and max stop the speed at
    // the target instead of swinging past it.
    if (rising) s = std::min(s + change, t);
    else if (falling) s = std::max(s - change, t);
    st.ClearVelocity();
    // A wheeled vehicle without a driver fit to act stops at once, without braking. Tracked
    // vehicles do not have this rule.
    if (isWheeled && (!driver || driver->IsDisabled())) {
        st.targetSpeed = st.speed = 0.0f;
        st.velocity = HvVector3{};
        return;
    }
    st.velocity = forward * (sign * s);
    st.speed = s;
    st.acceleration = dt > 0.0f ? forward * (sign * (change / dt)) : HvVector3{};
}

// Half the diagonal of the shape box: 3.5 for a box of 6 by 3 by 2. An empty box gives 0, which
// UpdateFrame takes as a sign not to split the move.
float SimGroundVehicle::BoundingRadius() const
{
    if (localBox.min.x > localBox.max.x) return 0.0f;
    return Length(localBox.max - localBox.min) * 0.5f;
}

// One frame of movement. The new position is worked out first and then reached in pieces shorter
// than the bounding radius, each with its own collision test, ground contact and room change, so
// that a fast vehicle or a long frame does not jump over walls or room borders.
void SimGroundVehicle::UpdateFrame()
{
    const float now = Now();
    const float dt = FrameTime();
    SimVehicleState& st = currentState;
    const HvVector3 p0 = st.position;
    HvSimRoom* const roomBefore = room;
    // When an update is overdue the last received motion is taken over, once: velocityCleared
    // keeps this from being repeated in the frames that follow.
    if (now >= SimVehicle::nextUpdateTime && velocityCleared == 0) {
        velocityCleared = 1;
        st.ClearVelocity();
        st.velocity = receivedState.velocity;
        st.speed = Length(st.velocity);
        st.headingDir = receivedState.headingDir;
        st.desiredHeading = receivedState.desiredHeading;
        st.heading = receivedState.heading;
    }
    const float e = now - joltStartTime;
    const bool owned = OwnedHere();
    // Sets exactly one of the two drive bits and leaves the other bits alone.
    auto drive = [&](bool backwards) { st.driveBits = static_cast<uint8_t>((st.driveBits & ~3u) | (backwards ? 2u : 1u)); };
    // Recoil of the main gun. For 0.3 s the vehicle is driven away from the shot at a target speed
    // of 5, backwards if the gun points ahead; then for 0.6 s it brakes to zero with the opposite
    // drive bit. Both phases count from joltStartTime, which is why it is set again between them.
    if (joltPhase == 1) {
        if (e < 0.3f) {
            st.targetSpeed = 5.0f;
            drive(joltReverse == 0);
        } else {
            if (owned) drive(joltReverse != 0);
            joltPhase = 2;
            joltStartTime = now;
        }
    } else if (joltPhase == 2) {
        if (e < 0.6f) {
            st.targetSpeed = 0.0f;
            drive(joltReverse != 0);
        } else {
            if (owned) {
                st.targetSpeed = 0.0f;
                st.driveBits = static_cast<uint8_t>(st.driveBits & ~3u);
            }
            joltPhase = 0;
        }
    }
    if (owned) UpdateSpeed();
    st.Advance(now, receivedState.heading);
    const HvVector3 p1 = st.position;

    const float r = BoundingRadius();
    const float dx = p1.x - p0.x, dy = p1.y - p0.y;
    const float total = std::sqrt(dx * dx + dy * dy);
    auto ground = [&](float pieceTime) {
        if (isWheeled) suspensionSettled = SimulateSuspension(pieceTime) ? 1 : 0;
        else FollowTrackGround(pieceTime);
    };
    // Gives a piece the share of the frame that matches its share of the way: 2 m of an 8 m move
    // gets a quarter of dt.
    auto timeOf = [&](float length) { return total > 0.0f ? dt * std::min(1.0f, length / total) : dt; };
    HvVector3 q = p0;
    bool collided = false;
    int32_t pieces = 0;
    float spent = 0.0f;
    bool cut = false;
    // A zero radius (a model without a box) moves in the one final piece.
    while (r > 0.0f) {
        const float hx = p1.x - q.x, hy = p1.y - q.y;
        // The rest is short enough for the final piece below. With a radius of 3.5 an 8 m move
        // takes two pieces of 3.325 m and a final one of 1.35 m.
        if (hx * hx + hy * hy <= r * r) break;
        if (pieces == kMaxSubSteps) {
            cut = true;
            break;
        }
        ++pieces;
        const HvVector3 dir = Unit(p1 - q);
        HvVector3 next = q + dir * (r * 0.95f);
        st.position = next;
        statusFlagB = MoveWithCollision(q, st.position) ? 1 : 0;
        if (statusFlagB) {
            // A blocked piece is taken back to its start and ends the frame's movement.
            collided = true;
            st.position = q;
        }
        const float horiz = std::sqrt((st.position.x - q.x) * (st.position.x - q.x) +
                                      (st.position.y - q.y) * (st.position.y - q.y));
        // After a collision the springs receive all the time that is left, since no further piece
        // will follow.
        const float pt = collided ? dt - spent : timeOf(horiz > 0.0f ? horiz : r * 0.95f);
        spent += pt;
        ground(pt);
        FollowTransition(q, st.position);
        // Read back after the ground contact, because PlaceHull may have shifted the position; the
        // next piece must start from where the vehicle really is.
        q = st.position;
        if (collided) break;
    }
    // Too many pieces: the vehicle stays where it got to and the rest of the move is dropped,
    // which bounds the cost of a frame.
    if (cut) {
        LogLine(std::string("SimGroundVehicle: ") + name.CStr() + ": move cut after " +
                std::to_string(kMaxSubSteps) + " steps\n");
        st.position = q;
    } else if (!collided) {
        st.position = p1;
        ++pieces;
        statusFlagB = MoveWithCollision(q, st.position) ? 1 : 0;
        if (statusFlagB) st.position = q;
        // The final piece gets what remains of dt, so the pieces together use the frame's time
        // once. The max guards against a slightly negative rest from rounding.
        ground(std::max(0.0f, dt - spent));
        FollowTransition(q, st.position);
    }
    lastSubSteps = pieces;
    // Lights and passengers follow once a frame, when the move changed rooms
    // (however many transitions it crossed).
    if (room != roomBefore) UpdateAttachedRooms();
    const HvVector3& v = st.velocity;
    const bool moving = std::fabs(v.x) > 1e-6f || std::fabs(v.y) > 1e-6f || std::fabs(v.z) > 1e-6f;
    if (isWheeled) {
        UpdateWheeledEngineSound();
        if (moving && statusFlagB == 0) RotateWheels();
    } else {
        UpdateTrackEffects();
    }
    UpdateBodySway();
    SimVehicle::UpdateFrame();
    UpdateWorldData();
    // The owner's result becomes its own received state, so the next Advance continues from this
    // heading.
    if (owned) receivedState.CopyFrom(st);
}

// Returns whether the step is blocked. A wall also sets to back to from; another vehicle only
// gives the return value, so the caller has to put the position back itself. With no floor level
// to be found nothing is tested.
bool SimGroundVehicle::MoveWithCollision(const HvVector3& from, HvVector3& to)
{
    const bool still = std::fabs(to.x - from.x) <= 1e-6f && std::fabs(to.y - from.y) <= 1e-6f &&
                       std::fabs(to.z - from.z) <= 1e-6f;
    bool hit = false;
    if (!still) {
        if (!level && room) level = room->FindFloorLevel(to + HvVector3(0, 0, 1.0f));
        if (!level) return false;
        // The box is turned by the heading only and stays upright, whatever the slope.
        const HvQuaternion turn = HvQuaternionFromTwoVectors(kForward, currentState.headingDir);
        bool foliage = false;
        // The box stands on the floor; its walls are tested from a little
        // above the ground so that the floor under a slope does not count.
        const HvVector2 lo(localBox.min.x, localBox.min.y), hi(localBox.max.x, localBox.max.y);
        const float height = localBox.max.z - localBox.min.z;
        if (level->RectangleOverlaps(to + HvVector3(0, 0, 0.3f), turn, lo, hi, height, foliage, false, true)) {
            to = from;
            hit = true;
        }
    }
    // The objects are tested first in this expression so that people are still run over in a step
    // that a wall stops.
    return CollideWithObjects(from, to) || hit;
}

// Goes through the other objects of the room. People never block: those inside the box, widened by
// their radius, are passed to RunOver, which makes the exact tests. Vehicles block only as
// described below.
bool SimGroundVehicle::CollideWithObjects(const HvVector3& from, const HvVector3& to)
{
    (void)from;
    if (!room) return false;
    bool blocked = false;
    const HvQuaternion inv = Inverse(HvQuaternionFromTwoVectors(kForward, currentState.headingDir));
    for (HvSimController* c : room->controllers) {
        OrlSimController* other = dynamic_cast<OrlSimController*>(c);
        if (!other || other == this || other->collisionKind == kShapeNone) continue;
        if (other->IsHuman()) {
            const HvVector3 h = Rotate(inv, PositionOf(*other) - to);
            const float rr = other->collisionRadius;
            if (h.x >= localBox.min.x - rr && h.x <= localBox.max.x + rr && h.y >= localBox.min.y - rr &&
                h.y <= localBox.max.y + rr)
                RunOver(other);
        } else if (other->IsVehicle()) {
            SimVehicle* v = dynamic_cast<SimVehicle*>(other);
            if (!v) continue;
            // The two boxes at the step's end, each turned to its heading.
            const HvQuaternion mine = HvQuaternionFromTwoVectors(kForward, currentState.headingDir);
            const HvQuaternion theirs = HvQuaternionFromTwoVectors(kForward, v->currentState.headingDir);
            if (!localBox.OverlapsOriented(mine, to, v->localBox, theirs, v->currentState.position)) continue;
            const HvVector3 d = v->currentState.position - to;
            const HvVector3 dir = Unit(HvVector3(d.x, d.y, 0));
            // An overlapping vehicle stops the move only if it lies within 45 degrees of the
            // heading; one beside or behind does not.
            if (dir.Dot(currentState.headingDir) >= std::cos(kPi / 4.0f)) blocked = true;
        }
    }
    return blocked;
}

// Posts a hit report for a person at the leading edge of the moving vehicle. Only the owner does
// this, so that one contact is not reported by several machines. It changes nothing on the person
// directly.
void SimGroundVehicle::RunOver(OrlSimController* human)
{
    if (!OwnedHere() || !human || human->IsDisabled()) return;
    const HvVector3 at = PositionOf(*human);
    const HvVector3 h = Rotate(Inverse(rotation), at + human->centreOffset - currentState.position);
    // Half the width including the person: a box 3 m wide and a radius of 0.3 give 1.65 to either
    // side.
    const float w = ((localBox.max.y - localBox.min.y) + human->collisionRadius) * 0.5f;
    if (!(h.z <= localBox.max.z && localBox.min.z <= h.z + human->collisionHeight)) return;
    if (h.y < -w || h.y > w) return;
    // Half the length plus the person's radius is where the leading edge touches. For a 6 m box
    // and a radius of 0.3 that is 3.3, and people between 3.1 and 3.5 ahead count; in reverse the
    // same band lies behind. Someone under the middle of the hull is not hit.
    const float L = (localBox.max.x - localBox.min.x) * 0.5f + human->collisionRadius;
    if (currentState.driveBits & 1) {
        if (h.x < L - 0.2f || h.x > L + 0.2f) return;
    } else if (currentState.driveBits & 2) {
        if (h.x < -L - 0.2f || h.x > -L + 0.2f) return;
    } else {
        return;
    }
    if (currentState.speed < (isWheeled ? kRunOverSpeedWheeled : kRunOverSpeedTracked)) return;
    auto* soldier = dynamic_cast<SimHuman*>(human);
    // An installed gate decides alone, for whatever is hit; without one only a SimHuman is asked.
    if (g_damageGate ? !g_damageGate(human) : (soldier && !soldier->PassesDamageGate())) return;
    HvVector3 towards = currentState.position - at;
    towards.z = 0.0f;
    towards = Unit(towards);
    HvGameMessage* m = HvGameMessage::Create(kMsgHitReport);
    m->AddParam(HvLong::Create(human->GetObjectId()));
    m->AddParam(HvUChar::Create(3));
    m->AddParam(HvUChar::Create(0x11));
    m->AddParam(HvFloat3::Create(at));
    m->AddParam(HvFloat3::Create(towards));
    m->AddParam(HvInt::Create(soldier ? soldier->PickDeathMotion(3) : 0));
    // Posted by the owner, wherever it runs: a role-gated post would leave the
    // vehicles that clients own unable to run anyone over.
    Send(m, 1);
}

// ---------------------------------------------------------------- hits

bool SimGroundVehicle::WheelOut(int32_t i, uint16_t flags) const
{
    if (i < 0 || i >= static_cast<int32_t>(wheels.size())) return false;
    return wheels[static_cast<size_t>(i)].destroyed || (flags & (kWheelBase << i)) != 0;
}

// Judges a bullet and posts the outcome as flags. Hit points and the material count are lowered
// right here, but tyres, lights and destruction wait for the message and ApplyHitResult.
void SimGroundVehicle::BulletHit(OrlSimController*, uint16_t gunId, uint32_t hitInfo, float distance,
                                 const HvVector3& hitPoint, const HvVector3& surfaceVector,
                                 const HvVector3& shotOrigin, const HvVector3& shotDirection, float& power)
{
    const int32_t part = HitNode(hitInfo);
    uint16_t flags = kBullet;
    OrlDataMgr* data = OrlDataMgr::Existing();
    const GunFile* gun = data ? data->GetGun(static_cast<int64_t>(gunId)) : nullptr;
    float damage = 0.0f;
    if (gun) {
        // The bullet's speed falls off with distance by a quadratic: coefficients 900, -0.5 and 0
        // give 850 at 100 m. The damage is a second quadratic in that speed, scaled by the power
        // left in the shot.
        const float v = gun->velocityCoefficients[0] + gun->velocityCoefficients[1] * distance +
                        gun->velocityCoefficients[2] * distance * distance;
        damage = (gun->killCoefficients[0] * v + gun->killCoefficients[1] * v * v) * power;
    }
    // The caller's value is cleared: the vehicle uses up the shot. It must come after the damage
    // is worked out.
    power = 0.0f;
    // Every damaging hit on material 14 is counted, even on a vehicle whose resistance is too high
    // for the block below. The tenth one destroys it.
    if (damage > 0.0f && ((hitInfo >> 8) & 255u) == 14u) {
        ++materialHitCount;
        if (materialHitCount >= 10) flags = kBullet | kDestroyed | kArmourBreak;
    }
    if (damageResistance < 1000.0f) {
        if (damage <= 0.0f) return;
        // The chance grows as damage exceeds resistance: resistance 30 against damage 40 gives
        // 0.25. Damage below the resistance gives a negative chance, so a roll of zero or more
        // fails.
        const float chance = 1.0f - damageResistance / damage;
        const float roll = g_HvRandom.NextFloat();
        if (roll <= chance) {
            hitPoints -= 1.0f;
            if (hitPoints <= 0.0f) flags |= kDestroyed;
            // The engine is at risk only when the damage is at least about 3.3 times the
            // resistance, which is what a chance of 0.7 means.
            if (hasEngineBlock && chance >= 0.7f && bodyNode >= 0) {
                // The shot against the engine box at the body's world pose.
                const VehicleTransform body = model.World(bodyNode);
                const HvQuaternion toBody = Inverse(rotation * body.rotation);
                const HvVector3 worldBody = Pose().Apply(body.position);
                const HvVector3 o = Rotate(toBody, shotOrigin - worldBody), d = Rotate(toBody, shotDirection);
                float t0 = -1e30f, t1 = 1e30f;
                bool miss = false;
                const float om[3] = {o.x, o.y, o.z}, dm[3] = {d.x, d.y, d.z};
                const float lo[3] = {engineBox.min.x, engineBox.min.y, engineBox.min.z};
                const float hi[3] = {engineBox.max.x, engineBox.max.y, engineBox.max.z};
                // The box is bounded by three pairs of planes. The shot is inside all of them
                // between t0, the latest entry, and t1, the earliest exit; if the entry lies after
                // the exit it misses.
                for (int k = 0; k < 3 && !miss; ++k) {
                    // A shot parallel to a pair of planes never crosses them, so it must already
                    // lie between them. This also avoids dividing by nearly zero.
                    if (std::fabs(dm[k]) < 1e-9f) {
                        miss = om[k] < lo[k] || om[k] > hi[k];
                        continue;
                    }
                    float a = (lo[k] - om[k]) / dm[k], b = (hi[k] - om[k]) / dm[k];
                    if (a > b) std::swap(a, b);
                    t0 = std::max(t0, a), t1 = std::min(t1, b);
                    miss = t0 > t1;
                }
                if (!miss && t0 > 0.0f) {
                    // Rotation keeps lengths, so t0 from the body's frame can be used with the
                    // shot's world direction. The entry must lie within 2 m of the hit point,
                    // otherwise the engine is too far behind the place that was struck.
                    const HvVector3 entry = shotOrigin + shotDirection * t0;
                    if (entry.DistanceSquared(hitPoint) <= 4.0f) {
                        if (chance > 0.97f) engineHitPoints = 0.0f;
                        else engineHitPoints -= 1.0f;
                        if (engineHitPoints <= 0.0f) flags |= kEngineOut;
                    }
                }
            }
        }
        // A struck wheel is flagged whatever the roll above gave; any damage above zero is enough.
        // Tracks use the same bits, 0 for the left and 1 for the right.
        for (size_t i = 0; i < wheels.size(); ++i)
            if (!wheels[i].destroyed && wheels[i].node == part) {
                flags |= static_cast<uint16_t>(kWheelBase << i);
                break;
            }
        for (size_t i = 0; i < tracks.size(); ++i)
            if (tracks[i].node == part) {
                flags |= static_cast<uint16_t>(kWheelBase << i);
                break;
            }
    }
    if (IsIntact()) {
        if (flags & kEngineOut) flags |= kDestroyed;
        const int32_t n = static_cast<int32_t>(wheels.size());
        // Losing the first wheel of both sides puts the vehicle out of action, whether lost now or
        // earlier.
        if (n > 0 && WheelOut(0, flags) && WheelOut(n / 2, flags)) flags |= kDestroyed;
    }
    SendHitResult(hitInfo, flags, hitPoint, surfaceVector);
}

// The order and types of the five parameters make up the message: object id, hit word, flags,
// point, vector.
void SimGroundVehicle::SendHitResult(uint32_t hitInfo, uint16_t flags, const HvVector3& point,
                                     const HvVector3& vector)
{
    HvGameMessage* m = HvGameMessage::Create(kMsgHitResult);
    m->AddParam(HvLong::Create(objectId));
    m->AddParam(HvULong::Create(hitInfo));
    m->AddParam(HvUShort::Create(flags));
    m->AddParam(HvFloat3::Create(point));
    m->AddParam(HvFloat3::Create(vector));
    Send(m, 1, true);
}

void SimGroundVehicle::ApplyRayHit(OrlSimController* shooter, uint16_t gunId, uint32_t hitCode, float distance,
                                   const HvVector3& point, const HvVector3& normal, const HvVector3& start,
                                   const HvVector3& direction, float& power)
{
    BulletHit(shooter, gunId, hitCode, distance, point, normal, start, direction, power);
}

// ---------------------------------------------------------------- blasts

namespace {

constexpr uint32_t kBlastRayFlags = 0xb6;
// The crew member's bone the fatal direct hit measures from: mid-spine.
constexpr int32_t kCrewBone = 3;
// Compared with a squared distance, so it stands for a reach of 2 m.
constexpr float kCrewReachSquared = 4.0f;

// One result object is shared by all blast rays and emptied on each call. A result must be read
// before the next call, as the same object is handed out again.
HvRayHit& BlastRay()
{
    static HvRayHit hit;
    hit.records.SetSizeNoCopy(0);
    hit.Clear();
    return hit;
}

} // namespace

// Applies one explosion: crew near a heavy direct hit, hit points, wheels in sight of the blast,
// then the result message. Explosions that only stun are ignored.
void SimGroundVehicle::BlastHit(OrlSimController* shooter, const ExplosionData* explosion, uint32_t hitInfo,
                                bool direct, bool directional, bool inFront, bool inZone,
                                const OrlBlastVolume* zonePlanes, float distance, const HvVector3& centre,
                                const HvVector3& towardsCentre, bool)
{
    if (!explosion || explosion->isStunOnly) return;
    const bool wasDestroyed = !IsIntact();
    uint16_t flags = kBlast;
    // A direct hit by explosion type 2, or by another vehicle, takes all hit points at once. Crew
    // whose spine is within 2 m of the centre are struck as well, through each of their target
    // points.
    if (direct && (explosion->visualExplosionType == 2 || (shooter && shooter->IsVehicle()))) {
        hitPoints = 0.0f;
        for (VehicleSeat& seat : seats) {
            auto* crew = dynamic_cast<SimHuman*>(seat.occupant);
            if (!crew || crew->IsDestroyed()) continue;
            HvVector3 spine;
            crew->GetBoneWorldPosition(spine, kCrewBone);
            if (spine.DistanceSquared(centre) > kCrewReachSquared) continue;
            const uint32_t n = crew->GetTargetPointCount();
            for (uint32_t j = 0; j < n; ++j) {
                HvVector3 p;
                crew->GetTargetPoint(&p, static_cast<int32_t>(j));
                const HvVector3 toCentre = centre - p;
                const float dj = Length(toCentre);
                // A target point exactly at the centre has no direction, so straight up is used.
                const HvVector3 dir = dj > 0.0f ? toCentre * (1.0f / dj) : HvVector3(0.0f, 0.0f, 1.0f);
                const uint32_t bone = crew->GetTargetPointBone(static_cast<int32_t>(j)) & 255u;
                crew->BlastHit(shooter, explosion, bone, false, false, true, true, nullptr, dj, centre, dir, j == 0);
                crew->lastInstigatorId = lastInstigatorId + 1;
            }
        }
    }
    if (damageResistance < 1000.0f) {
        const CombatCoefficientSet& c = explosion->sets[SimHumanCombat::BlastCoefficientSet(directional, inFront, inZone)];
        const float v = c.v0 + c.v1 * distance + c.v2 * distance * distance;
        const float q = c.k1 * v + c.k2 * v * v;
        if (q <= 0.0f) return;
        // A blast that beats the resistance takes 30 points. The chance works as for bullets.
        if (g_HvRandom.NextFloat() <= 1.0f - damageResistance / q) hitPoints -= 30.0f;
    }
    HvSimRoom* shooterRoom = shooter ? shooter->room : nullptr;
    // A wheel is lost if a ray from the blast centre meets that very wheel first, so a wheel
    // hidden behind the hull or a wall survives. Without a shooter there is no room to cast in and
    // no wheel is tested.
    for (size_t i = 0; shooterRoom && i < wheels.size(); ++i) {
        const GroundWheel& w = wheels[i];
        if (w.destroyed || w.node < 0) continue;
        const HvVector3 at = Pose().Apply(model.World(w.node).position);
        bool behind = false;
        // With zone planes given, a wheel behind any one of them lies outside the blast and is
        // passed over.
        for (int k = 0; zonePlanes && k < 4; ++k)
            if (zonePlanes->planes[k].SignedDistance(at) < 0.0f) behind = true;
        if (behind) continue;
        const HvVector3 toWheel = at - centre;
        const float length = Length(toWheel);
        if (!(length > 0.0f)) continue;
        HvRayHit& hit = BlastRay();
        if (shooterRoom->RayCast(HvRay(centre, toWheel * (1.0f / length)), &hit, length, shooter, kBlastRayFlags, 1,
                                 0) &&
            hit.object == this && HitNode(hit.hitCode) == w.node)
            flags |= static_cast<uint16_t>(kWheelBase << i);
    }
    if (hitPoints <= 0.0f) flags |= kDestroyed;
    const int32_t n = static_cast<int32_t>(wheels.size());
    if (IsIntact() && n > 0 && WheelOut(0, flags) && WheelOut(n / 2, flags)) flags |= kDestroyed;
    if (direct) flags |= kDirect;
    // Puts the explosion's type into bits 16 to 23, where ApplyHitResult reads it to choose the
    // effect it shows.
    hitInfo |= (static_cast<uint32_t>(explosion->visualExplosionType) & 255u) << 16;
    SendHitResult(hitInfo, flags, centre, towardsCentre);
    // The shooter's team is told only when this blast made the difference: the vehicle was intact
    // before and is now destroyed or flagged so, and the shooter is a person.
    if (wasDestroyed || !((flags & kDestroyed) || !IsIntact()) || !shooter || !shooter->IsHuman()) return;
    lastAttackerId = shooter->GetObjectId();
    if (auto* soldier = dynamic_cast<SimHuman*>(shooter))
        if (ISimHumanTeams* teams = ISimHumanTeams::Installed())
            teams->NotifyVehicleDestroyed(soldier->companyIndex, soldier->platoonIndex, soldier->teamIndex,
                                          soldier->memberIndex, objectId);
}

// Undoes the vehicle's position and rotation, so the result can be compared with localBox.
HvVector3 SimGroundVehicle::ToLocal(const HvVector3& p) const
{
    return Rotate(Inverse(rotation), p - currentState.position);
}

// Sums the squared distance by which the centre lies outside the box on each axis. For a box
// reaching to x = 3 and a centre at x = 5 that is 4, so a radius of 2.5 (6.25) touches. A centre
// inside gives 0; a radius of zero never touches.
bool SimGroundVehicle::SphereTouchesShape(const HvVector3& local, float radius) const
{
    if (!(radius > 0.0f)) return false;
    const float c[3] = {local.x, local.y, local.z};
    const float lo[3] = {localBox.min.x, localBox.min.y, localBox.min.z};
    const float hi[3] = {localBox.max.x, localBox.max.y, localBox.max.z};
    float d2 = 0.0f;
    for (int k = 0; k < 3; ++k) {
        const float e = c[k] < lo[k] ? lo[k] - c[k] : (c[k] > hi[k] ? c[k] - hi[k] : 0.0f);
        d2 += e * e;
    }
    return d2 <= radius * radius;
}

// Takes the first target point, in index order, that the blast can reach, and returns its distance
// and the direction back to the blast. A direct hit accepts point 0 without a ray. Without a room
// nothing but a direct hit can succeed.
bool SimGroundVehicle::FirstReachedPoint(bool direct, HvSimRoom* blastRoom, const HvVector3& blastPoint,
                                         float& distance, HvVector3& towardsCentre)
{
    const uint32_t n = GetTargetPointCount();
    for (uint32_t i = 0; i < n; ++i) {
        HvVector3 p;
        GetTargetPoint(&p, static_cast<int32_t>(i));
        const HvVector3 to = p - blastPoint;
        const float d = Length(to);
        const HvVector3 u = d > 0.0f ? to * (1.0f / d) : HvVector3(0.0f, 0.0f, 1.0f);
        bool reached = direct;
        if (!reached && blastRoom) {
            HvRayHit& hit = BlastRay();
            // Reached when the ray finds nothing on the way, or when the point coincides with the
            // blast and there is no direction to cast.
            reached = !(d > 0.0f) || !blastRoom->RayCast(HvRay(blastPoint, u), &hit, d, this, kBlastRayFlags, 1, 0) ||
                      !(hit.object || hit.polygon);
        }
        if (!reached) continue;
        distance = d;
        towardsCentre = HvVector3(-u.x, -u.y, -u.z);
        return true;
    }
    return false;
}

// A blast in all directions: skipped if its radius does not touch the box or no target point is
// reached. The event number is stored after BlastHit, which still uses the previous one for the
// crew.
void SimGroundVehicle::ApplyBlast(OrlSimController* shooter, bool direct, HvSimRoom* blastRoom,
                                  const HvVector3& blastPoint, const OrlBlastProfile* profile, int32_t eventNumber)
{
    const ExplosionData* explosion = profile ? profile->explosion : nullptr;
    if (!explosion) return;
    if (!direct && !SphereTouchesShape(ToLocal(blastPoint), explosion->blastRadius)) return;
    float d = 0.0f;
    HvVector3 back;
    if (!FirstReachedPoint(direct, blastRoom, blastPoint, d, back)) return;
    BlastHit(shooter, explosion, 0, direct, false, true, true, nullptr, d, blastPoint, back, true);
    lastInstigatorId = eventNumber;
}

// A blast with a front and a back, told apart by the side of the facing plane on which the
// vehicle's position lies. Each side has its own radius and zone.
void SimGroundVehicle::ApplyDirectedBlast(OrlSimController* shooter, bool direct, HvSimRoom* blastRoom,
                                          const HvVector3& blastPoint, void*, const HvPlane& facing,
                                          const OrlBlastVolume& frontZone, const OrlBlastVolume& backZone,
                                          const OrlBlastProfile* profile, int32_t eventNumber)
{
    const ExplosionData* explosion = profile ? profile->explosion : nullptr;
    if (!explosion) return;
    const bool front = facing.SignedDistance(currentState.position) >= 0.0f;
    const float radius = front ? explosion->blastRadius : explosion->backBlastRadius;
    if (!direct && !SphereTouchesShape(ToLocal(blastPoint), radius)) return;
    // In the zone when, for each of its four planes, some corner of the turned
    // shape box lies on its front.
    const OrlBlastVolume& zone = front ? frontZone : backZone;
    bool inZone = true;
    for (const HvPlane& plane : zone.planes) {
        bool any = false;
        for (int corner = 0; corner < 8 && !any; ++corner) {
            // The three bits of the number choose min or max on each axis: corner 5 takes the
            // largest x, the smallest y and the largest z.
            const HvVector3 local((corner & 1) ? localBox.max.x : localBox.min.x,
                                  (corner & 2) ? localBox.max.y : localBox.min.y,
                                  (corner & 4) ? localBox.max.z : localBox.min.z);
            any = plane.SignedDistance(Rotate(rotation, local) + currentState.position) >= 0.0f;
        }
        if (!any) inZone = false;
    }
    float d = 0.0f;
    HvVector3 back;
    if (!FirstReachedPoint(direct, blastRoom, blastPoint, d, back)) return;
    // The zone's planes are passed on only when the box is in the zone; BlastHit then uses them to
    // sort out wheels, while null lets it test every wheel.
    BlastHit(shooter, explosion, 0, direct, true, front, inZone, inZone ? &zone : nullptr, d, blastPoint, back, true);
    lastInstigatorId = eventNumber;
}

// Starts the deflation that UpdateTyres carries on from destroyTime. The suspension is marked
// unsettled because the hull is about to sink.
void SimGroundVehicle::BlowTyre(int32_t i)
{
    if (i < 0 || i >= static_cast<int32_t>(wheels.size())) return;
    GroundWheel& w = wheels[static_cast<size_t>(i)];
    w.destroyed = 1;
    w.deflating = 1;
    w.destroyTime = Now();
    if (IVehicleSounds* sounds = IVehicleSounds::Installed())
        sounds->PlayAtAfter("e_tire.wav", Pose().Apply(w.restPosition), GetRoomId(), 0.0f);
    suspensionSettled = 0;
}

// Carries out a hit result message. Bullet hits act on the struck node, blasts on whatever wheels
// the flags name. Destruction comes last and happens once, since it requires the vehicle to be
// still intact.
void SimGroundVehicle::ApplyHitResult(uint32_t hitInfo, uint16_t flags, const HvVector3& position,
                                      const HvVector3& direction)
{
    if (isWheeled) statusFlagA = 1;
    IVehicleSounds* sounds = IVehicleSounds::Installed();
    IVehicleEffects* effects = IVehicleEffects::Installed();
    if (flags & kBullet) {
        const int32_t hitNode = HitNode(hitInfo);
        auto light = std::find(lights.begin(), lights.end(), hitNode);
        // A shot-out headlight is hidden and leaves the list, so a second hit on the node does
        // nothing more here and FirstRunHook does not light it again.
        if (hitNode > 0 && light != lights.end()) {
            if (effects) effects->StopLightEffect(this, hitNode);
            model.Node(hitNode).displayState = 3;
            lights.erase(light);
            if (sounds) sounds->PlayAtAfter("a_smglass1.wav", position, GetRoomId(), 0.5f);
        }
        // Tested before engineDestroyed is set, so the engine's effects start only on the first
        // such hit.
        if ((flags & kEngineOut) && engineDestroyed == 0 && effects)
            effects->StartNodeEffects(this, 0, "[eb]", GetRoomId());
        if (flags & kEngineOut) engineDestroyed = 1;
        bool onGear = false;
        for (size_t i = 0; i < wheels.size(); ++i)
            if (wheels[i].node == hitNode) {
                onGear = true;
                if (!wheels[i].destroyed && (flags & (kWheelBase << i))) BlowTyre(static_cast<int32_t>(i));
            }
        for (const GroundTrack& t : tracks)
            if (t.node == hitNode) onGear = true;
        // Hits on the hull, not on a wheel or track, send a further message. Its last value packs
        // the material byte of the hit word above the low byte of the room number.
        if (!onGear) {
            HvGameMessage* m = HvGameMessage::Create(387);
            m->AddParam(HvFloat3::Create(position));
            m->AddParam(HvFloat3::Create(direction));
            m->AddParam(HvUShort::Create(static_cast<uint16_t>((((hitInfo >> 8) & 255u) << 8) |
                                                               (static_cast<uint32_t>(GetRoomNumber()) & 255u))));
            Send(m, 0);
        }
    } else {
        if (flags & kEngineOut) engineDestroyed = 1;
        for (size_t i = 0; i < wheels.size(); ++i)
            if (!wheels[i].destroyed && (flags & (kWheelBase << i))) BlowTyre(static_cast<int32_t>(i));
        // For a direct hit the effect is moved 0.2 m along the given direction, which BlastHit
        // sets to point back towards the blast.
        const HvVector3 at = (flags & kDirect) ? position + direction * 0.2f : position;
        if (effects) effects->StartEffect(static_cast<int32_t>((hitInfo >> 16) & 255u), at, direction, GetRoomId(), 1.0f);
    }
    if ((flags & kDestroyed) && !isWheeled && sounds) sounds->PlayAtAfter("a_exmetal.wav", position, GetRoomId(), 0.5f);
    if (IsIntact() && (flags & kDestroyed)) {
        currentState.MarkDestroyed();
        PerformDestruction(flags, position);
    }
}

// Shuts down what still runs: idle sound, a burst, firing effects, movement. Called after the
// state has been marked destroyed. The sounds of a tracked vehicle are spread over about two
// seconds by their delays.
void SimGroundVehicle::PerformDestruction(uint16_t flags, const HvVector3& position)
{
    SetIdleFrequency(0);
    const int32_t roomId = GetRoomId();
    if (!isWheeled)
        if (IVehicleSounds* sounds = IVehicleSounds::Installed()) {
            sounds->PlayLoopingFor("qx_knock.wav", position, roomId, 2.0f, 4.0f);
            sounds->PlayAtAfter("qx_scream.wav", position, roomId, g_HvRandom.RangeFloat(1.25f, 1.75f));
            sounds->PlayAtAfter("tm1_killed_self5.wav", position, roomId, g_HvRandom.RangeFloat(1.75f, 2.0f));
            sounds->PlayAtAfter("tm2_killed_self5.wav", position, roomId, g_HvRandom.RangeFloat(1.9f, 2.25f));
        }
    if ((currentState.weaponBits & 1) && trigger_ == Trigger::Burst) EndBurst();
    // On machines that do not own the vehicle the firing flag is cleared here, along with the
    // effects it keeps going.
    if (!OwnedHere() && currentState.firing) {
        currentState.firing = 0;
        StopFiringEffects();
    }
    currentState.targetSpeed = 0.0f;
    // Only blasts and broken armour show the wreck animation, whose name is the model's base name
    // followed by d0.anm. A vehicle lost to its engine or wheels by bullets keeps its look.
    if ((flags & (kArmourBreak | kBlast)) && vehicleFile) {
        HvFileName modelFile;
        modelFile.SetFileName(vehicleFile->modelName);
        PlayAnimation(modelFile.GetBaseName() + "d0.anm");
        if (IVehicleEffects* effects = IVehicleEffects::Installed()) effects->StartNodeEffects(this, 0, "[d0]", roomId);
    }
}

// Ignored for a vehicle already destroyed. Passing kBlast makes PerformDestruction show the wreck.
void SimGroundVehicle::OnDestroyMessage(HvGameMessage*)
{
    if (!IsIntact()) return;
    currentState.MarkDestroyed();
    PerformDestruction(kBlast, currentState.position);
}

// ---------------------------------------------------------------- firing

void SimGroundVehicle::FireRound(int32_t i, uint32_t)
{
    // The upper limit matters because the equipment is indexed by a signed 8-bit number, into
    // which a larger index would not fit.
    if (i < 0 || i > 127 || !equipment.GetItem(static_cast<int8_t>(i))) return;
    OrlSimulationMgr* sim = OrlSimulationMgr::Existing();
    if (equipment.IsFirearmAt(static_cast<int8_t>(i))) {
        // Only a tracer is drawn, along the weapon's aim.
        if (!IsTracerRound(i)) return;
        const HvVector3 muzzle = GetWeaponEffectPosition(i);
        if (sim) sim->TraceShot(RoomOfPoint(muzzle, 2.0f), muzzle, GetWeaponDirection(i), this);
        return;
    }
    const HvVector3 muzzle = GetWeaponEffectPosition(i);
    const HvVector3 direction = GetWeaponEffectDirection(i);
    HvSimRoom* muzzleRoom = RoomOfPoint(muzzle, 2.0f);
    // If the muzzle lies in no room that can be found, the vehicle's own room is used.
    const int32_t muzzleRoomId = muzzleRoom ? static_cast<int32_t>(muzzleRoom->id) : GetRoomId();
    // Compares the barrel with the heading, seen from above. Within 45 degrees of straight ahead
    // the vehicle is pushed back, within 45 degrees of straight behind it is pushed forward, and a
    // shot to the side, say at 90 degrees, starts no jolt. UpdateFrame runs the phases from here.
    if (recoilJoltEnabled) {
        HvVector3 flat(direction.x, direction.y, 0);
        flat = Unit(flat);
        HvVector3 heading(currentState.headingDir.x, currentState.headingDir.y, 0);
        heading = Unit(heading);
        float c = flat.Dot(heading);
        c = c > 1.0f ? 1.0f : (c < -1.0f ? -1.0f : c);
        const float angle = std::acos(c);
        if (angle <= kPi / 4.0f) joltPhase = 1, joltStartTime = Now(), joltReverse = 0;
        else if (angle >= 3.0f * kPi / 4.0f) joltPhase = 1, joltStartTime = Now(), joltReverse = 1;
    }
    if (IVehicleEffects* effects = IVehicleEffects::Installed()) {
        effects->StartEffect(52, muzzle, direction, muzzleRoomId, 1.0f); // "general_type35"
        const float light[4] = {20.0f, 20.0f, 0.1f, 25.0f};
        effects->CreateLight(muzzle + direction, muzzleRoomId, light, 1.3f);
    }
    if (IVehicleSounds* sounds = IVehicleSounds::Installed()) {
        const int32_t roomId = GetRoomId();
        switch (trackKind) {
        case 0: {
            sounds->PlayAtAfter("w_howitzer_sf.wav", muzzle, roomId, 0.0f);
            // The shell's flight is heard ahead, never higher than 20 m.
            HvVector3 flight = muzzle + direction * g_HvRandom.RangeFloat(80.0f, 120.0f);
            flight.z = std::min(flight.z, 20.0f);
            sounds->PlayAtAfter("w_midairtank.wav", flight, IVehicleSounds::kAnyRoom, 0.25f);
            break;
        }
        case 2: sounds->PlayAtAfter("w_abramfire.wav", muzzle, roomId, 0.0f); break;
        case 4: sounds->PlayAtAfter("w_t72fire.wav", muzzle, roomId, 0.0f); break;
        case 5: sounds->PlayAtAfter("w_t80fire.wav", muzzle, roomId, 0.0f); break;
        default: break;
        }
    }
    if (SimCamera* camera = sim ? sim->GetCamera() : nullptr) {
        const float d = Length(muzzle - camera->position);
        // The shake fades with distance and ends at 30 m: at 15 m its first value is 0.05, half of
        // the full 0.1.
        if (d < 30.0f) camera->Shake((30.0f - d) / 30.0f * 0.1f, 1.0f, 0.1f);
    }
}

// ---------------------------------------------------------------- save stream

void SimGroundVehicle::WriteOwn(std::ostream& out) const
{
    WriteLE(out, materialHitCount);
    WriteLE(out, suspensionSettled);
    for (const GroundWheel& w : wheels) {
        WriteLE(out, w.length), WriteLE(out, w.lengthRate), WriteLE(out, w.radius), WriteLE(out, w.steerAngle);
        WriteLE(out, w.spinAngle), WriteLE(out, w.destroyed), WriteLE(out, w.deflating);
        WriteLE(out, w.destroyTime), WriteLE(out, w.lengthSum), WriteLE(out, w.lengthSamples);
    }
    for (const GroundTrack& t : tracks) WriteLE(out, t.pitch), WriteLE(out, t.savedValue);
    WriteLE(out, hasEngineBlock);
    // The engine's values are in the stream only if the flag before them is set.
    if (hasEngineBlock) WriteLE(out, engineHitPoints), WriteLE(out, engineDestroyed);
    const HvQuaternion b = bodyNode >= 0 ? model.Node(bodyNode).rotation : HvQuaternion();
    WriteLE(out, b.x), WriteLE(out, b.y), WriteLE(out, b.z), WriteLE(out, b.w);
    WriteLE(out, swayRate.x), WriteLE(out, swayRate.y), WriteLE(out, swayRate.z);
    WriteLE(out, lurchState), WriteLE(out, lurchTime), WriteLE(out, joltPhase), WriteLE(out, joltStartTime);
    WriteLE(out, joltReverse);
}

// Mirrors WriteOwn value by value and stops at the first failed read. On failure the fields read
// so far keep their new values, while the engine flag and the body's rotation are set only after
// everything has been read.
bool SimGroundVehicle::ReadOwn(std::istream& in)
{
    bool ok = ReadLE(in, materialHitCount) && ReadLE(in, suspensionSettled);
    for (GroundWheel& w : wheels)
        ok = ok && ReadLE(in, w.length) && ReadLE(in, w.lengthRate) && ReadLE(in, w.radius) &&
             ReadLE(in, w.steerAngle) && ReadLE(in, w.spinAngle) && ReadLE(in, w.destroyed) &&
             ReadLE(in, w.deflating) && ReadLE(in, w.destroyTime) && ReadLE(in, w.lengthSum) &&
             ReadLE(in, w.lengthSamples);
    for (GroundTrack& t : tracks) ok = ok && ReadLE(in, t.pitch) && ReadLE(in, t.savedValue);
    uint8_t engine = 0;
    ok = ok && ReadLE(in, engine);
    // The flag just read decides, not the model's own, because it tells what the stream contains.
    if (ok && engine) ok = ReadLE(in, engineHitPoints) && ReadLE(in, engineDestroyed);
    HvQuaternion b;
    ok = ok && ReadLE(in, b.x) && ReadLE(in, b.y) && ReadLE(in, b.z) && ReadLE(in, b.w);
    ok = ok && ReadLE(in, swayRate.x) && ReadLE(in, swayRate.y) && ReadLE(in, swayRate.z);
    ok = ok && ReadLE(in, lurchState) && ReadLE(in, lurchTime) && ReadLE(in, joltPhase) &&
         ReadLE(in, joltStartTime) && ReadLE(in, joltReverse);
    if (!ok) return false;
    {
        const float speed = Length(currentState.velocity);
        const float s = (currentState.driveBits & 1) ? speed : -speed;
        // The texture period is not saved but derived again from the velocity: 5 m/s forward gives
        // 200, the same speed in reverse -200, and standing still the very long period.
        for (const GroundTrack& t : tracks) SetTexturePeriod(t.node, s != 0.0f ? 1000.0f / s : 1.0e9f);
    }
    hasEngineBlock = engine;
    if (bodyNode >= 0) model.Node(bodyNode).rotation = b;
    return true;
}
