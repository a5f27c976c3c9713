// Mission loading: the chain of messages 116 (mission), 117 (environment),
// 120 (map) and 118 (organisation), each posted by the one before and
// delivered at once, and the map loader's per-object hooks.
//
// Decisions:
// - The data manager keeps one record of each kind (current mission,
//   environment, organisation) and no handler fills them by name, so the
//   chain reads the named file into that record itself (LoadRecord).
// - A step that fails logs one line naming the file, then undoes the chain:
//   the controllers, the scene and the map go (a full restart of this
//   manager) and the game is sent back to its menu (157). A later mission
//   therefore starts clean.
// - "Same map" is the map this manager loaded last and still holds.
// - A door entry names a door of the map; its locked flag sets bit 3 and its
//   barred flag bit 4 (the door's lock) of the door's flags.
// - The weather source's flag, three values and two floats of the sky (380)
//   and the weather display (381) are the fog's: enabled (or overridden),
//   red, green, blue, near and far; the sky's two floats the environment's
//   fog layer range and height (what the display's sky takes).
// - Stations and rooms: see AddStationCoverPoints and MarkRooms.
// - The simulation camera is placed once the map has loaded. Still skipped
//   where the chain names them: the display's scene-interface steps beyond
//   the visibility distance (map load end, lighting, shadows, adding nodes),
//   the special effects, the state manager's start flags and the rules
//   manager's observers.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <string>
#include <cstdlib>

#include "data/EnvironmentFile.h"
#include "data/MissionFile.h"
#include "data/OrlDataMgr.h"
#include "data/SetupFile.h"
#include "data/TOEFile.h"
#include "foundation/HvFileData.h"
#include "foundation/HvLog.h"
#include "foundation/HvMemoryLog.h"
#include "foundation/HvRandom.h"
#include "framework/HvGameMessage.h"
#include "framework/HvGameMessageMgr.h"
#include "framework/HvGameMgr.h"
#include "framework/HvGameStateMgr.h"
#include "framework/HvTypedValue.h"
#include "scene/nodes/HvNode.h"
#include "sim/HvGameObjectMgr.h"
#include "sim/ISimMissionScript.h"
#include "sim/ISimSessionRules.h"
#include "sim/props/SimDoor.h"
#include "sim/state/SimDynamicState.h"
#include "sim/OrlSimulationMgr.h"
#include "sim/props/SimDynamic.h"
#include "sim/camera/SimCamera.h"
#include "sim/SetupCoordinates.h"
#include "sim/SimServerPost.h"
#include "world/HvSimLevel.h"
#include "world/HvSimMAPLoader.h"
#include "world/HvSimRoom.h"
#include "world/HvSimScene.h"
#include "world/MAPLoader.h"

namespace {

constexpr uint8_t kServerGroup = 1;
// Bit 3 of a door's flags: the soldier's door motion works it open.
constexpr uint8_t kDoorLockedBit = 0x08;

const char* ParamText(HvGameMessage* message, int32_t n)
{
    HvObject* p = message ? message->GetParam(n) : nullptr;
    return p ? p->AsStr() : "";
}

bool ParamBool(HvGameMessage* message, int32_t n)
{
    HvObject* p = message ? message->GetParam(n) : nullptr;
    return p && p->AsBool();
}

HvGameMessage* Make(uint16_t id) { return HvGameMessage::Create(id); }

OrlDataMgr* Data() { return OrlDataMgr::Existing(); }

} // namespace

void SendFromServer(HvGameMessage* message, uint8_t relation)
{
    if (!message) return;
    switch (relation) {
    case 0: message->SetRecipientsRelation0(kServerGroup); break;
    case 1: message->SetRecipientsRelation1(kServerGroup); break;
    default: message->SetRecipientsRelation2(kServerGroup); break;
    }
    if (HvGameMessageMgr* router = HvGameMessageMgr::Existing()) router->PostIfLocalRole(kServerGroup, message, false);
    message->Release();
}

