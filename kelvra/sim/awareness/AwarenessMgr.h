// AwarenessMgr: what every soldier and vehicle of the mission knows of the
// other objects: whom it sees, whom it has just lost from sight, whom it has
// heard and what teammates or its own explosives reported. Each observer has
// one contact list, indexed by its awareness index (the controller's
// streamValueB); the AI reads the lists to pick threats.
//
// Rules:
// - The simulation manager owns one manager, runs Update once per tick while
//   its mission is running and ready, and reports sounds and hostile events.
// - Sight is a ray from the observer's aim point to the target's sense point
//   (a different bone every frame of six); hearing a range test on how the
//   target moves. Each ordered pair of objects is tested once in two updates.
// - Contact records come from one program-wide pool (5 a block, 372 blocks at
//   first, 5 more blocks when empty). A record taken from the pool is reset
//   to the never-used state (state 0, level 0, bit 11 set, nothing else), so
//   no level or sighting bit of an earlier contact survives into a new one.
// - An awareness index outside the lists (streamValueB starts at -1 until
//   the lists are built) reaches no list: the operations do nothing and the
//   look-ups answer null.
// - The teammate pass (a budgeted scan, five checks a call) runs on every
//   update, however long the gap since the previous pass: a pause of more
//   than a second must not stop it for the rest of the mission. It resumes
//   at the pair where the previous call stopped.
// - Stream form (little-endian): built u8; when set, nextTransientId i32,
//   listCount i32, then per list a record count i32 and the records of 52
//   bytes each (16 link bytes not read, position 3 x f32, lastSeen,
//   stateTime, value f32, flags u32, contactId, sourceId i32). Counts are
//   checked against the bytes left before anything is allocated, at most
//   kMaxLists lists; a damaged stream sets the failbit and leaves no lists.
// - What lies above the simulation (the rules' developer toggles, who
//   controls a soldier, the AI's alert test, the explosive's kind) comes
//   through Hooks, which the upper layers install; an empty hook answers no.
// - Sound between rooms goes through the manager's room sound graph
//   (RoomSoundGraph), built for the current world on its first use after
//   Reset (the world and its doors are then in place) and emptied by Reset,
//   Clear and Read. EmitSound spreads a sound through it; hearing between
//   two rooms is scaled by its attenuation factor; the door message (457)
//   and NotifyPortalOpened schedule the portal's change, applied on the
//   update when it is due.
// Main thread only.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

#include "foundation/HvArray.h"
#include "foundation/HvMemoryPool.h"
#include "foundation/HvString.h"
#include "foundation/HvVector3.h"
#include "framework/HvGameMessageProcessor.h"
#include "sim/human/RoomSoundGraph.h"

class HvGameMessage;
class OrlSimController;
class OrlSimulationMgr;

struct AwarenessContact {
    // States (flag bits 0 to 2).
    static constexpr uint32_t kNeverSensed = 0, kLost = 1, kReported = 2, kSensed = 3, kSensedCurrent = 4,
                              kInSight = 5;
    static constexpr uint32_t kStateMask = 0x7, kLevelShift = 3, kLevelMask = 0x18, kCategoryShift = 5,
                              kCategoryMask = 0x1E0, kHandled = 1u << 9, kUpdated = 1u << 10,
                              kNotTeammate = 1u << 11, kBit12 = 1u << 12, kSightShift = 13,
                              kSightMask = 0x3Fu << 13;

    AwarenessContact* nextAll = nullptr;
    AwarenessContact* nextCurrent = nullptr;
    AwarenessContact* nextTransient = nullptr;
    AwarenessContact* nextNewTeammate = nullptr;
    HvVector3 position;
    float lastSeen = 0.0f;
    float stateTime = 0.0f;
    float value = 0.0f;
    uint32_t flags = kNotTeammate;
    int32_t contactId = 0;
    int32_t sourceId = 0;

