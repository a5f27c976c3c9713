// Movement collision between two simulated objects on the ground plane: an
// upright cylinder is pushed sideways out of another cylinder or out of the
// footprint of an oriented box; two boxes only report their overlap.
#include <cmath>

#include "foundation/HvBoundingBox.h"
#include "foundation/HvFastSqrt.h"
#include "foundation/HvVector2.h"
#include "scene/HvSimShape.h"
#include "world/HvSimController.h"

namespace {

constexpr float kDegenerate = 0.000001f;
// Extra gap added to a push, so a cylinder ends slightly beyond touching distance and the same
// contact does not test true again.
constexpr float kPushMargin = 0.005f;

struct Footprint {
    HvVector2 k[8];
    // The height range starts reversed, so the first corner replaces both ends.
    float lowZ = 3.4028235e38f;
    float highZ = -3.4028235e38f;
    HvVector2 centre;
};

// The corners turn about the box's local origin, which need not be its middle. The centre is
// therefore the rotated midpoint plus c, not c itself.
Footprint BoxFootprint(const HvBoundingBox& box, const HvVector3& c, const HvQuaternion& q)
{
    const HvVector3 &n = box.min, &x = box.max;
    // kGroups and kDefining in CylinderVsBox name corners by these positions. Changing the order
    // here alone would make those tables join corners that share no edge.
    const HvVector3 corners[8] = {{x.x, x.y, x.z}, {n.x, n.y, n.z}, {x.x, x.y, n.z}, {x.x, n.y, x.z},
                                  {x.x, n.y, n.z}, {n.x, x.y, x.z}, {n.x, x.y, n.z}, {n.x, n.y, x.z}};
    Footprint f;
    for (int i = 0; i < 8; ++i) {
        HvVector3 p;
        q.RotateVector(p, corners[i]);
        p = p + c;
        f.k[i] = {p.x, p.y};
        if (p.z < f.lowZ) f.lowZ = p.z;
        if (p.z > f.highZ) f.highZ = p.z;
    }
    HvVector3 mid;
    q.RotateVector(mid, (box.min + box.max) * 0.5f);
    f.centre = {mid.x + c.x, mid.y + c.y};
    return f;
}

float Dot2(const HvVector2& a, const HvVector2& b) { return a.x * b.x + a.y * b.y; }

// Decides whether the foot of the perpendicular lies on the edge, comparing only the coordinate
// along which the edge runs further. A foot beyond an end still counts if it overshoots by at most
// r / 2 and that end lies within r of p. With r = 0.4 and an edge from x = 0 to 2, p = (-0.1, 0.3)
// passes: the overshoot is 0.1 and the squared distance 0.10 is below 0.16.
bool EdgeExtentCheck(const HvVector2& foot, const HvVector2& p, float r, const HvVector2& a, const HvVector2& b,
                     const HvVector2& n)
{
    const bool first = std::fabs(n.x) <= std::fabs(n.y);
    const float ca = first ? a.x : a.y, cb = first ? b.x : b.y;
    const HvVector2& lo = ca <= cb ? a : b;
    const HvVector2& hi = ca <= cb ? b : a;
    const float tlo = first ? lo.x : lo.y, thi = first ? hi.x : hi.y, t = first ? foot.x : foot.y;
    auto within = [&](const HvVector2& end) {
        const HvVector2 w = p - end;
        return Dot2(w, w) <= r * r;
    };
    if (t >= tlo && t <= thi) return true;
    if (t < tlo) return t >= tlo - r * 0.5f && within(lo);
    return t <= thi + r * 0.5f && within(hi);
}

// n must be a unit vector pointing out of the box, because d is read as a signed distance along
// it. p is changed in place, so the next edge tested sees the position already pushed.
bool CylinderVsEdge(HvVector2& p, float r, const HvVector2& a, const HvVector2& b, const HvVector2& n, bool apply,
                    const HvVector2& o)
{
    const float d = Dot2(p - a, n);
    // A centre up to r behind the edge is still accepted and brought back out, which catches a
    // step that carried it over the line.
    if (d < -r || d > r) return false;
    const HvVector2 foot = p - n * d;
    if (!EdgeExtentCheck(foot, p, r, a, b, n)) return false;
    if (Dot2(o - a, n) < 0.0f) return false; // it came from inside that edge
    // Puts the centre at r + kPushMargin from the edge line: with r = 0.4 and d = 0.3 the move is
    // 0.105, and d becomes 0.405.
    if (apply) p = p + n * (r - d + kPushMargin);
    return true;
}

bool CylinderVsBox(const HvVector3& O, HvVector3& P, float r, float h, const HvBoundingBox& box,
                   const HvVector3& centre, const HvQuaternion& rotation, bool apply)
{
    const Footprint f = BoxFootprint(box, centre, rotation);
    // P.z is the bottom of the cylinder and h reaches upward from it. Heights that merely touch
    // still go on to the edge tests.
    if (P.z > f.highZ || P.z + h < f.lowZ) return false;
    static constexpr int kGroups[3][4][2] = {
        {{0, 5}, {1, 4}, {7, 3}, {6, 2}}, // X, along k0 - k5
        {{3, 4}, {0, 2}, {1, 7}, {6, 5}}, // Z, along k0 - k2
        {{0, 3}, {1, 6}, {5, 7}, {4, 2}}, // Y, along k0 - k3
    };
    static constexpr int kDefining[3] = {5, 2, 3};
    HvVector2 p(P.x, P.y);
    const HvVector2 o(O.x, O.y);
    bool hit = false;
    for (int g = 0; g < 3; ++g) {
        const HvVector2 dir = f.k[0] - f.k[kDefining[g]];
        // An axis that projects to a point, such as the vertical one of an upright box, gives no
        // usable normal. Skipping it also keeps a zero length out of the inverse square root.
        if (!(std::fabs(dir.x) > kDegenerate || std::fabs(dir.y) > kDegenerate)) continue;
        HvVector2 normal(-dir.y, dir.x);
        normal = normal * HvFastInvSqrt(Dot2(normal, normal));
        for (int e = 0; e < 4; ++e) {
            const HvVector2& a = f.k[kGroups[g][e][0]];
            const HvVector2& b = f.k[kGroups[g][e][1]];
            HvVector2 n = normal;
            const float s = Dot2(f.centre - a, n);
            // Turns the normal away from the footprint's centre. When the edge line runs exactly
            // through the centre there is no outer side, so the first two edges keep the normal
            // and the last two reverse it; a box without thickness can then push to both sides.
            if (e < 2 ? s > 0.0f : s >= 0.0f) n = n * -1.0f;
            // The call stands before the || so that it runs, and may push, for later edges even
            // after a hit.
            hit = CylinderVsEdge(p, r, a, b, n, apply, o) || hit;
        }
    }
    if (hit && apply) {
        P.x = p.x;
        P.y = p.y;
    }
    return hit;
}

} // namespace

