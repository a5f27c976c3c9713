/*
 * Turns a chain of single-axis joints towards a target point, or back to rest, at limited rates
 * and within angle limits. AddJoint builds the chain and InitJoints must then record the rest
 * pose, which the later calls build on. Update works out a goal angle for each joint and Step
 * turns the joint and writes its model node; ReturnToRest uses Step without a target. The joints
 * share three status flags, set at the start of a pass and cleared by a joint that fails the test.
 * UpdateAimDirection reads the resulting pose from the last joint.
 */
#include "sim/vehicles/SimTurret.h"

#include <cmath>
#include <istream>
#include <ostream>

#include "foundation/HvFastSqrt.h"
#include "foundation/HvStreamIO.h"
#include "sim/vehicles/VehicleModel.h"

namespace {
constexpr float kPi = 3.14159265358979f;

// The conjugate, which equals the inverse only for unit quaternions.
HvQuaternion Inverse(const HvQuaternion& q) { return HvQuaternion(-q.x, -q.y, -q.z, q.w); }
} // namespace

// Order matters: the first joint gives the pivot, the last the aim direction, and saved angles
// follow the same sequence.
void SimTurret::AddJoint(int32_t node, const HvVector3& axis, float turnRate, float minAngle, float maxAngle)
{
    TurretJoint j;
    j.node = node;
    j.axis = axis;
    j.turnRate = turnRate;
    j.minAngle = minAngle;
    j.maxAngle = maxAngle;
    joints.push_back(j);
}

void SimTurret::InitJoints()
{
    for (TurretJoint& j : joints) {
        j.restRotation = model_->Node(j.node).rotation;
        j.angle = 0.0f;
        // Picks the two coordinates the joint turns in: y and z for an x axis, x and z for a y
        // axis, otherwise x and y.
        j.plane = std::fabs(j.axis.x) >= 0.5f ? 2 : (std::fabs(j.axis.y) >= 0.5f ? 1 : 0);
        HvVector3 d;
        j.restRotation.RotateVector(d, HvVector3(1.0f, 0.0f, 0.0f));
        if (j.plane == 2) j.restDir[0] = d.y, j.restDir[1] = d.z;
        else if (j.plane == 1) j.restDir[0] = d.x, j.restDir[1] = d.z;
        else j.restDir[0] = d.x, j.restDir[1] = d.y;
    }
}

void SimTurret::Step(TurretJoint& j, float goal, float dt, bool towardsRest)
{
    float step = dt * j.turnRate;
    float remaining;
    if (towardsRest) {
        remaining = std::fabs(j.angle);
        if (j.angle > 0.0f) step = -step;
        if (std::fabs(step) > remaining) j.angle = 0.0f;
        else j.angle += step;
    } else {
        const float through0 = std::fabs(j.angle - goal);
        // From 3.0 to -3.0 the way through 0 is 6.0 but through π only about 0.28, so the angle
        // rises past π and wraps to the negative side.
        const float throughPi = (kPi - std::fabs(goal)) + (kPi - std::fabs(j.angle));
        // Goal and angle on opposite sides turn the shorter way round: through
        // 0 when that is shorter, else through ±π (wrapping). Always going
        // through π would swing a gun a whole turn for a small crossing of 0.
        if ((goal >= 0.0f) == (j.angle >= 0.0f) || through0 <= throughPi) {
            if (goal < j.angle) step = -step;
            remaining = through0;
        } else {
            if (j.angle < 0.0f) step = -step;
            remaining = throughPi;
        }
        if (std::fabs(step) > remaining) {
            j.angle = goal;
        } else {
            j.angle += step;
            if (j.angle >= kPi) j.angle -= 2.0f * kPi;
            else if (j.angle <= -kPi) j.angle += 2.0f * kPi;
        }
    }
    // remaining is the distance before this step, so a joint that reaches its goal just now can
    // still clear the flags.
    if (remaining > kOnTargetAngle) onTarget = 0;
    if (remaining > tolerance) withinTolerance = 0;
    if (j.angle < j.minAngle) j.angle = j.minAngle, withinLimits = 0;
    else if (j.angle > j.maxAngle) j.angle = j.maxAngle, withinLimits = 0;
    // Built from the rest rotation each time, so rounding does not pile up and angle 0 restores
    // the rest pose.
    model_->Node(j.node).rotation = HvQuaternion(j.axis, j.angle) * j.restRotation;
}

