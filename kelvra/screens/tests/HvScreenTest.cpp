// The screen base: its record, its map view and route, its cursor flag, its
// clicked-child and back handling, through a root read from bytes.
#include <gtest/gtest.h>

#include <cfloat>
#include <sstream>

#include "ScreenTestEnv.h"
#include "foundation/HvStrMgr.h"
#include "screens/HvScreen.h"
#include "testsupport/StringsResWriter.h"
#include "ui/OrlUIMgr.h"
#include "ui/components/HvComponentFactory.h"
#include "ui/components/HvRootContainer.h"

using namespace screentest;

namespace {

// Type byte shared by the factory entry and the bytes ScreenNode writes. Both sides use this
// constant, so loading a page node builds whatever maker is registered at that moment, which is
// how one test below swaps in its own screen class.
constexpr int32_t kTestType = 61;

HvComponent* MakeScreen() { return new HvScreen(); }

// Describes one page as it lies in the file: the screen's own record goes into head, the two texts
// become its children. A textId of 0xFFFFFFFF leaves the stored map name standing; an id found in
// the string table replaces it.
uires::Node ScreenNode(const std::string& name, uint32_t textId, const std::string& pda)
{
    uires::Node n = uires::Container(name, 0, 0, 640, 480);
    n.type = uint8_t(kTestType);
    n.flags = 0x12; // hidden until opened
    n.head = ScreenHead(textId, pda);
    n.Add(uires::Text(3, "OK", 10, 10, 100, 20, {}));
    n.Add(uires::Text(3, "PDA_CENTER", 10, 40, 100, 20, {}));
    return n;
}

class ScreenBase : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(HvComponentFactory::Register(kTestType, &MakeScreen));
        stringsres::File f;
        // One table of two strings, counted from zero, so text id 1 names "ridge". The "localised"
        // record case relies on this order.
        f.tables.push_back({{{"harbour", 0}, {"ridge", 0}}, {}});
        const std::vector<uint8_t> bytes = stringsres::Write(f);
        std::istringstream in(std::string(bytes.begin(), bytes.end()), std::ios::binary);
        ASSERT_TRUE(strings.Read(in, "strings.res"));
        ui = OrlUIMgr::GetInstance();
        HvScreen::InstallMaps(&maps);
    }
    // The installed maps object is a member of the fixture, so the static pointer to it is
    // withdrawn before the fixture is destroyed. The factory entry goes too, so a maker chosen by
    // one test does not stay bound to the type.
    void TearDown() override
    {
        HvScreen::InstallMaps(nullptr);
        HvComponentFactory::Register(kTestType, nullptr);
        ui->Release();
    }
    // A root holding the given screens, read from bytes and activated.
    bool Load(std::vector<uires::Node> screens)
    {
        uires::File f;
        f.tables = {{{1, 1, 1, 1}}};
        f.groups = 1;
        for (uires::Node& s : screens) f.root.Add(std::move(s));
        const std::vector<uint8_t> bytes = uires::Write(f);
        // The result is kept and returned after Initialize, which runs for a refused file as well.
        // Tests of bad input can therefore still ask the root for its error and its components.
        const bool ok = root.LoadFromBytes(bytes.data(), bytes.size(), false);
        root.Initialize();
        return ok;
    }
    HvScreen* Screen(const char* name) { return HvScreen::From(root.FindComponent(name)); }
    // Opens a screen the way the game does, by message 181 with three parameters in fixed order:
    // opener name, screen name, remember flag. An empty opener name leaves the screen without an
    // opener. The message is handed straight to the root, so its effects are there when this
    // returns.
    void Open(const char* opener, const char* screen, bool remember)
    {
        HvGameMessage* m = HvGameMessage::Create(181);
        m->AddParam(HvUIStr::Create(HvWString(opener)));
        m->AddParam(HvUIStr::Create(HvWString(screen)));
        m->AddParam(HvBool::Create(remember));
        root.HandleGameMessage(m);
        m->Release();
    }
    void Click(HvScreen* screen, const char* child)
    {
        // The click is raised through the screen itself, so no pointer position or hit test takes
        // part.
        screen->SendClick(screen->FindComponent(child));
    }

    Spy spy;
    LogCapture log;
    HvStrMgr strings;
    OrlUIMgr* ui = nullptr;
    FakeMaps maps;
    // Declared last, so it is destroyed first, while the strings, maps and spy declared above it
    // still exist.
    HvRootContainer root;
};

