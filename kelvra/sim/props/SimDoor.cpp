/*
 * Turns open, lock, bullet and blast events into a motion that runs the prop's animation forwards
 * or backwards, and keeps the state record in step between the owner and the other peers. A breach
 * or a blast posts an open request; HandleGameMessage passes it to OnOpenRequest, which sets
 * direction and clocks. Run then advances the motion, holds it while a human is in the swing and
 * takes its end. Changes are found by comparing the current record with the previous one, so the
 * copy that closes Run must stay its last step.
 */
#include "sim/props/SimDoor.h"

#include <istream>
#include <ostream>
#include <string>

#include "data/ExplosionData.h"
#include "data/GunFile.h"
#include "data/OrlDataMgr.h"
#include "foundation/HvStreamIO.h"
#include "framework/HvGameMessage.h"
#include "framework/HvTypedValue.h"
#include "scene/nodes/HvNode.h"
#include "sim/HvGameObjectMessageHandler.h"
#include "sim/HvGameObjectMgr.h"
#include "sim/human/SimHuman.h"
#include "sim/props/ISimPropServices.h"
#include "sim/props/SimGlass.h"
#include "sim/props/SimGunKit.h"
#include "world/HvPartitionGroup.h"
#include "world/HvQueryMarks.h"
#include "world/HvSimPortal.h"

HvObject* SimDoor::Create() { return new SimDoor(); }

SimDoor::SimDoor(const HvString& objectName) : SimDynamic(objectName) {}

void SimDoor::InitFromMessage(HvGameMessage* message)
{
    SimDynamic::InitFromMessage(message);
    // A first creation message that the base refuses leaves no state record, and then there is no
    // placement to flag or portal to look for.
    if (!current_) return;
    automatic = std::string(name.CStr()).find("<adoor>") != std::string::npos;
    if (placed && placementNode) placementNode->SetUserFlag(1);
    // LinkToPortals measures from the centre of the prop's box, which the base call has just
    // built, so it cannot move above that call.
    LinkToPortals();
}

void SimDoor::Reset()
{
    SimDynamic::Reset();
    if (placed) open = false;
}

// ---------------------------------------------------------------- hits

void SimDoor::BulletHit(OrlSimController* shooter, uint16_t gunId, uint32_t hitWord, float distance,
                        const HvVector3& hitPoint, const HvVector3& surface, const HvVector3& x,
                        const HvVector3& shotDirection, float& power)
{
    // current_ is tested first because IsDoorLocked reads the record through it. The spent power
    // goes back to the caller through the reference.
    if (!current_ || IsDoorLocked()) {
        power = 0.0f;
        return;
    }
    SimDynamic::BulletHit(shooter, gunId, hitWord, distance, hitPoint, surface, x, shotDirection, power);
    // The range is exclusive: 2.9 can breach, 3.0 cannot, and a NaN distance fails the negated
    // test as well.
    if (destroyed || State().IsAnimating() || open || !(distance < kBreachRange)) return;
    OrlDataMgr* data = OrlDataMgr::Existing();
    const GunFile* gun = data ? data->GetGun(int64_t(int16_t(gunId))) : nullptr;
    if (gun && gun->projectileCount > 1) SendOpenRequest(shooter ? shooter->GetObjectId() : -1, true, true);
}

void SimDoor::BlastHit(OrlSimController* shooter, const ExplosionData* explosion, uint32_t hitWord, bool direct,
                       bool directional, bool inFront, bool inZone, float distance, const HvVector3& centre,
                       const HvVector3& towardsCentre, bool firstPoint)
{
    if (!current_ || !explosion || explosion->isStunOnly || IsDoorLocked()) return;
    SimDynamic::BlastHit(shooter, explosion, hitWord, direct, directional, inFront, inZone, distance, centre,
                         towardsCentre, firstPoint);
    // The door names itself as requester, which makes OnOpenRequest set selfRequested on whoever
    // receives the message; Run uses that on peers that do not own the door.
    if (!destroyed && !State().IsAnimating() && !open) SendOpenRequest(objectId, true, true);
}

void SimDoor::SendOpenRequest(int32_t requester, bool openIt, bool flush)
{
    HvGameMessage* m = HvGameMessage::Create(kMsgOpenRequest);
    if (!m) return;
    m->AddParam(HvLong::Create(objectId));
    m->AddParam(HvLong::Create(requester));
    m->AddParam(HvBool::Create(openIt));
    gun::Send(m, 1, true, flush);
}

// ---------------------------------------------------------------- requests

