/*
 * Checks the on-screen diagnostics of the render device: the statistics pages with their budget
 * colours, the frame rate line, the blinking warning sign and the overdraw map. Tests feed
 * counters into a device, run a draw step or a whole EndFrame, and read back what was drawn. Text
 * is caught by an installed text output, and quads by installed scene parts that can also write
 * into the device's call log. Time comes from a fake clock that the tests advance by hand.
 * EndFrame resets the counters, so tests that run several frames add their numbers again before
 * each one.
 */
#include "render/backends/HvD3D8RenderDevice.h"
#include "render/device/HvDeviceSceneParts.h"
#include "render/device/HvScreenQuad.h"
#include "render/device/HvTextOutput.h"
#include "render/surfaces/HvSurface.h"

#include "RenderTestDevice.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using rendertest::D3D8Device;

namespace {

struct Text {
    int x, y;
    std::string colour; // "red", "yellow", "green" or "other"
    std::string text;
};

// Keeps every text the device draws.
class TextLog : public HvTextOutput {
public:
    // Installs itself as the shared text output and leaves none behind when destroyed, so two of
    // these must not overlap: the first to go would remove the other.
    TextLog() { Install(this); }
    ~TextLog() override { Install(nullptr); }
    void DrawTextAtPixel(float x, float y, const HvColor& c, const std::u16string& text, float, float) override
    {
        std::string t(text.begin(), text.end());
        const char* name = c == Colour(255, 0, 0) ? "red" : c == Colour(255, 255, 0) ? "yellow"
                           : c == Colour(0, 255, 0) ? "green" : "other";
        texts.push_back({int(x), int(y), name, t});
    }
    float TextWidth(const std::u16string& text, float) const override { return float(text.size()) * 6; }
    float FontHeight(float) const override { return 8; }

    static HvColor Colour(int r, int g, int b)
    {
        HvColor c;
        c.SetBytes(r, g, b, 255);
        return c;
    }
    // Matches the whole text and returns the first hit, or null. The pointer leads into texts, so
    // it is invalid once that vector is cleared or grows.
    const Text* Find(const std::string& text) const
    {
        for (const Text& t : texts)
            if (t.text == text) return &t;
        return nullptr;
    }
    std::string All() const
    {
        std::string s;
        for (const Text& t : texts) s += std::to_string(t.x) + "," + std::to_string(t.y) + " " + t.colour + " " + t.text + "\n";
        return s;
    }
    std::vector<Text> texts;
};

struct Statistics : ::testing::Test {
    D3D8Device d;
    TextLog log;
    int h = 0;
    // The set-up is done here and not in a constructor because a fatal ASSERT returns from the
    // function, which a constructor does not allow.
    void SetUp() override
    {
        ASSERT_TRUE(d.initialized);
        d->ResetStatistics();
        d->menuBudget = true;
        h = d->GetHeight();
    }
    void Level(uint32_t statistic, uint32_t amount) { d->AddStatisticTo(statistic, 0, amount); }
};

} // namespace

TEST_F(Statistics, AnOverBudgetLevelLineShowsAloneInRedWithItsHeaderWhilePagesAreOff)
{
    Level(4, 60); // primitives, the menu budget's red limit is 50
    d->DrawStatistics();
    ASSERT_EQ(log.texts.size(), 2u) << log.All();
    EXPECT_EQ(log.texts[0].text, "Level Geometry:");
    EXPECT_EQ(log.texts[0].x, 4);
    // Positions are counted up from the bottom edge: the header of a geometry column at h - 240,
    // its rows from h - 225 in steps of 15.
    EXPECT_EQ(log.texts[0].y, h - 240);
    EXPECT_EQ(log.texts[0].colour, "green");
    EXPECT_EQ(log.texts[1].text, "Primitives Drawn: 60");
    EXPECT_EQ(log.texts[1].y, h - 225); // row 0: the rows close up
    EXPECT_EQ(log.texts[1].colour, "red");
    EXPECT_TRUE(d->warningFlag);
}

TEST_F(Statistics, NothingOverBudgetAndNoPageDrawsNothing)
{
    Level(4, 30);
    d->DrawStatistics();
    EXPECT_TRUE(log.texts.empty()) << log.All();
    EXPECT_FALSE(d->warningFlag);
}

