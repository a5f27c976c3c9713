/*
 * Keeps the simulation's data for one room: levels, floor triangles, walls, static cylinders, a
 * voxel partition and the objects inside. A map load runs ReadMap, ComputeBox, BuildContents,
 * BuildPartition and ComputeCentre in that order, while the cache methods write and read derived
 * data as a stream. Triangles, walls and cylinders lie in the room's store and levels refer to
 * them by index, so both must change together. LinkController enters an object into the voxels it
 * covers, here and in the rooms behind portals in those voxels.
 */
#include "world/HvSimRoom.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "foundation/HvLog.h"
#include "scene/HvSceneInterface.h"
#include "scene/geometry/HvGeometryNode.h"
#include "scene/rooms/HvRoom.h"
#include "scene/rooms/HvScene.h"
#include "foundation/HvStreamIO.h"
#include "world/HvPartitionGroup.h"
#include "world/HvPolygonModel.h"
#include "world/HvSimController.h"
#include "world/HvSimLevel.h"
#include "world/HvSimPortal.h"
#include "world/HvSimScene.h"
#include "world/HvWallBuilder.h"

namespace {

// A level record holds at least its name's size word, its two counts and
// the dropped byte.
constexpr uint64_t kMinLevelMapBytes = 4 + 4 + 4 + 1;
constexpr float kSmallestPositive = 1.1754944e-38f; // entries at or below 0 are never a floor below

} // namespace

// Returned by reference so that the map loader can set it back to 0 before a load. The counter has
// 16 bits and wraps to 0 after 65535.
uint16_t& HvSimRoom::NextId()
{
    static uint16_t counter = 0;
    return counter;
}

HvSimRoom::HvSimRoom() { id = NextId()++; }

HvSimRoom::~HvSimRoom()
{
    // The objects forget polygons that go with this room.
    for (const PolygonLink& link : polygonLinks_) {
        // An object with several polygons here appears in several links. The first one clears its
        // list and its room, and the later ones are then skipped by this test.
        if (link.object->polygonRoom != this) continue;
        link.object->linkedPolygons.clear();
        link.object->polygonRoom = nullptr;
    }
    delete partition;
    DeleteLevels();
}

void HvSimRoom::LinkPolygonObject(HvModelPolygon* polygon, HvSimController* object)
{
    if (!polygon || !object) return;
    // An object is linked to polygons of one room at a time, so links held in another room are
    // dropped before the first one here is made.
    if (object->polygonRoom != this) {
        object->ClearPolygonLinks();
        object->polygonRoom = this;
    }
    // The pair is stored on both sides, in this room and in the object. A repeated pair must stop
    // here or both lists would hold it twice.
    for (const PolygonLink& link : polygonLinks_)
        if (link.polygon == polygon && link.object == object) return;
    polygonLinks_.push_back({polygon, object});
    object->linkedPolygons.push_back(polygon);
}

void HvSimRoom::UnlinkPolygonObjects(HvSimController* object)
{
    // Clears only the room's side of the links; the object's own polygon list is not touched.
    std::erase_if(polygonLinks_, [object](const PolygonLink& link) { return link.object == object; });
}

std::vector<HvSimController*> HvSimRoom::ObjectsOfPolygon(const HvModelPolygon* polygon) const
{
    std::vector<HvSimController*> out;
    for (const PolygonLink& link : polygonLinks_)
        if (link.polygon == polygon) out.push_back(link.object);
    return out;
}

void HvSimRoom::DeleteLevels()
{
    // The room owns its levels, and the array holds bare pointers, so each is deleted before the
    // array is replaced with an empty one.
    for (HvSimLevel* l : levels) delete l;
    levels = HvArray<HvSimLevel*>(1);
}

const HvString& HvSimRoom::GetName() const
{
    // Static because the method returns a reference, which must outlive the call when the room has
    // no model.
    static const HvString none("");
    return model ? model->name : none;
}

void HvSimRoom::UseIndoorPartition()
{
    // The earlier partition goes with all its voxels. The new one holds nothing of this room until
    // BuildPartition or ReadCachePartition fills it. ComputeBox asks which kind is set, so the
    // choice has to come first.
    delete partition;
    partition = new HvIndoorPartitionGroup();
}

void HvSimRoom::UseOutdoorPartition()
{
    delete partition;
    partition = new HvOutdoorPartitionGroup();
}

bool HvSimRoom::IsOutdoor() const { return partition && partition->IsOutdoor(); }

