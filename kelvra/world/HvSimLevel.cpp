/*
 * Collects a level's triangles, cover points and path points, lays a grid over its floor, answers
 * position queries and moves the level to and from binary streams. SetRoom has to come first,
 * because triangle indices are checked against the store it supplies and are dropped without one.
 * The floor triangles must then be added before BuildGrid, which sizes the grid from the box they
 * have grown. Grid queries draw their marks from one counter in the store, while the plain floor
 * searches walk the index list instead. The readers fill temporaries and replace the level's lists
 * only near the end, so most failures leave those lists unchanged.
 */
#include "world/HvSimLevel.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "foundation/HvGeometry2D.h"
#include "foundation/HvLog.h"
#include "foundation/HvStreamIO.h"
#include "world/HvFloorTriangle.h"
#include "world/HvPolygonModel.h"
#include "world/HvRoomGeometryStore.h"
#include "world/HvSceneSettings.h"
#include "world/HvSimRoom.h"
#include "world/HvSimScene.h"
#include "world/HvTransitionLine.h"

namespace {

constexpr float kGridCellSize = 1.0f;
constexpr float kFloorTriangleBelow = -0.05f; // FindFloorTriangle takes a plane at most this far above the point

// Falls back to 0.35 when no scene settings exist.
float BodyRadius()
{
    const HvSceneSettings* s = HvSceneSettings::Get();
    return s ? s->bodyRadius : 0.35f;
}

// Replaces the list only after the last element has been read, so a failure leaves the caller's
// list alone. The count is held against both the limit and the bytes left before memory is taken:
// three u16 entries need 6 bytes. The capacity is at least 1 even for an empty list.
template <class T>
bool ReadCountedList(std::istream& in, HvArray<T>& list, uint32_t limit = 0xFFFF)
{
    uint32_t n = 0;
    if (!ReadLE(in, n) || n > limit || !HvStreamHolds(in, n, sizeof(T))) return false;
    HvArray<T> read(n > 0 ? int32_t(n) : 1);
    if (!read.SetSizeNoCopy(int32_t(n))) return false;
    for (uint32_t k = 0; k < n; ++k)
        if (!ReadLE(in, read[int32_t(k)])) return false;
    list = std::move(read);
    return true;
}

template <class T>
void WriteCountedList(std::ostream& out, const HvArray<T>& list)
{
    WriteLE<uint32_t>(out, uint32_t(list.Count()));
    for (const T& v : list) WriteLE<T>(out, v);
}

} // namespace

HvVector3 HvLevelVolume::Transform(const HvVector3& p) const
{
    return {p.x * m[0] + p.y * m[3] + p.z * m[6] + m[9], p.x * m[1] + p.y * m[4] + p.z * m[7] + m[10],
            p.x * m[2] + p.y * m[5] + p.z * m[8] + m[11]};
}

// One counter serves all levels, and returning it by reference lets a caller set it as well as
// read it. AssignNewId takes the value before raising it, so numbering starts at 0; being 16 bits
// wide, it wraps to 0 after 65535.
uint16_t& HvSimLevel::NextId()
{
    static uint16_t counter = 0;
    return counter;
}

HvSimLevel::HvSimLevel() { AssignNewId(); }

// The level and its grid must point at the same store, since both work with indices into it.
// Neither pointer is deleted by this class.
void HvSimLevel::SetRoom(HvSimRoom* owner, HvRoomGeometryStore* store)
{
    room = owner;
    geometry = store;
    grid.SetStore(store);
}

// The counter belongs to the store, so levels that share a store never draw the same mark until it
// wraps. This can be const because only the store changes. Without a store the mark is 0.
uint32_t HvSimLevel::NextFloorMark() const { return geometry ? ++geometry->floorMark : 0; }

const HvFloorTriangle* HvSimLevel::FloorTriangle(uint16_t index) const
{
    if (!geometry || index >= geometry->floorTriangles.Count()) return nullptr;
    return &geometry->floorTriangles[index];
}

