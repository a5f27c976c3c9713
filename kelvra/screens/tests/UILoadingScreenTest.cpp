// The loading screen on the sample "orl.res": the dots of the loading steps,
// the mission's facts, the layout by the display's size, the frame's quads
// and the hint.
#include <gtest/gtest.h>

#include "SampleRoot.h"
#include "foundation/HvRandom.h"
#include "framework/HvGameMessageHandler.h"
#include "screens/UILoadingScreen.h"
#include "testsupport/TempFolder.h"
#include "ui/components/HvTextComponent.h"
#include "ui/components/HvUIDraw.h"
#include "ui/widgets/HvPicture.h"

using namespace screentest;

namespace {

// Narrows the child's text so that tests can compare it with plain literals.
std::string Label(HvContainer* c, const char* name) { return Narrow(ScreenTextOf(c, name)); }

// Loads the sample with a fixed set of mission facts and keeps pointers to the loading screen and
// its fact box. The screen is left closed: each test changes facts or services first and then
// calls Open, because the opening is what reads them.
class LoadingScreen : public SampleRoot {
protected:
    void SetUp() override
    {
        SampleRoot::SetUp();
        services.facts.missionName = "Training 1: Movement";
        services.facts.mapName = "Training Yard";
        services.facts.mapShot = "shell\\t01_shot.hvb";
        services.facts.location = "Range 1";
        services.facts.date = "01 June 2003";
        services.facts.time = "01:00";
        // One number drives two things on the screen: 2 is expected both as the word "Rain" and as
        // frame 2 of WEATHER_IMAGE. In the same way difficulty 1 is expected as "Difficulty:
        // Veteran".
        services.facts.weather = 2;
        services.facts.gameTypeName = "Deathmatch";
        services.facts.difficulty = 1;
        services.facts.objectives = {"Reach the exit", "Stay alive", "Be quick"};
        Load();
        loading = Find<UILoadingScreen>("LOADING");
        ASSERT_NE(loading, nullptr);
        box = loading->FindComponent("BOX")->AsContainer();
        ASSERT_NE(box, nullptr);
    }
public:
    // A frame drawn on 191, as the UI manager's own frame does.
    void OnDrawNow(HvGameMessage*) { root.Run(); }

protected:
    // Each loading step taken adds one dot to this text, so its length is the count of steps
    // shown.
    std::string Progress() { return Label(loading, "PROGRESS"); }

