// The rooms' ray casts and sphere traces: walks of the voxel partition that
// test what each voxel holds and go on into the next room through the portals
// they cross.
#include <cfloat>
#include <chrono>
#include <cmath>

#include "foundation/HvGeometry.h"
#include "foundation/HvQuaternion.h"
#include "foundation/HvRandom.h"
#include "foundation/HvRay.h"
#include "world/HvPartitionGroup.h"
#include "world/HvPolygonModel.h"
#include "world/HvQueryMarks.h"
#include "world/HvRayHit.h"
#include "world/HvSceneSettings.h"
#include "world/HvSimController.h"
#include "world/HvSimPortal.h"
#include "world/HvSimRoom.h"

namespace {

// The largest finite float stands for no distance limit. Its square overflows to infinity, so a
// portal crossing at a finite distance still compares as in range.
constexpr float kBig = 3.4028235e38f;
// Starts the next room's walk a little past the portal plane, not on the portal the query just
// came through.
constexpr float kPortalStep = 0.002f;
constexpr uint32_t kTwoSided = 0x100;
constexpr uint32_t kCrossings = 0x200;
constexpr uint32_t kCountOrCollect = 0x1000 | 0x2000;
constexpr uint32_t kNoObjects = 0x8 | 0x10 | 0x800;

bool Finite(const HvVector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// Objects are left out only when all three bits are set: 0x818 holds them all and skips objects,
// while 0x10 alone, or the benchmark's 0x20, still tests them.
bool ObjectsTested(uint32_t flags) { return (flags & kNoObjects) != kNoObjects; }

// One list serves every ray walk, nested rooms included. That works because WalkRay empties it
// before a voxel fills it and copies it into the hit's records before it recurses; entries left in
// it across the recursion would be lost.
HvArray<HvPassThroughHit>& RayScratch()
{
    static HvArray<HvPassThroughHit> list(1);
    return list;
}

HvArray<HvPassThroughHit>& SweepScratch()
{
    static HvArray<HvPassThroughHit> list(1);
    return list;
}

void AppendScratch(HvArray<HvQueryRecord>& records, const HvArray<HvPassThroughHit>& scratch)
{
    for (const HvPassThroughHit& e : scratch) {
        HvQueryRecord r;
        r.passThrough = e;
        records.Append(r);
    }
}

void AppendCrossing(HvArray<HvQueryRecord>& records, HvSimPortal* portal, const HvVector3& point)
{
    HvQueryRecord r;
    r.crossing.portal = portal;
    r.crossing.point = point;
    records.Append(r);
}

// The point where the line enters the room box when the start lies outside
// it (the parameter may be negative), else the start itself.
HvVector3 ClipToBox(const HvBoundingBox& box, const HvVector3& start, const HvVector3& d)
{
    // With a box from x = 0 to 10, a start at x = -5 and direction (1, 0, 0), t0 is 5 and the walk
    // begins at x = 0. A line that misses the box gives the start back.
    if (box.Contains(start)) return start;
    float t0 = 0.0f, t1 = 0.0f;
    if (!IntersectLineBox(start, d, box, t0, t1)) return start;
    return start + d * t0;
}

// Passed by reference from room to room. The origin stays the caller's start, not the point where
// a room's walk begins, so distances found in different rooms compare directly.
struct RayQuery {
    HvVector3 origin;
    HvVector3 direction;
    HvRayHit* hit;
    float maxDistance;
    HvSimController* ignore;
    uint32_t flags, exclude, include;
    // Counts over the whole recursion, which bounds a ray that portals lead round in a circle.
    int32_t crossings = 0;
};

struct TraceQuery {
    HvVector3 start, end, direction;
    float radius;
    HvTraceHit* hit;
    HvSimController* ignore;
    bool sweep;
    uint32_t flags, exclude, include;
    int32_t crossings = 0;
};

} // namespace

bool HvSimRoom::ContainsPoint(const HvVector3& p) const { return box.Contains(p); }

// ---- ray cast

namespace {

// Visits the voxels along the ray in order and keeps the nearest hit in q.hit, whose distance is
// also the limit for later tests. The first portal crossed before that hit ends this room's walk:
// the rest is left to a recursive call for the room behind it. After a miss, hit.room names the
// last room entered.
bool WalkRay(HvSimRoom& room, const HvVector3& working, RayQuery& q)
{
    HvRayHit& hit = *q.hit;
    hit.room = &room;
    if (!room.partition) return false;
    HvPartitionGroup& partition = *room.partition;
    const HvRay ray(working, q.direction);
    const HvVector3& d = q.direction;
    bool found = false;
    HvVoxelIterator it = partition.IterateSegment(ray, q.origin, q.maxDistance);
    float entryT = (working - q.origin).Dot(d);
    HvArray<HvPassThroughHit>& scratch = RayScratch();
    HvRayHit local; // reused: the voxel tests set what they report
    // The hit distance only falls during the walk, so each ray record needs
    // testing once.
    uint32_t* stamps = partition.RayStamps();
    // The voxel that holds the hit's point (looked up once per new hit), or
    // null while there is no hit or its point lies outside the partition.
    const HvVoxel* hitVoxel = nullptr;
    bool hitVoxelKnown = false;
    // A query that neither counts nor collects tests a voxel that holds
    // only ray records in step through them alone, straight into the hit.
    const bool plain = !(q.flags & kCountOrCollect);
    const bool twoSided = (q.flags & kTwoSided) != 0;
    const uint32_t* marks = HvQueryMarks();
    const uint32_t mark = marks[0];
    // The travel is saved before the step, so one voxel's exit becomes the next one's entry; in
    // the other order the height test would use the wrong span.
    for (; HvVoxel* voxel = it.Current(); entryT = it.Travelled(), it.Step()) {
        const float exitT = it.Travelled();
        // From z = 5 with d.z = -1, entry 2 and exit 4, the ray runs from z = 3 down to 1. A voxel
        // with top 2.5 is tested, one with top 0.5 is not. The skip covers triangles and foliage
        // only; objects and portals are still tested below.
        const float zIn = q.origin.z + d.z * entryT, zOut = q.origin.z + d.z * exitT;
        if (!((zIn < zOut ? zIn : zOut) <= voxel->top)) {
            // passes above all it holds
        } else if (plain && voxel->foliage.Count() == 0 && voxel->RayRecordsInStep()) {
            // Goes in as the limit and is read back as the distance of the record found. The cap
            // matters when the caller's maximum is infinite.
            float best = hit.distance < kBig ? hit.distance : kBig;
            if (const HvVoxelTriangle* r = voxel->NearestRayRecord(q.origin, d, twoSided, q.exclude, stamps, mark, best)) {
                hitVoxelKnown = false;
                hit.kind = 0;
                hit.normal = hit.secondNormal = HvVector3(r->plane[0], r->plane[1], r->plane[2]);
                hit.point = hit.secondPoint = q.origin + d * best;
                hit.distance = best;
                hit.polygon = r->polygon;
                hit.room = &room;
                hit.object = nullptr;
                hit.hitCode = 0;
                found = true;
            }
        } else {
            // The local hit is reused, so a count left from an earlier voxel would be added to the
            // total again.
            local.passThroughCount = 0;
            scratch.SetSize(0);
            if (voxel->RayQueryTriangles(&room, ray, local, scratch, q.origin, q.flags, q.exclude, q.include,
                                         hit.distance, stamps) &&
                local.distance < hit.distance) {
                hitVoxelKnown = false;
                hit.kind = 0;
                hit.normal = local.normal;
                hit.point = local.point;
                hit.secondNormal = local.secondNormal;
                hit.secondPoint = local.secondPoint;
                hit.distance = local.distance;
                hit.polygon = local.polygon;
                hit.room = local.room;
                hit.object = nullptr;
                hit.hitCode = 0;
                found = true;
            }
            // Runs whether or not this voxel gave a nearer hit: pass-through results add up over
            // the voxels tested.
            hit.passThroughCount += local.passThroughCount;
            AppendScratch(hit.records, scratch);
        }
        // Objects come after the triangles and must be strictly nearer, so at equal distance the
        // polygon hit stays.
        if (ObjectsTested(q.flags) && voxel->HasLinks()) {
            if (voxel->RayQueryControllers(ray, q.origin, local, q.ignore, &room, q.flags, q.exclude) &&
                local.distance < hit.distance) {
                hitVoxelKnown = false;
                hit.kind = local.kind;
                hit.normal = local.normal;
                hit.point = local.point;
                hit.secondNormal = local.secondNormal;
                hit.secondPoint = local.secondPoint;
                hit.distance = local.distance;
                hit.object = local.object;
                hit.polygon = local.polygon;
                hit.room = local.room;
                hit.hitCode = local.hitCode;
                found = true;
            }
        }
        HvVector3 crossing;
        if (HvSimPortal* portal = voxel->portals.Count() ? voxel->RayQueryPortals(ray, room.portals, crossing) : nullptr) {
            // A portal can be found from a voxel that does not hold the crossing. It is followed
            // only from the voxel that does, so that nearer voxels have been tested first.
            if (partition.GetVoxelAt(crossing) == voxel) {
                // A hit at distance 4 makes a crossing at 5 irrelevant (25 > 16). Without a hit
                // the distance is still the caller's maximum, so a crossing out of range ends the
                // walk as a miss.
                if ((crossing - q.origin).LengthSquared() > hit.distance * hit.distance) return found;
                HvSimRoom* next = portal->OtherRoom(&room);
                if (!next || ++q.crossings > HvSimRoom::kMaxPortalCrossings) return found;
                if (!hit.firstPortal) hit.firstPortal = portal;
                if (q.flags & kCrossings) AppendCrossing(hit.records, portal, crossing);
                // The hit goes along with its present distance, so the next room can replace it
                // only with something nearer.
                const bool later = WalkRay(*next, crossing + d * kPortalStep, q);
                return found || later;
            }
            portal->queryMark = 0; // the voxel that holds the crossing tests it again
        }
        if (found) {
            // A large triangle or object can be reported from a voxel the ray reaches before the
            // hit point. The hit is final only once the walk stands in the voxel that holds that
            // point, since voxels in between may hold something nearer.
            if (!hitVoxelKnown) {
                hitVoxel = partition.ContainsPoint(hit.secondPoint) ? partition.GetVoxelAt(hit.secondPoint) : nullptr;
                hitVoxelKnown = true;
            }
            if (hitVoxel && hitVoxel == voxel) return true;
            // Tested again in later voxels: a nearer hit there must still win.
            if (hit.object) hit.object->queryMark = marks[1] - 1;
            if (hit.polygon) const_cast<HvModelPolygon*>(hit.polygon)->queryMark = marks[0] - 1;
        }
    }
    return found;
}

} // namespace

// Needs a unit direction: the walk compares multiples of the direction with true lengths.
bool HvSimRoom::RayCast(const HvRay& ray, HvRayHit* hit, float maxDistance, HvSimController* ignore, uint32_t flags,
                        uint32_t excludeMask, uint32_t includeMask)
{
    if (!hit) return false;
    // Must come before the walk: marks left by the previous query would make its polygons, objects
    // and portals look already tested.
    HvAdvanceQueryMarks();
    hit->distance = maxDistance;
    hit->object = nullptr;
    hit->polygon = nullptr;
    hit->firstPortal = nullptr;
    hit->passThroughCount = 0;
    hit->room = this;
    // A ray without a direction, or with non-finite parts, has no walk.
    if (!Finite(ray.origin) || !Finite(ray.direction) || !(ray.direction.LengthSquared() > 0.0f) ||
        std::isnan(maxDistance))
        return false;
    RayQuery q{ray.origin, ray.direction, hit, maxDistance, ignore, flags, excludeMask, includeMask};
    // Only the walk starts at the clipped point; q keeps the ray's own origin for measuring.
    return WalkRay(*this, ClipToBox(box, ray.origin, ray.direction), q);
}

// ---- sphere trace

namespace {

// Unlike WalkRay, this visits the voxels of a box around the path, not in order along it. So a hit
// or a followed portal does not end the loop, and several portals of one room may each be
// followed.
bool WalkTrace(HvSimRoom& room, const HvVector3& working, TraceQuery& q)
{
    HvTraceHit& hit = *q.hit;
    hit.room = &room;
    if (!room.partition) return false;
    HvPartitionGroup& partition = *room.partition;
    const HvVector3 r(q.radius, q.radius, q.radius);
    HvBoundingBox area;
    // From (0, 0, 0) to (4, 0, 0) with radius 0.5, the voxels between x = -0.5 and 4.5 and y =
    // -0.5 and 0.5 are visited.
    area.AddPoint(working);
    area.AddPoint(q.end);
    HvArray<HvPassThroughHit>& scratch = SweepScratch();
    bool found = false, later = false;
    for (HvVoxelIterator it = partition.IterateBox(area.min - r, area.max + r); HvVoxel* voxel = it.Current();
         it.Step()) {
        HvTraceHit local;
        scratch.SetSize(0);
        if (voxel->SweepQueryTriangles(&room, q.start, q.end, q.radius, local, scratch, q.sweep, q.flags, q.exclude,
                                       q.include) &&
            local.distance < hit.distance) {
            hit.normal = local.normal;
            hit.point = local.point;
            hit.distance = local.distance;
            hit.polygon = local.polygon;
            hit.room = local.room;
            hit.object = nullptr;
            found = true;
        }
        AppendScratch(hit.records, scratch);
        if (ObjectsTested(q.flags)) {
            HvTraceHit objects;
            if (voxel->SweepQueryControllers(q.start, q.end, q.radius, q.direction, objects, q.ignore, q.sweep, &room,
                                             q.flags, q.exclude) &&
                objects.distance < hit.distance) {
                hit.normal = objects.normal;
                hit.point = objects.point;
                hit.distance = objects.distance;
                hit.object = objects.object;
                hit.polygon = objects.polygon;
                hit.room = objects.room;
                found = true;
            }
        }
        HvVector3 crossing;
        HvSimPortal* portal = voxel->SweepQueryPortals(working, q.end, q.radius, q.direction, room.portals, crossing);
        if (!portal) continue;
        if (partition.GetVoxelAt(crossing) != voxel) {
            portal->queryMark = 0;
            continue;
        }
        // Skips only this portal; a voxel visited later may still hold a nearer hit.
        if ((crossing - q.start).LengthSquared() > hit.distance * hit.distance) continue;
        HvSimRoom* next = portal->OtherRoom(&room);
        if (!next || ++q.crossings > HvSimRoom::kMaxPortalCrossings) continue;
        if (!hit.firstPortal) hit.firstPortal = portal;
        if (q.flags & kCrossings) AppendCrossing(hit.records, portal, crossing);
        // The extra radius takes the sphere clear of the portal plane on a head-on crossing:
        // radius 0.5 starts the next walk 0.502 further on.
        if (WalkTrace(*next, crossing + q.direction * (q.radius + kPortalStep), q)) {
            later = true;
        } else if (found && portal->plane.SignedDistance(q.start) * portal->plane.SignedDistance(hit.point) >= 0.0f) {
            // The recursive call has set hit.room to the next room though it found nothing nearer.
            // It is set back when the start and the hit lie on the same side of the portal: plane
            // distances 2 and 1 give a positive product, 2 and -1 a negative one.
            hit.room = &room;
        }
    }
    return found || later;
}

} // namespace

bool HvSimRoom::TraceSegment(const HvVector3& start, const HvVector3& end, float radius, HvTraceHit* hit,
                             HvSimController* ignore, uint32_t flags, uint32_t excludeMask, uint32_t includeMask)
{
    if (!hit) return false;
    HvAdvanceQueryMarks();
    const HvVector3 d = end - start;
    const float length = std::sqrt(d.LengthSquared());
    hit->distance = length;
    hit->room = this;
    hit->object = nullptr;
    hit->polygon = nullptr;
    hit->firstPortal = nullptr;
    // No length (or a non-finite one) and no usable radius: nothing to trace.
    if (!(length > 0.0f) || !std::isfinite(length) || !(radius >= 0.0f) || !std::isfinite(radius)) {
        // The negated comparison also catches NaN, so zero and NaN lengths report 0. An unusable
        // radius on a good segment leaves the segment's length as the distance.
        if (!(length > 0.0f)) hit->distance = 0.0f;
        return false;
    }
    // sweep is set only when the path is longer than the radius: length 0.3 with radius 0.5 clears
    // it.
    TraceQuery q{start, end, d * (1.0f / length), radius, hit, ignore, length > radius, flags, excludeMask,
                 includeMask};
    // The sphere's front reaches one radius past the end, so hits up to there count. A miss leaves
    // this sum as the distance.
    hit->distance = length + radius;
    return WalkTrace(*this, ClipToBox(box, start, q.direction), q);
}

// ---- portals and raw geometry

bool HvSimRoom::FindCrossedPortal(const HvRay& ray, float maxDistance, HvSimPortal*& portal)
{
    portal = nullptr;
    HvAdvanceQueryMarks();
    if (!partition || !Finite(ray.origin) || !Finite(ray.direction) || !(ray.direction.LengthSquared() > 0.0f))
        return false;
    const HvVector3 working = ClipToBox(box, ray.origin, ray.direction);
    const HvRay walk(working, ray.direction);
    for (HvVoxelIterator it = partition->IterateSegment(walk, ray.origin, maxDistance); HvVoxel* voxel = it.Current();
         it.Step()) {
        HvVector3 crossing;
        HvSimPortal* p = voxel->RayQueryPortals(walk, portals, crossing);
        if (!p) continue;
        // The range is measured from the ray's own origin, not from the clipped point. A portal
        // that fails either test has its mark cleared, so a later voxel can offer it again.
        if (partition->GetVoxelAt(crossing) == voxel &&
            (crossing - ray.origin).LengthSquared() <= maxDistance * maxDistance) {
            portal = p;
            return true;
        }
        p->queryMark = 0;
    }
    return false;
}

bool HvSimRoom::RayCrossesAnyPortal(const HvRay& ray) const
{
    // Asks each portal directly, without the partition and without a distance limit.
    for (HvSimPortal* p : portals) {
        HvVector3 point;
        float distance = 0.0f;
        if (p && p->IntersectRay(ray, point, distance)) return true;
    }
    return false;
}

bool HvSimRoom::RayCastGeometry(const HvRay& ray, HvVector3& point, float& t) const
{
    float best = kBig;
    bool found = false;
    float t0 = 0.0f, t1 = 0.0f;
    // Only a quick rejection by the whole line: a box behind the origin passes here, and its
    // triangles fail on tt > 0 below. On a miss, point and t keep the caller's values.
    if (!model || !IntersectLineBox(ray.origin, ray.direction, box, t0, t1)) return false;
    const HvVector3& o = ray.origin;
    const HvVector3& d = ray.direction;
    for (const HvPolygonGroup* group : model->groups) {
        if (!group) continue;
        for (const HvModelPolygon& tri : group->polygons) {
            if (!tri.vertex[0] || !tri.vertex[1] || !tri.vertex[2] || !tri.plane) continue;
            // Triangles facing away from the ray or edge-on to it are skipped.
            if (!(d.Dot(tri.plane->Normal()) < 0.0f)) continue;
            const HvVector3& a = *tri.vertex[0];
            const HvVector3 e1 = *tri.vertex[1] - a, e2 = *tri.vertex[2] - a;
            // Solves for the weights u, v and the ray parameter by Cramer's rule. For the triangle
            // (0,0,0), (1,0,0), (0,1,0), origin (0.25, 0.25, 1) and direction (0, 0, -1), det is
            // 1, u and v are 0.25 and tt is 1.
            const HvVector3 p = d.Cross(e2);
            const float det = e1.Dot(p);
            if (det == 0.0f || !std::isfinite(det)) continue;
            const HvVector3 s = o - a;
            const float u = s.Dot(p) / det;
            const HvVector3 qv = s.Cross(e1);
            const float v = d.Dot(qv) / det;
            const float tt = e2.Dot(qv) / det;
            // Written as a negation so that NaN is rejected too.
            if (!(u >= 0.0f && u <= 1.0f && v >= 0.0f && u + v <= 1.0f && tt > 0.0f && tt < best)) continue;
            best = tt;
            found = true;
        }
    }
    if (!found) return false;
    t = best;
    point = o + d * best;
    return true;
}

// ---- the ray-cast benchmark

void HvSimRoom::SampleRays(int32_t sampleCount, HvArray<HvRay>& rays) const
{
    rays.SetSize(0);
    const int32_t triangles = store.floorTriangles.Count();
    if (triangles == 0 || sampleCount <= 0) return;
    const HvSceneSettings* settings = HvSceneSettings::Get();
    const HvSceneSettings defaults;
    const HvSceneSettings& s = settings ? *settings : defaults;
    // The generator is shared, so its seed is put back at the end and sampling does not disturb
    // other users' sequence.
    const uint32_t saved = g_HvRandom.GetSeed();
    g_HvRandom.Seed(0x5EED1234u); // the same samples on every call
    // For 100 samples on 30 triangles each gets 3 and the last takes the remaining 13. With 10
    // samples only the first 10 triangles are used.
    const int32_t each = sampleCount / triangles > 0 ? sampleCount / triangles : 1;
    int32_t made = 0;
    for (int32_t k = 0; k < triangles && made < sampleCount; ++k) {
        const HvModelPolygon* poly = store.floorTriangles[k].polygon;
        const int32_t n = k == triangles - 1 ? sampleCount - made : each;
        for (int32_t i = 0; i < n && made < sampleCount; ++i) {
            float a = g_HvRandom.NextFloat(), b = g_HvRandom.NextFloat();
            // Folds the pair back into the triangle: 0.8 and 0.6 become 0.2 and 0.4, which leaves
            // 0.4 for the first vertex.
            if (a + b > 1.0f) {
                a = 1.0f - a;
                b = 1.0f - b;
            }
            const float heading = g_HvRandom.RangeFloat(0.0f, 3.14159265f);
            const float elevation = g_HvRandom.RangeFloat(-3.14159265f / 4.0f, 3.14159265f / 4.0f);
            // Counted before the vertex check, so a polygon without vertices uses up its share and
            // the list can end up shorter than sampleCount.
            ++made;
            if (!poly || !poly->vertex[0] || !poly->vertex[1] || !poly->vertex[2]) continue;
            const HvVector3 p = *poly->vertex[0] * (1.0f - a - b) + *poly->vertex[1] * a + *poly->vertex[2] * b +
                                s.upAxis * s.pathLength10;
            const HvQuaternion turn = HvQuaternion(s.upAxis, heading) * HvQuaternion(s.rightAxis, elevation);
            HvVector3 dir;
            turn.RotateVector(dir, s.forwardAxis);
            dir.Normalize();
            rays.Append(HvRay(p, dir));
        }
    }
    g_HvRandom.Seed(saved);
}

void HvSimRoom::BenchmarkRayCasts(int32_t sampleCount, float& average)
{
    // Without floor triangles average keeps the caller's value; with them but no rays it becomes
    // 0.
    if (store.floorTriangles.Count() == 0) return;
    HvArray<HvRay> rays(1);
    SampleRays(sampleCount, rays);
    // The clock starts after sampling, so the average, in milliseconds per ray, covers the casts
    // alone.
    const auto begin = std::chrono::steady_clock::now();
    HvRayHit hit;
    for (const HvRay& ray : rays) RayCast(ray, &hit, kBig, nullptr, 0x20, 0, 0);
    const std::chrono::duration<double, std::milli> total = std::chrono::steady_clock::now() - begin;
    average = rays.Count() > 0 ? float(total.count() / double(rays.Count())) : 0.0f;
}
