// MAPLoader: the reader of a map file's rendering part: header, materials,
// geometries (room geometries get a room node), portals, occluders, lights,
// volumetric fog and placed objects, built under one map root. Four
// callbacks tell the simulation of each room geometry, portal and object
// while the file is read; the room part after it is the simulation's
// (HvSimMAPLoader).
//
// The map root (HvMapRoot) holds what the display side will draw: room
// nodes with their models, portals, lights and occluders as read, and the
// placed objects' node trees. It owns them; geometries the load created are
// given back to the model cache when the root is destroyed. Each record
// points at what the display made of it in the render scene (null until
// then), so a later load into the same root adds only what is new; the
// display owns those objects, not the root.
//
// Bad input: every count is checked against the bytes left (portals at most
// four corners, a light tag of at least six characters, every room number
// against the map's rooms); a second map header inside the map refuses it.
// A failed load destroys a root it made and everything in it, so the next
// load starts clean; a root held before (the map in use read again) stays, as
// the render scene and the simulation's rooms stand on it. The global root
// holds one map: a load of another map file
// destroys the root of the one before it first, so the new map's records never
// join the old one's (the same file read again adds only what is new). The file's view is only read, never written through, and
// names from the file only ever travel as text.
#pragma once

#include <cstdint>
#include <istream>
#include <memory>
#include <vector>

#include "foundation/HvPlane.h"
#include "foundation/HvString.h"
#include "foundation/HvVector3.h"
#include "world/HvModelFileLoaders.h"

class HvGeometryNode;
class HvMappedFile;
class HvNode;
class HvPolygonModel;
class HvMapRoot;
class HvOccluder;
class HvPortal;
class HvRoom;
class HvSceneLight;
class HvScene;
class HvSceneNode;

struct HvRoomNode {
    int32_t index = -1;
    HvMapRoot* root = nullptr;
    HvGeometryNode* model = nullptr; // one use of the model cache's node
    void* simRoom = nullptr;         // what the room-geometry callback returned
    std::vector<int32_t> portals;    // indexes into the root's portals
    std::vector<int32_t> lights;     // indexes into the root's lights
    std::vector<int32_t> occluders;  // indexes into the root's occluders
    HvRoom* renderRoom = nullptr;    // the render scene's room made of it (see below)
    const HvString& Name() const;
};

struct HvMapPortal {
    HvString name;
    HvVector3 corners[4];
    int32_t roomA = -1, roomB = -1; // room node indexes
    HvGeometryNode* model = nullptr;
    HvPlane plane{0, 0, 1, 0};
    HvVector3 centre;
    float radius = 0.0f;
    HvPortal* renderPortal = nullptr;
};

struct HvMapOccluder {
    uint32_t kind = 0; // chunk id: 41 polygon, 42, 44
    uint16_t number = 0;
    int32_t room = -1;
    uint8_t flag = 0, secondFlag = 0, hasDistance = 0;
    float distance = 0.0f, distanceSquared = 0.0f;
    HvString model;
    std::vector<HvVector3> points;  // polygon vertices, or the two axis points
    std::vector<float> numbers;     // (q, p) or (q, r, p)
    HvPlane plane{0, 0, 1, 0};
    HvOccluder* renderOccluder = nullptr;
};

struct HvMapLight {
    HvString name;
    uint32_t version = 0;
    uint32_t format = 0;
    uint32_t kind = 0;
    uint32_t values[4] = {0, 0, 0, 0};
    float coneHalfAngle = 0.0f, coneCosSquared = 0.0f, coneSinSquared = 0.0f;
    float range = 0.0f, secondDistance = 0.0f;
    HvVector3 direction, position;
    float colour[4] = {0, 0, 0, 0}, secondColour[4] = {0, 0, 0, 0};
    uint8_t flags[6] = {0, 0, 0, 0, 0, 0};
    HvString second;
    uint8_t formatFlag = 1;
    uint32_t formatWord = 0;
    uint8_t distanceFlag = 0, lastFlag = 0;
    float distance = 0.0f, distanceSquared = 0.0f;
    int32_t room = -1;
    // Rooms on the other side of the light's room's portals it reaches.
    std::vector<int32_t> otherRooms;
    HvSceneLight* sceneLight = nullptr;
};

