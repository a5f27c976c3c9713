/*
 * Reads a map file's rendering part into an HvMapRoot: materials, geometries, portals, occluders,
 * lights, fog and objects, in that fixed order. Data comes as chunks: a header is read and checked
 * against the stream, the body is read, and EndChunk moves to its end past whatever was not read.
 * Rooms come from the geometry list, so later sections can look them up by name or number and link
 * to them by index. Load fills the one global root and can read the same map into it again, while
 * LoadStandalone fills a root of its own with the simulation callbacks switched off. Both need
 * CheckBegin first, because the version it stores decides which sections are expected.
 */
#include "world/MAPLoader.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <string>

#include "core/MappedFile.h"
#include "foundation/HvLog.h"
#include "foundation/HvStreamIO.h"
#include "scene/geometry/HvGeometryNode.h"
#include "scene/geometry/HvModelCache.h"
#include "scene/nodes/HvNode.h"
#include "world/HvChunk.h"

namespace {

// The map in use. It is a plain pointer: whoever replaces it must delete the old root, and the
// root's destructor clears it only when it points at that very root.
HvMapRoot* g_mapRoot = nullptr;

int64_t Tell(std::istream& in) { return static_cast<int64_t>(in.tellg()); }
bool ReadVec3(std::istream& in, HvVector3& v) { return ReadLE(in, v.x) && ReadLE(in, v.y) && ReadLE(in, v.z); }
bool ReadColour(std::istream& in, float c[4])
{
    for (int i = 0; i < 4; ++i)
        if (!ReadLE(in, c[i])) return false;
    return true;
}

// A decimal number (optional sign, digits only) from text; false otherwise.
bool ParseNumber(const char* first, const char* last, int64_t& out)
{
    if (first == last) return false;
    const auto r = std::from_chars(first, last, out);
    // The whole text must be consumed, so "12a" fails, as do "+5" and " 5", since from_chars takes
    // neither a plus sign nor leading blanks. A number too large for 64 bits fails through the
    // error code.
    return r.ec == std::errc() && r.ptr == last;
}

// Skips to the end of a chunk body that started at body; false when the
// reader already went past it or the stream cannot reach it.
bool EndChunk(std::istream& in, int64_t body, uint32_t size)
{
    // Computed in 64 bits, so a large unsigned size cannot wrap round to a position before the
    // body.
    const int64_t end = body + int64_t(size);
    // The stream state is tested first because tellg gives -1 on a failed stream, and -1 would
    // pass the comparison with the end.
    if (!in.good() || Tell(in) > end) return false;
    in.seekg(end);
    return bool(in);
}

// Reads a header and checks that its body fits the stream.
bool ReadFittingHeader(std::istream& in, HvChunkHeader& h, int64_t& body)
{
    const int64_t start = Tell(in);
    if (!ReadChunkHeader(in, h)) return false;
    body = Tell(in);
    const int64_t bytes = ChunkBodyBytes(h, start, body);
    // Refusing the chunk here keeps the readers from starting on a body that the file cannot
    // supply.
    if (!HvChunkBodyFits(in, bytes)) {
        HvLog::Line("MAPLoader: chunk ", h.id, " [", h.tag.CStr(), "] of ", h.size,
                    " bytes does not fit its header or the file");
        return false;
    }
    return true;
}

// Gives back one use of a model to the model table, which owns the nodes. Null is accepted, and
// without a table nothing is released.
void ReleaseModel(HvGeometryNode* node)
{
    if (!node) return;
    if (HvModelCache* cache = HvModelCache::Get()) cache->Release(node);
}

// The normal is the normalised cross product of (b - a) and (c - a), so the order of the points
// decides which way it faces. For (0,0,2), (1,0,2), (0,1,2) the normal is (0,0,1) and the last
// term is -2.
HvPlane PlaneOf(const HvVector3& a, const HvVector3& b, const HvVector3& c)
{
    const HvVector3 u = b - a, v = c - a;
    HvVector3 n(u.y * v.z - u.z * v.y, u.z * v.x - u.x * v.z, u.x * v.y - u.y * v.x);
    const float len = n.Length();
    // Points on one line give a zero normal. It is left at zero instead of being divided by its
    // length, so the plane comes out all zero rather than holding invalid numbers.
    if (len > 0.0f) n = n * (1.0f / len);
    return HvPlane(n.x, n.y, n.z, -(n.x * a.x + n.y * a.y + n.z * a.z));
}

} // namespace

// ------------------------------------------------------------------ map root

const HvString& HvRoomNode::Name() const
{
    static const HvString none("");
    return model ? model->name : none;
}

