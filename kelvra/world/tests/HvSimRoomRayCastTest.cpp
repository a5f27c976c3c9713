#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>
#include <sstream>
#include <vector>

#include "SimObjectFakes.h"
#include "SimRoomsFixture.h"
#include "world/HvPartitionGroup.h"
#include "world/HvPolygonModel.h"
#include "world/HvRayHit.h"
#include "world/HvSimController.h"
#include "world/HvSimPortal.h"
#include "world/HvSimRoom.h"
#include "foundation/HvRandom.h"
#include "scene/HvSceneInterface.h"
#include "scene/rooms/HvPortal.h"

using simfakes::Object;
using simrooms::DoorRooms;

namespace {

bool Cast(HvSimRoom* room, HvVector3 o, HvVector3 d, HvRayHit& hit, float maxDistance = FLT_MAX,
          uint32_t flags = 0, HvSimController* ignore = nullptr)
{
    return room->RayCast(HvRay(o, d), &hit, maxDistance, ignore, flags, 0, 0);
}

// A cylinder object standing in the room and linked into its voxels.
void Stand(Object& o, HvSimRoom* hint, float radius = 0.35f, float height = 1.7f)
{
    o.controller.hitRadius = radius;
    o.controller.hitHeight = height;
    o.controller.UpdateRoom(hint);
    o.controller.RelinkToVoxels();
}

} // namespace

TEST(HvSimRoomRayCastTest, RayHitsTheNearWallAndMeasuresFromTheQueryOrigin)
{
    DoorRooms w;
    HvRayHit hit;
    ASSERT_TRUE(Cast(w.roomA, {2, 2, 1}, {-1, 0, 0}, hit));
    EXPECT_NEAR(hit.distance, 2.0f, 1e-4f);
    EXPECT_NE(hit.polygon, nullptr);
    EXPECT_EQ(hit.object, nullptr);
    EXPECT_EQ(hit.room, w.roomA);
    EXPECT_NEAR(hit.secondPoint.x, 0.0f, 1e-4f);
    EXPECT_NEAR(hit.normal.x, 1.0f, 1e-4f);
    // From outside the room box, pointing in: the back of the wall counts only two-sided.
    EXPECT_FALSE(Cast(w.roomA, {-5, 2, 1}, {1, 0, 0}, hit, 3.0f));
    ASSERT_TRUE(Cast(w.roomA, {-5, 2, 1}, {1, 0, 0}, hit, FLT_MAX, 0x100));
    EXPECT_NEAR(hit.distance, 5.0f, 1e-4f);
    // Floor from above.
    ASSERT_TRUE(Cast(w.roomA, {1, 1, 2}, {0, 0, -1}, hit));
    EXPECT_NEAR(hit.distance, 2.0f, 1e-4f);
}

TEST(HvSimRoomRayCastTest, RayGoesThroughTheDoorOnlyWhenItReachesIt)
{
    DoorRooms w;
    HvRayHit hit;
    ASSERT_TRUE(Cast(w.roomA, {2, 2, 1}, {1, 0, 0}, hit, FLT_MAX, 0x200));
    EXPECT_NEAR(hit.distance, 6.0f, 1e-4f);
    EXPECT_EQ(hit.room, w.roomB);
    EXPECT_EQ(hit.firstPortal, w.door);
    ASSERT_EQ(hit.records.Count(), 1);
    EXPECT_EQ(hit.records[0].crossing.portal, w.door);
    EXPECT_NEAR(hit.records[0].crossing.point.x, 4.0f, 1e-4f);
    // Too short to reach the door: room 0 only, no portal.
    HvRayHit shortHit;
    EXPECT_FALSE(Cast(w.roomA, {2, 2, 1}, {1, 0, 0}, shortHit, 1.5f));
    EXPECT_EQ(shortHit.firstPortal, nullptr);
    EXPECT_EQ(shortHit.room, w.roomA);
    // Long enough for the door, not the wall: the room entered last.
    HvRayHit mid;
    EXPECT_FALSE(Cast(w.roomA, {2, 2, 1}, {1, 0, 0}, mid, 4.0f));
    EXPECT_EQ(mid.firstPortal, w.door);
    EXPECT_EQ(mid.room, w.roomB);
    // Beside the door the wall line at x = 4 has no wall here, but no portal either: the ray ends in room 0.
    HvRayHit beside;
    EXPECT_FALSE(Cast(w.roomA, {2, 0.5f, 1}, {1, 0, 0}, beside));
    EXPECT_EQ(beside.firstPortal, nullptr);
}

