// The HUD's message log: where its lines go at three display sizes, the
// seventh line, breaking a wide message, expiry only while drawn, and the
// display's message lines arriving through the published HUD elements.
#include "ui/hud/HudMessageLog.h"

#include <gtest/gtest.h>

#include <string>

#include "CorvaneBuildPaths.h"
#include "framework/HvClock.h"
#include "render/tests/RenderTestDevice.h"
#include "ui/HvFontMgr.h"
#include "ui/fonts/HvFont.h"
#include "ui/hud/HudElements.h"

namespace {

// A device of a chosen size, for the log's idea of the screen.
class SizedDevice : public rendertest::CountingDevice {
public:
    // The tests never hand this device to the log. Constructing one is enough for the log to break
    // its messages at the new width, for as long as the object lives.
    SizedDevice(int32_t w, int32_t h) : w_(w), h_(h) {}
    int32_t GetWidth() const override { return w_; }
    int32_t GetHeight() const override { return h_; }

private:
    int32_t w_, h_;
};

// Keeps only the low byte of each character, so it suits plain ASCII text and nothing else. A null
// buffer gives an empty string.
std::string Narrow(const HvWString& w)
{
    std::string s;
    for (const char16_t* c = w.GetBuffer(); c && *c; ++c) s += char(*c);
    return s;
}

// Gives each test a loaded font file, a clock at a known time and an empty log. The fonts come
// first because breaking a message depends on measured text widths.
class HudLog : public ::testing::Test {
protected:
    void SetUp() override
    {
        fonts = HvFontMgr::GetInstance();
        fonts->Initialize(1024);
        ASSERT_TRUE(fonts->LoadFromFile((std::string(CORVANE_SAMPLE_DATA_DIR) + "/font.res").c_str()));
        clock = HvClock::GetInstance();
        // The base that the later times count from: 106.1 means 6.1 seconds after a message added
        // here.
        clock->gameTime = 100.0f;
    }
    void TearDown() override { delete fonts; }
    // Adds at level 0, the level the default filter lets through.
    void Add(const char* text, HvColor colour = HudMessageLog::kDefaultColour)
    {
        log.AddMessage(HvWString(text), 0, colour);
    }
    HvFontMgr* fonts = nullptr;
    HvClock* clock = nullptr;
    HudMessageLog log;
};

TEST(HudLogPlaces, FirstLineAndLineDistanceAtThreeSizes)
{
    struct Row {
        int w, h;
        float x, y0, step;
    };
    // The left and top margins scale with the screen and are cut to whole pixels: at 800 x 600, 10
    // x 1.25 = 12.5 gives 12 and 25 x 1.25 = 31.25 gives 31. The line distance grows only by whole
    // factors, so it stays 18 there and at 320 x 240, and doubles at 1280 x 960.
    for (Row r : {Row{640, 480, 10, 25, 18}, Row{1280, 960, 20, 50, 36}, Row{800, 600, 12, 31, 18},
                  Row{320, 240, 5, 12, 18}}) {
        float x, y, x2, y2;
        HudMessageLog::LinePosition(r.w, r.h, 0, x, y);
        HudMessageLog::LinePosition(r.w, r.h, 2, x2, y2);
        EXPECT_EQ(x, r.x) << r.w;
        EXPECT_EQ(y, r.y0) << r.w;
        EXPECT_EQ(x2, r.x) << r.w;
        // Measured across two lines, so an uneven distance between lines would show as well.
        EXPECT_EQ(y2 - y, 2 * r.step) << r.w;
    }
}

TEST_F(HudLog, ASeventhLinePushesTheOldestOutAndRestartsTheTimer)
{
    for (int i = 0; i < 6; ++i) {
        clock->gameTime = 100.0f + float(i);
        // Only the sixth message is red, so that its colour can be followed when the lines shift.
        Add(("m" + std::to_string(i)).c_str(), i == 5 ? HvColor::Red : HudMessageLog::kDefaultColour);
    }
    EXPECT_EQ(log.GetLineCount(), 6);
    // Only the first message, which went into an empty log, set the timer; the five added at 101
    // to 105 left it alone.
    EXPECT_EQ(log.GetLastChange(), 100.0f) << "adding to a log with lines keeps the timer";
    clock->gameTime = 110.0f;
    Add("m6");
    ASSERT_EQ(log.GetLineCount(), 6);
    EXPECT_EQ(Narrow(log.GetLine(0)), "m1");
    EXPECT_EQ(Narrow(log.GetLine(5)), "m6");
    // The red message m5 stood at index 5 and moved to 4 when m0 dropped out.
    EXPECT_EQ(log.GetColour(4).red, 1.0f);
    EXPECT_EQ(log.GetColour(4).green, 0.0f) << "colours move with their lines";
    EXPECT_EQ(log.GetLastChange(), 110.0f);
    // An empty message is still a line.
    Add("");
    EXPECT_EQ(Narrow(log.GetLine(5)), "");
    EXPECT_EQ(Narrow(log.GetLine(0)), "m2");
}

TEST_F(HudLog, LinesExpireOneByOneOnlyWhileDrawn)
{
    Add("a");
    Add("b");
    // Both lines share the timer started at 100, and 6.1 seconds are less than the 6.2 a line
    // stays.
    clock->gameTime = 106.1f;
    log.Draw();
    EXPECT_EQ(log.GetLineCount(), 2) << "6.2 s have not passed";
    // Not drawn for a minute (the leaderboard in its place): nothing goes.
    clock->gameTime = 160.0f;
    // The clock alone removes nothing; expiry happens inside Draw.
    EXPECT_EQ(log.GetLineCount(), 2);
    // Sixty seconds are overdue, yet one draw takes one line and restarts the timer at 160. The
    // second draw at the same time therefore finds nothing to remove.
    log.Draw();
    EXPECT_EQ(log.GetLineCount(), 1) << "the first draw afterwards removes one line";
    log.Draw();
    EXPECT_EQ(log.GetLineCount(), 1);
    // 6.3 seconds after the restart at 160, so the last line goes and the empty log stops being
    // visible.
    clock->gameTime = 166.3f;
    log.Draw();
    EXPECT_EQ(log.GetLineCount(), 0);
    EXPECT_FALSE(log.IsVisible());
}

TEST_F(HudLog, AWideMessageBreaksIntoLinesOfOneColourAndIsCut)
{
    const HvFont* font = fonts->GetFont(1);
    ASSERT_NE(font, nullptr);
    // 200 characters at 640 pixels: each line holds what fits right of the
    // 10-pixel margin.
    std::string text;
    for (int i = 0; i < 200; ++i) text += char('a' + i % 26);
    Add(text.c_str(), HvColor::Green);
    ASSERT_GE(log.GetLineCount(), 2);
    std::string joined;
    for (int32_t i = 0; i < log.GetLineCount(); ++i) {
        joined += Narrow(log.GetLine(i));
        EXPECT_EQ(log.GetColour(i).green, 1.0f);
        EXPECT_EQ(log.GetColour(i).red, 0.0f);
        const std::u16string line(log.GetLine(i).GetBuffer());
        // The limit is strict: the margin plus the line's width must stay below 640, and reaching
        // it already forces a break.
        EXPECT_LT(HudMessageLog::kLeft + font->GetTextWidth(line), 640) << i;
        if (i + 1 < log.GetLineCount()) {
            // One more character would not have fitted.
            const std::u16string longer = line + char16_t(text[joined.size()]);
            // joined already ends with line i, so text[joined.size()] is the first character of
            // the line after it. The last line is left out because no character follows it.
            EXPECT_GE(HudMessageLog::kLeft + font->GetTextWidth(longer), 640) << i;
        }
    }
    EXPECT_EQ(joined, text) << "nothing lost or doubled at the breaks";

    // A peer's endless chat line is cut at 512 characters before it breaks;
    // six lines are kept of it.
    log.Clear();
    EXPECT_FALSE(log.IsVisible());
    std::string flood(100000, 'w');
    Add(flood.c_str());
    EXPECT_EQ(log.GetLineCount(), 6);
    size_t kept = 0;
    for (int32_t i = 0; i < log.GetLineCount(); ++i) kept += log.GetLine(i).Length();
    // An upper bound only: what did not fit in the six lines is gone, so the sum may be smaller.
    EXPECT_LE(kept, HudMessageLog::kMaxMessage);
}

TEST_F(HudLog, BreaksFollowTheScreenWidth)
{
    std::string text(120, 'm');
    for (int w : {640, 1280}) {
        SizedDevice device(w, w * 3 / 4);
        log.Clear();
        Add(text.c_str());
        const int32_t first = int32_t(log.GetLine(0).Length());
        if (w == 640) {
            EXPECT_LT(first, 120);
        } else {
            EXPECT_EQ(log.GetLineCount(), 1) << "120 characters fit 1280 pixels";
        }
    }
}

// A screen narrower than the margin and one character: no head fits, so each
// character stands on a line of its own; none holds more than one.
TEST_F(HudLog, WhenNoCharacterFitsEachStandsAlone)
{
    // With the 10-pixel margin these widths leave less than nothing, 1 pixel and 4 pixels for
    // text.
    for (int w : {1, 11, 14}) {
        SizedDevice device(w, 480);
        log.Clear();
        Add("mWm");
        ASSERT_EQ(log.GetLineCount(), 3) << w;
        std::string joined;
        for (int32_t i = 0; i < log.GetLineCount(); ++i) {
            // Taking at least one character for each line is what lets the breaking come to an end
            // when nothing fits.
            EXPECT_EQ(log.GetLine(i).Length(), 1u) << w << " line " << i;
            joined += Narrow(log.GetLine(i));
        }
        EXPECT_EQ(joined, "mWm") << w;
    }
}

TEST_F(HudLog, FilterAndClear)
{
    log.AddMessage(HvWString("level 1"), 1, HvColor::White);
    EXPECT_EQ(log.GetLineCount(), 0) << "only level 0 by default";
    log.SetFilter(2, 1);
    log.AddMessage(HvWString("level 1"), 1, HvColor::White);
    log.AddMessage(HvWString("level 2"), 2, HvColor::White);
    // Of the two messages just added, at levels 1 and 2, this filter lets exactly one through.
    EXPECT_EQ(log.GetLineCount(), 1);
    // This setting holds back level 0 too, so the count stays at the one line from before.
    log.SetFilter(0, 0);
    Add("none");
    EXPECT_EQ(log.GetLineCount(), 1);
    log.Clear();
    EXPECT_EQ(log.GetLineCount(), 0);
    EXPECT_FALSE(log.IsVisible());
    Add("back");
    EXPECT_EQ(log.GetLineCount(), 1) << "clear puts the default filter back";
    EXPECT_TRUE(log.IsVisible());
}

TEST_F(HudLog, ThePublishedElementsTakeTheDisplaysLines)
{
    {
        HudElements hud;
        // Constructing the elements publishes them, and leaving this block withdraws them, which
        // the check after the block relies on.
        ASSERT_EQ(IOrlHudObjects::Existing(), &hud);
        IOrlHudObjects::Existing()->AddMessage(HvWString("hello"), HvColor::Cyan);
        ASSERT_EQ(hud.GetMessageLog()->GetLineCount(), 1);
        EXPECT_EQ(Narrow(hud.GetMessageLog()->GetLine(0)), "hello");
        hud.RecreateForNewGame();
        // The log is fetched again through the elements after the new game, not kept in a pointer
        // from before it.
        EXPECT_EQ(hud.GetMessageLog()->GetLineCount(), 0) << "a new mission starts with an empty log";
        hud.AddMessage(HvWString("again"), HvColor::Cyan);
        hud.ClearMessageLog();
        EXPECT_FALSE(hud.GetMessageLog()->IsVisible());
    }
    EXPECT_EQ(IOrlHudObjects::Existing(), nullptr) << "withdrawn with the elements";
}

} // namespace