    uint32_t State() const { return flags & kStateMask; }
    void SetState(uint32_t s) { flags = (flags & ~kStateMask) | (s & kStateMask); }
    uint32_t Level() const { return (flags & kLevelMask) >> kLevelShift; }
    void RaiseLevel(uint32_t l)
    {
        if (l > Level()) flags = (flags & ~kLevelMask) | ((l << kLevelShift) & kLevelMask);
    }
    uint32_t Category() const { return (flags & kCategoryMask) >> kCategoryShift; }
    void SetCategory(uint32_t c) { flags = (flags & ~kCategoryMask) | ((c << kCategoryShift) & kCategoryMask); }
    uint32_t SightBits() const { return (flags & kSightMask) >> kSightShift; }
};

// One observer's lists: all contacts and the current ones (pushed at their
// heads), the transient queue (appended at its tail) and the teammates newly
// sighted since the teammate scan last wrapped.
struct AwarenessContactList {
    AwarenessContact* all = nullptr;
    AwarenessContact* current = nullptr;
    AwarenessContact* transient = nullptr;
    AwarenessContact* newTeammates = nullptr;
    AwarenessContact* transientTail = nullptr;

    int32_t CountAll() const;
    bool InCurrent(const AwarenessContact* r) const;
};

class AwarenessMgr : public HvGameMessageProcessor {
public:
    static constexpr float kNoticingRange = 40.0f;
    static constexpr float kInitialUpdateTime = 0.3f;
    static constexpr float kTransientLife = 2.0f;
    static constexpr int32_t kTeammateChecks = 5;
    static constexpr int32_t kMaxLists = 4096;
    static constexpr int32_t kRecordBytes = 52;
    static constexpr uint16_t kMsgObjectDeleted = 71, kMsgObjectCreated = 70, kMsgIdChanged = 344,
                              kMsgDoor = 457;

    struct Hooks {
        bool (*suspended)() = nullptr;     // the rules' suspend toggle (message 33)
        bool (*playersHidden)() = nullptr; // the rules' hide-players toggle (message 32)
        bool (*playerControlled)(OrlSimController* object) = nullptr;
        // An AI soldier whose fire team is missing or has its team flag clear
        // (also the simulation manager's FindFirstAvailableAIHuman).
        bool (*alertObserver)(OrlSimController* human) = nullptr;
        // An explosive whose hand-held item kind is 1 (a proximity explosive);
        // without one the explosive answers itself (SimExplosive).
        bool (*proximityExplosive)(OrlSimController* object) = nullptr;
    };
    static void SetHooks(const Hooks& hooks) { s_hooks = hooks; }
    static const Hooks& GetHooks() { return s_hooks; }

    // The program-wide record pool.
    static HvMemoryPool<AwarenessContact>& Pool();

    explicit AwarenessMgr(OrlSimulationMgr* sim);
    ~AwarenessMgr() override;
    AwarenessMgr(const AwarenessMgr&) = delete;
    AwarenessMgr& operator=(const AwarenessMgr&) = delete;

    void Update();
    // Numbers every human and vehicle and gives each its list, once until
    // Reset; the AI manager asks for it before its controllers run.
    void EnsureBuilt();
    void Reset();
    void Clear();

    AwarenessContact* FindContact(OrlSimController* observer, int32_t objectId) const;
    void UpdateContact(OrlSimController* observer, const AwarenessContact& report);
    void EmitSound(const HvString& name, OrlSimController* source);
    void AddHeardContact(OrlSimController* listener, OrlSimController* source, const HvVector3& position,
                         uint32_t category, float loudness);
    void AddEventContact(OrlSimController* observer, OrlSimController* source, const HvVector3& position,
                         bool flag);
    void AddMarkedEventContact(OrlSimController* observer, OrlSimController* source, const HvVector3& position);
    void NotifyPortalOpened(OrlSimController* object);

    void Read(std::istream& in);
    void Write(std::ostream& out) const;

    // "setAlert": false for another name.
    bool RunConsoleCommand(const std::string& name, const std::vector<std::string>& args);

