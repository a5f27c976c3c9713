// RoomSoundGraph: how a sound made in one room reaches another through the
// openings between them. For the current world it keeps every room's
// portals with the cost of going from one to another, a record per ordered
// pair of rooms with their shared portals and the cheapest chain of rooms
// between them (an A* search over rooms), and the doors and windows whose
// change is waiting to be applied.
//
// Rules:
// - Costs are attenuations in millibels (hundredths of a decibel): distance
//   beyond the sound's reference distance L adds 2000 x log10(D / L), a
//   blocked straight line inside a room 300, and each portal crossed its
//   kind's cost (kKindCosts; a closed door far more than an open one).
// - Build makes the tables for 1 to 99 rooms (anything else: no graph) and
//   searches every pair once; Clear frees them. The rooms and portals are
//   the scene's: the owner clears the graph before the scene goes.
// - A door or window that changes state is scheduled (ScheduleUpdate, 12
//   slots; a thirteenth change while all are busy is dropped) and applied
//   when due (ProcessUpdates): the paths through its rooms are searched
//   again on their next use.
// - Bounds: a chain holds at most kMaxPath rooms (a longer way counts as no
//   way), a pair records at most kMaxShared shared portals (further ones are
//   ignored).
// - Built on the graph: the occlusion of playing
//   sounds (UpdateSoundOcclusion), the listener's surroundings for the
//   sound manager's weather (FillListenerEnvironment) and the roof scan
//   that ends Build (ScanRoofs). A sound keeps its way from room to room
//   (SoundWay) until its rooms differ or a portal changed: the search runs
//   again only then.
// Owned by the awareness manager; main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/HvArray.h"
#include "foundation/HvString.h"
#include "foundation/HvVector3.h"

class HvSimPortal;
class HvSimRoom;
class ISimSound;
struct SoundListenerEnvironment;
class HvSimScene;
class OrlSimController;

// The cost of going between two portals of one room (or a point and a
// portal), with the total last computed for one reference distance.
struct PortalLink {
    uint8_t unchanged = 0;                 // the last update left the kind cost as it was
    float cachedReference = kNoReference;  // L of cachedTotal; none at first
    int32_t cachedTotal = 0;
    float distance = 0.0f;                 // world units
    int32_t obstruction = 0;               // 0, or 300 when the straight line is blocked
    int32_t kindCost = 0;                  // the cost of the portal reached

    static constexpr float kNoReference = -1.0f;

    // obstruction + kind cost + the distance's attenuation for L, from the
    // cache when L is within 0.01 of the cached one.
    int32_t Total(float reference);
    void Add(const PortalLink& other);
    void Forget() { cachedReference = kNoReference; }
};

// One portal of a room and its kind.
struct PropPortalInfo {
    virtual ~PropPortalInfo() = default;
    HvSimPortal* portal = nullptr;
    int32_t kind = -1;
};

// One room's portals and the links between every two of them.
class RoomPortalInfo {
public:
    RoomPortalInfo() = default;
    virtual ~RoomPortalInfo() = default;
    RoomPortalInfo(const RoomPortalInfo&) = delete;
    RoomPortalInfo& operator=(const RoomPortalInfo&) = delete;

    void Build(HvSimRoom* room);
    // The link between point and a portal of the room (reverse: from the
    // portal to the point, with no kind cost). A portal that is none or not
    // the room's costs 6000 and nothing else.
    void Measure(const HvSimPortal* portal, const HvVector3& point, bool reverse, PortalLink& out) const;
    // The stored link from a to b, or null when either is not the room's.
    PortalLink* GetLink(const HvSimPortal* a, const HvSimPortal* b);
    int32_t GetKindCost(const HvSimPortal* portal) const;
    // The room's portal whose first object is the object is classified with
    // the given state; every link into it takes the new cost. False when the
    // object stands in none of the room's portals.
    bool UpdatePortal(OrlSimController* object, bool open);
    int32_t IndexOf(const HvSimPortal* portal) const;

    HvSimRoom* room = nullptr;
    int32_t portalCount = 0;
    std::unique_ptr<PropPortalInfo[]> portals;
    std::unique_ptr<PortalLink[]> links; // portalCount x portalCount, row i: from portal i
};

struct RoomPairRecord {
    static constexpr int32_t kMaxPath = 26;
    static constexpr int32_t kMaxShared = 8;

    uint8_t adjacent = 0;
    int32_t path[kMaxPath] = {};
    int32_t pathLength = 0; // 0: not searched or no way
    PortalLink directLink;  // the cheapest shared portal's kind cost
    int32_t sharedPortalCount = 0;
    HvSimPortal* sharedPortals[kMaxShared] = {};
    PortalLink pathCost;
    HvSimPortal* exitPortal = nullptr; // where the way leaves the first room
    uint8_t computed = 0;
};

