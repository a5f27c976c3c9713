/*
 * Runs the life of the whole game: it creates the managers, initialises them in a fixed order,
 * updates them as child runnables once a frame and takes them down again. The managers are
 * singletons; entries_ only mirrors them as untyped pointers. After set-up, SelectInitialState
 * turns the command line's flags into the first state or screen. From then on control also arrives
 * through messages: a state change can close the replay journal or leave an end-of-mission step
 * that Update carries out a frame later. Creation must come before initialisation, and the game
 * managers must be destroyed before the core ones.
 */
#include "game/OrlGameMgr.h"

#include "game/GameAIForces.h"
#include "framework/HvGameStateMgr.h"
#include "game/GameCombatServices.h"
#include "sim/human/SimHuman.h"
#include "sim/vehicles/SimVehicle.h"
#include "game/GameDisplayQueries.h"
#include "game/GameMissionEnd.h"
#include "game/GameMissionScript.h"
#include "game/GamePropServices.h"
#include "game/GameScriptWorld.h"
#include "game/GameRatingRules.h"
#include "game/GameSessionRules.h"

#include "ai/OrlAIMgr.h"
#include "core/PathMapper.h"
#include "data/OrlDataMgr.h"
#include "effects/OrlEffectsMgr.h"
#include "foundation/HvConsole.h"
#include "foundation/HvFileData.h"
#include "foundation/HvFileName.h"
#include "foundation/HvLog.h"
#include "foundation/HvLogOnce.h"
#include "foundation/HvMemoryLog.h"
#include "foundation/HvModsSystem.h"
#include "foundation/HvStrMgr.h"
#include "framework/HvClassUtils.h"
#include "framework/HvClock.h"
#include "framework/HvFileUtilsImpl.h"
#include "framework/HvGameInfoMgr.h"
#include "framework/HvGameMessage.h"
#include "framework/HvGameMessageHandler.h"
#include "framework/HvGameRulesMgr.h"
#include "framework/HvNetworkMgr.h"
#include "framework/HvTypedValue.h"
#include "framework/OrlConstants.h"
#include "ui/OrlInputMgr.h"
#include "ui/components/HvRootContainer.h"
#include "framework/OrlMessageMgr.h"
#include "multiplayer/OrlNetworkMgr.h"
#include "multiplayer/OrlRulesMgr.h"
#include "multiplayer/OrlStateMgr.h"
#include "display/HvDisplaySceneInterface.h"
#include "display/OrlDisplayMgr.h"
#include "screens/DedServerScript.h"
#include "screens/OrlScreenServices.h"
#include "screens/OrlScreens.h"
#include "screens/SPCommon.h"
#include "screens/SPLists.h"
#include "screens/SPServices.h"
#include "script/OrlScriptMgr.h"
#include "scene/device/HvSceneDeviceParts.h"
#include "sim/OrlObjectMgr.h"
#include "sim/OrlSimDataMgr.h"
#include "sim/OrlSimulationMgr.h"
#include "sim/human/IHumanSounds.h"
#include "sim/vehicles/IVehicleSounds.h"
#include "sound/OrlSoundMgr.h"
#include "ui/HvFontMgr.h"
#include "ui/hud/HudElements.h"
#include "ui/OrlUIDataMgr.h"
#include "ui/OrlUIMgr.h"

#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Null while there is no state manager, so callers here ask afresh and test the result rather than
// keep the pointer.
OrlOptions* GameOptions()
{
    OrlStateMgr* state = OrlStateMgr::Existing();
    return state ? state->GetOptions() : nullptr;
}

// The graphics options the display applies at its start. The four texture
// details go to the performance classes by their geometry kinds: 0 level,
// 1 character, 2 effects, 3 interface.
bool ReadDisplayOptions(OrlDisplayMgr::GameOptions& out)
{
    const OrlOptions* options = GameOptions();
    if (!options) return false;
    out.mipMapping = options->defaultMipMapping != 0;
    out.mipMapLodBias = options->mipMapLodBias;
    out.textureDetail[0] = options->levelTextureDetail;
    out.textureDetail[1] = options->characterTextureDetail;
    out.textureDetail[2] = options->effectTextureDetail;
    out.textureDetail[3] = options->uiTextureDetail;
    out.compressTextures = options->compressTextures;
    out.gamma = options->gamma;
    out.modelDetail[0] = options->treeModelDetail;
    out.modelDetail[1] = options->characterModelDetail;
    out.depthBits = options->zBufferBits;
    return true;
}

// The effects' settings from the player's options (at start and at every
// state change, so that a change made on the options screen reaches them).
void ApplyEffectsOptions()
{
    const OrlOptions* options = GameOptions();
    OrlEffectsMgr* effects = OrlEffectsMgr::Existing();
    if (!options || !effects) return;
    OrlEffectsSettings s;
    s.particleDetail = options->particleDetail;
    s.bulletHoleMax = options->bulletHoleMax;
    s.shadowDetails = options->humanShadowDetail;
    effects->ApplySettings(s);
    // Soldiers ask for their blob shadows, vehicles for theirs, with the
    // setting at 1, unless the game state's flag 0x20 (effects cut short) is
    // set.
    HvGameStateMgr* state = HvGameStateMgr::Existing();
    // Only the value 1 turns these on: with 1 and flag 0x20 clear the result is true, with 0 or 2
    // it is false whatever the state. A missing state manager counts as the flag being clear.
    SimHuman::simpleShadowsOn = options->humanShadowDetail == 1 && !(state && state->HasFlags(0x20));
    SimVehicle::shadowsOn = options->vehicleShadowDetail == 1 && !(state && state->HasFlags(0x20));
}