bool OrlSimulationMgr::LoadRecord(HvDataFile& record, const HvString& name) const
{
    record.Reset();
    HvFileData* files = HvFileData::Get();
    if (!files || name.Length() == 0) return false;
    const int32_t index = files->Open(name);
    bool ok = index >= 0 && record.LoadFromFile(index);
    if (index >= 0) files->CloseIndex(index);
    // Not every reader raises the loaded flag; a read that succeeded is loaded.
    record.loaded = ok ? 1 : 0;
    if (ok) record.name = HvFileName(name);
    return ok;
}

void OrlSimulationMgr::RunDirectStart(HvGameStateMgr& states)
{
    if (!states.HasFlags(HvGameStateMgr::kFlagMission) || !states.HasFlags(HvGameStateMgr::kFlagToe)) return;
    const HvString mission = states.GetCommandLineMission();
    HvGameMessage* select = Make(383);
    select->AddParam(HvStr::Create(mission));
    select->AddParam(HvBool::Create(false));
    SendFromServer(select, 0);
    // Flag 0x2 stays: the mission load takes the organisation file from it.
    states.SetFlags(HvGameStateMgr::kFlagMission, false);
    HvGameMessage* load = Make(116);
    load->AddParam(HvStr::Create(mission));
    SendFromServer(load, 0);
}

void OrlSimulationMgr::FailMissionLoad()
{
    // Nothing the chain made stays: controllers, scene and map go, and the
    // manager is ready for the next mission.
    Shutdown();
    currentMapFile_ = HvString();
    Startup();
    if (HvGameMessageMgr* router = HvGameMessageMgr::Existing()) {
        HvGameMessage* menu = Make(HvGameMgr::kMsgReturnToMenu);
        router->PostAndRelease(menu);
    }
}

// ------------------------------------------------------------------ 116

