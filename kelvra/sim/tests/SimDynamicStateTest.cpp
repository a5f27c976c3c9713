/*
 * Checks the prop, door and glass state records against bytes built by hand: what they write to a
 * message and to a save stream, and what they take back from each. All three encode as message
 * 334, where a door adds its heldTime as a third parameter. The later tests cover the rules for
 * passing state between records: the forced update, the reset and the copy.
 */
#include "sim/state/SimDynamicState.h"

#include <gtest/gtest.h>

#include <sstream>

#include "LogCapture.h"
#include "StateRecordTestKit.h"

namespace {

class SimDynamicStateTest : public ::testing::Test {
protected:
    SimTestEnv env;
};

TEST_F(SimDynamicStateTest, MessageAndStreamBytes)
{
    SimDynamicState prop;
    prop.flags = 0x05;
    // The word goes into the save stream, ahead of the flags, but not into the message, which
    // holds the object id 9 and the flags.
    prop.word = 0x01020304;
    HvGameMessage* m = EncodeFrame(prop, 9, 1.0f);
    EXPECT_EQ(MessageBytes(*m), WireBytes().Head(334, 1, 0, 2).P(10, int32_t(9)).P(5, uint8_t(5)).bytes);
    m->Release();
    EXPECT_EQ(StreamBytes(prop), WireBytes().Le(uint32_t(0x01020304)).Le(uint8_t(5)).bytes);

    SimDoorState door;
    // These three bits together give the 0x15 expected in both layouts below.
    door.flags = SimDoorState::kAnimating | SimDoorState::kHeld | SimDoorState::kLocked;
    door.heldTime = 1.25f;
    m = EncodeFrame(door, 9, 1.0f);
    EXPECT_EQ(MessageBytes(*m),
              WireBytes().Head(334, 1, 0, 3).P(10, int32_t(9)).P(5, uint8_t(0x15)).P(12, 1.25f).bytes);
    m->Release();
    EXPECT_EQ(StreamBytes(door), WireBytes().Le(uint32_t(0)).Le(uint8_t(0x15)).Le(1.25f).bytes);

    SimGlassState glass;
    glass.flags = 1;
    m = EncodeFrame(glass, 9, 1.0f);
    EXPECT_EQ(MessageBytes(*m), WireBytes().Head(334, 1, 0, 2).P(10, int32_t(9)).P(5, uint8_t(1)).bytes);
    m->Release();
}

TEST_F(SimDynamicStateTest, DecodeAndReadTakeTheirFieldsAndNothingElse)
{
    HvGameMessage* m = ReadMessage(WireBytes().Head(334, 1, 0, 3).P(10, int32_t(9)).P(5, uint8_t(7)).P(12, 0.5f).bytes);
    ASSERT_NE(m, nullptr);
    SimDynamicState prop;
    prop.word = 11;
    prop.timeStamp = 4.0f;
    prop.Decode(m); // a door's longer message also serves a plain prop
    EXPECT_EQ(prop.flags, 7);
    EXPECT_EQ(prop.word, 11u);
    EXPECT_EQ(prop.timeStamp, 4.0f);
    SimDoorState door;
    door.Decode(m);
    EXPECT_EQ(door.flags, 7);
    EXPECT_EQ(door.heldTime, 0.5f);
    // Released after both decodes, since the prop and the door read the same message.
    m->Release();

    // A door's message without its float is dropped whole.
    m = ReadMessage(WireBytes().Head(334, 1, 0, 2).P(10, int32_t(9)).P(5, uint8_t(2)).bytes);
    // Must exist before the Decode so that it catches the line logged there. The parameter index
    // in that line counts from zero: 0 is the id, 1 the flags, 2 the missing float.
    LogCapture log;
    door.Decode(m);
    m->Release();
    EXPECT_EQ(door.flags, 7);
    EXPECT_NE(log.Text().find("SimDoorState: state message 334 dropped: parameter 2 missing"), std::string::npos);

    std::istringstream in(WireBytes().Le(uint32_t(5)).Le(uint8_t(0x12)).Le(2.0f).bytes);
    SimDoorState read;
    // Neither the time stamp nor the mark is in the stream, so Read has to leave both as set here.
    read.timeStamp = 3.0f;
    read.SetFullSendMark(0);
    read.Read(in);
    EXPECT_EQ(read.word, 5u);
    EXPECT_EQ(read.flags, 0x12);
    EXPECT_EQ(read.heldTime, 2.0f);
    EXPECT_EQ(read.timeStamp, 3.0f);
    EXPECT_EQ(read.fullSendMark, 0);
    // Seven bytes where a door needs nine: the float is cut after two of its four, the stream
    // fails and heldTime keeps the 2.0 read before.
    std::istringstream shortIn(WireBytes().Le(uint32_t(5)).Le(uint8_t(0x12)).Le(uint16_t(0)).bytes);
    read.Read(shortIn);
    EXPECT_TRUE(shortIn.fail());
    EXPECT_EQ(read.heldTime, 2.0f);
}

TEST_F(SimDynamicStateTest, OnlyAForcedPassSendsAndTakesTheFlags)
{
    // The mark decides, not a comparison: with mark 1, flags 0 against 5 report no difference and
    // stay 0, while with mark 0 even equal flags 3 and 3 report one.
    struct Case {
        uint16_t mark;
        uint8_t sentFlags, currentFlags;
        bool differs;
        uint8_t flagsAfter;
    } cases[] = {
        {1, 0, 5, false, 0},
        {0, 3, 3, true, 3},
        {0, 0, 5, true, 5},
    };
    for (const Case& c : cases) {
        SimDoorState sent, current;
        sent.SetFullSendMark(c.mark);
        sent.flags = c.sentFlags;
        current.flags = c.currentFlags;
        current.heldTime = 0.75f;
        EXPECT_EQ(sent.UpdateFrom(current), c.differs);
        EXPECT_EQ(sent.flags, c.flagsAfter);
        // heldTime moves together with the flags or stays at its initial 0.
        EXPECT_EQ(sent.heldTime, c.differs ? 0.75f : 0.0f);
    }
}

TEST_F(SimDynamicStateTest, ResetAndCopyFrom)
{
    SimDoorState door;
    door.flags = 9;
    door.word = 4;
    door.heldTime = 2.0f;
    door.timeStamp = 6.0f;
    door.SetHeaderA(1);
    // Reset clears the flags and heldTime but keeps the word and the time stamp.
    door.Reset();
    EXPECT_EQ(door.flags, 0);
    EXPECT_EQ(door.heldTime, 0.0f);
    EXPECT_EQ(door.word, 4u);
    EXPECT_EQ(door.timeStamp, 6.0f);

    door.flags = 3;
    door.heldTime = 1.5f;
    SimDoorState copy;
    copy.CopyFrom(door);
    EXPECT_EQ(copy.flags, 3);
    EXPECT_EQ(copy.heldTime, 1.5f);
    EXPECT_EQ(copy.word, 4u);
    EXPECT_EQ(copy.timeStamp, 6.0f);
    EXPECT_EQ(copy.headerA, 1);
    // A record of another class is not copied.
    SimGlassState glass;
    // The door's flags are 3 here, so a glass record still at 0 shows that nothing was taken.
    glass.CopyFrom(door);
    EXPECT_EQ(glass.flags, 0);
}

} // namespace