// The root owns its objects' node trees and deletes them, but it only holds uses of the models of
// rooms, portals and the held list. Those go back to the model table, one release for each use
// taken while loading.
HvMapRoot::~HvMapRoot()
{
    for (auto& o : objects) delete o->node;
    objects.clear();
    for (auto& r : rooms) ReleaseModel(r->model);
    for (auto& p : portals) ReleaseModel(p->model);
    for (HvGeometryNode* g : heldModels) ReleaseModel(g);
    if (g_mapRoot == this) g_mapRoot = nullptr;
}

HvMapRoot* HvMapRoot::Get() { return g_mapRoot; }
// Only stores the pointer. The root set before is not deleted, so the caller has to do that first.
void HvMapRoot::SetGlobal(HvMapRoot* root) { g_mapRoot = root; }

// Compares the text exactly, so a room named "07" is not found as "7". Rooms without a model have
// no name and are passed over.
HvRoomNode* HvMapRoot::FindRoomByName(const HvString& name)
{
    for (auto& r : rooms)
        if (r->model && r->model->name == name) return r.get();
    return nullptr;
}

// Compares values rather than text: a room named "07" matches 7. Rooms whose name is not a plain
// decimal number are passed over, and the first match wins.
HvRoomNode* HvMapRoot::FindRoomByNumber(int64_t number)
{
    for (auto& r : rooms) {
        const char* t = r->Name().CStr();
        int64_t n = 0;
        if (ParseNumber(t, t + std::strlen(t), n) && n == number) return r.get();
    }
    return nullptr;
}

HvMapObject* HvMapRoot::FindObject(const HvString& name)
{
    for (auto& o : objects)
        if (o->name == name) return o.get();
    return nullptr;
}

// ------------------------------------------------------------------ loader

MAPLoader::MAPLoader() = default;
MAPLoader::~MAPLoader() = default;

// Leaves the stream just behind the header string, where ReadRenderingPart goes on with the stamp.
// mapVersion is set only when the whole header is accepted.
bool MAPLoader::CheckBegin(std::istream& in)
{
    HvString header;
    if (!HvString::Read(in, header)) return false;
    const char* text = header.CStr();
    const char* begin = std::strstr(text, "BeginMap");
    if (!begin) return false;
    // One map, one version: a header naming a second map is refused.
    if (std::strstr(begin + 8, "BeginMap")) {
        HvLog::Line("MAPLoader: the map header holds a second map version: ", text);
        return false;
    }
    // The version is taken from the last three characters alone, so it has to be written in
    // exactly that width: a header ending in "4.0" gives 4.
    const size_t len = std::strlen(text);
    if (len < 3) return false;
    float version = 0.0f;
    const auto r = std::from_chars(text + len - 3, text + len, version); // C-locale, "3.0"
    if (r.ec != std::errc() || r.ptr != text + len) return false;
    mapVersion = version;
    return true;
}

// On success the mapped file stays open, with its stream behind the rendering part, so the caller
// can read on and must close it. When the header or a section fails, it is closed here.
bool MAPLoader::Load(const char* fileName, HvMappedFile& mappedFile, uint32_t& stamp, uint32_t flags)
{
    if (!mappedFile.Open(fileName, true) || !mappedFile.GetStream()) {
        HvLog::Line("HvSimMAPLoader: Couldn't open map file mapping");
        return false;
    }
    std::istream& in = *mappedFile.GetStream();
    if (!CheckBegin(in)) {
        HvLog::Line("HvSimMAPLoader: Map ", fileName, " is not a valid map file");
        mappedFile.Close();
        return false;
    }
    const HvString name(fileName);
    if (HvMapRoot* held = HvMapRoot::Get(); held && !(held->fileName == name)) {
        // Another map's records: they go whole, so that none of its rooms,
        // portals or objects is taken for the new map's.
        delete held;
        HvMapRoot::SetGlobal(nullptr);
    }
    // Tells a first load from a repeated one of the same map. In a repeated load the list readers
    // find the records already there and mostly skip or relink them instead of adding them twice.
    const bool made = !HvMapRoot::Get();
    if (made) {
        HvMapRoot::SetGlobal(new HvMapRoot());
        HvMapRoot::Get()->fileName = name;
    }
    // Stays null when the stamp or the fog list fails, and then no section is named in the log.
    const char* section = nullptr;
    if (!ReadRenderingPart(in, *HvMapRoot::Get(), stamp, flags, section)) {
        if (section) HvLog::Line("HvSimMAPLoader: Failed to load ", section, " for map ", fileName);
        mappedFile.Close();
        // Only a root this load made goes. A root held before is the map in
        // use, read again: the render scene was filled from it and the
        // simulation's rooms stand on the geometries it holds, so freeing it
        // would leave both pointing at freed models.
        if (made) {
            delete HvMapRoot::Get();
            HvMapRoot::SetGlobal(nullptr);
        }
        return false;
    }
    return true;
}