TEST(HvSimRoomRayCastTest, ObjectsAreHitUnlessIgnoredExcludedOrUnlinked)
{
    DoorRooms w;
    Object soldier("soldier", {6, 2, 0});
    Stand(soldier, w.roomB);
    ASSERT_EQ(soldier.controller.room, w.roomB);
    HvRayHit hit;
    ASSERT_TRUE(Cast(w.roomA, {2, 2, 1}, {1, 0, 0}, hit));
    EXPECT_EQ(hit.object, &soldier.controller);
    EXPECT_NEAR(hit.distance, 3.65f, 1e-3f);
    EXPECT_EQ(hit.room, w.roomB);
    EXPECT_EQ(hit.polygon, nullptr);
    // Flags 0x818: no object at all.
    ASSERT_TRUE(Cast(w.roomA, {2, 2, 1}, {1, 0, 0}, hit, FLT_MAX, 0x818));
    EXPECT_EQ(hit.object, nullptr);
    // The ignored object is never reported.
    ASSERT_TRUE(Cast(w.roomA, {2, 2, 1}, {1, 0, 0}, hit, FLT_MAX, 0, &soldier.controller));
    EXPECT_EQ(hit.object, nullptr);
    // Query bits shared with the flags skip it.
    soldier.controller.queryFlags = 0x10;
    ASSERT_TRUE(Cast(w.roomA, {2, 2, 1}, {1, 0, 0}, hit, FLT_MAX, 0x10));
    EXPECT_EQ(hit.object, nullptr);
    soldier.controller.queryFlags = 0;
    // Kind 4: never linked, never hit.
    soldier.controller.UnlinkFromVoxels();
    soldier.controller.movementMode = HvSimController::kShapeNone;
    soldier.controller.RelinkToVoxels();
    ASSERT_TRUE(Cast(w.roomA, {2, 2, 1}, {1, 0, 0}, hit));
    EXPECT_EQ(hit.object, nullptr);
    soldier.controller.SetRoom(nullptr);
}

TEST(HvSimRoomRayCastTest, AnObjectAtTheDoorIsFoundFromTheRoomBehindIt)
{
    DoorRooms w;
    Object crate("crate", {3.7f, 2, 0});
    crate.controller.movementMode = HvSimController::kShapeBox;
    crate.controller.localBox.Set({-0.5f, -0.5f, 0}, {0.5f, 0.5f, 1});
    crate.controller.UpdateRoom(w.roomA);
    crate.controller.RelinkToVoxels();
    // Cast from room 1 towards it, stopping short of the door's crossing at 4 + the wall.
    HvRayHit hit;
    ASSERT_TRUE(Cast(w.roomB, {6, 2, 0.5f}, {-1, 0, 0}, hit, 1.9f));
    EXPECT_EQ(hit.object, &crate.controller);
    EXPECT_NEAR(hit.distance, 6.0f - 4.2f, 1e-3f);
    crate.controller.SetRoom(nullptr);
}

