// HvWallBuilder: turns a room's steep collision triangles into walls.
// Coplanar triangles of one flag word that share edges merge into outline
// polygons; each polygon is stood upright in a frame of its own (across the
// wall, along the wall, height), cut into strips between the positions of
// its vertices along the wall, and every strip gives one quadrilateral piece
// per pair of outline edges (lower, upper) that bound it there.
//
// Use: AddTriangle for each selected triangle, BuildPieces, AppendWalls.
#pragma once

#include <cstdint>

#include "foundation/HvArray.h"
#include "world/HvOutlinePolygon.h"

class HvModelPolygon;
class HvWall;

class HvWallBuilder {
public:
    HvWallBuilder() = default;
    HvWallBuilder(const HvWallBuilder&) = delete;
    HvWallBuilder& operator=(const HvWallBuilder&) = delete;
    ~HvWallBuilder();

    void AddTriangle(const HvModelPolygon& triangle, uint32_t groupFlags);
    void BuildPieces();
    void AppendWalls(HvArray<HvWall>& walls) const;

    int32_t PolygonCount() const { return polygons_.Count(); }
    const HvOutlinePolygon* Polygon(int32_t i) const { return polygons_[i]; }
    int32_t PieceCount() const { return pieces_.Count(); }
    const HvWallPiece& Piece(int32_t i) const { return pieces_[i]; }

private:
    // Whether q absorbed p (p is left as it was either way).
    bool Absorb(HvOutlinePolygon& q, const HvOutlinePolygon& p);
    bool MergeIntoList(HvOutlinePolygon& p);
    void Cascade(int32_t qIndex);
    void CutPolygon(const HvOutlinePolygon& polygon);

    HvArray<HvOutlinePolygon*> polygons_{1};
    HvArray<HvWallPiece> pieces_{1};
    uint32_t mergeCounter_ = 1;
};
