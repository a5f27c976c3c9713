/*
 * Turns loose coplanar triangles into upright wall quads. Triangles are first fused into larger
 * outlines wherever they share an edge, then each outline is turned into a frame where y runs
 * along the wall and z is height, cut into strips at its corner positions, and turned back.
 * Polygons_ holds the outlines and pieces_ the cut quads. Add all triangles first, then call
 * BuildPieces once, since it appends to pieces_ on every call, and AppendWalls last.
 */
#include "world/HvWallBuilder.h"

#include <algorithm>
#include <cmath>

#include "foundation/HvQuaternion.h"
#include "world/HvFloorTriangle.h"
#include "world/HvPlanarPolygon.h"
#include "world/HvPolygonModel.h"
#include "world/HvSceneSettings.h"

namespace {

constexpr float kZeroNormal = 0.000001f;
constexpr float kStripMin = 0.001f;
constexpr float kSliver = 0.0005f;

// Direction is ignored because two neighbours with the same winding run along their common edge in
// opposite directions.
bool SameEdge(const HvOutlineEdge& e, const HvOutlineEdge& f)
{
    return (PointsEqual(e.a, f.a) && PointsEqual(e.b, f.b)) || (PointsEqual(e.a, f.b) && PointsEqual(e.b, f.a));
}

// One axis over the tolerance is enough; points 0.0004 apart on every axis count as the same.
bool Differs(const HvVector3& p, const HvVector3& q)
{
    return std::fabs(p.x - q.x) > kSliver || std::fabs(p.y - q.y) > kSliver || std::fabs(p.z - q.z) > kSliver;
}

} // namespace

// The list owns its outlines. An absorbed one was deleted and taken off the list during the merge,
// so nothing here is freed twice.
HvWallBuilder::~HvWallBuilder()
{
    for (HvOutlinePolygon* p : polygons_) delete p;
}

void HvWallBuilder::AddTriangle(const HvModelPolygon& triangle, uint32_t groupFlags)
{
    if (!triangle.plane || !triangle.vertex[0] || !triangle.vertex[1] || !triangle.vertex[2]) return;
    const HvPlane& n = *triangle.plane;
    if (std::fabs(n.a) <= kZeroNormal && std::fabs(n.b) <= kZeroNormal && std::fabs(n.c) <= kZeroNormal) return;
    HvOutlinePolygon* p = new HvOutlinePolygon(triangle);
    p->flags = groupFlags;
    for (int i = 0; i < 3; ++i) {
        HvOutlineEdge e;
        e.Set(*triangle.vertex[i], *triangle.vertex[(i + 1) % 3]);
        p->AppendEdge(e);
    }
    // Absorb copies the edges it needs, so a merged outline is no longer used and is freed here;
    // otherwise the list takes ownership.
    if (MergeIntoList(*p)) delete p;
    else polygons_.Append(p);
}

// Replaces the edges Q shares with P by the rest of P's outline. For Q = AB, BC, CA and P = CB,
// BD, DC, the shared edge is BC: the walk emits CA, AB, then BD, DC, a closed quad. Tags are
// written only on a match, so a rejected Q is unchanged.
bool HvWallBuilder::Absorb(HvOutlinePolygon& q, const HvOutlinePolygon& pIn)
{
    const uint32_t tag = mergeCounter_++;
    if (q.flags != pIn.flags || !q.IsCoplanarWith(pIn)) return false;
    // A working copy, because tagging must not touch the caller's polygon.
    HvOutlinePolygon p = pIn;
    bool shared = false;
    for (HvOutlineEdge& e : q.edges)
        for (HvOutlineEdge& f : p.edges)
            if (SameEdge(e, f)) {
                e.tag = tag;
                f.tag = tag;
                shared = true;
            }
    if (!shared) return false;
    const int32_t m = q.edges.Count(), n = p.edges.Count();
    // The end of Q's first run of shared edges.
    int32_t runEnd = -1;
    for (int32_t i = 0; i < m; ++i)
        if (q.edges[i].tag == tag && q.edges[(i + 1) % m].tag != tag) {
            runEnd = i;
            break;
        }
    HvArray<HvOutlineEdge> out(m + n);
    if (runEnd < 0) { // every edge of Q is shared: P's untagged edges are the outline
        for (const HvOutlineEdge& f : p.edges)
            if (f.tag != tag) out.Append(f);
    } else {
        bool switched = false;
        // Starting just after a shared run puts an unshared edge of Q first, so the outline
        // already has an end point when the next shared edge is reached.
        for (int32_t s = 1; s <= m; ++s) {
            const HvOutlineEdge& e = q.edges[(runEnd + s) % m];
            if (e.tag != tag) {
                out.Append(e);
                continue;
            }
            // P's edges go in once; the remaining shared edges are inner ones and are only
            // dropped.
            if (switched) continue;
            switched = true;
            // At the shared run: go round P's untagged edges from the one that
            // starts where Q's outline now stands.
            const HvVector3 at = out.Count() > 0 ? out[out.Count() - 1].b : e.a;
            int32_t start = -1;
            for (int32_t k = 0; k < n; ++k)
                if (p.edges[k].tag != tag && PointsEqual(p.edges[k].a, at)) {
                    start = k;
                    break;
                }
            if (start < 0) continue;
            for (int32_t k = 0; k < n; ++k) {
                const HvOutlineEdge& f = p.edges[(start + k) % n];
                if (f.tag == tag) break;
                out.Append(f);
            }
        }
    }
    for (HvOutlineEdge& e : out) e.tag = 0;
    q.SetEdges(out);
    return true;
}

