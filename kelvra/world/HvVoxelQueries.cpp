// The per-voxel hit tests of the room queries: rays and spheres against the
// voxel's collision triangles and foliage, its portals and the simulated
// objects linked to it. Each returns the nearest qualifying contact here;
// the room walks compare voxels and follow portals.
#include <cfloat>
#include <cmath>
#include <cstddef>
#ifdef __SSE2__
#include <xmmintrin.h>
#endif

#include "foundation/HvGeometry.h"
#include "foundation/HvMatrix3.h"
#include "scene/HvFoliage.h"
#include "scene/HvSceneInterface.h"
#include "world/HvPartitionGroup.h"
#include "world/HvPolygonModel.h"
#include "world/HvQueryMarks.h"
#include "world/HvRayHit.h"
#include "world/HvSimController.h"
#include "world/HvSimPortal.h"
#include "world/HvSphereProbe.h"

namespace {

constexpr float kBig = 3.4028235e38f;
constexpr float kDet = 0.0001f;
constexpr uint32_t kTwoSided = 0x100;
constexpr uint32_t kCount = 0x1000;
constexpr uint32_t kCollect = 0x2000;

bool Bound(const HvModelPolygon& p) { return p.vertex[0] && p.vertex[1] && p.vertex[2] && p.plane; }

// Möller–Trumbore from the first corner and the edges from it; t at least 0
// and strictly below best.
inline bool RayTriangle(const HvVector3& o, const HvVector3& d, const HvVector3& a, const HvVector3& e1,
                        const HvVector3& e2, bool twoSided, float best, float& t)
{
    const HvVector3 p = d.Cross(e2);
    const float det = e1.Dot(p);
    if (!(det <= -kDet || det >= kDet)) return false; // grazing, or NaN
    if (!twoSided && det < kDet) return false;
    const HvVector3 s = o - a;
    const float u = s.Dot(p) / det;
    if (!(u >= 0.0f && u <= 1.0f)) return false;
    const HvVector3 q = s.Cross(e1);
    const float v = d.Dot(q) / det;
    if (!(v >= 0.0f) || u + v > 1.0f) return false;
    const float tt = e2.Dot(q) / det;
    if (!(tt >= 0.0f && tt < best)) return false;
    t = tt;
    return true;
}

bool RayTriangle(const HvVector3& o, const HvVector3& d, const HvModelPolygon& tri, bool twoSided, float best,
                 float& t)
{
    const HvVector3& a = *tri.vertex[0];
    return RayTriangle(o, d, a, *tri.vertex[1] - a, *tri.vertex[2] - a, twoSided, best, t);
}

// A cheap reject before the triangle test, never wrong: a triangle whose
// plane the ray does not reach between 0 and best, by more than a margin far
// above the plane's rounding, cannot pass the exact test either.
inline bool PlaneOutOfReach(float pa, float pb, float pc, float pd, const HvVector3& o, const HvVector3& d,
                            float best)
{
    const float s0 = pa * o.x + pb * o.y + pc * o.z + pd;
    const float nd = pa * d.x + pb * d.y + pc * d.z;
    const float reach = best < kBig ? best * nd : 0.0f;
    // The margin grows with the magnitudes that round (far from the origin).
    const float margin = 0.001f + 1e-5f * (std::fabs(pd) + std::fabs(s0) + std::fabs(reach));
    if (s0 > margin) return nd >= 0.0f || (best < kBig && s0 + reach > margin);
    if (s0 < -margin) return nd <= 0.0f || (best < kBig && s0 + reach < -margin);
    return false;
}

bool PlaneOutOfReach(const HvPlane& plane, const HvVector3& o, const HvVector3& d, float best)
{
    return PlaneOutOfReach(plane.a, plane.b, plane.c, plane.d, o, d, best);
}

// The nearest of the listed records the ray hits below best (lowered to its
// distance), or null; on equal distances the first in list order. With
// stamps (one per record of the table), a record already stamped with mark
// is passed over and the others are stamped: within one ray a record gives
// the same distance in every voxel and best only falls, so a second test
// could never win.
#ifdef __SSE2__
// Four records at a time: each lane runs RayTriangle's operations in its
// order in single precision (no fused multiply-add here), so its t is the
// scalar one bit for bit; the lanes are then taken in list order with the
// strict comparison. The plane reject is left out: it only ever skips
// records the exact test rejects too. No batch is left early: a branch on
// the lanes' data is mispredicted often enough to cost more than the
// divisions it saves.
struct RecordBatch {
    __m128 dx, dy, dz, ox, oy, oz;
    bool twoSided;