// The root returned is never made the global one and belongs to the caller. Null means the file
// was not found, not opened or not readable. The loader's mapVersion is overwritten all the same.
HvMapRoot* MAPLoader::LoadStandalone(const char* fileName, uint32_t flags, bool resolve)
{
    std::string path;
    if (!HvResolveModelFile(HvString(fileName), resolve, path)) return nullptr;
    HvMappedFile file;
    if (!file.Open(path.c_str(), true) || !file.GetStream()) {
        HvLog::Line("HvSimMAPLoader: Couldn't open map file mapping");
        return nullptr;
    }
    std::istream& in = *file.GetStream();
    if (!CheckBegin(in)) {
        HvLog::Line("HvSimMAPLoader: Map ", fileName, " is not a valid map file");
        return nullptr;
    }
    // A map only to be shown tells the simulation nothing.
    const ObjectCallback object = objectCallback;
    const PortalCreatedCallback created = portalCreated;
    const RoomGeometryCallback room = roomGeometry;
    const PortalLinkedCallback linked = portalLinked;
    // The progress callback is not set aside, so it still runs for each geometry.
    objectCallback = nullptr, portalCreated = nullptr, roomGeometry = nullptr, portalLinked = nullptr;
    auto root = std::make_unique<HvMapRoot>();
    uint32_t stamp = 0;
    const char* section = nullptr;
    const bool ok = ReadRenderingPart(in, *root, stamp, flags, section);
    // Put back before the result is looked at, so that a failed read does not leave the loader
    // without its callbacks.
    objectCallback = object, portalCreated = created, roomGeometry = room, portalLinked = linked;
    if (!ok) {
        if (section) HvLog::Line("HvSimMAPLoader: Failed to load ", section, " for map ", fileName);
        return nullptr;
    }
    return root.release();
}

// The order is that of the file, and the links rely on it too: portals, occluders, lights and
// objects look up rooms made by the geometry list, and spreading the lights needs the portals. A
// map of version 3.0 has occluders but no fog list; one of 4.0 has both.
bool MAPLoader::ReadRenderingPart(std::istream& in, HvMapRoot& root, uint32_t& stamp, uint32_t flags,
                                  const char*& section)
{
    root_ = &root;
    // Clears root_ on every way out, including the early failures, so that the loader keeps no
    // pointer to a root that its caller may delete next.
    struct Reset {
        HvMapRoot*& r;
        ~Reset() { r = nullptr; }
    } reset{root_};
    section = nullptr;
    if (!ReadLE(in, stamp)) return false;
    pobLoader = std::make_unique<POBLoader>();
    // The comma expression names the failed section for the caller's log line and then returns
    // false.
    if (!ReadShaderList(in, flags)) return section = "materials", false;
    if (!ReadGeometryList(in)) return section = "geometries", false;
    if (!ReadPortalList(in)) return section = "portals", false;
    if (mapVersion >= 3.0f && !ReadOccluderList(in)) return section = "occluders", false;
    if (!ReadLightList(in)) return section = "lights", false;
    if (mapVersion >= 4.0f && !ReadFogList(in)) return false;
    if (!ReadObjectList(in)) return section = "objects", false;
    for (auto& r : root.rooms)
        if (r->model) r->model->UpdateBounds();
    return true;
}

// Takes over the caller's use of the model: the room keeps it or it is released here. A room of
// the same name is reused with its index unchanged, because portals, lights, occluders and objects
// refer to rooms by index.
HvRoomNode* MAPLoader::AddRoomNode(HvGeometryNode* model)
{
    if (HvRoomNode* same = root_->FindRoomByName(model->name)) {
        if (same->model != model) {
            ReleaseModel(same->model);
            same->model = model;
        } else {
            ReleaseModel(model); // the node already holds a use of it
        }
        return same;
    }
    auto node = std::make_unique<HvRoomNode>();
    // The index is the place in the rooms list. It holds because the loader only appends to that
    // list.
    node->index = int32_t(root_->rooms.size());
    node->root = root_;
    node->model = model;
    root_->rooms.push_back(std::move(node));
    return root_->rooms.back().get();
}