TEST_F(Statistics, TotalsPageShowsZeroRatiosWithoutPrimitives)
{
    d->ToggleStatisticsPage(0);
    d->DrawStatistics();
    const Text* header = log.Find("Total:");
    ASSERT_NE(header, nullptr) << log.All();
    EXPECT_EQ(header->y, h - 432);
    const char* expected[] = {"Primitves Drawn: 0", "Verts Drawn: 0", "Verts per Prim: 0.00", "Faces per Prim: 0.00",
                              "Verts per Tri: 0.00", "Triangles: 0", "Lines: 0", "Points: 0"};
    for (int row = 0; row < 8; ++row) {
        const Text* t = log.Find(expected[row]);
        ASSERT_NE(t, nullptr) << expected[row] << "\n" << log.All();
        EXPECT_EQ(t->y, h - 416 + 16 * row) << expected[row];
        EXPECT_EQ(t->x, 4);
        EXPECT_EQ(t->colour, "green");
    }
}

TEST_F(Statistics, TotalsYellowAndRedLimits)
{
    d->AddStatistic(4, 200); // primitives: yellow above 134
    d->AddStatistic(9, 20000);
    // An amount added to one category also counts in the totals, and the totals line adds both
    // kinds of triangle: 20000 + 10001 = 30001, one above the limit.
    d->AddStatisticTo(12, 1, 10001); // triangles + screen triangles above 30000: red
    d->DrawStatistics();
    const Text* prims = log.Find("Primitves Drawn: 200");
    ASSERT_NE(prims, nullptr) << log.All();
    EXPECT_EQ(prims->colour, "yellow");
    const Text* tris = log.Find("Triangles: 30001");
    ASSERT_NE(tris, nullptr) << log.All();
    EXPECT_EQ(tris->colour, "red");
    // With the page off, only lines over a limit take up a row. Triangles have row 5 on the full
    // page but move up to row 1 here, below the primitives.
    EXPECT_EQ(tris->y, h - 416 + 16); // second drawn row
}

TEST_F(Statistics, TrianglesAndScreenTrianglesAreJudgedByTheirSum)
{
    Level(9, 500);
    // Neither 500 nor 3400 passes 3600 alone, so red on both lines can only come from the sum.
    Level(12, 3400); // 3900 above the menu budget's 3600
    d->DrawStatistics();
    const Text* tris = log.Find("Triangles Drawn: 500");
    const Text* screen = log.Find("Screen Triangles Drawn: 3400");
    ASSERT_NE(tris, nullptr) << log.All();
    ASSERT_NE(screen, nullptr) << log.All();
    EXPECT_EQ(tris->colour, "red");
    EXPECT_EQ(screen->colour, "red");
    EXPECT_EQ(tris->y, h - 225);
    EXPECT_EQ(screen->y, h - 225 + 15);
}

TEST_F(Statistics, TheBudgetSetFollowsTheMenuFlag)
{
    struct Case {
        bool menu;
        uint32_t category;
        uint32_t primitives;
        // Empty means that no line is expected at all.
        const char* colour; // of "Primitives Drawn"
    } cases[] = {
        {true, 3, 100, "yellow"}, // interface: 130 red, 50 yellow in the menus
        {false, 3, 100, "red"},   // and 20 while playing
        {true, 0, 100, "red"},    // level: 50 in the menus
        {false, 0, 100, "yellow"}, // 110 red, 55 yellow while playing
        {true, 2, 15, "yellow"},  // effects: 20, 10
        {false, 2, 15, ""},       // 40, 20: within budget, page off
    };
    for (const Case& c : cases) {
        log.texts.clear();
        // Without this reset the amounts would pile up: the second case would show 200 primitives
        // in category 3 instead of 100.
        d->ResetStatistics();
        d->menuBudget = c.menu;
        d->AddStatisticTo(4, c.category, c.primitives);
        d->DrawStatistics();
        const Text* t = log.Find("Primitives Drawn: " + std::to_string(c.primitives));
        if (!*c.colour) {
            EXPECT_EQ(t, nullptr) << log.All();
            continue;
        }
        ASSERT_NE(t, nullptr) << c.category << " " << c.menu << "\n" << log.All();
        EXPECT_EQ(t->colour, c.colour) << c.category << " " << c.menu;
    }
}