struct RecordCase {
    // Becomes the suffix of the generated test's name, so it must be unique in the list and hold
    // only letters, digits or underscores.
    const char* what;
    uint32_t textId;
    const char* stored;
    const char* name;
    const char* file;
    const char* room;
};

class ScreenRecord : public ScreenBase, public ::testing::WithParamInterface<RecordCase> {};

TEST_P(ScreenRecord, KeepsOrReplacesTheStoredNameAndBuildsTheMapNames)
{
    const RecordCase& c = GetParam();
    ASSERT_TRUE(Load({ScreenNode("PAGE", c.textId, c.stored)})) << root.LastError();
    HvScreen* s = Screen("PAGE");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->GetMapTextId(), c.textId);
    EXPECT_EQ(Narrow(s->GetMapName()), c.name);
    EXPECT_STREQ(s->GetMapFile().CStr(), c.file);
    EXPECT_STREQ(s->GetRoomPart().CStr(), c.room);
    // The container record after the screen record read whole.
    EXPECT_EQ(s->GetChildCount(), 2);
    EXPECT_NE(s->FindComponent("PDA_CENTER"), nullptr);
}

// In "localised" the record stores "dock", but text id 1 yields "ridge", and both derived names
// follow the replacement: ridge.map and ridgeroom0. In "none" the empty name gives empty derived
// names, not a bare ".map".
INSTANTIATE_TEST_SUITE_P(
    Cases, ScreenRecord,
    ::testing::Values(RecordCase{"stored", 0xFFFFFFFFu, "dock", "dock", "dock.map", "dockroom0"},
                      RecordCase{"localised", 0x00000001u, "dock", "ridge", "ridge.map", "ridgeroom0"},
                      RecordCase{"none", 0xFFFFFFFFu, "", "", "", ""}),
    [](const auto& info) { return std::string(info.param.what); });

TEST_F(ScreenBase, AMapNameCountPastTheEndRefusesTheFile)
{
    uires::Node n = ScreenNode("PAGE", 0xFFFFFFFFu, "");
    // Four bytes of 0xFF for the text id, then the name's count as little-endian 0x7FFFFFFF, or
    // 2147483647. A reader has to compare that count with the bytes left before it allocates or
    // copies.
    n.head = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F};
    EXPECT_FALSE(Load({n}));
    EXPECT_EQ(root.FindComponent("PAGE"), nullptr);
    EXPECT_NE(root.LastError().find("screen map name past the end"), std::string::npos) << root.LastError();
    // A file that ends inside the screen record.
    uires::File f;
    f.tables = {{{1, 1, 1, 1}}};
    f.root.Add(ScreenNode("PAGE", 0xFFFFFFFFu, "dock"));
    std::vector<uint8_t> bytes = uires::Write(f);
    // Writes the same file without the screen to learn how many bytes precede the first child.
    // Both files need the same tables, or the cut made below would fall elsewhere.
    const std::vector<uint8_t> alone = uires::Write([] {
        uires::File e;
        e.tables = {{{1, 1, 1, 1}}};
        return e;
    }());
    // The root's record without its children ends with the child count;
    // the screen's type byte and six bytes of its record follow.
    bytes.resize(alone.size() + 1 + 6);
    EXPECT_FALSE(root.LoadFromBytes(bytes.data(), bytes.size(), false));
}

TEST_F(ScreenBase, AScreenWithoutAMapNeverAsksForOneButSetsAndClearsTheCursor)
{
    ASSERT_TRUE(Load({ScreenNode("PAGE", 0xFFFFFFFFu, "")}));
    // Starts from a hidden cursor, so that the shown cursor after the open can be credited to the
    // open.
    ui->SetCursorShown(false);
    Open("", "PAGE", false);
    EXPECT_TRUE(Screen("PAGE")->IsVisible());
    EXPECT_TRUE(ui->IsCursorShown());
    // One frame is run while the page is shown. The empty log at the end thus covers acquiring,
    // updating and giving back a map.
    root.Run();
    Screen("PAGE")->Close();
    EXPECT_FALSE(Screen("PAGE")->IsVisible());
    EXPECT_FALSE(ui->IsCursorShown());
    EXPECT_TRUE(maps.log.empty());
}

