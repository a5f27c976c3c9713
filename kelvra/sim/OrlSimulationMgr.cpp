/*
 * Runs the simulated world: it registers the message handlers and class creators, starts and ends
 * missions, and steps and draws the objects. Handlers mostly change state or queue work, which
 * Update carries out in a fixed order: due explosions, controller updates, then detachments and
 * deletions. Controllers sit in a linked list between two sentinels, which holds one reference to
 * each, and the named ones also in a name table. InitMission pairs Shutdown with Startup, or
 * QuickShutdown with QuickStartup when the scene is kept. Apart from RunDirectStart, the mission
 * part of Update waits for mapLoaded_, which message 55 sets in HandleGameMessage.
 */
#include "sim/OrlSimulationMgr.h"

#include <cmath>

#include "foundation/HvMemoryLog.h"
#include "sim/SimServerPost.h"
#include "framework/HvGameRulesMgr.h"
#include "foundation/HvStrMgr.h"
#include "framework/HvClock.h"
#include "framework/HvGameMessage.h"
#include "framework/HvGameMessageHandler.h"
#include "framework/HvGameMessageMgr.h"
#include "framework/HvGameStateMgr.h"
#include "framework/HvTypedValue.h"
#include "sim/ISimCombatServices.h"
#include "scene/HvSceneInterface.h"
#include "sim/HvGameObjectMgr.h"
#include "sim/OrlObjectMgr.h"
#include "sim/OrlSimDataMgr.h"
#include "sim/human/SimHuman.h"
#include "sim/vehicles/SimAirVehicle.h"
#include "sim/vehicles/SimGroundVehicle.h"
#include "sim/state/SimDynamicState.h"
#include "sim/props/SimBird.h"
#include "sim/props/SimDoor.h"
#include "sim/props/SimDynamic.h"
#include "sim/props/SimExplosive.h"
#include "sim/props/SimGlass.h"
#include "sim/props/SimGun.h"
#include "sim/props/SimManipulatableObject.h"
#include "sim/props/SimProjectile.h"
#include "sim/props/SimSpotlight.h"
#include "sim/props/SimTarget.h"
#include "sim/state/SimGunState.h"
#include "sim/state/SimManipulatableObjectState.h"
#include "sim/state/SimProjectileState.h"
#include "sim/state/SimVehicleState.h"
#include "world/HvNameTables.h"
#include "world/HvSimMAPLoader.h"
#include "world/HvPolygonModel.h"
#include "world/HvSimRoom.h"
#include "world/HvSimScene.h"
#include "world/OrlObstacleMap.h"
#include "world/VaskObstacleMap.h"
#include "display/OrlDisplayMgr.h"
#include "framework/IOrlDisplayMgr.h"
#include "world/MAPLoader.h"
#include "sim/awareness/AwarenessMgr.h"
#include "sim/camera/SimCamera.h"
#include "sim/SimMiniMap.h"

namespace {

// Update runs the mission part of its tick only while the game state's third level has this value.
constexpr uint8_t kMissionStateKind = 6;

// The parameter type fixes the signature: a handler with other parameters does not compile, and an
// overloaded one resolves to the form taking a message.
OrlSimulationMgr::Handler Entry(void (OrlSimulationMgr::*member)(HvGameMessage*)) { return member; }

} // namespace

