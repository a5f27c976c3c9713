// SimDoor: a door of the map (class id 76; nodes tagged "<door>", automatic
// doors "<adoor>"): a dynamic prop whose animation runs forwards to open and
// backwards to close.
//
// Rules:
// - Message 457 (door id, requester id, open) opens or closes it; against a
//   running motion the door reverses from where it stands. It clears the
//   lock. Message 462 (door id, requester, locked) sets or clears the lock
//   (bit 4 of the record: the door's own record gives the lock that bit).
// - A locked door takes no hits (a bullet's power is spent) and no blasts.
//   A shotgun (more than one pellet) closer than 3.0 m, or any blast, throws
//   a still, shut door open (457 from the server).
// - While a human stands in its swing the door holds at its last free frame
//   (bit 2 on the owner, heldTime carries the frame); after 5.0 s held the
//   owner reverses it with a 457 naming the door itself.
// - Motion end: open follows the direction; the owner sets bit 1 and tells
//   the scripts (door opened / door closed). A peer that does not own the
//   door snaps to the owner's bit 1.
// - Sounds: opening plays the start sounds, a closing motion that ends plays
//   the stop sounds, the looping operating sound stops when the door stops.
// - The door registers with the portal it stands in; the portal counts as
//   open while the door is open, moving or destroyed (SimPortalIsOpen).
// - Stream form: SimDynamic's, then open (u8).
// Main thread only.
#pragma once

#include <cstdint>

#include "sim/props/SimDynamic.h"

class HvSimPortal;

class SimDoor : public SimDynamic {
public:
    static constexpr uint16_t kClassId = 76;
    static constexpr uint16_t kMsgOpenRequest = 457;
    static constexpr uint16_t kMsgLockRequest = 462;
    static constexpr float kHoldLimit = 5.0f;  // the game constants' door-hold limit
    static constexpr float kBreachRange = 3.0f; // metres
    static HvObject* Create();

    explicit SimDoor(const HvString& name = HvString());

    uint16_t GetTypeId() const override { return kClassId; }
    void InitFromMessage(HvGameMessage* message) override;
    void HandleGameMessage(HvGameMessage* message) override;
    int32_t RegisterHandlers() override;
    void UnregisterHandlers() override;
    void Run() override;

    void Reset() override;
    void BulletHit(OrlSimController* shooter, uint16_t gunId, uint32_t hitWord, float distance,
                   const HvVector3& hitPoint, const HvVector3& surface, const HvVector3& x,
                   const HvVector3& shotDirection, float& power) override;
    void BlastHit(OrlSimController* shooter, const ExplosionData* explosion, uint32_t hitWord, bool direct,
                  bool directional, bool inFront, bool inZone, float distance, const HvVector3& centre,
                  const HvVector3& towardsCentre, bool firstPoint) override;
    SimDynamicState* CreateState() const override { return new SimDoorState; }
    bool IsObstructed() override;
    void OnAnimatingChanged(bool on, bool playSounds) override;
    virtual bool IsAutomatic() const { return automatic; }

    // ---- what the simulation manager, the AI and the world ask of a door
    bool IsDoor() override { return true; }
    bool IsDoorLocked() override { return (State().flags & SimDoorState::kLocked) != 0; }
    bool GetDoorState() override { return open; }
    bool IsDoorMoving() override { return State().IsAnimating(); }
    // Automatic doors are never used by hand.
    bool BlocksUse() override { return automatic; }

    void OnOpenRequest(int32_t requester, bool openIt);
    void OnLockRequest(bool locked);
    SimDoorState& State() { return static_cast<SimDoorState&>(*current_); }
    SimDoorState& Previous() { return static_cast<SimDoorState&>(*previous_); }

    bool automatic = false;
    bool open = false;
    bool selfRequested = false;

protected:
    bool ReadTail(std::istream& in) override;
    void TakeTail() override { open = readOpen_ != 0; }
    void WriteTail(std::ostream& out) const override;

private:
    uint8_t readOpen_ = 0;
    // A breach or a blast goes out at once (flush); the door's own reversal
    // rides with the next batch.
    void SendOpenRequest(int32_t requester, bool openIt, bool flush);
    void MarkChanged() { ResetUpdateTime(); }
};

// Whether the portal lets sound and sight through as an opening: no object
// stands in it, or its first object is a door that is destroyed, open or
// moving, or a pane that is destroyed.
bool SimPortalIsOpen(const HvSimPortal& portal);