void OrlSimulationMgr::HandleLoadMission(HvGameMessage* message)
{
    const HvFileName name(HvString(ParamText(message, 0)));
    OrlDataMgr* data = Data();
    MissionFile* mission = data ? data->GetCurrentMission() : nullptr;
    if (!mission || !LoadRecord(*mission, name)) {
        HvLog::Line("OrlSimulationMgr: Could not load mission file ", name.CStr());
        HvGameMessage* refused = Make(146);
        refused->AddParam(HvUInt::Create(0));
        SendFromServer(refused, 1);
        FailMissionLoad();
        return;
    }
    HvMemoryLog::WriteLine("OrlSimulationMgr::HandleLoadMission: Mission file loaded");
    RefreshLoadingDisplay();
    if (mission->version > kMissionVersion) {
        HvLog::Line("OrlSimulationMgr: You need a more recent version of the game for this mission(mis) file: ",
                    name.CStr());
        FailMissionLoad();
        return;
    }
    HvGameMessage* environment = Make(117);
    environment->AddParam(HvStr::Create(mission->environmentFile));
    SendFromServer(environment, 0);
    if (!mapLoaded_) return; // the map failed (and undid the chain), or delivery is deferred
    HvMemoryLog::WriteLine("OrlSimulationMgr::HandleLoadMission: Environment loaded");

    SetupFile& setup = mission->GetSetup();
    for (const SetupFileCompanyEntry& company : setup.companies) {
        if (!CreateCompany(company, setup, company.allied != 0))
            HvLog::Line("OrlSimulationMgr: Could not create company ", company.name.CStr());
    }
    HvMemoryLog::WriteLine("OrlSimulationMgr::HandleLoadMission: Setup data loaded");
    RefreshLoadingDisplay();

    ISimSessionRules* session = ISimSessionRules::Installed();
    const bool gameType = session && session->HasGameType();
    for (const SetupFileObjectEntry& object : setup.objects) {
        HvString extension = object.file.GetExtension();
        std::string lower(extension.CStr());
        for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (lower == "gun") {
            if (!CreateStationaryGun(object, 0))
                HvLog::Line("OrlSimulationMgr: Could not create stationary gun ", object.name.CStr());
        } else if (lower == "pob") {
            if (gameType) continue; // a game type plays without them
            if (!CreateManipulatableObject(object, 0))
                HvLog::Line("OrlSimulationMgr: Could not create manipulatable object ", object.name.CStr());
        } else {
            HvLog::Line("OrlSimulationMgr: Invalid object file extension [ ", extension.CStr(), " ] for object ",
                        object.name.CStr());
        }
    }
    HvMemoryLog::WriteLine("OrlSimulationMgr::HandleLoadMission: Mission objects created");
    RefreshLoadingDisplay();

    ApplyDoorAttributes(setup, gameType);

    HvSimScene* scene = HvSimScene::Get();
    for (const SetupFileEffectEntry& effect : setup.effects) {
        if (!effect.startup) continue;
        const HvString roomName(std::to_string(effect.room).c_str());
        HvSimRoom* room = scene ? scene->FindRoomByName(roomName) : nullptr;
        if (!room) {
            HvLog::Line("Room ", roomName.CStr(), " not found for effect ", effect.type.CStr());
            continue;
        }
        const HvVector3 at = SetupToWorld(effect.position);
        const float facing[3] = {std::cos(effect.facing), std::sin(effect.facing), 0.0f};
        HvGameMessage* m = Make(400);
        m->AddParam(HvStr::Create(effect.type));
        m->AddParam(HvFloat3::Create(at));
        m->AddParam(HvFloat3::Create(HvVector3(facing[0], facing[1], facing[2])));
        m->AddParam(HvUShort::Create(room->id));
        SendFromServer(m, 1);
    }
    HvMemoryLog::WriteLine("OrlSimulationMgr::HandleLoadMission: Initial effects activated");
    RefreshLoadingDisplay();

    // The mission's script goes to the script manager, which then starts: a
    // mission without a script source leaves it with none.
    if (ISimMissionScript* script = ISimMissionScript::Installed()) {
        const MissionScriptBlock& block = mission->GetScriptBlock();
        if (block.scriptSource.Length() > 0) {
            if (!script->LoadCompiledScript(block.scriptCompiled.CStr()))
                HvLog::Line("OrlSimulationMgr: Could not load the script of mission file ", name.CStr());
        } else {
            script->ClearScript();
        }
        script->StartScript();
    }

    FillZoneTables();
    // A multiplayer game loads the organisation files the server built from
    // its lobby (232); single player the command line's organisation file,
    // else the game folder's "avatar.toe".
    HvGameStateMgr* states = HvGameStateMgr::Existing();
    if (IsMultiplayerGame()) {
        PostOrganisationFiles();
    } else {
        HvGameMessage* toe = Make(118);
        if (commandLineTOE_.Length() > 0) {
            toe->AddParam(HvStr::Create(commandLineTOE_));
            commandLineTOE_ = HvString();
        } else if (states && states->HasFlags(HvGameStateMgr::kFlagToe)) {
            states->SetFlags(HvGameStateMgr::kFlagToe, false);
            toe->AddParam(HvStr::Create(states->GetCommandLineTOE()));
        } else {
            toe->AddParam(HvStr::Create(HvString("avatar.toe")));
        }
        toe->AddParam(HvBool::Create(false));
        SendFromServer(toe, 0);
    }
    if (!mapLoaded_) return; // the organisation failed and undid the chain
    HvMemoryLog::WriteLine("OrlSimulationMgr::HandleLoadMission: TOE file loaded");

    HvGameMessage* count = Make(376);
    count->AddParam(HvUShort::Create(forceMemberCount_));
    // The mission's session may have changed while it loaded: asked afresh.
    ISimSessionRules* observed = ISimSessionRules::Installed();
    count->AddParam(HvLong::Create(observed ? observed->GetInitialObservee() : -1));
    SendFromServer(count, 1);
    // The start synch: its value is the mission state with this game's mode
    // (the state's second level), so that its outcome (97) asks for the
    // replicating state of a single-player game (0x06011A00) or the full
    // update of a multiplayer one (0x06021A00).
    const uint32_t mode = states ? HvGameStateMgr::Level2(states->GetCurrentState()) : 0;
    HvGameMessage* start = Make(94);
    start->AddParam(HvInt::Create(1));
    start->AddParam(HvInt::Create(1));
    start->AddParam(HvULong::Create(kStartSynchValue | mode << 16));
    start->AddParam(HvFloat::Create(startSynchTimeout_));
    start->AddParam(HvBool::Create(true));
    SendFromServer(start, 0);
    HvMemoryLog::WriteLine("OrlSimulationMgr::HandleLoadMission: Start synchronized");
    RefreshLoadingDisplay();
    if (const int32_t subject = GetSubjectId(); subject != -1) {
        HvGameMessage* view = Make(kMsgViewSubject);
        view->AddParam(HvLong::Create(subject));
        view->SetRecipient(static_cast<int8_t>(HvGameMessage::LocalPlayer()));
        if (HvGameMessageMgr* router = HvGameMessageMgr::Existing()) router->Post(view, false);
        view->Release();
    }
    HvMemoryLog::WriteLine("OrlSimulationMgr::HandleLoadMission: Done loading mission");
    RefreshLoadingDisplay();
}