void SimTurret::Update(bool intact, float dt)
{
    if (!ready) return;
    onTarget = intact ? 1 : 0;
    withinLimits = 1;
    withinTolerance = 1;
    if (!intact) return;
    for (TurretJoint& j : joints) {
        // The axis is in the node's parent frame, so the target is taken there:
        // the goal is measured from the rest direction, not from the angle the
        // joint already has.
        const int32_t parent = model_->Node(j.node).parent;
        const VehicleTransform frame = model_->World(parent);
        const VehicleTransform self = model_->World(j.node);
        HvVector3 v;
        Inverse(frame.rotation).RotateVector(v, target - self.position);
        float pu, pv;
        // Outside plane 0 the horizontal length replaces x and y, so only elevation counts: (3, 4,
        // 5) gives 5 and 5, or 45 degrees.
        if (j.plane == 0) pu = v.x, pv = v.y;
        else pu = std::sqrt(v.x * v.x + v.y * v.y), pv = v.z;
        const float n2 = pu * pu + pv * pv;
        // A target without a direction in this plane leaves the joint's angle and the flags as
        // they are.
        if (n2 <= 0.0f) continue;
        const float inv = HvFastInvSqrt(n2);
        pu *= inv, pv *= inv;
        float c = j.restDir[0] * pu + j.restDir[1] * pv;
        // Rounding can push the cosine just past 1, where acos returns NaN.
        c = c > 1.0f ? 1.0f : (c < -1.0f ? -1.0f : c);
        float goal = std::acos(c);
        // acos gives only 0 to π; the sign of the cross product tells on which side of rest the
        // target lies.
        if (j.restDir[0] * pv - j.restDir[1] * pu < 0.0f) goal = -goal;
        Step(j, goal, dt, false);
    }
}

void SimTurret::ReturnToRest(bool intact, float dt)
{
    if (!ready) return;
    onTarget = intact ? 1 : 0;
    withinLimits = 1;
    withinTolerance = 1;
    if (!intact) return;
    for (TurretJoint& j : joints) Step(j, 0.0f, dt, true);
}

void SimTurret::UpdateAimDirection()
{
    if (joints.empty()) return;
    HvVector3 d;
    model_->World(joints.back().node).rotation.RotateVector(d, HvVector3(1.0f, 0.0f, 0.0f));
    if (d.LengthSquared() > 0.0f) d.Normalize();
    aimDirection = d;
    orientation = d;
}

HvVector3 SimTurret::GetPivot() const
{
    return joints.empty() ? HvVector3{} : model_->World(joints.front().node).position;
}

// Reads into locals first, so a short stream leaves the turret unchanged. The joint count is not
// stored: the same joints must already be added and initialised.
bool SimTurret::Read(std::istream& in)
{
    uint8_t r = 0, a = 0, b = 0, c = 0;
    HvVector3 t;
    float tol = 0.0f;
    std::vector<float> angles(joints.size());
    bool ok = ReadLE(in, r) && ReadLE(in, t.x) && ReadLE(in, t.y) && ReadLE(in, t.z) && ReadLE(in, a) &&
              ReadLE(in, b) && ReadLE(in, c) && ReadLE(in, tol);
    for (float& f : angles) ok = ok && ReadLE(in, f);
    if (!ok) {
        in.setstate(std::ios::failbit);
        return false;
    }
    ready = r, target = t, onTarget = a, withinLimits = b, withinTolerance = c, tolerance = tol;
    for (size_t i = 0; i < joints.size(); ++i) {
        joints[i].angle = angles[i];
        model_->Node(joints[i].node).rotation = HvQuaternion(joints[i].axis, angles[i]) * joints[i].restRotation;
    }
    return true;
}

// Field order and widths must match Read.
void SimTurret::Write(std::ostream& out) const
{
    WriteLE(out, ready);
    WriteLE(out, target.x), WriteLE(out, target.y), WriteLE(out, target.z);
    WriteLE(out, onTarget), WriteLE(out, withinLimits), WriteLE(out, withinTolerance);
    WriteLE(out, tolerance);
    for (const TurretJoint& j : joints) WriteLE(out, j.angle);
}