// Flushes at once, since a failed start-up step ends the program soon after. InitializeManagers
// uses it in "return LogFailure(...), r", where the comma operator runs the void call first and
// then returns r.
void LogFailure(const char* text, int32_t r, bool withNumber = true)
{
    if (HvLog* log = HvLog::Get()) {
        *log << text;
        if (withNumber) *log << r;
        *log << "\n";
        log->Flush();
    }
}

template <class T>
void DeleteManager(T* manager)
{
    if (manager) manager->Release();
}

} // namespace

// s_instance is set only once the constructor has returned, so code run by the constructor must
// not call GetInstance: it would start a second object.
OrlGameMgr* OrlGameMgr::GetInstance()
{
    if (!s_instance) {
        s_instance = new OrlGameMgr();
        HvGameMgr::Publish(s_instance);
    }
    return s_instance;
}

OrlGameMgr::OrlGameMgr()
{
    // Every render device the game makes owns the scene's parts (its light
    // manager and model cache) and binds the scene's render-state sets.
    HvSceneDeviceParts::Install();
    MergeConsole(HvConsole::GetInstance());
    // The published instance: the data-file finder and the loaders reach the
    // content sources through it.
    CreateModsSystem(nullptr);
    mods_ = ::GetModsSystem();
    const int32_t origmiss = mods_->AddMod(HvString("origmiss"), true);
    mods_->ActivateMod(origmiss);
    mods_->SelectMod(HvString("origmiss"));
    mods_->ScanMods();
    // Made only when no string manager exists yet. strings_ stays null for one that belongs to
    // someone else, so the destructor deletes just what was made here.
    strings_ = HvStrMgr::Get() ? nullptr : new HvStrMgr();
}

// Runs after Shutdown or without it, so it assumes little: the router is looked up, the scene
// interface may already be null, and the instance pointers are cleared only when they still name
// this object.
OrlGameMgr::~OrlGameMgr()
{
    if (HvGameMessageMgr* router = HvGameMessageMgr::Existing()) {
        // Handlers are removed by owner: the key is this object's address as an OrlGameMgr
        // pointer, the type PostInitialize gives the handlers. A pointer to a base class could
        // hold another address and match nothing.
        const void* key = static_cast<const void*>(static_cast<OrlGameMgr*>(this));
        router->UnregisterProcessor(kMsgQuit, key);
        router->UnregisterProcessor(kMsgReturnToMenu, key);
        router->UnregisterProcessor(kMsgReplication, key);
        router->UnregisterProcessor(kMsgSynchEnd, key);
    }
    if (mods_ == ::GetModsSystem()) DestroyModsSystem();
    mods_ = nullptr;
    delete strings_;
    strings_ = nullptr;
    delete sceneInterface_; // when the game managers were never destroyed
    sceneInterface_ = nullptr;
    for (void*& e : entries_) e = nullptr;
    if (s_instance == this) s_instance = nullptr;
    if (HvGameMgr::Existing() == this) HvGameMgr::Publish(nullptr);
    HvConsole::DestroyInstance();
}

HvStrMgr* OrlGameMgr::GetStringMgr() const
{
    return HvStrMgr::Get();
}

HvLog* OrlGameMgr::GetDebugLog() const
{
    return HvLog::Get();
}

HvFileData* OrlGameMgr::GetFinder() const
{
    return HvFileData::Get();
}

HvConsole* OrlGameMgr::GetConsole() const
{
    return HvConsole::GetInstance();
}

void OrlGameMgr::MergeConsole(HvConsole* source)
{
    if (source) HvConsole::GetInstance()->Merge(source);
}

// Replaces one slot of the lookup table and returns the object stored, or null when the index is
// out of range or names the constants, which cannot be replaced this way. Nothing is owned or
// released through the table; teardown works from the singletons.
void* OrlGameMgr::Set(Entry entry, void* object)
{
    if (entry < 0 || entry >= kEntryCount || entry == kConstants) return nullptr;
    entries_[entry] = object;
    return object;
}

// ---- creation ---------------------------------------------------------------

void OrlGameMgr::CreateCoreManagers(const char* title)
{
    // The table holds void pointers, so a reader has to cast back to exactly the type stored here;
    // a cast to some other base of the manager could give a wrong address.
    entries_[kClock] = HvClock::GetInstance();
    HvMemoryLog::WriteLine("(OrlGameMgr::Initialize: Clock created)");
    entries_[kConstants] = OrlConstants::Create(title);
    HvMemoryLog::WriteLine("(OrlGameMgr::Initialize: Constants created)");
    entries_[kMessageMgr] = OrlMessageMgr::GetInstance();
    HvMemoryLog::WriteLine("(OrlGameMgr::Initialize: Message manager created)");
    entries_[kStateMgr] = OrlStateMgr::GetInstance();
    HvMemoryLog::WriteLine("(OrlGameMgr::Initialize: State manager created)");
    entries_[kRulesMgr] = OrlRulesMgr::GetInstance();
    HvMemoryLog::WriteLine("(OrlGameMgr::Initialize: Rules manager created)");
    entries_[kFileUtils] = HvFileUtilsImpl::GetInstance();
    HvMemoryLog::WriteLine("(OrlGameMgr::Initialize: File utilities created)");
    entries_[kClassUtils] = HvClassUtils::GetInstance();
    HvMemoryLog::WriteLine("(OrlGameMgr::Initialize: Class utilities created)");
    entries_[kDataMgr] = OrlDataMgr::GetInstance();
    HvMemoryLog::WriteLine("(OrlGameMgr::Initialize: Data manager created)");
    entries_[kInputMgr] = OrlInputMgr::GetInstance();
    HvMemoryLog::WriteLine("(OrlGameMgr::Initialize: Input manager created)");
    createdCore_ = true;
}