TEST(HvSimRoomRayCastTest, ZeroOrNaNRaysHitNothing)
{
    DoorRooms w;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    HvRayHit hit;
    EXPECT_FALSE(Cast(w.roomA, {2, 2, 1}, {0, 0, 0}, hit));
    EXPECT_FALSE(Cast(w.roomA, {2, 2, 1}, {nan, 0, 0}, hit));
    EXPECT_FALSE(Cast(w.roomA, {nan, 2, 1}, {1, 0, 0}, hit));
    EXPECT_FALSE(Cast(w.roomA, {2, 2, 1}, {1, 0, 0}, hit, nan));
    HvTraceHit trace;
    EXPECT_FALSE(w.roomA->TraceSegment({2, 2, 1}, {2, 2, 1}, 0.3f, &trace, nullptr, 0, 0, 0));
    EXPECT_EQ(trace.distance, 0.0f);
    EXPECT_FALSE(w.roomA->TraceSegment({2, 2, 1}, {nan, 2, 1}, 0.3f, &trace, nullptr, 0, 0, 0));
}

namespace {

// Every render portal answers "crossed, here": a walk that trusted it alone
// would go back and forth between the rooms.
class EveryPortalCrossed : public HvSceneInterface {
public:
    bool PortalIntersectRay(const HvPortal*, const HvRay& ray, HvVector3& point, float& distance) const override
    {
        point = ray.origin;
        distance = 0.0f;
        ++calls;
        return true;
    }
    mutable int calls = 0;
};

} // namespace

TEST(HvSimRoomRayCastTest, AWalkThroughALoopOfPortalsEnds)
{
    DoorRooms w;
    // A second door back from room 1 into room 0, in the same voxels.
    auto* back = new HvSimPortal();
    back->SetName("door2");
    back->roomA = w.roomB;
    back->roomB = w.roomA;
    for (int k = 0; k < 4; ++k) back->corners[k] = w.door->corners[k];
    w.scene.AddPortal(back);
    for (HvSimRoom* r : {w.roomA, w.roomB}) r->partition->AddPortal(back, uint16_t(r->portals.Count() - 1), r);
    EveryPortalCrossed scene;
    HvPortal opening;
    w.door->renderPortal = back->renderPortal = &opening;
    HvSceneInterface::Publish(&scene);
    HvRayHit hit;
    Cast(w.roomA, {3.9f, 2, 1}, {1, 0, 0}, hit, FLT_MAX, 0x200);
    HvSceneInterface::Publish(nullptr);
    EXPECT_GT(scene.calls, 0) << "the walk asked the render portals";
    EXPECT_LE(hit.records.Count(), HvSimRoom::kMaxPortalCrossings);
    EXPECT_NE(hit.firstPortal, nullptr);
}

TEST(HvSimRoomRayCastTest, SphereTraceFollowsTheDoorAndStopsAtTheFarWall)
{
    DoorRooms w;
    HvTraceHit hit;
    ASSERT_TRUE(w.roomA->TraceSegment({2, 2, 1}, {10, 2, 1}, 0.2f, &hit, nullptr, 0x200, 0, 0));
    EXPECT_EQ(hit.room, w.roomB);
    EXPECT_EQ(hit.firstPortal, w.door);
    EXPECT_NEAR(hit.point.x, 8.0f, 1e-3f);
    EXPECT_NEAR(hit.distance, 6.0f, 1e-3f);
    EXPECT_GE(hit.records.Count(), 1);
    // An object in the way is met first.
    Object soldier("soldier", {6, 2, 0});
    Stand(soldier, w.roomB);
    HvTraceHit objectHit;
    ASSERT_TRUE(w.roomA->TraceSegment({2, 2, 1}, {10, 2, 1}, 0.2f, &objectHit, nullptr, 0, 0, 0));
    EXPECT_EQ(objectHit.object, &soldier.controller);
    EXPECT_LT(objectHit.distance, 6.0f);
    soldier.controller.SetRoom(nullptr);
}