void SimDoor::OnOpenRequest(int32_t requester, bool openIt)
{
    if (destroyed || !current_) return;
    if (requester == objectId) selfRequested = true;
    // The lock goes before the early return below, so a request that changes nothing in the motion
    // still unlocks the door.
    State().flags &= uint8_t(~SimDoorState::kLocked);
    if (State().IsAnimating()) {
        // A request along the running motion leaves it alone; against it the
        // door turns back from where it stands.
        if (reverse == !openIt) return;
        reverse = !openIt;
        const float now = Now();
        // e is the time already played. With a length of 2.0 and e at 0.5, startTime becomes now -
        // 1.5, and running backwards shows 2.0 - 1.5 = 0.5: the same frame, so the leaf does not
        // jump.
        const float e = now - pausedTime - startTime;
        pausedTime = 0.0f;
        blockedTime = 0.0f;
        startTime = now - (animationLength - e);
        lastShownTime = startTime;
        return;
    }
    // The direction has to be set before SetAnimating, because OnAnimatingChanged picks the sounds
    // by it.
    reverse = !openIt;
    SetAnimating(true, true);
}

void SimDoor::OnLockRequest(bool locked)
{
    if (destroyed || !current_) return;
    if (locked) State().flags |= SimDoorState::kLocked;
    else State().flags &= uint8_t(~SimDoorState::kLocked);
}

void SimDoor::HandleGameMessage(HvGameMessage* message)
{
    if (!message) return;
    switch (message->GetId()) {
    case kMsgOpenRequest:
        if (message->GetParamCount() >= 3 && message->GetParam(1) && message->GetParam(2))
            OnOpenRequest(message->GetParam(1)->AsLong(), message->GetParam(2)->AsBool());
        return;
    case kMsgLockRequest:
        if (message->GetParamCount() >= 3 && message->GetParam(2)) OnLockRequest(message->GetParam(2)->AsBool());
        return;
    default: SimDynamic::HandleGameMessage(message);
    }
}

int32_t SimDoor::RegisterHandlers()
{
    SimDynamic::RegisterHandlers();
    if (HvGameObjectMgr* objects = HvGameObjectMgr::Existing())
        for (uint16_t id : {kMsgOpenRequest, kMsgLockRequest})
            objects->RegisterGameObjectMessageHandler(
                id, objectId, new HvGameObjectMessageHandler<SimDoor>(this, &SimDoor::HandleGameMessage), true);
    return 0;
}

void SimDoor::UnregisterHandlers()
{
    SimDynamic::UnregisterHandlers();
    if (HvGameObjectMgr* objects = HvGameObjectMgr::Existing())
        for (uint16_t id : {kMsgOpenRequest, kMsgLockRequest}) objects->UnregisterGameObjectMessageHandler(id, objectId);
}

// ---------------------------------------------------------------- motion

bool SimDoor::IsObstructed()
{
    HvAdvanceQueryMarks();
    const uint32_t mark = HvQueryMarks()[1];
    for (HvVoxelControllerLink* link = voxelLinks.First(); link; link = voxelLinks.Next(link)) {
        if (!link->voxel) continue;
        const HvVoxelLinkList& others = link->voxel->links;
        for (HvVoxelControllerLink* o = others.First(); o; o = others.Next(o)) {
            HvSimController* c = o->controller;
            if (!c || c == this || c->queryMark == mark) continue;
            // A controller can be linked into several of the door's voxels. Marking it here lets
            // each one be examined once per query, whatever its kind.
            c->queryMark = mark;
            auto* human = dynamic_cast<SimHuman*>(c);
            if (!human || human->collisionKind == kShapeNone) continue;
            HvVector3 to = human->previousState.position;
            const HvVector3 from = *human->GetPosition();
            // The sweep covers the stretch between the human's previous and present positions, not
            // just the point where it stands now.
            if (human->SweepTest(*this, to, from, false)) return true;
        }
    }
    return false;
}

void SimDoor::OnAnimatingChanged(bool on, bool playSounds)
{
    // previous_ still holds the record from before this change, since SetAnimating touches only
    // current_. That is what separates a fresh start from a repeated one.
    const bool wasMoving = previous_ && previous_->IsAnimating();
    if (on) {
        if (wasMoving) return; // the operating sound keeps running while the door moves
        StartOperatingLoop();
        if (playSounds && !reverse)
            for (const PropSound& s : startSounds) {
                if (pendingStart) pendingSounds.push_back(&s);
                else PlaySound(s);
            }
        return;
    }
    StopOperatingLoop();
    if (wasMoving && playSounds && reverse)
        for (const PropSound& s : stopSounds) {
            if (pendingStart) pendingSounds.push_back(&s);
            else PlaySound(s);
        }
}