// Makes the second tier of managers; InitializeManagers starts up those that need it afterwards.
// The services at the end are installed after the managers they answer from, and the sound hooks
// after the sound manager, since Install is given its pointer.
void OrlGameMgr::CreateGameManagers(int32_t gameArg)
{
    // First, so that every manager made after it finds the renderer's door.
    delete sceneInterface_;
    sceneInterface_ = new HvDisplaySceneInterface;
    HvSceneInterface::Publish(sceneInterface_);
    HvMemoryLog::WriteLine("(OrlGameMgr::Initialize: Scene interface created)");
    entries_[kAIMgr] = OrlAIMgr::GetInstance();
    HvMemoryLog::WriteLine("(OrlGameMgr::Initialize: AI manager created)");
    entries_[kObjectMgr] = OrlObjectMgr::GetInstance();
    HvMemoryLog::WriteLine("(OrlGameMgr::Initialize: Game object manager created)");
    entries_[kSimDataMgr] = OrlSimDataMgr::GetInstance();
    HvMemoryLog::WriteLine("(OrlGameMgr::Initialize: Sim data manager created)");
    entries_[kSimulationMgr] = OrlSimulationMgr::GetInstance();
    HvMemoryLog::WriteLine("(OrlGameMgr::Initialize: Simulation manager created)");
    entries_[kScriptMgr] = OrlScriptMgr::GetInstance();
    HvMemoryLog::WriteLine("(OrlGameMgr::Initialize: Script manager created)");
    entries_[kDisplayMgr] = OrlDisplayMgr::GetInstance(gameArg);
    // The display keeps the screens' dedicated-server script document.
    if (OrlDisplayMgr* display = OrlDisplayMgr::Existing()) display->SetDedServerScript(std::make_unique<DedServerScript>());
    HvMemoryLog::WriteLine("(OrlGameMgr::Initialize: Display manager created)");
    // The display draws the HUD's elements while they are published.
    HudElements::Create();
    entries_[kEffectsMgr] = OrlEffectsMgr::Create();
    HvMemoryLog::WriteLine("(OrlGameMgr::Initialize: Effects manager created)");
    entries_[kSoundMgr] = OrlSoundMgr::GetInstance();
    HvMemoryLog::WriteLine("(OrlGameMgr::Initialize: Sound manager created)");
    entries_[kUIDataMgr] = OrlUIDataMgr::Create();
    HvMemoryLog::WriteLine("(OrlGameMgr::Initialize: UI data manager created)");
    entries_[kUIMgr] = OrlUIMgr::GetInstance();
    HvMemoryLog::WriteLine("(OrlGameMgr::Initialize: UI manager created)");
    // The screens' types, before the UI manager reads "orl.res".
    OrlScreens::Register();
    entries_[kGameInfoMgr] = HvGameInfoMgr::GetInstance();
    HvMemoryLog::WriteLine("(OrlGameMgr::Initialize: Game info manager created)");
    entries_[kNetworkMgr] = OrlNetworkMgr::GetInstance();
    HvMemoryLog::WriteLine("(OrlGameMgr::Initialize: Network manager created)");
    // The simulation's questions to the managers above it, answered by them.
    GameCombatServices::Install();
    GameSessionRules::Install();
    GameRatingRules::Install();
    GameAIForces::Install();
    GameMissionScript::Install();
    GameScriptWorld::Install();
    GameDisplayQueries::Install();
    // The soldiers' and vehicles' sounds go to the sound manager, which lies
    // above them.
    IHumanSounds::Install(OrlSoundMgr::Existing());
    IVehicleSounds::Install(OrlSoundMgr::Existing());
    // The props' animations, kept sounds, script notices and broken panes.
    GamePropServices::Install();
    OrlDisplayMgr::SetOptionsReader(&ReadDisplayOptions);
    createdGame_ = true;
}

// ---- initialisation ---------------------------------------------------------