bool HvSimRoom::ReadMap(std::istream& in, uint32_t version)
{
    uint32_t flags = 0;
    // Records before version 3 carry no flags word but two single bytes, or three when the first
    // is 0. They are read only to move the stream on, and mapFlags becomes 0.
    if (version < 3) {
        uint8_t a = 0, b = 0;
        ReadLE(in, a);
        if (a == 0) ReadLE(in, b);
        ReadLE(in, b);
    } else {
        ReadLE(in, flags);
    }
    uint8_t extra = 0;
    HvVector3 emin, emax;
    ReadLE(in, extra);
    if (extra) {
        ReadLE(in, emin.x), ReadLE(in, emin.y), ReadLE(in, emin.z);
        ReadLE(in, emax.x), ReadLE(in, emax.y), ReadLE(in, emax.z);
    }
    int32_t count = 0;
    // The reads above go unchecked because a stream that has failed stays failed, so a record cut
    // short is noticed here at the latest.
    if (!ReadLE(in, count)) return false;
    // Checked before anything is allocated: at 13 bytes a level, a count of 200 needs at least
    // 2600 bytes left in the stream.
    if (count < 0 || count > 0xFFFF || !HvStreamHolds(in, uint64_t(count), kMinLevelMapBytes)) {
        HvLog::Line("HvSimRoom: room \"", GetName(), "\" names ", count, " levels, more than its record holds");
        in.setstate(std::ios::failbit);
        return false;
    }
    HvArray<HvSimLevel*> read(count > 0 ? count : 1);
    bool ok = true;
    for (int32_t k = 0; k < count && ok; ++k) {
        HvSimLevel* level = new HvSimLevel();
        ok = level->ReadMap(in);
        level->SetRoom(this, &store);
        // Appended even when its read failed, so that the clean-up below frees it along with the
        // others.
        read.Append(level);
    }
    if (!ok) {
        for (HvSimLevel* l : read) delete l;
        return false;
    }
    // The old levels are given up only now, once all the new ones have been read. A failure before
    // this point leaves the room's levels, flags and extra box as they were.
    DeleteLevels();
    levels = std::move(read);
    mapFlags = flags;
    extraBox = extra;
    extraMin = emin;
    extraMax = emax;
    if (!ReadMapLevelMaps(in, version)) return false;
    if (version >= 3) {
        // A closing word of newer records that is not kept. It must still be read, or the next
        // room header would start four bytes too early.
        uint32_t dropped = 0;
        if (!ReadLE(in, dropped)) return false;
    }
    return true;
}

// Reads n pairs of value and word, then m values that mark entries. Values 0, 4.5 and 9 with one
// mark of 4.5 set the flag of the second entry only. Entries that share a value are all marked,
// and a mark without a match changes nothing. The room's own entries are replaced only at the end.
bool HvSimRoom::ReadMapLevelMaps(std::istream& in, uint32_t)
{
    int32_t n = 0;
    if (!ReadLE(in, n) || n < 0 || !HvStreamHolds(in, uint64_t(n), 8)) {
        in.setstate(std::ios::failbit);
        return false;
    }
    HvArray<HvLevelMapEntry> read(n > 0 ? n : 1);
    if (!read.SetSizeNoCopy(n)) return false;
    for (HvLevelMapEntry& e : read) {
        ReadLE(in, e.value), ReadLE(in, e.word);
        e.flag = 0;
    }
    int32_t m = 0;
    if (!ReadLE(in, m) || m < 0 || !HvStreamHolds(in, uint64_t(m), 4)) {
        in.setstate(std::ios::failbit);
        return false;
    }
    for (int32_t k = 0; k < m; ++k) {
        float marked = 0.0f;
        if (!ReadLE(in, marked)) return false;
        // Exact comparison of floats is meant here: both numbers come straight from the file, with
        // no arithmetic in between.
        for (HvLevelMapEntry& e : read)
            if (e.value == marked) e.flag = 1;
    }
    entries = std::move(read);
    return true;
}

bool HvSimRoom::WriteCache(std::ostream& out) const
{
    // The order written here, store, levels, entries, is the order ReadCache expects. The level
    // lines and the partition have methods of their own.
    store.Write(out);
    WriteLE<uint32_t>(out, uint32_t(levels.Count()));
    for (const HvSimLevel* l : levels) l->WriteCache(out);
    WriteLE<uint32_t>(out, uint32_t(entries.Count()));
    for (const HvLevelMapEntry& e : entries) WriteLE(out, e.value), WriteLE(out, e.word), WriteLE(out, e.flag);
    return bool(out);
}

bool HvSimRoom::ReadCache(std::istream& in)
{
    // The store is read straight into the room, with the model at hand, and comes first because
    // the levels below are tied to it. Levels and entries are collected apart and swapped in only
    // when everything has been read.
    if (!store.Read(in, model)) return false;
    uint32_t count = 0;
    if (!ReadLE(in, count) || count > 0xFFFF || !HvStreamHolds(in, count, 64)) {
        in.setstate(std::ios::failbit);
        return false;
    }
    HvArray<HvSimLevel*> read(count > 0 ? int32_t(count) : 1);
    bool ok = true;
    for (uint32_t k = 0; k < count && ok; ++k) {
        HvSimLevel* level = new HvSimLevel();
        level->SetRoom(this, &store);
        ok = level->ReadCache(in);
        read.Append(level);
    }
    uint32_t n = 0;
    // An entry takes 9 bytes in the cache: 4 for the value, 4 for the word and 1 for the flag,
    // which the map format derives from its marks instead.
    ok = ok && ReadLE(in, n) && HvStreamHolds(in, n, 9) && n <= 0xFFFF;
    HvArray<HvLevelMapEntry> readEntries(n > 0 && ok ? int32_t(n) : 1);
    if (ok && readEntries.SetSizeNoCopy(int32_t(n)))
        for (HvLevelMapEntry& e : readEntries) ReadLE(in, e.value), ReadLE(in, e.word), ReadLE(in, e.flag);
    // The stream is tested as well because the reads of the entries are not checked one by one.
    if (!ok || !in) {
        for (HvSimLevel* l : read) delete l;
        in.setstate(std::ios::failbit);
        return false;
    }
    DeleteLevels();
    levels = std::move(read);
    entries = std::move(readEntries);
    return true;
}

