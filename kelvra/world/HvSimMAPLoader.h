// HvSimMAPLoader: the simulation side of a map load. It owns the map file's
// mapping while the map loads, has the renderer's map loader (MAPLoader) read
// the rendering part with callbacks that create the scene's rooms and
// portals, and then reads the room part from the same stream: the room list
// (chunk 11) and the transition lines (chunk 34), found by searching forward.
//
// OrlMAPLoader is the game's: rooms whose name begins with "1" are outdoor
// rooms, and every placed object goes to the simulation manager's two model
// hooks (installed with SetModelNodeHooks; none until the simulation manager
// installs them).
//
// A failed Load destroys the scene it made (and the map loader the map root),
// so the next load starts clean. Room records are bounded by the bytes left;
// a room of the list that the rendering part did not create ends the room
// load with the log's banner.
#pragma once

#include <cstdint>
#include <memory>

#include "core/MappedFile.h"
#include "foundation/HvString.h"
#include "foundation/HvVector3.h"

class HvPolygonModel;
class HvSimRoom;
class MAPLoader;
struct HvMapObject;
struct HvMapPortal;
struct HvRoomNode;

// Installs the polygon-model reader of the geometry chunks and the geometry
// node's hooks for the HvPolygonModel it carries (delete, clone).
void HvInstallPolygonModelHooks();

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

    static void* OnRoomGeometry(HvPolygonModel* model, HvRoomNode* room);
    static void OnPortalCreated(const HvString& name, HvMapPortal* portal);
    static void OnPortalLinked(const HvString& name, int32_t roomA, int32_t roomB, const HvVector3 corners[4],
                               const HvVector3& centre);

    MAPLoader& GetMapLoader() { return *mapLoader_; }
    HvMappedFile& GetMappedFile() { return mappedFile_; }

protected:
    // Both room-geometry callbacks: the room of the model's name, created
    // with an outdoor partition when outdoor says so.
    static void* AddRoom(HvPolygonModel* model, HvRoomNode* room, bool outdoor);

    HvMappedFile mappedFile_;
    std::unique_ptr<MAPLoader> mapLoader_;
    HvString fileName_;
};

class OrlMAPLoader : public HvSimMAPLoader {
public:
    using ModelNodeHook = void (*)(HvMapObject* object);

    OrlMAPLoader();

    // The simulation manager's hooks, in the order they run per object:
    // add the node to the scene, then send its tagged-node message.
    static void SetModelNodeHooks(ModelNodeHook addToScene, ModelNodeHook sendTagged);
    static void OnObjectNode(HvMapObject* object);
    static void* OnRoomGeometry(HvPolygonModel* model, HvRoomNode* room);
};
