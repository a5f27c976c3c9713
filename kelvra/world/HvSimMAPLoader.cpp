/*
 * Turns a map file into the simulation's rooms, portals and transition lines. The constructor
 * picks one of two map loaders, the scene interface's or one of its own, and registers static
 * callbacks; Load then runs that loader, and the callbacks fill the current HvSimScene while it
 * reads. LoadRoomData follows a successful Load: it reads on in the same mapped stream, fills the
 * rooms it finds by name and adds the transition lines. The callbacks carry no loader pointer, so
 * they meet through HvSimScene::Get() and, for placed objects, the two hook pointers below.
 */
#include "world/HvSimMAPLoader.h"

#include <string>

#include "foundation/HvLog.h"
#include "foundation/HvStreamIO.h"
#include "scene/HvSceneInterface.h"
#include "scene/geometry/HvGeometryNode.h"
#include "scene/rooms/HvPortal.h"
#include "scene/rooms/HvRoom.h"
#include "scene/rooms/HvSceneNode.h"
#include "world/HvChunk.h"
#include "world/HvPolygonModel.h"
#include "world/HvSimPortal.h"
#include "world/HvSimRoom.h"
#include "world/HvSimScene.h"
#include "world/MAPLoader.h"

namespace {

// Plain globals, because the callbacks that use them are static and have no loader to ask. Either
// may be null, and PlaceObject then skips it.
OrlMAPLoader::ModelNodeHook g_addToScene = nullptr;
OrlMAPLoader::ModelNodeHook g_sendTagged = nullptr;

// Stops at the first component that fails, so v may be partly written when the result is false.
bool ReadVec3(std::istream& in, HvVector3& v) { return ReadLE(in, v.x) && ReadLE(in, v.y) && ReadLE(in, v.z); }

void ReleasePolygonModel(void* object) { delete static_cast<HvPolygonModel*>(object); }

void* ClonePolygonModel(void* object, HvGeometryNode* fresh)
{
    // The copy is bound to its new node, not to the source's: the scope object stands while Clone
    // runs, and 0 serves as the id when there is no node.
    const uint32_t value = fresh ? fresh->serialId : 0;
    const HvPolygonModelNodeScope binding(fresh, value);
    HvPolygonModel* copy = static_cast<HvPolygonModel*>(object)->Clone(value);
    // Set after cloning so that the copy refers to the node it now hangs on. The object itself
    // must not be null, since it is dereferenced.
    copy->geometry = fresh;
    return copy;
}

} // namespace

void* HvBuildPolygonModel(std::istream& in, const HvString& name, uint32_t version, HvGeometryNode* geometry)
{
    const uint32_t value = geometry ? uint32_t(geometry->serialId) : 0;
    // Must be in place before the read, and lasts until return, so the model is read with its
    // node's binding active. ClonePolygonModel follows the same pattern.
    const HvPolygonModelNodeScope binding(geometry, value);
    HvPolygonModel* model = ReadPolygonModel(in, name, version, value);
    if (model) model->geometry = geometry;
    return model;
}

void HvInstallPolygonModelHooks()
{
    const HvSceneInterface* scene = HvSceneInterface::Get();
    // Passing null when the interface has a builder leaves the geometry chunks without a reader of
    // their own, so HvBuildPolygonModel is the route to a model there. The release and clone
    // callbacks are set in either case.
    ROBLoader::SetPolygonModelReader(scene && scene->GetHooks().builder ? nullptr : &ReadPolygonModel);
    HvGeometryUserCallbacks& cb = HvGeometryNode::UserCallbacks();
    cb.release = &ReleasePolygonModel;
    cb.clone = &ClonePolygonModel;
}