// In registration order; a null handler would keep its id unregistered
// (every one is built).
const OrlSimulationMgr::MessageEntry OrlSimulationMgr::kMessages[kMessageCount] = {
    {116, Entry(&OrlSimulationMgr::HandleLoadMission)},
    {117, Entry(&OrlSimulationMgr::HandleLoadEnvironment)},
    {118, Entry(&OrlSimulationMgr::HandleLoadTOE)},
    {232, Entry(&OrlSimulationMgr::HandleCreateMPToe)},
    {344, Entry(&OrlSimulationMgr::HandleSoldierReplaced)},
    {120, Entry(&OrlSimulationMgr::HandleLoadMap)},
    {55, Entry(&OrlSimulationMgr::HandleMessageEntry)},
    {469, Entry(&OrlSimulationMgr::HandleFullMapToggle)},
    {64, Entry(&OrlSimulationMgr::HandleViewSubjectSuspend)},
    {65, Entry(&OrlSimulationMgr::HandleViewSubjectResume)},
    {376, Entry(&OrlSimulationMgr::HandleForceCount)},
    {70, Entry(&OrlSimulationMgr::HandleGameObjectCreated)},
    {71, Entry(&OrlSimulationMgr::HandleDeleteGameObject)},
    {425, Entry(&OrlSimulationMgr::HandleDetachGameObject)},
    {21, Entry(&OrlSimulationMgr::HandleControlMessages)},
    {22, Entry(&OrlSimulationMgr::HandleControlMessages)},
    {23, Entry(&OrlSimulationMgr::HandleControlMessages)},
    {31, Entry(&OrlSimulationMgr::HandleObserveHuman)},
    {97, Entry(&OrlSimulationMgr::HandleNetworkStateChange)},
    {25, Entry(&OrlSimulationMgr::HandleNextTeam)},
    {26, Entry(&OrlSimulationMgr::HandlePreviousTeam)},
    {27, Entry(&OrlSimulationMgr::HandleNextMember)},
    {28, Entry(&OrlSimulationMgr::HandlePreviousMember)},
    {227, Entry(&OrlSimulationMgr::HandleSelectTeam)},
    {228, Entry(&OrlSimulationMgr::HandleSelectTeam)},
    {229, Entry(&OrlSimulationMgr::HandleSelectTeam)},
    {412, Entry(&OrlSimulationMgr::HandleMagazineChange)},
    {413, Entry(&OrlSimulationMgr::HandleFireModeChange)},
    {406, Entry(&OrlSimulationMgr::HandleDetonation)},
    {441, Entry(&OrlSimulationMgr::HandleDetonation)},
    {405, Entry(&OrlSimulationMgr::HandleResolveShot)},
    {407, Entry(&OrlSimulationMgr::HandleSurfaceHit)},
    {408, Entry(&OrlSimulationMgr::HandleObjectHit)},
    {409, Entry(&OrlSimulationMgr::HandleShotMissed)},
    {410, Entry(&OrlSimulationMgr::HandleImpactEffect)},
    {411, Entry(&OrlSimulationMgr::HandleWound)},
    {463, Entry(&OrlSimulationMgr::HandleFireBlockEnded)},
    {421, Entry(&OrlSimulationMgr::HandleBulletHit)},
    {443, Entry(&OrlSimulationMgr::HandleVehicleHit)},
    {386, Entry(&OrlSimulationMgr::HandleShotFired)},
    {414, Entry(&OrlSimulationMgr::HandleFireWeapon)},
    {415, Entry(&OrlSimulationMgr::HandleReload)},
    {416, Entry(&OrlSimulationMgr::HandleLaunchProjectile)},
    {442, Entry(&OrlSimulationMgr::HandlePlaceExplosive)},
    {422, Entry(&OrlSimulationMgr::HandleUseObject)},
    {109, Entry(&OrlSimulationMgr::HandleMessageEntry)},
    {380, Entry(&OrlSimulationMgr::HandleSkySetup)},
    {381, Entry(&OrlSimulationMgr::HandleWeatherDisplay)},
    {432, Entry(&OrlSimulationMgr::HandleSetHumanMode)},
    {337, Entry(&OrlSimulationMgr::HandleRespawn)},
    {448, Entry(&OrlSimulationMgr::HandleKitBroadcast)},
    {113, Entry(&OrlSimulationMgr::HandleWeatherValue)},
    {115, Entry(&OrlSimulationMgr::HandleEnvironmentFlag)},
    {138, Entry(&OrlSimulationMgr::HandlePlayerLeft)},
    {458, Entry(&OrlSimulationMgr::HandleProjectileToggle)},
    {465, Entry(&OrlSimulationMgr::HandleHumanEffectToggle)},
};

// Class ids and their creators. The four inventory item classes have none
// here: the data side registers them with its item classes.
const OrlSimulationMgr::ClassEntry OrlSimulationMgr::kClasses[kClassCount] = {
    {59, &OrlSimController::Create},
    {57, &SimHuman::Create},
    {58, &SimHumanState::Create},
    {61, &SimProjectile::Create},
    {62, &SimProjectileState::Create},
    {64, nullptr},  // InventoryItem
    {65, nullptr},  // FirearmItem
    {66, nullptr},  // ThrownItem
    {67, &OrlSimController::Create},
    {68, &SimVehicleState::Create},
    {70, &SimAirVehicle::Create},
    {71, &SimGroundVehicle::Create},
    {72, &SimDynamic::Create},
    {73, &SimDynamicState::Create},
    {76, &SimDoor::Create},
    {77, &SimDoorState::Create},
    {78, &SimGlass::Create},
    {79, &SimGlassState::Create},
    {80, nullptr},  // HandHeldItem
    {81, &SimTarget::Create},
    {82, &SimTargetState::Create},
    {83, &SimGun::Create},
    {84, &SimGunState::Create},
    {85, &SimExplosive::Create},
    {86, &SimSpotlight::Create},
    {87, &SimSpotlightState::Create},
    {166, &SimBird::Create},
    {167, &SimBirdState::Create},
    {173, &SimManipulatableObject::Create},
    {174, &SimManipulatableObjectState::Create},
};

OrlSimulationMgr* OrlSimulationMgr::GetInstance()
{
    // s_instance is set only after the constructor has returned, so nothing the constructor runs
    // may call GetInstance: it would still find null and construct a second manager.
    if (!s_instance) s_instance = new OrlSimulationMgr();
    return s_instance;
}

OrlSimulationMgr::OrlSimulationMgr()
{
    // The two sentinels are never controllers themselves. Because of them a listed controller has
    // both links non-null, even as the sole entry, so a null previousObject means "not listed"
    // throughout this class.
    listHead_.nextObject = &listTail_;
    listTail_.previousObject = &listHead_;
    IOrlSimulationMgr::Publish(this);
    static_cast<void>(ConsoleCommandCount());
    // Every object node of a map this manager loads comes to it.
    OrlMAPLoader::SetModelNodeHooks(&OrlSimulationMgr::AddModelNodeToScene, &OrlSimulationMgr::SendTaggedNode);
}