bool HvSimRoom::WriteCacheLines(std::ostream& out) const
{
    for (const HvSimLevel* l : levels) l->WriteCacheLines(out);
    return bool(out);
}

bool HvSimRoom::ReadCacheLines(std::istream& in)
{
    // No count is stored for the lines, so the levels must already be in place, in the order in
    // which they were written. ReadCache provides that.
    for (HvSimLevel* l : levels)
        if (!l->ReadCacheLines(in)) return false;
    return true;
}

bool HvSimRoom::WriteCachePartition(std::ostream& out) const { return partition && partition->Write(out, *this); }

// The partition object must exist and be of the right kind before its contents can be read; a room
// without one reports failure.
bool HvSimRoom::ReadCachePartition(std::istream& in) { return partition && partition->Read(in, *this); }

HvSimLevel* HvSimRoom::FindFloorBelow(const HvVector3& p, const HvFloorTriangle*& triangle, float& height) const
{
    // Takes the highest floor that the levels report for p. Reports of 0 and 3.2 give the level at
    // 3.2, and on a tie the earlier level stays. When no level reports one, the result is null,
    // height is -FLT_MAX and triangle keeps what the caller put there.
    float best = -FLT_MAX;
    HvSimLevel* kept = nullptr;
    for (HvSimLevel* level : levels) {
        float h;
        const HvFloorTriangle* t = nullptr;
        if (level->GetFloorHeightAt(p, h, t) && h > best) {
            best = h;
            kept = level;
            triangle = t;
        }
    }
    height = best;
    return kept;
}

HvSimLevel* HvSimRoom::FindFloorLevel(const HvVector3& p) const
{
    const HvFloorTriangle* t = nullptr;
    float h;
    return FindFloorBelow(p, t, h);
}

// Translates an entry of this room into an index into the scene's list of level values, so that
// rooms with different entries share one numbering. Gives -1 without a scene, for an index out of
// range or when the scene lacks the value.
int32_t HvSimRoom::FloorIndexOfEntry(int32_t j) const
{
    const HvSimScene* scene = HvSimScene::Get();
    if (!scene || j < 0 || j >= entries.Count()) return -1;
    const float v = entries[j].value;
    for (int32_t k = 0; k < scene->levelMapValues.Count(); ++k) {
        const float d = scene->levelMapValues[k] - v;
        // The tolerance is about 0.00000012. Neighbouring floats above 2 lie further apart than
        // that, so for such heights this amounts to equality.
        if ((d < 0.0f ? -d : d) <= FLT_EPSILON) return k;
    }
    return -1;
}

int32_t HvSimRoom::FloorIndexBelow(float height) const
{
    if (entries.Count() == 0) return -1;
    // With one entry there is nothing to choose, so the height is not looked at.
    if (entries.Count() == 1) return FloorIndexOfEntry(0);
    float best = kSmallestPositive;
    int32_t chosen = -1;
    for (int32_t j = 0; j < entries.Count(); ++j)
        if (entries[j].value < height && entries[j].value > best) {
            best = entries[j].value;
            chosen = j;
        }
    return FloorIndexOfEntry(chosen < 0 ? 0 : chosen);
}

HvSimLevel* HvSimRoom::FindLevelByName(const HvString& levelName) const
{
    for (HvSimLevel* l : levels)
        if (l->name == levelName) return l;
    return nullptr;
}

void HvSimRoom::AddPortal(HvSimPortal* portal)
{
    if (!portal) return;
    portals.Append(portal);
    // Needs the portal's two rooms to be set already, otherwise no neighbour is found. A second
    // portal to the same room adds to the portals but not to the neighbours.
    HvSimRoom* other = portal->OtherRoom(this);
    if (!other) return;
    for (HvSimRoom* n : neighbours)
        if (n == other) return;
    neighbours.Append(other);
}

void HvSimRoom::RemoveController(HvSimController* object)
{
    for (auto it = controllers.Begin(); !it.AtEnd(); ++it)
        if (*it == object) {
            // Returns right after the removal, so the iterator is not used once its node is gone.
            // Only the first entry of the object goes.
            controllers.Remove(it.Node());
            return;
        }
}

void HvSimRoom::AddController(HvSimController* object) { controllers.PushBack(object); }