int32_t OrlGameMgr::InitializeManagers(int32_t a, uint32_t b, uint32_t c, const char* title, HINSTANCE instance,
                                       HINSTANCE previousInstance, const char* commandLine, int32_t showCommand)
{
    // Start-up stops at the first failure and hands back that manager's code; managers already
    // initialised are left as they are. The log names the step that failed, and the memory log
    // shows how far start-up came.
    int32_t r = HvClassUtils::GetInstance()->Initialize();
    if (r != 0) return LogFailure("OrlGameMgr::Initialize() : Could not initialize CLASS_UTILS: ", r), r;
    HvMemoryLog::WriteLine("OrlGameMgr::Initialize: Class utilities initialized");

    r = OrlMessageMgr::GetInstance()->Initialize();
    if (r != 0) return LogFailure("OrlGameMgr::Initialize() : Could not initialize MESSAGE_MGR: ", r), r;
    HvMemoryLog::WriteLine("OrlGameMgr::Initialize: Message manager initialized");

    OrlStateMgr* state = OrlStateMgr::GetInstance();
    state->SetGameManager(this);
    state->SetUserInterface(OrlUIMgr::GetInstance()->GetRunnable());
    r = state->Initialize(title, commandLine);
    if (r != 0) return LogFailure("OrlGameMgr::Initialize() : Could not initialize STATE_MGR: ", r), r;
    HvMemoryLog::WriteLine("OrlGameMgr::Initialize: State manager initialized");

    // a is narrowed to eight bits, so it has to lie between -128 and 127 to arrive unchanged; 300
    // would arrive as 44.
    r = OrlRulesMgr::GetInstance()->Initialize(title, static_cast<int8_t>(a), b, c);
    if (r != 0) return LogFailure("OrlGameMgr::Initialize() : Could not initialize RULES_MGR: ", r), r;
    HvMemoryLog::WriteLine("OrlGameMgr::Initialize: Rules manager initialized");

    r = HvFileUtilsImpl::GetInstance()->Initialize();
    if (r != 0) return LogFailure("OrlGameMgr::Initialize() : Could not initialize FILE_UTILS_IMPL: ", r), r;
    HvMemoryLog::WriteLine("OrlGameMgr::Initialize: File utilities initialized");

    r = OrlAIMgr::GetInstance()->Initialize();
    if (r != 0) return LogFailure("OrlGameMgr::Initialize() : Could not initialize AI_MGR: ", r), r;
    HvMemoryLog::WriteLine("OrlGameMgr::Initialize: AI manager initialized");

    r = OrlDataMgr::GetInstance()->Initialize();
    if (r != 0) return LogFailure("OrlGameMgr::Initialize() : Could not initialize DATA_MGR: ", r), r;
    HvMemoryLog::WriteLine("OrlGameMgr::Initialize: Data manager initialized");

    // An exact, case-sensitive comparison: the game's own title, "Corvane", gives false, and so
    // does a null title.
    const bool isTool = title && std::strcmp(title, "Vask") == 0;
    r = OrlUIMgr::GetInstance()->Initialize(title, instance, previousInstance, showCommand, isTool);
    if (r != 0) return LogFailure("OrlGameMgr::Initialize() : Could not initialize UI_MGR: ", r), r;
    HvMemoryLog::WriteLine("OrlGameMgr::Initialize: UI manager initialized");

    // The window is fetched only now, after the UI manager has been initialised with the instance
    // and show command. Without a display manager the input manager gets a null window.
    OrlDisplayMgr* display = OrlDisplayMgr::Existing();
    r = OrlInputMgr::GetInstance()->Initialize(display ? display->GetWindow() : nullptr);
    if (r != 0) return LogFailure("OrlGameMgr::Initialize() : Could not initialize INPUT_MGR", r, false), r;
    HvMemoryLog::WriteLine("OrlGameMgr::Initialize: Input manager initialized");

    r = OrlSimulationMgr::GetInstance()->Initialize();
    if (r != 0) return LogFailure("OrlGameMgr::Initialize() : Could not initialize SIM_MGR: ", r), r;
    HvMemoryLog::WriteLine("OrlGameMgr::Initialize: Simulation manager initialized");
    // Needs both ends ready: the data manager was initialised further up and the simulation
    // manager just now.
    HandBlastDataToSimulation();

    r = OrlScriptMgr::GetInstance()->Initialize();
    if (r != 0) return LogFailure("OrlGameMgr::Initialize() : Could not initialize SCRIPT_MGR: ", r), r;
    HvMemoryLog::WriteLine("OrlGameMgr::Initialize: Script manager initialized");

    r = OrlNetworkMgr::GetInstance()->Initialize();
    if (r != 0) return LogFailure("OrlGameMgr::Initialize() : Could not initialize NETWORK_MGR: ", r), r;
    HvMemoryLog::WriteLine("OrlGameMgr::Initialize: Network manager initialized");
    return 0;
}

// Update runs the children in the order they are added here, so this list is the order of the
// frame: messages, clock and input come before the simulation, the interface and the other
// managers after it. The network manager's runnable is added twice, so that it runs just before
// and just after the simulation. Moving a line changes which managers see this frame's results and
// which see the last frame's.
int32_t OrlGameMgr::CreateChildren()
{
    AddChild(OrlMessageMgr::GetInstance()->GetRunnable());
    AddChild(HvClock::GetInstance()->GetRunnable());
    AddChild(OrlInputMgr::GetInstance()->GetRunnable());
    AddChild(OrlNetworkMgr::GetInstance()->GetRunnable());
    AddChild(OrlSimulationMgr::GetInstance()->GetRunnable());
    AddChild(OrlNetworkMgr::GetInstance()->GetRunnable());
    AddChild(OrlUIMgr::GetInstance()->GetRunnable());
    AddChild(OrlDataMgr::GetInstance()->GetRunnable());
    AddChild(OrlStateMgr::GetInstance()->GetRunnable());
    AddChild(OrlAIMgr::GetInstance()->GetRunnable());
    AddChild(OrlScriptMgr::GetInstance()->GetRunnable());
    AddChild(OrlRulesMgr::GetInstance()->GetRunnable());
    // One timer more than children: number 0 times the whole frame and number i the child at i -
    // 1. The twelve children added here need thirteen.
    if (StatsOn()) profiler_.Init(GetChildCount() + 1);
    return 0;
}

// Without a router it fails with -1, since neither quitting nor returning to the menu could then
// arrive. The destructor must unregister the same ids, because the handlers hold a pointer to this
// object.
int32_t OrlGameMgr::PostInitialize()
{
    HvGameMessageMgr* router = HvGameMessageMgr::Existing();
    if (!router) return -1;
    using H = HvGameMessageHandler<OrlGameMgr>;
    router->RegisterProcessor(kMsgQuit, new H(this, &OrlGameMgr::OnQuit), 0, true);
    router->RegisterProcessor(kMsgReturnToMenu, new H(this, &OrlGameMgr::OnReturnToMenu), 0, true);
    router->RegisterProcessor(kMsgReplication, new H(this, &OrlGameMgr::OnReplicationSwitch), 0, true);
    // Below the data manager's priority 0, so the server's data is in place.
    router->RegisterProcessor(kMsgSynchEnd, new H(this, &OrlGameMgr::OnSynchEnd), -1, true);
    return 0;
}

// RunGame calls this between Initialize and Start. The state manager goes first, as the options
// read below come from it, and the first state is chosen last, when the simulation and the effects
// already have their settings.
void OrlGameMgr::Setup()
{
    if (OrlStateMgr* state = OrlStateMgr::Existing()) state->Setup();
    // The mission load's start synch waits as long as the player's options say.
    OrlOptions* options = GameOptions();
    if (OrlSimulationMgr* sim = OrlSimulationMgr::Existing(); sim && options)
        sim->SetStartSynchTimeout(options->gameSynchTimeout);
    ApplyEffectsOptions();
    SelectInitialState();
}

