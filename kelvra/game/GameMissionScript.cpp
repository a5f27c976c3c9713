/*
 * Forwards the simulation's mission script calls to the script manager. The manager is looked up
 * at each call, so without one a load answers false and the other calls do nothing. Loading and
 * starting are separate steps, and loading alone does not run the start blocks.
 */
#include "game/GameMissionScript.h"

#include "framework/HvGameRulesMgr.h"
#include "script/OrlScriptMgr.h"

namespace {

GameMissionScript& Instance()
{
    static GameMissionScript script;
    return script;
}

} // namespace

void GameMissionScript::Install() { ISimMissionScript::Install(&Instance()); }

void GameMissionScript::Uninstall()
{
    // Clears the slot only while it still holds this instance, so a different installed answerer
    // is left in place.
    if (ISimMissionScript::Installed() == &Instance()) ISimMissionScript::Install(nullptr);
}

bool GameMissionScript::LoadCompiledScript(const char* compiled)
{
    OrlScriptMgr* script = OrlScriptMgr::Existing();
    if (!script) return false;
    // The reset precedes the null check, so a null script still drops the previous one before the
    // call answers false.
    script->Reset();
    return compiled && script->LoadCompiledScript(compiled);
}

void GameMissionScript::ClearScript()
{
    if (OrlScriptMgr* script = OrlScriptMgr::Existing()) script->Reset();
}

// Only the machine that runs the simulation runs the script's start blocks
// (their spawns and orders): a client sees what they did through replication.
void GameMissionScript::StartScript()
{
    const HvGameRulesMgr* rules = HvGameRulesMgr::Existing();
    if (!rules || !rules->IsLocalPlayerOfGroup(1)) return;
    if (OrlScriptMgr* script = OrlScriptMgr::Existing()) script->Start();
}

void GameMissionScript::OnFollowStarted(int32_t humanId)
{
    if (OrlScriptMgr* script = OrlScriptMgr::Existing()) script->OnObjectEvent26(humanId);
}

void GameMissionScript::OnFollowEnded(int32_t humanId)
{
    if (OrlScriptMgr* script = OrlScriptMgr::Existing()) script->OnObjectEvent27(humanId);
}

void GameMissionScript::OnRescueZoneReached(int32_t humanId)
{
    if (OrlScriptMgr* script = OrlScriptMgr::Existing()) script->OnObjectEvent28(humanId);
}