class RoomSoundGraph {
public:
    static constexpr int32_t kMaxRooms = 99;
    static constexpr int32_t kPendingSlots = 12;
    static constexpr int32_t kUnknownPortalCost = 6000;
    static constexpr int32_t kNotInRoomCost = 10000;
    static constexpr int32_t kObstruction = 300;
    static constexpr uint32_t kRayFlags = 0x3a;
    // Portal kinds: 0 whole window, 1 closed door, 2 broken window, 3 open
    // door, 4 low opening (below 1.25), 5 opening; -1 no portal.
    static constexpr int32_t kKindCosts[6] = {800, 2400, 25, 50, 0, 0};
    static constexpr float kLowOpening = 1.25f;
    static constexpr float kBuildReference = 10.0f;
    // Delays of a scheduled change, seconds.
    static constexpr float kDoorOpenDelay = 0.5f, kDoorCloseDelay = 1.0f, kWindowDelay = 1.5f;

    // The reference and maximum distance of a sound (from the sound table).
    struct SoundRange {
        float reference = 1.0f;
        float maximum = 2000.0f;
    };

    struct PendingUpdate {
        int32_t isDoor = 0;
        float dueTime = 0.0f;
        OrlSimController* object = nullptr;
        HvSimRoom* roomA = nullptr;
        HvSimRoom* roomB = nullptr;
        HvSimPortal* portal = nullptr; // none: the slot is free
        uint8_t open = 0;
    };

    RoomSoundGraph();
    ~RoomSoundGraph();
    RoomSoundGraph(const RoomSoundGraph&) = delete;
    RoomSoundGraph& operator=(const RoomSoundGraph&) = delete;

    // The scene's rooms; the list form lets a caller build from rooms of its
    // own (each room's index is its place in the list).
    void Build(HvSimScene* scene);
    void Build(const HvArray<HvSimRoom*>& rooms);
    void Clear();
    bool IsBuilt() const { return roomCount_ > 0; }
    int32_t GetRoomCount() const { return roomCount_; }
    const HvSimScene* GetScene() const { return scene_; }

    RoomPortalInfo* GetRoomInfo(int32_t room);
    RoomPairRecord* GetRecord(int32_t from, int32_t to);

    // The cheapest way from point a in room a to point b in room b for the
    // reference distance L, written into the pair's records. False (link:
    // kind cost 10000) when there is none.
    bool SearchPointPath(HvSimRoom* a, const HvVector3& pointA, HvSimRoom* b, const HvVector3& pointB,
                         const SoundRange& sound, PortalLink& out);
    // The portal through which the cached way from a to b leaves a; null
    // for the same room or no way.
    HvSimPortal* GetPortalTowards(HvSimRoom* a, HvSimRoom* b);
    // The loudness (percent) at the listener point of a sound made at the
    // source point: false, nothing written, when the points are farther
    // apart than the sound's maximum distance.
    bool GetLoudness(OrlSimController* source, const HvVector3& sourcePoint, OrlSimController* listener,
                     const HvVector3& listenerPoint, const SoundRange& sound, float& loudness);
    // How much of a perception range passes between the points: 1.0 for a
    // sound heard unattenuated, 10^-2.5 for one attenuated away, 0 beyond
    // 20.0.
    float GetAttenuationFactor(OrlSimController* source, const HvVector3& sourcePoint, OrlSimController* listener,
                               const HvVector3& listenerPoint);

    // Delivers a sound to every hearing controller of another side in the
    // simulation's list that it reaches loudly enough: the listener's alert
    // level is raised and heard(listener, loudness) called. The named form
    // takes the range from the data manager's sound table (an unknown name
    // or a maximum distance of 0: nothing).
    using HeardFn = void (*)(void* context, OrlSimController* listener, float loudness);
    void HearSound(OrlSimController* source, const HvString& soundName, const HvVector3& position, HeardFn heard,
                   void* context);
    void HearSound(OrlSimController* source, const SoundRange& sound, const HvVector3& position, HeardFn heard,
                   void* context);

    // ---- sounds the listener hears
    static constexpr float kSameRoomReach = 3.0f;
    static constexpr float kStraightMinimum = 0.5f;
    static constexpr int32_t kIndoorNoRoomCost = 1200;
    static constexpr int32_t kOutdoorNoRoomObstruction = 400;
    static constexpr int32_t kSilence = 8000;
    static constexpr uint32_t kRoofRayFlags = 0x10;
    static constexpr float kRoofReach = 20.0f;
    static constexpr int32_t kOpenSkyCode = 3;
    static constexpr int32_t kNoRainCode = 21;