    // Both pointers are looked up once in SetUp and used across Close and Open, so a screen that
    // was rebuilt on opening would break these tests.
    UILoadingScreen* loading = nullptr;
    HvContainer* box = nullptr;
};

TEST_F(LoadingScreen, SixteenLoadingStepsGiveSixteenDotsAndSixteenFrames)
{
    // The handler holds a pointer to this fixture, hence the unregistering at the end of the test.
    // OnDrawNow has to be public: the test's class derives from LoadingScreen, and a derived class
    // may not form &LoadingScreen::OnDrawNow for a protected member.
    spy.RegisterProcessor(191, new HvGameMessageHandler<LoadingScreen>(this, &LoadingScreen::OnDrawNow), 0, true);
    Open("LOADING");
    ASSERT_NE(loading->GetFrame(), nullptr);
    // Frames are counted from here, as the opening may have drawn already.
    const uint32_t before = loading->GetFrame()->draws;
    // 190 is one loading step and adds a dot; 191 then runs the root once, which draws the frame
    // once. Sixteen pairs must give 16 dots and a difference of 16 draws.
    for (int i = 0; i < 16; ++i) {
        Post(190);
        Post(191);
    }
    EXPECT_EQ(Progress(), std::string(16, '.'));
    EXPECT_EQ(loading->GetFrame()->draws - before, 16u);
    // A replay's load keeps the dots; the next mission's starts afresh.
    Close("LOADING");
    // Set while the screen is closed, as the next opening chooses by it: with 6 the dots stay, the
    // fact box gives way to REPLAYBOX and the mission's title is empty.
    services.playMode = 6;
    Open("LOADING");
    EXPECT_EQ(Progress(), std::string(16, '.'));
    EXPECT_FALSE(box->IsVisible());
    EXPECT_TRUE(loading->FindComponent("REPLAYBOX")->IsVisible());
    EXPECT_EQ(Label(loading, "MISSION"), "");
    Close("LOADING");
    // Back at 0, the opening itself clears the sixteen dots; no step is posted in between.
    services.playMode = 0;
    Open("LOADING");
    EXPECT_EQ(Progress(), "");
    // Hidden, the screen takes no more steps.
    Close("LOADING");
    Post(190);
    EXPECT_EQ(Progress(), "");
    spy.UnregisterProcessor(191, this);
}

TEST_F(LoadingScreen, TheDotsStopWhereTheLineIsFull)
{
    Open("LOADING");
    HvComponent* progress = loading->FindComponent("PROGRESS");
    // Narrow enough that the steps must overrun it: 200 dots would fit in 40 only if each took a
    // fifth of a unit or less.
    progress->width = 40;
    for (int i = 0; i < 200; ++i) Post(190);
    const size_t dots = Progress().size();
    // The two bounds rule out a line that takes no dots and one that never stops; the width check
    // then shows that the last dot accepted still fits.
    EXPECT_GT(dots, 0u);
    EXPECT_LT(dots, 200u);
    EXPECT_LE(dynamic_cast<HvTextComponent*>(progress)->TextWidth(), 40);
}

TEST_F(LoadingScreen, TheBoxShowsTheMissionsFacts)
{
    Open("LOADING");
    // The title is shown in capitals although the fact is in mixed case, while the location keeps
    // its case.
    EXPECT_EQ(Label(loading, "MISSION"), "TRAINING 1: MOVEMENT");
    EXPECT_EQ(Label(box, "LOC"), "Range 1");
    // Date and time are two facts joined into one line.
    EXPECT_EQ(Label(box, "AREA0"), "01 June 2003   |   01:00");
    EXPECT_EQ(Label(box, "AREA1"), "Deathmatch");
    EXPECT_EQ(Label(box, "AREA2"), "Difficulty: Veteran");
    EXPECT_EQ(Label(box, "WEATHER"), "Rain");
    EXPECT_EQ(box->FindComponent("WEATHER_IMAGE")->frameIndex, 2u);
    EXPECT_STREQ(loading->GetMapShot()->pictureFile.CStr(), "shell\\t01_shot.hvb");
    EXPECT_TRUE(box->IsVisible());
    EXPECT_FALSE(loading->FindComponent("REPLAYBOX")->IsVisible());
    Close("LOADING");
    // Closing empties the picture's file name, so the shot of one mission does not stay behind on
    // the closed screen.
    EXPECT_EQ(loading->GetMapShot()->pictureFile.Length(), 0u);
}

// One row of inputs (the flags and objectives) and the texts expected from them. lines always has
// four entries, as the box has four objective lines whatever the number of objectives.
struct FactsCase {
    const char* what;
    bool hasGameType, multiplayer, training;
    std::vector<HvWString> objectives;
    const char *title, *area1, *area2;
    std::vector<std::string> lines;
};

class LoadingFacts : public LoadingScreen, public ::testing::WithParamInterface<FactsCase> {};

TEST_P(LoadingFacts, TitleModeDifficultyAndFourObjectiveLines)
{
    const FactsCase& c = GetParam();
    services.facts.hasGameType = c.hasGameType;
    services.facts.multiplayer = c.multiplayer;
    // Set in every row, yet only the multiplayer row expects it in the text, as "Mode 2:
    // Deathmatch".
    services.facts.sessionMode = 2;
    services.training = c.training;
    services.facts.objectives = c.objectives;
    Open("LOADING");
    EXPECT_EQ(Label(loading, "MISSION"), c.title);
    EXPECT_EQ(Label(box, "AREA1"), c.area1);
    EXPECT_EQ(Label(box, "AREA2"), c.area2);
    std::vector<std::string> lines;
    // Lines without an objective must read as empty, so all four are collected and compared at
    // once.
    for (const char* n : {"OBJ0", "OBJ1", "OBJ2", "OBJ3"}) lines.push_back(Label(box, n));
    EXPECT_EQ(lines, c.lines);
}

// In these rows hasGameType swaps the mission's name for the map's, multiplayer puts the mode
// before the game type, and training empties the difficulty. Six objectives lose "e" and "f"; a
// single "x" is followed by three empty lines.
INSTANTIATE_TEST_SUITE_P(
    Cases, LoadingFacts,
    ::testing::Values(FactsCase{"three", false, false, false, {"a", "b", "c"}, "TRAINING 1: MOVEMENT", "Deathmatch",
                                "Difficulty: Veteran", {"a", "b", "c", ""}},
                      FactsCase{"six", false, false, false, {"a", "b", "c", "d", "e", "f"}, "TRAINING 1: MOVEMENT",
                                "Deathmatch", "Difficulty: Veteran", {"a", "b", "c", "d"}},
                      FactsCase{"none", true, false, true, {}, "TRAINING YARD", "Deathmatch", "", {"", "", "", ""}},
                      FactsCase{"multiplayer", true, true, false, {"x"}, "TRAINING YARD", "Mode 2: Deathmatch",
                                "Difficulty: Veteran", {"x", "", "", ""}}),
    [](const auto& info) { return std::string(info.param.what); });

// The expected places follow from the display's size. At 1024x768 the box is 300 wide, so x is
// (1024 - 300) / 2 = 362, and its y is 32 above the middle: (768 - 300) / 2 - 32 = 202. The hint,
// 400 wide, starts 10 below the box: 202 + 300 + 10 = 512. The progress line is 18 above the
// bottom edge: 768 - 18 = 750.
struct LayoutCase {
    int32_t width, height;
    int32_t boxX, boxY, hintX, hintY, progressY;
};

class LoadingLayout : public LoadingScreen, public ::testing::WithParamInterface<LayoutCase> {};

TEST_P(LoadingLayout, TheBoxAndTheHintSitInTheMiddleOfTheDisplay)
{
    const LayoutCase& c = GetParam();
    // The size must be in place before Open, which lays the screen out by it.
    services.displayWidth = c.width;
    services.displayHeight = c.height;
    Open("LOADING");
    EXPECT_EQ(loading->width, c.width);
    EXPECT_EQ(loading->height, c.height);
    HvComponent* hint = loading->FindComponent("RANDOMTEXTBOX");
    EXPECT_EQ(box->height, 300);
    EXPECT_EQ(hint->height, 60);
    EXPECT_EQ(box->x, c.boxX);
    EXPECT_EQ(box->y, c.boxY);
    EXPECT_EQ(hint->x, c.hintX);
    EXPECT_EQ(hint->y, c.hintY);
    EXPECT_EQ(loading->FindComponent("PROGRESS")->screenY, c.progressY);
    // The children follow their box.
    EXPECT_EQ(box->FindComponent("LOC")->screenY, box->screenY + box->FindComponent("LOC")->y);
}

INSTANTIATE_TEST_SUITE_P(Cases, LoadingLayout,
                         ::testing::Values(LayoutCase{1024, 768, 362, 202, 312, 512, 750},
                                           LayoutCase{800, 600, 250, 118, 200, 428, 582},
                                           LayoutCase{640, 480, 170, 58, 120, 368, 462}));

TEST_F(LoadingScreen, TheFrameIsSeventeenQuadsCutFromTheAtlas)
{
    Open("LOADING");
    HvUISurface* frame = loading->GetFrame();
    ASSERT_NE(frame, nullptr);
    loading->width = 1024;
    loading->height = 768;
    loading->BuildFrame(1024, 768);
    ASSERT_EQ(frame->QuadCount(), 17);
    EXPECT_EQ(frame->texture, u"load-screen.hvb");
    // Half a pixel in the display's 0 to 1 coordinates. Every expected position is shifted left
    // and up by it; the texture coordinates are not.
    const float hx = 0.5f / 1024, hy = 0.5f / 768;
    // l, t, r and b are display pixels, the other four are atlas pixels. Positions are divided by
    // 1024 and 768, texture coordinates by 1024 and 512. A mirrored quad has s0 greater than s1:
    // quad 6 runs from 256 / 1024 = 0.25 down to 0.
    struct Corner {
        int quad;
        float l, t, r, b, s0, t0, s1, t1;
    };
    const Corner corners[] = {
        {0, 0, 0, 256, 25, 0, 0, 256, 25},              // title left
        {1, 992, 0, 1024, 25, 562, 0, 594, 25},         // title cap
        {6, 768, 25, 1024, 153, 256, 25, 0, 153},       // upper corner, mirrored
        {9, 480, 736, 512, 768, 265, 383, 297, 415},    // bottom notch
        {11, 511, 736, 543, 768, 297, 383, 265, 415},   // its mirror, one pixel over
        {16, 544, 25, 768, 57, 265, 25, 267, 57},       // top strip
    };
    for (const Corner& c : corners) {
        // Four vertices belong to each quad, so quad 16 starts at vertex 64. Vertex 0 is the top
        // left corner and vertex 3 the bottom right one, which together fix the whole rectangle.
        const HvUIVertex* v = &frame->vertices[size_t(c.quad) * 4];
        EXPECT_FLOAT_EQ(v[0].x, c.l / 1024 - hx) << c.quad;
        EXPECT_FLOAT_EQ(v[0].y, c.t / 768 - hy) << c.quad;
        EXPECT_FLOAT_EQ(v[3].x, c.r / 1024 - hx) << c.quad;
        EXPECT_FLOAT_EQ(v[3].y, c.b / 768 - hy) << c.quad;
        EXPECT_FLOAT_EQ(v[0].s, c.s0 / 1024) << c.quad;
        EXPECT_FLOAT_EQ(v[0].t, c.t0 / 512) << c.quad;
        EXPECT_FLOAT_EQ(v[3].s, c.s1 / 1024) << c.quad;
        EXPECT_FLOAT_EQ(v[3].t, c.t1 / 512) << c.quad;
        EXPECT_FLOAT_EQ(v[0].z, 0.01f);
    }
    // A display of no size leaves the quads as they were.
    const std::vector<HvUIVertex> kept = frame->vertices;
    loading->BuildFrame(0, 0);
    EXPECT_EQ(frame->vertices[5].x, kept[5].x);
}

TEST_F(LoadingScreen, WithoutTheFramesTextureThereIsNoFrame)
{
    testsupport::TempFolder textures("loading-textures");
    // Points the drawing at an empty folder before the opening looks for the frame's texture.
    HvUIDraw::Install(textures.path);
    Open("LOADING");
    EXPECT_EQ(loading->GetFrame(), nullptr);
    // Drawing has to cope with the null frame as well, not just the opening.
    root.Run();
    HvUIDraw::Uninstall();
    HvUIDraw::Install("");
    HvUIDraw::Uninstall();
}

TEST_F(LoadingScreen, TheSurfacesStayWhileReleaseIsNotAllowed)
{
    Open("LOADING");
    loading->releaseAllowed = false;
    // While releaseAllowed is false the call leaves the frame alone; the same call after the flag
    // is set drops it, and GetFrame gives null from then on.
    loading->ReleaseSurface();
    EXPECT_NE(loading->GetFrame(), nullptr);
    loading->releaseAllowed = true;
    loading->ReleaseSurface();
    EXPECT_EQ(loading->GetFrame(), nullptr);
}

TEST_F(LoadingScreen, TheHintIsTheSeededGeneratorsPick)
{
    services.hints = {"First hint.", "Second hint.", "Third hint."};
    // The generator is global, so its seed is put back at the end; otherwise later tests would
    // draw from this test's sequence.
    const uint32_t saved = g_HvRandom.GetSeed();
    g_HvRandom.Seed(1234);
    // A twin with the same seed tells in advance what the screen will pick. It stays in step only
    // as long as an opening draws one number, with the range 0 to 2.
    HvRandom same;
    same.Seed(1234);
    const int32_t expected = same.RangeInt(0, 2);
    Open("LOADING");
    HvContainer* hintBox = loading->FindComponent("RANDOMTEXTBOX")->AsContainer();
    EXPECT_EQ(Label(hintBox, "RANDOMTEXT"), services.hints[size_t(expected)]);
    // A hint that cannot be read keeps the one before.
    Close("LOADING");
    // The twin's second draw is the hint the next opening will pick. Marking it unreadable
    // beforehand makes that opening fall back on the text already shown.
    services.unreadable = same.RangeInt(0, 2);
    Open("LOADING");
    EXPECT_EQ(Label(hintBox, "RANDOMTEXT"), services.hints[size_t(expected)]);
    g_HvRandom.Seed(saved);
}

// bytes is a std::string so that a row can carry a nul, which a plain char pointer would end at.
struct HintCase {
    const char* what;
    std::string bytes;
    size_t length;
    const char* starts;
};

class LoadingHintText : public ::testing::TestWithParam<HintCase> {};

TEST_P(LoadingHintText, StopsAtTheCapAndTheFirstNul)
{
    const HintCase& c = GetParam();
    const HvWString text = UILoadingScreen::HintText(c.bytes);
    EXPECT_EQ(text.Length(), c.length);
    // Only the start is compared, cut to the length of the expected text; the length check above
    // covers the rest.
    EXPECT_EQ(Narrow(text).substr(0, std::string(c.starts).size()), c.starts);
}

// The "nul" row passes 7 to the string's constructor, as the literal alone would end after "abc".
// The "high" row shows that each byte becomes one character: three bytes give length 3. In
// "capped" 5000 characters are cut to 4096.
INSTANTIATE_TEST_SUITE_P(Cases, LoadingHintText,
                         ::testing::Values(HintCase{"plain", "Check your corners.", 19, "Check"},
                                           HintCase{"nul", std::string("abc\0def", 7), 3, "abc"},
                                           HintCase{"capped", std::string(5000, 'a'), 4096, "aaaa"},
                                           HintCase{"high", "\xE9t\xE9", 3, "\xE9t\xE9"},
                                           HintCase{"empty", "", 0, ""}),
                         [](const auto& info) { return std::string(info.param.what); });

TEST_F(LoadingScreen, AClickOnAChildDoesNothing)
{
    Open("LOADING");
    // Drops what the opening posted, so that anything found later comes from the click.
    spy.posted.clear();
    HvGameMessage* m = HvGameMessage::Create(180);
    HvComponent* loc = box->FindComponent("LOC");
    // This reference is for the message, which carries the component as its parameter; the test
    // does not release it itself.
    loc->AddRef();
    m->AddParam(loc);
    loading->HandleGameMessage(m);
    m->Release();
    EXPECT_TRUE(spy.posted.empty());
    EXPECT_TRUE(loading->IsVisible());
}

TEST_F(LoadingScreen, NothingIsUpdatedWhileAMissionIsPlayed)
{
    Open("LOADING");
    const uint32_t before = loading->GetFrame()->draws;
    // While playing is set, a run of the root must not draw the frame. The single extra draw after
    // it is cleared shows that the skipped run is not made up for later.
    services.playing = true;
    root.Run();
    EXPECT_EQ(loading->GetFrame()->draws, before);
    services.playing = false;
    root.Run();
    EXPECT_EQ(loading->GetFrame()->draws, before + 1);
}

} // namespace