// ---- the frame ----------------------------------------------------------------

bool OrlGameMgr::StatsOn()
{
    OrlOptions* options = GameOptions();
    return options && options->gameCounters;
}

void OrlGameMgr::Update()
{
    if (!initialized_) {
        if (HvLog* log = HvLog::Get()) {
            *log << "OrlGameMgr::Update() not initialized!\n";
            log->Flush();
        }
    }
    // A mission's end goes on a frame later, once every manager has seen the
    // after-action state (the session's result is logged from it).
    if (endStep_ != 0) {
        // 1 asks for the return to the menu, 2 for leaving the program; OnStateChanged sets it. It
        // is cleared before it is acted on, so a step set while this one is carried out waits for
        // the next frame instead of being wiped.
        const int32_t step = endStep_;
        endStep_ = 0;
        // The after-action page (single player or multiplayer), when the UI
        // has one, keeps the player until he continues or quits from it; so
        // does the replay list that a replay chosen from it returns to.
        HvRootContainer* root = HvUIRoot();
        const bool debriefing = root && (root->IsScreenOpen(HvWString("AFTER_ACTION")) ||
                                         root->IsScreenOpen(HvWString("MPAFTER_ACTION")) ||
                                         root->IsScreenOpen(HvWString("REPLAY")));
        // Leaving the program does not wait for an open page. The return to the menu does, and is
        // then up to the page, as endStep_ is already 0.
        if (step == 2) Stop();
        else if (!debriefing) PostToSelf(HvGameMessage::Create(kMsgReturnToMenu));
    }
    bool stats = StatsOn();
    // The switch can be turned on after start-up; the timers are made then.
    if (stats && profiler_.GetTimerCount() < GetChildCount() + 1) profiler_.Init(GetChildCount() + 1);
    if (stats) profiler_.Start(0);
    for (int32_t i = 1; i <= GetChildCount(); ++i) {
        HvRunnable* child = GetChild(i - 1);
        // Asked anew before each child but held across its Update, so a child that flips the
        // option still gets a matching Start and Stop.
        stats = StatsOn();
        if (stats) profiler_.Start(i);
        child->Update();
        if (stats) {
            profiler_.Stop(i);
            child->lastUpdateTime = profiler_.GetLastMs(i);
        }
    }
    if (StatsOn()) {
        profiler_.Stop(0);
        lastUpdateTime = profiler_.GetLastMs(0);
    }
}

void OrlGameMgr::ReportTimings()
{
    // There is nothing to report before a timed frame, and the test keeps the division below from
    // dividing by zero; in this form it refuses a NaN as well.
    if (!(lastUpdateTime > 0.0)) return;
    for (int32_t i = 0; i < GetChildCount(); ++i) {
        HvRunnable* child = GetChild(i);
        char percent[32];
        // A child that took 4 ms of a 16 ms frame is sent as "25.00%"; the doubled percent sign
        // prints one.
        std::snprintf(percent, sizeof percent, "%.2f%%", child->lastUpdateTime / lastUpdateTime * 100.0);
        HvGameMessage* msg = HvGameMessage::Create(kMsgTimings);
        if (!msg) return;
        msg->AddParam(HvInt::Create(0));
        msg->AddParam(HvInt::Create(i));
        msg->AddParam(HvStr::Create(child->GetName()));
        msg->AddParam(HvStr::Create(percent));
        PostToSelf(msg);
    }
}

// ---- saved games ----------------------------------------------------------------

void OrlGameMgr::Read(std::istream& in)
{
    // The parts read one after another from a single stream, with no marks put between them here,
    // so this list must stay in step with the one in Write. A manager that was there when the game
    // was saved and is missing now would leave its bytes to the next one.
    HvObject* parts[] = {HvClock::Existing(), OrlSimulationMgr::Existing(), OrlAIMgr::Existing(),
                         OrlRulesMgr::Existing(), OrlScriptMgr::Existing(), OrlDisplayMgr::Existing(),
                         OrlEffectsMgr::Existing()};
    for (HvObject* part : parts)
        if (part) part->Read(in);
}

void OrlGameMgr::Write(std::ostream& out) const
{
    // The same order as in Read. An absent manager writes nothing, not even a placeholder.
    const HvObject* parts[] = {HvClock::Existing(), OrlSimulationMgr::Existing(), OrlAIMgr::Existing(),
                               OrlRulesMgr::Existing(), OrlScriptMgr::Existing(), OrlDisplayMgr::Existing(),
                               OrlEffectsMgr::Existing()};
    for (const HvObject* part : parts)
        if (part) part->Write(out);
}

// ---- shutdown ---------------------------------------------------------------------

void OrlGameMgr::Shutdown()
{
    if (IsShutDown()) return;
    if (OrlOptions* options = GameOptions()) {
        // Counts runs round from 0 to 4: 3 becomes 4, and 4 becomes 5 and so 0. It is saved now
        // because the options are reached through the state manager, which DestroyCoreManagers
        // gives up.
        if (++options->runCounter >= 5) options->runCounter = 0;
        options->Save();
    }
    HvManager::Shutdown();
    DestroyGameManagers();
    DestroyCoreManagers();
}

