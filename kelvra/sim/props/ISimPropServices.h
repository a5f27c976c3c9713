// ISimPropServices: what the map's props (dynamic props, doors, glass) ask of
// the managers above the simulation that have no other interface here: the
// display manager's animation length and animation time of a model, the
// effects manager's animation files and shattering effects, the sound
// manager's kept (looping) source, the script manager's door and destruction
// notices and the awareness manager's broken-pane notice. One-shot prop
// sounds go through IHumanSounds::PlayAtAfter.
//
// With none installed: a model has no animation (length 0, so a started
// animation ends on the next tick), no animation file loads, no shattering
// effect runs (a shattered pane is removed on its next tick), no model is
// registered with the effects and no effect state is saved, no looping
// source is made, no light projection is found and no notice is given.
#pragma once

#include <cstdint>
#include <iosfwd>

#include "foundation/HvString.h"
#include "foundation/HvVector3.h"

class HvNode;
class OrlSimController;

class ISimPropServices {
public:
    virtual ~ISimPropServices() = default;

    // ---- display: the length (seconds) of the model's animation; shows it
    // at time t.
    virtual float GetAnimationLength(HvNode* /*model*/) { return 0.0f; }
    virtual void ShowAnimationAt(HvNode* /*model*/, float /*t*/) {}
    // ---- effects
    // Loads the animation file onto the model; false when it cannot.
    virtual bool LoadAnimationFile(HvNode* /*model*/, const HvString& /*name*/) { return false; }
    // The index of the effect-type name in the effects table, or -1.
    virtual int32_t FindEffectType(const HvString& /*name*/) { return -1; }
    // Drops the effects attached under the model.
    virtual void RemoveModelEffects(HvNode* /*model*/) {}
    // Registers the model (its effect-carrying parts) with the effects of
    // the room, and drops what the manager holds for the model and,
    // recursively, its children.
    virtual void RegisterModel(HvNode* /*model*/, int32_t /*roomId*/) {}
    virtual void ReleaseModel(HvNode* /*model*/) {}
    // A destroyed prop's look: the model's render part for the room with the
    // marker ("[d]").
    virtual void ShowMarkedPart(HvNode* /*model*/, int32_t /*roomId*/, const char* /*marker*/) {}
    // The model's effect state in a save stream. Without a manager nothing
    // is written or read; false when the stream does not hold it.
    virtual void WriteEffectState(HvNode* /*model*/, std::ostream& /*out*/) {}
    virtual bool ReadEffectState(HvNode* /*model*/, std::istream& /*in*/) { return true; }
    // Takes the model's bullet holes and scorches off (a reset prop).
    virtual void ClearEffectMarks(HvNode* /*model*/) {}
    // The pane's shattering effect: made, asked whether it still runs, and
    // given a further bullet hole.
    virtual void CreateShatterEffect(HvNode* /*model*/, int32_t /*objectId*/, int32_t /*roomId*/, float /*size*/,
                                     const HvVector3& /*point*/, float /*spray*/, const HvVector3& /*direction*/)
    {
    }
    virtual bool IsShatterRunning(int32_t /*objectId*/) { return false; }
    virtual void AddShatterHole(int32_t /*objectId*/, const HvVector3& /*point*/, const HvVector3& /*direction*/,
                                float /*size*/)
    {
    }
    // The light projection the effects manager attached to the node: its
    // spread (the beam's full width) and range; false when it has none.
    virtual bool GetLightProjection(HvNode* /*node*/, float& /*spread*/, float& /*range*/) { return false; }
    // ---- sound: a kept source for looping sounds (null when none is made),
    // played (loops -1 endless), stopped, moved and given back.
    virtual void* CreateKeptSource() { return nullptr; }
    virtual void PlayKeptSource(void* /*source*/, const char* /*wave*/, const HvVector3& /*point*/,
                                int32_t /*roomId*/, int32_t /*loops*/, float /*delay*/)
    {
    }
    virtual void StopKeptSource(void* /*source*/) {}
    virtual void MoveKeptSource(void* /*source*/, const HvVector3& /*point*/) {}
    virtual void ReleaseKeptSource(void* /*source*/) {}
    // ---- scripts
    virtual void OnDoorOpened(int32_t /*objectId*/) {}
    virtual void OnDoorClosed(int32_t /*objectId*/) {}
    virtual void OnObjectDestroyed(int32_t /*objectId*/) {}
    // ---- awareness
    virtual void OnGlassBroken(OrlSimController* /*pane*/) {}

    // The installed implementation, or null; Install(nullptr) takes it back.
    static ISimPropServices* Installed() { return installed_; }
    static void Install(ISimPropServices* services) { installed_ = services; }

private:
    static inline ISimPropServices* installed_ = nullptr;
};