struct HvMapObject {
    HvString name;
    int32_t room = -1;
    uint32_t state = 1;
    HvNode* node = nullptr; // owned until a scene node takes it
    HvSceneNode* sceneNode = nullptr;
};

class HvMapRoot {
public:
    HvMapRoot() = default;
    HvMapRoot(const HvMapRoot&) = delete;
    HvMapRoot& operator=(const HvMapRoot&) = delete;
    ~HvMapRoot();

    // The display manager's map root, or null.
    static HvMapRoot* Get();
    static void SetGlobal(HvMapRoot* root);

    HvRoomNode* FindRoomByName(const HvString& name);
    HvRoomNode* FindRoomByNumber(int64_t number);
    HvMapObject* FindObject(const HvString& name);

    std::vector<std::unique_ptr<HvRoomNode>> rooms;
    std::vector<std::unique_ptr<HvMapPortal>> portals;
    std::vector<HvMapLight> lights;
    std::vector<HvMapOccluder> occluders;
    std::vector<std::unique_ptr<HvMapObject>> objects;
    // Uses of model-cache nodes the load took (geometries made available by
    // name, portal models); given back with the root.
    std::vector<HvGeometryNode*> heldModels;
    // The map file the game's load read into the root (empty for a root of
    // its own), and the render scene its records point into (null until the
    // display fills one from it).
    HvString fileName;
    HvScene* renderScene = nullptr;
};

class MAPLoader : public ROBLoader {
public:
    using ObjectCallback = void (*)(HvMapObject* object);
    using PortalCreatedCallback = void (*)(const HvString& name, HvMapPortal* portal);
    using RoomGeometryCallback = void* (*)(HvPolygonModel* model, HvRoomNode* room);
    using PortalLinkedCallback = void (*)(const HvString& name, int32_t roomA, int32_t roomB,
                                          const HvVector3 corners[4], const HvVector3& centre);
    using ProgressCallback = void (*)();

    MAPLoader();
    ~MAPLoader() override;

    // The game's load: maps the file into mappedFile (kept open on success,
    // the stream after the rendering part), fills the global map root.
    bool Load(const char* fileName, HvMappedFile& mappedFile, uint32_t& stamp, uint32_t flags);
    // A map only to be shown: a root of its own, the file closed again.
    HvMapRoot* LoadStandalone(const char* fileName, uint32_t flags, bool resolve);

    // The header: a string holding "BeginMap" whose last three characters
    // give the version.
    bool CheckBegin(std::istream& in) override;
    bool ReadGeometryList(std::istream& in);
    bool ReadPortalList(std::istream& in);
    bool ReadOccluderList(std::istream& in);
    bool ReadLightList(std::istream& in);
    bool ReadFogList(std::istream& in);
    bool ReadObjectList(std::istream& in);
    bool LoadObject(std::istream& in, uint32_t listVersion);

    ObjectCallback objectCallback = nullptr;
    PortalCreatedCallback portalCreated = nullptr;
    RoomGeometryCallback roomGeometry = nullptr;
    PortalLinkedCallback portalLinked = nullptr;
    ProgressCallback progressCallback = nullptr;
    float mapVersion = 0.0f;
    std::unique_ptr<POBLoader> pobLoader;

private:
    // Reads every section into root; the stream's position is left after the
    // rendering part. section names the failed one.
    bool ReadRenderingPart(std::istream& in, HvMapRoot& root, uint32_t& stamp, uint32_t flags,
                           const char*& section);
    HvRoomNode* AddRoomNode(HvGeometryNode* model);
    bool ReadPortal(std::istream& in, int32_t& counter);
    bool ReadOccluder(std::istream& in);
    bool ReadLight(std::istream& in, HvMapLight& light);
    void SpreadLights();

    HvMapRoot* root_ = nullptr; // the root being filled
};
