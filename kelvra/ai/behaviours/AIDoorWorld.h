// AIDoorWorld: what the door and room-clearing behaviours ask of a door, by
// game-object id (a door may be blown away between two ticks, so no pointer
// to it is kept), and the notice a locked door gives the local player.
//
// The simulation's world reads the object manager: a door's open, locked and
// swinging states and its box centre (its target point) come from the
// object's own answers. A test world answers everything. Install a world with AIDoorWorld::Install (null restores the
// simulation's).
#pragma once

#include <cstdint>

#include "foundation/HvString.h"
#include "foundation/HvVector3.h"

class AISoldierController;
class HvSimRoom;
class HvTransitionLine;

struct AIDoorView {
    bool open = false;
    bool locked = false;
    // Moving between open and shut.
    bool swinging = false;
    HvVector3 position;
    HvVector3 boxCentre;
    HvSimRoom* room = nullptr;
};

class AIDoorWorld {
public:
    // Message 103: a text notice for one player.
    static constexpr uint16_t kMsgPlayerNotice = 103;
    // Text table 38, entry 578 (the id's top 12 bits are the table).
    static constexpr uint32_t kLockedDoorText = (38u << 20) | 578u;

    virtual ~AIDoorWorld();
    static AIDoorWorld& Get();
    static void Install(AIDoorWorld* world);
    static AIDoorWorld& Simulation();

    // Some object has the id.
    virtual bool Exists(int32_t id) = 0;
    // The object of the id is a door: its view; false for a missing object
    // or one that is no door.
    virtual bool Look(int32_t id, AIDoorView& out) = 0;
    // The room that holds the point, or none.
    virtual HvSimRoom* RoomAt(const HvVector3& point);
    // Tells the local player that the door is locked (message 103).
    virtual void NotifyLocked();
};

// The scene's transition line of that name, or none.
HvTransitionLine* AIFindTransitionLine(const HvString& name);

// The soldier's part of opening a door: true once the door stands open, is
// gone or no door any more. While it is shut the soldier crouches and, once
// crouched, presses perform_action; while it swings in the soldier's room the
// soldier backs away from its centre.
bool AIOpenDoor(AISoldierController* soldier, int32_t doorId);
