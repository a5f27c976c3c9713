/*
 * Drives the input device through scripted key states and checks the key tables, the binding flags
 * and the event queue. SetUp polls once, so each test starts from a baseline, and later polls turn
 * differences from the previous state into events for bound keys. Drain copies those events into
 * last, where the assertions read them. Tests that need only their own bindings clear the existing
 * ones first.
 */
#include "framework/HvInputImpl.h"

#include <gtest/gtest.h>

namespace {

using dinput::ScriptedInput;

class HvInputImplTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ScriptedInput::Install();
        ScriptedInput::Clear();
        ASSERT_TRUE(device.Initialize(nullptr));
        ASSERT_EQ(device.GetDeviceCount(), 2);
        device.Poll(); // the first poll only takes the states
        Drain();
    }
    void TearDown() override
    {
        ScriptedInput::Clear();
        ScriptedInput::Uninstall();
    }
    // Replaces last with the events now queued; with none it ends up empty, so tests assert the
    // count before they index last[0].
    int32_t Drain()
    {
        const HvInputImpl::Event* events = nullptr;
        int32_t count = 0;
        device.GetEvents(events, count);
        last.assign(events, events + count);
        return count;
    }

    HvInputImpl device;
    std::vector<HvInputImpl::Event> last;
};

TEST_F(HvInputImplTest, ScanCodeTablesFollowTheKeyCodeRanges)
{
    // The rows sit on runs in which key and scan code differ by a constant: keys 63 to 145 are
    // scan code plus 62 (79 - 62 = 17), and 185 to 189 are scan code minus 22. Scan code 84 lies
    // in the gap between 83 and 86, so it gives -1.
    struct Row {
        int32_t key, scan;
    } rows[] = {{63, 1},    {79, 17},   {145, 83},  {146, 86},  {148, 88},  {149, 100}, {152, 112},
                {157, 126}, {158, 144}, {165, 151}, {167, 156}, {171, 162}, {175, 178}, {178, 184},
                {179, 197}, {182, 201}, {184, 205}, {185, 207}, {189, 211}};
    for (const Row& r : rows) {
        EXPECT_EQ(device.ScanCodeOf(r.key), r.scan) << r.key;
        EXPECT_EQ(device.KeyCodeOf(r.scan), r.key) << r.scan;
    }
    EXPECT_EQ(device.KeyCodeOf(84), -1);
    EXPECT_EQ(device.ScanCodeOf(50), 0) << "mouse codes have no scan code";
    EXPECT_EQ(device.ScanCodeOf(500), 0);
    EXPECT_STREQ(device.GetKeyName(79), "W");
    EXPECT_STREQ(device.GetKeyName(500), "");
}

TEST_F(HvInputImplTest, BindReportsAnEarlierBindingAndMarksTabAndF4)
{
    device.ClearBindings();
    EXPECT_FALSE(device.Bind(77, 468, 0x120, -1));
    EXPECT_TRUE(device.Bind(77, 469, 0x120, -1));
    EXPECT_EQ(device.GetBinding(77).altSensitive, 1);
    EXPECT_FALSE(device.Bind(79, 1, 0x320, -1));
    EXPECT_EQ(device.GetBinding(79).altSensitive, 0);
    EXPECT_FALSE(device.Bind(190, 1, 0, -1)) << "outside the key codes: refused";
    EXPECT_FALSE(device.Bind(-1, 1, 0, -1));
}

TEST_F(HvInputImplTest, OnlyChangesBetweenPollsCountAndTheFlagsPickEvents)
{
    device.ClearBindings();
    device.Bind(79, 1, 0x320, -1);          // W: presses and releases
    device.Bind(124, 111, 0x40, -1);         // F4: releases only
    device.Bind(90, 195, 0x80, -1);          // Return: presses only
    device.Bind(93, 2, 0x20, 9);             // S: releases become message 9
    ScriptedInput::SetKey(DIK_W, true);
    ScriptedInput::SetKey(DIK_W, false);     // down and up before a poll: nothing
    device.Poll();
    EXPECT_EQ(Drain(), 0);

    for (BYTE dik : {DIK_W, DIK_F4, DIK_RETURN, DIK_S}) ScriptedInput::SetKey(dik, true);
    device.Poll();
    // Four keys went down, but F4 reports releases only. W, Return and S remain, in key order 79,
    // 90, 93.
    ASSERT_EQ(Drain(), 3);
    EXPECT_EQ(last[0].message, 1);
    EXPECT_EQ(last[0].value, 0x80);
    EXPECT_EQ(last[1].message, 195);
    EXPECT_EQ(last[2].message, 2);
    for (BYTE dik : {DIK_W, DIK_F4, DIK_RETURN, DIK_S}) ScriptedInput::SetKey(dik, false);
    device.Poll();
    // Return stays silent on release, while S now sends 9, the last argument of its Bind, instead
    // of 2.
    ASSERT_EQ(Drain(), 3);
    EXPECT_EQ(last[0].message, 1);
    EXPECT_EQ(last[0].value, 0);
    EXPECT_EQ(last[1].message, 9) << "key order: S (93) before F4 (124)";
    EXPECT_EQ(last[2].message, 111);
}

TEST_F(HvInputImplTest, QueueStopsAtSixtyFourEventsAndALostDeviceComesBack)
{
    device.ClearBindings();
    for (int32_t key = 63; key <= 189; ++key) device.Bind(key, 300 + key, 0, -1);
    for (int dik = 0; dik < 256; ++dik) ScriptedInput::SetKey(static_cast<BYTE>(dik), true);
    device.Poll();
    EXPECT_EQ(Drain(), HvInputImpl::kQueueSize);
    EXPECT_EQ(last.front().key, 63);
    // Keys 63 to 126 fill the 64 places; presses of 127 to 189 are dropped and do not push out
    // older events.
    EXPECT_EQ(last.back().key, 63 + HvInputImpl::kQueueSize - 1);

    // The keys are let go while the devices are lost, so the change falls before the new baseline
    // and must never show up as events.
    ScriptedInput::Clear();
    ScriptedInput::LoseDevices();
    device.Poll(); // both reads fail: the states become invalid
    EXPECT_EQ(Drain(), 0);
    device.Poll(); // re-acquired; this read is the new previous state
    EXPECT_EQ(Drain(), 0);
    ScriptedInput::SetKey(DIK_W, true);
    device.Poll();
    ASSERT_EQ(Drain(), 1);
    EXPECT_EQ(last[0].key, 79);
    EXPECT_TRUE(device.IsAltDown() == false);
    EXPECT_EQ(device.GetFirstPressedKey(), 79);
}

} // namespace
