/*
 * Routes the simulation's combat notices and questions to whichever manager can deal with them.
 * Managers are looked up at the moment of the call; where one is missing, a notice is dropped and
 * a question gets a plain fallback such as -1 or false. Install hands out one shared object for
 * the interface and two free functions as awareness hooks, and Uninstall withdraws both. Nothing
 * is remembered between calls.
 */
#include "game/GameCombatServices.h"

#include "ai/OrlAIMgr.h"
#include "ai/controllers/AIFireTeamController.h"
#include "ai/controllers/AISoldierController.h"
#include "ai/manager/AINames.h"
#include "effects/OrlEffectsMgr.h"
#include "framework/HvGameStateMgr.h"
#include "game/GameSessionRules.h"
#include "multiplayer/OrlGameInfo.h"
#include "multiplayer/OrlNetworkMgr.h"
#include "multiplayer/OrlRulesMgr.h"
#include "multiplayer/OrlStateMgr.h"
#include "script/OrlScriptMgr.h"
#include "sim/OrlSimController.h"
#include "sim/OrlSimulationMgr.h"
#include "sim/awareness/AwarenessMgr.h"

namespace {

GameCombatServices& Instance()
{
    // Built on first use and kept at one address, which Uninstall relies on when it compares
    // pointers.
    static GameCombatServices services;
    return services;
}

AwarenessMgr* Awareness()
{
    OrlSimulationMgr* sim = OrlSimulationMgr::Existing();
    // Null covers a missing simulation as well as a missing awareness manager, so callers test a
    // single pointer.
    return sim ? sim->GetAwareness() : nullptr;
}

bool PlayerControlled(OrlSimController* object)
{
    return object && object->IsPlayerControlled();
}

bool AlertObserver(OrlSimController* human)
{
    // The fire team's flag is the one force creation stores as the team's
    // `autonomous`: a player's commandable team has it clear.
    OrlAIMgr* ai = OrlAIMgr::Existing();
    AISoldierController* soldier = ai && human ? ai->GetSoldierControllerOfHuman(human->GetSimHuman()) : nullptr;
    // No controller answers false, while a controller without a team answers true; the team is
    // tested for null before its flag is read.
    return soldier && (!soldier->team || !soldier->team->IsAutonomous());
}

} // namespace

void GameCombatServices::Install()
{
    ISimCombatServices::Install(&Instance());
    // Starts from default hooks, not those in force, so nothing set earlier is carried over.
    AwarenessMgr::Hooks hooks;
    hooks.playerControlled = PlayerControlled;
    hooks.alertObserver = AlertObserver;
    AwarenessMgr::SetHooks(hooks);
}

void GameCombatServices::Uninstall()
{
    // Cleared only while this object is still the installed one, so a later replacement survives.
    if (ISimCombatServices::Installed() == &Instance()) ISimCombatServices::Install(nullptr);
    AwarenessMgr::SetHooks(AwarenessMgr::Hooks{});
}

void GameCombatServices::AddShotContact(OrlSimController* human, OrlSimController* shooter, const HvVector3& origin)
{
    if (AwarenessMgr* a = Awareness()) a->AddMarkedEventContact(human, shooter, origin);
}

void GameCombatServices::AddFireEvent(const HvString& name, OrlSimController* shooter)
{
    if (AwarenessMgr* a = Awareness()) a->EmitSound(name, shooter);
}

void GameCombatServices::UpdateContact(OrlSimController* human, OrlSimController* source, const HvVector3& position,
                                       int32_t value)
{
    if (AwarenessMgr* a = Awareness()) a->AddEventContact(human, source, position, value != 0);
}

namespace {
// Finds the controller by object id, where AlertObserver goes by the sim human. Null for a null
// object, a non-human or a missing AI manager.
AISoldierController* SoldierOf(OrlSimController* human)
{
    OrlAIMgr* ai = OrlAIMgr::Existing();
    return ai && human && human->IsHuman() ? ai->GetSoldierController(uint32_t(human->GetObjectId())) : nullptr;
}
} // namespace

void GameCombatServices::OnThrowDone(OrlSimController* human)
{
    if (AISoldierController* soldier = SoldierOf(human)) soldier->OnPlacedCharge();
}

void GameCombatServices::OnTriggerPulled(OrlSimController* human)
{
    AISoldierController* soldier = SoldierOf(human);
    // The cast yields null for a null team and for one of another type, so one test covers every
    // case without a fire team.
    if (auto* team = soldier ? dynamic_cast<AIFireTeamController*>(soldier->team) : nullptr)
        team->OnMemberFired(soldier);
}

int32_t GameCombatServices::GetCompanyOfPlayer(int8_t player)
{
    OrlRulesMgr* rules = OrlRulesMgr::Existing();
    return rules ? rules->FindPlayerCompany(player, 1) : -1;
}

void GameCombatServices::OnExplosivePlaced(const HvVector3& position)
{
    // The array lives only for the duration of the call below.
    const float p[3] = {position.x, position.y, position.z};
    if (OrlScriptMgr* script = OrlScriptMgr::Existing()) script->OnPositionReport(p);
}

void GameCombatServices::OnObjectUsed(int32_t objectId)
{
    if (OrlScriptMgr* script = OrlScriptMgr::Existing()) script->OnManipulatableObjectEvent(objectId);
}

bool GameCombatServices::GetShooterPlatoonValue(int32_t objectId, int32_t& value)
{
    OrlRulesMgr* rules = OrlRulesMgr::Existing();
    // Without a rules manager `value` is left as it was, so read it only after true.
    return rules && rules->GetObjectTeam(objectId, value);
}

bool GameCombatServices::GetPlayerName(int8_t player, HvWString& name)
{
    OrlNetworkMgr* net = OrlNetworkMgr::Existing();
    // The player must be known before his record is fetched; on false `name` is untouched.
    if (!net || !net->IsPlayerKnown(player)) return false;
    name = net->GetPlayerInfo(player).name;
    return true;
}

void GameCombatServices::AddTracer(const HvVector3& start, const HvVector3& end, float width, const float colour[4],
                                   float speed)
{
    if (OrlEffectsMgr* effects = OrlEffectsMgr::Existing()) effects->AddTracer(start, end, width, colour, speed);
}

bool GameCombatServices::IsDedicatedServer()
{
    return GameSessionRules::Instance().IsDedicatedServer();
}

bool GameCombatServices::GetBehaviourName(int32_t humanId, HvString& name)
{
    OrlAIMgr* ai = OrlAIMgr::Existing();
    // False means only that there is no AI manager; a human without a controller still gets a name
    // and true.
    if (!ai) return false;
    // The sign is tested before the cast, since -1 would turn into id 4294967295.
    AISoldierController* soldier = humanId >= 0 ? ai->GetSoldierController(uint32_t(humanId)) : nullptr;
    const int32_t type = soldier ? soldier->CurrentType() : AISoldierController::kNoBehaviour;
    // The range test keeps the look-up to types 0 up to kAIBehaviorTypeCount - 1.
    name = type < 0 || type >= kAIBehaviorTypeCount ? HvString("* empty *") : HvString(AIGetBehaviourTypeName(type));
    return true;
}
