/*
 * Takes a breakable pane from intact to shattered to removed. InitFromMessage keeps the
 * penetration values that Reset puts back; Destroy swaps in the shattered ones, starts the effect
 * and raises shatterActive. Run then polls the effect under the pane's objectId and posts the
 * removal message once it has ended. A pane stays destroyed after its effect is over, so the two
 * flags are separate: the stream tail holds only shatterActive, and TakeTail picks the penetration
 * values from destroyed.
 */
#include "sim/props/SimGlass.h"

#include <istream>
#include <ostream>
#include <string>

#include "foundation/HvStreamIO.h"
#include "framework/HvGameMessage.h"
#include "framework/HvTypedValue.h"
#include "framework/IOrlSoundMgr.h"
#include "scene/nodes/HvNode.h"
#include "sim/props/ISimPropServices.h"
#include "sim/props/SimGunKit.h"
#include "world/HvSimRoom.h"

HvObject* SimGlass::Create() { return new SimGlass(); }

SimGlass::SimGlass(const HvString& objectName) : SimDynamic(objectName)
{
    penetrationResistance = 10.0f;
    penetrationLoss = 0.05f;
}

void SimGlass::InitFromMessage(HvGameMessage* message)
{
    SimDynamic::InitFromMessage(message);
    if (!current_) return;
    if (placed && placementNode) placementNode->SetUserFlag(1);
    // Copied after the base call, which may have replaced the constructor's values; copied
    // earlier, Reset would bring back the wrong pair.
    intactResistance = penetrationResistance;
    intactLoss = penetrationLoss;
    LinkToPortals();
}

void SimGlass::Reset()
{
    SimDynamic::Reset();
    if (!placed) return;
    penetrationResistance = intactResistance;
    penetrationLoss = intactLoss;
}

void SimGlass::ApplyHitResult(uint32_t hitWord, uint8_t flags, const HvVector3& a, const HvVector3& b,
                              const HvVector3& c)
{
    // An intact pane takes hits like its base class. Once destroyed, only a bullet matters, and it
    // just adds a hole to the effect.
    if (!destroyed) {
        SimDynamic::ApplyHitResult(hitWord, flags, a, b, c);
        return;
    }
    if (flags & kHitBullet)
        if (ISimPropServices* services = ISimPropServices::Installed())
            services->AddShatterHole(objectId, a, c, kHoleSize);
}

void SimGlass::Destroy(uint8_t flags, const HvVector3& point, const HvVector3&, const HvVector3& third)
{
    // A repeated call would restart the effect and overwrite breakSize and spray.
    if (destroyed) return;
    ISimPropServices* services = ISimPropServices::Installed();
    if (services) services->OnGlassBroken(this);
    destroyed = true;
    penetrationResistance = kShatteredResistance;
    penetrationLoss = kShatteredLoss;
    ClearVoxelLinks();
    if (services) services->RemoveModelEffects(model_);
    // Break size from a blast's class and how far from the pane it went off;
    // a spray for a bullet or a thrown projectile's impact.
    breakSize = spray = 0.0f;
    if (flags & kHitBlast) {
        const float d2 = (WorldCentre() - point).LengthSquared();
        // Distances are compared squared: a medium blast 8 units away gives 64, within 100, so
        // size 1.0; at 12 units, 144 gives 0.5.
        if (flags & kHitLargeBlast) breakSize = d2 <= 400.0f ? 2.0f : 1.0f;
        else if (flags & kHitMediumBlast) breakSize = d2 <= 100.0f ? 1.0f : 0.5f;
        else breakSize = d2 <= 25.0f ? 1.0f : 0.5f;
    } else if (flags & kHitBullet) {
        spray = 0.1f;
    } else if (flags & kHitProjectile) {
        spray = 0.2f;
    }
    if (services)
        services->CreateShatterEffect(model_, objectId, room ? int32_t(room->id) : -1, breakSize, point, spray, third);
    // Decided: the pane's break size (0 for a bullet, 0.5 to 2 for a blast)
    // chooses the small, medium or large breaking glass.
    if (IOrlSoundMgr* sound = IOrlSoundMgr::Existing())
        sound->PlayGlassBreak(WorldCentre(), room ? int32_t(room->id) : 0xFFFF, breakSize);
    shatterActive = true;
    if (model_) model_->SetGeometryStateValue(1);
}

void SimGlass::Run()
{
    if (shatterActive) {
        ISimPropServices* services = ISimPropServices::Installed();
        // Without services the effect counts as ended, so the pane can't wait forever for its
        // removal.
        if (!services || !services->IsShatterRunning(objectId)) {
            shatterActive = false;
            collisionKind = movementMode = kShapeNone;
            PostIdMessage(kMsgRemoveDestroyed);
        }
    }
    SimDynamic::Run();
}

void SimGlass::WriteTail(std::ostream& out) const { WriteLE(out, uint8_t(shatterActive)); }

bool SimGlass::ReadTailByte(std::istream& in) { return ReadLE(in, readShatter_); }

void SimGlass::TakeTail()
{
    shatterActive = readShatter_ != 0;
    if (destroyed) {
        penetrationResistance = kShatteredResistance;
        penetrationLoss = kShatteredLoss;
    }
}