// Indices are stored in 16 bits, so the upper bound matters: 65536 would otherwise be kept as 0
// and name another triangle. The floor box grows by each vertex present, and this is the box that
// BuildGrid divides. Adding the same index twice lists it twice.
void HvSimLevel::AddFloorTriangle(int32_t index)
{
    if (!geometry || index < 0 || index > 0xFFFF || index >= geometry->floorTriangles.Count()) return;
    floorIndices.Append(uint16_t(index));
    if (const HvModelPolygon* poly = geometry->floorTriangles[index].polygon)
        for (const HvVector3* v : poly->vertex)
            if (v) floorBox.AddPoint(*v);
}

// Follows the same rules as the floor list but grows a box of its own, which has no part in the
// size of the grid.
void HvSimLevel::AddSecondTriangle(int32_t index)
{
    if (!geometry || index < 0 || index > 0xFFFF || index >= geometry->secondTriangles.Count()) return;
    secondIndices.Append(uint16_t(index));
    if (const HvModelPolygon* poly = geometry->secondTriangles[index].polygon)
        for (const HvVector3* v : poly->vertex)
            if (v) secondBox.AddPoint(*v);
}

// Each vertex needs some volume that holds it, but not the same one, so a triangle reaching across
// two adjoining volumes is accepted. A missing vertex or an empty volume list gives false;
// ReadCache empties that list, so this test belongs to the time before a cache is loaded.
bool HvSimLevel::ContainsTriangle(const HvFloorTriangle& triangle) const
{
    const HvModelPolygon* poly = triangle.polygon;
    if (!poly) return false;
    for (const HvVector3* v : poly->vertex) {
        if (!v) return false;
        bool inside = false;
        for (const HvLevelVolume& vol : volumes)
            if (vol.box.Contains(vol.Transform(*v))) {
                inside = true;
                break;
            }
        if (!inside) return false;
    }
    return true;
}

bool HvSimLevel::BuildGrid()
{
    const float r = BodyRadius();
    // The growth stays in floorBox, so a second call would widen it again. ContainsPoint2D uses
    // the same box and therefore accepts points in this margin too.
    floorBox.Grow(HvVector3(r, r, r));
    const float ex = std::ceil((floorBox.max.x - floorBox.min.x) / kGridCellSize);
    const float ey = std::ceil((floorBox.max.y - floorBox.min.y) / kGridCellSize);
    if (!(ex >= 1.0f) || !(ey >= 1.0f)) return false; // empty box (or NaN): no grid
    // The limit is applied while the value is still a float, because converting a huge extent to
    // int32_t would be undefined. A grown width of 4.9 gives 5 cells; one of 40 gives kMaxCells,
    // with the box itself kept whole.
    const int32_t nx = ex > float(HvLevelGrid::kMaxCells) ? HvLevelGrid::kMaxCells : int32_t(ex);
    const int32_t ny = ey > float(HvLevelGrid::kMaxCells) ? HvLevelGrid::kMaxCells : int32_t(ey);
    if (!grid.SetCount(nx, ny)) return false;
    grid.SetBox(floorBox.min, floorBox.max);
    return grid.Build();
}

bool HvSimLevel::AddCoverPoint(const HvVector3& position, const HvVector2& edgeA, const HvVector2& edgeB,
                               uint8_t value1, uint8_t value3)
{
    HvCoverPoint c;
    c.position = position;
    c.directionA = edgeA;
    c.directionB = edgeB;
    c.firstFlag = value1;
    c.thirdFlag = value3;
    const int32_t at = coverPoints.Append(c);
    if (at < 0) return false;
    // The grid is handed the position in coverPoints, so that list must not be reordered while the
    // grid is in use.
    grid.AddCoverPoint(at, position);
    return true;
}

const HvCoverPoint* HvSimLevel::GetCoverPoint(int32_t index) const
{
    return index >= 0 && index < coverPoints.Count() ? &coverPoints[index] : nullptr;
}