namespace {

// The voxels of one room's partition the object's query shape covers.
HvVoxelIterator ShapeVoxels(const HvPartitionGroup& partition, HvSimController& object, const HvBoundingBox& box)
{
    // movementMode is read here as the kind of query shape. Only the cylinder has an iteration of
    // its own; the other kinds cover the voxels of their world box.
    if (object.movementMode == HvSimController::kShapeCylinder)
        return partition.IterateCylinder(object.WorldCentre(), object.hitHeight, object.hitRadius);
    return partition.IterateBox(box.min, box.max);
}

// Links the object into the voxels it covers in one room. With others given, it also collects the
// rooms on the far side of portals found in those voxels, each once. The second round of
// LinkController passes null, which ends the spread one portal away from the starting room.
void LinkInRoom(HvSimRoom& room, HvSimController& object, const HvBoundingBox& box, HvArray<HvSimRoom*>* others,
                int32_t* otherCount)
{
    if (!room.partition) return;
    for (HvVoxelIterator it = ShapeVoxels(*room.partition, object, box); HvVoxel* voxel = it.Current(); it.Step()) {
        AcquireLink(voxel, &object);
        if (!others) continue;
        for (uint16_t index : voxel->portals) {
            // Voxels hold portals as positions in the room's list, so a position is checked
            // against the present list before it is used.
            if (index >= room.portals.Count() || !room.portals[index]) continue;
            HvSimRoom* other = room.portals[index]->OtherRoom(&room);
            // A portal back into the same room would link its voxels twice.
            if (!other || other == &room) continue;
            bool listed = false;
            for (int32_t k = 0; k < *otherCount && !listed; ++k) listed = (*others)[k] == other;
            if (!listed) (*others).At((*otherCount)++) = other;
        }
    }
}

HvArray<HvSimRoom*>& NeighbourList(int32_t kind)
{
    // Kept between calls so that their storage is reused, with one list per kind of shape. All
    // rooms share them: only the entries below the caller's count belong to the current call, and
    // what lies beyond is left from earlier ones.
    static HvArray<HvSimRoom*> boxRooms(1), modelRooms(1), cylinderRooms(1);
    return kind == HvSimController::kShapeCylinder ? cylinderRooms
           : kind == HvSimController::kShapePolygon ? modelRooms
                                                     : boxRooms;
}

} // namespace

void HvSimRoom::LinkController(HvSimController* object)
{
    if (!object) return;
    const int32_t kind = object->movementMode;
    // Kinds outside the range from box to sphere take no part in voxel queries and are not linked.
    if (kind < HvSimController::kShapeBox || kind > HvSimController::kShapeSphere) return;
    // Taken once in world space and used for this room and for the rooms behind its portals, so
    // the object is linked with the same extent on both sides.
    const HvBoundingBox box = object->QueryWorldBox();
    HvArray<HvSimRoom*>& others = NeighbourList(kind);
    int32_t count = 0;
    LinkInRoom(*this, *object, box, &others, &count);
    for (int32_t k = 0; k < count; ++k) LinkInRoom(*others[k], *object, box, nullptr, nullptr);
}

void HvSimRoom::RemovePortal(HvSimPortal* portal)
{
    for (int32_t k = 0; k < portals.Count(); ++k)
        if (portals[k] == portal) {
            for (int32_t m = k; m + 1 < portals.Count(); ++m) portals[m] = portals[m + 1];
            portals.SetSize(portals.Count() - 1);
            return;
        }
}

// ---- contents

namespace {

constexpr float kFloorNormalZ = 0.7753981f;  // pi/4 - 0.01: faces up
constexpr float kWallNormalZ = 0.7953982f;   // pi/4 + 0.01: steeper is a wall candidate
constexpr float kVerticalZ = 0.0001f;
constexpr float kUntaggedFloorRise = 0.4f;
// Added to a geometry's box before a cylinder is made from it, so that even a flat one gets a
// radius and height above 0.
constexpr float kCylinderGrowth = 0.001f;

// A group's surface type is the code its material record begins with (the
// code that hits report as the material); a group without a material record
// (own geometry, or one the display side's group hook refused) has none.
constexpr int32_t kSecondListSurface = 10;
int32_t SurfaceType(const HvPolygonGroup& g) { return g.material ? int32_t(g.material[0]) : -1; }
// Serves as two limits in BuildContents: how far a wall's facing may tilt before it counts as
// sloped, and how well its slope must agree with the floor's.
constexpr float kWallSlope = 0.01f;

bool HasVertices(const HvModelPolygon& t) { return t.plane && t.vertex[0] && t.vertex[1] && t.vertex[2]; }

} // namespace

