// ISimMissionScript: the mission load's hand-over of the mission's script to
// the script manager, which lives above the simulation, and the events of the
// hostages' following the script waits for. The game installs it
// (Install); without one (tools, the simulation's own tests) the load skips
// the step and the mission runs without a script.
#pragma once

#include <cstdint>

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
    // A hostage or captive (its human's game-object id) began following its
    // rescuer, stopped following, or stepped into a rescue zone.
    virtual void OnFollowStarted(int32_t /*humanId*/) {}
    virtual void OnFollowEnded(int32_t /*humanId*/) {}
    virtual void OnRescueZoneReached(int32_t /*humanId*/) {}

    static ISimMissionScript* Installed() { return installed_; }
    static void Install(ISimMissionScript* script) { installed_ = script; }

private:
    static inline ISimMissionScript* installed_ = nullptr;
};
