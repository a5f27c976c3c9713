// Floor triangles, walls and their footprints: the walkable surfaces and
// vertical obstacles of a room, kept by the room's geometry store and named
// by 16-bit index from its levels. All tests are two-dimensional in the ground
// plane (x, y) unless a height is named.
//
// Edge and footprint lines are {a, b, c} with a·x + b·y + c = 0: {1, 0, −x}
// for two points of the same x, else {m, −1, y₀ − m·x₀} with slope m.
//
// Stream forms (little-endian): HvFloorTriangle 53 bytes (index, top, bottom,
// kept word, three edge lines, three inside sides); HvWallExtent 60 bytes
// (min, max, footprint start, end, direction, facing); HvWall 98 bytes (flag
// word, extent, plane, line, normal: the fields in this order, nothing
// between them). The collision triangle of a floor
// triangle is not in its stream form: the geometry store binds it again.
// Readers return false on a short stream and leave the record unchanged.
#pragma once

#include <cstdint>
#include <istream>
#include <ostream>

#include "foundation/HvBoundingBox.h"
#include "foundation/HvPlane.h"
#include "foundation/HvVector2.h"
#include "foundation/HvVector3.h"

class HvModelPolygon;

struct HvLine2D {
    float a = 0.0f, b = 0.0f, c = 0.0f;
    static HvLine2D Through(float x0, float y0, float x1, float y1);
    float Eval(float x, float y) const { return a * x + b * y + c; }
};

class HvFloorTriangle {
public:
    static constexpr int kStreamBytes = 53;

    HvFloorTriangle() = default;
    // Copies every field except the query mark and the word construction sets
    // to 1, which return to their construction values.
    HvFloorTriangle(const HvFloorTriangle& other) { *this = other; }
    HvFloorTriangle& operator=(const HvFloorTriangle& other);

    void Build(const HvModelPolygon* polygon, uint16_t index);
    float HeightAt(float x, float y) const;
    float HeightAt(const HvVector3& p) const { return HeightAt(p.x, p.y); }
    bool Contains(const HvVector3& p) const;
    bool SegmentPoint(const HvVector3& a, const HvVector3& b, HvVector3& out) const;

    bool Write(std::ostream& out) const;
    bool Read(std::istream& in);

    const HvModelPolygon* polygon = nullptr;
    uint16_t index = 0xFFFF;
    float top = 0.0f;
    float bottom = 0.0f;
    uint32_t kept = 0;
    uint32_t unstored = 1;
    HvLine2D edges[3];
    uint8_t inside[3] = {0, 0, 0};
    uint32_t queryMark = 0;
};

// A box with the wall's segment in the ground plane.
class HvWallExtent : public HvBoundingBox {
public:
    static constexpr int kStreamBytes = 60;
    static HvVector3 defaultFacing; // (0, 0, 0)

    HvWallExtent();
    HvWallExtent(const HvWallExtent&) = default;
    HvWallExtent& operator=(const HvWallExtent&) = default;

    void Reset() override;
    void AddPoint(const HvVector3& p) override;
    void SetBox(const HvVector3& mn, const HvVector3& mx);
    void AddBox(const HvBoundingBox& box) override;
    void UpdateFootprint();
    // The extent of a quadrilateral wall piece, corners in the order start
    // bottom, start top, end top, end bottom. The box grows by the corners.
    // The facing is the unit cross product of the diagonals,
    // (c3 − c1) × (c2 − c0), which points to the side the piece faces and
    // survives two coinciding corners (a piece narrowing to a point); a quad
    // without area (|cross| ≤ 1e-6) keeps the facing it had. The footprint
    // runs from the start side to the end side, each taken at the box centre
    // height (clamped to the side, the side's midpoint when it has no height),
    // so that it lies where OffsetLine and SliceAtHeight expect it; its
    // direction is unit, or (0, 0) for a footprint without length.
    void FromQuad(const HvVector3 (&corners)[4]);

    bool Write(std::ostream& out) const;
    bool Read(std::istream& in);

    HvVector2 footStart;
    HvVector2 footEnd;
    HvVector2 footDirection;
    HvVector3 facing;
};

// Points equal when every component differs by at most 1e-6.
bool PointsEqual(const HvVector3& p, const HvVector3& q);

class HvWall {
public:
    static constexpr int kStreamBytes = 98;

    void UpdateLine();
    float HeightAt(float x, float y) const;
    float SignedDistance(const HvVector3& p) const;
    bool WithinExtent(const HvVector3& q, const HvVector3& centre, float r) const;
    bool TouchCircle(const HvVector3& from, HvVector3& centre, float r, uint8_t push, uint8_t frontOnly) const;
    void ExpandedEnds(HvVector2& a, HvVector2& b, float r) const;
    // The footprint (which lies at the box centre height) moved out along the
    // facing's ground part: by h for a wall whose facing z is within ±0.01
    // (direction the facing's (x, y) as it stands), else along the unit
    // ground direction by h + tan θ · half the box height, so that it follows
    // the wall down to its bottom edge before the push. A facing with no
    // ground part leaves the footprint where it is.
    void OffsetLine(HvVector2& a, HvVector2& b, float h) const;
    // Moves the footprint in place to where the plane crosses height h (h +
    // 1.6 for a facing that points level or down: the head height over the
    // floor h), limited to the box. A wall whose facing z is within ±0.01 has
    // no lean and keeps its footprint; the line and normal are left as they are.
    void SliceAtHeight(float h);

    bool Write(std::ostream& out) const;
    bool Read(std::istream& in);

    uint8_t live = 1;
    uint16_t flags = 0;
    HvPlane plane{0.0f, 0.0f, 1.0f, 0.0f};
    HvWallExtent extent;
    HvLine2D line;
    HvVector2 normal;
    uint32_t queryMark = 0;

    // tan θ, θ the angle from the facing's ground part up to the facing,
    // measured in the facing's vertical plane: positive for a facing that
    // points up (the wall leans back, its foot lies in front of the centre),
    // negative for one that points down (an overhang). 0 without a ground part.
    float LeanTangent() const;
    // The unit ground direction of the facing; false when it has none.
    bool GroundFacing(HvVector2& dir) const;
    float HalfHeight() const;
};