HvSimMAPLoader::HvSimMAPLoader()
{
    HvSceneInterface* door = HvSceneInterface::Get();
    // After this choice exactly one of door_ and mapLoader_ is set, and the rest of the class
    // tells the two cases apart by door_ alone. The callbacks are registered here because they
    // must stand before Load starts reading.
    if (door && door->CreateMapLoader()) {
        door_ = door;
        door->SetPortalCreatedHook(&HvSimMAPLoader::OnPortalCreated);
        door->SetRoomGeometryHook(&HvSimMAPLoader::OnRoomGeometry);
        door->SetPortalLinkHook(&HvSimMAPLoader::OnPortalLinked);
    } else {
        mapLoader_ = std::make_unique<MAPLoader>();
        mapLoader_->portalCreated = &HvSimMAPLoader::OnMapPortal;
        mapLoader_->roomGeometry = &HvSimMAPLoader::OnRoomNode;
        mapLoader_->portalLinked = &HvSimMAPLoader::OnMapPortalLinked;
    }
    HvInstallPolygonModelHooks();
}

HvSimMAPLoader::~HvSimMAPLoader()
{
    // The interface this loader registered with, if it is still the one.
    if (door_ && door_ == HvSceneInterface::Get()) door_->ReleaseMapLoader();
    // The loader that read through the mapping goes first, then the mapping is closed.
    mapLoader_.reset();
    mappedFile_.Close();
}

bool HvSimMAPLoader::Load(const char* fileName)
{
    // Kept before the checks below because it is compared with the file the held scene came from.
    // Loading the same file again keeps that scene, and AddRoom and AddPortal then reuse what they
    // find by name.
    fileName_ = HvString(fileName);
    // A scene holding another map's rooms is no place for this map's: rooms
    // of the same name would be taken as this map's. It goes, with that
    // map's root, unless objects still stand in its rooms (its owner tears
    // those down first, as the simulation manager's shutdown does).
    if (HvSimScene* held = HvSimScene::Get(); held && held->rooms.Count() > 0 && !(held->mapFile == fileName_)) {
        for (const HvSimRoom* room : held->rooms) {
            if (room && room->controllers.Count() > 0) {
                HvLog::Line("HvSimMAPLoader: map ", held->mapFile.CStr(), " still holds objects; ", fileName,
                            " is not loaded over it");
                return false;
            }
        }
        // The global pointer is cleared before the delete, so code reached from the scene's
        // destructor finds no current scene instead of one half torn down.
        HvSimScene::SetGlobal(nullptr);
        delete held;
        if (HvMapRoot* root = HvMapRoot::Get(); root && !(root->fileName == fileName_)) {
            HvMapRoot::SetGlobal(nullptr);
            delete root;
        }
    }
    // A failed load frees only a scene it made: the scene already in place
    // still holds the rooms its controllers stand in, and its owner tears
    // them down in order.
    const bool made = !HvSimScene::Get();
    // The scene must exist before the loader runs, because the callbacks put rooms and portals
    // into HvSimScene::Get() and do nothing without one.
    if (made) HvSimScene::SetGlobal(new HvSimScene());
    // Rooms take their id from this counter as they are constructed, so those made by this load
    // are numbered from 0.
    HvSimRoom::NextId() = 0;
    uint32_t stamp = 0;
    // When the interface ran the setup but has since been replaced, the comparison fails before
    // door_ is dereferenced, and the load counts as failed.
    const bool loaded = door_ ? door_ == HvSceneInterface::Get() && door_->LoadMap(fileName, mappedFile_, stamp, 0)
                              : mapLoader_->Load(fileName, mappedFile_, stamp, 0);
    if (!loaded) {
        if (made) {
            delete HvSimScene::Get();
            HvSimScene::SetGlobal(nullptr);
        }
        return false;
    }
    // Written only on success. mapFile is what the next Load compares its own file name with.
    HvSimScene::Get()->mapIdentity = stamp;
    HvSimScene::Get()->mapFile = fileName_;
    return true;
}