// Undoes CreateGameManagers, and the order is the point: the HUD elements and the installed
// services go first, then the managers, then the sound hooks and the scene interface, which those
// managers may still call while they are being destroyed.
void OrlGameMgr::DestroyGameManagers()
{
    if (!createdGame_) return;
    createdGame_ = false;
    // Before the display and its device, whose states the elements hold.
    HudElements::Destroy();
    GameCombatServices::Uninstall();
    GameSessionRules::Uninstall();
    GameRatingRules::Uninstall();
    GameAIForces::Uninstall();
    GameMissionScript::Uninstall();
    GameScriptWorld::Uninstall();
    GameDisplayQueries::Uninstall();
    OrlDisplayMgr::SetOptionsReader(nullptr);
    DeleteManager(OrlAIMgr::Existing());
    DeleteManager(OrlSimulationMgr::Existing());
    DeleteManager(OrlScriptMgr::Existing());
    DeleteManager(OrlUIMgr::Existing());
    DeleteManager(OrlNetworkMgr::Existing());
    // After the soldiers, which give their sound objects back through it.
    if (IHumanSounds::Installed() == OrlSoundMgr::Existing()) IHumanSounds::Install(nullptr);
    // Cleared only while the sound manager is the one installed; a different receiver put there by
    // someone else stays.
    if (IVehicleSounds::Installed() == OrlSoundMgr::Existing()) IVehicleSounds::Install(nullptr);
    GamePropServices::Uninstall();
    // Lookups must find null and not a pointer to a manager that has been given up.
    for (Entry e : {kAIMgr, kSimulationMgr, kScriptMgr, kUIMgr, kNetworkMgr, kObjectMgr, kSimDataMgr, kGameInfoMgr,
                    kDisplayMgr, kEffectsMgr, kSoundMgr, kUIDataMgr})
        entries_[e] = nullptr;
    // After the managers that call through it; its destruction takes it back.
    delete sceneInterface_;
    sceneInterface_ = nullptr;
}

// The counterpart of CreateCoreManagers, run after the game managers are gone. The message manager
// goes last because the others may still need it while they are taken down.
void OrlGameMgr::DestroyCoreManagers()
{
    if (!createdCore_) return;
    createdCore_ = false;
    delete HvClassUtils::Existing();
    delete OrlConstants::Existing();
    HvFileUtilsImpl::Destroy();
    DeleteManager(OrlDataMgr::Existing());
    DeleteManager(OrlRulesMgr::Existing());
    DeleteManager(OrlStateMgr::Existing());
    DeleteManager(OrlInputMgr::Existing());
    DeleteManager(HvClock::Existing());
    DeleteManager(static_cast<HvGameMessageMgr*>(HvGameMessageMgr::Existing()));
    for (Entry e : {kClassUtils, kConstants, kFileUtils, kDataMgr, kRulesMgr, kStateMgr, kInputMgr, kClock,
                    kMessageMgr})
        entries_[e] = nullptr;
}

// ---- first state and menu transitions ---------------------------------------------

void OrlGameMgr::OpenScreen(const char16_t* name)
{
    HvGameMessage* msg = HvGameMessage::Create(kMsgOpenScreen);
    if (!msg) return;
    msg->AddParam(HvUIStr::Create(u""));
    msg->AddParam(HvUIStr::Create(name));
    msg->AddParam(HvBool::Create(false));
    EnqueueToSelf(msg);
}

namespace {

void PostStateRequest(uint32_t code)
{
    if (HvGameMessage* msg = HvGameMessage::Create(HvGameMgr::kMsgStateRequest)) {
        msg->AddParam(HvULong::Create(code));
        HvGameMgr::PostToSelf(msg);
    }
}

// Finds an organisation file for a mission started without one. It collects the *.toe files beside
// the mission with the start of their text, and lets PickOrganisation choose. On success the
// file's name and kFlagToe are set, which makes SelectInitialState start directly; on failure
// kFlagMission is cleared, and SelectInitialState goes on to its later cases.
void ChooseOrganisation(OrlStateMgr& state)
{
    const HvString mission = state.GetCmdLineMission();
    HvFileData* finder = HvFileData::Get();
    const HvFileName path = finder ? finder->FindFile(mission) : HvFileName("");
    std::vector<OrganisationCandidate> files;
    // Drive and directory together. File names are appended to it without a separator, so a
    // directory part has to end in one. The null tests are needed because a std::string must not
    // be built from a null pointer.
    const std::string folder = std::string(path.GetDrive().CStr() ? path.GetDrive().CStr() : "") +
                               (path.GetDirectory().CStr() ? path.GetDirectory().CStr() : "");
    if (finder && core::PathExists(path.CStr() ? path.CStr() : "")) {
        for (const core::FolderEntry& e : core::ListMatches(folder.empty() ? "." : folder, "*.toe")) {
            if (e.isFolder) continue;
            std::ifstream in(core::ToHostPath(folder + e.name), std::ios::binary);
            std::string text(4096, '\0'); // an owner is named near the top
            in.read(text.data(), std::streamsize(text.size()));
            // Cuts the buffer to the bytes really read: a 900-byte file leaves 900 characters, and
            // one that cannot be opened leaves an empty text but is still a candidate.
            text.resize(size_t(in.gcount()));
            files.push_back({e.name, text});
        }
    }
    const std::string chosen = PickOrganisation(mission.CStr() ? mission.CStr() : "", files);
    if (chosen.empty()) {
        HvLog::Line("OrlGameMgr: the mission ", mission, " cannot start: \"-toe\" names no organisation file and ",
                    "none beside the mission names the local player (Owner=\"0\"); to the menu");
        state.SetFlags(HvGameStateMgr::kFlagMission, false);
        return;
    }
    HvLog::Line("OrlGameMgr: the mission ", mission, " names no organisation file (\"-toe\"); it plays with ",
                chosen.c_str());
    state.SetCmdLineTOE(HvFileName(chosen.c_str()));
    state.SetFlags(HvGameStateMgr::kFlagToe, true);
}

void PostHostInfo(bool joining)
{
    if (const OrlStateMgr* state = OrlStateMgr::Existing()) state->PostLocalGameInfo(joining);
}

} // namespace