    // The lanes below `lanes` of r that hit at t >= 0, as bits; t in tt.
    int Test(const HvVoxelTriangle* const* r, int lanes, float* tt) const
    {
        const __m128 zero = _mm_setzero_ps(), one = _mm_set1_ps(1.0f);
        // Rows: corner x y z, edge1 x | edge1 y z, edge2 x y; then edge2 z.
        __m128 cx = _mm_loadu_ps(&r[0]->corner.x), cy = _mm_loadu_ps(&r[1]->corner.x);
        __m128 cz = _mm_loadu_ps(&r[2]->corner.x), e1x = _mm_loadu_ps(&r[3]->corner.x);
        _MM_TRANSPOSE4_PS(cx, cy, cz, e1x);
        __m128 e1y = _mm_loadu_ps(&r[0]->edge1.y), e1z = _mm_loadu_ps(&r[1]->edge1.y);
        __m128 e2x = _mm_loadu_ps(&r[2]->edge1.y), e2y = _mm_loadu_ps(&r[3]->edge1.y);
        _MM_TRANSPOSE4_PS(e1y, e1z, e2x, e2y);
        const __m128 e2z = _mm_setr_ps(r[0]->edge2.z, r[1]->edge2.z, r[2]->edge2.z, r[3]->edge2.z);
        // p = d x e2, det = e1 . p
        const __m128 px = _mm_sub_ps(_mm_mul_ps(dy, e2z), _mm_mul_ps(dz, e2y));
        const __m128 py = _mm_sub_ps(_mm_mul_ps(dz, e2x), _mm_mul_ps(dx, e2z));
        const __m128 pz = _mm_sub_ps(_mm_mul_ps(dx, e2y), _mm_mul_ps(dy, e2x));
        const __m128 det = _mm_add_ps(_mm_add_ps(_mm_mul_ps(e1x, px), _mm_mul_ps(e1y, py)), _mm_mul_ps(e1z, pz));
        const __m128 kPos = _mm_set1_ps(kDet);
        __m128 pass = _mm_or_ps(_mm_cmple_ps(det, _mm_set1_ps(-kDet)), _mm_cmpge_ps(det, kPos));
        if (!twoSided) pass = _mm_and_ps(pass, _mm_cmpnlt_ps(det, kPos));
        // s = o - a, u = (s . p) / det
        const __m128 sx = _mm_sub_ps(ox, cx), sy = _mm_sub_ps(oy, cy), sz = _mm_sub_ps(oz, cz);
        const __m128 u = _mm_div_ps(
            _mm_add_ps(_mm_add_ps(_mm_mul_ps(sx, px), _mm_mul_ps(sy, py)), _mm_mul_ps(sz, pz)), det);
        pass = _mm_and_ps(pass, _mm_and_ps(_mm_cmpge_ps(u, zero), _mm_cmple_ps(u, one)));
        // q = s x e1, v = (d . q) / det, t = (e2 . q) / det
        const __m128 qx = _mm_sub_ps(_mm_mul_ps(sy, e1z), _mm_mul_ps(sz, e1y));
        const __m128 qy = _mm_sub_ps(_mm_mul_ps(sz, e1x), _mm_mul_ps(sx, e1z));
        const __m128 qz = _mm_sub_ps(_mm_mul_ps(sx, e1y), _mm_mul_ps(sy, e1x));
        const __m128 v = _mm_div_ps(
            _mm_add_ps(_mm_add_ps(_mm_mul_ps(dx, qx), _mm_mul_ps(dy, qy)), _mm_mul_ps(dz, qz)), det);
        pass = _mm_and_ps(pass, _mm_andnot_ps(_mm_cmpgt_ps(_mm_add_ps(u, v), one), _mm_cmpge_ps(v, zero)));
        const __m128 t = _mm_div_ps(
            _mm_add_ps(_mm_add_ps(_mm_mul_ps(e2x, qx), _mm_mul_ps(e2y, qy)), _mm_mul_ps(e2z, qz)), det);
        pass = _mm_and_ps(pass, _mm_cmpge_ps(t, zero));
        _mm_storeu_ps(tt, t);
        return _mm_movemask_ps(pass) & ((1 << lanes) - 1);
    }
};

const HvVoxelTriangle* NearestRecord(const HvVoxelTriangle* table, const uint32_t* list, int32_t count,
                                     const HvVector3& o, const HvVector3& d, bool twoSided, uint32_t excludeMask,
                                     uint32_t* stamps, uint32_t mark, float& best)
{
    static_assert(offsetof(HvVoxelTriangle, corner) == 0 && offsetof(HvVoxelTriangle, edge1) == 12 &&
                  offsetof(HvVoxelTriangle, edge2) == 24 && sizeof(HvVector3) == 12);
    const RecordBatch batch{_mm_set1_ps(d.x), _mm_set1_ps(d.y), _mm_set1_ps(d.z),
                            _mm_set1_ps(o.x), _mm_set1_ps(o.y), _mm_set1_ps(o.z), twoSided};
    const HvVoxelTriangle* winner = nullptr;
    // Four list entries a batch, the lanes to test chosen without branches
    // (stamps and masks follow no pattern the processor could learn); the
    // unused lanes of the last batch repeat its first record and stay off.
    for (int32_t k = 0; k < count; k += 4) {
        const int32_t lanes = count - k < 4 ? count - k : 4;
        const HvVoxelTriangle* r[4];
        int live = 0;
        for (int32_t l = 0; l < 4; ++l) {
            const uint32_t index = list[k + (l < lanes ? l : 0)];
            r[l] = &table[index];
            bool test = l < lanes && (r[l]->maskWord & excludeMask) == 0;
            if (stamps) {
                test = test && stamps[index] != mark;
                if (l < lanes) stamps[index] = mark;
            }
            live |= int(test) << l;
        }
        if (!live) continue;
        alignas(16) float tt[4];
        const int hits = batch.Test(r, lanes, tt) & live;
        for (int32_t l = 0; hits && l < lanes; ++l)
            if ((hits >> l & 1) && tt[l] < best) {
                best = tt[l];
                winner = r[l];
            }
    }
    return winner;
}
#else
const HvVoxelTriangle* NearestRecord(const HvVoxelTriangle* table, const uint32_t* list, int32_t count,
                                     const HvVector3& o, const HvVector3& d, bool twoSided, uint32_t excludeMask,
                                     uint32_t* stamps, uint32_t mark, float& best)
{
    const HvVoxelTriangle* winner = nullptr;
    for (int32_t k = 0; k < count; ++k) {
        const HvVoxelTriangle& r = table[list[k]];
        if (stamps) {
            if (stamps[list[k]] == mark) continue;
            stamps[list[k]] = mark;
        }
        if (r.maskWord & excludeMask) continue;
        if (PlaneOutOfReach(r.plane[0], r.plane[1], r.plane[2], r.plane[3], o, d, best)) continue;
        float t = 0.0f;
        if (!RayTriangle(o, d, r.corner, r.edge1, r.edge2, twoSided, best, t)) continue;
        best = t;
        winner = &r;
    }
    return winner;
}
#endif

// The foliage object's model-space frame: position, then the inverse of its
// rotation (model to world in row form), then the scale.
struct FoliageFrame {
    const HvFoliageObject& o;
    HvVector3 PointIn(const HvVector3& p) const
    {
        HvVector3 r;
        HvMatrix3::Transform(r, o.rotation, p - o.position);
        return r * (o.scale != 0.0f ? 1.0f / o.scale : 0.0f);
    }
    HvVector3 DirectionIn(const HvVector3& d) const
    {
        HvVector3 r;
        HvMatrix3::Transform(r, o.rotation, d);
        return r;
    }
    HvVector3 DirectionOut(const HvVector3& d) const
    {
        HvVector3 r;
        HvMatrix3::TransformTransposed(r, d, o.rotation);
        return r;
    }
    HvVector3 PointOut(const HvVector3& p) const { return DirectionOut(p * o.scale) + o.position; }
};

const HvPolygonModel* FoliageModel(const HvFoliageObject& object)
{
    const HvSceneInterface* scene = HvSceneInterface::Get();
    return scene ? scene->GetCollisionModel(object.model) : nullptr;
}

void Collect(HvArray<HvPassThroughHit>& list, const HvVector3& n, const HvVector3& p, float t,
             const HvModelPolygon* polygon, HvSimRoom* room)
{
    HvPassThroughHit e;
    e.normal = n;
    e.point = p;
    e.distance = t;
    e.polygon = polygon;
    e.room = room;
    list.Append(e); // a failed growth drops the entry and keeps the list
}

// A triangle of flags f is tested at all: not excluded, or counted/collected.
bool Tested(uint32_t f, uint32_t flags, uint32_t exclude, uint32_t include, uint32_t passBits)
{
    if (!(f & exclude)) return true;
    return (flags & passBits) && (f & include);
}

} // namespace