OrlSimulationMgr::~OrlSimulationMgr()
{
    // The registered handlers call into this object, so they go before any of the state they use
    // is torn down. Existing is asked so that no router is needed at this point.
    if (HvGameMessageMgr* router = HvGameMessageMgr::Existing()) {
        for (const MessageEntry& e : kMessages)
            if (e.handler) router->UnregisterProcessor(e.id, this);
    }
    // These hooks are global and set by Initialize; a manager that never got that far leaves them
    // as they are.
    if (initialized_) {
        OrlSimController::SetBlastRayTest(nullptr);
        SetPolygonGroupHook(nullptr);
        SetPolygonModelParts(nullptr);
    }
    DestroyCamera();
    DestroyTacticalMap();
    DeletePathSearches();
    delete awareness_;
    awareness_ = nullptr;
    delete miniMap_;
    miniMap_ = nullptr;
    ReleaseControllers();
    // The pending lists hold plain pointers without references. After ReleaseControllers those may
    // point to freed objects, so the lists are emptied without following an entry.
    pendingDeletions_.Clear();
    pendingDetachments_.Clear();
    UnregisterManagerHooks();
    OrlMAPLoader::SetModelNodeHooks(nullptr, nullptr);
    FreeSpawnCandidates();
    if (s_instance == this) s_instance = nullptr;
    // Withdraws the published pointer only if it is still this object, so another manager
    // published since then stays reachable.
    if (IOrlSimulationMgr::Existing() == this) IOrlSimulationMgr::Publish(nullptr);
}

int32_t OrlSimulationMgr::Initialize()
{
    // The base class's result is what the caller gets; the hooks below are installed whatever it
    // says.
    const int32_t r = HvSimulationMgr::Initialize();
    // The models' collision geometry is read by the scene interface with the
    // polygon-model factory; mirrored polygon groups take their polygons from
    // the display's render parts and their surface and collision flags from
    // its surface table by link code.
    if (HvSceneInterface* scene = HvSceneInterface::Get()) scene->SetCollisionModelBuilder(&HvBuildPolygonModel);
    // Their release and copy from the start, not only once a map loader
    // exists: a model read before the first mission (a menu's room) and
    // given back before it would keep its collision model.
    HvInstallPolygonModelHooks();
    SetPolygonModelParts(OrlDisplayMgr::GetPolygonParts());
    SetPolygonGroupHook(OrlDisplayMgr::GetMaterialLookup());
    // A repeated Initialize keeps the mini map it already has.
    if (!miniMap_) miniMap_ = new SimMiniMap(this);
    // The objects' blasts test their target points' ways through this world
    // while the manager lives.
    OrlSimController::SetBlastRayTest(&BlastWayBlocked);
    initialized_ = true;
    return r;
}

int32_t OrlSimulationMgr::RegisterMessageHandlers()
{
    HvGameMessageMgr* router = HvGameMessageMgr::Existing();
    // A missing router is not reported as an error: nothing is registered and the result is still
    // 0.
    if (!router) return 0;
    for (const MessageEntry& e : kMessages) {
        if (!e.handler) continue;
        // Each id gets a handler object of its own, even where ids share a member function, as 406
        // and 441 do with HandleDetonation.
        router->RegisterProcessor(e.id, new HvGameMessageHandler<OrlSimulationMgr>(this, e.handler), 0, true);
    }
    return 0;
}

int32_t OrlSimulationMgr::RegisterClasses()
{
    HvClassUtils* classes = HvClassUtils::Existing();
    if (!classes) return 0;
    // One creator may serve several ids: 59 and 67 both make a plain OrlSimController. Entries
    // without a creator are passed over.
    for (const ClassEntry& e : kClasses)
        if (e.creator) classes->Register(e.id, e.creator);
    return 0;
}

// Resets what both ways share, then tears down and starts again. The quick way keeps the scene,
// the camera, the name table and the controllers that stay on restart; the full way drops them
// all. The damage records are emptied either way, and with them the count of dropped ones.
int32_t OrlSimulationMgr::InitMission(bool quick)
{
    HvSimulationMgr::InitMission(quick);
    missionRunning_ = 0;
    readyNotice_ = 0;
    speedFactor_ = 1.0f;
    damagePoints_.clear();
    damageRequests_.clear();
    droppedDamageRecords_ = 0;
    if (quick) {
        QuickShutdown();
        return QuickStartup();
    }
    Shutdown();
    return Startup();
}

namespace {

void Record(std::vector<OrlSimulationMgr::DamageRecord>& list, uint32_t& dropped, OrlSimulationMgr::DamageRecord r)
{
    // A full list keeps its oldest records and turns new ones away. Each list has its own limit
    // but both share one counter: with both full, one more point and one more request raise it by
    // 2.
    if (list.size() >= OrlSimulationMgr::kMaxDamageRecords) {
        ++dropped;
        return;
    }
    list.push_back(std::move(r));
}

} // namespace

void OrlSimulationMgr::AddDamagePoint(const HvString& name, uint32_t group, const HvVector3& position)
{
    // A point carries a group and no room; a request, below, carries a room and group 0.
    Record(damagePoints_, droppedDamageRecords_, DamageRecord{name, group, nullptr, position});
}

void OrlSimulationMgr::AddDamageRequest(const HvString& name, HvSimRoom* room, const HvVector3& position)
{
    Record(damageRequests_, droppedDamageRecords_, DamageRecord{name, 0, room, position});
}

int32_t OrlSimulationMgr::Startup()
{
    HvMemoryLog::WriteLine("OrlSimulationMgr::Startup: Base simulation manager initialized");
    // Shutdown deletes the scene and clears the global pointer, so a full mission start makes a
    // fresh one here; a scene that is already set is kept.
    if (!HvSimScene::Get()) HvSimScene::SetGlobal(new HvSimScene());
    HvMemoryLog::WriteLine("OrlSimulationMgr::Startup: Scene initialized");
    delete controllerNames_;
    // Must exist before controllers register: RegisterController lists an object without a table
    // too, but then leaves its name out, and FindControllerByName could not find it.
    controllerNames_ = new HvHashTable<HvString, OrlSimController*>(HvString(), nullptr, kControllerSlots);
    HvMemoryLog::WriteLine("OrlSimulationMgr::Startup: controller hash table created");
    CreateCamera();
    CreateTacticalMap();
    if (!awareness_) awareness_ = new AwarenessMgr(this);
    awareness_->Reset();
    viewRecord_ = ViewRecord{};
    return 0;
}