bool MAPLoader::ReadGeometryList(std::istream& in)
{
    HvChunkHeader list;
    int64_t listBody = 0;
    if (!ReadFittingHeader(in, list, listBody) || list.id != 7 || list.size == 0) {
        HvLog::Line("MAPLoader: Error loading geometry chunk header");
        return false;
    }
    int32_t count = 0;
    // Each entry is taken to need at least 12 bytes, so an absurd count is refused before the loop
    // starts.
    if (!ReadLE(in, count) || count < 0 || !HvStreamHolds(in, uint64_t(count), 12)) {
        HvLog::Line("MAPLoader: ", count, " geometries do not fit the file");
        return false;
    }
    HvModelCache* cache = HvModelCache::Get();
    if (!cache) {
        HvLog::Line("MAPLoader: no model table to hold the map's geometries");
        return false;
    }
    for (int32_t i = 0; i < count; ++i) {
        if (progressCallback) progressCallback();
        HvChunkHeader entry;
        int64_t body = 0;
        if (!ReadFittingHeader(in, entry, body)) return false;
        // A geometry the model table already has is not parsed again: its body is skipped and one
        // more use is taken. This covers a map read again, models shared with another map and a
        // tag that occurs twice in the list.
        if (HvGeometryNode* found = cache->Find(entry.tag)) {
            if (!EndChunk(in, body, entry.size)) return false;
            HvGeometryNode* use = cache->Load(entry.tag, 0);
            // Chunk id 4 marks a room. A geometry with another id becomes no room, and the root
            // merely holds its use so that it stays loaded for as long as the map does.
            if (entry.id == 4) {
                HvRoomNode* room = AddRoomNode(use);
                if (roomGeometry) room->simRoom = roomGeometry(static_cast<HvPolygonModel*>(found->userObject), room);
            } else {
                root_->heldModels.push_back(use);
            }
            continue;
        }
        HvGeometryNode* node = cache->CreateGeometryNode();
        node->name = entry.tag;
        if (!ReadGeometryChunkBody(in, *node, entry, body)) {
            // The node is not yet in a room or in the held list, so nothing else would release it.
            cache->Release(node);
            return false;
        }
        node->UpdateBounds();
        // Its parts' states (texture, material, colour) are resolved once
        // here, as a model read on its own prepares itself for drawing:
        // drawing applies only the resolved states.
        node->CaptureStates();
        if (entry.id == 4) {
            HvRoomNode* room = AddRoomNode(node);
            if (roomGeometry) room->simRoom = roomGeometry(static_cast<HvPolygonModel*>(node->userObject), room);
        } else {
            root_->heldModels.push_back(node);
        }
        // From here on Find answers for this name, so a later entry with the same tag, or a portal
        // naming it as its model, gets this node.
        cache->Register(node);
    }
    return EndChunk(in, listBody, list.size);
}

bool MAPLoader::ReadPortalList(std::istream& in)
{
    HvChunkHeader list;
    int64_t body = 0;
    if (!ReadFittingHeader(in, list, body) || list.id != 9) {
        HvLog::Line("MAPLoader: Error reading portal list.");
        return false;
    }
    int32_t count = 0;
    if (!ReadLE(in, count)) return false;
    // When the map is read again its portals are kept and the list is skipped as a whole, so
    // neither portal callback runs a second time.
    if (!root_->portals.empty() || count < 1) return EndChunk(in, body, list.size);
    // A portal chunk holds at least its header, four corners and two rooms.
    if (!HvStreamHolds(in, uint64_t(count), 12 + 4 + 48 + 8)) {
        HvLog::Line("MAPLoader: ", count, " portals do not fit the file");
        return false;
    }
    root_->portals.reserve(size_t(count));
    int32_t counter = 0;
    for (int32_t i = 0; i < count; ++i)
        if (!ReadPortal(in, counter)) return false;
    return EndChunk(in, body, list.size);
}