const HvVoxelTriangle* HvVoxel::NearestRayRecord(const HvVector3& origin, const HvVector3& direction, bool twoSided,
                                                 uint32_t excludeMask, uint32_t* stamps, uint32_t mark,
                                                 float& best) const
{
    // Mark 0 is every record's stamp before its first test.
    return NearestRecord(rayTable->Data(), rayRecords.Data(), rayRecords.Count(), origin, direction, twoSided,
                         excludeMask, mark != 0 ? stamps : nullptr, mark, best);
}

bool HvVoxel::RayQueryTriangles(HvSimRoom* room, const HvRay& ray, HvRayHit& hit, HvArray<HvPassThroughHit>& collected,
                                const HvVector3& origin, uint32_t flags, uint32_t excludeMask, uint32_t includeMask,
                                float limit, uint32_t* rayStamps)
{
    uint32_t* marks = HvQueryMarks();
    const uint32_t mark = marks[0];
    hit.distance = kBig;
    const bool twoSided = (flags & kTwoSided) != 0;
    const HvVector3& d = ray.direction;
    bool found = false;
    // A query that neither counts nor collects needs no per-query marks: a
    // triangle listed in several voxels gives the same distance each time and
    // never beats itself, so the partition's flat records serve, in list order.
    if (!(flags & (kCount | kCollect)) && RayRecordsInStep()) {
        hit.distance = limit < kBig ? limit : kBig;
        const HvVoxelTriangle* best = NearestRayRecord(origin, d, twoSided, excludeMask, rayStamps, mark, hit.distance);
        if (best) {
            hit.kind = 0;
            hit.point = hit.secondPoint = origin + d * hit.distance;
            hit.normal = hit.secondNormal = HvVector3(best->plane[0], best->plane[1], best->plane[2]);
            hit.polygon = best->polygon;
            hit.room = room;
            hit.object = nullptr;
            hit.hitCode = 0;
            found = true;
        } else {
            hit.distance = kBig;
        }
    } else {
        for (HvModelPolygon* tri : triangles) {
            if (!tri || tri->queryMark == mark) continue;
            tri->queryMark = mark;
            const uint32_t f = tri->maskWord;
            if (!Tested(f, flags, excludeMask, includeMask, kCount | kCollect) || !Bound(*tri)) continue;
            if (PlaneOutOfReach(*tri->plane, origin, d, hit.distance)) continue;
            float t = 0.0f;
            if (!RayTriangle(origin, d, *tri, twoSided, hit.distance, t)) continue;
            const HvVector3 p = origin + d * t;
            const HvVector3 n = tri->plane->Normal();
            if ((flags & kCount) && (f & includeMask)) ++hit.passThroughCount;
            if ((flags & kCollect) && (f & includeMask)) Collect(collected, n, p, t, tri, room);
            if (f & excludeMask) continue;
            hit.kind = 0;
            hit.distance = t;
            hit.point = hit.secondPoint = p;
            hit.normal = hit.secondNormal = n;
            hit.polygon = tri;
            hit.room = room;
            hit.object = nullptr;
            hit.hitCode = 0;
            found = true;
        }
    }
    for (HvFoliageObject* object : foliage) {
        if (!object || object->queryMark == mark) continue;
        object->queryMark = mark;
        const HvPolygonModel* model = FoliageModel(*object);
        if (!model) continue;
        const FoliageFrame frame{*object};
        const HvVector3 om = frame.PointIn(origin), dm = frame.DirectionIn(d);
        const float scale = object->scale;
        for (const HvPolygonGroup* part : model->groups) {
            if (!part || (part->flags & 8) || part->polygons.Count() == 0) continue;
            const uint32_t pf = part->polygons[0].maskWord;
            if (!Tested(pf, flags, excludeMask, includeMask, kCount | kCollect)) continue;
            for (const HvModelPolygon& tri : part->polygons) {
                if (!Bound(tri)) continue;
                float t = 0.0f;
                const float limit = scale > 0.0f ? hit.distance / scale : kBig;
                if (!RayTriangle(om, dm, tri, twoSided, limit, t)) continue;
                if ((flags & kCount) && (tri.maskWord & includeMask)) {
                    ++hit.passThroughCount; // counted foliage never becomes the hit
                    continue;
                }
                const float tw = t * scale;
                const HvVector3 p = origin + d * tw;
                const HvVector3 n = frame.DirectionOut(tri.plane->Normal());
                if ((flags & kCollect) && (pf & includeMask)) Collect(collected, n, p, tw, &tri, room);
                if (pf & excludeMask) continue;
                hit.kind = 0;
                hit.distance = tw;
                hit.point = hit.secondPoint = p;
                hit.normal = hit.secondNormal = n;
                hit.polygon = &tri;
                hit.room = room;
                hit.object = nullptr;
                hit.hitCode = 0;
                found = true;
            }
        }
    }
    return found;
}

