// OrlSimulationMgr: the game's simulation manager (manager id 30,
// "Simulation"). It holds every simulated object of the running mission in a
// name table and an ordered list, runs them once per frame in Update (the
// simulation tick), fires scheduled explosions on game time, deletes and
// detaches objects at the end of the tick, and reaches the game-object and
// sim data managers through its base, HvSimulationMgr.
//
// Rules:
// - The controller list is threaded through OrlSimController's previous and
//   next links between two embedded sentinels; it runs in registration order.
//   The tick and the render step skip detached controllers. Each listed
//   controller holds one reference of the list.
// - The name table (256 slots) exists from Startup to Shutdown; the name
//   look-up answers null outside a mission.
// - Deletions (message 71) and detachments (425) requested during a frame
//   wait for the end of the tick, so nothing leaves the list while it is
//   walked. Only the classes of simulated objects take part: 57, 61, 70, 71,
//   72, 76, 78, 81, 83, 85, 86, 166, 173.
// - The tick allocates nothing in the steady state.
// - Managers and parts of later work are called only when they exist: the
//   simulation camera, the obstacle map, the awareness manager, the mini-map,
//   the display's scene interface, the explosion flood, and the multiplayer
//   and direct-start queries of the state manager do not exist yet, so their
//   steps are skipped. Message handlers and class creators of classes not
//   built yet are listed in their tables but not registered.
// - Saves hold the game objects (HvSimulationMgr's stream form).
#pragma once

#include <cstdint>

#include "foundation/HvArray.h"
#include "foundation/HvFileName.h"
#include "foundation/HvHashTable.h"
#include "foundation/HvList.h"
#include "foundation/HvVector3.h"
#include "framework/HvClassUtils.h"
#include "framework/IOrlSimulationMgr.h"
#include "framework/OrlPath.h"
#include "sim/HvSimulationMgr.h"
#include "sim/OrlSimController.h"

class HvGameMessage;
class HvSimRoom;

class OrlSimulationMgr : public HvSimulationMgr, public IOrlSimulationMgr {
public:
    static constexpr uint16_t kTypeId = 30;
    static constexpr int32_t kControllerSlots = 256;
    static constexpr int32_t kOrganisationFiles = 36;
    static constexpr int32_t kMessageCount = 56;
    static constexpr int32_t kClassCount = 30;
    // The tick runs nothing for a frame step at or below this (either sign).
    static constexpr float kMinFrameStep = 0.000001f;

    using Handler = void (OrlSimulationMgr::*)(HvGameMessage*);
    struct MessageEntry {
        uint16_t id;
        Handler handler; // null for a handler of a part not built yet
    };
    struct ClassEntry {
        uint16_t id;
        HvClassUtils::Creator creator; // null for a class not built yet
    };
    // The 56 message ids in registration order, and the 30 class ids.
    static const MessageEntry kMessages[kMessageCount];
    static const ClassEntry kClasses[kClassCount];

    struct ScheduledExplosion {
        float fireTime = 0.0f;
        uint32_t explosionIndex = 0;
        float position[3] = {0.0f, 0.0f, 0.0f};
        HvSimRoom* room = nullptr;
    };
    struct ViewRecord {
        uint32_t values[3] = {0, 0, 0};
        uint8_t flag = 0;
    };

    // The single instance, made on the first call.
    static OrlSimulationMgr* GetInstance();
    // The instance, or null.
    static OrlSimulationMgr* Existing() { return s_instance; }

    ~OrlSimulationMgr() override;

    uint16_t GetTypeId() const override { return kTypeId; }
    const char* GetName() const override { return "Simulation"; }

    // Manager life cycle.
    int32_t Initialize() override;
    int32_t InitMission(bool quick) override;
    // The runnable's mission reset, which the game manager sends every manager.
    void Reset(bool quick) override { InitMission(quick); }
    void Shutdown() override;
    int32_t CreateChildren() override { return 0; }
    int32_t CreateObjects() override { return 0; }
    int32_t PostInitialize() override { return RegisterMessageHandlers(); }
    int32_t CreatePools() override { return RegisterClasses(); }
    int32_t RegisterMessageHandlers();
    int32_t RegisterClasses();
    int32_t Startup();
    int32_t QuickStartup();
    void QuickShutdown();
    // The simulation tick.
    void Update() override;
    void Render();

