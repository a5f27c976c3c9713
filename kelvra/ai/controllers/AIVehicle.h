// IAIVehicle: the vehicle as a vehicle AI controller sees it. The controller
// holds only the vehicle's object id; every tick it asks its links for the
// vehicle afresh, so a vehicle that has gone is never used (the tick then
// does nothing, and the behaviours that need it end).
//
// In the game AISimVehicleLink (AIVehicleSimLink.cpp) answers it from the
// simulation's published object manager; tests and the benchmark give their
// own vehicles.
#pragma once

#include <cstdint>

#include "foundation/HvVector3.h"

class HvSimLevel;
class SimVehicleState;

// An awareness contact as the vehicle's threat list reads it.
struct AIVehicleContact {
    HvVector3 position;
    // Both set to the clock's time at each sighting.
    float firstStamp = 0.0f;
    float secondStamp = 0.0f;
    // Compared with 39.0 by the noise pick.
    float value = 0.0f;
    // Bits 0-2 threat level, 5-8 contact state, 9 noticed.
    uint32_t flags = 0;
    int32_t objectId = -1;
    int32_t secondId = -1;

    int32_t Level() const { return int32_t(flags & 7u); }
    int32_t State() const { return int32_t((flags >> 5) & 15u); }
    bool Noticed() const { return (flags & (1u << 9)) != 0; }
    void MarkNoticed() { flags |= 1u << 9; }
};

// Another object as the threat list and the weapon user see it.
struct AIVehicleObject {
    int32_t company = 0;
    bool destroyed = false;
    // Slot 19 of the object's interface: such objects are never threats.
    bool excluded = false;
    bool human = false;
    bool vehicle = false;
    // Slot 17 of the human's interface.
    bool protectedFromFlash = false;
    HvVector3 position;
    // A human's body point (bone 3); the position for anything else.
    HvVector3 targetPoint;
};

// A human in the vehicle's room (active, not destroyed).
struct AIVehicleHuman {
    int32_t objectId = -1;
    HvVector3 position;
};

// One inventory slot of the vehicle.
struct AIVehicleItem {
    bool present = false;
    bool firearm = false;
    bool thrown = false;
    int32_t ammoCount = 0;
    int32_t roundsInMagazine = 0;
    int32_t magazineCapacity = 0;
};

class IAIVehicle {
public:
    virtual ~IAIVehicle() = default;

    virtual int32_t GetObjectId() const = 0;
    virtual bool IsActive() = 0;
    virtual bool IsDestroyed() = 0;
    virtual HvVector3 GetPosition() = 0;
    virtual HvSimLevel* GetLevel() = 0;
    // The vehicle's rotation applied to (1, 0, 0).
    virtual HvVector3 GetRotatedForward() = 0;
    virtual HvVector3 GetVelocity() = 0;
    // The local bounding box's minimum corner.
    virtual HvVector3 GetLocalBoundsMin() = 0;
    virtual float GetTurnRate() = 0;
    virtual bool IsWheeled() = 0;
    // Either of the vehicle's two stop flags.
    virtual bool IsStopped() = 0;
    virtual bool HasTurret() = 0;
    virtual int32_t GetAlertState() = 0;
    virtual void SetAlertState(int32_t state) = 0;

    // The control values: read copies the vehicle's aim point, selected item,
    // both headings with their directions and the speed into the record;
    // write hands the record's drive and weapon bits, headings, aim point,
    // selected item and speed to the vehicle.
    virtual void ReadControls(SimVehicleState& record) = 0;
    virtual void WriteControls(const SimVehicleState& record) = 0;

    // Inventory slots 0 and 1.
    virtual AIVehicleItem GetItem(int32_t slot) = 0;

    // ---- turret and weapons
    virtual HvVector3 GetAimOrigin() = 0;
    virtual HvVector3 GetMuzzlePosition(int32_t item) = 0;
    virtual HvVector3 GetMuzzleDirection(int32_t item) = 0;
    virtual bool IsTurretTargetReachable() = 0;
    virtual bool IsTurretWithinTolerance() = 0;
    // Every turret joint within 2 degrees of its goal.
    virtual bool IsTurretOnTarget() = 0;
    virtual void SetTurretTolerance(float radians) = 0;
    virtual void SetTurretAimPoint(const HvVector3& point) = 0;
    // No friend of the vehicle within radius of the segment from the aim
    // origin to point.
    virtual bool IsLineClearOfFriends(const HvVector3& point, float radius) = 0;

    // ---- surroundings (the ground controller's upkeep)
    // The local bounding box's maximum corner.
    virtual HvVector3 GetLocalBoundsMax() = 0;
    virtual HvVector3 GetBodyDirection() = 0;
    // A local point in the world: the vehicle's rotation, then its position.
    virtual HvVector3 ToWorld(const HvVector3& local) = 0;
    // A local direction turned by the vehicle's rotation.
    virtual HvVector3 RotateDirection(const HvVector3& local) = 0;
    // The vehicle's current level has a room.
    virtual bool HasRoom() = 0;
    // The active, undestroyed humans of that room, at most max; the count.
    virtual int32_t GetRoomHumans(AIVehicleHuman* out, int32_t max) = 0;
    // The floor below a point; false when there is none.
    virtual bool DropToFloor(const HvVector3& from, HvVector3& floor) = 0;

    // ---- awareness: the vehicle's two contact lists (null and 0 for none)
    virtual AIVehicleContact* GetContacts(int32_t list, int32_t& count) = 0;
    // Another object by id; false when there is none.
    virtual bool FindObject(int32_t objectId, AIVehicleObject& out) = 0;
};