HvSimPortal* HvVoxel::RayQueryPortals(const HvRay& ray, const HvArray<HvSimPortal*>& roomPortals,
                                      HvVector3& crossing)
{
    const uint32_t mark = HvQueryMarks()[2];
    float best = kBig;
    HvSimPortal* winner = nullptr;
    for (uint16_t index : portals) {
        if (index >= roomPortals.Count()) continue;
        HvSimPortal* portal = roomPortals[index];
        if (!portal || portal->queryMark == mark) continue;
        portal->queryMark = mark;
        HvVector3 at;
        float distance = 0.0f;
        if (!portal->IntersectRay(ray, at, distance) || !(distance < best)) continue;
        if (winner) winner->queryMark = 0; // a later voxel may test it again
        winner = portal;
        best = distance;
        crossing = at;
    }
    return winner;
}

bool HvVoxel::RayQueryControllers(const HvRay& ray, const HvVector3& origin, HvRayHit& hit, HvSimController* ignore,
                                  HvSimRoom* room, uint32_t flags, uint32_t excludeMask)
{
    const uint32_t mark = HvQueryMarks()[1];
    hit.distance = kBig;
    float distance = kBig;
    bool found = false;
    for (HvVoxelControllerLink* l = links.First(); l; l = links.Next(l)) {
        HvSimController* object = l->controller;
        if (!object) return false;
        if (object == ignore || object->queryMark == mark || (object->queryFlags & flags)) continue;
        object->queryMark = mark;
        HvVector3 localHit, point, localNormal, normal;
        const HvModelPolygon* polygon = nullptr;
        uint8_t kind = 0;
        uint32_t code = 0;
        if (!object->IntersectRay(ray, origin, localHit, point, distance, localNormal, normal, kBig, polygon, kind,
                                  code, flags, excludeMask))
            continue;
        if (!(distance < hit.distance)) continue;
        hit.kind = kind;
        hit.distance = distance;
        hit.point = localHit;
        hit.secondPoint = point;
        hit.normal = localNormal;
        hit.secondNormal = normal;
        hit.object = object;
        hit.polygon = polygon;
        hit.room = room;
        hit.hitCode = code;
        found = true;
    }
    return found;
}