int32_t OrlSimulationMgr::QuickStartup()
{
    // QuickShutdown destroyed the tactical map, so it is built again. The camera and the awareness
    // manager outlived the restart, and the latter only needs its reset.
    CreateTacticalMap();
    if (awareness_) awareness_->Reset();
    viewRecord_ = ViewRecord{};
    return 0;
}

void OrlSimulationMgr::CreateTacticalMap()
{
    // An existing map is kept with its size and contents; to get a fresh one, DestroyTacticalMap
    // has to come first, as it does in both shutdowns.
    if (obstacleMap_) return;
    obstacleMap_ = new OrlObstacleMap();
    obstacleMap_->Resize(OrlObstacleMap::kSmallSize, OrlObstacleMap::kSmallSize);
    const IOrlDisplayMgr* display = IOrlDisplayMgr::Existing();
    // Placed from the right edge: a display 800 wide gives 640. Without a display the default
    // width stands in for it.
    obstacleMap_->screenX = (display ? display->GetDisplayWidth() : OrlObstacleMap::kDefaultDisplayWidth) - 160;
    obstacleMap_->screenY = 10;
    obstacleMap_->RegisterHandlers();
    HvMemoryLog::WriteLine("OrlSimulationMgr::Startup: obstacle map created");
}

void OrlSimulationMgr::DestroyTacticalMap()
{
    delete obstacleMap_; // unregisters its handlers and its drawing
    // Render, HandleFullMapToggle and CreateTacticalMap all test this pointer, so it must not keep
    // the deleted map's address.
    obstacleMap_ = nullptr;
}

// Makes a new map on each call and keeps no pointer to it. It is handed the scene that is current
// at the call, which is null before Startup and after Shutdown.
VaskObstacleMap* OrlSimulationMgr::CreateObstacleMap() { return new VaskObstacleMap(HvSimScene::Get()); }

void OrlSimulationMgr::ClearEndOfMissionState()
{
    randomStartRoom_ = 0;
    // Scheduled explosions hold plain room pointers, so none may be left over for a mission whose
    // rooms are different ones.
    scheduledExplosions_.SetSize(0);
    explosionStamp_ = 0;
    // A quick restart keeps the rooms: the stamps start again with the count.
    if (HvSimScene* scene = HvSimScene::Get())
        for (HvSimRoom* room : scene->rooms) room->explosionStamp = 0;
    // Dropped without being carried out: by now both shutdowns have released controllers, and an
    // entry may point to a freed one.
    pendingDetachments_.Clear();
    pendingDeletions_.Clear();
    transferSwitch_ = 1;
    kind2Points_.SetSize(0);
}

void OrlSimulationMgr::Shutdown()
{
    HvMemoryLog::WriteLine("OrlSimulationMgr::Shutdown: preparing to shut down");
    DestroyCamera();
    DestroyTacticalMap();
    if (awareness_) awareness_->Clear();
    DeletePathSearches();
    pathOwnerId_ = -1;
    // The controllers go before the scene is deleted, since they refer to its rooms.
    ReleaseControllers();
    if (mGameObjectMgr) mGameObjectMgr->Shutdown();
    if (HvSimScene* scene = HvSimScene::Get()) {
        // The global pointer is cleared first, so code that runs during the deletion and asks for
        // the scene gets null and not a half-destroyed object.
        HvSimScene::SetGlobal(nullptr);
        delete scene;
        // The display's map root goes with the scene it was loaded with.
        delete HvMapRoot::Get();
        HvMapRoot::SetGlobal(nullptr);
        // Holds back the mission part of Update and the drawing in Render until another map
        // reports itself loaded.
        mapLoaded_ = 0;
    }
    currentMapFile_ = HvString();
    forceCounts_.Clear();
    FreeSpawnCandidates();
    // Comes after the scene is gone, so its loop over the rooms has nothing to do here; that loop
    // matters on the quick way, where the rooms stay.
    ClearEndOfMissionState();
    HvMemoryLog::WriteLine("OrlSimulationMgr::Shutdown: done shutting down");
}

void OrlSimulationMgr::QuickShutdown()
{
    HvMemoryLog::WriteLine("OrlSimulationMgr::QuickShutdown: preparing to shutdown");
    if (awareness_) awareness_->Clear();
    // Controllers leave their rooms and voxels while the scene is still as they knew it;
    // QuickReset follows further down. mapLoaded_ is not touched on this way, so the next Update
    // goes on with the same map.
    ClearControllersForRestart();
    DestroyTacticalMap();
    forceCounts_.Clear();
    if (HvSimScene* scene = HvSimScene::Get()) scene->QuickReset();
    HvMemoryLog::WriteLine("OrlSimulationMgr::QuickShutdown: done shutting down");
    ClearEndOfMissionState();
}