bool MAPLoader::ReadPortal(std::istream& in, int32_t& counter)
{
    HvChunkHeader h;
    int64_t body = 0;
    if (!ReadFittingHeader(in, h, body) || h.id != 0) {
        HvLog::Line("MAPLoader: Error reading portal header.");
        return false;
    }
    root_->portals.push_back(std::make_unique<HvMapPortal>());
    HvMapPortal& portal = *root_->portals.back();
    const int32_t index = int32_t(root_->portals.size()) - 1;
    // The running number goes in front of the tag, so portals with the same tag get different
    // names: the fourth portal, tagged "door", becomes "3door".
    portal.name = HvString(std::to_string(counter).c_str());
    portal.name += h.tag;
    ++counter;
    // At this point only the name is filled in. Corners, rooms and centre are handed over by
    // portalLinked, once the whole chunk has been read.
    if (portalCreated) portalCreated(portal.name, &portal);
    int32_t corners = 0;
    if (!ReadLE(in, corners)) return false;
    if (corners != 4) {
        HvLog::Line("MAPLoader: portal ", portal.name.CStr(), " has ", corners, " corners, not 4");
        return false;
    }
    for (HvVector3& c : portal.corners)
        if (!ReadVec3(in, c)) return false;
    int32_t a = 0, b = 0;
    if (!ReadLE(in, a) || !ReadLE(in, b)) return false;
    HvString modelName;
    if (h.version >= 2) {
        uint8_t hasModel = 0;
        if (!ReadLE(in, hasModel)) return false;
        if (hasModel == 1 && !HvString::Read(in, modelName)) return false;
    }
    // The file gives room numbers, which are turned into decimal text and matched with the room
    // names. A portal with an unknown room on either side fails the load.
    HvRoomNode* roomA = root_->FindRoomByName(HvString(std::to_string(a).c_str()));
    HvRoomNode* roomB = root_->FindRoomByName(HvString(std::to_string(b).c_str()));
    if (!roomA || !roomB) return false;
    portal.roomA = roomA->index, portal.roomB = roomB->index;
    roomB->portals.push_back(index);
    // A portal with the same room on both sides is listed there only once.
    if (roomA != roomB) roomA->portals.push_back(index);
    // A missing model is only logged. The portal stays in use without one, unlike a missing room,
    // which is an error.
    if (modelName.Length() > 0) {
        HvModelCache* cache = HvModelCache::Get();
        if (cache && cache->Find(modelName))
            portal.model = cache->Load(modelName, 0);
        else
            HvLog::Line("MapLoader: Portal ", portal.name.CStr(), " couldn't find attached model ");
    }
    // The first three corners set the plane and the direction it faces; the fourth has no say in
    // it.
    portal.plane = PlaneOf(portal.corners[0], portal.corners[1], portal.corners[2]);
    // The sphere around the portal has the mean of the corners as its centre and the distance to
    // the farthest corner as its radius. For corners at (±1, ±1, 0) that is the origin and about
    // 1.414. SpreadLights tests lights against it.
    HvVector3 centre(0, 0, 0);
    for (const HvVector3& c : portal.corners) centre = centre + c * 0.25f;
    float radius = 0.0f;
    for (const HvVector3& c : portal.corners) radius = std::max(radius, (c - centre).Length());
    portal.centre = centre, portal.radius = radius;
    if (!EndChunk(in, body, h.size)) return false;
    if (portalLinked) portalLinked(portal.name, portal.roomA, portal.roomB, portal.corners, portal.centre);
    return true;
}

bool MAPLoader::ReadOccluderList(std::istream& in)
{
    HvChunkHeader list;
    int64_t body = 0;
    if (!ReadFittingHeader(in, list, body) || list.id != 40) {
        HvLog::Line("MAPLoader: Error reading occluder list.");
        return false;
    }
    int32_t count = 0;
    if (!ReadLE(in, count) || count < 0 || !HvStreamHolds(in, uint64_t(count), 18)) {
        HvLog::Line("MAPLoader: Error reading occluder list.");
        return false;
    }
    for (int32_t i = 0; i < count; ++i)
        if (!ReadOccluder(in)) return false;
    return EndChunk(in, body, list.size);
}