bool HvSimMAPLoader::LoadRoomData()
{
    // Rooms come before lines because the chunk search only moves forward in the stream. If the
    // room list fails, the lines are not tried.
    if (!LoadRoomList()) return false;
    return LoadTransitionLines();
}

bool HvSimMAPLoader::FindChunk(uint32_t id)
{
    std::istream* in = mappedFile_.GetStream();
    // The leading :: picks the free function that searches the stream; without it the name would
    // mean this method. Without a stream the chunk simply counts as not found.
    return in && ::FindChunk(*in, id);
}

bool HvSimMAPLoader::ReadRoomHeader(HvString& name, uint32_t& version)
{
    // The stream is dereferenced unchecked, so call this only once FindChunk has succeeded.
    std::istream& in = *mappedFile_.GetStream();
    uint32_t type = 0;
    if (!ReadLE(in, type)) return false;
    if (type != 12) {
        HvLog::Line("HvSimMAPLoader: Invalid room chunk type.");
        return false;
    }
    if (!HvString::Read(in, name)) return false;
    version = 0;
    // A record may put the word "Version" where the name would be, followed by a number and then
    // the real name. So "Version", 3, "hall" gives name "hall" and version 3, while a bare "hall"
    // gives version 0.
    if (name == "Version") {
        if (!ReadLE(in, version) || !HvString::Read(in, name)) return false;
    }
    return true;
}

bool HvSimMAPLoader::LoadRoomList()
{
    HvSimScene* scene = HvSimScene::Get();
    if (!scene || !FindChunk(11)) {
        HvLog::Line("HvSimMAPLoader: Couldn't find Room List ID");
        return false;
    }
    std::istream& in = *mappedFile_.GetStream();
    int32_t count = 0;
    if (!ReadLE(in, count)) return false;
    // A map without rooms is valid, and LoadRoomData goes on to the transition lines.
    if (count < 1) return true;
    // A room record holds at least its type, a name and its body's counts.
    if (!HvStreamHolds(in, uint64_t(count), 4 + 4 + 4 + 1 + 4 + 4 + 4)) {
        HvLog::Line("HvSimMAPLoader: ", count, " rooms do not fit map ", fileName_.CStr());
        return false;
    }
    for (int32_t i = 0; i < count; ++i) {
        HvString name;
        uint32_t version = 0;
        if (!ReadRoomHeader(name, version)) {
            HvLog::Line("HvSimMAPLoader: Failed to read room header for room");
            return false;
        }
        // No room is created here. The geometry callbacks made them during Load, and the name is
        // the only tie between the two parts of the map.
        HvSimRoom* room = scene->FindRoomByName(name);
        if (!room) {
            const std::string stars(78, '*');
            HvLog::Line(stars);
            HvLog::Line(stars);
            HvLog::Line("HvSimMAPLoader ERROR: Room ", name.CStr(), " not found.");
            HvLog::Line("    Possible causes: ");
            HvLog::Line("\t1) Room is listed in the room list.txt file, but not in the map.");
            HvLog::Line("\t2) Room is not connected to any other room in the map.");
            HvLog::Line(stars);
            HvLog::Line(stars);
            return false;
        }
        // ReadMap has to consume its record exactly, since the next room header is read from
        // wherever the stream then stands.
        if (!room->ReadMap(in, version)) {
            HvLog::Line("HvSimMAPLoader: room ", name.CStr(), " of map ", fileName_.CStr(), " is damaged");
            return false;
        }
        // The derived contents: box, floors, walls, levels' grids, then the
        // partition over the box and the room's centre.
        room->ComputeBox();
        // The order matters: the untagged floor test in here works from the lowest z of the box,
        // which BuildPartition overwrites for outdoor rooms, and ComputeCentre uses the first
        // floor triangle stored here.
        room->BuildContents();
        room->BuildPartition();
        room->ComputeCentre();
    }
    return true;
}