// The first running tick of a multiplayer game: the local player learns the
// mission runs (171), the other players get this peer's map identity to
// check against their own (148).
void OrlSimulationMgr::AnnounceMapIdentity()
{
    HvGameMessageMgr* router = HvGameMessageMgr::Existing();
    if (!router) return;
    HvGameMessage* running = HvGameMessage::Create(kMsgMissionRunning);
    running->AddParam(HvBool::Create(true));
    running->SetRecipient(static_cast<int8_t>(HvGameMessage::LocalPlayer()));
    router->Post(running, false);
    // Gives up the reference this function got from Create; the message must not be used after it.
    // The other messages posted directly to the router follow the same pattern.
    running->Release();
    const HvSimScene* scene = HvSimScene::Get();
    HvGameMessage* check = HvGameMessage::Create(kMsgMapCheck);
    // Without a scene the identity sent is 0.
    check->AddParam(HvULong::Create(scene ? scene->mapIdentity : 0));
    check->SetRecipientsRelation2(kServerGroup);
    router->Post(check, false);
    check->Release();
}

// The second running tick: in a multiplayer game the local player's status
// line (505); the server, in any game, then tells every player the platoon
// leader's soldier when it knows its subject (22) and starts the mission's
// opening notice (94).
void OrlSimulationMgr::AnnounceReady()
{
    HvGameMessageMgr* router = HvGameMessageMgr::Existing();
    if (!router) return;
    if (IsMultiplayerGame()) AnnounceReadyStatus(*router);
    AnnounceOpening();
}

void OrlSimulationMgr::AnnounceReadyStatus(HvGameMessageMgr& router)
{
    const HvStrMgr* strings = HvStrMgr::Get();
    HvGameMessage* status = HvGameMessage::Create(kMsgStatusText);
    status->AddParam(HvUInt::Create(0xFFFFFFFFu));
    // With no string table the line is still sent, with an empty text.
    status->AddParam(HvStr::Create(strings ? strings->GetText(kTextMissionReady).ToHvString() : HvString()));
    status->AddParam(HvFloat::Create(60.0f));
    status->AddParam(HvBool::Create(false));
    status->AddParam(HvBool::Create(false));
    status->SetRecipient(static_cast<int8_t>(HvGameMessage::LocalPlayer()));
    router.Post(status, false);
    status->Release();
}

void OrlSimulationMgr::AnnounceOpening()
{
    HvGameRulesMgr* rules = HvGameRulesMgr::Existing();
    // On a peer outside the server group, or without game rules, nothing is sent from here, so the
    // players are not told once by each machine.
    if (!rules || !rules->IsLocalPlayerOfGroup(kServerGroup)) return;
    // A subject id of -1 means no subject is known; the message about the leader's soldier is then
    // left out, but the opening notice still goes.
    if (GetSubjectId() != -1) {
        HvGameMessage* back = HvGameMessage::Create(kMsgPlayerBack);
        back->AddParam(HvChar::Create(static_cast<int8_t>(HvGameMessage::LocalPlayer())));
        back->AddParam(HvLong::Create(GetSubjectId()));
        back->AddParam(HvLong::Create(-1));
        back->AddParam(HvBool::Create(false));
        SendFromServer(back, 1);
    }
    HvGameMessage* notice = HvGameMessage::Create(kMsgOpeningNotice);
    notice->AddParam(HvInt::Create(1));
    notice->AddParam(HvInt::Create(1));
    notice->AddParam(HvULong::Create(kTextOpeningNotice));
    notice->AddParam(HvFloat::Create(60.0f));
    notice->AddParam(HvBool::Create(true));
    SendFromServer(notice, 0);
}

void OrlSimulationMgr::Update()
{
    HvClock* clock = HvClock::Existing();
    const float step = clock ? clock->frameTime : 0.0f;
    // A step this small, in either direction, skips the whole tick, including the camera, the
    // sound services and the base class's update.
    if (std::fabs(step) <= kMinFrameStep) return;
    HvGameStateMgr* states = HvGameStateMgr::Existing();
    if (states && states->GetCurrentLevel3() == kMissionStateKind) {
        RunDirectStart(*states);
        // While the mission state is on but no map is loaded, the tick ends here: the camera,
        // sound and base updates at the end do not run either. Outside the mission state they do.
        if (!mapLoaded_) return;
        // Two flags spread the start over two ticks. The first sets missionRunning_ and, in a
        // multiplayer game, announces the map identity. The second takes the other branch,
        // announces readiness and sets readyNotice_. InitMission clears both, so each mission goes
        // through this again.
        if (!missionRunning_) {
            missionRunning_ = 1;
            if (IsMultiplayerGame()) AnnounceMapIdentity();
        } else if (!readyNotice_) {
            AnnounceReady();
            readyNotice_ = 1;
        }
        // readyNotice_ is set just above, so awareness starts in the second running tick and not
        // in the first.
        if (awareness_ && readyNotice_) awareness_->Update();
        if (miniMap_) miniMap_->Update();
        // With replication off, explosions, controller updates and queued removals all wait; the
        // queues keep their entries until it is on or the mission ends.
        if (IsReplicationEnabled()) {
            // Scheduled explosions, in scheduling order; the count is read anew
            // at every index, so one scheduled while firing is reached too.
            const float now = clock ? clock->gameTime : 0.0f;
            // i moves on only past an entry that is not due, since a removal shifts the next one
            // into its place. At time 12 with fire times 11.5, 14 and 12: index 0 fires, 14 moves
            // to index 0 and is passed, then 12, now at index 1, fires. The order of the remaining
            // entries is kept.
            for (int32_t i = 0; i < scheduledExplosions_.Count();) {
                if (now >= scheduledExplosions_.Data()[i].fireTime) {
                    // Out of the array first: the blast may schedule another.
                    const ScheduledExplosion due = scheduledExplosions_.Data()[i];
                    ScheduledExplosion* data = scheduledExplosions_.Data();
                    for (int32_t j = i + 1; j < scheduledExplosions_.Count(); ++j) data[j - 1] = data[j];
                    scheduledExplosions_.SetSize(scheduledExplosions_.Count() - 1);
                    FireScheduledExplosion(due);
                } else {
                    ++i;
                }
            }
            // Controllers, in list order; the next link is read after the call.
            for (OrlSimController* c = listHead_.nextObject; c && c != &listTail_; c = c->nextObject) {
                if (!c->detached) c->Update();
            }
            // End-of-tick removals.
            for (OrlSimController* c : pendingDetachments_) {
                c->SetRoom(nullptr);
                c->UnlinkFromVoxels();
            }
            // Detachments are finished before deletions begin: a controller queued in both may be
            // freed by its deletion, and its entry here could then no longer be followed.
            pendingDetachments_.Clear();
            // Deletion waits until the controllers' walk is over because UnregisterController
            // clears the object's links, which would end that walk early, and may free the object.
            // The room and voxels are left first, while it surely still exists.
            for (OrlSimController* c : pendingDeletions_) {
                c->SetRoom(nullptr);
                c->UnlinkFromVoxels();
                UnregisterController(c);
            }
            pendingDeletions_.Clear();
        }
    }
    if (camera_) camera_->Update();
    UpdateAutoTarget();
    soundServices_.Process();
    HvSimulationMgr::Update();
}

