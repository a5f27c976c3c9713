// The credits on the sample "orl.res" and fonts: the markup, the scroll by
// the clock, the layout of lines and pictures, the end and the ways out.
#include <gtest/gtest.h>

#include "SampleRoot.h"
#include "screens/UICredits.h"
#include "ui/HvFontMgr.h"
#include "ui/components/HvUIDraw.h"
#include "ui/fonts/HvFont.h"

#include <algorithm>

using namespace screentest;

namespace {

// The credits take their lines from a plain function pointer, which can carry no state, so the
// test's lines live in a global. Changing it while the screen is open changes what the next frame
// lays out.
std::vector<HvWString> g_lines;
std::vector<HvWString> TestLines() { return g_lines; }

// Brings up the fonts, the drawing and the line source around the sample root. Tests call Start to
// open the screen and Frames to move the clock, which stands still otherwise.
class Credits : public SampleRoot {
protected:
    void SetUp() override
    {
        SampleRoot::SetUp();
        fonts = HvFontMgr::GetInstance();
        fonts->Initialize(1024);
        ASSERT_TRUE(fonts->LoadFromFile((std::string(CORVANE_SAMPLE_DATA_DIR) + "/font.res").c_str()));
        // Expected heights are built from the loaded font's own line height, so they hold for
        // whatever size the sample font has.
        lineHeight = fonts->GetFont(UICredits::kFont)->GetHeight();
        HvUIDraw::Install(CORVANE_SAMPLE_DATA_DIR);
        UICredits::SetLineSource(&TestLines);
    }
    // Undoes SetUp in reverse, with the base last.
    void TearDown() override
    {
        UICredits::SetLineSource(nullptr);
        HvUIDraw::Uninstall();
        delete fonts;
        SampleRoot::TearDown();
    }
    void Start(std::vector<HvWString> lines)
    {
        // The lines are in place before the screen loads and opens, so its first layout already
        // sees them.
        g_lines = std::move(lines);
        Load();
        credits = Find<UICredits>("CREDITS");
        ASSERT_NE(credits, nullptr);
        Open("CREDITS", "MAIN");
    }
    // Runs up to n frames of the given length and stops early once the credits hide. The frame
    // time goes back to zero, so a later run of the root does not scroll by accident.
    void Frames(int n, float seconds)
    {
        HvClock::GetInstance()->frameTime = seconds;
        for (int i = 0; i < n && credits->IsVisible(); ++i) root.Run();
        HvClock::GetInstance()->frameTime = 0;
    }