void HvSimLevel::AddPathPoint(const HvVector3& position)
{
    // The list begins with another growth step, and ReadCache can bring one in as well. It is
    // copied once into a list with a step of 100, so that a run of additions does not reallocate
    // for each point. Pointers to path points do not survive this.
    if (pathPoints.GrowStep() != 100) {
        HvArray<HvPathPoint> grown(100);
        for (const HvPathPoint& p : pathPoints) grown.Append(p);
        pathPoints = std::move(grown);
    }
    HvPathPoint p;
    p.position = position;
    pathPoints.Append(p);
}

// Closes the gap by moving later points down one place, which keeps their order: removing 2 of
// five points turns 3 and 4 into 2 and 3. Indices above the removed one that are held elsewhere
// must be lowered to match.
bool HvSimLevel::RemovePathPoint(int32_t index)
{
    if (index < 0 || index >= pathPoints.Count()) return false;
    for (int32_t k = index; k + 1 < pathPoints.Count(); ++k) pathPoints[k] = pathPoints[k + 1];
    pathPoints.SetSize(pathPoints.Count() - 1);
    return true;
}

void HvSimLevel::RemovePathDataFromAll(uint32_t key)
{
    HvMemoryPool<PathFindingData>& pool = PathFindingData::Pool();
    for (HvPathPoint& p : pathPoints) p.RemovePathData(key, pool);
}

// Call this after a wall has left the store, so that higher indices follow their walls down:
// removing 4 turns {2, 4, 7} into {2, 4, 6}. An entry equal to the removed index is not dropped
// here, so the caller has to take it out first.
void HvSimLevel::RenumberWalls(int32_t removed)
{
    for (uint16_t& w : wallIndices)
        if (int32_t(w) > removed) --w;
}

bool HvSimLevel::GetFloorHeightAt(const HvVector3& p, float& height, const HvFloorTriangle*& triangle) const
{
    // Without cells no mark is drawn, and the outputs keep their values.
    if (!grid.HasCells()) return false;
    return grid.FloorBelow(p, height, triangle, NextFloorMark());
}

bool HvSimLevel::GetSecondTriangleHeightAt(const HvVector3& p, float& height, const HvFloorTriangle*& triangle) const
{
    if (!grid.HasCells()) return false;
    return grid.SecondTriangleAt(p, height, triangle, NextFloorMark());
}

bool HvSimLevel::FindCylinderNearSegment(const HvVector3& a, const HvVector3& b, float radius, HvVector3& centre,
                                         float& cylinderRadius) const
{
    return grid.FindCylinderNearSegment(a, b, radius, NextFloorMark(), centre, cylinderRadius);
}

bool HvSimLevel::CircleOverlaps(const HvStaticCylinder& circle, float extraRadius) const
{
    return grid.CircleOverlaps(circle, extraRadius, NextFloorMark());
}

bool HvSimLevel::MoveCircle(const HvVector3& start, HvVector3& position, float radius, float height, bool push,
                            bool& inFoliage, bool& wallHit, const HvWall*& wall, bool includeFlaggedWalls,
                            bool withCylinders, bool frontOnly) const
{
    return grid.MoveCircle(start, position, radius, height, push, NextFloorMark(), inFoliage, wallHit, wall,
                           includeFlaggedWalls, withCylinders, frontOnly);
}

bool HvSimLevel::RectangleOverlaps(const HvVector3& centre, const HvQuaternion& orientation,
                                   const HvVector2& localMin, const HvVector2& localMax, float height,
                                   bool& inFoliage, bool includeFlaggedWalls, bool withCylinders) const
{
    return grid.RectangleOverlaps(centre, orientation, localMin, localMax, height, NextFloorMark(), inFoliage,
                                  includeFlaggedWalls, withCylinders);
}

