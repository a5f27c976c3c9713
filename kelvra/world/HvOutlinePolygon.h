// The records the wall extraction works with while it turns a room's steep
// collision triangles into walls: the outline edge (a segment with its
// per-axis interpolation terms and a merge tag), the outline polygon (a plane,
// a closed loop of outline edges and the flag word of the group it came from)
// and the wall piece (one quadrilateral of a wall, ready to become an HvWall).
// None of them has a stream form: the walls made from them are what the scene
// cache keeps.
//
// Coordinates are named first, second, third: x, y, z in the world, or the
// axes of the upright frame the extraction turns a polygon into (across the
// wall, along the wall, height).
#pragma once

#include <cstdint>

#include "foundation/HvArray.h"
#include "foundation/HvPlane.h"
#include "foundation/HvVector3.h"

class HvModelPolygon;
struct HvQuaternion;

class HvOutlineEdge {
public:
    // Stores both points and their terms.
    void Set(const HvVector3& start, const HvVector3& end);
    // The third coordinate at (first, second): interpolated along the first
    // axis, or along the second when the first difference is below 0.0001 in
    // magnitude (or is the only one that is not 0); the higher end's height
    // for an edge with no extent in the first two coordinates.
    float HeightAt(float first, float second) const;
    // Both points turned by q, terms recomputed.
    void Rotate(const HvQuaternion& q);
    // False when the second coordinates of the ends lie within 0.01; else
    // true when lo ≤ v1 < hi or lo < v2 ≤ hi.
    bool SpansSecondCoordinate(float v1, float v2) const;

    HvVector3 a;
    HvVector3 b;
    // Per axis: (b − a) then a: first, second, third.
    float terms[6] = {0, 0, 0, 0, 0, 0};
    uint32_t tag = 0; // the extraction's merge marker
};

class HvOutlinePolygon {
public:
    // The plane of a collision triangle (unit normal, through its first
    // vertex), computed on the vertices scaled by 100 so that small triangles
    // keep their own plane; a degenerate triangle (|n|² < 1e-6 at that scale)
    // or one with a missing vertex keeps (0, 0, 1, 0). The edge list starts
    // empty.
    explicit HvOutlinePolygon(const HvModelPolygon& triangle);
    HvOutlinePolygon(const HvOutlinePolygon&) = default;
    HvOutlinePolygon& operator=(const HvOutlinePolygon&) = default;

    // Appends a copy of the edge's points and terms, tag 0.
    void AppendEdge(const HvOutlineEdge& edge);
    // Replace the target's contents by a copy of the source (tags included);
    // nothing happens when source and target are the same array.
    void CopyEdgesTo(HvArray<HvOutlineEdge>& target) const;
    void SetEdges(const HvArray<HvOutlineEdge>& source);
    // Offsets within 0.01 and normals within 0.05 radians.
    bool IsCoplanarWith(const HvOutlinePolygon& other) const;

    HvPlane plane{0.0f, 0.0f, 1.0f, 0.0f};
    HvArray<HvOutlineEdge> edges{3};
    uint32_t flags = 0;
};

// One quadrilateral of a wall: corners start bottom, start top, end top, end
// bottom (the order HvWallExtent::FromQuad reads), with the plane and the
// flag word of the polygon it was cut from.
class HvWallPiece {
public:
    // Writes corner i; false, nothing written, for an index outside 0..3.
    bool SetCorner(int32_t i, const HvVector3& point);

    HvPlane plane{0.0f, 0.0f, 1.0f, 0.0f};
    HvVector3 corners[4];
    uint32_t flags = 0;
};