// p already includes this object's centre offset, and only p moves; the other cylinder stays put.
// The negated comparisons reject NaN sizes as well as zero and negative ones.
bool HvSimController::CylinderVsCylinder(HvVector3& p, HvSimController& other, bool apply)
{
    if (!(collisionRadius > 0.0f) || !(collisionHeight > 0.0f) || !(other.collisionRadius > 0.0f) ||
        !(other.collisionHeight > 0.0f))
        return false;
    const HvVector3 q = other.WorldCentre() + other.centreOffset;
    const float dx = p.x - q.x, dy = p.y - q.y;
    const float d2 = dx * dx + dy * dy;
    const float s = other.collisionRadius + collisionRadius;
    // All comparisons are strict, so cylinders that only touch, at the side or end to end, do not
    // collide.
    const bool collide = d2 < s * s && other.collisionHeight + q.z > p.z && collisionHeight + p.z > q.z;
    if (collide && apply) {
        HvVector2 dir(0.0f, 1.0f); // coinciding centres part along +y
        if (std::fabs(dx) > kDegenerate || std::fabs(dy) > kDegenerate) {
            const float inv = HvFastInvSqrt(d2);
            dir = {dx * inv, dy * inv};
        }
        // Brings the centres to s + kPushMargin apart. Radii of 0.4 and 0.3 with centres 0.5 apart
        // give a push of 0.205 and a final distance of 0.705.
        const float push = s - HvFastSqrt(d2) + kPushMargin;
        p.x += dir.x * push;
        p.y += dir.y * push;
    }
    return collide;
}

namespace {

// The cylinder (r, h) at P against the boxes of the box object.
bool CylinderVsBoxesOf(HvSimController& boxes, const HvVector3& O, HvVector3& P, float r, float h, bool apply)
{
    // The single local box is used only when the list is empty. A list whose entries all lack a
    // node reports no hit and does not fall back to it.
    if (boxes.subBoxes.Count() == 0) {
        const HvVector3 c = boxes.WorldCentre();
        return CylinderVsBox(O, P, r, h, boxes.localBox, c, boxes.worldRotation, apply);
    }
    // With local sub-shapes, the node transforms are relative to the bounds and are carried into
    // the world below; otherwise they are used as they stand.
    const bool local = boxes.bounds && boxes.bounds->HasLocalSubShapes();
    bool hit = false;
    for (const HvSimSubBox& sub : boxes.subBoxes) {
        if (!sub.node) continue;
        HvVector3 centre = sub.node->GetLocalCentre();
        HvQuaternion rotation = sub.node->GetLocalRotation();
        if (local) {
            const HvQuaternion sq = boxes.bounds->GetWorldRotation();
            rotation = rotation * sq;
            HvVector3 t;
            sq.RotateVector(t, centre);
            centre = t + boxes.bounds->GetWorldPosition();
        }
        // P carries over from box to box, so each test starts where the last push ended, while O
        // stays the same old position throughout.
        hit = CylinderVsBox(O, P, r, h, sub.box, centre, rotation, apply) || hit;
    }
    return hit;
}

} // namespace

bool HvSimController::SweepTest(HvSimController& other, HvVector3& newPos, const HvVector3& oldPos, bool apply)
{
    HvVector3 P = newPos + centreOffset;
    const HvVector3 O = oldPos + centreOffset;
    bool hit = false;
    if (collisionKind == kShapeCylinder) {
        if (other.collisionKind == kShapeCylinder) hit = CylinderVsCylinder(P, other, apply);
        else if (other.collisionKind == kShapeBox)
            hit = CylinderVsBoxesOf(other, O, P, collisionRadius, collisionHeight, apply);
        else return false;
    } else if (collisionKind == kShapeBox) {
        if (other.collisionKind == kShapeCylinder)
            hit = CylinderVsBoxesOf(*this, O, P, other.collisionRadius, other.collisionHeight, apply);
        else {
            // Two boxes: their overlap where they stand; the positions take no part.
            const HvVector3 c = WorldCentre();
            const HvVector3 oc = other.WorldCentre();
            hit = localBox.OverlapsOriented(worldRotation, c, other.localBox, other.worldRotation, oc);
        }
    } else {
        return false;
    }
    // The tests ran on offset positions, so the offset comes off again before the result is handed
    // back. Without a hit, or without apply, newPos is not written.
    if (hit && apply) newPos = P - centreOffset;
    return hit;
}
