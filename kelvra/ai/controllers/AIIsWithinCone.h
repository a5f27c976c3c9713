// Whether point a lies within the cone of directions `direction` ± halfAngle
// seen from point b, in the horizontal plane. Points closer than 0.1 always
// count as within. direction is expected of unit length; angles in radians.
#pragma once

#include "foundation/HvVector3.h"

bool AIIsWithinCone(const HvVector3& a, const HvVector3& b, const HvVector3& direction, float halfAngle);
