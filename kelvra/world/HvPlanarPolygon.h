// HvPlanarPolygon: the planar convex polygon of a portal's opening: corners,
// plane (normal·p = d), the 2-D edge lines of its dominant projection for
// point-in-polygon tests, bounds, bottom height and the ground-plane extent
// segment A→B that stands for the opening on the map.
//
// Build refuses what it cannot make a plane of: fewer than 3 corners stores the
// count and nothing else (GetPoint then leaves its output unchanged), and
// corners that do not lie in one plane, or whose first three are collinear,
// are refused with one debug-log line (no corners kept, Build answers false).
// A corner counts as in the plane within 0.001 of it.
#pragma once

#include <cstdint>

#include "foundation/HvVector2.h"
#include "foundation/HvVector3.h"

struct HvPolygonEdge {
    float a = 0.0f, b = 0.0f, c = 0.0f; // a·u + b·v + c = 0
    HvVector2 normal;                    // (−dv, du) normalised
    int32_t insideSide = 0;              // side code of the point after the edge's end
    HvVector2 start, end;
};

// 2 when |s| ≤ tolerance, else 1 when s < 0, else 0 (s = a·u + b·v + c).
int32_t SideOfEdge(const HvPolygonEdge& edge, float u, float v, float tolerance);

HvVector3 TriangleNormal(const HvVector3& p0, const HvVector3& p1, const HvVector3& p2);
// 0, 1 or 2: the normal's largest component; −1 when they do not compare (NaN).
int32_t DominantAxis(const HvVector3& normal);
// Twice the area below 0.001 (squared cross product at most 1e-6). Not the
// foundation's IsDegenerateTriangle, which only refuses exactly zero.
bool IsNearlyDegenerateTriangle(const HvVector3& p0, const HvVector3& p1, const HvVector3& p2);

class HvPlanarPolygon {
public:
    static constexpr float kPlaneTolerance = 0.001f;

    HvPlanarPolygon() = default;
    HvPlanarPolygon(const HvPlanarPolygon&) = delete;
    HvPlanarPolygon& operator=(const HvPlanarPolygon&) = delete;
    ~HvPlanarPolygon() { Free(); }

    bool Build(int32_t count, const HvVector3* points);
    void GetPoint(int32_t index, HvVector3& out) const;
    void AddToBounds(const HvVector3& point);
    // The corner's two coordinates left after dropping the dominant axis.
    HvVector2 Project(const HvVector3& p) const;

    int32_t pointCount = 0;
    HvVector3* points = nullptr;
    HvVector3 normal;
    float d = 0.0f;
    HvPolygonEdge* edges = nullptr;
    int32_t dominantAxis = 2;
    float bottom = 0.0f;
    HvVector3 lower, upper;
    HvVector2 extentA, extentB;
    HvVector2 extentDirection;

private:
    void Free();
};
