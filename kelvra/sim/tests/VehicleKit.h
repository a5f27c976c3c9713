// The vehicles' test fixture: the game of VehicleGame.h, made for each test.
#pragma once

#include <gtest/gtest.h>

#include "VehicleGame.h"

namespace vehiclekit {

class VehicleWorld : public ::testing::Test, public VehicleGame {
protected:
    using VehicleGame::Run; // not the test's own Run
    void SetUp() override { ASSERT_TRUE(Start()) << DataGameFolder::LogText(); }
};

} // namespace vehiclekit