void OrlSimulationMgr::ApplyDoorAttributes(const SetupFile& setup, bool gameType)
{
    for (const SetupFileDoorEntry& entry : setup.doors) {
        // The name must be a door of the map that has its record; anything
        // else of that name is no door.
        SimDoor* door = dynamic_cast<SimDoor*>(FindControllerByName(entry.door));
        if (!door || !door->HasState()) {
            HvLog::Line("OrlSimulationMgr::HandleLoadMission: Asked to set attributes for door ", entry.door.CStr(),
                        " but door does not exist");
            continue;
        }
        // Bit 3 locked (the door is worked open), bit 4 barred (the door's
        // lock); a game type bars no door. Both records take the bits, so
        // the door sees no change of state.
        const auto apply = [&](SimDoorState& record) {
            record.flags = uint8_t(entry.locked ? record.flags | kDoorLockedBit : record.flags & ~kDoorLockedBit);
            const bool barred = entry.barred && !gameType;
            record.flags = uint8_t(barred ? record.flags | SimDoorState::kLocked : record.flags & ~SimDoorState::kLocked);
        };
        apply(door->State());
        apply(door->Previous());
    }
}

// ------------------------------------------------------------------ 117

void OrlSimulationMgr::HandleLoadEnvironment(HvGameMessage* message)
{
    HvMemoryLog::WriteLine("OrlSimulationMgr::HandleLoadEnvironment: About to load environment");
    const HvFileName name(HvString(ParamText(message, 0)));
    OrlDataMgr* data = Data();
    EnvironmentFile* environment = data ? data->GetEnvironment() : nullptr;
    // A missing environment stops the chain as a too new one does.
    if (!environment || !LoadRecord(*environment, name)) {
        HvLog::Line("OrlSimulationMgr: Could not load environment file ", name.CStr());
        FailMissionLoad();
        return;
    }
    HvMemoryLog::WriteLine("OrlSimulationMgr::HandleLoadEnvironment: Environment file loaded");
    RefreshLoadingDisplay();
    if (environment->version > kEnvironmentVersion) {
        HvLog::Line("OrlSimulationMgr: You need a more recent version of the game for this environment(env) file: ",
                    name.CStr());
        FailMissionLoad();
        return;
    }
    const bool sameMap = mapLoaded_ && HvSimScene::Get() && currentMapFile_.Length() > 0 &&
                         currentMapFile_ == environment->mapFileName;

    HvGameMessage* reset = Make(HvGameMgr::kMsgReset);
    reset->AddParam(HvBool::Create(sameMap));
    SendFromServer(reset, 1);
    HvMemoryLog::WriteLine("OrlSimulationMgr::HandleLoadEnvironment: Mission reset");
    RefreshLoadingDisplay();

    HvGameMessage* map = Make(120);
    map->AddParam(HvStr::Create(environment->mapFileName));
    map->AddParam(HvBool::Create(sameMap));
    SendFromServer(map, 1);
    if (!mapLoaded_) return; // the map failed and undid the chain
    HvMemoryLog::WriteLine("OrlSimulationMgr::HandleLoadEnvironment: Map loaded");
    RefreshLoadingDisplay();

    HvGameMessage* spot = Make(109);
    spot->AddParam(HvFloat::Create(environment->maxSpot));
    SendFromServer(spot, 1);

    MissionFile* mission = data->GetCurrentMission();
    if (mission && mission->loaded) {
        HvGameMessage* weather = Make(401);
        weather->AddParam(HvInt::Create(mission->rain ? 1 : mission->snow ? 2 : 0));
        weather->AddParam(HvFloat::Create(mission->weather));
        weather->AddParam(HvFloat::Create(mission->wind));
        SendFromServer(weather, 1);
    }
    HvGameMessage* value = Make(113);
    value->AddParam(HvFloat::Create(mission && mission->loaded ? mission->weather : 0.0f));
    SendFromServer(value, 1);
    HvGameMessage* own = Make(115);
    own->AddParam(HvBool::Create(environment->night));
    SendFromServer(own, 1);
    HvMemoryLog::WriteLine("OrlSimulationMgr::HandleLoadEnvironment: Weather and spotting distance set");
    RefreshLoadingDisplay();
    // The sky's and the weather display's values: the mission's fog when it
    // overrides the environment's (its flag, colour, near and far), else the
    // environment's; the sky adds the environment's fog layer range and height.
    const bool fromMission = mission && mission->loaded && mission->fogOverride;
    const bool fogFlag = fromMission ? true : environment->fogEnabled;
    const int32_t colour[3] = {fromMission ? mission->fogRed : environment->fogRed,
                               fromMission ? mission->fogGreen : environment->fogGreen,
                               fromMission ? mission->fogBlue : environment->fogBlue};
    const float range[2] = {fromMission ? mission->fogNear : environment->fogNear,
                            fromMission ? mission->fogFar : environment->fogFar};
    if (!sameMap && environment->hasSkybox) {
        HvGameMessage* sky = Make(380);
        sky->AddParam(HvStr::Create(environment->skyboxFileName));
        sky->AddParam(HvBool::Create(fogFlag));
        for (int32_t c : colour) sky->AddParam(HvUInt::Create(uint32_t(c)));
        sky->AddParam(HvFloat::Create(environment->fogLayerRange));
        sky->AddParam(HvFloat::Create(environment->fogLayerHeight));
        SendFromServer(sky, 1);
    }
    HvMemoryLog::WriteLine("OrlSimulationMgr::HandleLoadEnvironment: Skybox loaded");
    RefreshLoadingDisplay();
    HvGameMessage* weather = Make(381);
    weather->AddParam(HvBool::Create(fogFlag));
    for (int32_t c : colour) weather->AddParam(HvUInt::Create(uint32_t(c)));
    for (float f : range) weather->AddParam(HvFloat::Create(f));
    SendFromServer(weather, 1);
}

