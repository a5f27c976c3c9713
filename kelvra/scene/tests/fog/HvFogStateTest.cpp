/*
 * Checks the starting values of a fog state and that PackedColour joins the three channels under a
 * full top byte, so 0x12, 0x34 and 0x56 give 0xFF123456.
 */
#include "scene/device/HvFogState.h"

#include <gtest/gtest.h>

namespace {

// The colour setters store into the inherited channels that PackedColour reads; the other
// overrides do nothing.
class RecordingFog : public HvFogState {
public:
    void SetFog(uint32_t, uint32_t, uint32_t, uint32_t, float, float, float) override {}
    void SetMode(uint32_t) override {}
    void SetRed(uint32_t r) override { red = r; }
    void SetGreen(uint32_t g) override { green = g; }
    void SetBlue(uint32_t b) override { blue = b; }
    void SetDensity(float) override {}
    bool SupportsMode4() override { return false; }
};

} // namespace

TEST(HvFogState, DefaultsSetNoModeAndPackTheColour)
{
    RecordingFog fog;
    EXPECT_EQ(fog.mode, 6u);
    EXPECT_EQ(fog.density, 1.0f);
    EXPECT_EQ(fog.start, 0.0f);
    EXPECT_EQ(fog.end, 1.0f);
    EXPECT_EQ(fog.PackedColour(), 0xFF000000u);
    fog.SetRed(0x12);
    fog.SetGreen(0x34);
    fog.SetBlue(0x56);
    EXPECT_EQ(fog.PackedColour(), 0xFF123456u);
}