TEST(HvSimRoomRayCastTest, PortalSearchAndGeometryCast)
{
    DoorRooms w;
    HvSimPortal* portal = nullptr;
    EXPECT_TRUE(w.roomA->FindCrossedPortal(HvRay({2, 2, 1}, {1, 0, 0}), 10.0f, portal));
    EXPECT_EQ(portal, w.door);
    EXPECT_FALSE(w.roomA->FindCrossedPortal(HvRay({2, 2, 1}, {1, 0, 0}), 1.0f, portal));
    EXPECT_EQ(portal, nullptr);
    EXPECT_TRUE(w.roomA->RayCrossesAnyPortal(HvRay({2, 2, 1}, {1, 0, 0})));
    EXPECT_FALSE(w.roomA->RayCrossesAnyPortal(HvRay({2, 2, 1}, {-1, 0, 0})));
    HvVector3 point;
    float t = 0.0f;
    ASSERT_TRUE(w.roomA->RayCastGeometry(HvRay({2, 2, 1}, {-1, 0, 0}), point, t));
    EXPECT_NEAR(t, 2.0f, 1e-4f);
    EXPECT_TRUE(w.roomA->ContainsPoint({4, 4, 0}));
}

TEST(HvSimRoomRayCastTest, BenchmarkLeavesTheGeneratorAsItWas)
{
    DoorRooms w;
    HvArray<HvRay> first(1), second(1);
    w.roomA->SampleRays(50, first);
    const uint32_t seed = g_HvRandom.GetSeed();
    w.roomA->SampleRays(50, second);
    EXPECT_EQ(g_HvRandom.GetSeed(), seed);
    ASSERT_EQ(first.Count(), 50);
    ASSERT_EQ(second.Count(), 50);
    for (int32_t k = 0; k < 50; ++k) {
        EXPECT_EQ(first[k].origin, second[k].origin);
        EXPECT_NEAR(first[k].origin.z, 1.75f, 1e-5f);
        EXPECT_NEAR(first[k].direction.Length(), 1.0f, 1e-4f);
    }
    float average = -1.0f;
    w.roomA->BenchmarkRayCasts(50, average);
    EXPECT_GE(average, 0.0f);
    HvSimRoom empty;
    float untouched = -1.0f;
    empty.BenchmarkRayCasts(50, untouched);
    EXPECT_EQ(untouched, -1.0f);
}

namespace {

// Every voxel lists its triangles' ray records entry for entry, from the
// partition's own table.
void ExpectRecordsInStep(const HvPartitionGroup& partition)
{
    for (int32_t i = 0; i < partition.CountX(); ++i)
        for (int32_t j = 0; j < partition.CountY(); ++j)
            for (int32_t k = 0; k < partition.CountZ(); ++k) {
                const HvVoxel& v = *partition.VoxelAt(i, j, k);
                if (v.triangles.Count() == 0) continue;
                ASSERT_TRUE(v.RayRecordsInStep()) << i << " " << j << " " << k;
                for (int32_t n = 0; n < v.triangles.Count(); ++n)
                    EXPECT_EQ(v.rayTable->Data()[v.rayRecords[n]].polygon, v.triangles[n]);
            }
}

} // namespace

