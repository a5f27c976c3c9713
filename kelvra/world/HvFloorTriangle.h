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

    bool Write(std::ostream& out) const;
    bool Read(std::istream& in);

    uint8_t live = 1;
    uint16_t flags = 0;
    HvPlane plane{0.0f, 0.0f, 1.0f, 0.0f};
    HvWallExtent extent;
    HvLine2D line;
    HvVector2 normal;
    uint32_t queryMark = 0;
};