TEST_F(Statistics, GeometryPageOnShowsItsLinesInColumnAndHidesTheFinerOnesUnderDetail)
{
    d->ToggleStatisticsPage(2); // actor/character column
    d->AddStatisticTo(0, 1, 3);
    d->AddStatisticTo(5, 1, 90);
    d->AddStatisticTo(4, 1, 9);
    d->DrawStatistics();
    const Text* header = log.Find("Actor/Character Geometry:");
    ASSERT_NE(header, nullptr) << log.All();
    EXPECT_EQ(header->x, 164);
    const char* shown[] = {"Models Drawn: 3", "Meshes Drawn: 0", "Models Culled: 0", "Meshes Culled: 0",
                           "Primitives Drawn: 9", "Vertices Drawn: 90", "Triangles Drawn: 0"};
    for (int row = 0; row < 7; ++row) {
        const Text* t = log.Find(shown[row]);
        ASSERT_NE(t, nullptr) << shown[row] << "\n" << log.All();
        EXPECT_EQ(t->y, h - 225 + 15 * row);
        EXPECT_EQ(t->x, 164);
    }
    EXPECT_EQ(log.Find("Verts per Prim: 10.00"), nullptr); // detail switch on
    log.texts.clear();
    d->hideRatioLines = false;
    // Drawing leaves the counters alone, so the second pass still divides 90 vertices by 9
    // primitives and shows 10.00.
    d->DrawStatistics();
    EXPECT_NE(log.Find("Verts per Prim: 10.00"), nullptr) << log.All();
    EXPECT_NE(log.Find("Screen Lines Drawn: 0"), nullptr);
}

TEST_F(Statistics, PageSwitchFiveShowsNoPageAndSixTheTextureMemory)
{
    d->ToggleStatisticsPage(5);
    d->DrawStatistics();
    EXPECT_TRUE(log.texts.empty()) << log.All();
    // The toggle works as a switch, so this second call turns page 5 off again.
    d->ToggleStatisticsPage(5);
    d->ToggleStatisticsPage(6);
    d->AddTextureMemory(1, 4096);
    d->DrawStatistics();
    const Text* header = log.Find("Texture Memory:");
    ASSERT_NE(header, nullptr) << log.All();
    EXPECT_EQ(header->x, 164);
    EXPECT_EQ(header->y, h - 432);
    const Text* character = log.Find("Character Memory: 4096");
    ASSERT_NE(character, nullptr) << log.All();
    EXPECT_EQ(character->y, h - 416 + 16 * 2);
    EXPECT_NE(log.Find("Intercace Memory: 0"), nullptr);
}

TEST_F(Statistics, ScenePageLimits)
{
    d->AddStatistic(14, 15); // rooms: yellow above 10
    d->AddStatistic(16, 5);  // lights: red above 4
    d->AddStatistic(19, 40); // actors within 50
    d->DrawStatistics();
    const Text* header = log.Find("Scene:");
    ASSERT_NE(header, nullptr) << log.All();
    EXPECT_EQ(header->x, 484);
    const Text* rooms = log.Find("Rooms: 15");
    const Text* lights = log.Find("Lights: 5");
    ASSERT_NE(rooms, nullptr);
    ASSERT_NE(lights, nullptr);
    EXPECT_EQ(rooms->colour, "yellow");
    EXPECT_EQ(lights->colour, "red");
    EXPECT_EQ(lights->y, h - 416 + 16);
    EXPECT_EQ(log.Find("Actors: 40"), nullptr);
}

TEST_F(Statistics, TheOverlayPassAtTheEndOfTheFrameResetsTheCounters)
{
    d->showFrameRate = false;
    d->statisticsVisible = true;
    Level(4, 60);
    d->BeginScene();
    // EndFrame has to draw before it resets: the line still shows 60, while both the total and the
    // category counter read 0 afterwards.
    d->EndFrame(nullptr, false);
    EXPECT_NE(log.Find("Primitives Drawn: 60"), nullptr) << log.All();
    EXPECT_EQ(d->totals[4], 0u);
    EXPECT_EQ(d->byCategory[4][0], 0u);
}

