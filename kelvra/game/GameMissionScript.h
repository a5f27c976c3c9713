// GameMissionScript: the script manager's answer to the mission load's
// hand-over of the mission's script (ISimMissionScript): the compiled script
// is decoded and loaded, a mission without one leaves the manager reset, and
// the manager starts. The game manager installs it with its game managers and
// takes it back before it destroys them.
//
// The script's world (IOrlScriptWorld: the objects, fire teams and zones the
// script asks about) is not installed by the game yet, so a loaded script's
// Update does nothing in the game.
#pragma once

#include "sim/ISimMissionScript.h"

class GameMissionScript : public ISimMissionScript {
public:
    static void Install();
    static void Uninstall();

    bool LoadCompiledScript(const char* compiled) override;
    void ClearScript() override;
    void StartScript() override;
};
