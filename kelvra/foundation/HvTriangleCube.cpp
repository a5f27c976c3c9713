/*
 * Decides whether a triangle meets the unit cube by running tests from cheap to costly and
 * stopping at the first certain answer. TriangleCubeOverlap packs each vertex's outcodes into one
 * word: face bits from bit 0, edge bevels from bit 8, corner bevels from bit 24. Edges then go
 * through CheckLine and CheckPoint, and the cube's diagonals through PointInTriangle. In the int
 * results 0 means a hit, so they must not be read as booleans.
 */
#include "foundation/HvTriangleCube.h"

#include <cmath>

#include "foundation/HvGeometry2D.h"

uint32_t FacePlaneCode(const HvVector3& p)
{
    uint32_t code = 0;
    if (p.x > 0.5f) code |= 0x01;
    if (p.x < -0.5f) code |= 0x02;
    if (p.y > 0.5f) code |= 0x04;
    if (p.y < -0.5f) code |= 0x08;
    if (p.z > 0.5f) code |= 0x10;
    if (p.z < -0.5f) code |= 0x20;
    return code;
}

// On the cube a signed sum of two coordinates is at most 0.5 + 0.5, so a sum above 1.0 proves the
// point is outside.
uint32_t Bevel2dCode(const HvVector3& p)
{
    uint32_t code = 0;
    if (p.x + p.y > 1.0f) code |= 0x001;
    if (p.x - p.y > 1.0f) code |= 0x002;
    if (-p.x + p.y > 1.0f) code |= 0x004;
    if (-p.x - p.y > 1.0f) code |= 0x008;
    if (p.x + p.z > 1.0f) code |= 0x010;
    if (p.x - p.z > 1.0f) code |= 0x020;
    if (-p.x + p.z > 1.0f) code |= 0x040;
    if (-p.x - p.z > 1.0f) code |= 0x080;
    if (p.y + p.z > 1.0f) code |= 0x100;
    if (p.y - p.z > 1.0f) code |= 0x200;
    if (-p.y + p.z > 1.0f) code |= 0x400;
    if (-p.y - p.z > 1.0f) code |= 0x800;
    return code;
}

uint32_t Bevel3dCode(const HvVector3& p)
{
    uint32_t code = 0;
    if (p.x + p.y + p.z > 1.5f) code |= 0x01;
    if (p.x + p.y - p.z > 1.5f) code |= 0x02;
    if (p.x - p.y + p.z > 1.5f) code |= 0x04;
    if (p.x - p.y - p.z > 1.5f) code |= 0x08;
    if (-p.x + p.y + p.z > 1.5f) code |= 0x10;
    if (-p.x + p.y - p.z > 1.5f) code |= 0x20;
    if (-p.x - p.y + p.z > 1.5f) code |= 0x40;
    if (-p.x - p.y - p.z > 1.5f) code |= 0x80;
    return code;
}

// Alpha 0 gives p2 and alpha 1 gives p1. The mask leaves out the plane just cut, because rounding
// may put the point a hair beyond it.
uint32_t CheckPoint(const HvVector3& p1, const HvVector3& p2, float alpha, uint32_t mask)
{
    const HvVector3 p(p2.x + alpha * (p1.x - p2.x), p2.y + alpha * (p1.y - p2.y), p2.z + alpha * (p1.z - p2.z));
    return FacePlaneCode(p) & mask;
}

// For p1 (1,0,0) and p2 (-1,0,0) the bits are 0x03; the x = 0.5 cut has alpha 1.5 / 2 = 0.75,
// giving (0.5,0,0), whose masked code is 0: a hit. Bevel bits in the argument are ignored.
int CheckLine(const HvVector3& p1, const HvVector3& p2, uint32_t bits)
{
    // Only face bits set in the combined codes of the two ends reach here, and
    // the two ends never share a bit, so each coordinate difference is non-zero.
    if ((bits & 0x01) && CheckPoint(p1, p2, (0.5f - p2.x) / (p1.x - p2.x), 0x3E) == 0) return 0;
    if ((bits & 0x02) && CheckPoint(p1, p2, (-0.5f - p2.x) / (p1.x - p2.x), 0x3D) == 0) return 0;
    if ((bits & 0x04) && CheckPoint(p1, p2, (0.5f - p2.y) / (p1.y - p2.y), 0x3B) == 0) return 0;
    if ((bits & 0x08) && CheckPoint(p1, p2, (-0.5f - p2.y) / (p1.y - p2.y), 0x37) == 0) return 0;
    if ((bits & 0x10) && CheckPoint(p1, p2, (0.5f - p2.z) / (p1.z - p2.z), 0x2F) == 0) return 0;
    if ((bits & 0x20) && CheckPoint(p1, p2, (-0.5f - p2.z) / (p1.z - p2.z), 0x1F) == 0) return 0;
    return 1;
}

