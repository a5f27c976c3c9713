// IHumanEffects: what a soldier asks of the effects manager, which lies above
// the simulation: the light level at the soldier, the simple shadow under it
// and the release of the extra parts of a model. The effects layer installs
// its implementation (Install); with none installed the light level keeps its
// value, no shadow is drawn and a model's extra parts stay.
#pragma once

#include <cstdint>
#include <iosfwd>

#include "foundation/HvVector3.h"

class HvGeometryNode;
class HvNodeInterface;
class HvSceneNode;
class HvSimRoom;
class HvSimShape;

class IHumanEffects {
public:
    virtual ~IHumanEffects() = default;

    // The light level (0 to 1) at point for the soldier's shape and its
    // held-item model; kind is 2 for a soldier; state is the soldier's byte
    // that the query reads and writes between calls.
    virtual float QueryLight(HvSimShape* shape, HvNodeInterface* handModel, bool visible, bool firing,
                             HvSimRoom* room, const HvVector3& point, int32_t kind, bool refresh,
                             uint8_t* state) = 0;
    virtual void DrawSimpleShadow(HvSceneNode* node, const HvVector3& floorPoint, const HvVector3& floorNormal,
                                  const HvVector3& leftFoot, const HvVector3& rightFoot) = 0;
    // Releases every part of the model past its first.
    virtual void ReleaseExtraParts(HvNodeInterface* model) = 0;
    // Detaches the effect the soldier carries from its node and removes it;
    // the handle is released.
    virtual void RemoveAttachedEffect(HvSceneNode* /*node*/, void* /*effect*/) {}
    // The stream of the effect nodes bound to a mesh of the soldier's model
    // (the soldier's stream form carries one per detail level). Without
    // effects nothing is bound to a mesh, so nothing is written or read.
    virtual void WriteMeshEffects(HvGeometryNode* /*mesh*/, std::ostream& /*out*/) {}
    virtual void ReadMeshEffects(HvGeometryNode* /*mesh*/, std::istream& /*in*/) {}

    // The firearm's effects. muzzleEffect is the soldier's muzzle-effect
    // handle (SimHuman::muzzleEffect: the HvNode the held weapon hangs under;
    // null without one). Stop flag 0 is the weapon leaving the hand, 1 the
    // trigger let go. The muzzle point
    // and the rear (back-blast) point with its direction: false without.
    virtual bool GetMuzzlePoint(void* /*muzzleEffect*/, HvVector3& /*point*/) { return false; }
    virtual bool GetRearPoint(void* /*muzzleEffect*/, HvVector3& /*point*/, HvVector3& /*direction*/) { return false; }
    // A flash of count bursts, interval seconds apart, scaled by scale.
    virtual void StartMuzzleFlash(void* /*muzzleEffect*/, float /*scale*/, uint32_t /*count*/, float /*interval*/,
                                  const HvVector3& /*point*/) {}
    virtual void StopMuzzleEffect(void* /*muzzleEffect*/, int32_t /*stopFlag*/) {}
    // A one-off effect of the effects manager's type at point.
    virtual void StartEffect(int32_t /*type*/, const HvVector3& /*point*/) {}
    // The head effect at point, turned to the soldier's orientation.
    virtual void EmitHeadEffect(const HvVector3& /*point*/, const HvVector3& /*orientation*/) {}
    // The soldier's light: an effect of the named type attached to node,
    // pointing along direction, with the effects manager's eight further
    // values; switched on and off; released. Null when none is made.
    virtual void* CreateLight(HvSceneNode* /*node*/, const char* /*type*/, const HvVector3& /*direction*/,
                              const float (&/*values*/)[8]) { return nullptr; }
    virtual void SwitchLight(void* /*light*/, bool /*on*/) {}
    virtual void ReleaseLight(void* /*light*/) {}

    // The installed implementation, or null; Install(nullptr) takes it back.
    static IHumanEffects* Installed() { return installed_; }
    static void Install(IHumanEffects* effects) { installed_ = effects; }

private:
    static inline IHumanEffects* installed_ = nullptr;
};