namespace {

// The sphere at the probe point against one triangle: the contact and its
// distance from start, or false.
bool SphereTriangle(const HvVector3& start, const HvVector3& end, float radius, bool sweep, bool twoSided,
                    const HvModelPolygon& tri, HvVector3& contact, float& distance)
{
    const HvPlane& plane = *tri.plane;
    const HvVector3 n = plane.Normal();
    if (!twoSided && n.Dot(start) + plane.d <= -0.0005f) return false;
    HvVector3 p = end;
    if (sweep && !HvSphereProbeOnPlane(start, end, radius, n, plane.d, p)) return false;
    float dist = 0.0f;
    if (!ClosestPointOnTriangle(*tri.vertex[0], *tri.vertex[1], *tri.vertex[2], plane, p, radius, contact, dist))
        return false;
    distance = (contact - start).Length();
    return true;
}

} // namespace

bool HvVoxel::SweepQueryTriangles(HvSimRoom* room, const HvVector3& start, const HvVector3& end, float radius,
                                  HvTraceHit& result, HvArray<HvPassThroughHit>& collected, bool sweep,
                                  uint32_t flags, uint32_t excludeMask, uint32_t includeMask)
{
    const uint32_t mark = HvQueryMarks()[0];
    result.distance = kBig;
    const bool twoSided = (flags & kTwoSided) != 0;
    bool found = false;
    for (HvModelPolygon* tri : triangles) {
        if (!tri || tri->queryMark == mark) continue;
        tri->queryMark = mark;
        const uint32_t f = tri->maskWord;
        if (!Tested(f, flags, excludeMask, includeMask, kCollect) || !Bound(*tri)) continue;
        HvVector3 contact;
        float distance = 0.0f;
        if (!SphereTriangle(start, end, radius, sweep, twoSided, *tri, contact, distance)) continue;
        if (distance > result.distance) continue;
        if ((flags & kCollect) && (f & includeMask)) Collect(collected, tri->plane->Normal(), contact, distance, tri, room);
        if (f & excludeMask) continue;
        result.distance = distance;
        result.point = contact;
        result.normal = tri->plane->Normal();
        result.polygon = tri;
        result.room = room;
        result.object = nullptr;
        found = true;
    }
    for (HvFoliageObject* object : foliage) {
        if (!object || object->queryMark == mark) continue;
        object->queryMark = mark;
        const HvPolygonModel* model = FoliageModel(*object);
        if (!model || !(object->scale > 0.0f)) continue;
        const FoliageFrame frame{*object};
        const HvVector3 sm = frame.PointIn(start), em = frame.PointIn(end);
        const float rm = radius / object->scale;
        for (const HvPolygonGroup* part : model->groups) {
            if (!part || (part->flags & 8) || part->polygons.Count() == 0) continue;
            const uint32_t pf = part->polygons[0].maskWord;
            if (!Tested(pf, flags, excludeMask, includeMask, kCollect)) continue;
            for (const HvModelPolygon& tri : part->polygons) {
                if (!Bound(tri)) continue;
                HvVector3 contact;
                float distance = 0.0f;
                if (!SphereTriangle(sm, em, rm, sweep, twoSided, tri, contact, distance)) continue;
                const float dw = distance * object->scale;
                if (dw > result.distance) continue;
                const HvVector3 cw = frame.PointOut(contact);
                const HvVector3 nw = frame.DirectionOut(tri.plane->Normal());
                if ((flags & kCollect) && (pf & includeMask)) Collect(collected, nw, cw, dw, &tri, room);
                if (pf & excludeMask) continue;
                result.distance = dw;
                result.point = cw;
                result.normal = nw;
                result.polygon = &tri;
                result.room = room;
                result.object = nullptr;
                found = true;
            }
        }
    }
    return found;
}