// On entry, triangle is a hint, usually the last floor found, so it must be null or valid. If it
// still contains p it is kept without comparing other floors, which spares the search over the
// list. On failure both height and triangle stay as they were.
bool HvSimLevel::FindFloorTriangle(const HvVector3& p, float& height, const HvFloorTriangle*& triangle) const
{
    if (triangle && triangle->Contains(p)) {
        height = triangle->HeightAt(p.x, p.y);
        return true;
    }
    float best = FLT_MAX;
    const HvFloorTriangle* kept = nullptr;
    for (uint16_t index : floorIndices) {
        const HvFloorTriangle* t = FloorTriangle(index);
        if (!t || !t->polygon || !t->polygon->plane || !t->polygon->vertex[0] || !t->Contains(p)) continue;
        const HvPlane& pl = *t->polygon->plane;
        const HvVector3 d3 = p - *t->polygon->vertex[0];
        const float d = d3.x * pl.a + d3.y * pl.b + d3.z * pl.c;
        // d is measured along the plane's normal, not straight down, and the smallest accepted
        // value wins. Distances of 2.0, 0.3 and -0.2 select 0.3; the last is refused because its
        // plane lies too far above the point.
        if (d >= kFloorTriangleBelow && d < best) {
            best = d;
            kept = t;
        }
    }
    if (!kept) return false;
    height = kept->HeightAt(p.x, p.y);
    triangle = kept;
    return true;
}

bool HvSimLevel::HasFloorAt(const HvVector3& p) const
{
    for (uint16_t index : floorIndices)
        if (const HvFloorTriangle* t = FloorTriangle(index); t && t->Contains(p)) return true;
    return false;
}

// Takes the first containing triangle in list order, not the nearest as FindFloorTriangle does. On
// failure out is still written, as a copy of p.
bool HvSimLevel::FloorPointAt(const HvVector3& p, HvVector3& out) const
{
    for (uint16_t index : floorIndices)
        if (const HvFloorTriangle* t = FloorTriangle(index); t && t->Contains(p)) {
            out = HvVector3(p.x, p.y, t->HeightAt(p.x, p.y));
            return true;
        }
    out = p;
    return false;
}

bool HvSimLevel::ContainsPoint2D(const HvVector3& p) const { return floorBox.ContainsXY(p); }

bool HvSimLevel::IsOutdoor() const { return room && room->IsOutdoor(); }

// Compares floats exactly, which suits values carried unchanged through the streams. A NaN matches
// nothing, not even itself.
bool HvSimLevel::HasLevelMapValue(float value) const
{
    for (float v : levelMapValues)
        if (v == value) return true;
    return false;
}

bool HvSimLevel::SharesLevelMap(const HvSimLevel& other) const
{
    for (float v : levelMapValues)
        if (other.HasLevelMapValue(v)) return true;
    return false;
}

// Returns this level, with line null, when nothing is crossed, so a caller can assign the result
// directly. If several lines are crossed, the first in the list decides.
HvSimLevel* HvSimLevel::FindTransitionLineAt(const HvVector3& from, const HvVector3& to, HvTransitionLine*& line)
{
    for (HvTransitionLine* l : transitionLines)
        if (l && l->IsCrossedBy(from, to)) {
            line = l;
            return l->GetOtherLevel(this);
        }
    line = nullptr;
    return this;
}

HvSimLevel* HvSimLevel::LevelAcrossTransitionAt(const HvVector3& from, const HvVector3& to)
{
    HvTransitionLine* line = nullptr;
    return FindTransitionLineAt(from, to, line);
}

// True means that a line was near, not that a level lies behind it: outLevel can be null, and
// outRoom is then null as well.
bool HvSimLevel::FindTransitionLineNear(const HvVector3& p, float radius, HvSimRoom*& outRoom,
                                        HvSimLevel*& outLevel) const
{
    for (HvTransitionLine* l : transitionLines)
        if (l && l->IsNear(p, radius)) {
            outLevel = l->GetOtherLevel(this);
            outRoom = outLevel ? outLevel->room : nullptr;
            return true;
        }
    outLevel = nullptr;
    return false;
}

// Leaves line untouched on a miss, whereas FindTransitionLineAt sets it to null.
bool HvSimLevel::FindTransitionLineWithin(const HvVector3& p, float radius, HvTransitionLine*& line) const
{
    for (HvTransitionLine* l : transitionLines)
        if (l && l->IsNear(p, radius)) {
            line = l;
            return true;
        }
    return false;
}

