#include "world/HvTransitionLine.h"

#include <cmath>

#include "foundation/HvGeometry2D.h"

void HvTransitionLine::SetEnds(const HvVector2& a, const HvVector2& b)
{
    endA = a;
    endB = b;
    const float dx = b.x - a.x, dy = b.y - a.y;
    length = std::sqrt(dx * dx + dy * dy);
    line = HvLine2D::Through(a.x, a.y, b.x, b.y);
    normal = length > 0.0f ? HvVector2(-dy / length, dx / length) : HvVector2(0.0f, 0.0f);
}

bool HvTransitionLine::IsCrossedBy(const HvVector3& from, const HvVector3& to) const
{
    const float lf = line.Eval(from.x, from.y);
    const float lt = line.Eval(to.x, to.y);
    if (!(lf == 0.0f || (lf < 0.0f && lt > 0.0f) || (lf > 0.0f && lt < 0.0f))) return false;
    return SegmentsIntersect2D({from.x, from.y}, {to.x, to.y}, endA, endB) == 1;
}

bool HvTransitionLine::IsNear(const HvVector3& point, float radius) const
{
    return CircleTouchesSegment2D(endA, endB, normal, {point.x, point.y}, radius);
}