HvSimPortal* HvVoxel::SweepQueryPortals(const HvVector3& start, const HvVector3& end, float radius,
                                        const HvVector3& direction, const HvArray<HvSimPortal*>& roomPortals,
                                        HvVector3& contact)
{
    const uint32_t mark = HvQueryMarks()[2];
    float best = kBig;
    HvSimPortal* winner = nullptr;
    for (uint16_t index : portals) {
        if (index >= roomPortals.Count()) continue;
        HvSimPortal* portal = roomPortals[index];
        if (!portal || portal->queryMark == mark) continue;
        portal->queryMark = mark;
        HvVector3 at;
        float distance = 0.0f;
        if (!portal->IntersectSphere(start, end, radius, direction, at, distance) || !(distance < best)) continue;
        if (winner) winner->queryMark = 0;
        winner = portal;
        best = distance;
        contact = at;
    }
    return winner;
}

bool HvVoxel::SweepQueryControllers(const HvVector3& start, const HvVector3& end, float radius,
                                    const HvVector3& direction, HvTraceHit& result, HvSimController* ignore,
                                    bool sweep, HvSimRoom* room, uint32_t flags, uint32_t excludeMask)
{
    const uint32_t mark = HvQueryMarks()[1];
    result.distance = kBig;
    float distance = kBig;
    bool found = false;
    for (HvVoxelControllerLink* l = links.First(); l; l = links.Next(l)) {
        HvSimController* object = l->controller;
        if (!object) return false;
        if (object == ignore || object->queryMark == mark || (object->queryFlags & flags)) continue;
        object->queryMark = mark;
        HvVector3 contact, normal;
        if (!object->IntersectSweptSphere(start, end, radius, direction, sweep, contact, distance, normal, flags,
                                          excludeMask))
            continue;
        if (!(distance < result.distance)) continue;
        result.distance = distance;
        result.point = contact;
        result.normal = normal;
        result.object = object;
        result.polygon = nullptr;
        result.room = room;
        found = true;
    }
    return found;
}
