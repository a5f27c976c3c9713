// The sound options record: reading, the category queries and applying
// fresh options with the device open and closed.
#include "sound/OrlSoundOptions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "framework/HvOptions.h"

namespace {

// A null options object is valid input and gives the defaults. A closed device turns a category
// off and its volume to 0 whatever the record holds, and a category number outside 0 to 3 counts
// as off.
TEST(OrlSoundOptionsTest, WithoutOptionsEverythingIsOnAtFullVolume)
{
    const OrlSoundOptions o = OrlSoundOptions::Read(nullptr);
    for (int c = 0; c < 4; ++c) {
        EXPECT_TRUE(o.IsCategoryOn(c, true)) << c;
        EXPECT_FLOAT_EQ(o.GetCategoryVolume(c, true), 1.0f) << c;
        EXPECT_FALSE(o.IsCategoryOn(c, false)) << "no device, category " << c;
        EXPECT_FLOAT_EQ(o.GetCategoryVolume(c, false), 0.0f);
    }
    EXPECT_TRUE(o.useEax);
    EXPECT_FALSE(o.alternateCache);
    EXPECT_FALSE(o.soundInSoftware);
    EXPECT_FALSE(o.IsCategoryOn(4, true));
    EXPECT_FALSE(o.IsCategoryOn(-1, true));
}

TEST(OrlSoundOptionsTest, MasterOffSilencesEveryCategoryAndEnvironmentFollowsMaster)
{
    OrlSoundOptions o;
    o.effectsVolume = 0.5f;
    o.musicVolume = 0.25f;
    o.voiceVolume = 0.75f;
    o.masterVolume = 0.8f;
    o.musicSwitch = false;
    // A category's volume is its own times the master: 0.5 * 0.8 = 0.4 for effects and 0.75 * 0.8
    // = 0.6 for voices. Music would come to 0.2, but its switch is off.
    EXPECT_FLOAT_EQ(o.GetCategoryVolume(OrlSoundOptions::kEffects, true), 0.4f);
    EXPECT_FLOAT_EQ(o.GetCategoryVolume(OrlSoundOptions::kMusic, true), 0.0f);
    EXPECT_FLOAT_EQ(o.GetCategoryVolume(OrlSoundOptions::kVoices, true), 0.6f);
    // The environment has no volume field of its own and uses the master's in its place, so the
    // master counts twice: 0.8 * 0.8 = 0.64.
    EXPECT_FLOAT_EQ(o.GetCategoryVolume(OrlSoundOptions::kEnvironment, true), 0.64f);
    // Music is off already, so now all three category switches are off and the environment hangs
    // on the master switch alone.
    o.effectsSwitch = o.voiceSwitch = false;
    EXPECT_TRUE(o.IsCategoryOn(OrlSoundOptions::kEnvironment, true));
    o.masterSwitch = false;
    o.effectsSwitch = o.musicSwitch = o.voiceSwitch = true;
    for (int c = 0; c < 4; ++c) {
        EXPECT_FALSE(o.IsCategoryOn(c, true)) << c;
        EXPECT_FLOAT_EQ(o.GetCategoryVolume(c, true), 0.0f) << c;
    }
}

struct VolumeCase {
    float file;
    float closed; // applied with the device closed
    float open;   // applied with it open
};

class OrlSoundOptionsVolumeTest : public testing::TestWithParam<VolumeCase> {};

// Limits are applied in two steps. Read brings a value into 0..1, and Apply with the device open
// also raises it to at least 0.1. So -2 is read as 0, stays 0 while closed and becomes 0.1 when
// open. NaN compares false with any bound and takes the default of 1.
TEST_P(OrlSoundOptionsVolumeTest, VolumesAreClampedAndNanIsTheDefault)
{
    const VolumeCase c = GetParam();
    HvOptions file(nullptr);
    file.effectsVolume = file.musicVolume = file.voiceVolume = file.masterVolume = c.file;
    const OrlSoundOptions fresh = OrlSoundOptions::Read(&file);
    EXPECT_FLOAT_EQ(fresh.effectsVolume, c.closed);

    OrlSoundOptions closed;
    closed.Apply(fresh, false);
    OrlSoundOptions open;
    open.Apply(fresh, true);
    for (float v : {closed.effectsVolume, closed.musicVolume, closed.voiceVolume, closed.masterVolume})
        EXPECT_FLOAT_EQ(v, c.closed);
    for (float v : {open.effectsVolume, open.musicVolume, open.voiceVolume, open.masterVolume})
        EXPECT_FLOAT_EQ(v, c.open);
}

INSTANTIATE_TEST_SUITE_P(Cases, OrlSoundOptionsVolumeTest,
                         testing::Values(VolumeCase{0.0f, 0.0f, 0.1f}, VolumeCase{0.05f, 0.05f, 0.1f},
                                         VolumeCase{0.5f, 0.5f, 0.5f}, VolumeCase{1.5f, 1.0f, 1.0f},
                                         VolumeCase{-2.0f, 0.0f, 0.1f},
                                         VolumeCase{std::numeric_limits<float>::quiet_NaN(), 1.0f, 1.0f},
                                         VolumeCase{std::numeric_limits<float>::infinity(), 1.0f, 1.0f}));

TEST(OrlSoundOptionsTest, ApplyReportsSwitchChangesAndKeepsDeviceOptionsWhileClosed)
{
    OrlSoundOptions record;
    OrlSoundOptions fresh;
    fresh.alternateCache = true;
    fresh.useEax = false;
    fresh.soundInSoftware = true;
    fresh.musicSwitch = false;
    // With the device closed the switches are taken over at once, but the cache and EAX choices
    // wait for an Apply with it open.
    OrlSoundOptions::Changes c = record.Apply(fresh, false);
    EXPECT_FALSE(c.effects);
    EXPECT_TRUE(c.music);
    EXPECT_FALSE(record.alternateCache);
    EXPECT_TRUE(record.useEax);
    EXPECT_FALSE(record.musicSwitch);

    // The music switch already matches from the call before, so the same options now report no
    // change.
    c = record.Apply(fresh, true);
    EXPECT_FALSE(c.effects);
    EXPECT_FALSE(c.music);
    EXPECT_TRUE(record.alternateCache);
    EXPECT_FALSE(record.useEax);
    EXPECT_FALSE(record.soundInSoftware) << "kept from the first reading";

    fresh.masterSwitch = false;
    // A change of the master switch is reported for both categories, even for music, whose own
    // switch was off before and stays off.
    c = record.Apply(fresh, true);
    EXPECT_TRUE(c.effects);
    EXPECT_TRUE(c.music);
}

} // namespace