    // Messages 71, 70, 344 and 457, registered at priority 0.
    int32_t RegisterHandlers() override;
    void UnregisterHandlers() override;
    void HandleObjectDeleted(HvGameMessage* m);
    void HandleObjectCreated(HvGameMessage* m);
    void HandleIdChanged(HvGameMessage* m);
    void HandleDoor(HvGameMessage* m);

    // The sensing operations (the AI and tests call them too).
    void CheckContact(OrlSimController* a, OrlSimController* b, bool teammates, bool others);
    bool CanHear(OrlSimController* a, OrlSimController* b, float r);
    void NoticeContact(OrlSimController* a, OrlSimController* b);
    void RecordSighting(OrlSimController* a, OrlSimController* b, const HvVector3& point, bool close,
                        bool teammates, uint32_t frame, uint32_t state);
    void LoseContact(OrlSimController* a, OrlSimController* b);
    void ClearSighting(OrlSimController* a, OrlSimController* b, uint32_t frame);
    static uint32_t GetContactCategory(OrlSimController* object);

    // State, for the AI, tests and the benchmark.
    int32_t GetListCount() const { return lists_.Count(); }
    const AwarenessContactList* GetList(OrlSimController* observer) const;
    bool IsBuilt() const { return built_ != 0; }
    uint32_t GetFrameCounter() const { return frameCounter_; }
    bool GetPhase() const { return phase_ != 0; }
    float GetLastTeammatePassTime() const { return lastTeammatePassTime_; }
    int32_t GetNextTransientId() const { return nextTransientId_; }
    uint64_t GetRayCount() const { return rayCount_; }
    // The room sound graph, built for the current world first when needed.
    RoomSoundGraph& GetPropagation();
    int32_t GetTeammateChecks() const { return teammateChecks_; }

private:
    static float Now();
    AwarenessContactList* ListOf(OrlSimController* object) const;
    AwarenessContact* Find(AwarenessContactList& list, int32_t id) const;
    static AwarenessContact* TakeRecord();
    static void ReturnRecord(AwarenessContact* r);
    static void RemoveFromCurrent(AwarenessContactList& list, AwarenessContact* r);
    static void Unlink(AwarenessContactList& list, AwarenessContact* r);
    static void AppendTransient(AwarenessContactList& list, AwarenessContact* r);
    void FreeLists();
    bool RulesBlock(OrlSimController* target) const;
    void AddList(OrlSimController* object);
    void BuildLists();
    void RefreshSensePoints(uint32_t frame);
    void SensingPass();
    void ObserveFromExplosive(OrlSimController* e, OrlSimController* t);
    void TeammatePass();
    void ExpireTransients();
    void NoticingFallback(OrlSimController* a, OrlSimController* b, float r, bool loseOtherwise);
    void AddTransient(OrlSimController* observer, OrlSimController* source, const HvVector3& position,
                      uint32_t category, float value);
    OrlSimController* First() const;
    OrlSimController* Next(OrlSimController* c) const;
    static void Heard(void* self, OrlSimController* listener, float loudness);

    static Hooks s_hooks;

    OrlSimulationMgr* sim_;
    RoomSoundGraph propagation_;
    OrlSimController* emitting_ = nullptr; // the source of the sound being spread
    HvVector3 emittedAt_;
    HvArray<AwarenessContactList*> lists_{1};
    int32_t nextTransientId_ = -1;
    uint8_t built_ = 0;
    float lastTeammatePassTime_ = 0.0f;
    float lastUpdateTime_ = -kInitialUpdateTime;
    uint32_t frameCounter_ = 0;
    uint8_t phase_ = 0;
    OrlSimController* teammateCursor_ = nullptr;
    OrlSimController* teammateInner_ = nullptr; // the scan's place after the cursor
    uint8_t registered_ = 0;
    uint64_t rayCount_ = 0;
    int32_t teammateChecks_ = 0;
};
