// Triangle against the axis-aligned cube of edge 1 centred on the origin.
//
// The partitioning code maps a triangle into the frame of one cell and asks
// whether the triangle belongs to that cell. Outcodes against the six face
// planes, the twelve edge bevels and the eight corner bevels reject most
// triangles early; then the triangle's edges are cut with the face planes, and
// last the cube's four main diagonals are cut with the triangle.
//
// Results follow the engine's convention for this test: 0 = the triangle and
// the cube overlap (touching included), 1 = they do not. Face codes use strict
// comparisons, so a point on the cube's surface has code 0 (inside).
// A degenerate triangle (zero normal) is found only by its vertices and edges.
#pragma once

#include <cstdint>

#include "foundation/HvVector3.h"

// 0x01 x > 0.5, 0x02 x < -0.5, 0x04 y > 0.5, 0x08 y < -0.5, 0x10 z > 0.5, 0x20 z < -0.5.
uint32_t FacePlaneCode(const HvVector3& p);
// One bit per edge bevel plane: a signed sum of two coordinates above 1.0.
uint32_t Bevel2dCode(const HvVector3& p);
// One bit per corner bevel plane: a signed sum of the three coordinates above 1.5.
uint32_t Bevel3dCode(const HvVector3& p);
// Face code of p2 + alpha (p1 - p2), masked; 0 means the point lies on the cube.
uint32_t CheckPoint(const HvVector3& p1, const HvVector3& p2, float alpha, uint32_t mask);
// 0 when the segment p1-p2 meets the cube through one of the face planes in bits.
int CheckLine(const HvVector3& p1, const HvVector3& p2, uint32_t bits);
// 0 when p lies in the triangle (in its dominant projection), else 1.
int PointInTriangle(const HvVector3& p, const HvVector3& a, const HvVector3& b, const HvVector3& c);

int TriangleCubeOverlap(const HvVector3& a, const HvVector3& b, const HvVector3& c);
