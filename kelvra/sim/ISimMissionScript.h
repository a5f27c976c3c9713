// ISimMissionScript: the mission load's hand-over of the mission's script to
// the script manager, which lives above the simulation. The game installs it
// (Install); without one (tools, the simulation's own tests) the load skips
// the step and the mission runs without a script.
#pragma once

class ISimMissionScript {
public:
    virtual ~ISimMissionScript() = default;

    // Loads the mission's compiled script (its text form); false when the
    // script manager refuses it (nothing loaded).
    virtual bool LoadCompiledScript(const char* compiled) = 0;
    // Leaves the script manager without a script.
    virtual void ClearScript() = 0;
    // Starts the loaded script, or the empty one.
    virtual void StartScript() = 0;

    static ISimMissionScript* Installed() { return installed_; }
    static void Install(ISimMissionScript* script) { installed_ = script; }

private:
    static inline ISimMissionScript* installed_ = nullptr;
};
