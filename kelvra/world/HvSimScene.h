// HvSimScene: the simulation's world of the loaded map: rooms, portals,
// transition lines, room groups and the sorted level-map values that number
// the floors. One scene exists, reached through Get().
//
// The point look-ups (FindLevelAtPoint, FindRoomAtPoint) run for every
// moving object: they test each room's box before they ask the room, and
// allocate nothing.
#pragma once

#include <cstdint>
#include <istream>
#include <ostream>
#include <string>

#include "foundation/HvArray.h"
#include "foundation/HvBoundingBox.h"
#include "foundation/HvHashTable.h"
#include "foundation/HvString.h"
#include "foundation/HvVector3.h"

class HvPolygonModel;
class HvRoomGroup;
class HvSimLevel;
class HvSimPortal;
class HvSimRoom;
class HvTransitionLine;
class HvWall;
class HvLevelRoutes;
class HvSimMAPLoader;
struct HvCoverPoint;
struct HvRayHit;
struct HvVector2;

class HvSimScene {
public:
    // A room's ray cast (origin, unit direction, maximum distance, query
    // flags, hit) → hit; HvSimRoom::RayCast unless a test sets its own.
    using RoomRayCast = bool (*)(HvSimRoom& room, const HvVector3& origin, const HvVector3& direction,
                                 float maxDistance, uint32_t flags, HvRayHit& hit);

    // IsShadowed goes on past the object's own model or foreign geometry at
    // most this many times; a way still open after that counts as open.
    static constexpr int32_t kMaxShadowSteps = 32;

    HvSimScene();
    HvSimScene(const HvSimScene&) = delete;
    HvSimScene& operator=(const HvSimScene&) = delete;
    virtual ~HvSimScene();

    static HvSimScene* Get();
    static void SetGlobal(HvSimScene* scene);

    // ---- building (the map loader's callbacks)
    // The room of the model's name, created (and its id taken from the room
    // counter) when it does not exist yet.
    HvSimRoom* AddRoom(HvPolygonModel* model, uint32_t renderRoom);
    // Takes the portal, lists it by name and in the portal lists of both rooms.
    void AddPortal(HvSimPortal* portal);
    // Takes the line, gives it its index and lists it with both its levels.
    void AddTransitionLine(HvTransitionLine* line);
    // A line of the map file: its levels found by probing half a metre to
    // each side of its midpoint; a line whose sides find no level, the same
    // level or no floor is logged and left out.
    void AddTransitionLine(const HvString& name, const HvVector3& a, const HvVector3& b);
    // The sorted distinct first values of every room's level-map entries.
    void BuildLevelMapValues();
    void BuildRoomGroups();
    void ComputeBox();
    // Every subsection of every room's render data (from the display, by the
    // room's render index) gets one draw of the global generator, 0..99,
    // which all its render objects take; nothing without a display.
    void VaryRenderObjects();

    // ---- look-ups
    HvSimRoom* FindRoomByName(const HvString& name) const;
    HvSimRoom* FindRoomById(uint16_t id) const;
    HvSimPortal* FindPortalByName(const HvString& name) const;
    HvTransitionLine* GetTransitionLine(int32_t index) const;
    HvSimLevel* FindLevelById(uint16_t id) const;
    HvSimLevel* FindLevelAtPoint(const HvVector3& p) const;
    HvSimRoom* FindRoomAtPoint(const HvVector3& p) const;
    HvRoomGroup* GetRoomGroup(int32_t index) const;
    HvRoomGroup* FindRoomGroupOfRoom(uint16_t roomId) const;
    uint16_t FindRoomIdNear(const HvVector3& p, HvVector3& out) const;
    bool IsShadowed(const HvVector3& from, const HvVector3& to, uint32_t objectId) const;

    // ---- the scene build and its cache file (see HvSimSceneBuild.cpp)
    // Gives the rooms their simulation data, from the scene cache when it
    // passes every check, else from the map's room part and the post-load
    // steps (and then writes the cache); then the scene box, the room
    // centres, the level-map values and the room groups.
    void Build(HvSimMAPLoader* loader, const char* mapFileName, uint8_t hook);
    // The start-up switch "-buildbinary": every build rebuilds.
    static void SetBuildBinary(bool on);
    static bool BuildBinary();
    // The cache of a map: the per-user cache folder's "scenes/<stem>-<hash of
    // the map's host path>.sht".
    static std::string CacheFileName(const char* mapFileName);
    // Through a temporary file renamed over the old cache; false (one log
    // line) when it cannot be written.
    bool WriteCacheFile(const std::string& fileName, const char* mapFileName) const;
    // False with the reason in why (empty when there is no file) when the
    // file fails a check; a body that fails leaves the scene as it was.
    bool ReadCacheFile(const std::string& fileName, const char* mapFileName, std::string& why);
    virtual bool ReadCacheBody(std::istream& in, uint8_t skipLines);
    virtual bool WriteCacheBody(std::ostream& out) const;
    // Runs between the data and the post-load steps when the build asks.
    virtual void BuildHook() {}
    void DeleteTransitionLines();