void HvSimRoom::ComputeBox()
{
    box.Reset();
    if (!model) return;
    for (const HvPolygonGroup* g : model->groups) {
        // A group is left out of the box only when both bits 0x4 and 0x8 are set; one of them
        // alone does not exclude it.
        if (!g || (g->flags & 0xC) == 0xC) continue;
        for (const HvModelPolygon& t : g->polygons)
            for (const HvVector3* v : t.vertex)
                if (v) box.AddPoint(*v);
    }
    const HvVector3 margin = IsOutdoor() ? HvVector3(1.5f, 1.5f, 1000.0f) : HvVector3(1.5f, 1.5f, 1.5f);
    // Both corners are computed before either is added, so the second does not start from a box
    // that has already grown. The z margin here must match the one BuildContents uses, which takes
    // it off again.
    const HvVector3 mx = box.max + margin, mn = box.min - margin;
    box.AddPoint(mx);
    box.AddPoint(mn);
}

void HvSimRoom::BuildPartition()
{
    if (!partition) return;
    // The partition gets the box while it is still finite. For outdoor rooms the z range is opened
    // to the float limits only at the end, so anything that needs the lowest real z must run
    // earlier.
    partition->SetBounds(box.min, box.max);
    partition->AddRoomTriangles(model);
    if (const HvSceneInterface* scene = HvSceneInterface::Get())
        if (HvForest* forest = scene->FindModelInRoom(RenderRoom())) partition->AddForestObjectToVoxels(forest);
    // Voxels record k, not the pointer, in 16 bits, which is why the loop ends at 65535.
    // LinkInRoom looks the number up in portals again.
    for (int32_t k = 0; k < portals.Count() && k <= 0xFFFF; ++k) partition->AddPortal(portals[k], uint16_t(k), this);
    if (partition->IsOutdoor()) {
        box.min.z = -3.4028235e38f;
        box.max.z = 3.4028235e38f;
    }
}

void HvSimRoom::AddFoliageCylinders()
{
    const HvSceneInterface* scene = HvSceneInterface::Get();
    const HvForest* forest = scene ? scene->FindModelInRoom(RenderRoom()) : nullptr;
    // Rooms without a forest, or a program without a scene interface, add no cylinders here.
    if (!forest) return;
    const uint16_t sections = scene->GetTableGroupCount(forest);
    for (uint16_t s = 0; s < sections; ++s) {
        const uint16_t objects = scene->GetTableRecordCount(forest, s);
        for (uint16_t o = 0; o < objects; ++o) {
            const HvFoliageObject* object = scene->GetTableRecord(forest, s, o);
            const HvPolygonModel* geometry = object ? scene->GetCollisionModel(object->model) : nullptr;
            if (!geometry) continue;
            // The trunk (solid) and the crown ("staticfoliage"), in model space.
            HvBoundingBox solid, crown;
            bool hasSolid = false, hasCrown = false;
            for (const HvPolygonGroup* g : geometry->groups) {
                if (!g) continue;
                const bool isCrown = g->name == "staticfoliage";
                // Bit 0x2 keeps a group out of the solid part, as it keeps one out of the floors
                // and walls. The crown is measured even when it carries that bit.
                if (!isCrown && (g->flags & 0x2)) continue;
                HvBoundingBox& into = isCrown ? crown : solid;
                (isCrown ? hasCrown : hasSolid) = true;
                for (const HvModelPolygon& t : g->polygons)
                    for (const HvVector3* v : t.vertex)
                        if (v) into.AddPoint(*v);
            }
            // A model with a crown but no solid part gets no cylinder. The comparison also turns
            // down a solid group in which no vertex was found.
            if (!hasSolid || !(solid.min.x <= solid.max.x)) continue;
            solid.Grow(HvVector3(kCylinderGrowth, kCylinderGrowth, kCylinderGrowth));
            const float sc = object->scale;
            const HvVector3 p = object->position;
            float outer = 0.0f;
            if (hasCrown && crown.min.x <= crown.max.x) {
                crown.Grow(HvVector3(kCylinderGrowth, kCylinderGrowth, kCylinderGrowth));
                outer = sc * 0.5f * std::max(crown.max.x - crown.min.x, crown.max.y - crown.min.y);
            }
            HvStaticCylinder c;
            // Model sizes are scaled into the world and the wider side sets the radius. At scale
            // 2, a trunk 0.4 by 0.6 wide and 5 high gives radius 0.6 and height 10, leaving aside
            // the small growth. The axis stands at the object's position, not at the middle of the
            // box.
            c.Set(HvVector3(p.x, p.y, p.z + sc * solid.min.z),
                  sc * 0.5f * std::max(solid.max.x - solid.min.x, solid.max.y - solid.min.y), outer,
                  sc * (solid.max.z - solid.min.z));
            const int32_t at = store.cylinders.Append(c);
            if (at < 0) continue;
            for (HvSimLevel* l : levels) {
                HvVector3 floorPoint;
                // The cylinder lies once in the store, and each level with a floor at its position
                // gets the index, so several levels can share it.
                if (l->FloorPointAt(c.position, floorPoint)) l->AddCylinder(at, c);
            }
        }
    }
}