TEST_F(ScreenBase, ShowingHoldsTheMapSelectsItsRoomAndHidingGivesItBack)
{
    // The screen asks the map for "dockroom0", built from its map name, and must pass the answer 3
    // on to the view.
    maps.map.rooms = {{"dockroom0", 3}};
    ASSERT_TRUE(Load({ScreenNode("PAGE", 0xFFFFFFFFu, "dock")}));
    HvScreen* s = Screen("PAGE");
    Open("", "PAGE", false);
    EXPECT_EQ(s->GetMap(), &maps.map);
    EXPECT_EQ(maps.count, 1);
    EXPECT_EQ(maps.view.currentMap, &maps.map);
    EXPECT_EQ(maps.view.currentRoom, 3);
    // Showing a shown screen again and hiding a hidden one do nothing.
    const std::vector<std::string> before = maps.log;
    // If a repeated show acquired the map again, the count would reach 2 and the single Close
    // below would leave one hold behind.
    s->SetVisible(true);
    EXPECT_EQ(maps.log, before);
    root.Run();
    EXPECT_EQ(maps.log.back(), "update");
    s->Close();
    EXPECT_EQ(s->GetMap(), nullptr);
    EXPECT_EQ(maps.count, 0);
    const std::vector<std::string> hidden = maps.log;
    s->SetVisible(false);
    EXPECT_EQ(maps.log, hidden);
    EXPECT_EQ(maps.log.front(), "acquire dock.map");
}

TEST_F(ScreenBase, AMapWithoutTheRoomPartShowsItsFirstRoomAndAMissingMapShowsNone)
{
    // The fake map has no rooms here, so the lookup of "dockroom0" fails and room 0 is shown
    // instead.
    ASSERT_TRUE(Load({ScreenNode("PAGE", 0xFFFFFFFFu, "dock")}));
    Open("", "PAGE", false);
    EXPECT_EQ(maps.view.currentRoom, 0);
    Screen("PAGE")->Close();
    maps.present = false;
    // The view still holds what the first opening put there. Without this reset the null check
    // below would judge old values.
    maps.view = UIMapView{};
    Open("", "PAGE", false);
    EXPECT_EQ(Screen("PAGE")->GetMap(), nullptr);
    EXPECT_EQ(maps.view.currentMap, nullptr);
    root.Run();
    EXPECT_NE(maps.log.back(), "update");
}

struct RouteCase {
    const char* what;
    std::vector<int> indices;
    size_t keys;
    bool marker;
};

class ScreenRoute : public ScreenBase, public ::testing::WithParamInterface<RouteCase> {};

TEST_P(ScreenRoute, PointsEndAtTheFirstGapOrTheCap)
{
    const RouteCase& c = GetParam();
    for (int i : c.indices) maps.map.points["dock" + std::to_string(i)] = {float(i), 0, 0};
    // Nine leftover keys stand for an earlier route. The cases that expect 0 or 1 keys show that a
    // new route replaces the old one.
    maps.view.routePositions.resize(9);
    ASSERT_TRUE(Load({ScreenNode("PAGE", 0xFFFFFFFFu, "dock")}));
    Open("", "PAGE", false);
    // For gap_at_5 the points dock0 to dock4 are found and dock5 is missing, so the search stops
    // with 5 keys and dock6 is not used. Fewer than two keys make no line, hence the route is
    // inactive for one point.
    EXPECT_EQ(maps.view.routePositions.size(), c.keys);
    EXPECT_EQ(maps.view.routeColours.size(), c.keys);
    EXPECT_EQ(maps.view.active, c.keys >= 2);
    if (c.marker) {
        EXPECT_EQ(maps.view.markerPosition.x, float(c.indices[0]));
    }
    // Shown from SetVisible: duration 0, so every key is 0 and the route shows at once.
    for (const auto& k : maps.view.routePositions) EXPECT_EQ(k.time, 0.0f);
    // The search may cost one lookup beyond the cap at most, however many points the map holds.
    EXPECT_LE(maps.map.lookups, HvScreen::kMaxRoutePoints + 1);
}

// Half open: Run(0, 300) gives 0 to 299, more than the 256 keys the capped case expects.
std::vector<int> Run(int from, int to)
{
    std::vector<int> v;
    for (int i = from; i < to; ++i) v.push_back(i);
    return v;
}