namespace {
// The time returned by FakeClock, in milliseconds. It outlives a single test, so each test that
// uses the clock sets it before its first frame.
uint32_t g_ms = 0;
uint32_t FakeClock() { return g_ms; }
} // namespace

TEST_F(Statistics, FrameRateLineIsMeasuredOverMoreThanASecondAndColouredByIt)
{
    d->SetClock(FakeClock);
    g_ms = 1000;
    d->DrawFrameRate(); // the first frame starts the measure
    ASSERT_EQ(log.texts.size(), 2u);
    EXPECT_EQ(log.texts[0].text, "");
    EXPECT_EQ(log.texts[0].colour, "red");
    // Evenly spaced frames; the last one of each run is the first past a second.
    struct Run {
        // A run lasts frames * spacingMs and ends just past a second: 29 * 35 = 1015, 48 * 21 =
        // 1008, 67 * 15 = 1005. The first run also counts the frame that started the measure, so
        // 30 / 1.015 = 29.6 is shown as 30. Later runs start from the frame that ended the one
        // before: 48 / 1.008 = 47.6 is shown as 48.
        uint32_t frames, spacingMs;
        const char* text;
        const char* colour;
    } runs[] = {
        {29, 35, "30 fps (640x480x32)", "red"},    // 30 frames with the first in 1.015 s: 29.6
        {48, 21, "48 fps (640x480x32)", "yellow"}, // 48 in 1.008 s
        {67, 15, "67 fps (640x480x32)", "green"},  // 67 in 1.005 s
    };
    for (const Run& r : runs) {
        for (uint32_t f = 0; f < r.frames; ++f) {
            log.texts.clear();
            g_ms += r.spacingMs;
            d->DrawFrameRate();
            // This is the last frame but one, at 980, 987 or 990 ms into the measure. The new
            // figure must not show yet; the line still holds the previous text.
            if (f + 2 == r.frames) {
                ASSERT_NE(log.texts[0].text, r.text) << "measured before a second passed";
            }
        }
        ASSERT_EQ(log.texts.size(), 2u);
        EXPECT_EQ(log.texts[0].text, r.text);
        EXPECT_EQ(log.texts[0].colour, r.colour) << r.text;
        EXPECT_EQ(log.texts[0].x, 4);
        EXPECT_EQ(log.texts[0].y, 0);
        EXPECT_EQ(log.texts[1].x, 220);
        EXPECT_EQ(log.texts[1].text, std::string(d->Description().begin(), d->Description().end()));
    }
}

// ---- the warning sign and the overdraw map ----

namespace {

// Scene parts that make quads noting what is done to them in the device's
// call log, so that their draws show among the device's calls.
class QuadParts : public HvDeviceSceneParts {
public:
    // Holds a reference to the QuadParts that made it and writes into it, so the parts must
    // outlive the quad.
    class Quad : public HvScreenQuad {
    public:
        Quad(QuadParts& parts, HvSurface* texture) : parts_(parts)
        {
            parts_.made.push_back(texture ? texture->name.CStr() : "tint");
        }
        void SetCorners(const float c[4][3]) override
        {
            parts_.corners = {c[0][0], c[0][1], c[1][0], c[1][1], c[2][0], c[2][1], c[3][0], c[3][1]};
        }
        void SetColour(const HvColor& colour) override { parts_.colour = colour; }
        void Draw(HvCamera* camera) override
        {
            // The marker goes into the same log as the device's calls, which lets a test check the
            // order of draws and state changes. The log is optional and stays null unless a test
            // sets it.
            if (parts_.log) parts_.log->Add("<quad>", {});
            // The colour is copied at the moment of drawing, because one quad can be recoloured
            // and drawn many times.
            parts_.draws.push_back({parts_.colour, camera});
        }