int PointInTriangle(const HvVector3& p, const HvVector3& a, const HvVector3& b, const HvVector3& c)
{
    HvVector3 n = Cross(c - a, b - a);
    const float lenSq = n.x * n.x + n.y * n.y + n.z * n.z;
    // Written negated so that a NaN area is turned away along with a zero one.
    if (!(lenSq > 0.0f)) return 1;
    n *= HvFastInvSqrt(lenSq);
    HvVector2 q, qa, qb, qc;
    // With a unit normal, the component dropped is at least 0.5 in size, or about 0.7 in the last
    // branch, so the projection cannot flatten the triangle to a line.
    if (std::fabs(n.x) >= 0.5f) {
        q = {p.y, p.z}, qa = {a.y, a.z}, qb = {b.y, b.z}, qc = {c.y, c.z};
    } else if (std::fabs(n.y) >= 0.5f) {
        q = {p.x, p.z}, qa = {a.x, a.z}, qb = {b.x, b.z}, qc = {c.x, c.z};
    } else {
        q = {p.x, p.y}, qa = {a.x, a.y}, qb = {b.x, b.y}, qc = {c.x, c.y};
    }
    return PointInTriangle2D(q, qa, qb, qc) ? 0 : 1;
}

int TriangleCubeOverlap(const HvVector3& a, const HvVector3& b, const HvVector3& c)
{
    uint32_t cA = FacePlaneCode(a);
    uint32_t cB = FacePlaneCode(b);
    uint32_t cC = FacePlaneCode(c);
    if (cA == 0 || cB == 0 || cC == 0) return 0;
    // A bit shared by all three vertices puts the whole triangle beyond one plane.
    if (cA & cB & cC) return 1;

    cA |= Bevel2dCode(a) << 8;
    cB |= Bevel2dCode(b) << 8;
    cC |= Bevel2dCode(c) << 8;
    if (cA & cB & cC & 0x000FFF00u) return 1;
    cA |= Bevel3dCode(a) << 24;
    cB |= Bevel3dCode(b) << 24;
    cC |= Bevel3dCode(c) << 24;
    if (cA & cB & cC) return 1;

    // Ends that share a bit lie beyond the same plane, so that edge cannot touch the cube;
    // skipping it also keeps CheckLine's divisors non-zero.
    if ((cA & cB) == 0 && CheckLine(a, b, cA | cB) == 0) return 0;
    if ((cA & cC) == 0 && CheckLine(a, c, cA | cC) == 0) return 0;
    if ((cB & cC) == 0 && CheckLine(b, c, cB | cC) == 0) return 0;

    const HvVector3 n = Cross(a - b, a - c);
    const float d = n.x * a.x + n.y * a.y + n.z * a.z;
    static const HvVector3 kDiagonals[4] = {{1, 1, 1}, {1, 1, -1}, {1, -1, 1}, {1, -1, -1}};
    for (const HvVector3& dir : kDiagonals) {
        const float dot = n.x * dir.x + n.y * dir.y + n.z * dir.z;
        if (dot == 0.0f) continue;
        // The triangle's plane is n·p = d, so it cuts the diagonal at dir * t, and the cube's
        // corners lie at t = ±0.5. The plane z = 0.25 gives t = 0.25 on (1,1,1).
        const float t = d / dot;
        if (std::fabs(t) <= 0.5f && PointInTriangle(dir * t, a, b, c) == 0) return 0;
    }
    return 1;
}