INSTANTIATE_TEST_SUITE_P(Cases, ScreenRoute,
                         ::testing::Values(RouteCase{"gap_at_5", {0, 1, 2, 3, 4, 6}, 5, false},
                                           RouteCase{"one_point", {0}, 1, true},
                                           RouteCase{"no_point", {}, 0, false},
                                           RouteCase{"no_first_point", {1, 2}, 0, false},
                                           RouteCase{"capped", Run(0, 300), 256, false}),
                         [](const auto& info) { return std::string(info.param.what); });

TEST_F(ScreenBase, RouteKeysFollowTheSegmentLengthsByShareOrBySpeed)
{
    maps.map.points = {{"r0", {0, 0, 0}}, {"r1", {3, 0, 0}}, {"r2", {3, 4, 0}}};
    ASSERT_TRUE(Load({ScreenNode("PAGE", 0xFFFFFFFFu, "dock")}));
    HvScreen* s = Screen("PAGE");
    Open("", "PAGE", false);
    HvClock::GetInstance()->gameTime = 100.0f;
    // The segments are 3 and 4 long, 7 in all. Spread over 14 seconds by share of length, the
    // second key falls at 14 * 3 / 7 = 6 and the last at 14. The offset of 1 second moves the
    // stamp back from 100 to 99.
    s->ShowRoute("r", 14.0f, 1.0f, false, true, false);
    UIMapView& v = maps.view;
    ASSERT_EQ(v.routePositions.size(), 3u);
    EXPECT_NEAR(v.routePositions[1].time, 6.0f, 1e-3f);
    EXPECT_NEAR(v.routePositions[2].time, 14.0f, 1e-3f);
    EXPECT_NEAR(v.routeColours[2].time, 14.0f, 1e-3f);
    // Exactly one half, although this point lies at 3/7 of the length: the colour does not follow
    // the distance as the times do.
    EXPECT_EQ(v.routeColours[1].colour.red, 0.5f);
    EXPECT_NEAR(v.startTime, 0.0f, 1e-6f);
    EXPECT_NEAR(v.endTime, 14.0f, 1e-3f);
    EXPECT_TRUE(v.reverse);
    EXPECT_TRUE(v.active);
    EXPECT_NEAR(v.playbackStamp, 99.0f, 1e-3f);
    EXPECT_EQ(v.durationLimit, 14.0f);
    // By speed 2: 1.5 and 3.5 seconds; the start offset is a share of the end.
    s->ShowRoute("r", 2.0f, 0.5f, true, false, true);
    EXPECT_NEAR(v.routePositions[1].time, 1.5f, 1e-3f);
    EXPECT_NEAR(v.routePositions[2].time, 3.5f, 1e-3f);
    EXPECT_NEAR(v.playbackStamp, 100.0f - 3.5f * 0.5f, 1e-3f);
    EXPECT_EQ(v.durationLimit, FLT_MAX);
    EXPECT_TRUE(v.persistent);
    EXPECT_FALSE(v.reverse);
    // The clock is a singleton that outlives this test, so its time is put back for the tests
    // after it.
    HvClock::GetInstance()->gameTime = 0;
}

TEST_F(ScreenBase, PdaCenterPostsTheMenuKeyToTheLocalPlayerAndOtherChildrenNothing)
{
    ASSERT_TRUE(Load({ScreenNode("PAGE", 0xFFFFFFFFu, "")}));
    Open("", "PAGE", false);
    // Opening the page may post messages of its own; they are dropped so that what follows comes
    // from the clicks.
    spy.posted.clear();
    spy.recipients.clear();
    Click(Screen("PAGE"), "OK");
    EXPECT_TRUE(spy.posted.empty());
    Click(Screen("PAGE"), "PDA_CENTER");
    ASSERT_EQ(spy.posted, std::vector<std::string>{"466(false)"});
    // Recipients are a bit mask, one bit per player: player 3 would be 8. The cast to 64 bits
    // comes before the shift so that high player numbers fit.
    EXPECT_EQ(spy.recipients[0], uint64_t(1) << HvGameMessage::LocalPlayer());
}