bool HvSimMAPLoader::LoadTransitionLines()
{
    HvSimScene* scene = HvSimScene::Get();
    if (!scene || !FindChunk(34)) {
        HvLog::Line("HvSimMAPLoader: Couldn't find HvTransitionLine List ID");
        return false;
    }
    std::istream& in = *mappedFile_.GetStream();
    int32_t count = 0;
    if (!ReadLE(in, count)) return false;
    // The minimum is 28 bytes a line: 4 for the name's size and 24 for two points of three floats.
    // A count of 100 therefore needs at least 2800 bytes left in the stream.
    if (count < 0 || !HvStreamHolds(in, uint64_t(count), 4 + 24)) {
        HvLog::Line("HvSimMAPLoader: ", count, " transition lines do not fit map ", fileName_.CStr());
        return false;
    }
    for (int32_t i = 0; i < count; ++i) {
        HvString name;
        HvVector3 a, b;
        if (!HvString::Read(in, name) || !ReadVec3(in, a) || !ReadVec3(in, b)) return false;
        // Lines go into the scene as they are read, so a failure part way leaves the earlier ones
        // there.
        scene->AddTransitionLine(name, a, b);
    }
    return true;
}

void* HvSimMAPLoader::AddRoom(HvPolygonModel* model, int32_t renderRoom, bool outdoor)
{
    HvSimScene* scene = HvSimScene::Get();
    if (!scene || !model) return nullptr;
    // A room already known by that name only gets the new model. It keeps its id, portals and
    // partition, so the outdoor argument counts for new rooms alone.
    if (HvSimRoom* room = scene->FindRoomByName(model->name)) {
        room->model = model;
        return room;
    }
    HvSimRoom* room = scene->AddRoom(model, renderRoom >= 0 ? uint32_t(renderRoom) : 0);
    if (!room) return nullptr;
    if (outdoor)
        room->UseOutdoorPartition();
    else
        room->UseIndoorPartition();
    return room;
}

void* HvSimMAPLoader::OnRoomGeometry(void* collisionModel, HvRoom* room)
{
    return AddRoom(static_cast<HvPolygonModel*>(collisionModel), room ? room->index : -1, false);
}

void* HvSimMAPLoader::OnRoomNode(HvPolygonModel* model, HvRoomNode* room)
{
    // The base loader makes indoor rooms only; OrlMAPLoader registers its own version, which
    // decides by the model's name.
    return AddRoom(model, room ? room->index : -1, false);
}

void HvSimMAPLoader::AddPortal(const HvString& name, const HvPortal* renderPortal)
{
    HvSimScene* scene = HvSimScene::Get();
    if (!scene) return;
    // The same map read again into its scene (its render side was made anew)
    // names its portals again: the scene keeps one of each.
    if (HvSimPortal* known = scene->FindPortalByName(name)) {
        // Only the render side is refreshed. The portal keeps its rooms, which lets LinkPortal
        // recognise that it is linked already.
        known->renderPortal = renderPortal;
        return;
    }
    auto* portal = new HvSimPortal();
    portal->SetName(name);
    portal->renderPortal = renderPortal;
    scene->AddPortal(portal); // no rooms yet: they come with the link
}

void HvSimMAPLoader::OnPortalCreated(const HvString& name, HvPortal* portal) { AddPortal(name, portal); }

// The map root's portal is no render portal: the display links it by name
// once it has made one.
void HvSimMAPLoader::OnMapPortal(const HvString& name, HvMapPortal*) { AddPortal(name, nullptr); }