    // ---- the post-load steps of a rebuild: lines through the portals, the
    // path graph, the routes between transition lines and the cover points
    static constexpr int32_t kMaxPathPointsPerLevel = 4096;
    virtual void PostLoadChecks();
    void AddPortalTransitionLines(HvSimPortal* portal);
    void AddSidePathPoints();
    void AddTransitionLinePathPoint(HvTransitionLine* line, HvSimLevel* level);
    void AddWallEndPathPoints(const HvWall& wall, HvSimLevel* level, HvSimRoom* room);
    bool CanPlacePathPoint(HvSimLevel* level, HvSimRoom* room, const HvVector3& point);
    void LinkPathPoints();
    void PrunePathPoints();
    void BuildLevelRoutes();
    bool FindLevelRoute(int32_t start, int32_t goal, HvSimLevel* level, HvLevelRoutes& table, int32_t firstLine,
                        int32_t secondLine);
    // Fails when the start is the goal: the start is closed before the goal
    // could be selected.
    bool SearchLevelPath(HvSimLevel* level, uint32_t key, int32_t start, int32_t goal);
    bool StoreLevelRoute(uint32_t key, int32_t goal, HvSimLevel* level, HvLevelRoutes& table, int32_t firstLine,
                         int32_t secondLine);
    void AddWallCoverPoints();
    bool TryAddCoverPoint(HvSimLevel* level, HvSimRoom* room, const HvWall& wall, HvVector3 point);
    // Stands a solid object's footprint (convex, corners in order) on the
    // level: its links through the footprint grown by the path clearance
    // radius are cut, path points are added off its corners and linked, and
    // the level's routes along a cut link are searched again. Returns the
    // number of links cut (each counted once).
    int32_t AddPathObstacle(HvSimLevel* level, const HvVector2 corners[4]);

    // ---- straight paths and cover across transition lines
    // True when the way from a to b is blocked; the walk follows the
    // transition lines it crosses, and ends blocked on a level other than a
    // given end level. vault says the way climbs over a wall.
    static bool IsStraightPathBlocked(const HvVector3& a, const HvVector3& b, HvSimLevel* startLevel, float radius,
                                      float height, uint8_t& vault, bool frontOnly, const HvSimLevel* endLevel,
                                      bool heightCheck);
    static const HvWall* FindNearestWallHit(const HvVector3& a, const HvVector3& b, HvSimLevel* startLevel,
                                            float height, HvVector2& hitPoint, float& distance,
                                            HvSimLevel*& outLevel);
    static const HvCoverPoint* FindCoverNearSegment(HvSimScene* scene, const HvVector3& a, HvSimLevel* startLevel,
                                                    const HvVector3& b, float segmentRadius, float clearanceRadius,
                                                    HvSimLevel*& outLevel);
    static bool FindCoverExpanding(const HvVector3& point, HvSimLevel* startLevel, const HvVector3* threat,
                                   HvSimScene* scene, HvSimLevel*& outLevel, const HvCoverPoint*& cover,
                                   float maxRadius);
    static int32_t CollectCoverExpanding(const HvVector3& point, HvSimLevel* startLevel, const HvVector3* threat,
                                         HvSimScene* scene, const HvCoverPoint** out, int32_t maxCount,
                                         float maxRadius);

    // ---- changes
    virtual void RemovePortal(int32_t index);
    void QuickReset();
    void ResetQueryMarks();

    void SetRoomRayCast(RoomRayCast cast) { rayCast_ = cast; }

    HvArray<HvRoomGroup*> roomGroups{1};
    HvHashTable<HvString, HvSimRoom*> roomNames;
    HvHashTable<HvString, HvSimPortal*> portalNames;
    HvArray<HvSimRoom*> rooms{1};
    HvArray<HvSimPortal*> portals{1};
    HvArray<HvTransitionLine*> transitionLines{1};
    HvArray<float> levelMapValues{1};
    HvBoundingBox box;
    uint32_t searchSerialA = 0;
    uint32_t searchSerialB = 0;
    uint32_t mapIdentity = 0;
    // The map file whose rooms the scene holds (empty before a map load).
    HvString mapFile;
    float cacheVersion = 2.907f;
    float spareFactor = 1.0f;
    float cacheValue = 1.0f;
    uint32_t queryMarks[3] = {0, 0, 0}; // polygons and foliage, simulated objects, portals

private:
    bool RoomForPathPoint(HvSimLevel* level);
    HvSimLevel* FloorAtPoint(const HvVector3& p, HvSimRoom*& room) const;
    void DeleteRoomGroups();
    void GrowGroup(HvRoomGroup& group, HvSimRoom& from, HvArray<uint8_t>& visited);

    RoomRayCast rayCast_ = nullptr;
};