bool MAPLoader::ReadOccluder(std::istream& in)
{
    HvChunkHeader h;
    int64_t body = 0;
    if (!ReadFittingHeader(in, h, body)) return false;
    HvMapOccluder o;
    uint32_t roomNumber = 0;
    if (!ReadLE(in, o.number) || !ReadLE(in, roomNumber)) return false;
    HvRoomNode* room = root_->FindRoomByName(HvString(std::to_string(roomNumber).c_str()));
    if (!room) {
        HvLog::Line("MAPLoader: Couldn't find room for occluder: ", h.tag.CStr());
        return false;
    }
    // A number this room already has means the occluder is known, as when the map is read again.
    // Its body is skipped and the old record stays. The same number in another room does not
    // count.
    for (int32_t k : room->occluders)
        if (root_->occluders[size_t(k)].number == o.number) return EndChunk(in, body, h.size);
    // These fields exist only from version 2 on, and the two after hasDistance only when it is
    // set. Reading them in any other case would shift everything that follows.
    if (h.version >= 2) {
        if (!ReadLE(in, o.hasDistance)) return false;
        if (o.hasDistance && (!ReadLE(in, o.secondFlag) || !ReadLE(in, o.distance))) return false;
        uint8_t hasModel = 0;
        if (!ReadLE(in, hasModel)) return false;
        if (hasModel && !HvString::Read(in, o.model)) return false;
    }
    o.distanceSquared = o.distance * o.distance;
    o.kind = h.id;
    o.room = room->index;
    float p = 0, q = 0, r = 0;
    HvVector3 a, b;
    switch (h.id) {
    case 41: {
        if (h.version >= 2 && !ReadLE(in, o.flag)) return false;
        int32_t n = 0;
        if (!ReadLE(in, n) || n < 0 || !HvStreamHolds(in, uint64_t(n), 12)) {
            HvLog::Line("MAPLoader: occluder ", h.tag.CStr(), " names more vertices than the file holds");
            return false;
        }
        o.points.resize(size_t(n));
        for (HvVector3& v : o.points)
            if (!ReadVec3(in, v)) return false;
        // Fewer than three points span no plane, so such an occluder is kept with its default one.
        if (n >= 3) o.plane = PlaneOf(o.points[0], o.points[1], o.points[2]);
        break;
    }
    case 42:
        if (!ReadVec3(in, a) || !ReadVec3(in, b) || !ReadLE(in, p) || !ReadLE(in, q)) return false;
        // The numbers are stored in another order than the file has them: 2 followed by 5 becomes
        // {5, 2}.
        o.points = {a, b}, o.numbers = {q, p};
        break;
    case 44:
        if (!ReadVec3(in, a) || !ReadVec3(in, b) || !ReadLE(in, p) || !ReadLE(in, q) || !ReadLE(in, r)) return false;
        // Here the first number read goes last: 1, 2, 3 becomes {2, 3, 1}.
        o.points = {a, b}, o.numbers = {q, r, p};
        break;
    default:
        HvLog::Line("MAPLoader: Error reading occluder header.");
        return false;
    }
    if (!EndChunk(in, body, h.size)) return false;
    // The size before the append is the index the new occluder gets, so this line must come before
    // the push_back. Both wait until the chunk has been read to its end, so a failed occluder
    // leaves no trace in either list.
    room->occluders.push_back(int32_t(root_->occluders.size()));
    root_->occluders.push_back(std::move(o));
    return true;
}

bool MAPLoader::ReadLightList(std::istream& in)
{
    HvChunkHeader list;
    int64_t body = 0;
    if (!ReadFittingHeader(in, list, body) || list.id != 13) {
        HvLog::Line("MAPLoader: Error reading light list.");
        return false;
    }
    int32_t count = 0;
    if (!ReadLE(in, count) || count < 0 || !HvStreamHolds(in, uint64_t(count), 12)) {
        HvLog::Line("MAPLoader: Error reading light list.");
        return false;
    }
    // Sized in full before the first light is read: ReadLight works out a light's index from its
    // address, so the list must not grow or move during the loop.
    root_->lights.assign(size_t(count), HvMapLight{});
    for (int32_t i = 0; i < count; ++i)
        if (!ReadLight(in, root_->lights[size_t(i)])) return false;
    // Runs only after all lights are read, since it adds to the rooms' light lists that ReadLight
    // fills.
    if (count > 0) SpreadLights();
    return EndChunk(in, body, list.size);
}

