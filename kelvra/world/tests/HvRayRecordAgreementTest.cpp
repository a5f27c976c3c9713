// The plain ray cast reads the partitions' flat triangle records; a counting
// query with nothing included (so nothing is counted) walks the polygons
// themselves. On many random rays, through a map of rooms joined by doorways
// and through the sample maps, both answer the same, bit for bit: whether
// anything was hit, distance, polygon, object, room, point, normal and the
// first portal. The seed is new on every run and printed with a failure.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "CorvaneBuildPaths.h"
#include "MapFileTestSupport.h"
#include "WorldRoomsFixture.h"
#include "foundation/HvRay.h"
#include "testing/MapWriter.h"
#include "testing/SampleCompound.h"
#include "world/HvPartitionGroup.h"
#include "world/HvRayHit.h"
#include "world/HvSimPortal.h"
#include "world/HvSimRoom.h"
#include "world/HvSimScene.h"
#include "world/HvSimMAPLoader.h"
#include "world/MAPLoader.h"

namespace {

using mapwriter::Triangle;
using mapwriter::Vec3;

uint32_t Bits(float f)
{
    uint32_t u;
    std::memcpy(&u, &f, sizeof u);
    return u;
}

bool SameBits(const HvVector3& a, const HvVector3& b)
{
    return Bits(a.x) == Bits(b.x) && Bits(a.y) == Bits(b.y) && Bits(a.z) == Bits(b.z);
}

std::string Text(const HvVector3& v)
{
    return "(" + std::to_string(v.x) + ", " + std::to_string(v.y) + ", " + std::to_string(v.z) + ")";
}

// Casts from random points of random rooms of the scene and compares the two
// paths; returns the number of two-sided hits, stops at the first difference.
class RayAgreement {
public:
    explicit RayAgreement(std::vector<HvSimRoom*> rooms) : rooms_(std::move(rooms))
    {
        const uint32_t seed = std::random_device{}();
        random_.seed(seed);
        seedText_ = "seed " + std::to_string(seed);
    }

    const std::string& Seed() const { return seedText_; }

    int Run(int rays)
    {
        int hits = 0;
        for (int k = 0; k < rays && !failed_; ++k) {
            HvSimRoom* room = rooms_[size_t(Uniform(0.0f, float(rooms_.size()))) % rooms_.size()];
            const HvBoundingBox& box = room->box;
            HvVector3 o(Uniform(box.min.x, box.max.x), Uniform(box.min.y, box.max.y), Uniform(box.min.z, box.max.z));
            HvVector3 d;
            switch (k % 8) {
            case 0: // along an axis: ties on voxel faces
                d = HvVector3(0, 0, 0);
                (&d.x)[k / 8 % 3] = (k / 24) % 2 ? 1.0f : -1.0f;
                break;
            case 1: // level, as the sight and shot tests mostly are
                d = HvVector3(Uniform(-1, 1), Uniform(-1, 1), 0);
                break;
            case 3: // from a point of a half-unit grid along an axis: onto the
                    // tiles' shared edges and diagonals, where two triangles
                    // give the same distance and list order decides
                o = HvVector3(std::floor(o.x * 2.0f) * 0.5f, std::floor(o.y * 2.0f) * 0.5f,
                              std::floor(o.z * 2.0f) * 0.5f + 0.25f);
                d = HvVector3(0, 0, 0);
                (&d.x)[k / 8 % 3] = (k / 24) % 2 ? 1.0f : -1.0f;
                if (k / 8 % 2 == 0) d = HvVector3(0, 0, -1);
                break;
            case 2: // from outside the room box (the start is clipped to it)
                o = o + HvVector3(Uniform(-20, 20), Uniform(-20, 20), Uniform(-5, 5));
                d = HvVector3(Uniform(-1, 1), Uniform(-1, 1), Uniform(-1, 1));
                break;
            default:
                d = HvVector3(Uniform(-1, 1), Uniform(-1, 1), Uniform(-1, 1));
            }
            if (!(d.LengthSquared() > 1e-6f)) continue;
            d = d * (1.0f / std::sqrt(d.LengthSquared()));
            const float length = k % 3 == 0 ? Uniform(0.05f, 12.0f) : FLT_MAX;
            for (const uint32_t flags : {0x100u, 0x0u, 0x120u}) {
                if (Compare(room, HvRay(o, d), length, flags, k) && (flags & 0x100)) ++hits;
                if (failed_) break;
            }
        }
        return hits;
    }

private:
    float Uniform(float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(random_); }