bool HvSimLevel::ReadMap(std::istream& in)
{
    HvString readName;
    uint32_t nv = 0;
    if (!HvString::Read(in, readName) || !ReadLE(in, nv)) return false;
    // A volume takes 72 bytes: twelve 4-byte floats and 24 for the box. Three volumes therefore
    // need 216 bytes in the stream before the array is allocated.
    constexpr uint64_t kVolumeBytes = 12 * 4 + 24;
    if (nv > 0xFFFF || !HvStreamHolds(in, nv, kVolumeBytes)) {
        HvLog::Line("HvSimLevel: level \"", readName, "\" names ", nv, " volumes, more than its record holds");
        // Reading the count itself succeeded, so the stream would still look good. Setting failbit
        // lets a caller that tests only the stream notice the refusal.
        in.setstate(std::ios::failbit);
        return false;
    }
    HvArray<HvLevelVolume> vols(nv > 0 ? int32_t(nv) : 1);
    if (!vols.SetSizeNoCopy(int32_t(nv))) return false;
    for (uint32_t k = 0; k < nv; ++k) {
        float t[12];
        for (float& f : t) ReadLE(in, f);
        HvLevelVolume& vol = vols[int32_t(k)];
        if (!vol.box.Read(in)) return false;
        // Inverse of the 3 × 3 part by the adjugate, translation -t·R⁻¹.
        const float a = t[0], b = t[1], c = t[2], d = t[3], e = t[4], f = t[5], g = t[6], h = t[7], i = t[8];
        const float det = a * (e * i - f * h) - b * (d * i - f * g) + c * (d * h - e * g);
        // The negated comparison also catches a NaN determinant, so no division by it takes place.
        // The box has already been read at this point, which keeps the stream in step for the next
        // volume.
        if (!(std::fabs(det) >= 1e-6f)) {
            for (float& v : vol.m) v = 0.0f;
            continue;
        }
        const float inv[9] = {(e * i - f * h) / det, (c * h - b * i) / det, (b * f - c * e) / det,
                              (f * g - d * i) / det, (a * i - c * g) / det, (c * d - a * f) / det,
                              (d * h - e * g) / det, (b * g - a * h) / det, (a * e - b * d) / det};
        for (int q = 0; q < 9; ++q) vol.m[q] = inv[q];
        // The stream holds the volume's placement in the world, while m needs the way back. With
        // no rotation and a translation of (5, 0, 0), m[9] becomes -5, and a world x of 7 maps to
        // 2.
        for (int col = 0; col < 3; ++col)
            vol.m[9 + col] = -(t[9] * inv[col] + t[10] * inv[3 + col] + t[11] * inv[6 + col]);
    }
    HvArray<float> values;
    uint8_t dropped = 0;
    // The trailing byte is read only to leave the stream at the end of the record.
    if (!ReadCountedList(in, values) || !ReadLE(in, dropped)) {
        in.setstate(std::ios::failbit);
        return false;
    }
    name = readName;
    volumes = std::move(vols);
    levelMapValues = std::move(values);
    return true;
}

// The order of the fields must match ReadCache exactly, as nothing in the record labels them. The
// room is stored by its model's name, since a pointer means nothing in a file. Volumes are not
// written, and transition lines go through WriteCacheLines.
bool HvSimLevel::WriteCache(std::ostream& out) const
{
    HvString::Write(out, name);
    HvString::Write(out, room && room->model ? room->model->name : HvString(""));
    floorBox.Write(out);
    secondBox.Write(out);
    WriteCountedList(out, levelMapValues);
    WriteCountedList(out, floorIndices);
    WriteCountedList(out, secondIndices);
    WriteCountedList(out, wallIndices);
    grid.Write(out);
    WriteLE<uint32_t>(out, uint32_t(pathPoints.Count()));
    for (const HvPathPoint& p : pathPoints) p.Write(out);
    WriteLE<uint32_t>(out, uint32_t(coverPoints.Count()));
    for (const HvCoverPoint& c : coverPoints) c.Write(out);
    routes.Write(out);
    return bool(out);
}