    // Messages.
    void HandleGameMessage(HvGameMessage* message) override;
    void HandleMessageEntry(HvGameMessage* message) { HandleGameMessage(message); }
    void HandleFullMapToggle(HvGameMessage* message);
    void HandleGameObjectCreated(HvGameMessage* message);
    void HandleDeleteGameObject(HvGameMessage* message);
    void HandleDetachGameObject(HvGameMessage* message);
    void HandleWeatherValue(HvGameMessage* message);
    void HandleEnvironmentFlag(HvGameMessage* message);

    // Controllers.
    void RegisterController(OrlSimController* controller);
    void UnregisterController(OrlSimController* controller);
    void ReleaseControllers();
    OrlSimController* FindControllerByName(const HvString& name) const;

    // The manager's own operations of its main interface.
    void RestartMission() { InitMission(false); }
    bool IsMissionRunning() const { return missionRunning_ != 0; }
    IOrlSimController* GetListHead() { return &listHead_; }
    IOrlSimController* GetListTail() { return &listTail_; }
    int32_t GetValue32() const { return listSearchValue_; }
    float GetWeatherValue() const { return weatherValue_; }
    int32_t SetHumanDetailLevel(int32_t level) { return humanDetailLevel_ = level; }
    const ViewRecord* GetRecord() const { return &viewRecord_; }
    uint8_t GetRecordFlag() const { return viewRecord_.flag; }
    // Schedules an explosion delay seconds from now.
    void ScheduleExplosion(float delay, uint32_t explosionIndex, const HvVector3& position, HvSimRoom* room);

    // State for tests and callers.
    bool IsMapLoaded() const { return mapLoaded_ != 0; }
    bool HasReadyNotice() const { return readyNotice_ != 0; }
    uint8_t GetEnvironmentFlag() const { return environmentFlag_; }
    uint32_t GetExplosionStamp() const { return explosionStamp_; }
    int32_t GetScheduledExplosionCount() const { return scheduledExplosions_.Count(); }
    int32_t GetPendingDeletionCount() const { return pendingDeletions_.Count(); }
    int32_t GetPendingDetachmentCount() const { return pendingDetachments_.Count(); }
    int32_t GetHumanDetailLevel() const { return humanDetailLevel_; }
    float GetSpeedFactor() const { return speedFactor_; }
    uint8_t GetTransferSwitch() const { return transferSwitch_; }

    // The path search between two points into path (emptied first); false when
    // no path was found. No map path data is held yet, so no search succeeds.
    bool FindPath(int32_t flag, const float from[3], const float to[3], OrlPath& path, int32_t last) override;
    // What the waypoint linker calls when FindPath found nothing. It has nothing
    // to give until map path data exists, and leaves the path as it is.
    void FallbackPath(OrlPath& path, int32_t limit) override;

private:
    OrlSimulationMgr();
    // A class whose controllers the deletion and detachment messages queue.
    static bool IsQueuedClass(uint16_t classId);
    OrlSimController* QueuedController(HvGameMessage* message) const;
    void ClearEndOfMissionState();

    static inline OrlSimulationMgr* s_instance = nullptr;

    uint8_t missionRunning_ = 0;
    int32_t humanDetailLevel_ = 1;
    OrlSimController listHead_;
    OrlSimController listTail_;
    HvHashTable<HvString, OrlSimController*>* controllerNames_ = nullptr;
    HvList<OrlSimController*> pendingDeletions_;
    HvList<OrlSimController*> pendingDetachments_;
    int32_t listSearchValue_ = -1;
    uint32_t randomStartRoom_ = 0;
    uint8_t mapLoaded_ = 0;
    uint16_t forceMemberCount_ = 0;
    uint8_t transferSwitch_ = 1;
    HvArray<ScheduledExplosion> scheduledExplosions_{1};
    HvArray<HvVector3> kind2Points_{1};
    uint8_t readyNotice_ = 0;
    uint8_t environmentFlag_ = 0;
    float weatherValue_ = 0.0f;
    uint32_t explosionStamp_ = 0;
    float speedFactor_ = 1.0f;
    ViewRecord viewRecord_;
};