    bool Compare(HvSimRoom* room, const HvRay& ray, float length, uint32_t flags, int k)
    {
        HvRayHit flat, polygons;
        const bool a = room->RayCast(ray, &flat, length, nullptr, flags, 0, 0);
        const bool b = room->RayCast(ray, &polygons, length, nullptr, flags | 0x1000, 0, 0);
        const char* differs = nullptr;
        if (a != b) differs = "hit";
        else if (a && Bits(flat.distance) != Bits(polygons.distance)) differs = "distance";
        else if (a && flat.polygon != polygons.polygon) differs = "polygon";
        else if (a && flat.object != polygons.object) differs = "object";
        else if (flat.room != polygons.room) differs = "room";
        else if (a && !SameBits(flat.point, polygons.point)) differs = "point";
        else if (a && !SameBits(flat.normal, polygons.normal)) differs = "normal";
        else if (flat.firstPortal != polygons.firstPortal) differs = "first portal";
        if (differs) {
            failed_ = true;
            ADD_FAILURE() << differs << " differs on ray " << k << " from " << Text(ray.origin) << " along "
                          << Text(ray.direction) << ", length " << length << ", flags " << flags << " (" << seedText_
                          << "): " << flat.distance << " against " << polygons.distance;
        }
        return a;
    }

    std::vector<HvSimRoom*> rooms_;
    std::mt19937 random_;
    std::string seedText_;
    bool failed_ = false;
};

void Quad(std::vector<Triangle>& out, Vec3 a, Vec3 b, Vec3 c, Vec3 d)
{
    out.push_back({a, b, c});
    out.push_back({a, c, d});
}

constexpr float kSize = 8.0f, kHeight = 3.0f, kDoorHalf = 0.6f, kDoorTop = 2.2f;

// An upright wall along x (at y) or along y (at x), with a door in its
// middle when door is set.
void Wall(std::vector<Triangle>& out, bool alongX, float at, float lo, float hi, bool door)
{
    auto piece = [&](float u0, float u1, float z0, float z1) {
        if (alongX) Quad(out, {u0, at, z0}, {u1, at, z0}, {u1, at, z1}, {u0, at, z1});
        else Quad(out, {at, u0, z0}, {at, u1, z0}, {at, u1, z1}, {at, u0, z1});
    };
    if (!door) return piece(lo, hi, 0, kHeight);
    const float c = (lo + hi) * 0.5f;
    piece(lo, c - kDoorHalf, 0, kHeight);
    piece(c + kDoorHalf, hi, 0, kHeight);
    piece(c - kDoorHalf, c + kDoorHalf, kDoorTop, kHeight);
}

// Rooms of 8 × 8 × 3 in a grid, each with a tiled floor, a ceiling, pillars
// of several heights, a ramp and a tilted slab (triangles that cross many
// voxels at odd angles), joined by doorways entered in both partitions.
struct DoorGrid {
    static constexpr int kX = 3, kY = 2;

