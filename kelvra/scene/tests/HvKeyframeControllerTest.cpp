/*
 * Checks how a controller turns the caller's time into a local time within its range, and how its
 * settings are rewound, copied and streamed. EvaluateTime applies speed, offset and loop mode and
 * then clamps to the range; in start mode 1 a pending restart first shifts the time so that
 * playback begins at the start. That makes evaluation change the controller, so the order of calls
 * matters.
 */
#include "scene/animation/HvKeyframeController.h"

#include <gtest/gtest.h>

#include <sstream>

#include "SceneTestSupport.h"

namespace {

// Start mode and the pending restart keep their constructed values, so a test that wants rebasing
// sets only startMode.
HvKeyframeController Make(uint32_t loopMode, float start, float end, float speed = 1.0f, float offset = 0.0f)
{
    HvKeyframeController c;
    c.loopMode = loopMode;
    c.startTime = start;
    c.endTime = end;
    c.speed = speed;
    c.offset = offset;
    return c;
}

// The cases fill these fields by position, so their order must not change.
struct TimeCase {
    uint32_t loopMode;
    float start, end, speed, offset;
    float time;
    float expected;
};

class ControllerTime : public testing::TestWithParam<TimeCase> {};

TEST_P(ControllerTime, MapsTheCallersTimeByLoopMode)
{
    const TimeCase& c = GetParam();
    HvKeyframeController k = Make(c.loopMode, c.start, c.end, c.speed, c.offset);
    EXPECT_FLOAT_EQ(k.EvaluateTime(c.time), c.expected);
}

// Mode 0 gives 1 * 2 + 0.5 = 2.5 in the first case. Mode 3 over 0 to 2 repeats every 4: time 3 is
// one unit into the way back and gives 1, and 4 is at the start again. In mode 7 the clamp still
// applies, so 9 becomes 4.
INSTANTIATE_TEST_SUITE_P(LoopModes, ControllerTime,
                         testing::Values(
                             // play once: speed and offset, then the clamp
                             TimeCase{0, 0, 4, 2, 0.5f, 1, 2.5f}, TimeCase{0, 0, 4, 1, 0, 7, 4},
                             TimeCase{0, 1, 4, 1, 0, 0.5f, 1},
                             // wrap: fmod(5, 2) + 2
                             TimeCase{1, 2, 4, 1, 0, 5, 3},
                             // a negative time keeps fmod's sign and clamps to the start
                             TimeCase{1, 0, 2, 1, 0, -1, 0},
                             // zero length wraps to the start
                             TimeCase{1, 3, 3, 1, 0, 9, 3},
                             // back and forth between 0 and 2
                             TimeCase{3, 0, 2, 1, 0, 1, 1}, TimeCase{3, 0, 2, 1, 0, 3, 1},
                             TimeCase{3, 0, 2, 1, 0, 4, 0}, TimeCase{3, 0, 2, 1, 0, 2.5f, 1.5f},
                             TimeCase{3, 5, 5, 1, 0, 1, 5},
                             // another mode takes the time as it is, without speed or offset
                             TimeCase{2, 0, 4, 3, 1, 1.5f, 1.5f}, TimeCase{7, 0, 4, 3, 1, 9, 4}));

TEST(HvKeyframeController, FreshControllerHasAnEmptyRangeThatClampsEveryTime)
{
    HvKeyframeController c;
    EXPECT_EQ(c.playing, 0);
    EXPECT_EQ(c.held, 1);
    EXPECT_EQ(c.restartPending, 1);
    EXPECT_EQ(c.startTime, 3.4028235e38f);
    EXPECT_EQ(c.endTime, 1.1754944e-38f);
    // The range is inverted, so 5 is both above the end and below the start, and the end wins.
    // Times 0 and -2 are below both and give the start.
    EXPECT_EQ(c.EvaluateTime(5.0f), 1.1754944e-38f);
    EXPECT_EQ(c.EvaluateTime(0.0f), 3.4028235e38f);
    EXPECT_EQ(c.EvaluateTime(-2.0f), 3.4028235e38f);
}

TEST(HvKeyframeController, StartModeOneRebasesAtTheFirstEvaluationAfterARestart)
{
    HvKeyframeController c = Make(0, 2, 4);
    c.startMode = 1;
    // At speed 1 the rebase amounts to an offset of 2 - 100 = -98, which stays in force: 101.5
    // then gives 3.5.
    EXPECT_FLOAT_EQ(c.EvaluateTime(100.0f), 2.0f);
    EXPECT_EQ(c.restartPending, 0);
    EXPECT_FLOAT_EQ(c.EvaluateTime(101.5f), 3.5f);

    // Wrapping: fmod(start, length) + start, equal to the start only for a
    // start that is a whole multiple of the length.
    HvKeyframeController w = Make(1, 3, 5);
    w.startMode = 1;
    // The rebased time is 3 and the length 2, so the result is fmod(3, 2) + 3 = 4.
    EXPECT_FLOAT_EQ(w.EvaluateTime(40.0f), 4.0f);

    // Any other start mode leaves the offset alone.
    HvKeyframeController o = Make(0, 2, 10);
    o.startMode = 2;
    EXPECT_FLOAT_EQ(o.EvaluateTime(3.0f), 3.0f);
}

TEST(HvKeyframeController, RewindAndCopy)
{
    HvKeyframeController c = Make(1, 2, 6, 0.5f, 9.0f);
    c.Rewind();
    // Rewind replaces the offset of 9 with the start time.
    EXPECT_EQ(c.offset, 2.0f);
    EXPECT_EQ(c.restartPending, 0);

    c.startMode = 1;
    c.ownerWord = 77;
    // A fresh controller has held at 1, so 0 is what shows that the copy took place.
    c.held = 0;
    c.ownerByte = 5;
    c.playing = 1;
    c.ownerFlag = 1;
    HvKeyframeController d;
    d.CopyFrom(c);
    // Playing and ownerFlag do not come across, the same two fields that the short form leaves
    // out.
    EXPECT_EQ(d.playing, 0);
    EXPECT_EQ(d.ownerFlag, 0);
    EXPECT_EQ(d.startMode, 1u);
    EXPECT_EQ(d.loopMode, 1u);
    EXPECT_EQ(d.ownerWord, 77u);
    EXPECT_EQ(d.startTime, 2.0f);
    EXPECT_EQ(d.endTime, 6.0f);
    EXPECT_EQ(d.speed, 0.5f);
    EXPECT_EQ(d.offset, 2.0f);
    EXPECT_EQ(d.restartPending, 0);
    EXPECT_EQ(d.held, 0);
    EXPECT_EQ(d.ownerByte, 5);
}

TEST(HvKeyframeController, StreamFormsFieldByField)
{
    core::ByteWriter w;
    w.U8(1);   // playing
    w.U8(2);   // ownerFlag
    w.U32(1);  // startMode
    w.U32(3);  // loopMode
    w.U32(42); // ownerWord
    scenetest::Floats(w, {0.5f, 8.0f, 2.0f, -1.0f});
    w.U8(0); // restartPending
    w.U8(0); // held
    w.U8(9); // ownerByte
    // Two bytes, three words, four floats and three bytes: 2 + 12 + 16 + 3, with no padding.
    ASSERT_EQ(w.Size(), 33u);

    std::istringstream in(scenetest::Text(w));
    HvKeyframeController c;
    ASSERT_TRUE(c.Read(in));
    EXPECT_EQ(c.playing, 1);
    EXPECT_EQ(c.ownerFlag, 2);
    EXPECT_EQ(c.startMode, 1u);
    EXPECT_EQ(c.loopMode, 3u);
    EXPECT_EQ(c.ownerWord, 42u);
    EXPECT_EQ(c.startTime, 0.5f);
    EXPECT_EQ(c.endTime, 8.0f);
    EXPECT_EQ(c.speed, 2.0f);
    EXPECT_EQ(c.offset, -1.0f);
    EXPECT_EQ(c.restartPending, 0);
    EXPECT_EQ(c.held, 0);
    EXPECT_EQ(c.ownerByte, 9);

    std::ostringstream out;
    ASSERT_TRUE(c.Write(out));
    EXPECT_EQ(out.str(), scenetest::Text(w));

    std::ostringstream shortForm;
    ASSERT_TRUE(c.WriteShort(shortForm));
    // The short form is the full form without its first two bytes.
    EXPECT_EQ(shortForm.str(), scenetest::Text(w).substr(2));
    std::istringstream shortIn(shortForm.str());
    HvKeyframeController s;
    ASSERT_TRUE(s.ReadShort(shortIn));
    EXPECT_EQ(s.playing, 0);
    EXPECT_EQ(s.ownerWord, 42u);
    EXPECT_EQ(s.ownerByte, 9);

    // Twenty bytes end two bytes into endTime, while loopMode ends at byte 10. Read fills the
    // fields directly, so a failed read leaves the controller partly changed.
    std::istringstream cut(scenetest::Text(w).substr(0, 20));
    HvKeyframeController t;
    EXPECT_FALSE(t.Read(cut));
    EXPECT_TRUE(cut.fail());
    EXPECT_EQ(t.loopMode, 3u); // read as far as the bytes went
}

} // namespace