// The drawing step: the camera's view step, the objects' placement for the
// frame, then the camera draws and ends the frame. While the full map is
// shown it is prepared instead. The humans' detail choice by distance is not
// made here yet (they keep the detail they have).
void OrlSimulationMgr::Render()
{
    // The tactical map is missing between a shutdown and the next start, and nothing is drawn
    // then.
    if (!obstacleMap_) return;
    if (obstacleMap_->fullMap) {
        obstacleMap_->Prepare();
        // The full map replaces the scene's frame: neither the camera steps nor the objects'
        // placement run while it is shown.
        return;
    }
    if (!mapLoaded_ || !camera_) return;
    camera_->PrepareFrame();
    // Skips detached controllers just as Update does. Being outside Update, placement also runs
    // for frames whose time step was too small for a tick.
    for (OrlSimController* c = listHead_.nextObject; c && c != &listTail_; c = c->nextObject)
        if (!c->detached) c->UpdatePlacement();
    camera_->DrawFrame();
    camera_->EndFrame();
}

void OrlSimulationMgr::HandleGameMessage(HvGameMessage* message)
{
    if (!message) return;
    switch (message->GetId()) {
    case 55:
        mapLoaded_ = 1;
        break;
    case 109:
        // The environment's spotting distance, less a margin, is how far the
        // display lets the player see.
        if (HvObject* distance = message->GetParam(0)) {
            // A distance of 500 is set as 490. Without the parameter or a scene interface the
            // display keeps its present distance.
            if (HvSceneInterface* display = HvSceneInterface::Get())
                display->SetVisibilityDistance(distance->AsFloat() - 10.0f);
        }
        break;
    default:
        break;
    }
}

void OrlSimulationMgr::HandleFullMapToggle(HvGameMessage* message)
{
    // Without an obstacle map (before the first start, after a shutdown) the
    // toggle does nothing.
    HvObject* on = message ? message->GetParam(0) : nullptr;
    // A message without a value also leaves the view as it is, so a missing parameter is not taken
    // for "off".
    if (!obstacleMap_ || !on) return;
    if (on->AsBool()) obstacleMap_->EnterFullMap();
    else obstacleMap_->LeaveFullMap();
}

void OrlSimulationMgr::HandleWeatherValue(HvGameMessage* message)
{
    HvObject* value = message ? message->GetParam(0) : nullptr;
    // A message without the value keeps the last one received.
    if (value) weatherValue_ = value->AsFloat();
}

// A vehicle's hit result, applied on every machine: hit info, damage flags,
// point and vector.
void OrlSimulationMgr::HandleVehicleHit(HvGameMessage* message)
{
    // All five parameters are needed: the object id comes first, and the ones after it are read
    // below without a null test of their own.
    if (!message || message->GetParamCount() < 5) return;
    HvGameObjectMgr* objects = HvGameObjectMgr::Existing();
    auto* vehicle = objects ? dynamic_cast<SimGroundVehicle*>(
                                  objects->GetGameObject(static_cast<int32_t>(message->GetParamU32(0))))
                            : nullptr;
    // Stops when the id names no object or one that is not a ground vehicle, for which the cast
    // gives null, and when the message does not pass the owner check.
    if (!vehicle || !AcceptsFromOwner(message, vehicle)) return;
    auto vec = [&](int32_t i) {
        const float* f = message->GetParam(i)->AsFloat3();
        // A parameter that holds no three floats becomes the zero vector.
        return f ? HvVector3(f[0], f[1], f[2]) : HvVector3{};
    };
    vehicle->ApplyHitResult(message->GetParamU32(1), message->GetParam(2)->AsUShort(), vec(3), vec(4));
}