bool HvWallBuilder::MergeIntoList(HvOutlinePolygon& p)
{
    for (int32_t i = 0; i < polygons_.Count(); ++i)
        if (Absorb(*polygons_[i], p)) {
            // The grown outline may now touch others that the triangle alone did not join.
            Cascade(i);
            return true;
        }
    return false;
}

void HvWallBuilder::Cascade(int32_t qIndex)
{
    bool merged = true;
    // The scan restarts after every merge because the new outline can match entries already passed
    // over. Each merge shortens the list by one, so the loop ends.
    while (merged) {
        merged = false;
        for (int32_t k = 0; k < polygons_.Count(); ++k) {
            if (k == qIndex) continue;
            if (Absorb(*polygons_[qIndex], *polygons_[k])) {
                delete polygons_[k];
                for (int32_t m = k; m + 1 < polygons_.Count(); ++m) polygons_[m] = polygons_[m + 1];
                polygons_.SetSize(polygons_.Count() - 1);
                // Closing the gap moves later entries down: with the outline at 3 and entry 1
                // removed, it now sits at 2.
                if (k < qIndex) --qIndex;
                merged = true;
                break;
            }
        }
    }
}

void HvWallBuilder::BuildPieces()
{
    for (const HvOutlinePolygon* p : polygons_) CutPolygon(*p);
}

