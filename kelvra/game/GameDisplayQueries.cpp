/*
 * Answers the display's questions by asking the state, rules and simulation managers afresh on
 * each call. The small look-up helpers return null when a manager is missing, and the methods then
 * give a fallback or leave the caller's value alone. The simulation is served too: its mini-map
 * reads through a set of hooks, and its human motion code reaches the HUD through the progress
 * view. Install sets up all three links and Uninstall takes them down.
 */
#include "game/GameDisplayQueries.h"

#include <algorithm>
#include <bit>

#include "data/ActorFile.h"
#include "display/IOrlHudObjects.h"
#include "display/OrlDisplayMgr.h"
#include "foundation/HvWString.h"
#include "framework/IOrlSimulationMgr.h"
#include "multiplayer/OrlGameDirectories.h"
#include "multiplayer/OrlGameInfo.h"
#include "multiplayer/OrlOptions.h"
#include "multiplayer/OrlRulesMgr.h"
#include "multiplayer/OrlStateMgr.h"
#include "sim/OrlSimController.h"
#include "sim/OrlSimulationMgr.h"
#include "sim/SimMiniMap.h"
#include "sim/human/ISimHuman.h"
#include "sim/human/SimHuman.h"
#include "ui/hud/HudElements.h"
#include "ui/hud/HudMiniMap.h"

namespace {

OrlStateMgr* State() { return OrlStateMgr::Existing(); }
OrlRulesMgr* Rules() { return OrlRulesMgr::Existing(); }
OrlSimulationMgr* Sim() { return OrlSimulationMgr::Existing(); }

const OrlOptions* Options()
{
    // Options are reached through the state manager, so null means that either of the two is
    // missing.
    OrlStateMgr* state = State();
    return state ? state->GetOptions() : nullptr;
}

// The local player's controller: the session's subject.
IOrlSimController* LocalController()
{
    OrlSimulationMgr* sim = Sim();
    return sim ? sim->GetSubjectInterface() : nullptr;
}

std::u16string WideOf(const HvWString* text)
{
    // Both the text and its buffer may be null; a string must not be constructed from a null
    // pointer, so either case gives an empty one.
    const char16_t* buffer = text ? text->GetBuffer() : nullptr;
    return buffer ? std::u16string(buffer) : std::u16string();
}

bool IsDead(IOrlSimController& object)
{
    // An object without an OrlSimController behind it counts as alive.
    OrlSimController* own = object.GetOrlSimController();
    return own && own->IsDestroyed();
}

// The name a human's character type goes by: its actor record's name (the
// frame compares it with "Refugee").
HvString CharacterTypeOf(ISimHuman& human)
{
    const ActorFile* actor = human.GetActorRecord();
    return actor ? actor->actorName : HvString();
}

// Clamps before narrowing: 300 becomes 255 and -5 becomes 0, where a bare cast would turn 300 into
// 44.
uint8_t Byte(int32_t value) { return uint8_t(std::clamp(value, 0, 255)); }

// The mini-map's view of what lies above the simulation: the human the
// camera follows, the HUD map's rectangle and the screen's size in pixels.
OrlSimController* MiniMapPlayer()
{
    OrlSimulationMgr* sim = Sim();
    return sim ? sim->GetCurrentPlayerHuman() : nullptr;
}

void MiniMapRectangle(float& top, float& left, float& right, float& bottom)
{
    HudElements* hud = HudElements::Game();
    // Until the HUD and its map exist the small rectangle stands in, so all four outputs are
    // written on every call.
    const HudMapRect r = hud && hud->GetMiniMap() ? hud->GetMiniMap()->GetRect() : HudMiniMap::kSmall;
    top = r.top, left = r.left, right = r.right, bottom = r.bottom;
}

void MiniMapScreenSize(uint16_t& width, uint16_t& height)
{
    // Without options both sizes keep what the caller put in them.
    if (const OrlOptions* options = Options()) width = options->width, height = options->height;
}

// The plan on the map follows the player's "UseDefaultPlan" setting (the
// campaign's copy in a campaign): the one plan setting the player has.
bool MiniMapPlanShown()
{
    OrlRulesMgr* rules = Rules();
    return rules && rules->GetEffectiveUseDefaultPlan() != 0;
}

// A plan point's script id names a mission objective: its value is the
// objective's state (1 completed), its text the objective's title.
int32_t MiniMapScriptValue(int32_t scriptId)
{
    OrlRulesMgr* rules = Rules();
    return rules ? rules->GetObjectiveState(scriptId) : 0;
}

HvWString MiniMapScriptText(int32_t scriptId)
{
    OrlRulesMgr* rules = Rules();
    // -1 marks "no title", whether from the missing manager or the look-up. It is tested while
    // still signed, before the cast makes it a huge text id.
    const int32_t id = rules ? rules->GetObjectiveTitleIdById(scriptId) : -1;
    return id == -1 ? HvWString(u"") : OrlRulesMgr::Text(static_cast<uint32_t>(id));
}

} // namespace