void HvSimRoom::ComputeCentre()
{
    // The middle of the first floor triangle is preferred as the centre, which is why
    // BuildContents must have run. Without a usable one the first portal serves, and with neither
    // the centre keeps its value.
    if (store.floorTriangles.Count() > 0) {
        const HvModelPolygon* t = store.floorTriangles[0].polygon;
        if (t && HasVertices(*t)) {
            centre = (*t->vertex[0] + *t->vertex[1] + *t->vertex[2]) * (1.0f / 3.0f);
            return;
        }
    }
    if (portals.Count() > 0 && portals[0]) {
        const HvSimPortal& p = *portals[0];
        HvVector3 n(p.plane.a, p.plane.b, p.plane.c);
        // The plane's normal is taken to point into roomA, so it is turned round for roomB. The
        // centre then lies 0.01 off the opening on this room's side.
        if (p.roomB == this) n = -n;
        centre = p.referencePoint + n * 0.01f;
    }
}

void HvSimRoom::BuildContents()
{
    if (!model) return;
    // 1. Floors and wall candidates.
    bool tagged = false;
    // One group with bit 0x10 is enough to change the rule for the whole room: from then on only
    // groups with that bit give floors.
    for (const HvPolygonGroup* g : model->groups)
        if (g && (g->flags & 0x10)) tagged = true;
    const float margin = IsOutdoor() ? 1000.0f : 1.5f;
    // Undoes the margin that ComputeBox took off. With the lowest vertex at z 2, an indoor box
    // starts at 0.5, and 0.5 + 1.5 + 0.4 puts the limit at 2.4. Untagged triangles that lie wholly
    // below it can be floors.
    const float ceiling = box.min.z + margin + kUntaggedFloorRise;
    HvWallBuilder walls;
    bool reported = false;
    for (const HvPolygonGroup* g : model->groups) {
        if (!g || (g->flags & 0x2)) continue;
        for (int32_t k = 0; k < g->polygons.Count(); ++k) {
            const HvModelPolygon& t = g->polygons[k];
            if (!HasVertices(t)) continue;
            const float nz = t.plane->c;
            bool wallCandidate = true;
            // Sorts by the z of the normal. Faces of at least 0.775 are treated as floors, and
            // groups with bit 0x10 at a smaller z too. Such a face is no wall candidate once its z
            // is above 0.0001, even if the floor test below refuses it. A tagged face looking down
            // is only logged and may still become a wall.
            if (nz >= kFloorNormalZ || (g->flags & 0x10)) {
                if (nz < 0.0f) {
                    if (HvLog* log = HvLog::Get()) {
                        if (!reported) {
                            const char* banner = "+++++++++++++++++++++++++++++++++++++++++++++++++++++++\n";
                            *log << banner << banner << "Ceilings tagged as a floors in room " << GetName() << "\n"
                                 << "This can cause problems with placing objects in this room with Vask.\n"
                                 << banner << banner;
                            log->Flush();
                        }
                        *log << "Bad floor triangle: NORMAL: ";
                        Vector3Print(*log, HvVector3(t.plane->a, t.plane->b, t.plane->c));
                        *log << " V0: ";
                        Vector3Print(*log, *t.vertex[0]);
                        *log << " " << " V1: ";
                        Vector3Print(*log, *t.vertex[1]);
                        *log << " " << " V2: ";
                        Vector3Print(*log, *t.vertex[2]);
                        *log << "\n";
                        log->Flush();
                    }
                    reported = true;
                } else if (nz > kVerticalZ) {
                    wallCandidate = false;
                    bool floor = false;
                    if (tagged) {
                        floor = (g->flags & 0x10) != 0;
                    } else {
                        // Without tags, bit 0x40 makes a floor at any height; otherwise all three
                        // vertices must be under the limit.
                        floor = (g->flags & 0x40) || (t.vertex[0]->z <= ceiling && t.vertex[1]->z <= ceiling &&
                                                      t.vertex[2]->z <= ceiling);
                    }
                    if (floor) {
                        HvFloorTriangle f;
                        f.Build(&t, uint16_t(k));
                        f.kept = g->flags;
                        store.floorTriangles.Append(f);
                    }
                }
            }
            // The lower bound keeps ceilings out: a face with z -0.5 is handed to the wall
            // builder, one with -0.9 is neither floor nor wall.
            if (wallCandidate && nz > -kWallNormalZ && nz < kWallNormalZ) walls.AddTriangle(t, g->flags);
        }
    }
    walls.BuildPieces();
    walls.AppendWalls(store.walls);

    // 2. The second list: the triangles of surface type 10 that are not
    // vertical, whatever the group's flags.
    for (const HvPolygonGroup* g : model->groups) {
        if (!g || SurfaceType(*g) != kSecondListSurface) continue;
        for (int32_t k = 0; k < g->polygons.Count(); ++k) {
            const HvModelPolygon& t = g->polygons[k];
            if (!HasVertices(t) || std::fabs(t.plane->c) <= kVerticalZ) continue;
            HvFloorTriangle f;
            f.Build(&t, uint16_t(k));
            f.kept = g->flags;
            store.secondTriangles.Append(f);
        }
    }

    // 3. Floor triangles to levels (16-bit indices: the store holds at most 65536).
    const int32_t floors = std::min(store.floorTriangles.Count(), 0x10000);
    for (int32_t f = 0; f < floors; ++f) {
        // A single level takes every triangle without a test. With several, the first that
        // contains the triangle gets it, and a triangle that none contains stays in the store
        // without a level.
        if (levels.Count() == 1) {
            levels[0]->AddFloorTriangle(f);
            continue;
        }
        for (HvSimLevel* l : levels)
            if (l->ContainsTriangle(store.floorTriangles[f])) {
                l->AddFloorTriangle(f);
                break;
            }
    }
    // 4. The same for the second list.
    const int32_t seconds = std::min(store.secondTriangles.Count(), 0x10000);
    for (int32_t f = 0; f < seconds; ++f) {
        if (levels.Count() == 1) {
            levels[0]->AddSecondTriangle(f);
            continue;
        }
        for (HvSimLevel* l : levels)
            if (l->ContainsTriangle(store.secondTriangles[f])) {
                l->AddSecondTriangle(f);
                break;
            }
    }
    // 5. Grids.
    for (HvSimLevel* l : levels) {
        // The grid needs the level's finished triangle lists, so this waits until steps 3 and 4
        // are done.
        if (!l->BuildGrid()) continue;
        for (uint16_t f : l->floorIndices) l->grid.AddFloorTriangle(f);
        for (uint16_t f : l->secondIndices) l->grid.AddSecondTriangle(f);
    }
    // 6. Static cylinders from marked groups.
    for (const HvPolygonGroup* g : model->groups) {
        if (!g || std::strncmp(g->name.CStr(), "staticcylinder", 14) != 0) continue;
        HvBoundingBox b;
        for (const HvModelPolygon& t : g->polygons)
            for (const HvVector3* v : t.vertex)
                if (v) b.AddPoint(*v);
        // Fails for a box that no vertex was added to, so a marked group without geometry makes no
        // cylinder.
        if (!(b.min.x <= b.max.x)) continue;
        b.Grow(HvVector3(kCylinderGrowth, kCylinderGrowth, kCylinderGrowth));
        HvStaticCylinder c;
        c.Set(HvVector3((b.min.x + b.max.x) * 0.5f, (b.min.y + b.max.y) * 0.5f, b.min.z),
              0.5f * std::max(b.max.x - b.min.x, b.max.y - b.min.y), 0.0f, b.max.z - b.min.z);
        const int32_t at = store.cylinders.Append(c);
        if (at < 0) continue;
        for (HvSimLevel* l : levels) {
            HvVector3 floorPoint;
            if (l->FloorPointAt(c.position, floorPoint)) l->AddCylinder(at, c);
        }
    }
    // 6. Static cylinders from the foliage of the render room's forest.
    AddFoliageCylinders();
    // 6. Cover and path points from the designer's marker points.
    AddMarkerPoints();
    // 7. Walls to levels.
    const int32_t wallCount = std::min(store.walls.Count(), 0x10000);
    for (int32_t w = 0; w < wallCount; ++w) {
        HvWall& wall = store.walls[w];
        for (HvSimLevel* l : levels) {
            // A level without floor triangles cannot carry a wall. The loop does not stop at the
            // first match, so one wall can stand on several levels.
            if (l->floorIndices.Count() == 0) continue;
            float h = 0.0f;
            const HvFloorTriangle* t = l->FindFloorUnderWall(wall, h);
            if (!t) continue;
            if (std::fabs(wall.extent.facing.z) > kWallSlope) {
                const HvVector2 a = wall.extent.footStart, b = wall.extent.footEnd;
                // Compares how much the floor and the wall change in height between the two ends
                // of the wall's foot. Floor heights 1.0 and 1.2 with wall heights 3.0 and 3.2 give
                // d = 0, so they run parallel and the sloped wall is cut at the floor's height. A
                // d of 0.2 leaves it whole.
                const float d = (t->HeightAt(a.x, a.y) - t->HeightAt(b.x, b.y)) -
                                (wall.HeightAt(a.x, a.y) - wall.HeightAt(b.x, b.y));
                if (d >= -kWallSlope && d <= kWallSlope) wall.SliceAtHeight(h);
            }
            // Marks the wall as standing on some level; step 8 removes those without the mark.
            wall.flags |= 0x1000;
            l->wallIndices.Append(uint16_t(w));
        }
    }
    // 8. Walls that stand on no level go.
    for (int32_t w = 0; w < store.walls.Count();) {
        // w moves on only when the wall stays. After a removal the next wall has slid into place w
        // and must be looked at as well.
        if (store.walls[w].flags & 0x1000) {
            ++w;
            continue;
        }
        for (int32_t m = w; m + 1 < store.walls.Count(); ++m) store.walls[m] = store.walls[m + 1];
        store.walls.SetSize(store.walls.Count() - 1);
        // Levels hold walls by index, so each removal has to be passed on to them at once. This is
        // also why the walls enter the grids only after this loop.
        for (HvSimLevel* l : levels) l->RenumberWalls(w);
    }
    // 9. Walls into the grids.
    for (HvSimLevel* l : levels)
        for (uint16_t w : l->wallIndices) l->grid.AddWall(w);
}

