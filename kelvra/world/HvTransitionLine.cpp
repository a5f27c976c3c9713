/*
 * Keeps the geometry of a border segment between two levels and answers crossing, nearness, side
 * and height questions about it. SetEndPoints derives length, line equation and normal together
 * and the queries read those stored values, so writing an end directly would leave them stale.
 * Side indices are held per level and lead into that level's path points, which the step test
 * compares.
 */
#include "world/HvTransitionLine.h"

#include <cmath>

#include "foundation/HvFastSqrt.h"
#include "foundation/HvGeometry2D.h"
#include "world/HvSceneSettings.h"
#include "world/HvSimLevel.h"

void HvTransitionLine::SetEndPoints(const HvVector2& a, const HvVector2& b)
{
    endA = a;
    endB = b;
    const float dx = b.x - a.x, dy = b.y - a.y;
    const float lenSq = dx * dx + dy * dy;
    length = HvFastSqrt(lenSq);
    line = HvLine2D::Through(a.x, a.y, b.x, b.y);
    // Equal ends have no direction to normalise; with the zero normal, SignedDistance gives 0 for
    // any finite point.
    if (lenSq > 0.0f) {
        const float inv = HvFastInvSqrt(lenSq);
        // Left perpendicular of A to B: ends (0,0) and (4,0) give inv of about 0.25 and a normal
        // near (0,1).
        normal = HvVector2(-dy * inv, dx * inv);
    } else {
        normal = HvVector2(0.0f, 0.0f);
    }
}

float HvTransitionLine::SignedDistance(const HvVector3& point) const
{
    return (point.x - endA.x) * normal.x + (point.y - endA.y) * normal.y;
}

HvVector3& HvTransitionLine::GetMidpoint(HvVector3& out) const
{
    out = HvVector3((endA.x + endB.x) * 0.5f, (endA.y + endB.y) * 0.5f, floorHeightA);
    return out;
}

float HvTransitionLine::MidpointDistance(const HvTransitionLine& other) const
{
    const float dx = (endA.x + endB.x) * 0.5f - (other.endA.x + other.endB.x) * 0.5f;
    const float dy = (endA.y + endB.y) * 0.5f - (other.endA.y + other.endB.y) * 0.5f;
    const float dz = floorHeightA - other.floorHeightA;
    const float d = HvFastSqrt(dx * dx + dy * dy + dz * dz);
    return d < 1.0f ? FLT_MAX : d;
}

void HvTransitionLine::SetFloorPoints(const HvVector3& first, const HvVector3& second)
{
    floorPointB = first;
    floorPointA = second;
}

bool HvTransitionLine::SetSideIndex(const HvSimLevel* level, int32_t sideIndex)
{
    if (level == levelA)
        sideIndexA = sideIndex;
    else if (level == levelB)
        sideIndexB = sideIndex;
    else
        return false;
    return true;
}

bool HvTransitionLine::GetSideForLevel(const HvSimLevel* level, int32_t& sideIndex) const
{
    if (level == levelA)
        sideIndex = sideIndexA;
    else if (level == levelB)
        sideIndex = sideIndexB;
    else
        return false;
    return true;
}

bool HvTransitionLine::IsStepTooHigh() const
{
    if (!levelA || !levelB) return false;
    int32_t a = -1, b = -1;
    if (!GetSideForLevel(levelA, a) || !GetSideForLevel(levelB, b)) return false;
    // Side indices start at -1, so a line without path points reports no high step instead of
    // indexing outside the lists.
    if (a < 0 || a >= levelA->pathPoints.Count() || b < 0 || b >= levelB->pathPoints.Count()) return false;
    const HvSceneSettings* s = HvSceneSettings::Get();
    const float vault = s ? s->vaultHeight : 1.0f;
    // Strictly greater: with the fallback of 1.0, heights 0 and 1.5 are too high, 0 and 1.0 are
    // not.
    return std::fabs(levelA->pathPoints[a].position.z - levelB->pathPoints[b].position.z) > vault;
}

bool HvTransitionLine::IsCrossedBy(const HvVector3& from, const HvVector3& to) const
{
    const float lf = line.Eval(from.x, from.y);
    const float lt = line.Eval(to.x, to.y);
    // Sign test ahead of the segment test: values 0 and 5 go on, -2 and 0 stop here.
    if (!(lf == 0.0f || (lf < 0.0f && lt > 0.0f) || (lf > 0.0f && lt < 0.0f))) return false;
    return SegmentsIntersect2D({from.x, from.y}, {to.x, to.y}, endA, endB) == 1;
}

bool HvTransitionLine::IsNear(const HvVector3& point, float radius) const
{
    return CircleTouchesSegment2D(endA, endB, normal, {point.x, point.y}, radius);
}
