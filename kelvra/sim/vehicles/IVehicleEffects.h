// IVehicleEffects: what a vehicle asks of the effects manager, which lies
// above the simulation: one-off effects at a point, the tagged effects of a
// model node ("[hl]" headlights, "[eb]" the burning engine block, "[d0]" the
// wreck), dust at wheels and tracks, the muzzle flash and its light, and the
// light level at the vehicle. Model nodes are the indices of the vehicle's own
// VehicleModel; its drawn node is the node's `drawn` (SimVehicle::model). The
// drawn model itself (scene node, animations, texture scrolling, visibility,
// saved state) is the vehicle's own (SimVehicleDisplay.cpp).
//
// The effects layer installs its implementation (Install). With none
// installed no effect is shown, no dust handle is made (CreateDust answers
// null) and the light level keeps its value.
#pragma once

#include <cstdint>

#include "foundation/HvQuaternion.h"
#include "foundation/HvVector3.h"

class HvRoom;
class OrlSimController;

class IVehicleEffects {
public:
    virtual ~IVehicleEffects() = default;

    // An effect of the effects table's type index at point, pointing along
    // direction, in the room of roomId, at scale.
    virtual void StartEffect(int32_t /*type*/, const HvVector3& /*point*/, const HvVector3& /*direction*/,
                             int32_t /*roomId*/, float /*scale*/)
    {
    }
    // Starts the effects the model node carries under the tag, in the room.
    virtual void StartNodeEffects(OrlSimController* /*owner*/, int32_t /*node*/, const char* /*tag*/,
                                  int32_t /*roomId*/)
    {
    }
    // Stops the effect of a light node (a shot-out headlight).
    virtual void StopLightEffect(OrlSimController* /*owner*/, int32_t /*node*/) {}
    // A light of kind 0 at point in the room with the manager's four values
    // (20.0, 20.0, 0.1, 25.0 for a muzzle flash) and its time value.
    virtual void CreateLight(const HvVector3& /*point*/, int32_t /*roomId*/, const float (&/*values*/)[4],
                             float /*time*/)
    {
    }

    // ---- dust (effect type 20) at a wheel or track node: centre and length
    // in the node's frame; levels are the vehicle's two dust values, which
    // the effect writes. Null when none is made.
    virtual void* CreateDust(OrlSimController* /*owner*/, int32_t /*node*/, const HvVector3& /*centre*/,
                             float /*length*/, float* /*levels*/)
    {
        return nullptr;
    }
    // On with the two values, or off (the values 0, 0).
    virtual void SwitchDust(void* /*dust*/, bool /*on*/, float /*a*/, float /*b*/) {}
    virtual void MoveDust(void* /*dust*/, const HvVector3& /*point*/) {}
    virtual void ReleaseDust(void* /*dust*/) {}

    // ---- the firing weapon's muzzle flash on its effect node (the gun's
    // flash at its catalogue scale, at the point's position and rotation).
    virtual void StartMuzzleFlash(OrlSimController* /*owner*/, int32_t /*node*/, float /*scale*/,
                                  const HvVector3& /*position*/, const HvQuaternion& /*rotation*/)
    {
    }
    virtual void StopMuzzleFlash(OrlSimController* /*owner*/, int32_t /*node*/) {}

    // The light level (0 to 1) at point for the vehicle's model, the model's
    // own light nodes left out; flashNode is the firing weapon's effect node
    // (-1 none); kind is 2; state is the vehicle's word that the query reads
    // and writes between calls. Answers the level to keep.
    virtual float QueryLight(OrlSimController* /*owner*/, bool /*visible*/, bool /*firing*/, int32_t /*flashNode*/,
                             const HvVector3& /*point*/, int32_t /*kind*/, bool /*refresh*/, uint32_t* /*state*/,
                             float level)
    {
        return level;
    }

    // The vehicle's shadow for this frame: thrown down the vehicle's axis
    // from position (the box centre, world) with its rotation, length x
    // width, onto the render room's triangles.
    virtual void DrawVehicleShadow(OrlSimController* /*owner*/, const HvVector3& /*position*/,
                                   const HvQuaternion& /*rotation*/, float /*length*/, float /*width*/,
                                   HvRoom* /*room*/)
    {
    }

    // The installed implementation, or null; Install(nullptr) takes it back.
    static IVehicleEffects* Installed() { return installed_; }
    static void Install(IVehicleEffects* effects) { installed_ = effects; }

private:
    static inline IVehicleEffects* installed_ = nullptr;
};
