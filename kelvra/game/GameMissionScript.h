// GameMissionScript: the script manager's answer to the mission load's
// hand-over of the mission's script (ISimMissionScript): the compiled script
// is decoded and loaded, a mission without one leaves the manager reset, and
// the manager starts. The game manager installs it with its game managers and
// takes it back before it destroys them.
//
// The script's world (IOrlScriptWorld: the objects, fire teams and zones the
// script asks about) is GameScriptWorld, installed beside it.
#pragma once

#include "sim/ISimMissionScript.h"

class GameMissionScript : public ISimMissionScript {
public:
    static void Install();
    static void Uninstall();

    bool LoadCompiledScript(const char* compiled) override;
    void ClearScript() override;
    void StartScript() override;
    // The script's trigger types 26, 27 and 28.
    void OnFollowStarted(int32_t humanId) override;
    void OnFollowEnded(int32_t humanId) override;
    void OnRescueZoneReached(int32_t humanId) override;
};
