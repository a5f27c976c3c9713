/*
 * Saves and restores a room's triangles, walls and cylinders as four counted lists in one fixed
 * order, which writing and reading must share since nothing in the stream names a list. Triangles
 * point into the collision geometry, so a record stores a group index in place of the pointer, and
 * reading looks the pointer up again. Reading fills local arrays first and moves them into the
 * store only after the last record has passed, so a failure on the way touches nothing.
 */
#include "world/HvRoomGeometryStore.h"

#include <utility>

#include "foundation/HvLog.h"
#include "foundation/HvStreamIO.h"
#include "world/HvPolygonModel.h"

void HvStaticCylinder::Set(const HvVector3& p, float r, float r2, float h)
{
    position = p;
    radius = r;
    secondRadius = r2;
    height = h;
    queryMark = 0;
}

void HvRoomGeometryStore::Reset()
{
    floorTriangles.SetSize(0);
    secondTriangles.SetSize(0);
    walls.SetSize(0);
    cylinders.SetSize(0);
    floorMark = 0;
}

namespace {

// The group index of a record: where its triangle sits in the geometry.
uint16_t GroupOf(const HvFloorTriangle& t) { return t.polygon ? t.polygon->groupIndex : 0xFFFF; }

void WriteTriangles(std::ostream& out, const HvArray<HvFloorTriangle>& list)
{
    WriteLE(out, static_cast<uint32_t>(list.Count()));
    for (const HvFloorTriangle& t : list) {
        t.Write(out);
        // The group goes beside the triangle because t.index counts only within its group; a
        // triangle without a polygon gets 0xFFFF.
        WriteLE(out, GroupOf(t));
    }
}

// Returns false so that a failing check can log and leave in one statement.
bool Refuse(const char* what, uint32_t value)
{
    HvLog::Line("HvRoomGeometryStore: ", what, " ", value);
    return false;
}

bool ReadCount(std::istream& in, uint32_t& n, uint64_t unit, const char* what)
{
    if (!ReadLE(in, n)) return Refuse("short record before a count at", 0);
    if (!HvStreamHolds(in, n, unit)) return Refuse(what, n);
    return true;
}

bool ReadTriangles(std::istream& in, const HvPolygonModel* geometry, HvArray<HvFloorTriangle>& list, const char* what)
{
    uint32_t n = 0;
    // The unit is the triangle's own bytes plus 2 for the group index behind it; too small a unit
    // would let a bad count through to the allocation.
    if (!ReadCount(in, n, HvFloorTriangle::kStreamBytes + 2, what)) return false;
    // SetSize is given an int32_t, and a count above 0x7FFFFFFF would not fit in it.
    if (n > 0x7FFFFFFFu) return Refuse(what, n);
    HvArray<HvFloorTriangle> read(60);
    if (n > 0 && !read.SetSize(int32_t(n))) return Refuse(what, n);
    for (uint32_t i = 0; i < n; ++i) {
        HvFloorTriangle& t = read[int32_t(i)];
        uint16_t group = 0;
        if (!t.Read(in) || !ReadLE(in, group)) return Refuse("short triangle record", i);
        if (!geometry || group >= geometry->groups.Count() || !geometry->groups[group])
            return Refuse("triangle record names a missing group:", group);
        const HvPolygonGroup& g = *geometry->groups[group];
        if (t.index >= g.polygons.Count()) return Refuse("triangle record names a missing triangle:", t.index);
        // The pointer goes into the group's polygon array, so the geometry has to outlive the
        // store's use of it and keep that array in place.
        t.polygon = &g.polygons[t.index];
    }
    list = std::move(read);
    return true;
}

} // namespace

bool HvRoomGeometryStore::Write(std::ostream& out) const
{
    WriteTriangles(out, floorTriangles);
    WriteTriangles(out, secondTriangles);
    WriteLE(out, static_cast<uint32_t>(walls.Count()));
    for (const HvWall& w : walls) w.Write(out);
    WriteLE(out, static_cast<uint32_t>(cylinders.Count()));
    for (const HvStaticCylinder& c : cylinders) {
        WriteLE(out, c.position.x);
        WriteLE(out, c.position.y);
        WriteLE(out, c.position.z);
        WriteLE(out, c.radius);
        WriteLE(out, c.secondRadius);
        WriteLE(out, c.height);
    }
    return bool(out);
}

bool HvRoomGeometryStore::Read(std::istream& in, const HvPolygonModel* geometry)
{
    HvArray<HvFloorTriangle> floors(60), seconds(60);
    HvArray<HvWall> w(60);
    HvArray<HvStaticCylinder> c(60);
    if (!ReadTriangles(in, geometry, floors, "floor-triangle count exceeds the record:")) return false;
    if (!ReadTriangles(in, geometry, seconds, "second-triangle count exceeds the record:")) return false;
    uint32_t n = 0;
    if (!ReadCount(in, n, HvWall::kStreamBytes, "wall count exceeds the record:")) return false;
    if (n > 0 && !w.SetSize(int32_t(n))) return Refuse("wall count exceeds the record:", n);
    for (uint32_t i = 0; i < n; ++i)
        if (!w[int32_t(i)].Read(in)) return Refuse("short wall record", i);
    // 24 is six values of 4 bytes: position x, y and z, the two radii and the height. Ten
    // cylinders thus need 240 bytes left in the stream.
    if (!ReadCount(in, n, 24, "cylinder count exceeds the record:")) return false;
    if (n > 0 && !c.SetSize(int32_t(n))) return Refuse("cylinder count exceeds the record:", n);
    for (uint32_t i = 0; i < n; ++i) {
        HvStaticCylinder& s = c[int32_t(i)];
        if (!ReadLE(in, s.position.x) || !ReadLE(in, s.position.y) || !ReadLE(in, s.position.z) ||
            !ReadLE(in, s.radius) || !ReadLE(in, s.secondRadius) || !ReadLE(in, s.height))
            return Refuse("short cylinder record", i);
        s.queryMark = 0;
    }
    // Arrays stored with count 0 are left as they are.
    if (floors.Count()) floorTriangles = std::move(floors);
    if (seconds.Count()) secondTriangles = std::move(seconds);
    if (w.Count()) walls = std::move(w);
    if (c.Count()) cylinders = std::move(c);
    return true;
}
