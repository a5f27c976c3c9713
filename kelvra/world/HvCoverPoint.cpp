/*
 * Tests points against a cover record's arc, stores and loads that record, and holds two
 * independent maths helpers for zoom and line distance. Write and Read must keep the same field
 * order.
 */
#include "world/HvCoverPoint.h"

#include <cmath>

#include "foundation/HvStreamIO.h"

bool HvCoverPoint::InArc(const HvVector3& point) const
{
    if (reach > 0.0f) return true;
    const HvVector2 d(point.x - position.x, point.y - position.y);
    // With A = (0, 1), B = (1, 0) and d = (1, 1) the cross products are -1 and 1, so the point is
    // inside. A zero offset gives 0 and is outside.
    if (directionA.x * d.y - directionA.y * d.x >= 0.0f) return false;
    return directionB.x * d.y - directionB.y * d.x > 0.0f;
}

bool HvCoverPoint::Write(std::ostream& out) const
{
    WriteLE(out, position.x);
    WriteLE(out, position.y);
    WriteLE(out, position.z);
    WriteLE(out, directionA.x);
    WriteLE(out, directionA.y);
    WriteLE(out, directionB.x);
    WriteLE(out, directionB.y);
    WriteLE(out, reach);
    WriteLE(out, secondFlag);
    WriteLE(out, firstFlag);
    WriteLE(out, thirdFlag);
    return bool(out);
}

bool HvCoverPoint::Read(std::istream& in)
{
    HvCoverPoint c;
    if (!ReadLE(in, c.position.x) || !ReadLE(in, c.position.y) || !ReadLE(in, c.position.z) ||
        !ReadLE(in, c.directionA.x) || !ReadLE(in, c.directionA.y) || !ReadLE(in, c.directionB.x) ||
        !ReadLE(in, c.directionB.y) || !ReadLE(in, c.reach) || !ReadLE(in, c.secondFlag) || !ReadLE(in, c.firstFlag) ||
        !ReadLE(in, c.thirdFlag))
        return false;
    *this = c;
    return true;
}

float ApproachFieldOfView(float current, float target, float rate, float time)
{
    const float s = rate * time;
    const float a = std::tan(current / 2.0f);
    const float b = std::tan(target / 2.0f);
    float v;
    // The step is clamped at the target: from 0.2 toward 0.25 with a step of 0.1, v becomes 0.25.
    if (current <= target) {
        v = a + s;
        if (v > b) v = b;
    } else {
        v = a - s;
        if (v < b) v = b;
    }
    return 2.0f * std::atan(v);
}

float DistanceSquaredToLine(const HvLineRecord& line, const HvVector3& point)
{
    const HvVector3 w = point - line.origin;
    // A direction of length 2 makes the result four times the squared distance.
    const HvVector3 c = Cross(w, line.direction);
    return c.x * c.x + c.y * c.y + c.z * c.z;
}