// Takes the first case that fits, in this order: mission with organisation, joining client,
// server, client, replay, intro film, main menu. A server started with both a mission and an
// organisation therefore starts directly and does not open the pregame page.
void OrlGameMgr::SelectInitialState()
{
    OrlStateMgr* state = OrlStateMgr::Existing();
    if (!state) {
        GoToMainMenu();
        return;
    }
    // A single-player command-line mission without "-toe" gets the
    // organisation beside it; without one it cannot start, and says why.
    if (state->HasFlags(HvGameStateMgr::kFlagMission) && !state->HasFlags(HvGameStateMgr::kFlagToe) &&
        !state->HasFlags(HvGameStateMgr::kFlagServer) && !state->HasFlags(HvGameStateMgr::kFlagClient))
        ChooseOrganisation(*state);
    if (state->HasFlags(HvGameStateMgr::kFlagMission) && state->HasFlags(HvGameStateMgr::kFlagToe)) {
        PostStateRequest(kStateDirectStart);
        return;
    }
    if (state->HasFlags(kFlagJoinClient)) {
        if (OrlSoundMgr* sound = OrlSoundMgr::Existing()) sound->SetStartSwitch(true);
        HvClock::GetInstance()->Update();
        PostHostInfo(true);
        state->PushState();
        uint32_t code = state->GetCurrentState();
        // Each call replaces one level of the current code: level 2 becomes 2, which ReturnToMenu
        // later takes for a multiplayer game, level 3 becomes 3 and level 1 becomes 22. The
        // server's case below differs only in level 1, which is 16.
        code = SetStateLevel1(SetStateLevel3(SetStateLevel2(code, 2), 3), 22);
        PostStateRequest(code);
        OpenScreen(u"CLIENT_JOIN");
        return;
    }
    if (state->HasFlags(HvGameStateMgr::kFlagServer)) {
        HvClock::GetInstance()->Update();
        PostHostInfo(false);
        state->PushState();
        uint32_t code = state->GetCurrentState();
        code = SetStateLevel1(SetStateLevel3(SetStateLevel2(code, 2), 3), 16);
        PostStateRequest(code);
        OpenScreen(u"MULTI_PREGAME");
        return;
    }
    if (state->HasFlags(HvGameStateMgr::kFlagClient)) {
        HvClock::GetInstance()->Update();
        PostToSelf(HvGameMessage::Create(kMsgStartBrowsing));
        if (HvGameInfoMgr* info = HvGameInfoMgr::Existing()) {
            info->SetDirectOnly(true);
            info->SelectHostByText(state->GetConnectHost());
        }
        OpenScreen(u"CONNECTING");
        return;
    }
    if (state->HasFlags(HvGameStateMgr::kFlagReplay)) {
        StartCommandLineReplay(*state);
        return;
    }
    OrlOptions* options = state->GetOptions();
    if (options && options->introMovie) {
        OpenScreen(u"INTRO_MOVIE");
        return;
    }
    GoToMainMenu();
}

// Decision: "replay FILE" plays the journal as the REPLAYS page's Play does
// (through the loading screen into play, its end back on that page), not by
// starting the playback over the start-up videos: that drew no mission and
// ended on a debriefing without the squad. The state manager has taken the
// file's name; it is read from the current replay folder, as before.
void OrlGameMgr::StartCommandLineReplay(OrlStateMgr& state)
{
    state.SetFlags(HvGameStateMgr::kFlagReplay, false);
    SPServices& services = SPServices::Get();
    const std::string file = SPLists::FilePart(state.GetJournalInputName().CStr());
    // Only a journal of exactly this version is played; for another one the log says so and the
    // player ends in the main menu.
    if (services.ReadJournalVersion(file) != SPServices::kJournalVersion) {
        HvLog::Line("OrlGameMgr: the replay ", file.c_str(), " cannot be played (not a journal of this version)");
        GoToMainMenu();
        return;
    }
    OrlScreenServices& screens = OrlScreenServices::Get();
    // The file, the play mode and the pushed state have to be set before the request, which may be
    // acted on as soon as it is posted.
    services.SetReplayFile(file);
    screens.SetPlayMode(6);
    state.PushState();
    PostStateRequest(SPCommon::SinglePlayerState(state.GetCurrentState(), 0x04));
}

void OrlGameMgr::GoToMainMenu()
{
    // The base class's part comes first. The close request goes out before MAIN is opened; the
    // other way round it could close the page just asked for.
    HvGameMgr::GoToMainMenu();
    if (OrlStateMgr* state = OrlStateMgr::Existing()) state->BroadcastState(1, true, false, false, false);
    PostToServerGroup(HvGameMessage::Create(kMsgCloseScreens), 1);
    OpenScreen(u"MAIN");
}

void OrlGameMgr::GoToMultiplayerSetup()
{
    PostStateRequest(kStateMultiplayerSetup);
    PostToSelf(HvGameMessage::Create(kMsgGameCleared));
    PostToSelf(HvGameMessage::Create(kMsgStartBrowsing));
    if (OrlStateMgr* state = OrlStateMgr::Existing()) state->BroadcastState(1, true, true, true, false);
    PostToServerGroup(HvGameMessage::Create(kMsgCloseScreens), 1);
    OpenScreen(u"MULTI_SETUP");
}

// A level 2 of 2 or 3 marks a multiplayer game and leads back to its set-up page; anything else, a
// missing state manager included, leads to the main menu.
void OrlGameMgr::ReturnToMenu()
{
    OrlStateMgr* state = OrlStateMgr::Existing();
    if (state && state->IsLevel2_2or3()) GoToMultiplayerSetup();
    else GoToMainMenu();
}

