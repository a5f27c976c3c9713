#include "game/GameMissionScript.h"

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
    if (ISimMissionScript::Installed() == &Instance()) ISimMissionScript::Install(nullptr);
}

bool GameMissionScript::LoadCompiledScript(const char* compiled)
{
    OrlScriptMgr* script = OrlScriptMgr::Existing();
    if (!script) return false;
    script->Reset();
    return compiled && script->LoadCompiledScript(compiled);
}

void GameMissionScript::ClearScript()
{
    if (OrlScriptMgr* script = OrlScriptMgr::Existing()) script->Reset();
}

void GameMissionScript::StartScript()
{
    if (OrlScriptMgr* script = OrlScriptMgr::Existing()) script->Start();
}