GameDisplayQueries& GameDisplayQueries::Instance()
{
    static GameDisplayQueries queries;
    return queries;
}

void GameDisplayQueries::Install()
{
    IOrlDisplayQueries::Install(&Instance());
    GameProgressView::Install();
    // Begins with the hooks already in force, so fields not assigned below keep their present
    // values.
    SimMiniMap::Hooks hooks = SimMiniMap::GetHooks();
    hooks.playerHuman = MiniMapPlayer;
    hooks.mapRectangle = MiniMapRectangle;
    hooks.screenSize = MiniMapScreenSize;
    hooks.planShownOnMap = MiniMapPlanShown;
    hooks.scriptValue = MiniMapScriptValue;
    hooks.scriptText = MiniMapScriptText;
    SimMiniMap::SetHooks(hooks);
}

void GameDisplayQueries::Uninstall()
{
    // The display link is dropped only if it is still ours; GameProgressView::Uninstall makes the
    // same test for its own link.
    if (IOrlDisplayQueries::Installed() == &Instance()) IOrlDisplayQueries::Install(nullptr);
    GameProgressView::Uninstall();
    // The whole set returns to its defaults here, not just the six hooks that Install fills.
    SimMiniMap::SetHooks(SimMiniMap::Hooks{});
}

GameProgressView& GameProgressView::Instance()
{
    static GameProgressView view;
    return view;
}

void GameProgressView::Install() { HumanMotion::SetProgressView(&Instance()); }

void GameProgressView::Uninstall()
{
    if (HumanMotion::GetProgressView() == &Instance()) HumanMotion::SetProgressView(nullptr);
}

// Sends the progress to the HUD and returns the item id, which SetViewVisible takes to show or
// hide the item. With the display manager or the HUD objects missing, nothing is sent and the
// result is 0.
int32_t GameProgressView::ShowProgressView(float progress, int32_t kind)
{
    OrlDisplayMgr* display = OrlDisplayMgr::Existing();
    IOrlHudObjects* hud = IOrlHudObjects::Existing();
    if (!display || !hud) return 0;
    // The command carries raw 32-bit words, so the float travels as its bit pattern: 1.0f goes as
    // 0x3F800000, not as 1. A numeric cast would lose the fraction.
    display->HudItemCommand(std::bit_cast<uint32_t>(progress), uint32_t(kind));
    // Read after the command has been issued, so the id reflects the HUD's state once the command
    // was given.
    return int32_t(hud->GetItemId());
}

void GameProgressView::SetViewVisible(bool visible, int32_t id)
{
    if (OrlDisplayMgr* display = OrlDisplayMgr::Existing()) display->SetHudItemShown(visible, uint32_t(id));
}

// Appends to `out` without clearing it, so a caller wanting a fresh list must pass an empty one.
// Hidden and dead humans are included, marked by their flags.
void GameDisplayQueries::CollectHumans(HvArray<Human>& out)
{
    OrlSimulationMgr* sim = Sim();
    if (!sim) return;
    IOrlSimController* tail = sim->GetListTail();
    // The tail ends the walk and is not itself visited; a null link ends it too.
    for (IOrlSimController* c = sim->GetListHead(); c && c != tail; c = c->GetNextObject()) {
        if (!c->IsHuman()) continue;
        ISimHuman* human = c->GetSimHuman();
        if (!human) continue;
        // A new record each round, so a name or position that is missing keeps its default and
        // does not inherit the previous human's.
        Human h;
        if (const HvString* name = c->GetName()) h.name = *name;
        if (const HvString* file = c->GetFileName()) h.fileName = *file;
        if (const HvVector3* p = c->GetWorldPosition()) h.position = *p;
        h.dead = IsDead(*c);
        // Interface operation 21: in the world, that is not hidden.
        h.hidden = !c->IsInWorld();
        h.team = c->GetIndex();
        h.characterType = CharacterTypeOf(*human);
        if (const HvVector3* head = human->GetHeadPoint()) h.headPoint = *head;
        h.playerName = WideOf(human->GetDisplayName());
        const int32_t i = out.Count();
        // Growing by one makes the old count the new slot: with 4 entries the size becomes 5 and
        // out[4] is filled. If growing fails, the walk stops and the humans already added stay.
        if (!out.SetSize(i + 1)) return;
        out[i] = h;
    }
}

bool GameDisplayQueries::HasLocalPlayerController() { return LocalController() != nullptr; }

int32_t GameDisplayQueries::GetLocalTeamIndex()
{
    IOrlSimController* local = LocalController();
    return local ? local->GetIndex() : -1;
}