// ------------------------------------------------------------------ 120

void OrlSimulationMgr::HandleLoadMap(HvGameMessage* message)
{
    HvMemoryLog::WriteLine("OrlSimulationMgr::HandleLoadMap: Starting map load");
    const HvString name(ParamText(message, 0));
    // Through the data-file finder (the data folder and the active mods).
    HvFileData* files = HvFileData::Get();
    const HvFileName path = files ? HvFileName(files->FindFile(name)) : HvFileName(name);
    const bool sameMap = ParamBool(message, 1) && HvSimScene::Get() && currentMapFile_ == name;
    if (sameMap) {
        HvSimScene::Get()->ResetQueryMarks();
        HvMemoryLog::WriteLine("OrlSimulationMgr::HandleLoadMap: Scene quickbuilt");
        RefreshLoadingDisplay();
    } else {
        OrlMAPLoader loader;
        if (!loader.Load(path.CStr())) {
            HvLog::Line("SIMENGINE: LoadMap: Could not load map file ", name.CStr());
            FailMissionLoad();
            return;
        }
        HvMemoryLog::WriteLine("OrlSimulationMgr::HandleLoadMap: Map loaded");
        RefreshLoadingDisplay();
        // Impacts name their room in one byte of the code the peers exchange:
        // a map whose rooms that byte cannot name is refused.
        if (const HvSimScene* loaded = HvSimScene::Get()) {
            for (const HvSimRoom* room : loaded->rooms) {
                if (room && room->id >= kMaxImpactRooms) {
                    HvLog::Line("SIMENGINE: LoadMap: map file ", name.CStr(), " has ", loaded->rooms.Count(),
                                " rooms; at most ", kMaxImpactRooms, " are supported");
                    FailMissionLoad();
                    return;
                }
            }
        }
        // The room data from the scene cache when it passes its checks, else
        // from the map (and the cache written); "-buildbinary" always
        // rebuilds. The build derives the box, level maps and room groups.
        if (HvSimScene* scene = HvSimScene::Get()) {
            const HvGameStateMgr* states = HvGameStateMgr::Existing();
            HvSimScene::SetBuildBinary(states && states->HasFlags(HvGameStateMgr::kFlagBuildBinary));
            scene->Build(&loader, path.CStr(), 0);
            // The map's objects were made while its rooms loaded, before the
            // build gave the rooms their voxels: they join them now, so shots,
            // sweeps and a door's obstruction test find them.
            // Those that stand in the way for good join the path net too.
            for (OrlSimController* c = listHead_.nextObject; c && c != &listTail_; c = c->nextObject) {
                if (c->room && !c->detached) c->RelinkToVoxels();
                if (auto* prop = dynamic_cast<SimDynamic*>(c)) prop->StandOnPathNet();
            }
        }
        HvMemoryLog::WriteLine("OrlSimulationMgr::HandleLoadMap: Scene built");
        RefreshLoadingDisplay();
        // The command line's "voxeltest" option: the partitions are retimed
        // once per map load (the scene cache is not written again).
        if (HvGameStateMgr* states = HvGameStateMgr::Existing();
            states && states->HasFlags(HvGameStateMgr::kFlagVoxelTest))
            RunVoxelPerformanceTest();
        currentMapFile_ = name;
    }
    mapLoaded_ = 1;
    if (camera_) camera_->PlaceInMap();
    OrlDataMgr* data = Data();
    MissionFile* mission = data ? data->GetCurrentMission() : nullptr;
    if (mission && mission->loaded) {
        SnapSetupToFloors(mission->GetSetup());
        HvMemoryLog::WriteLine("OrlSimulationMgr::HandleLoadMap: Floor heights adjusted");
        AddStationCoverPoints(mission->GetSetup());
        HvMemoryLog::WriteLine("OrlSimulationMgr::HandleLoadMap: Station cover points added");
        RefreshLoadingDisplay();
    }
    MarkRooms(mission && mission->loaded ? &mission->GetSetup() : nullptr);
    // The mission's ambience, rooms and zones for the sound manager.
    if (data) data->BuildSoundEnvironment();
    HvMemoryLog::WriteLine("OrlSimulationMgr::HandleLoadMap: Done with map load");
    RefreshLoadingDisplay();
}