    private:
        QuadParts& parts_;
    };
    // previous_ is read in the initialiser list, before Install replaces it, so that the
    // destructor can put the former parts back.
    QuadParts() : previous_(Installed()) { Install(this); }
    ~QuadParts() override { Install(previous_); }
    std::shared_ptr<HvLightMgr> MakeLightMgr() const override { return nullptr; }
    std::shared_ptr<HvModelCache> MakeModelCache() const override { return nullptr; }
    void SetLightDevice(HvLightMgr&, IDirect3D8*, IDirect3DDevice8*) const override {}
    void ReleaseModels(HvModelCache&) const override {}
    void BindStateSets() const override {}
    std::unique_ptr<HvScreenQuad> MakeScreenQuad(HvSurface* texture) const override
    {
        // The factory method is const but a quad needs to write to its maker. The cast is valid as
        // long as the QuadParts object itself is not declared const, as in the tests below.
        return std::make_unique<Quad>(const_cast<QuadParts&>(*this), texture);
    }

    struct Drawn {
        HvColor colour;
        HvCamera* camera;
    };
    mutable std::vector<std::string> made;
    std::vector<float> corners;
    HvColor colour;
    std::vector<Drawn> draws;
    D3D8CallLog* log = nullptr;

private:
    const HvDeviceSceneParts* previous_;
};

// The quads never look at the camera they are handed: any address will do.
HvCamera* const kCamera = reinterpret_cast<HvCamera*>(uintptr_t(0x1000));

} // namespace

TEST(DiagnosticQuads, TheWarningSignBlinksInTheTopRightCornerWhileABudgetIsExceeded)
{
    // Declared before the device, so it is installed while the device is created and destroyed
    // after it.
    QuadParts parts;
    D3D8Device d;
    ASSERT_TRUE(d.initialized);
    TextLog texts;
    g_ms = 1000;
    d->SetClock(&FakeClock);
    d->statisticsVisible = true;
    d->SetOverlayCamera(kCamera);
    d->menuBudget = true;

    // Within every budget: the sign is made on the first pass, not drawn.
    // (No sign texture is in the tests' data folders: its quad is made
    // untextured.)
    d->EndFrame(nullptr, false);
    EXPECT_EQ(parts.made.size(), 1u);
    EXPECT_TRUE(parts.draws.empty());

    // Over a budget: drawn through the overlay camera at the corner.
    d->AddStatisticTo(4, 0, 60);
    g_ms = 1500; // half a second since the last measurement
    d->EndFrame(nullptr, false);
    ASSERT_EQ(parts.draws.size(), 1u);
    EXPECT_EQ(parts.draws[0].camera, kCamera);
    EXPECT_EQ(parts.corners, (std::vector<float>{0.9f, 0.133f, 1.0f, 0.133f, 1.0f, 0.0f, 0.9f, 0.0f}));
    EXPECT_FLOAT_EQ(d->warningBlinkTimer, 0.5f);

    // The timer runs modulo 50; the sign shows while it is below 25.
    struct Case {
        float timer;
        float expected;
        bool drawn;
    } cases[] = {{24.0f, 24.5f, true}, {24.6f, 25.1f, false}, {49.6f, 0.1f, true}, {149.8f, 0.3f, true}};
    // The clock stays at 1500, so each frame adds the same 0.5 to the timer. 49.6 becomes 50.1 and
    // wraps to 0.1. 149.8 becomes 150.3 and must give 0.3, which a single subtraction of 50 would
    // miss.
    for (const Case& c : cases) {
        parts.draws.clear();
        d->warningBlinkTimer = c.timer;
        d->AddStatisticTo(4, 0, 60);
        d->EndFrame(nullptr, false);
        EXPECT_NEAR(d->warningBlinkTimer, c.expected, 1e-4) << c.timer;
        EXPECT_EQ(parts.draws.size(), c.drawn ? 1u : 0u) << c.timer;
    }
    EXPECT_EQ(parts.made.size(), 1u) << "made once";

    // Without an overlay camera nothing is drawn.
    parts.draws.clear();
    d->SetOverlayCamera(nullptr);
    // Zero lies in the lit half of the cycle, so the missing draw is due to the camera and not to
    // the blinking.
    d->warningBlinkTimer = 0;
    d->AddStatisticTo(4, 0, 60);
    d->EndFrame(nullptr, false);
    EXPECT_TRUE(parts.draws.empty());
}