// Expects an element of the root's light list, not a local copy. The version picks one of two
// layouts, whose fields must be read in exactly this order. The room is found through the chunk's
// tag, even though light.name is then replaced by a string from the body.
bool MAPLoader::ReadLight(std::istream& in, HvMapLight& light)
{
    HvChunkHeader h;
    int64_t body = 0;
    if (!ReadFittingHeader(in, h, body) || h.id != 1) {
        HvLog::Line("MAPLoader: Error reading light header.");
        return false;
    }
    light.name = h.tag;
    light.version = h.version;
    HvVector3 dropped;
    if (h.version <= 3) {
        if (!ReadLE(in, light.kind) || !ReadLE(in, light.values[0]) || !ReadLE(in, light.values[1]) ||
            !ReadLE(in, light.range) || !ReadLE(in, light.secondDistance) || !ReadVec3(in, light.direction) ||
            !ReadColour(in, light.colour) || !ReadVec3(in, light.position) || !ReadVec3(in, dropped) ||
            !ReadVec3(in, dropped) || !ReadLE(in, light.flags[0]) || !ReadColour(in, light.secondColour))
            return false;
        for (int i = 1; i <= 3; ++i)
            if (!ReadLE(in, light.flags[i])) return false;
        if (!HvString::Read(in, light.name)) return false;
    } else if (h.version <= 5) {
        float angle = 0.0f;
        if (!ReadLE(in, light.format) || !ReadLE(in, light.kind) || !ReadLE(in, angle) ||
            !ReadLE(in, light.values[0]) || !ReadLE(in, light.values[1]) || !ReadLE(in, light.values[2]) ||
            !ReadLE(in, light.values[3]) || !ReadLE(in, light.range) || !ReadLE(in, light.secondDistance) ||
            !ReadVec3(in, light.direction) || !ReadColour(in, light.colour) || !ReadVec3(in, light.position) ||
            !ReadVec3(in, dropped) || !ReadVec3(in, dropped) || !ReadLE(in, light.flags[0]) ||
            !ReadColour(in, light.secondColour))
            return false;
        for (int i = 1; i <= 4; ++i)
            if (!ReadLE(in, light.flags[i])) return false;
        if (!HvString::Read(in, light.name) || !HvString::Read(in, light.second)) return false;
        // Within this layout a second number, the format, decides which fields follow the strings.
        // Format 4, for example, has the flag and the word but no distance and no last flag.
        const uint32_t f = light.format;
        if (f >= 2 && !ReadLE(in, light.formatFlag)) return false;
        if (f > 3 && !ReadLE(in, light.formatWord)) return false;
        if (f > 4) {
            if (!ReadLE(in, light.distanceFlag) || !ReadLE(in, light.distance)) return false;
            light.distanceSquared = light.distance * light.distance;
        }
        if (f > 5 && !ReadLE(in, light.lastFlag)) return false;
        const float radians = angle * 3.14159265358979f / 180.0f;
        light.coneHalfAngle = radians * 0.5f;
        light.coneCosSquared = std::cos(radians) * std::cos(radians);
        light.coneSinSquared = std::sin(radians) * std::sin(radians);
        // Replaces the first value just read by the bits of the half angle, copied unconverted. An
        // angle of 90 degrees puts about 0.785 there.
        std::memcpy(&light.values[0], &light.coneHalfAngle, 4);
    } else {
        HvLog::Line("MAPLoader: light ", h.tag.CStr(), " has version ", h.version, ", which no map holds");
        return false;
    }
    if (!EndChunk(in, body, h.size)) return false;

    // The tag: five characters, the room's number, an underscore, any rest.
    const char* tag = h.tag.CStr();
    const size_t len = std::strlen(tag);
    if (len < 6) {
        HvLog::Line("MAPLoader: light tag [", tag, "] is shorter than six characters");
        return false;
    }
    // For the tag "Light12_a" the search starts at "12_a" and the number is 12. Underscores among
    // the first five characters do not count.
    const char* underscore = std::strchr(tag + 5, '_');
    int64_t number = 0;
    if (!underscore || !ParseNumber(tag + 5, underscore, number)) {
        HvLog::Line("** LightData named ", tag, " is labeled improperly!");
        return false;
    }
    // The search goes by value, so a tag with "007" still finds the room named "7".
    HvRoomNode* room = root_->FindRoomByNumber(number);
    if (!room) {
        HvLog::Line("** LightData named ", tag, " : Could not find its room!");
        return false;
    }
    light.room = room->index;
    room->lights.push_back(int32_t(&light - root_->lights.data()));
    return true;
}

// Lights of kinds other than 0, 2 and 6 also light the rooms behind their
// room's portals when their sphere reaches the portal's sphere.
void MAPLoader::SpreadLights()
{
    for (size_t i = 0; i < root_->lights.size(); ++i) {
        HvMapLight& light = root_->lights[i];
        if (light.kind == 0 || light.kind == 2 || light.kind == 6 || light.room < 0) continue;
        // Walks only the portals of the light's own room, so light goes one room far and is not
        // passed on from there.
        for (int32_t k : root_->rooms[size_t(light.room)]->portals) {
            const HvMapPortal& p = *root_->portals[size_t(k)];
            const int32_t other = p.roomA == light.room ? p.roomB : p.roomA;
            if (other == light.room || other < 0) continue;
            // The spheres meet when the distance between centres is at most the sum of the radii:
            // a light of range 10 at distance 11.5 reaches a portal of radius 2, since 11.5 is
            // below 12.
            if ((p.centre - light.position).Length() > light.range + p.radius) continue;
            bool known = false;
            // Two portals may lead to the same room. Without this test the light would be listed
            // there twice.
            for (int32_t r : light.otherRooms) known = known || r == other;
            if (known) continue;
            light.otherRooms.push_back(other);
            root_->rooms[size_t(other)]->lights.push_back(int32_t(i));
        }
    }
}