void HvSimMAPLoader::LinkPortal(const HvString& name, int32_t roomA, int32_t roomB, const HvVector3* corners,
                                const HvVector3& centre)
{
    HvSimScene* scene = HvSimScene::Get();
    if (!scene) return;
    HvSimPortal* portal = scene->FindPortalByName(name);
    if (!portal) return;
    const int32_t n = scene->rooms.Count();
    // The render rooms and the scene's rooms are made in the same order; a
    // geometry without a simulation block made no room, and such a portal
    // joins nothing.
    if (roomA < 0 || roomA >= n || roomB < 0 || roomB >= n) {
        // The portal stays in the scene but joins no rooms and gets no corners.
        HvLog::Line("HvSimMAPLoader: portal ", name.CStr(), " names a room the scene does not hold");
        return;
    }
    // Comparing the rooms keeps a second read of the same map from appending the portal to their
    // lists again; its corners and centre are still updated.
    if (portal->roomA == scene->rooms[roomA] && portal->roomB == scene->rooms[roomB]) {
        portal->Link(corners, centre); // linked by an earlier read of the map: listed in its rooms already
        return;
    }
    portal->roomA = scene->rooms[roomA];
    portal->roomB = scene->rooms[roomB];
    portal->Link(corners, centre);
    // Both room pointers must be set by now, because the room's AddPortal asks the portal for its
    // other side to find the neighbour. With roomA equal to roomB the portal is listed once.
    portal->roomA->AddPortal(portal);
    if (roomA != roomB) portal->roomB->AddPortal(portal);
}

void HvSimMAPLoader::OnPortalLinked(const HvString& name, int32_t roomA, int32_t roomB,
                                    const HvVector3 (&corners)[4], const HvSphere& bounds)
{
    LinkPortal(name, roomA, roomB, corners, bounds.centre);
}

void HvSimMAPLoader::OnMapPortalLinked(const HvString& name, int32_t roomA, int32_t roomB,
                                       const HvVector3 corners[4], const HvVector3& centre)
{
    LinkPortal(name, roomA, roomB, corners, centre);
}

// ------------------------------------------------------------------ Orl

OrlMAPLoader::OrlMAPLoader()
{
    // The base constructor has already chosen the loader and registered its callbacks. The
    // callbacks are static, not virtual, so the game's room callback must be registered over the
    // base one; the portal callbacks stay as they are.
    if (door_) {
        door_->SetObjectPlacedHook(&OrlMAPLoader::OnObjectPlaced);
        door_->SetRoomGeometryHook(&OrlMAPLoader::OnRoomGeometry);
    } else {
        mapLoader_->objectCallback = &OrlMAPLoader::OnObjectNode;
        mapLoader_->roomGeometry = &OrlMAPLoader::OnRoomNode;
    }
}

void OrlMAPLoader::SetModelNodeHooks(ModelNodeHook addToScene, ModelNodeHook sendTagged)
{
    g_addToScene = addToScene;
    g_sendTagged = sendTagged;
}

namespace {

void PlaceObject(HvNode* node, const HvString& name)
{
    if (g_addToScene) g_addToScene(node, name);
    if (g_sendTagged) g_sendTagged(node, name);
}

// Only the first character counts: "1_yard" is outdoor, "21_hall" is not. An empty name starts
// with its terminator and so is indoor.
bool IsOutdoor(const HvPolygonModel* model) { return model && model->name.CStr()[0] == '1'; }

} // namespace

void OrlMAPLoader::OnObjectPlaced(HvSceneNode* placed)
{
    if (placed) PlaceObject(placed->GetNode(), placed->name);
}

void OrlMAPLoader::OnObjectNode(HvMapObject* object)
{
    if (object) PlaceObject(object->node, object->name);
}

void* OrlMAPLoader::OnRoomGeometry(void* collisionModel, HvRoom* room)
{
    // The interface passes the model as void*, so it must be the HvPolygonModel that
    // HvBuildPolygonModel returned.
    auto* model = static_cast<HvPolygonModel*>(collisionModel);
    return AddRoom(model, room ? room->index : -1, IsOutdoor(model));
}

void* OrlMAPLoader::OnRoomNode(HvPolygonModel* model, HvRoomNode* room)
{
    return AddRoom(model, room ? room->index : -1, IsOutdoor(model));
}