// Stations: position = Pos0, target = Pos1, and the "used flag" that keeps a
// station from giving a cover point is Interior (decided here). The scene's
// quick reset keeps the rooms' contents, so a mission loaded again on the
// same map finds its stations' points there: a level that already holds a
// cover point at a station's position gets none more.
void OrlSimulationMgr::AddStationCoverPoints(const SetupFile& setup)
{
    HvSimScene* scene = HvSimScene::Get();
    if (!scene) return;
    for (const SetupFileStationEntry& station : setup.stations) {
        if (station.interior) continue;
        const HvVector3 position = SetupToWorld(station.corner0);
        const HvVector3 target = SetupToWorld(station.corner1);
        HvVector3 d = target - position;
        if (d.x * d.x + d.y * d.y < 0.0001f) {
            const float angle = g_HvRandom.RangeFloat(0.0f, 6.2831855f);
            d = HvVector3(std::cos(angle), std::sin(angle), 0.0f);
        }
        HvSimLevel* level = scene->FindLevelAtPoint(position);
        if (!level) continue;
        bool held = false;
        for (const HvCoverPoint& c : level->coverPoints) held = held || c.position == position;
        if (held) continue;
        const float r = std::clamp(std::sqrt((target.x - position.x) * (target.x - position.x) +
                                             (target.y - position.y) * (target.y - position.y)),
                                   0.1f, 9.0f);
        const float spread = std::min((10.0f - r) * (10.0f - r) * 3.1415927f * 0.01f, 3.1415927f);
        const float a = std::atan2(d.y, d.x);
        level->AddCoverPoint(position, HvVector2(std::cos(a + spread), std::sin(a + spread)),
                             HvVector2(std::cos(a - spread), std::sin(a - spread)), 0, 1);
    }
}