    // Who listens: the camera (the tool mode) or the local player's soldier.
    struct Listener {
        bool valid = false;           // no listener: every sound is muted
        bool camera = false;
        int32_t playerId = -1;        // a sound of this emitter is heard whole
        HvVector3 point{0.0f, 0.0f, 0.0f};
        HvSimRoom* room = nullptr;
        OrlSimController* soldier = nullptr;
    };
    // A sound's way from its room to the listener's, kept between frames.
    struct SoundWay {
        const HvSimRoom* a = nullptr;
        const HvSimRoom* b = nullptr;
        uint32_t version = 0;
        int32_t count = 0;
        int32_t rooms[RoomPairRecord::kMaxPath] = {};
        HvSimPortal* portals[RoomPairRecord::kMaxPath] = {}; // portals[i]: where the way enters rooms[i]
    };
    // Mutes the sound, or unmutes it and gives it its gain through the
    // rooms; way (optional) is the sound's kept way.
    void UpdateSoundOcclusion(ISimSound& sound, bool outdoorPass, const Listener& listener, SoundWay* way);
    // The occlusion gain of a sound heard at b from a (the parameters'
    // L and M): false when it is not computed (no room, beyond M).
    bool OcclusionGain(HvSimRoom* roomA, const HvVector3& a, HvSimRoom* roomB, const HvVector3& b,
                       const ISimSound& sound, float straight, SoundWay* way, float& gain);
    bool FillListenerEnvironment(const Listener& listener, SoundListenerEnvironment& out);
    // Every room group's roof code, and a rain point for the sound manager
    // above each group that rain reaches.
    void ScanRoofs();
    // The ray up through a room: the hit point and the hit polygon's
    // material record (null without one); tests give their own.
    using RoofRayFn = bool (*)(HvSimRoom& room, const HvVector3& from, float reach, HvVector3& hit,
                               const uint8_t*& material);
    static void SetRoofRay(RoofRayFn ray);
    // The link along the sound's kept way, searched again when the way is
    // not for these rooms or a portal changed since.
    bool WayLink(HvSimRoom* a, const HvVector3& pointA, HvSimRoom* b, const HvVector3& pointB, float reference,
                 SoundWay& way, PortalLink& out);
    uint32_t GetPortalVersion() const { return portalVersion_; }
    // Point-to-point searches run so far.
    uint32_t GetSearchCount() const { return searches_; }

    // A door or window changes state; it takes effect when due.
    void ScheduleUpdate(OrlSimController* object, bool open);
    void ProcessUpdates();
    const PendingUpdate& GetPendingUpdate(int32_t i) const { return pending_[i]; }

    // The room a controller is heard or hears from: its view room, else its
    // room, else the scene's room at the point.
    static HvSimRoom* RoomOf(OrlSimController* object, const HvVector3& point);
    static int32_t DistanceAttenuation(float distance, float reference);
    // The kind of a portal; knownOpen (when given) is the state of the door
    // or window standing in it.
    static int32_t ClassifyPortal(const HvSimPortal* portal, const bool* knownOpen = nullptr);

private:
    struct SearchNode {
        int32_t parent = -1;
        int32_t child = -1; // the next node on the solution
        int32_t g = 0, h = 0, f = 0;
        int32_t room = -1;
        HvSimPortal* entry = nullptr;
        PortalLink link; // accumulated from the start point
        int32_t depth = 1; // rooms on the way so far
        uint8_t open = 0, closed = 0;
    };

    bool ValidRoom(const HvSimRoom* room) const;
    HvVector3 SearchPoint(int32_t room) const;
    int32_t Heuristic(int32_t room, int32_t goal, float reference);
    bool Search(int32_t a, const HvVector3& pointA, int32_t b, const HvVector3& pointB, float reference,
                PortalLink& out, SoundWay* way = nullptr);
    int32_t NewNode();
    void ApplyUpdate(PendingUpdate& slot);
    void InvalidateThrough(int32_t roomA, int32_t roomB);
    void RefreshDirectLinks(const HvSimPortal* portal);
    void EnsurePath(int32_t a, int32_t b);

    HvSimScene* scene_ = nullptr;
    int32_t roomCount_ = 0;
    std::unique_ptr<RoomPairRecord[]> pairs_;
    std::unique_ptr<RoomPortalInfo[]> rooms_;
    PendingUpdate pending_[kPendingSlots];
    // The search's node pool and open heap keep their storage between
    // searches, so a search allocates nothing once they have grown.
    std::vector<SearchNode> nodes_;
    std::vector<int32_t> free_;
    std::vector<int32_t> heap_;
    std::vector<int32_t> best_; // per room: its open or closed node, -1
    uint32_t portalVersion_ = 1; // raised by every portal change and build
    uint32_t searches_ = 0;
};
