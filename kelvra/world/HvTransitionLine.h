// HvTransitionLine: a line on the ground where one walkable level meets
// another (doorways, stair ends, ladders). Level A lies on the left of the
// direction from end A to end B, level B on the right; the normal points to
// side A.
#pragma once

#include <cfloat>
#include <cstdint>

#include "foundation/HvString.h"
#include "foundation/HvVector2.h"
#include "foundation/HvVector3.h"
#include "world/HvFloorTriangle.h"

class HvSimLevel;

class HvTransitionLine {
public:
    HvTransitionLine() = default;
    HvTransitionLine(const HvVector2& a, const HvVector2& b) { SetEndPoints(a, b); }

    // Sets both ends and derives the length, the line equation and the normal
    // (fast square roots; a line without length keeps a zero normal).
    void SetEndPoints(const HvVector2& a, const HvVector2& b);

    // Level B when the given level is level A, otherwise level A.
    HvSimLevel* GetOtherLevel(const HvSimLevel* level) const { return level == levelA ? levelB : levelA; }
    // The step from → to crosses when it starts on the infinite line or its
    // ends lie strictly on opposite sides, and the two segments cross
    // properly; a step that only ends on the line does not cross.
    bool IsCrossedBy(const HvVector3& from, const HvVector3& to) const;
    // The segment lies within radius of the point in the ground plane.
    bool IsNear(const HvVector3& point, float radius) const;
    // (point − A) · normal in the ground plane: positive on side A.
    float SignedDistance(const HvVector3& point) const;
    // The 2-D midpoint at floor height A; out is returned.
    HvVector3& GetMidpoint(HvVector3& out) const;
    // Distance between the two midpoints; below 1.0 it counts as FLT_MAX.
    float MidpointDistance(const HvTransitionLine& other) const;
    void FlipNormal() { normal = HvVector2(-normal.x, -normal.y); }
    // Floor point B becomes first, floor point A second.
    void SetFloorPoints(const HvVector3& first, const HvVector3& second);
    // The side index of the given level (A first); false for any other level.
    bool SetSideIndex(const HvSimLevel* level, int32_t sideIndex);
    bool GetSideForLevel(const HvSimLevel* level, int32_t& sideIndex) const;
    // The two side path points differ in height by more than the vault height.
    bool IsStepTooHigh() const;

    uint32_t kind = 2;
    uint32_t reserved1 = 0;
    HvString name;
    int32_t index = -1;
    uint8_t ladder = 0;
    // Made through a window (the portal's window flag): such a line gets no
    // side path points, so no route is planned through it. Not in the cache,
    // which keeps the side indices themselves.
    uint8_t window = 0;
    HvVector2 endA;
    HvVector2 endB;
    float length = 0.0f;
    HvSimLevel* levelA = nullptr;
    HvSimLevel* levelB = nullptr;
    float floorHeightA = FLT_MAX;
    HvLine2D line;
    HvVector2 normal;
    HvVector3 floorPointA;
    HvVector3 floorPointB;
    int32_t sideIndexA = -1;
    int32_t sideIndexB = -1;
    uint32_t reserved2 = 0;
};