TEST(DiagnosticQuads, WithTheFrameRateLineOffTheSignStaysLit)
{
    QuadParts parts;
    D3D8Device d;
    TextLog texts;
    d->showFrameRate = false;
    d->statisticsVisible = true;
    d->menuBudget = true;
    d->SetOverlayCamera(kCamera);
    // With the frame rate line off the timer does not advance; it stays at 0, below 25, and the
    // sign is drawn in each of the three frames.
    for (int frame = 0; frame < 3; ++frame) {
        d->AddStatisticTo(4, 0, 60);
        d->EndFrame(nullptr, false);
    }
    EXPECT_EQ(parts.draws.size(), 3u);
    EXPECT_EQ(d->warningBlinkTimer, 0.0f);
}

TEST(DiagnosticQuads, TheOverdrawMapCountsInTheStencilAndPaintsEightBands)
{
    QuadParts parts;
    D3D8Device d(D3D8RecordingConfig::Default(), 0x10);
    ASSERT_TRUE(d.initialized);
    ASSERT_TRUE(d->OverdrawView()) << "the default recording back buffer is X8R8G8B8";
    TextLog texts;
    d->showFrameRate = false;
    d->SetOverlayCamera(kCamera);
    parts.log = &d.Log();

    // Reduces the log to what matters for the stencil, in call order: states 52 to 59 as
    // "state=value", clears as "clear flags colour", and quad draws. Other render states are
    // dropped, so the comparisons below do not depend on them.
    auto states = [&] {
        std::vector<std::string> out;
        for (const D3D8Call& c : d.Log().Calls()) {
            if (c.method == "SetRenderState" && c.args.at(0) >= D3DRS_STENCILENABLE &&
                c.args.at(0) <= D3DRS_STENCILWRITEMASK)
                out.push_back(std::to_string(c.args.at(0)) + "=" + std::to_string(c.args.at(1)));
            else if (c.method == "Clear")
                out.push_back("clear " + std::to_string(c.args.at(1)) + " " + std::to_string(c.args.at(2)));
            else if (c.method == "<quad>")
                out.push_back("quad");
        }
        return out;
    };
    d.Log().Clear();
    d->BeginOverdrawCount();
    // The stencil is cleared, then set to pass always (56=8) and write all bits. Both the
    // depth-fail and the pass operation are 4, increment with saturation, so a pixel is counted
    // even when the depth test rejects it.
    EXPECT_EQ(states(), (std::vector<std::string>{"clear 4 0", "52=1", "56=8", "57=0", "58=0", "59=4294967295", "53=1",
                                                  "54=4", "55=4"}));
    d.Log().Clear();
    d->EndFrame(nullptr, false);
    // All stencil operations become keep (1), so painting does not disturb the counts. The test is
    // not-equal (6) against 0 under the mask 1 << k, so quad k covers the pixels whose count has
    // bit k set. A count of 5, binary 101, passes quads 0 and 2; quad 2 comes later, so the
    // highest set bit picks the band: 1, 2 to 3, 4 to 7, up to 128 to 255.
    std::vector<std::string> expected = {"53=1", "54=1", "55=1", "56=6", "57=0", "clear 1 4278190080"};
    for (uint32_t k = 0; k < 8; ++k) {
        expected.push_back("58=" + std::to_string(1u << k));
        expected.push_back("quad");
    }
    expected.push_back("52=0");
    EXPECT_EQ(states(), expected);
    // One untextured quad serves all eight bands and is only recoloured between draws.
    ASSERT_EQ(parts.made, (std::vector<std::string>{"tint"}));
    EXPECT_EQ(parts.corners, (std::vector<float>{0, 1, 1, 1, 1, 0, 0, 0}));
    ASSERT_EQ(parts.draws.size(), 8u);
    const HvColor& blue = parts.draws[0].colour;
    EXPECT_EQ(blue, HvD3D8RenderDevice::kOverdrawColours[0]);
    EXPECT_FLOAT_EQ(blue.blue, 1.0f);
    EXPECT_FLOAT_EQ(parts.draws[4].colour.red, 147.0f * HvColor::kByteScale);
    EXPECT_EQ(parts.draws[7].colour, TextLog::Colour(255, 0, 0));

    // Without the overdraw view neither step does anything.
    D3D8Device plain;
    plain.Log().Clear();
    plain->BeginOverdrawCount();
    plain->DrawOverdraw(kCamera);
    EXPECT_EQ(plain.Log().Size(), 0u);
}
