// A hand-made vehicle that stands on a given level, for the cover searches
// that offer the spots beside parked vehicles.
#pragma once

#include "ai/tests/AIVehicleTestSupport.h"

namespace aitest {

class LevelVehicle : public FakeVehicle {
public:
    using FakeVehicle::FakeVehicle;
    HvSimLevel* GetLevel() override { return level; }
    HvSimLevel* level = nullptr;
};

} // namespace aitest