// Describes the object the local player is looking at. On false `out` has not been touched.
bool GameDisplayQueries::GetReticleTarget(Target& out)
{
    OrlSimulationMgr* sim = Sim();
    IOrlSimController* local = LocalController();
    if (!sim || !local) return false;
    bool sameSide = false;
    float distance = 0.0f;
    IOrlSimController* target = sim->GetLookTarget(local, sameSide, distance);
    if (!target) return false;
    // Cleared only once a target is certain, so fields not filled below hold defaults, not values
    // from an earlier query.
    out = Target{};
    out.localTeam = sameSide;
    out.distance = distance;
    out.dead = IsDead(*target);
    if (const HvString* name = target->GetName()) out.name = *name;
    // Objects that are not human skip this block and keep the default `human`, player name and
    // character type.
    if (ISimHuman* human = target->IsHuman() ? target->GetSimHuman() : nullptr) {
        out.human = true;
        out.playerName = WideOf(human->GetDisplayName());
        out.characterType = CharacterTypeOf(*human);
    }
    return true;
}

bool GameDisplayQueries::GetSightHit(SightHit& out)
{
    OrlSimulationMgr* sim = Sim();
    IOrlSimController* local = LocalController();
    if (!sim || !local) return false;
    out = SightHit{};
    // The outcome is not tested: true says only that a simulation and a local controller exist,
    // and what was hit must be read from the fields.
    sim->GetLookSurface(local, out.flags, out.distance, out.material, out.textureName);
    return true;
}

bool GameDisplayQueries::ReticleCondition()
{
    OrlSimulationMgr* sim = Sim();
    return sim && sim->IsFirstPersonView();
}

int32_t GameDisplayQueries::GetOptionsNameLevel()
{
    const OrlOptions* options = Options();
    return options ? options->iffType : 0;
}

void GameDisplayQueries::GetPlayerNameColour(uint8_t rgb[3])
{
    const OrlOptions* options = Options();
    // Without options the caller's colour stands, so it should be set beforehand.
    if (!options) return;
    for (int i = 0; i < 3; ++i) rgb[i] = Byte(options->reticleIFFColor[i]);
}

bool GameDisplayQueries::IsMultiplayer()
{
    OrlStateMgr* state = State();
    return state && state->IsLevel2_2or3();
}

int32_t GameDisplayQueries::GetServerNameLevelLimit()
{
    OrlStateMgr* state = State();
    const OrlGameInfo* info = state ? state->GetGameInfo() : nullptr;
    // The fallback here is 2, unlike the 0 that GetOptionsNameLevel gives without options.
    return info ? info->iff : 2;
}

bool GameDisplayQueries::LocalPlayerQualifies()
{
    OrlRulesMgr* rules = Rules();
    IOrlSimController* local = LocalController();
    ISimHuman* human = local ? local->GetSimHuman() : nullptr;
    // True when the rules manager has a fire team at the human's own company, platoon and team. A
    // local controller that has no human fails before the look-up.
    return rules && human && rules->GetFireTeam(human->GetCompanyIndex(), human->GetPlatoon(), human->GetFireTeam());
}

void GameDisplayQueries::GetLocalFireTeamRecords(FireTeamRecord out[3])
{
    OrlRulesMgr* rules = Rules();
    // All three slots are reset first, even without a rules manager, so no stale record survives.
    for (int32_t i = 0; i < 3; ++i) {
        out[i] = FireTeamRecord{};
        if (!rules) continue;
        const OrlRulesMgr::FireTeamEntry e = rules->GetFireTeamEntry(i);
        out[i].valid = e.valid != 0;
        // The indices are copied whether or not the entry is valid, and a negative one would
        // become a huge unsigned number; check `valid` before using them.
        out[i].indices[0] = uint32_t(e.company);
        out[i].indices[1] = uint32_t(e.platoon);
        out[i].indices[2] = uint32_t(e.team);
    }
}

uint64_t GameDisplayQueries::GetPlayerMask(uint32_t index, uint8_t relation)
{
    OrlRulesMgr* rules = Rules();
    // The index is narrowed to eight bits and must lie in 0 to 255; 256 would ask about index 0.
    return rules ? rules->GetPlayerMask(uint8_t(index), relation) : 0;
}

int32_t GameDisplayQueries::GetViewTargetId(float range)
{
    OrlSimulationMgr* sim = Sim();
    IOrlSimController* local = LocalController();
    // No simulation, no local controller and nothing aimed at within the look-up all end as null,
    // hence -1.
    IOrlSimController* target = sim && local ? sim->GetAimedObject(local, range) : nullptr;
    return target ? target->GetObjectId() : -1;
}

HvString GameDisplayQueries::GetScriptFolder()
{
    OrlStateMgr* state = State();
    // The script folder is asked of the concrete directories type, so the cast must succeed; a
    // null or different directories object takes the fallback below.
    const auto* folders = state ? dynamic_cast<const OrlGameDirectories*>(state->GetDirectories()) : nullptr;
    return folders ? folders->GetScriptSaveFolder() : HvString("");
}