// The mission's room entries: a room whose entry is flagged ("Cold") is the
// marked room where soldiers show their breath; every other room is not.
void OrlSimulationMgr::MarkRooms(const SetupFile* setup)
{
    HvSimScene* scene = HvSimScene::Get();
    if (!scene) return;
    for (HvSimRoom* room : scene->rooms)
        if (room) room->breathEffect = 0;
    if (!setup) return;
    for (const SetupFileRoomEntry& entry : setup->rooms) {
        if (!entry.cold) continue;
        if (HvSimRoom* room = scene->FindRoomByName(HvString(std::to_string(entry.room).c_str())))
            room->breathEffect = 1;
    }
}

// ------------------------------------------------------------------ 118

void OrlSimulationMgr::HandleLoadTOE(HvGameMessage* message)
{
    HvMemoryLog::WriteLine("OrlSimulationMgr::HandleLoadTOE: About to load TOE file");
    const HvFileName name(HvString(ParamText(message, 0)));
    OrlDataMgr* data = Data();
    TOEFile* toe = data ? data->GetTOE() : nullptr;
    if (!toe || !LoadRecord(*toe, name)) {
        HvLog::Line("OrlSimulationMgr: Could not load toe file ", name.CStr());
        FailMissionLoad();
        return;
    }
    if (toe->version > kTOEVersion) {
        HvLog::Line("OrlSimulationMgr: You need a more recent version of the game for this .toe file: ", name.CStr());
        FailMissionLoad();
        return;
    }
    if (!mapLoaded_) return;
    // Without the rules manager's player slots the organisation adds its
    // company (the single-player case).
    SetupFile& setup = toe->GetOrganisation();
    if (setup.companies.Count() == 0) {
        HvLog::Line("OrlSimulationMgr: Could not create company  (no company in ", name.CStr(), ")");
    } else if (!CreateCompany(setup.companies[0], setup, true)) {
        HvLog::Line("OrlSimulationMgr: Could not create company ", setup.companies[0].name.CStr());
    }
    HvMemoryLog::WriteLine("OrlSimulationMgr::HandleLoadTOE: TOE file loaded");
    RefreshLoadingDisplay();
}

// ------------------------------------------------------------ object tags

uint16_t OrlSimulationMgr::ObjectTagClass(const HvString& modelName)
{
    static const struct {
        const char* tag;
        uint16_t classId;
    } kTags[] = {{"<pid>", 0},        {"<dyn>", 72},        {"<door>", 76},   {"<adoor>", 76},      {"<glass>", 78},
                 {"<target>", 81},    {"<spotlight>", 86},  {"<bird>", 166},  {"<manipobj>", 173}};
    const std::string text(modelName.CStr());
    for (const auto& t : kTags)
        if (text.find(t.tag) != std::string::npos) return t.classId;
    return 0;
}

void OrlSimulationMgr::AddModelNodeToScene(HvNode*, const HvString&)
{
    // The map loader has already placed the node in its room of the render
    // scene; the display's add-node step is named by the mission load but
    // its behaviour is defined by no Part, so nothing is handed on.
}

