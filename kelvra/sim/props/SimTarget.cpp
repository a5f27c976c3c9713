/*
 * Runs a target that a message raises and a hit knocks down, time after time. BulletHit and
 * BlastHit lower the hit points and post a hit result; ApplyHitResult acts on such a result by
 * lowering the target, leaving the mark and playing the sound. The raised flag gates the cycle: a
 * lowered target takes no hits, and a raised one ignores further raise requests.
 */
#include "sim/props/SimTarget.h"

#include <istream>
#include <ostream>

#include "data/ExplosionData.h"
#include "foundation/HvStreamIO.h"
#include "framework/HvGameMessage.h"
#include "framework/HvTypedValue.h"
#include "sim/HvGameObjectMessageHandler.h"
#include "sim/HvGameObjectMgr.h"
#include "sim/props/ISimPropServices.h"
#include "sim/props/PropTables.h"
#include "world/HvSimRoom.h"

namespace {

HvVector3 TurnBack(const HvQuaternion& q, const HvVector3& v)
{
    HvVector3 out;
    // The conjugate undoes the rotation only when q has unit length.
    HvQuaternion(-q.x, -q.y, -q.z, q.w).RotateVector(out, v);
    return out;
}

} // namespace

HvObject* SimTarget::Create() { return new SimTarget(); }

SimTarget::SimTarget(const HvString& objectName) : SimDynamic(objectName) {}

void SimTarget::SetHitPointsForCategory()
{
    // A bullet takes 1.0, so a single one is enough to knock the target down.
    hitPoints = 1.0f;
    destroyCategory = PropTables::kIndestructible;
}

void SimTarget::Reset()
{
    SimDynamic::Reset();
    raised = false;
}

// ---------------------------------------------------------------- messages

void SimTarget::HandleGameMessage(HvGameMessage* message)
{
    if (message && message->GetId() == kMsgRaise) {
        OnRaiseRequest();
        return;
    }
    SimDynamic::HandleGameMessage(message);
}

int32_t SimTarget::RegisterHandlers()
{
    SimDynamic::RegisterHandlers();
    if (HvGameObjectMgr* objects = HvGameObjectMgr::Existing())
        objects->RegisterGameObjectMessageHandler(
            kMsgRaise, objectId, new HvGameObjectMessageHandler<SimTarget>(this, &SimTarget::HandleGameMessage), true);
    return 0;
}

void SimTarget::UnregisterHandlers()
{
    if (HvGameObjectMgr* objects = HvGameObjectMgr::Existing())
        objects->UnregisterGameObjectMessageHandler(kMsgRaise, objectId);
    SimDynamic::UnregisterHandlers();
}

void SimTarget::OnRaiseRequest()
{
    if (!raised) Raise();
}

void SimTarget::Raise()
{
    if (raised) return;
    // Set before the animation starts; a repeated request then returns early and does not restart
    // the movement or the sounds.
    raised = true;
    reverse = false;
    SetAnimating(true, true);
    for (const PropSound& s : destroySounds) PlaySound(s);
}

void SimTarget::KnockDown()
{
    if (ISimPropServices* services = ISimPropServices::Installed()) services->RemoveModelEffects(model_);
    // The lowering is the raising animation played backwards, so Raise has to clear this again.
    reverse = true;
    SetAnimating(true, true);
    raised = false;
    // The hit has used the points up; restoring them makes the next raised target fall to one
    // bullet again.
    hitPoints = 1.0f;
}

// ---------------------------------------------------------------- hits

void SimTarget::PostHitResult(uint32_t hitWord, uint8_t flags, const HvVector3& a, const HvVector3& b,
                              const HvVector3& c)
{
    HvGameMessage* m = HvGameMessage::Create(kMsgHitResult);
    if (!m) return;
    m->AddParam(HvLong::Create(objectId));
    m->AddParam(HvULong::Create(hitWord));
    m->AddParam(HvUChar::Create(flags));
    m->AddParam(HvFloat3::Create(a));
    m->AddParam(HvFloat3::Create(b));
    m->AddParam(HvFloat3::Create(c));
    Post(m, 1, true);
}

void SimTarget::BulletHit(OrlSimController*, uint16_t, uint32_t hitWord, float, const HvVector3& hitPoint,
                          const HvVector3& surface, const HvVector3&, const HvVector3& shotDirection, float& power)
{
    if (!raised) return; // a lowered target lets the bullet by
    // Tells the caller, through the reference, that the shot has no power left after this target.
    power = 0.0f;
    hitPoints -= 1.0f;
    // With 1.0 point the first bullet leaves 0, which is not above 0, so the result carries
    // kHitDestroyed. Another bullet before the knock-down goes below 0 and is flagged too; the
    // raised test in ApplyHitResult keeps that from lowering the target twice.
    const uint8_t flags = hitPoints > 0.0f ? kHitBullet : uint8_t(kHitBullet | kHitDestroyed);
    // C: the eighth argument (what the shot handler passes there is the
    // shot's direction) in the frame of the part hit; the collision parts
    // hang in the target's model frame, as the prop's do.
    PostHitResult(hitWord, flags, hitPoint, surface, TurnBack(WorldRotation(), shotDirection));
}

void SimTarget::BlastHit(OrlSimController*, const ExplosionData* explosion, uint32_t hitWord, bool direct, bool,
                         bool, bool, float, const HvVector3& centre, const HvVector3& towardsCentre, bool)
{
    if (!raised || !explosion || explosion->isStunOnly) return;
    uint8_t flags = direct ? uint8_t(kHitBlast | kHitThrough) : kHitBlast;
    // The bounds themselves belong to the smaller class: a radius of 12 is large, 10 is medium,
    // and 5 gets neither flag.
    if (explosion->blastRadius > 10.0f) flags |= kHitLargeBlast;
    else if (explosion->blastRadius > 5.0f) flags |= kHitMediumBlast;
    // Distance and strength do not count: a blast that gets this far always knocks the target
    // down.
    hitPoints = 0.0f;
    PostHitResult(hitWord, uint8_t(flags | kHitDestroyed), centre, towardsCentre, towardsCentre);
}

void SimTarget::ApplyHitResult(uint32_t hitWord, uint8_t flags, const HvVector3& a, const HvVector3& b,
                               const HvVector3&)
{
    if ((flags & kHitDestroyed) && raised) {
        KnockDown();
        if (ISimPropServices* services = ISimPropServices::Installed()) services->OnObjectDestroyed(objectId);
    }
    // Blast results end here; the impact mark and the hit sound belong to bullets.
    if (!(flags & kHitBullet)) return;
    const uint32_t part = DecodeHitPart(hitWord);
    // The part number comes out of the hit word, so it is checked against the model list before
    // use.
    if (movementMode == kShapePolygon && int32_t(part) < polygonModels.Count()) {
        const uint16_t roomId = room ? room->id : 0;
        const uint16_t code = uint16_t((uint32_t(DecodeHitMaterial(hitWord)) << 8) | roomId);
        if (HvGameMessage* m = ImpactMark(int32_t(part), a, b, code)) Post(m, 0, false);
    }
    if (hasHitSound) PlaySound(hitSound);
}

// ---------------------------------------------------------------- stream

void SimTarget::WriteTail(std::ostream& out) const { WriteLE(out, uint8_t(raised)); }

// The flag goes into readRaised_, so reading alone does not change whether the target stands.
bool SimTarget::ReadTail(std::istream& in) { return bool(ReadLE(in, readRaised_)); }
