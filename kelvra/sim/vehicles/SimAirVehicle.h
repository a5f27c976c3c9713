// SimAirVehicle: the aircraft (class id 70). No seats, no hits through the hit
// operations; it moves by its state records alone: the owner drives
// currentState with the drive controls, every other machine follows the
// received state by dead reckoning and, once an update is overdue, flies on
// with the last received velocity.
#pragma once

#include "sim/vehicles/SimVehicle.h"

class SimAirVehicle : public SimVehicle {
public:
    static constexpr uint16_t kClassId = 70;
    static HvObject* Create();
    explicit SimAirVehicle(const HvString& name) : SimVehicle(name) {}
    uint16_t GetTypeId() const override { return kClassId; }
    uint32_t GetTargetPointCount() override { return 1; }
    HvVector3* GetTargetPoint(HvVector3* out, int32_t) override
    {
        *out = currentState.position;
        return out;
    }
    bool IsAirVehicle() const { return true; }
    void UpdateFrame() override;
};