TEST_F(ScreenBase, BackClosesAndReopensTheOpenerWhichRecordsTheClosedScreen)
{
    ASSERT_TRUE(Load({ScreenNode("FIRST", 0xFFFFFFFFu, ""), ScreenNode("SECOND", 0xFFFFFFFFu, "")}));
    HvScreen* first = Screen("FIRST");
    HvScreen* second = Screen("SECOND");
    Open("", "FIRST", false);
    first->Close();
    // The first screen is already closed here, yet it is still recorded as the opener because the
    // flag asks for it.
    first->OpenScreen("SECOND", true);
    ASSERT_EQ(second->opener, first);
    ASSERT_FALSE(first->IsVisible());
    HvGameMessage* back = HvGameMessage::Create(HvScreen::kMsgBack);
    second->HandleGameMessage(back);
    back->Release();
    EXPECT_FALSE(second->IsVisible());
    EXPECT_TRUE(first->IsVisible());
    EXPECT_EQ(first->opener, second);
    // The closed screen has left the stack instead of staying beneath the reopened one.
    EXPECT_EQ(root.ScreenStack(), std::vector<HvComponent*>{first});
}

TEST_F(ScreenBase, BackWithoutAnOpenerOrWithADetachedOneDoesNothing)
{
    ASSERT_TRUE(Load({ScreenNode("PAGE", 0xFFFFFFFFu, "")}));
    HvScreen* s = Screen("PAGE");
    Open("", "PAGE", false);
    spy.posted.clear();
    s->Back();
    EXPECT_TRUE(spy.posted.empty());
    // A container with a name but no parent: it is a valid pointer, yet no root could open it by
    // that name.
    HvContainer loose;
    loose.name = "LOOSE";
    s->opener = &loose;
    s->Back();
    EXPECT_TRUE(spy.posted.empty());
    EXPECT_TRUE(s->IsVisible());
    // The container is local to this test while the screen lives until the fixture goes, so the
    // pointer is cleared before it would dangle.
    s->opener = nullptr;
}

} // namespace

namespace {
// A page that finds its one control the way every page does, counting how
// often it is activated and how often it looks its control up.
class LookupScreen : public HvScreen {
public:
    void Activate() override
    {
        HvScreen::Activate();
        ++activations;
        // ControlsDue is what limits the lookups. The base Activate runs first on every open, and
        // the search below is skipped while the pointers found earlier still belong to the current
        // tree.
        if (!ControlsDue()) return;
        ++lookups;
        ok = FindChild("OK");
    }
    // Static, because the factory creates the object and activation may happen before a test can
    // reach it. They keep their values between tests, so the test sets them to zero before
    // loading.
    static inline int32_t activations = 0, lookups = 0;
    HvComponent* ok = nullptr;
};

HvComponent* MakeLookupScreen() { return new LookupScreen(); }
} // namespace

TEST_F(ScreenBase, APageFindsItsControlsOncePerBuiltTreeThoughEveryOpenActivatesIt)
{
    // Replaces the maker that SetUp registered. It has to happen before Load, which creates the
    // page.
    ASSERT_TRUE(HvComponentFactory::Register(kTestType, &MakeLookupScreen));
    LookupScreen::activations = LookupScreen::lookups = 0;
    ASSERT_TRUE(Load({ScreenNode("PAGE", 0xFFFFFFFFu, "")}));
    auto* page = dynamic_cast<LookupScreen*>(Screen("PAGE"));
    ASSERT_NE(page, nullptr);
    Open("", "PAGE", false);
    page->Close();
    // Found by the first open at the latest; the opens after it only activate.
    const int32_t found = LookupScreen::lookups, activated = LookupScreen::activations;
    EXPECT_GE(found, 1);
    for (int32_t i = 0; i < 3; ++i) {
        Open("", "PAGE", false);
        page->Close();
    }
    EXPECT_EQ(LookupScreen::activations, activated + 3);
    EXPECT_EQ(LookupScreen::lookups, found);
    EXPECT_EQ(page->ok, page->FindComponent("OK"));

    // Another tree built (a container gaining children anywhere) makes the
    // next open look again, as does a tree destroyed.
    {
        // Building and destroying this unrelated container both happen before the next open, and
        // together they cost the page one new lookup, not two.
        HvContainer other;
        other.AddChild(new HvComponent());
    }
    Open("", "PAGE", false);
    page->Close();
    EXPECT_EQ(LookupScreen::lookups, found + 1);
    EXPECT_EQ(page->ok, page->FindComponent("OK"));
}