    DoorGrid()
    {
        HvSimRoom* grid[kY][kX] = {};
        for (int ry = 0; ry < kY; ++ry)
            for (int rx = 0; rx < kX; ++rx) {
                mapwriter::Room r;
                r.name = std::to_string(ry * kX + rx);
                const float x0 = rx * kSize, y0 = ry * kSize, x1 = x0 + kSize, y1 = y0 + kSize, s = kSize / 4;
                for (int i = 0; i < 4; ++i)
                    for (int j = 0; j < 4; ++j)
                        Quad(r.floors, {x0 + i * s, y0 + j * s, 0}, {x0 + (i + 1) * s, y0 + j * s, 0},
                             {x0 + (i + 1) * s, y0 + (j + 1) * s, 0}, {x0 + i * s, y0 + (j + 1) * s, 0});
                Quad(r.walls, {x0, y0, kHeight}, {x0, y1, kHeight}, {x1, y1, kHeight}, {x1, y0, kHeight});
                Wall(r.walls, false, x0, y0, y1, rx > 0);
                Wall(r.walls, false, x1, y0, y1, rx < kX - 1);
                Wall(r.walls, true, y0, x0, x1, ry > 0);
                Wall(r.walls, true, y1, x0, x1, ry < kY - 1);
                for (int p = 0; p < 4; ++p) {
                    const float x = x0 + 2.0f + 4.0f * float(p % 2), y = y0 + 2.0f + 4.0f * float(p / 2);
                    const float w = 0.3f, h = 1.0f + 0.5f * float(p);
                    Quad(r.walls, {x - w, y - w, 0}, {x + w, y - w, 0}, {x + w, y - w, h}, {x - w, y - w, h});
                    Quad(r.walls, {x + w, y - w, 0}, {x + w, y + w, 0}, {x + w, y + w, h}, {x + w, y - w, h});
                    Quad(r.walls, {x + w, y + w, 0}, {x - w, y + w, 0}, {x - w, y + w, h}, {x + w, y + w, h});
                    Quad(r.walls, {x - w, y + w, 0}, {x - w, y - w, 0}, {x - w, y - w, h}, {x - w, y + w, h});
                    Quad(r.walls, {x - w, y - w, h}, {x + w, y - w, h}, {x + w, y + w, h}, {x - w, y + w, h});
                }
                Quad(r.floors, {x0 + 3.1f, y0 + 0.5f, 0}, {x0 + 4.9f, y0 + 0.5f, 1.3f},
                     {x0 + 4.9f, y0 + 1.7f, 1.3f}, {x0 + 3.1f, y0 + 1.7f, 0});
                r.walls.push_back({{x0 + 0.7f, y0 + 4.3f, 0.4f}, {x0 + 3.3f, y0 + 5.1f, 2.6f}, {x0 + 1.1f, y0 + 7.2f, 1.1f}});
                rooms.push_back(world.Load(r));
                grid[ry][rx] = rooms.back();
                if (!grid[ry][rx]) return;
            }
        auto door = [&](HvSimRoom* a, HvSimRoom* b, bool alongX, float at, float c) {
            auto* p = new HvSimPortal();
            p->SetName("door");
            p->roomA = a;
            p->roomB = b;
            const float lo = c - kDoorHalf, hi = c + kDoorHalf;
            if (alongX) {
                p->corners[0] = {lo, at, 0}, p->corners[1] = {hi, at, 0};
                p->corners[2] = {hi, at, kDoorTop}, p->corners[3] = {lo, at, kDoorTop};
            } else {
                p->corners[0] = {at, lo, 0}, p->corners[1] = {at, hi, 0};
                p->corners[2] = {at, hi, kDoorTop}, p->corners[3] = {at, lo, kDoorTop};
            }
            p->plane.FromPoints(p->corners[0], p->corners[1], p->corners[2]);
            world.scene.AddPortal(p);
            for (HvSimRoom* r : {a, b}) r->partition->AddPortal(p, uint16_t(r->portals.Count() - 1), r);
        };
        for (int ry = 0; ry < kY; ++ry)
            for (int rx = 0; rx < kX; ++rx) {
                if (rx + 1 < kX) door(grid[ry][rx], grid[ry][rx + 1], false, (rx + 1) * kSize, ry * kSize + kSize / 2);
                if (ry + 1 < kY) door(grid[ry][rx], grid[ry + 1][rx], true, (ry + 1) * kSize, rx * kSize + kSize / 2);
            }
        built = true;
    }