    HvFontMgr* fonts = nullptr;
    int32_t lineHeight = 0;
    UICredits* credits = nullptr;
};

struct MarkupCase {
    const char* line;
    UICredits::Line::Kind kind;
    const char* text;
    int32_t width, height;
};

class CreditsMarkup : public ::testing::TestWithParam<MarkupCase> {};

// Parse needs no screen or font, so these cases run without the Credits fixture.
TEST_P(CreditsMarkup, EachLineIsABreakAPictureATitleOrText)
{
    const MarkupCase& c = GetParam();
    const UICredits::Line line = UICredits::Parse(HvWString(c.line));
    EXPECT_EQ(line.kind, c.kind) << c.line;
    EXPECT_EQ(Narrow(line.text), c.text) << c.line;
    EXPECT_EQ(line.width, c.width) << c.line;
    EXPECT_EQ(line.height, c.height) << c.line;
}

using K = UICredits::Line;
// Empty tokens between doubled commas are skipped and the closing brackets dropped. Sizes are held
// to 0 to 1024, so 2000 gives 1024 and -5 gives 0, and a size that is not a number counts as 0. An
// image line without exactly four tokens is ignored.
INSTANTIATE_TEST_SUITE_P(
    Cases, CreditsMarkup,
    ::testing::Values(MarkupCase{"<br>", K::kBreak, "", 0, 0},
                      MarkupCase{"<br> ", K::kText, "<br> ", 0, 0}, // trailing blanks: text
                      MarkupCase{"<image,badge.hvb,256,128>", K::kPicture, "badge.hvb", 256, 128},
                      MarkupCase{"<image,,badge.hvb,,256,,128>>", K::kPicture, "badge.hvb", 256, 128},
                      MarkupCase{"<image,badge.hvb,256>", K::kIgnored, "", 0, 0}, // three tokens
                      MarkupCase{"<image,a,b,c,d>", K::kIgnored, "", 0, 0},
                      MarkupCase{"<image,badge.hvb,2000,-5>", K::kPicture, "badge.hvb", 1024, 0},
                      MarkupCase{"<image,badge.hvb,wide,tall>", K::kPicture, "badge.hvb", 0, 0},
                      MarkupCase{"<title>Design", K::kTitle, "Design", 0, 0},
                      MarkupCase{"<title>", K::kTitle, "", 0, 0},
                      MarkupCase{"Ann Example", K::kText, "Ann Example", 0, 0},
                      MarkupCase{"", K::kText, "", 0, 0}));

struct ScrollCase {
    const char* what;
    float frameSeconds;
    int frames;
    int32_t top;
};

class CreditsScroll : public Credits, public ::testing::WithParamInterface<ScrollCase> {};

// At 60 Hz two frames make 33 ms, too little; the third reaches 50 ms, moves one pixel and drops
// the remainder. Sixty frames are therefore 20 steps, from 480 to 460.
TEST_P(CreditsScroll, OnePixelOncePer35MillisecondsDroppingTheRest)
{
    const ScrollCase& c = GetParam();
    Start({"one line"});
    EXPECT_EQ(credits->GetScrollTop(), 480);
    Frames(c.frames, c.frameSeconds);
    EXPECT_EQ(credits->GetScrollTop(), c.top);
}

INSTANTIATE_TEST_SUITE_P(Cases, CreditsScroll,
                         ::testing::Values(ScrollCase{"60Hz", 1.0f / 60, 60, 460},  // 20 px a second
                                           ScrollCase{"20Hz", 1.0f / 20, 20, 460},  // one a frame
                                           ScrollCase{"stall", 5.0f, 1, 479},       // one step, not a burst
                                           ScrollCase{"stopped", 0.0f, 30, 480}),
                         [](const auto& info) { return std::string(info.param.what); });

TEST_F(Credits, FortyLinesEndOnceTheLastHasLeftTheTop)
{
    std::vector<HvWString> lines(40, HvWString("A credit line"));
    Start(lines);
    // The layout ends 40 line heights below the scroll top (640 in a 16 pixel font).
    Frames(1, 0.0f);
    EXPECT_EQ(credits->GetLayoutEnd(), credits->GetScrollTop() + 40 * lineHeight);
    spy.posted.clear();
    int steps = 0;
    // Frames of 40 ms pass the 35 ms limit each time, so every frame moves one pixel. The bound of
    // 5000 ends the loop if the credits never close.
    while (credits->IsVisible() && steps < 5000) {
        Frames(1, 0.04f);
        ++steps;
    }
    EXPECT_FALSE(credits->IsActive());
    // The roll ends one pixel after the last line's bottom passes the top edge. With 16 pixel
    // lines that is 1121 steps, from 480 down to -641.
    EXPECT_EQ(credits->GetScrollTop(), -40 * lineHeight - 1);
    if (lineHeight == 16) {
        EXPECT_EQ(credits->GetScrollTop(), -641);
    }
    EXPECT_EQ(spy.posted, (std::vector<std::string>{"182(CREDITS)", "157()"}));
}

TEST_F(Credits, APictureTakesItsHeightAndALineAndIsCentredOnTheColumn)
{
    Start({"<image,credits_badge.hvb,256,128>", "below", "<image,credits_badge.hvb,256,128,9>"});
    Frames(1, 0.0f);
    const auto& images = credits->GetImages();
    ASSERT_EQ(images.size(), 1u);
    const UICredits::CreditImage& badge = images.begin()->second;
    EXPECT_EQ(badge.textureWidth, 256);
    EXPECT_EQ(badge.textureHeight, 128);
    const float W = 640, H = 480;
    // Vertex 0 is the top left corner and vertex 3 the bottom right. The picture runs from 32 to
    // 288, centred on x = 160, and the positions are fractions of the display moved back by half a
    // pixel.
    const HvUIVertex* v = badge.mesh->vertices.data();
    EXPECT_FLOAT_EQ(v[0].x, 32 / W - 0.5f / W);
    EXPECT_FLOAT_EQ(v[0].y, 480 / H - 0.5f / H);
    EXPECT_FLOAT_EQ(v[3].x, 288 / W - 0.5f / W);
    EXPECT_FLOAT_EQ(v[3].y, 608 / H - 0.5f / H);
    EXPECT_FLOAT_EQ(v[3].s, 1.0f);
    EXPECT_FLOAT_EQ(v[3].t, 1.0f);
    // 128 + a line for the picture, a line of text; the five-token line is ignored.
    EXPECT_EQ(credits->GetLayoutEnd(), 480 + 128 + 2 * lineHeight);
    // Its top is exactly on the bottom edge of the display at this point, and it is drawn all the
    // same; a line of text there would not be.
    EXPECT_GT(badge.mesh->draws, 0u);
}

TEST_F(Credits, AMissingPictureIsNotDrawnButKeepsItsSpace)
{
    // The missing file still gets an entry in the images, with a mesh that is never drawn. The
    // second line has too few tokens, so it adds neither an image nor any height.
    Start({"<image,not_there.hvb,100,50>", "<image,credits_badge.hvb,256>"});
    Frames(1, 0.0f);
    ASSERT_EQ(credits->GetImages().size(), 1u);
    EXPECT_EQ(credits->GetImages().begin()->second.mesh->draws, 0u);
    EXPECT_EQ(credits->GetLayoutEnd(), 480 + 50 + lineHeight);
}

TEST_F(Credits, BreaksTitlesAndTextTakeTheirHeights)
{
    Start({"<br>", "<title>", "", "<br> "});
    Frames(1, 0.0f);
    // The break takes one and a half lines, cut to whole pixels; the empty title, the empty line
    // and the break with a trailing blank take one each. With 16 pixel lines: 480 + 24 + 48 = 552.
    EXPECT_EQ(credits->GetLayoutEnd(), 480 + int32_t(lineHeight * 1.5f) + 3 * lineHeight);
}

TEST_F(Credits, TheBandsFadeTheTopAndTheBottom)
{
    Start({"x"});
    const HvUISurface& top = credits->GetTopBand();
    const HvUISurface& bottom = credits->GetBottomBand();
    // Each band is opaque at the display's edge and clear towards the middle: the top one over 0
    // to 64 pixels, the bottom one over 416 to 480.
    EXPECT_EQ(top.vertices[0].colour.alpha, 1.0f);
    EXPECT_EQ(top.vertices[2].colour.alpha, 0.0f);
    EXPECT_FLOAT_EQ(top.vertices[2].y, 64.0f / 480);
    EXPECT_EQ(bottom.vertices[0].colour.alpha, 0.0f);
    EXPECT_EQ(bottom.vertices[3].colour.alpha, 1.0f);
    EXPECT_FLOAT_EQ(bottom.vertices[0].y, 416.0f / 480);
    const uint32_t drawn = top.draws;
    Frames(1, 0.0f);
    EXPECT_EQ(top.draws, drawn + 1);
}

TEST_F(Credits, TextWhollyOffTheDisplayIsNotQueued)
{
    Start({"first", "second"});
    const HvUISurface& text = fonts->GetTextMesh();
    // At the start the first line's top is the display's bottom edge.
    const uint32_t before = text.draws;
    Frames(1, 0.0f);
    EXPECT_EQ(text.draws, before);
    Frames(1, 0.04f);
    EXPECT_EQ(credits->GetScrollTop(), 479);
    // One pixel of the first line now shows. The second starts a whole line lower, still below the
    // display, so the count rises by one and not two.
    EXPECT_EQ(text.draws, before + 1);
}

TEST_F(Credits, ALineThatChangesIsLaidOutAnew)
{
    Start({"<br>", "a"});
    Frames(1, 0.0f);
    EXPECT_EQ(credits->GetLayoutEnd(), 480 + int32_t(lineHeight * 1.5f) + lineHeight);
    // The screen stays open while its lines change. The picture line is now ignored and takes
    // nothing, so the old break's height must be gone and two single lines remain.
    g_lines = {"<image,credits_badge.hvb,256>", "a", "<title>b"};
    Frames(1, 0.0f);
    EXPECT_EQ(credits->GetLayoutEnd(), 480 + 2 * lineHeight);
    g_lines = {};
    Frames(1, 0.0f);
    // With no lines left, the layout ends where it starts.
    EXPECT_EQ(credits->GetLayoutEnd(), credits->GetScrollTop());
}

// A null child sends the message without a parameter. Otherwise the child's name goes along, as a
// click on that button would carry it.
struct LeaveCase {
    const char* what;
    uint16_t id;
    const char* child; // 180 with this child
    bool leaves;
};

class CreditsLeave : public Credits, public ::testing::WithParamInterface<LeaveCase> {};

TEST_P(CreditsLeave, ClicksAndAcceptAndBackLeave)
{
    const LeaveCase& c = GetParam();
    Start({"x"});
    spy.posted.clear();
    HvGameMessage* m = HvGameMessage::Create(c.id);
    if (c.child) m->AddParam(HvUIStr::Create(HvWString(c.child)));
    credits->HandleGameMessage(m);
    m->Release();
    const std::vector<std::string> left = {"182(CREDITS)", "157()"};
    // Leaving early posts the same two messages as reaching the end of the roll, and a message
    // that does not leave must post nothing at all.
    EXPECT_EQ(spy.posted, c.leaves ? left : std::vector<std::string>{});
    EXPECT_EQ(credits->IsVisible(), !c.leaves);
}

// A mouse button leaves when released, not when pressed, and message 180 leaves for BACK but not
// for another child.
INSTANTIATE_TEST_SUITE_P(Cases, CreditsLeave,
                         ::testing::Values(LeaveCase{"release_left", 163, nullptr, true},
                                           LeaveCase{"release_right", 165, nullptr, true},
                                           LeaveCase{"release_middle", 167, nullptr, true},
                                           LeaveCase{"accept", 188, nullptr, true},
                                           LeaveCase{"back_key", 189, nullptr, true},
                                           LeaveCase{"back_button", 180, "BACK", true},
                                           LeaveCase{"other_button", 180, "NEXT", false},
                                           LeaveCase{"press", 162, nullptr, false},
                                           LeaveCase{"key", 186, nullptr, false}),
                         [](const auto& info) { return std::string(info.param.what); });

TEST_F(Credits, ShowingAgainRestartsTheRollAndTheMusic)
{
    Start({"x"});
    Frames(10, 0.05f);
    // Ten frames of 50 ms are ten steps of one pixel, so the roll is clearly under way before it
    // is closed.
    EXPECT_EQ(credits->GetScrollTop(), 470);
    Close("CREDITS");
    Open("CREDITS", "MAIN");
    EXPECT_EQ(credits->GetScrollTop(), 480);
    // The calls are not cleared in between, so two entries mean the music was started once for
    // each showing.
    EXPECT_EQ(std::count(services.calls.begin(), services.calls.end(), "music Credits.wav -1 fade"), 2);
}

} // namespace