namespace {

// The leading decimal integer of text: optional blanks and sign, then the
// digits (none give 0). Saturates rather than overflowing on a long run.
int32_t LeadingInteger(const char* text, const char* end)
{
    while (text < end && (*text == ' ' || *text == '\t')) ++text;
    bool negative = false;
    if (text < end && (*text == '+' || *text == '-')) negative = *text++ == '-';
    int64_t value = 0;
    // The limit is applied at each digit, so value * 10 always fits in 64 bits, and "999999999999"
    // ends as 2147483647.
    for (; text < end && *text >= '0' && *text <= '9'; ++text) value = std::min<int64_t>(value * 10 + (*text - '0'), INT32_MAX);
    return int32_t(negative ? -value : value);
}

constexpr float kPi = 3.14159265f;
constexpr float kDegreesToRadians = 0.0055555557f; // 1/180

} // namespace

HvRoom* HvSimRoom::RenderRoom() const
{
    HvScene* scene = HvScene::Current();
    // The index is checked against the current render scene, which may hold fewer rooms or not
    // exist at all; callers must expect null.
    return scene && renderRoom < uint32_t(scene->rooms.Count()) ? scene->rooms[int32_t(renderRoom)] : nullptr;
}

void HvSimRoom::AddMarkerPoints()
{
    const HvSceneInterface* scene = HvSceneInterface::Get();
    const HvRoom* render = RenderRoom();
    // The level designer's markers are those of the render room's geometry.
    const HvGeometryNode* geometry = render ? render->geometry : nullptr;
    // Markers are read through the interface, so without one, or without render geometry, the room
    // gets no cover or path points.
    if (!scene || !geometry) return;
    const int32_t count = scene->GetMarkerCount(geometry);
    for (int32_t n = 0; n < count; ++n) {
        HvVector3 at;
        HvString name;
        scene->GetMarker(geometry, n, at, name);
        const char* text = name.CStr();
        if (std::strncmp(text, "CoverPt_", 8) == 0) {
            // "CoverPt_" + half-angle in degrees + "_" + id; the cover faces
            // the marker "CoverDir_" + id. Anything else is passed over.
            const char* first = std::strchr(text, '_');
            // For "CoverPt_45_7" the two underscores enclose 45, and what follows the second, 7,
            // leads to the marker "CoverDir_7". A name without a second underscore is skipped.
            const char* second = first ? std::strchr(first + 1, '_') : nullptr;
            if (!second) continue;
            // 45 becomes 45 * pi / 180, about 0.785. Larger angles stop at a quarter turn, so 120
            // gives about 1.57 and the cover spans at most a half circle.
            const float half = std::min(float(LeadingInteger(first + 1, second)) * kPi * kDegreesToRadians, kPi * 0.5f);
            HvVector3 dir;
            if (!scene->FindMarkerPosition(geometry, HvString("CoverDir_") + (second + 1), dir)) continue;
            const float heading = std::atan2(dir.y - at.y, dir.x - at.x);
            // The edges are unit directions on the ground, turned by the half-angle to either side
            // of the heading. Heading 0 with 45 degrees gives (0.707, 0.707) and (0.707, -0.707).
            const HvVector2 edgeA{std::cos(heading + half), std::sin(heading + half)};
            const HvVector2 edgeB{std::cos(heading - half), std::sin(heading - half)};
            for (HvSimLevel* l : levels) {
                HvVector3 floorPoint;
                // The point is moved onto the floor of the level. Each level with a floor there
                // gets the cover point, while a path point goes to the first such level only.
                if (l->FloorPointAt(at, floorPoint)) l->AddCoverPoint(floorPoint, edgeA, edgeB, 0, 1);
            }
        } else if (std::strncmp(text, "pathpoint", 9) == 0) {
            for (HvSimLevel* l : levels) {
                HvVector3 floorPoint;
                if (l->FloorPointAt(at, floorPoint)) {
                    l->AddPathPoint(floorPoint);
                    break;
                }
            }
        }
    }
}

void HvSimRoom::ResetContents()
{
    // The same value decides what is dropped here and is handed to the render side below, so both
    // act on one state. With it at 0 the contents stay and only the notice goes out.
    const uint8_t rebuilt = needsCacheData;
    if (needsCacheData) {
        if (partition) partition->Clear();
        // Store, entries and levels are dropped together because the levels hold indices into the
        // store. The partition is emptied but keeps its kind, so the room stays indoor or outdoor.
        store.Reset();
        entries = HvArray<HvLevelMapEntry>(1);
        DeleteLevels();
        extraBox = 0;
    }
    // Releasing the voxel links of the kept partition belongs with the links
    // themselves, which the simulated objects bring.
    if (HvSceneInterface* scene = HvSceneInterface::Get()) scene->NotifyRoomReset(renderRoom, rebuilt);
}