    worldrooms::World world;
    std::vector<HvSimRoom*> rooms;
    bool built = false;
};

std::vector<HvSimRoom*> SceneRooms()
{
    std::vector<HvSimRoom*> rooms;
    for (HvSimRoom* r : HvSimScene::Get()->rooms)
        if (r && r->partition) rooms.push_back(r);
    return rooms;
}

} // namespace

TEST(HvRayRecordAgreementTest, RoomsJoinedByDoorwaysAnswerAsThePolygonsOnManyRandomRays)
{
    DoorGrid map;
    ASSERT_TRUE(map.built);
    RayAgreement rays(map.rooms);
    SCOPED_TRACE(rays.Seed());
    EXPECT_GT(rays.Run(120000), 60000);
}

// The records follow the geometry: a wall taken out of a partition answers
// no more on either path, and put back it answers as before.
TEST(HvRayRecordAgreementTest, RecordsFollowATriangleTakenOutAndPutBack)
{
    DoorGrid map;
    ASSERT_TRUE(map.built);
    HvSimRoom* room = map.rooms[0];
    const HvRay ray(HvVector3(4.0f, 4.0f, 2.6f), HvVector3(-1, 0, 0));
    HvRayHit before;
    ASSERT_TRUE(room->RayCast(ray, &before, FLT_MAX, nullptr, 0x100, 0, 0));
    HvModelPolygon* wall = const_cast<HvModelPolygon*>(before.polygon);
    ASSERT_NE(wall, nullptr);
    room->partition->RemoveTriangle(wall);
    for (const uint32_t flags : {0x100u, 0x1100u}) {
        HvRayHit after;
        if (room->RayCast(ray, &after, FLT_MAX, nullptr, flags, 0, 0)) {
            EXPECT_NE(after.polygon, wall) << flags;
        }
    }
    RayAgreement removed(map.rooms);
    SCOPED_TRACE(removed.Seed());
    removed.Run(5000);
    ASSERT_GT(room->partition->AddTriangle(*wall->vertex[0], *wall->vertex[1], *wall->vertex[2], wall), 0);
    HvRayHit back;
    ASSERT_TRUE(room->RayCast(ray, &back, FLT_MAX, nullptr, 0x100, 0, 0));
    EXPECT_EQ(back.polygon, wall);
    EXPECT_EQ(Bits(back.distance), Bits(before.distance));
    RayAgreement restored(map.rooms);
    SCOPED_TRACE(restored.Seed());
    restored.Run(5000);
}

TEST(HvRayRecordAgreementTest, TheSampleMapsRoomsAnswerAsThePolygonsOnRandomRays)
{
    const std::string data = CORVANE_SAMPLE_DATA_DIR;
    {
        mapfiletest::LoaderRig rig;
        OrlMAPLoader loader;
        ASSERT_TRUE(loader.Load((data + "/maps/training.map").c_str()));
        ASSERT_TRUE(loader.LoadRoomData());
        RayAgreement rays(SceneRooms());
        SCOPED_TRACE("training: " + rays.Seed());
        EXPECT_GT(rays.Run(40000), 10000);
    }
    {
        mapfiletest::LoaderRig rig;
        // As the sample content test loads it: the surfaces' groups need the
        // display's render parts, which this layer does not have.
        mapwriter::Map map = sample::CompoundMap();
        for (auto* list : {&map.rooms, &map.props})
            for (mapwriter::Room& r : *list) r.floorSurface = r.wallSurface = mapwriter::Room::kNoSurface;
        OrlMAPLoader loader;
        ASSERT_TRUE(loader.Load(rig.Write("compound.map", mapwriter::WriteMap(map)).c_str()));
        ASSERT_TRUE(loader.LoadRoomData());
        RayAgreement rays(SceneRooms());
        SCOPED_TRACE("compound: " + rays.Seed());
        EXPECT_GT(rays.Run(40000), 10000);
    }
}
