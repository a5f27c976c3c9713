#include "game/GameCombatServices.h"

#include "ai/OrlAIMgr.h"
#include "ai/controllers/AISoldierController.h"
#include "ai/manager/AINames.h"
#include "framework/HvGameStateMgr.h"
#include "multiplayer/OrlGameInfo.h"
#include "multiplayer/OrlNetworkMgr.h"
#include "multiplayer/OrlRulesMgr.h"
#include "multiplayer/OrlStateMgr.h"
#include "sim/OrlSimController.h"
#include "sim/OrlSimulationMgr.h"
#include "sim/awareness/AwarenessMgr.h"

namespace {

GameCombatServices& Instance()
{
    static GameCombatServices services;
    return services;
}

AwarenessMgr* Awareness()
{
    OrlSimulationMgr* sim = OrlSimulationMgr::Existing();
    return sim ? sim->GetAwareness() : nullptr;
}

bool PlayerControlled(OrlSimController* object)
{
    return object && object->IsPlayerControlled();
}

bool AlertObserver(OrlSimController* human)
{
    // The fire team's flag is not kept by the AI's fire teams yet: a soldier
    // is alert only when his fire team is missing.
    OrlAIMgr* ai = OrlAIMgr::Existing();
    AISoldierController* soldier = ai && human ? ai->GetSoldierControllerOfHuman(human->GetSimHuman()) : nullptr;
    return soldier && !soldier->team;
}

} // namespace

void GameCombatServices::Install()
{
    ISimCombatServices::Install(&Instance());
    AwarenessMgr::Hooks hooks;
    hooks.playerControlled = PlayerControlled;
    hooks.alertObserver = AlertObserver;
    AwarenessMgr::SetHooks(hooks);
}

void GameCombatServices::Uninstall()
{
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

int32_t GameCombatServices::GetCompanyOfPlayer(int8_t player)
{
    OrlRulesMgr* rules = OrlRulesMgr::Existing();
    return rules ? rules->FindPlayerCompany(player, 1) : -1;
}

bool GameCombatServices::GetPlayerName(int8_t player, HvWString& name)
{
    OrlNetworkMgr* net = OrlNetworkMgr::Existing();
    if (!net || !net->IsPlayerKnown(player)) return false;
    name = net->GetPlayerInfo(player).name;
    return true;
}

bool GameCombatServices::IsDedicatedServer()
{
    OrlStateMgr* states = OrlStateMgr::Existing();
    const OrlGameInfo* info = states ? states->GetGameInfo() : nullptr;
    return info && info->dedicatedServer != 0 && states->HasFlags(HvGameStateMgr::kFlagServer);
}

bool GameCombatServices::GetBehaviourName(int32_t humanId, HvString& name)
{
    OrlAIMgr* ai = OrlAIMgr::Existing();
    if (!ai) return false;
    AISoldierController* soldier = humanId >= 0 ? ai->GetSoldierController(uint32_t(humanId)) : nullptr;
    const int32_t type = soldier ? soldier->CurrentType() : AISoldierController::kNoBehaviour;
    name = type < 0 || type >= kAIBehaviorTypeCount ? HvString("* empty *") : HvString(AIGetBehaviourTypeName(type));
    return true;
}
