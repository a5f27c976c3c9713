// A soldier stood at a point, facing a way, with its motion's eye offset, and
// its bone points taken as the frame takes them: the eye point others read
// (GetEyePosition) comes from the soldier's own step, not from the test.
#pragma once

#include <cmath>

#include "foundation/HvVector3.h"
#include "sim/human/HumanMotion.h"
#include "sim/human/SimHuman.h"

inline void StandSoldier(SimHuman& h, const HvVector3& position, const HvVector3& direction,
                         const HvVector3& eyeOffset = HvVector3(0.0f, 0.0f, 1.5f))
{
    h.currentState.position = position;
    h.currentState.bodyDirection = direction;
    h.motion->eyeOffset = eyeOffset;
    h.UpdateUprightFrame();
    h.UpdateBonePoints();
}

inline bool NearPoint(const HvVector3& a, const HvVector3& b, float e = 1e-5f)
{
    return std::fabs(a.x - b.x) < e && std::fabs(a.y - b.y) < e && std::fabs(a.z - b.z) < e;
}