// The plain ray test reads flat copies of the triangles; a counting query
// (nothing included, so nothing counted) walks the polygons themselves. Both
// must give the same hit, bit for bit, also after a triangle is removed and
// for a partition read back from its cache record.
TEST(HvSimRoomRayCastTest, FlatTriangleRecordsAnswerAsThePolygonsDo)
{
    DoorRooms w;
    ExpectRecordsInStep(*w.roomA->partition);
    HvArray<HvRay> rays(1);
    w.roomA->SampleRays(300, rays);
    ASSERT_EQ(rays.Count(), 300);
    auto compare = [&](HvSimRoom* room) {
        int hits = 0;
        // Two-sided, then one-sided (back faces rejected on both paths).
        for (const uint32_t sides : {0x100u, 0x0u}) {
            for (const HvRay& ray : rays) {
                HvRayHit flat, polygons;
                const bool a = room->RayCast(ray, &flat, FLT_MAX, nullptr, sides, 0, 0);
                const bool b = room->RayCast(ray, &polygons, FLT_MAX, nullptr, sides | 0x1000, 0, 0);
                EXPECT_EQ(a, b);
                if (!a || !b) continue;
                if (sides) ++hits;
                EXPECT_EQ(flat.distance, polygons.distance);
                EXPECT_EQ(flat.polygon, polygons.polygon);
                EXPECT_EQ(flat.normal, polygons.normal);
                EXPECT_EQ(flat.point, polygons.point);
                EXPECT_EQ(flat.room, polygons.room);
            }
        }
        return hits;
    };
    EXPECT_GT(compare(w.roomA), 150); // the rooms have no ceiling

    // Removing the wall the first ray hits keeps the records in step.
    HvRayHit first;
    ASSERT_TRUE(Cast(w.roomA, {2, 2, 1}, {-1, 0, 0}, first));
    HvModelPolygon* wall = const_cast<HvModelPolygon*>(first.polygon);
    w.roomA->partition->RemoveTriangle(wall);
    ExpectRecordsInStep(*w.roomA->partition);
    HvRayHit after;
    if (Cast(w.roomA, {2, 2, 1}, {-1, 0, 0}, after)) {
        EXPECT_NE(after.polygon, wall);
    }
    compare(w.roomA);

    // A partition read from its cache record has records of its own.
    std::ostringstream out;
    ASSERT_TRUE(w.roomB->WriteCachePartition(out));
    std::istringstream in(out.str());
    ASSERT_TRUE(w.roomB->ReadCachePartition(in));
    ExpectRecordsInStep(*w.roomB->partition);
    HvArray<HvRay> raysB(1);
    w.roomB->SampleRays(100, raysB);
    rays = raysB;
    EXPECT_GT(compare(w.roomB), 20);
}

// Random rays, the flat records (each tested once per ray however many
// voxels list it) against the polygons: the same hit, distance, polygon,
// point and room, also with short ray lengths, rays along the axes (ties
// on voxel faces) and rays through the door into the next room.
TEST(HvSimRoomRayCastTest, RecordsTestedOncePerRayAnswerAsThePolygonsOnRandomRays)
{
    DoorRooms w;
    HvRandom random;
    random.Seed(77);
    const auto uniform = [&](float lo, float hi) { return random.RangeFloat(lo, hi); };
    int hits = 0, crossed = 0;
    for (int k = 0; k < 3000; ++k) {
        HvVector3 o(uniform(0.05f, 3.95f), uniform(0.05f, 3.95f), uniform(0.05f, 2.9f));
        HvVector3 d(uniform(-1, 1), uniform(-1, 1), uniform(-1, 1));
        if (k % 5 == 0) d = HvVector3(k % 2 ? 1.0f : -1.0f, 0, 0);             // along x, through the door's height
        if (k % 7 == 0) o = HvVector3(2.0f, 2.0f, 1.0f), d = HvVector3(1, uniform(-0.2f, 0.2f), 0); // at the door
        if (!(d.LengthSquared() > 1e-6f)) continue;
        d = d * (1.0f / std::sqrt(d.LengthSquared()));
        const float length = k % 3 == 0 ? uniform(0.1f, 4.0f) : FLT_MAX;
        for (const uint32_t sides : {0x100u, 0x0u}) {
            HvRayHit flat, polygons;
            const bool a = Cast(w.roomA, o, d, flat, length, sides);
            const bool b = Cast(w.roomA, o, d, polygons, length, sides | 0x1000);
            ASSERT_EQ(a, b) << k;
            if (!a) continue;
            hits += sides != 0;
            crossed += flat.room != w.roomA;
            EXPECT_EQ(flat.distance, polygons.distance) << k;
            EXPECT_EQ(flat.polygon, polygons.polygon) << k;
            EXPECT_EQ(flat.point, polygons.point) << k;
            EXPECT_EQ(flat.room, polygons.room) << k;
            EXPECT_EQ(flat.firstPortal, polygons.firstPortal) << k;
        }
    }
    EXPECT_GT(hits, 1000);
    EXPECT_GT(crossed, 50);
}