void OrlSimulationMgr::HandleEnvironmentFlag(HvGameMessage* message)
{
    HvObject* value = message ? message->GetParam(0) : nullptr;
    if (value) environmentFlag_ = value->AsBool() ? 1 : 0;
}

bool OrlSimulationMgr::IsQueuedClass(uint16_t classId)
{
    // These are the ids of kClasses whose creators make specific controller classes. The matching
    // state classes, such as 58 beside 57, are left out, and so are the plain controllers 59 and
    // 67 and the inventory items.
    switch (classId) {
    case 57: case 61: case 70: case 71: case 72: case 76: case 78:
    case 81: case 83: case 85: case 86: case 166: case 173:
        return true;
    default:
        return false;
    }
}

// Shared gate of the delete and detach handlers: turns the object id in parameter 0 into a
// controller, or null when the id is unknown, the class is not a queued one or the controller is
// not listed. Callers can take null as "nothing to do".
OrlSimController* OrlSimulationMgr::QueuedController(HvGameMessage* message) const
{
    if (!message || !message->GetParam(0) || !mGameObjectMgr) return nullptr;
    const int32_t id = static_cast<int32_t>(message->GetParamU32(0));
    HvGameObject* object = mGameObjectMgr->GetGameObject(id);
    if (!object || !IsQueuedClass(object->GetTypeId())) return nullptr;
    OrlSimController* controller = dynamic_cast<OrlSimController*>(object);
    // Only listed controllers leave the list at the end of the tick.
    if (!controller || !controller->previousObject) return nullptr;
    return controller;
}

void OrlSimulationMgr::HandleGameObjectCreated(HvGameMessage* message)
{
    // Here parameter 0 is the object itself, unlike the delete and detach messages, which carry
    // its id. The cast gives null for anything but a controller, and the message is ignored.
    OrlSimController* controller = message ? dynamic_cast<OrlSimController*>(message->GetParam(0)) : nullptr;
    if (!controller) return;
    switch (controller->GetTypeId()) {
    case 57: {
        // The local player's own soldier (not driven by the AI) becomes the
        // view subject on a peer that plays.
        ISimCombatServices* services = ISimCombatServices::Installed();
        // Without installed combat services the peer counts as one that plays, so the view message
        // is sent.
        if (controller->IsLocallyOwned() && !controller->IsAIControlled() &&
            !(services && services->IsDedicatedServer())) {
            HvGameMessage* view = HvGameMessage::Create(kMsgViewSubject);
            view->AddParam(HvLong::Create(controller->GetObjectId()));
            view->SetRecipient(static_cast<int8_t>(HvGameMessage::LocalPlayer()));
            if (HvGameMessageMgr* router = HvGameMessageMgr::Existing()) router->Post(view, false);
            view->Release();
        }
        // Every soldier is registered, whether or not it became the view subject.
        RegisterController(controller);
        break;
    }
    case 61: case 70: case 71: case 83: case 85: case 173:
        RegisterController(controller);
        break;
    default: // the map's objects are registered by the map load
        break;
    }
}

void OrlSimulationMgr::HandleDeleteGameObject(HvGameMessage* message)
{
    if (OrlSimController* c = QueuedController(message)) {
        // A controller is queued once only: the first entry may free it when the queue is worked
        // off, and a second one would then point to a freed object.
        if (pendingDeletions_.Find(c) == pendingDeletions_.End()) pendingDeletions_.PushBack(c);
    }
}

void OrlSimulationMgr::HandleDetachGameObject(HvGameMessage* message)
{
    // Detaching takes the controller out of its room and the voxels at the end of the tick, but
    // leaves it in the list, with its name and the list's reference.
    if (OrlSimController* c = QueuedController(message)) pendingDetachments_.PushBack(c);
}

void OrlSimulationMgr::RegisterController(OrlSimController* controller)
{
    if (!controller || controller->previousObject) return; // listed already
    // An object without a name is listed but has no name to be found by.
    if (controllerNames_ && controller->name.Length() > 0)
        AddToNameTable(*controllerNames_, controller->name, controller, "OrlSimulationMgr");
    // Appends before the tail sentinel, so controllers are updated in the order they registered.
    // In an empty list last is the head sentinel, and the new entry ends up between the two
    // without a special case.
    OrlSimController* last = listTail_.previousObject;
    controller->previousObject = last;
    controller->nextObject = &listTail_;
    last->nextObject = controller;
    listTail_.previousObject = controller;
    ++objectCount_;
    // The list's own reference. UnregisterController and ReleaseControllers each give it back, so
    // a listed controller cannot be freed by others letting go of it.
    static_cast<HvGameObject*>(controller)->AddRef();
}