// The geometry store must already be set, because the new grid is tied to it before it is read.
bool HvSimLevel::ReadCache(std::istream& in)
{
    HvString readName, roomName;
    HvBoundingBox fb, sb;
    HvArray<float> values;
    HvArray<uint16_t> floors, seconds, walls;
    if (!HvString::Read(in, readName) || !HvString::Read(in, roomName) || !fb.Read(in) || !sb.Read(in) ||
        !ReadCountedList(in, values) || !ReadCountedList(in, floors) || !ReadCountedList(in, seconds) ||
        !ReadCountedList(in, walls)) {
        in.setstate(std::ios::failbit);
        return false;
    }
    HvLevelGrid readGrid;
    readGrid.SetStore(geometry);
    if (!readGrid.Read(in)) return false;
    uint32_t np = 0;
    // The count is checked against the remaining bytes before allocation, and the same count is
    // then passed to each point and to the route table.
    if (!ReadLE(in, np) || np > 0xFFFF || !HvStreamHolds(in, np, 16)) {
        in.setstate(std::ios::failbit);
        return false;
    }
    HvArray<HvPathPoint> points(np > 0 ? int32_t(np) : 1);
    if (!points.SetSizeNoCopy(int32_t(np))) return false;
    for (uint32_t k = 0; k < np; ++k)
        if (!points[int32_t(k)].Read(in, int32_t(np))) return false;
    uint32_t nc = 0;
    if (!ReadLE(in, nc) || nc > 0xFFFF || !HvStreamHolds(in, nc, HvCoverPoint::kStreamBytes)) {
        in.setstate(std::ios::failbit);
        return false;
    }
    HvArray<HvCoverPoint> covers(nc > 0 ? int32_t(nc) : 1);
    if (!covers.SetSizeNoCopy(int32_t(nc))) return false;
    for (uint32_t k = 0; k < nc; ++k)
        if (!covers[int32_t(k)].Read(in)) return false;
    // The routes are read straight into the member, not into a temporary. This is the last step
    // that can fail, so the other members are still unchanged if it does.
    if (!routes.Read(in, int32_t(np))) return false;

    name = readName;
    floorBox = fb;
    secondBox = sb;
    levelMapValues = std::move(values);
    floorIndices = std::move(floors);
    secondIndices = std::move(seconds);
    wallIndices = std::move(walls);
    // The old cells pass into the local grid and are released with it on return.
    grid.Swap(readGrid);
    pathPoints = std::move(points);
    coverPoints = std::move(covers);
    volumes = HvArray<HvLevelVolume>(1);
    HvSimScene* scene = HvSimScene::Get();
    // Only the room pointer is looked up again; geometry keeps the store set earlier. Without a
    // scene the room is null, which is why users of room test it first.
    room = scene ? scene->FindRoomByName(roomName) : nullptr;
    return true;
}

bool HvSimLevel::WriteCacheLines(std::ostream& out) const
{
    WriteLE<uint32_t>(out, uint32_t(transitionLines.Count()));
    // A null entry is written as -1 so that the count and the positions stay the same.
    for (const HvTransitionLine* l : transitionLines) WriteLE<int32_t>(out, l ? l->index : -1);
    return bool(out);
}

// Lines are stored as scene indices, so the scene's transition lines must exist before this is
// called. Without a scene each entry becomes null; the searches over this list therefore test each
// pointer.
bool HvSimLevel::ReadCacheLines(std::istream& in)
{
    uint32_t n = 0;
    if (!ReadLE(in, n) || n > 0xFFFF || !HvStreamHolds(in, n, 4)) {
        in.setstate(std::ios::failbit);
        return false;
    }
    HvSimScene* scene = HvSimScene::Get();
    HvArray<HvTransitionLine*> lines(2);
    for (uint32_t k = 0; k < n; ++k) {
        int32_t index = -1;
        if (!ReadLE(in, index)) return false;
        lines.Append(scene ? scene->GetTransitionLine(index) : nullptr);
    }
    transitionLines = std::move(lines);
    return true;
}