void HvWallBuilder::CutPolygon(const HvOutlinePolygon& polygonIn)
{
    HvArray<HvOutlineEdge> edges(polygonIn.edges.Count() > 0 ? polygonIn.edges.Count() : 1);
    polygonIn.CopyEdgesTo(edges);
    // 1. Joints of collinear consecutive edges become one edge.
    if (edges.Count() >= 4) {
        // The index stays put after a join so the lengthened edge is tried against its next
        // neighbour too. At least three edges remain.
        for (int32_t i = 0; i < edges.Count() && edges.Count() > 3;) {
            HvOutlineEdge& e = edges[i];
            HvOutlineEdge& f = edges[(i + 1) % edges.Count()];
            if (PointsEqual(e.b, f.a) && IsNearlyDegenerateTriangle(e.a, e.b, f.b)) {
                e.Set(e.a, f.b);
                const int32_t drop = (i + 1) % edges.Count();
                for (int32_t m = drop; m + 1 < edges.Count(); ++m) edges[m] = edges[m + 1];
                edges.SetSize(edges.Count() - 1);
                // When the last edge joins the first, entry 0 is dropped and the joined edge
                // slides down one place.
                if (drop < i) --i;
            } else {
                ++i;
            }
        }
    }
    // 2. The upright frame.
    const HvVector3 n(polygonIn.plane.a, polygonIn.plane.b, polygonIn.plane.c);
    HvVector3 h(n.x, n.y, 0.0f);
    const float hl = std::sqrt(h.x * h.x + h.y * h.y);
    if (hl > 0.0f) h = h * (1.0f / hl);
    const HvSceneSettings* settings = HvSceneSettings::Get();
    const HvVector3 forward = settings ? settings->forwardAxis : HvVector3(1.0f, 0.0f, 0.0f);
    const HvQuaternion r1 = HvQuaternionFromTwoVectors(n, h);
    const HvQuaternion r2 = HvQuaternionFromTwoVectors(h, forward);
    const HvQuaternion r = r2 * r1;
    const float ns = r.NormSquared();
    // Dividing the conjugate by the squared norm gives a true inverse even if r is not of unit
    // length.
    const HvQuaternion inv(-r.x / ns, -r.y / ns, -r.z / ns, r.w / ns);
    // 3. Turned copies.
    for (HvOutlineEdge& e : edges) e.Rotate(r);
    // 4. Positions along the wall, distinct, ascending.
    HvArray<HvVector3> points(2 * edges.Count() > 0 ? 2 * edges.Count() : 1);
    for (const HvOutlineEdge& e : edges)
        for (const HvVector3& q : {e.a, e.b}) {
            bool known = false;
            // Equality is exact, so nearly equal positions both stay; the minimum strip width
            // skips the gap between them.
            for (const HvVector3& k : points)
                if (k.y == q.y) known = true;
            if (!known) points.Append(q);
        }
    std::sort(points.begin(), points.end(), [](const HvVector3& a, const HvVector3& b) { return a.y < b.y; });
    // 5. Strips.
    HvArray<const HvOutlineEdge*> spanning(edges.Count() > 0 ? edges.Count() : 1);
    for (int32_t s = 0; s + 1 < points.Count(); ++s) {
        const HvVector3& p = points[s];
        const HvVector3& q = points[s + 1];
        const float a = p.y, b = q.y;
        if (!(std::fabs(b - a) > kStripMin)) continue;
        spanning.SetSize(0);
        // The range is drawn in by a tenth at each end, 2 to 3 becoming 2.1 to 2.9, which leaves
        // slack for end points rounded at the strip's borders.
        for (const HvOutlineEdge& e : edges)
            if (e.SpansSecondCoordinate(a + 0.1f * (b - a), b - 0.1f * (b - a))) spanning.Append(&e);
        // A closed outline crosses a strip an even number of times; an odd count cannot be paired
        // into bottoms and tops.
        if (spanning.Count() % 2 != 0) continue;
        std::sort(spanning.begin(), spanning.end(), [](const HvOutlineEdge* x, const HvOutlineEdge* y) {
            return (x->a.z + x->b.z) < (y->a.z + y->b.z);
        });
        // Going upwards, edges alternate between entering and leaving the polygon. Four edges at
        // heights 0, 1, 2 and 3 give pieces 0 to 1 and 2 to 3, leaving the gap between open.
        for (int32_t k = 0; k + 1 < spanning.Count(); k += 2) {
            const HvOutlineEdge* lower = spanning[k];
            const HvOutlineEdge* upper = spanning[k + 1];
            HvVector3 c[4] = {{p.x, p.y, lower->HeightAt(p.x, p.y)},
                              {p.x, p.y, upper->HeightAt(p.x, p.y)},
                              {q.x, q.y, upper->HeightAt(q.x, q.y)},
                              {q.x, q.y, lower->HeightAt(q.x, q.y)}};
            for (HvVector3& corner : c) inv.RotateVector(corner, corner);
            // A corner may coincide with one other, as where both edges meet and the piece is a
            // triangle, but not with two.
            auto distinctFromTwo = [&](int i) {
                int count = 0;
                for (int j = 0; j < 4; ++j)
                    if (j != i && Differs(c[i], c[j])) ++count;
                return count >= 2;
            };
            if (!distinctFromTwo(0) || !distinctFromTwo(1)) continue;
            HvWallPiece piece;
            for (int i = 0; i < 4; ++i) piece.SetCorner(i, c[i]);
            // The corners are back in the original frame, so the outline's own plane still
            // applies.
            piece.plane = polygonIn.plane;
            piece.flags = polygonIn.flags;
            pieces_.Append(piece);
        }
    }
}

void HvWallBuilder::AppendWalls(HvArray<HvWall>& walls) const
{
    for (const HvWallPiece& piece : pieces_) {
        HvWall w;
        w.plane = piece.plane;
        // Only the low 16 bits survive: 0x12345 becomes 0x2345.
        w.flags = uint16_t(piece.flags & 0xFFFF);
        w.extent.FromQuad(piece.corners);
        w.UpdateLine();
        walls.Append(w);
    }
}