void OrlSimulationMgr::SendTaggedNode(HvNode* node, const HvString& name)
{
    OrlSimulationMgr* sim = Existing();
    if (!sim) return;
    sim->SendTaggedNodeMessage(node, node, name, true, nullptr);
}

void OrlSimulationMgr::SendTaggedNodeMessage(HvNode* node, HvNode* model, const HvString& modelName, bool flag,
                                             void* extra)
{
    const uint16_t classId = ObjectTagClass(modelName);
    if (classId == 0 || !mGameObjectMgr) return; // plain geometry; the display keeps it
    const int32_t id = mGameObjectMgr->AllocateGameObjectId();
    HvGameMessage* init = Make(333);
    init->AddParam(HvVoidPtr::Create(node));
    init->AddParam(HvVoidPtr::Create(model));
    init->AddParam(HvVoidPtr::Create(extra));
    init->AddParam(HvBool::Create(flag));
    HvGameMessage* create = Make(HvGameObjectMgr::kMsgCreateGameObject);
    create->AddParam(HvUShort::Create(classId));
    create->AddParam(HvLong::Create(id));
    create->AddParam(HvChar::Create(0));
    create->AddParam(init);
    create->SetRecipientsRelation0(kServerGroup);
    if (HvGameMessageMgr* router = HvGameMessageMgr::Existing()) router->Post(create, false);
    create->Release();
    // Every peer builds the map's objects itself; a class without a creator
    // was refused (and logged) by the object manager and leaves nothing here.
    if (OrlSimController* c = dynamic_cast<OrlSimController*>(mGameObjectMgr->GetGameObject(id)))
        RegisterController(c);
}

// ---------------------------------------------------------- zone queries

bool OrlSimulationMgr::PickPointInZone(const HvVector3& position, HvVector3& out)
{
    OrlDataMgr* data = Data();
    MissionFile* mission = data ? data->GetCurrentMission() : nullptr;
    if (!mission || !mission->loaded) return false;
    const HvVector3 p(position.x, position.y, 0.0f);
    for (const SetupFileZoneEntry& zone : mission->GetSetup().zones) {
        const HvVector3 a = SetupToWorld(zone.corner0);
        const HvVector3 b = SetupToWorld(zone.corner1);
        bool holds;
        float r = 0.0f;
        if (zone.type == 0) {
            holds = p.x >= std::min(a.x, b.x) && p.x <= std::max(a.x, b.x) && p.y >= std::min(a.y, b.y) &&
                    p.y <= std::max(a.y, b.y);
        } else {
            r = (b - a).Length();
            holds = (p.x - a.x) * (p.x - a.x) + (p.y - a.y) * (p.y - a.y) < r * r;
        }
        if (!holds) continue;
        for (int attempt = 0; attempt < 20; ++attempt) {
            HvVector3 c;
            if (zone.type == 0) {
                c = HvVector3(g_HvRandom.RangeFloat(a.x, b.x), g_HvRandom.RangeFloat(a.y, b.y), std::max(a.z, b.z));
            } else {
                const float angle = g_HvRandom.RangeFloat(0.0f, 6.2831855f);
                const float length = g_HvRandom.RangeFloat(0.0f, r);
                c = HvVector3(a.x + std::cos(angle) * length, a.y + std::sin(angle) * length, a.z);
            }
            if (PlaceOnFloor(c, zone.level)) {
                out = c;
                return true;
            }
        }
        return false;
    }
    return false;
}

bool OrlSimulationMgr::FindNearbyPoint(const HvVector3& position, HvVector3& out, float radius) const
{
    for (const HvVector3& p : kind2Points_) {
        if ((position - p).LengthSquared() < radius * radius) {
            out = p;
            return true;
        }
    }
    return false;
}

void OrlSimulationMgr::FillZoneTables()
{
    // The lobby's insertion orders: in order, unless a multiplayer game asks
    // for random zones.
    ShuffleInsertionOrder();
    for (int32_t i = 0; i < 4; ++i) teamZones_[i] = uint32_t(teamOrder_[i]);
    for (int32_t i = 0; i < 36; ++i) spawnZones_[i] = uint32_t(insertionOrder_[i]);
}