// Passes the message on to group 3 before acting on it, so the others are told before this side
// leaves. Reset comes last, after the menu has been asked for.
void OrlGameMgr::OnReturnToMenu(HvGameMessage*)
{
    PostToServerGroup(HvGameMessage::Create(kMsgReturnToMenu), 3);
    ReturnToMenu();
    Reset(false);
}

// Ends the loop through Stop. A hosting failure sets the exit code only while that is still 0, so
// a non-zero result of a finished command-line mission is not overwritten. RunGame reads the code
// after the loop.
void OrlGameMgr::OnQuit(HvGameMessage*)
{
    // A host that could not open its port ends with kExitCannotHost.
    if (const HvNetworkMgr* net = HvNetworkMgr::Existing(); net && net->GetHostingFailure() && exitCode_ == 0) {
        exitCode_ = kExitCannotHost;
        HvLog::Line("OrlGameMgr: the game could not host, exit code ", exitCode_);
    }
    Stop();
}

// Gives the simulation the explosion kinds and blast records that the data manager holds; without
// either manager nothing happens. DestroyCoreManagers gives up the data manager only after the
// simulation manager has gone, and that order has to stay for any table the simulation goes on
// using.
void OrlGameMgr::HandBlastDataToSimulation()
{
    OrlDataMgr* data = OrlDataMgr::Existing();
    OrlSimulationMgr* sim = OrlSimulationMgr::Existing();
    if (!data || !sim) return;
    sim->SetExplosionKinds(data->GetExplosionKinds(), data->GetExplosionKindCount());
    sim->SetBlastRecords(data->GetThroughWallRecords(), &data->GetPresetRecord0());
}

void OrlGameMgr::OnReplicationSwitch(HvGameMessage* message)
{
    OrlStateMgr* state = OrlStateMgr::Existing();
    OrlOptions* options = GameOptions();
    HvNetworkMgr* net = HvNetworkMgr::Existing();
    HvGameRulesMgr* rules = HvGameRulesMgr::Existing();
    if (!message || message->GetParamCount() < 1 || !message->GetParam(0)->AsBool()) return;
    // The load is over: what it could not find, beyond the lines naming each
    // file once, is counted in one line a kind.
    HvLogOnce::WriteSummaries();
    // Written whether or not a replay is recorded, so it stands before the tests that may leave.
    if (state) state->WriteOwedCheckpoint();
    // recordingMission_ allows one recording a mission, even if this message comes again. The next
    // test adds that only the server side records, and not while a journal is already being
    // recorded or played.
    if (!state || !options || !options->recordGame || !state->IsLevel3_6() || recordingMission_) return;
    if (!rules || !rules->IsServer() || state->HasFlags(HvGameStateMgr::kFlagReplay) || !net || net->IsRecording() ||
        net->IsPlaying())
        return;
    const HvString mission = state->GetCmdLineMission();
    const HvString name = ReplayJournalName(mission.CStr(), int64_t(std::time(nullptr)));
    HvFileName journal;
    journal.SetPath(name);
    state->SetJournalOutputName(journal);
    // Set before the message is posted, and it stays set if the recording does not begin, so no
    // second try is made during this mission. The line below is logged only if recording has
    // really begun.
    recordingMission_ = true;
    PostToSelf(HvGameMessage::Create(HvGameStateMgr::kMsgBeginRecording));
    if (net->IsRecording()) HvLog::Line("OrlGameMgr: recording the mission's replay into ", name);
}

void OrlGameMgr::OnStateChanged(HvGameMessage* message)
{
    HvGameMgr::OnStateChanged(message);
    ApplyEffectsOptions();
    OrlStateMgr* state = OrlStateMgr::Existing();
    if (!message || message->GetParamCount() < 2 || !state) return;
    // Leaving the mission closes its replay journal.
    if (recordingMission_ && HvGameStateMgr::Level3(message->GetParamU32(0)) != 6) {
        // Level 3 is 6 during a mission, so another value in the new state means it has been left.
        // The flag is cleared even when the network manager is not recording, which lets the next
        // mission record again.
        recordingMission_ = false;
        HvNetworkMgr* net = HvNetworkMgr::Existing();
        if (net && net->IsRecording()) {
            PostToSelf(HvGameMessage::Create(HvGameStateMgr::kMsgRecordingEnds));
            HvLog::Line("OrlGameMgr: the mission's replay is written: ", state->GetJournalOutputName());
        }
    }
    const MissionEndStep step = StepAtMissionEnd(message->GetParamU32(0), message->GetParamU32(1),
                                                 state->ExitsAtMissionEnd(), state->ExitsAtMissionEnd());
    if (step == MissionEndStep::kNone) {
        // Left the after-action state before the next frame (a mission started,
        // the menu entered): the pending return to the menu would pull that
        // later state back to the menu. A pending exit stays: the command
        // line's mission has ended.
        if (endStep_ == 1 && HvGameStateMgr::Level3(message->GetParamU32(0)) != 7) endStep_ = 0;
        return;
    }
    // Without a rules manager or a set result, zeros and an empty text are reported, and the exit
    // code below is worked out from there being no result.
    const OrlRulesMgr* rules = OrlRulesMgr::Existing();
    const bool set = rules && rules->IsResultSet();
    HvLog::Line(MissionEndLine(set, set ? rules->GetResultCode() : 0, set ? rules->GetResultDetail() : 0,
                               set ? rules->GetResultText().CStr() : ""));
    if (step == MissionEndStep::kExit) {
        exitCode_ = MissionExitCode(set, set ? rules->GetResultCode() : 0);
        HvLog::Line("OrlGameMgr: the command line's mission has ended, exit code ", exitCode_);
        // Update calls Stop on the next frame, and RunGame then returns the exit code set above.
        endStep_ = 2;
        return;
    }
    // Update then posts the return to the menu, unless an after-action page or the replay list is
    // open.
    endStep_ = 1;
}
