// ISimVehicle: the face a vehicle shows to the AI, the rules and the other
// objects: the 35 operations of IOrlSimController, then the vehicle's own.
// Reached from any controller through GetSimVehicle (null for anything but a
// vehicle).
#pragma once

#include <cstdint>

#include "foundation/HvVector3.h"
#include "sim/IOrlSimController.h"

class VehicleFile;

class ISimVehicle : public IOrlSimController {
public:
    virtual const HvVector3* GetPosition() = 0;
    virtual int32_t GetPlacementValue() = 0;
    virtual const VehicleFile* GetVehicleFile() = 0;
    // Bit 0 of a hit-info word.
    virtual bool IsHitFlagSet(uint32_t hitInfo) = 0;
    virtual int32_t GetVehicleKind() = 0;
    // The out-of-action test of the rules' message 443: the lowest bit of the
    // value the message carries.
    virtual bool CheckOutOfActionFlag(uint16_t value) = 0;

protected:
    ~ISimVehicle() = default;
};