void SimDoor::Run()
{
    if (!current_) return;
    if (pendingStart) PlayPendingSounds();
    const bool owner = IsLocallyOwned();
    if (State().IsAnimating()) {
        const float now = Now();
        const float dt = gun::FrameTime();
        // The pause is worked back from the owner's held frame. With now 10, startTime 6 and
        // heldTime 1.5 it is 2.5, so the time shown is 7.5, which lies 1.5 into the motion.
        if (!owner && (State().flags & SimDoorState::kHeld)) pausedTime = now - startTime - State().heldTime;
        SetAnimationTime(now - pausedTime);
        // A motion that has just ended is not held: its end is taken below
        // (held, it would keep its held bit and never report the end).
        if (State().IsAnimating() && IsObstructed()) {
            // The pose was advanced before the test so that the sweep met the leaf at its new
            // place. Now it goes back to the last free frame, and the pause grows by the frame's
            // time so that now - pausedTime stands still.
            SetAnimationTime(lastShownTime);
            pausedTime += dt;
            blockedTime += dt;
            // The held bit in the previous record limits this to the first held frame; later ones
            // send nothing new.
            if (owner && !(Previous().flags & SimDoorState::kHeld)) {
                State().flags |= SimDoorState::kHeld;
                State().heldTime = now - pausedTime - startTime;
                MarkChanged();
            }
            if (owner && blockedTime >= kHoldLimit) {
                // The held frame is restated for the opposite direction: with a length of 2.0, a
                // door held at 0.5 sends 1.5.
                State().heldTime = animationLength - (now - pausedTime - startTime);
                MarkChanged();
                // reverse doubles as the wanted state: an opening door has it false and so asks to
                // close, a closing one asks to open.
                SendOpenRequest(objectId, reverse, false);
                // One reversal per hold: the request resets the count when it
                // comes back, and nothing is sent again meanwhile.
                blockedTime = 0.0f;
            }
        } else {
            if (owner && (Previous().flags & SimDoorState::kHeld)) {
                State().flags &= uint8_t(~SimDoorState::kHeld);
                State().heldTime = 0.0f;
                MarkChanged();
            }
            if (!State().IsAnimating()) {
                selfRequested = false;
                open = !reverse;
                // Only the owner writes the open bit and tells the services; the other peers
                // follow the bit in the block below.
                if (owner) {
                    if (open) State().flags |= SimDoorState::kOpen;
                    else State().flags &= uint8_t(~SimDoorState::kOpen);
                    MarkChanged();
                    if (ISimPropServices* services = ISimPropServices::Installed()) {
                        if (open) services->OnDoorOpened(objectId);
                        else services->OnDoorClosed(objectId);
                    }
                }
            }
            lastShownTime = now - pausedTime;
            blockedTime = 0.0f;
        }
    }
    if (!owner) {
        const bool openBit = (State().flags & SimDoorState::kOpen) != 0;
        const bool openChanged = openBit != ((Previous().flags & SimDoorState::kOpen) != 0);
        const bool motionChanged = State().IsAnimating() != Previous().IsAnimating();
        // The open bit alone misses a reversed motion. A shut door that starts to open, is held
        // and closes again ends with the bit unchanged, so for a request made by the door itself
        // the change of the motion flag counts too.
        if (openChanged || (selfRequested && motionChanged)) {
            reverse = false;
            if (model_) model_->SetTimeFlagA(1);
            // With reverse cleared, startTime + animationLength shows the last frame, fully open,
            // and startTime shows frame 0, shut.
            SetAnimationTime(openBit ? startTime + animationLength : startTime);
            open = openBit;
            SetAnimating(false, false);
            selfRequested = false;
        }
    }
    previous_->CopyFrom(*current_);
}

// ---------------------------------------------------------------- stream

void SimDoor::WriteTail(std::ostream& out) const { WriteLE(out, uint8_t(open)); }

// The byte waits in readOpen_ until TakeTail, so a stream that fails later does not change open.
bool SimDoor::ReadTail(std::istream& in) { return ReadLE(in, readOpen_); }

// ---------------------------------------------------------------- portals

bool SimPortalIsOpen(const HvSimPortal& portal)
{
    // The first controller alone decides; later entries in the list are not looked at.
    if (portal.controllers.Count() == 0 || !portal.controllers[0]) return true;
    HvSimController* first = portal.controllers[0];
    if (auto* door = dynamic_cast<SimDoor*>(first))
        return door->destroyed || door->open || (door->HasState() && door->State().IsAnimating());
    if (auto* pane = dynamic_cast<SimGlass*>(first)) return pane->destroyed;
    // Any other object standing in the opening does not close it.
    return true;
}