// Fog entries are read and checked but not kept: the root gets nothing from them. They still have
// to be read through, because the object list comes right behind.
bool MAPLoader::ReadFogList(std::istream& in)
{
    HvChunkHeader list;
    int64_t body = 0;
    if (!ReadFittingHeader(in, list, body) || list.id != 55) {
        HvLog::Line("MAPLoader: Error reading volumetric fog list.");
        return false;
    }
    int32_t count = 0;
    if (!ReadLE(in, count) || count < 0 || !HvStreamHolds(in, uint64_t(count), 12)) return false;
    for (int32_t i = 0; i < count; ++i) {
        HvChunkHeader h;
        int64_t fogBody = 0;
        if (!ReadFittingHeader(in, h, fogBody) || h.id != 56) {
            HvLog::Line("MAPLoader: Error reading volumetric fog header.");
            return false;
        }
        HvString name;
        float colour[4];
        HvVector3 lo, hi;
        if (!HvString::Read(in, name) || !ReadColour(in, colour) || !ReadVec3(in, lo) || !ReadVec3(in, hi))
            return false;
        if (!EndChunk(in, fogBody, h.size)) return false;
    }
    return EndChunk(in, body, list.size);
}

// The list's version is handed on to each object, because it decides how an entry is laid out.
bool MAPLoader::ReadObjectList(std::istream& in)
{
    HvChunkHeader list;
    int64_t body = 0;
    if (!ReadFittingHeader(in, list, body) || list.id != 10) {
        HvLog::Line("MAPLoader: Error reading object list header.");
        return false;
    }
    int32_t count = 0;
    if (!ReadLE(in, count) || count < 0 || !HvStreamHolds(in, uint64_t(count), 12)) {
        HvLog::Line("MAPLoader: ", count, " objects do not fit the file");
        return false;
    }
    for (int32_t i = 0; i < count; ++i)
        if (!LoadObject(in, list.version)) return false;
    return EndChunk(in, body, list.size);
}

namespace {

// The room name of an object: the decimal text of the number before the
// first underscore of its name; "NONE" without one.
HvString ObjectRoomName(const HvString& name)
{
    const char* t = name.CStr();
    const char* underscore = std::strchr(t, '_');
    if (!underscore) {
        HvLog::Line("MAPLoader: Could not find room name in ", t);
        return HvString("NONE");
    }
    int64_t n = 0;
    if (!ParseNumber(t, underscore, n)) return HvString("NONE");
    // Writing the parsed number out again drops leading zeros, so "007_lamp" gives "7", the text
    // FindRoomByName needs.
    return HvString(std::to_string(n).c_str());
}

} // namespace

// From list version 5 on each object has a chunk of its own around its node, so its name is known
// before the node is read and a known object can be skipped. Older lists hold bare nodes, which
// are read and added each time.
bool MAPLoader::LoadObject(std::istream& in, uint32_t listVersion)
{
    HvChunkHeader entry;
    // Stays -1 for lists without these outer chunks, and then there is no chunk end to move to
    // after the node.
    int64_t entryBody = -1;
    if (listVersion >= 5) {
        if (!ReadFittingHeader(in, entry, entryBody)) return false;
        if (HvMapObject* known = root_->FindObject(entry.tag)) {
            HvRoomNode* room = root_->FindRoomByName(ObjectRoomName(entry.tag));
            // A known object keeps its node and is only tied to its room again. If the room is not
            // found it gets -1 and loading goes on, whereas a new object without a room fails the
            // load.
            known->room = room ? room->index : -1;
            if (!EndChunk(in, entryBody, entry.size)) return false;
            if (objectCallback) objectCallback(known);
            return true;
        }
    }
    std::unique_ptr<HvNode> node(pobLoader->ReadNode(in, listVersion, 0, nullptr));
    if (!node) return false;
    if (entryBody >= 0 && !EndChunk(in, entryBody, entry.size)) return false;
    HvFinishNodeTree(node.get());
    const HvString roomName = ObjectRoomName(node->name);
    HvRoomNode* room = root_->FindRoomByName(roomName);
    if (!room) {
        HvLog::Line("MAPLoader::LoadObject: Could not find room ", roomName.CStr(), " for object ", node->name.CStr());
        return false;
    }
    auto object = std::make_unique<HvMapObject>();
    object->name = node->name;
    object->room = room->index;
    object->state = 1;
    // Ownership passes from the local pointer to the object record, and the root's destructor
    // deletes the node. Until this line an early return frees it.
    object->node = node.release();
    root_->objects.push_back(std::move(object));
    // Called after the append, so the callback gets the record that the root holds and can already
    // find it by name.
    if (objectCallback) objectCallback(root_->objects.back().get());
    return true;
}
