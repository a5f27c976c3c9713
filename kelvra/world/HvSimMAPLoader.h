// HvSimMAPLoader: the simulation side of a map load. It owns the map file's
// mapping while the map loads, has the renderer's map loader (MAPLoader) read
// the rendering part with callbacks that create the scene's rooms and
// portals, and then reads the room part from the same stream: the room list
// (chunk 11) and the transition lines (chunk 34), found by searching forward.
//
// The published scene interface makes, runs and releases the map loader,
// and its loader hooks get this side's callbacks: the rooms, portals and
// placed objects then arrive as the render scene's own. Without an interface
// that makes map loaders (the world's own tests and tools run with none, or
// with a stand-in), this loader holds a MAPLoader of its own and its
// callbacks get the map root's records instead; the simulation's scene comes
// out the same.
//
// OrlMAPLoader is the game's: rooms whose name begins with "1" are outdoor
// rooms, and every placed object goes to the simulation manager's two model
// hooks (installed with SetModelNodeHooks; none until the simulation manager
// installs them).
//
// A failed Load destroys the scene it made (and the map loader the map root),
// so the next load starts clean. A scene holding another map's rooms is
// destroyed with that map's root before the load (a scene whose rooms still
// hold objects refuses the load instead), so only the new map's rooms remain. Room records are bounded by the bytes left;
// a room of the list that the rendering part did not create ends the room
// load with the log's banner.
#pragma once

#include <cstdint>
#include <memory>

#include "core/MappedFile.h"
#include "foundation/HvString.h"
#include "foundation/HvVector3.h"

class HvGeometryNode;
class HvNode;
class HvPolygonModel;
class HvPortal;
class HvRoom;
class HvSceneInterface;
class HvSceneNode;
class HvSimRoom;
class MAPLoader;
struct HvSphere;
struct HvMapObject;
struct HvMapPortal;
struct HvRoomNode;

// Installs the geometry node's hooks for the HvPolygonModel it carries
// (delete, clone) and, only when the published scene interface builds no
// collision models (a program without the simulation), the geometry chunks'
// polygon-model reader.
void HvInstallPolygonModelHooks();
// The polygon-model factory the simulation hands the scene interface as its
// collision-model builder: the simulation block read into a model of that
// geometry node (null when the block is bad).
void* HvBuildPolygonModel(std::istream& in, const HvString& name, uint32_t version, HvGeometryNode* geometry);

class HvSimMAPLoader {
public:
    HvSimMAPLoader();
    HvSimMAPLoader(const HvSimMAPLoader&) = delete;
    HvSimMAPLoader& operator=(const HvSimMAPLoader&) = delete;
    virtual ~HvSimMAPLoader();

    bool Load(const char* fileName);
    bool LoadRoomData();
    bool LoadRoomList();
    bool LoadTransitionLines();
    bool ReadRoomHeader(HvString& name, uint32_t& version);
    bool FindChunk(uint32_t id);

    // The scene interface's hooks.
    static void* OnRoomGeometry(void* collisionModel, HvRoom* room);
    static void OnPortalCreated(const HvString& name, HvPortal* portal);
    static void OnPortalLinked(const HvString& name, int32_t roomA, int32_t roomB, const HvVector3 (&corners)[4],
                               const HvSphere& bounds);
    // The own map loader's callbacks.
    static void* OnRoomNode(HvPolygonModel* model, HvRoomNode* room);
    static void OnMapPortal(const HvString& name, HvMapPortal* portal);
    static void OnMapPortalLinked(const HvString& name, int32_t roomA, int32_t roomB, const HvVector3 corners[4],
                                  const HvVector3& centre);

    // The interface that runs the map loader, or null when this loader holds
    // its own (GetOwnMapLoader).
    HvSceneInterface* GetSceneInterface() const { return door_; }
    MAPLoader* GetOwnMapLoader() const { return mapLoader_.get(); }
    HvMappedFile& GetMappedFile() { return mappedFile_; }

protected:
    // Every room-geometry callback: the room of the model's name, created
    // with an outdoor partition when outdoor says so.
    static void* AddRoom(HvPolygonModel* model, int32_t renderRoom, bool outdoor);
    static void AddPortal(const HvString& name, const HvPortal* renderPortal);
    static void LinkPortal(const HvString& name, int32_t roomA, int32_t roomB, const HvVector3* corners,
                           const HvVector3& centre);

    HvMappedFile mappedFile_;
    HvSceneInterface* door_ = nullptr;      // when it runs the map loader
    std::unique_ptr<MAPLoader> mapLoader_; // otherwise
    HvString fileName_;
};

class OrlMAPLoader : public HvSimMAPLoader {
public:
    // (the placed object's node tree, its name)
    using ModelNodeHook = void (*)(HvNode* node, const HvString& name);

    OrlMAPLoader();

    // The simulation manager's hooks, in the order they run per object:
    // add the node to the scene, then send its tagged-node message.
    static void SetModelNodeHooks(ModelNodeHook addToScene, ModelNodeHook sendTagged);
    // The scene interface's hooks, then the own map loader's callbacks.
    static void OnObjectPlaced(HvSceneNode* placed);
    static void* OnRoomGeometry(void* collisionModel, HvRoom* room);
    static void OnObjectNode(HvMapObject* object);
    static void* OnRoomNode(HvPolygonModel* model, HvRoomNode* room);
};