// Looks for the highest floor below the wall's top along the wall's line moved out by the body
// radius, then decides whether the wall matters to a body standing there.
const HvFloorTriangle* HvSimLevel::FindFloorUnderWall(HvWall& wall, float& height) const
{
    const HvSceneSettings* s = HvSceneSettings::Get();
    const float radius = s ? s->bodyRadius : 0.35f;
    const float step = s ? s->stepHeight : 0.61f;
    const float zmin = wall.extent.min.z, zmax = wall.extent.max.z;
    HvVector2 a2, b2;
    wall.OffsetLine(a2, b2, radius);
    const HvVector3 a(a2.x, a2.y, wall.extent.min.z), b(b2.x, b2.y, wall.extent.min.z);
    if (!geometry || !grid.HasCells()) return nullptr;
    int32_t ia, ja, ib, jb;
    grid.CellAt(a, ia, ja);
    grid.CellAt(b, ib, jb);
    const HvFloorTriangle* kept = nullptr;
    float keptGap = FLT_MAX, keptH = 0.0f;
    // Visits the whole rectangle of cells between the two ends, not just those on the line. A
    // triangle listed in several cells may be tested again, which changes nothing because only a
    // smaller gap replaces the kept one.
    for (int32_t i = std::min(ia, ib); i <= std::max(ia, ib); ++i)
        for (int32_t j = std::min(ja, jb); j <= std::max(ja, jb); ++j) {
            const HvLevelGridCell* c = grid.GetCell(i, j);
            if (!c) continue;
            for (uint16_t index : c->floorTriangles) {
                const HvFloorTriangle* t = FloorTriangle(index);
                HvVector3 at;
                if (!t || !t->SegmentPoint(a, b, at)) continue;
                const float h = t->HeightAt(at.x, at.y);
                const float gap = zmax - 0.02f - h;
                // The smallest gap below the top wins. For a top at 3.0, floors at 0 and 2.5 leave
                // gaps of 2.98 and 0.48, so 2.5 is kept; a floor at 2.99 is passed over as level
                // with the top.
                if (h < zmax - 0.02f && gap < keptGap) {
                    keptGap = gap;
                    keptH = h;
                    kept = t;
                }
            }
        }
    if (!kept) return nullptr;
    // The height and the flag are set before the final test, so both can change even when null is
    // returned. The flag needs the wall's bottom to be no more than 0.002 above the floor.
    height = keptH;
    if (zmax >= keptH && keptH + 0.002f >= zmin) wall.flags |= 0x4000;
    // Accepts a wall that rises at least a step above the floor and begins no higher than 1.8 over
    // it, or one that reaches the floor from at least a step below. With the floor at 0 and a step
    // of 0.61, a wall from 0 to 0.5 fails both, while one from -1 to 0.3 passes the second.
    if ((zmin <= keptH + 1.8f && zmax >= keptH + step) || (zmax >= keptH && zmin <= keptH - step)) return kept;
    return nullptr;
}

// The cylinder goes into the grid whatever its size; the result only tells whether it is large
// enough for cover. With the default limits, a radius of 0.3 and a height of 1.0 give false,
// because the height is below 1.15.
bool HvSimLevel::AddCylinder(int32_t index, const HvStaticCylinder& cylinder)
{
    grid.AddCylinder(index);
    const HvSceneSettings* s = HvSceneSettings::Get();
    const float minRadius = s ? s->coverCylinderMinRadius : 0.1f;
    const float minHeight = s ? s->coverCylinderMinHeight : 1.15f;
    if (!(cylinder.radius >= minRadius && cylinder.height >= minHeight)) return false;
    HvCoverPoint c;
    c.position = cylinder.position;
    // Cover from a cylinder is stored as its centre and radius, without the edge directions that
    // AddCoverPoint records.
    c.reach = cylinder.radius;
    const int32_t at = coverPoints.Append(c);
    if (at >= 0) grid.AddCoverPoint(at, c.position);
    return true;
}