// Triangles taken out one by one in a shuffled order (each removal moves a
// voxel's last record into the freed place) keep every voxel's records in
// step with its triangles, and random rays still answer as the polygons do;
// the triangles put back answer as before their removal.
TEST(HvSimRoomRayCastTest, RecordsFollowShuffledRemovalsAndAnswerAsThePolygons)
{
    DoorRooms w;
    HvPartitionGroup& partition = *w.roomA->partition;
    std::vector<HvModelPolygon*> all;
    for (HvPolygonGroup* g : w.roomA->model->groups)
        if (g && !(g->flags & 0x8))
            for (HvModelPolygon& t : g->polygons) all.push_back(&t);
    ASSERT_GE(all.size(), 6u);
    HvRandom random;
    random.Seed(5);
    for (size_t k = all.size(); k > 1; --k) std::swap(all[k - 1], all[size_t(random.NextFloat() * float(k)) % k]);
    const auto compare = [&](int rays) {
        int hits = 0;
        for (int k = 0; k < rays; ++k) {
            const HvVector3 o(random.RangeFloat(0.1f, 3.9f), random.RangeFloat(0.1f, 3.9f), random.RangeFloat(0.1f, 2.9f));
            HvVector3 d(random.RangeFloat(-1, 1), random.RangeFloat(-1, 1), random.RangeFloat(-1, 1));
            if (!(d.LengthSquared() > 1e-6f)) continue;
            d = d * (1.0f / std::sqrt(d.LengthSquared()));
            HvRayHit flat, polygons;
            const bool a = Cast(w.roomA, o, d, flat, FLT_MAX, 0x100);
            const bool b = Cast(w.roomA, o, d, polygons, FLT_MAX, 0x1100);
            EXPECT_EQ(a, b) << k;
            if (!a || !b) continue;
            ++hits;
            EXPECT_EQ(flat.distance, polygons.distance) << k;
            EXPECT_EQ(flat.polygon, polygons.polygon) << k;
            EXPECT_EQ(flat.room, polygons.room) << k;
        }
        return hits;
    };
    const size_t removed = all.size() - 1;
    for (size_t n = 0; n < removed; ++n) {
        partition.RemoveTriangle(all[n]);
        ExpectRecordsInStep(partition);
        compare(100);
    }
    for (size_t n = 0; n < removed; ++n) {
        HvModelPolygon& t = *all[n];
        EXPECT_GT(partition.AddTriangle(*t.vertex[0], *t.vertex[1], *t.vertex[2], &t), 0);
    }
    ExpectRecordsInStep(partition);
    EXPECT_GT(compare(400), 100);
}

// The voxels' link test reads the head of their voxel chain: it agrees with
// the list's own emptiness as an object is linked, moved and taken away.
TEST(HvSimRoomRayCastTest, VoxelLinkTestAgreesWithTheLinkList)
{
    DoorRooms w;
    const auto linked = [&]() {
        int count = 0;
        for (HvSimRoom* room : {w.roomA, w.roomB})
            for (HvVoxelIterator it = room->partition->IterateAll(); HvVoxel* v = it.Current(); it.Step()) {
                EXPECT_EQ(v->HasLinks(), !v->links.IsEmpty());
                count += v->HasLinks();
            }
        return count;
    };
    const int before = linked();
    Object soldier("soldier", {2, 2, 0});
    Stand(soldier, w.roomA);
    EXPECT_GT(linked(), before);
    HvRayHit hit;
    ASSERT_TRUE(Cast(w.roomA, {0.5f, 2, 1}, {1, 0, 0}, hit));
    EXPECT_EQ(hit.object, &soldier.controller);
    soldier.controller.UnlinkFromVoxels();
    EXPECT_EQ(linked(), before);
    HvRayHit wall;
    ASSERT_TRUE(Cast(w.roomA, {0.5f, 2, 1}, {1, 0, 0}, wall));
    EXPECT_EQ(wall.object, nullptr);
    soldier.controller.SetRoom(nullptr);
}
