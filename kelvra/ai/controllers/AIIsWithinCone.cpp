#include "ai/controllers/AIIsWithinCone.h"

#include <algorithm>
#include <cmath>

bool AIIsWithinCone(const HvVector3& a, const HvVector3& b, const HvVector3& direction, float halfAngle)
{
    float dx = a.x - b.x, dy = a.y - b.y;
    const float len2 = dx * dx + dy * dy;
    if (len2 < 0.01f) return true;
    const float len = std::sqrt(len2);
    dx /= len;
    dy /= len;
    // The third component of d is 0, so only the direction's first two count.
    const float dot = std::clamp(direction.x * dx + direction.y * dy, -1.0f, 1.0f);
    return std::acos(dot) < halfAngle;
}