void OrlSimulationMgr::UnregisterController(OrlSimController* controller)
{
    if (!controller || !controller->previousObject) return;
    // The slot of this controller: another object of the same name keeps its own.
    if (controllerNames_ && controller->name.Length() > 0) {
        const int32_t slots = controllerNames_->SlotCount();
        // Searches from the name's start slot and wraps round: with 8 slots and start 6 it looks
        // at 6, 7, 0 and so on up to 5. The start comes from the current name, so a controller
        // must keep its name while it is listed.
        const int32_t start = controllerNames_->StartSlot(controller->name);
        for (int32_t n = 0; n < slots; ++n) {
            const int32_t i = (start + n) % slots;
            if (controllerNames_->ValueAt(i) == controller && controllerNames_->KeyAt(i) == controller->name) {
                controllerNames_->RemoveAt(i);
                break;
            }
        }
    }
    controller->previousObject->nextObject = controller->nextObject;
    controller->nextObject->previousObject = controller->previousObject;
    // Null links mark it as unlisted: a second call returns at the top, and it could be registered
    // again.
    controller->previousObject = controller->nextObject = nullptr;
    // It may be freed with its last reference below: no soldier keeps it as
    // its cached leader or manned gun, and it is no longer the first-person
    // soldier.
    if (SimHuman::firstPersonHuman && static_cast<OrlSimController*>(SimHuman::firstPersonHuman) == controller)
        SimHuman::firstPersonHuman = nullptr;
    // The controller is already unlinked, so the walk meets only the others, whose pointers to it
    // have to go.
    for (OrlSimController* c = listHead_.nextObject; c && c != &listTail_; c = c->nextObject) {
        SimHuman* h = dynamic_cast<SimHuman*>(c);
        if (!h) continue;
        if (h->leaderCache && static_cast<OrlSimController*>(h->leaderCache) == controller) h->leaderCache = nullptr;
        if (h->mannedGun == controller) h->mannedGun = nullptr;
    }
    // Comes last because it may free the object; callers must not touch the controller afterwards
    // unless they hold a reference of their own.
    static_cast<HvGameObject*>(controller)->Release();
}

void OrlSimulationMgr::ReleaseControllers()
{
    SimHuman::firstPersonHuman = nullptr; // every soldier goes
    // The table is dropped whole, which spares the search for each controller's slot. Until
    // Startup makes another, lookups by name give null.
    delete controllerNames_;
    controllerNames_ = nullptr;
    OrlSimController* c = listHead_.nextObject;
    // The list is emptied before the first release, so code that runs while an object is freed
    // finds no controllers in it. The old chain is then followed through c alone.
    listHead_.nextObject = &listTail_;
    listTail_.previousObject = &listHead_;
    while (c && c != &listTail_) {
        // Read before the links are cleared and before Release, which may free c.
        OrlSimController* next = c->nextObject;
        c->previousObject = c->nextObject = nullptr;
        static_cast<HvGameObject*>(c)->Release();
        c = next;
    }
    forceMemberCount_ = 0;
    objectCount_ = 0;
}

void OrlSimulationMgr::ClearControllersForRestart()
{
    OrlSimController* c = listHead_.nextObject;
    while (c && c != &listTail_) {
        OrlSimController* next = c->nextObject; // read first: c leaves the list
        if (!c->StaysOnRestart()) {
            c->SetRoom(nullptr);
            c->UnlinkFromVoxels();
            // The id is taken now because UnregisterController may free c, and the message sent
            // after it names the object by id.
            const int32_t id = c->GetObjectId();
            UnregisterController(c);
            if (HvGameMessage* gone = HvGameMessage::Create(HvGameObjectMgr::kMsgDeleteNow)) {
                gone->AddParam(HvLong::Create(id));
                gone->SetRecipientsRelation0(1);
                if (HvGameMessageMgr* router = HvGameMessageMgr::Existing()) router->Post(gone, false);
                gone->Release();
            }
        }
        c = next;
    }
    // Reset although some controllers may have stayed in the list.
    forceMemberCount_ = 0;
}

OrlSimController* OrlSimulationMgr::FindControllerByName(const HvString& controllerName) const
{
    // Null without a table, that is before Startup and after a shutdown that released the
    // controllers. Objects registered without a name cannot be found here.
    return controllerNames_ ? controllerNames_->Get(controllerName) : nullptr;
}

void OrlSimulationMgr::ScheduleExplosion(float delay, uint32_t explosionIndex, const HvVector3& position,
                                         HvSimRoom* room)
{
    HvClock* clock = HvClock::Existing();
    ScheduledExplosion e;
    // Stored as an absolute game time: a delay of 2.5 at time 30 gives 32.5, and Update fires it
    // in the first tick that reaches this. With a delay of 0, one scheduled during another's blast
    // still goes off in the same pass.
    e.fireTime = (clock ? clock->gameTime : 0.0f) + delay;
    e.explosionIndex = explosionIndex;
    e.position[0] = position.x;
    e.position[1] = position.y;
    e.position[2] = position.z;
    // Kept as a plain pointer; ClearEndOfMissionState empties the list at both kinds of shutdown.
    e.room = room;
    scheduledExplosions_.Append(e);
}

bool OrlSimulationMgr::FindPath(int32_t, const float*, const float*, OrlPath& path, int32_t)
{
    path.Clear();
    return false;
}

void OrlSimulationMgr::FallbackPath(OrlPath&, int32_t) {}

// ---- what the effects' overlays ask ---------------------------------------------

ISimHuman* OrlSimulationMgr::GetViewedSoldier() const
{
    OrlObjectMgr* objects = OrlObjectMgr::Existing();
    // A negative target id means the camera follows nobody.
    if (!camera_ || !objects || camera_->GetTargetId() < 0) return nullptr;
    return objects->GetSimHuman(camera_->GetTargetId());
}

float OrlSimulationMgr::GetViewedWhiteOut() const
{
    // The cast passes a null soldier on as null, so with no one in view the white-out is 0.
    auto* human = dynamic_cast<SimHuman*>(GetViewedSoldier());
    if (!human) return 0.0f;
    const float w = human->GetStunFactor();
    // Held between 0 and 1: 1.7 becomes 1, -0.2 becomes 0 and 0.4 stays.
    return w < 0.0f ? 0.0f : (w > 1.0f ? 1.0f : w);
}
