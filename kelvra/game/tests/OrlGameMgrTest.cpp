#include "ForkedRun.h"
#include "GameTestEnvironment.h"

#include "data/MissionFile.h"
#include "data/OrlDataMgr.h"
#include "framework/HvGameInfoMgr.h"
#include "framework/HvGameMessageMgr.h"
#include "framework/HvGameStateMgr.h"
#include "ui/components/HvRootContainer.h"
#include "framework/HvNetworkMgr.h"
#include "framework/HvTypedValue.h"
#include "multiplayer/OrlStateMgr.h"
#include "screens/AfterActionServices.h"
#include "screens/OrlScreenServices.h"
#include "sim/OrlSimulationMgr.h"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace {

TEST(OrlGameMgrTest, ChildrenAreUpdatedInFrameOrderWithTheNetworkTwice)
{
    OrlGameMgr& game = TheGame();
    std::vector<std::string> names;
    for (int32_t i = 0; i < game.GetChildCount(); ++i) names.push_back(game.GetChild(i)->GetName());
    const std::vector<std::string> expected = {"Messaging", "Clock",        "Input",      "Network",
                                               "Simulation", "Network",     "UI",         "Data Manager",
                                               "Game State", "AI",          "Scripting",  "Rules"};
    EXPECT_EQ(names, expected);
    EXPECT_EQ(game.GetChild(3), game.GetChild(5));
    EXPECT_TRUE(game.IsInitialized());
    EXPECT_STREQ(game.GetName(), "Game");
    EXPECT_EQ(game.GetTypeId(), 23);
    EXPECT_NE(game.Get(OrlGameMgr::kUIMgr), nullptr);
    EXPECT_NE(game.Get(OrlGameMgr::kConstants), nullptr);
    EXPECT_EQ(game.Set(OrlGameMgr::kConstants, nullptr), nullptr) << "the constants entry has no setter";
    EXPECT_NE(game.Get(OrlGameMgr::kConstants), nullptr);
}

TEST(OrlGameMgrTest, TimingsArePostedOnlyWithTheGameCounters)
{
    OrlGameMgr& game = TheGame();
    OrlOptions* options = OrlStateMgr::Existing()->GetOptions();
    MessageRecorder rec;
    rec.Listen({OrlGameMgr::kMsgTimings});
    options->gameCounters = false;
    game.lastUpdateTime = 0.0;
    game.Update();
    game.ReportTimings();
    EXPECT_TRUE(rec.seen.empty());
    EXPECT_EQ(game.lastUpdateTime, 0.0);

    options->gameCounters = true;
    game.Update();
    options->gameCounters = false;
    ASSERT_GT(game.lastUpdateTime, 0.0);
    game.ReportTimings();
    ASSERT_EQ(rec.seen.size(), 12u);
    for (int i = 0; i < 12; ++i) {
        EXPECT_EQ(rec.seen[i].paramCount, 4);
        EXPECT_EQ(rec.seen[i].longs[1], i);
    }
    rec.Stop();
}

// A game port N whose TCP port (N + 2) and UDP port (N) are free here now:
// a case that hosts then never meets another test's game on the fixed ports.
uint16_t FreeGamePort()
{
    for (uint16_t n = uint16_t(20000 + getpid() % 20000);; n = uint16_t(20000 + (n - 20000 + 7) % 40000)) {
        const int tcp = socket(AF_INET, SOCK_STREAM, 0), udp = socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_ANY);
        a.sin_port = htons(uint16_t(n + 2));
        bool ok = bind(tcp, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
        a.sin_port = htons(n);
        ok = ok && bind(udp, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
        close(tcp);
        close(udp);
        if (ok) return n;
    }
}

struct StartCase {
    const char* label;
    uint32_t flags;
    bool intro;
    std::vector<uint16_t> ids; // 37, 88, 125, 181, 183, 231 in the order they arrive
    uint32_t state;            // the requested state
    std::u16string screen;
};

class SelectInitialStateTest : public ::testing::TestWithParam<StartCase> {};

TEST_P(SelectInitialStateTest, PostsTheFirstStateAndScreen)
{
    const StartCase& c = GetParam();
    OrlGameMgr& game = TheGame();
    OrlStateMgr* state = OrlStateMgr::Existing();
    const uint32_t was = state->GetCurrentState();
    const uint32_t allFlags = 0x1 | 0x2 | 0x20 | 0x80 | 0x100;
    // A mission of its own, with no organisation beside it, whatever command
    // line an earlier test left.
    state->StoreCommandLine(("-mission mission\\none.mis -port " + std::to_string(FreeGamePort())).c_str());
    state->ParseCommandLine();
    state->SetFlags(allFlags, false);
    state->SetFlags(c.flags, true);
    state->GetOptions()->introMovie = c.intro;
    // The known state below keeps network mode 2, so an earlier case's session
    // would stay and a host already connected is not announced again (no 98):
    // leave it as the main menu does.
    if (HvNetworkMgr* net = HvNetworkMgr::Existing()) net->SetNetworkMode(1);
    EnterState(0x01020304); // a known state, so a request is never equal to it
    MessageRecorder rec;
    rec.Listen({37, 88, 125, 181, 183, 231});
    game.SelectInitialState();
    FlushMessages();
    rec.Stop();
    // The intro screen plays its video on threads of its own; later cases
    // fork this process, so the screen goes before them.
    if (c.intro) {
        HvGameMgr::PostToSelf(HvGameMessage::Create(OrlGameMgr::kMsgCloseScreens));
        FlushMessages();
    }
    state->SetFlags(allFlags, false);
    state->GetOptions()->introMovie = false;
    // Later cases share this game and expect it where this case found it.
    EnterState(was);

    EXPECT_EQ(rec.Ids(), c.ids) << c.label;
    for (const RecordedMessage& m : rec.seen) {
        if (m.id == 37) {
            EXPECT_EQ(m.firstULong, c.state) << c.label;
        }
        if (m.id == 181) {
            EXPECT_EQ(m.firstText, c.screen) << c.label;
        }
        if (m.id == 231) {
            EXPECT_EQ(m.paramCount, 5);
            EXPECT_EQ(m.bools[3], (c.flags & 0x20) != 0) << "joining client";
        }
    }
}

std::vector<StartCase> StartCases()
{
    // With levels 3, 2, 1 replaced and level 0 (04) kept from 0x01020304.
    return {
        {"nothing, intro off", 0, false, {37, 125, 183, 181}, 0x03010000, u"MAIN"},
        {"nothing, intro on", 0, true, {181}, 0, u"INTRO_MOVIE"},
        {"mission without toe", 0x1, false, {37, 125, 183, 181}, 0x03010000, u"MAIN"},
        // Play begins with every screen closed (183, the game root's).
        {"mission and toe", 0x3, true, {37, 183}, 0x06011A00, u""},
        {"joining client", 0x20, true, {231, 37, 181}, 0x03021604, u"CLIENT_JOIN"},
        // The lobby request (98, code 1) has the game root open the lobby
        // afresh: all closed, then "MULTI_PREGAME".
        {"server wins over client", 0x180, true, {231, 37, 183, 181, 181}, 0x03021004, u"MULTI_PREGAME"},
        {"client", 0x100, true, {88, 181}, 0, u"CONNECTING"},
    };
}

INSTANTIATE_TEST_SUITE_P(Branches, SelectInitialStateTest, ::testing::ValuesIn(StartCases()));

TEST(OrlGameMgrTest, StateLevelsReplaceOneLevel)
{
    struct Row {
        uint32_t code;
        int level;
        uint8_t v;
        uint32_t expected;
    } rows[] = {{0x11223344, 3, 0x06, 0x06223344}, {0x11223344, 2, 0x02, 0x11023344},
                {0x11223344, 1, 0x16, 0x11221644}, {0xFFFFFFFF, 1, 0x00, 0xFFFF00FF}};
    for (const Row& r : rows) {
        const uint32_t got = r.level == 3 ? OrlGameMgr::SetStateLevel3(r.code, r.v)
                           : r.level == 2 ? OrlGameMgr::SetStateLevel2(r.code, r.v)
                                          : OrlGameMgr::SetStateLevel1(r.code, r.v);
        EXPECT_EQ(got, r.expected);
    }
}

TEST(OrlGameMgrTest, ReturnToMenuGoesToTheMultiplayerSetupFromAMultiplayerState)
{
    TheGame();
    MessageRecorder rec;
    rec.Listen({37, 122, 157, 181});
    EnterState(0x03021000);
    rec.Clear();
    HvGameMgr::PostToSelf(HvGameMessage::Create(157));
    FlushMessages();
    ASSERT_FALSE(rec.seen.empty());
    // The server passes 157 on (to the other members: not to itself), then
    // asks for the setup screen and resets the clients with 122.
    bool setup = false, reset = false;
    for (const RecordedMessage& m : rec.seen) {
        if (m.id == 37 && m.firstULong == OrlGameMgr::kStateMultiplayerSetup) setup = true;
        if (m.id == 181) {
            EXPECT_EQ(m.firstText, u"MULTI_SETUP");
        }
        if (m.id == 122) reset = true;
    }
    EXPECT_TRUE(setup);
    EXPECT_FALSE(reset) << "122 goes to the ordinary members, which a single player has none of";
    rec.Clear();
    HvGameMgr::PostToSelf(HvGameMessage::Create(157));
    FlushMessages();
    bool menu = false;
    for (const RecordedMessage& m : rec.seen)
        if (m.id == 37 && m.firstULong == OrlGameMgr::kStateMainMenu) menu = true;
    EXPECT_TRUE(menu) << "from the setup state (level 2 = 1) back to the main menu";
    rec.Stop();
}

TEST(OrlGameMgrTest, QuitMessageStopsTheFrameLoop)
{
    OrlGameMgr& game = TheGame();
    ASSERT_TRUE(game.IsRunning());
    HvGameMessage* quit = HvGameMessage::Create(OrlGameMgr::kMsgQuit);
    quit->AddParam(HvBool::Create(true));
    HvGameMgr::PostToSelf(quit);
    EXPECT_FALSE(game.IsRunning());
    game.Start();
    EXPECT_TRUE(game.IsRunning());
}

// The mission's end asks for the menu at the next frame; a state entered
// before that frame (the menu, then another mission) is not pulled back. A
// single-player end whose after-action page opened stays on the page, and a
// replay chosen from the replay list (play mode 6) stays on that list.
TEST(OrlGameMgrTest, TheReturnToTheMenuAfterAMissionsEndGoesOnlyFromTheAfterActionState)
{
    TheGame();
    const struct {
        const char* name;
        std::vector<uint32_t> states; // entered in turn before the frame
        bool page;                    // the UI has its after-action page
        int32_t afterFrame;           // the top level after one frame
        int32_t playMode = 0;
        const char* shown = "AFTER_ACTION"; // the page the end opens
    } cases[] = {
        {"ended", {0x06011A00, 0x07011A00}, false, 3},
        {"ended, then the menu", {0x06011A00, 0x07011A00, 0x03010000}, false, 3},
        {"ended, the menu, another mission", {0x06011A00, 0x07011A00, 0x03010000, 0x06011A00}, false, 6},
        {"ended, then another mission", {0x06011A00, 0x07011A00, 0x06011A00}, false, 6},
        {"ended on the after-action page", {0x06011A00, 0x07011A00}, true, 7},
        {"a replay from the list ended on the list", {0x06011A00, 0x07011A00}, true, 7, 6, "REPLAY"},
    };
    for (const auto& c : cases) {
        int32_t level = 0;
        ASSERT_TRUE(RunInChild(
            [&] {
                HvRootContainer* root = HvUIRoot();
                HvComponent* page = root ? root->FindComponent(c.shown) : nullptr;
                if (!c.page && page) page->name = "NO_AFTER_ACTION";
                if (c.page && !page) return -1;
                OrlScreenServices::Get().SetPlayMode(c.playMode);
                for (uint32_t code : c.states) EnterState(code);
                if (c.page && !root->IsScreenOpen(HvWString(c.shown))) return -2;
                TheGame().Update();
                FlushMessages();
                return int32_t(HvGameStateMgr::Level3(OrlStateMgr::Existing()->GetCurrentState()));
            },
            level))
            << c.name;
        EXPECT_EQ(level, c.afterFrame) << c.name;
    }
}

// The game hands the data manager's explosion kinds, through-wall records and
// back blast to the simulation once both are initialised, and again after a
// data synchronisation ends (363), so general, scheduled, through-wall and
// back blasts find them.
void ExpectTheDataRecords(const OrlSimulationMgr& sim, const OrlDataMgr& data)
{
    EXPECT_EQ(sim.GetExplosionKinds(), data.GetExplosionKinds());
    EXPECT_EQ(sim.GetExplosionKindCount(), data.GetExplosionKindCount());
    EXPECT_EQ(sim.GetThroughWallRecords(), data.GetThroughWallRecords());
    EXPECT_EQ(sim.GetBackBlastRecord(), &data.GetPresetRecord0());
}

TEST(BlastDataHandOver, TheSimulationHoldsTheDataRecordsFromStartAndAfterASynchronisation)
{
    TheGame();
    OrlDataMgr* data = OrlDataMgr::Existing();
    OrlSimulationMgr* sim = OrlSimulationMgr::Existing();
    ASSERT_TRUE(data && sim);
    ASSERT_EQ(data->GetExplosionKindCount(), 3);
    ExpectTheDataRecords(*sim, *data);

    sim->SetExplosionKinds(nullptr, 0);
    sim->SetBlastRecords(nullptr, nullptr);
    HvGameMessage* end = HvGameMessage::Create(OrlGameMgr::kMsgSynchEnd);
    HvGameMessageMgr::Existing()->PostAndRelease(end);
    FlushMessages();
    ExpectTheDataRecords(*sim, *data);
}

// What the after-action page reads of the running game's managers: the end
// movie the mission's script named (214, cleared by the mission reset 122),
// the outfits its record lists and who hit a soldier.
TEST(AfterActionJoin, TheEndMovieAndTheUnlockedOutfitsComeFromTheMission)
{
    TheGame();
    struct Text {
        char bytes[256];
    } got{};
    ASSERT_TRUE(RunInChild(
        [] {
            std::string out;
            AfterActionServices& aa = AfterActionServices::Get();
            out += "[" + aa.GetEndMovie() + "]";
            HvGameMessage* movie = HvGameMessage::Create(214);
            movie->AddParam(HvStr::Create(HvString("ending.avi")));
            HvGameMessageMgr::Existing()->PostAndRelease(movie);
            FlushMessages();
            out += "[" + aa.GetEndMovie() + "]";
            HvGameMessage* reset = HvGameMessage::Create(122);
            reset->AddParam(HvBool::Create(false));
            HvGameMessageMgr::Existing()->PostAndRelease(reset);
            FlushMessages();
            out += "[" + aa.GetEndMovie() + "]";
            MissionFile* mission = OrlDataMgr::Existing()->GetCurrentMission();
            mission->availableOutfits.SetSize(0);
            mission->availableOutfits.Append(HvFileName("outfits\\woods.off"));
            mission->availableOutfits.Append(HvFileName("night.off"));
            for (const HvString& outfit : aa.GetCurrentMission().unlockedOutfits) out += std::string(" ") + outfit.CStr();
            // The statistics record's name is who hit the soldier.
            ShooterRecord hit;
            hit.name = HvWString(u"Rook");
            OrlDataMgr::Existing()->GetShooterTable().Insert(4242, hit);
            out += " hit by " + std::string(aa.GetHitBy(4242) == HvWString(u"Rook") ? "Rook" : "?") + "[" +
                   std::string(aa.GetHitBy(4343).Length() == 0 ? "" : "?") + "]";
            Text t{};
            out.copy(t.bytes, sizeof t.bytes - 1);
            return t;
        },
        got));
    EXPECT_STREQ(got.bytes, "[][ending.avi][] outfits\\woods.off night.off hit by Rook[]");
}

// A panel's pause (single player) stops the game manager and every child
// manager; its resume starts them all again (the game ran on paused after the
// orders panel closed).
TEST(PanelPause, TheResumeUndoesThePauseOnEveryManager)
{
    OrlGameMgr& game = TheGame();
    ASSERT_GT(game.GetChildCount(), 0);
    const auto paused = [&] {
        int32_t n = game.HasFlag1() ? 1 : 0;
        for (int32_t i = 0; i < game.GetChildCount(); ++i) n += game.GetChild(i)->HasFlag1() ? 1 : 0;
        return n;
    };
    ASSERT_EQ(paused(), 0);
    OrlScreenServices::Get().PauseGame();
    EXPECT_TRUE(game.HasFlag1());
    EXPECT_GT(paused(), game.GetChildCount() / 2) << "the children pause with the game";
    OrlScreenServices::Get().ResumeGame();
    EXPECT_EQ(paused(), 0);
    OrlScreenServices::Get().ResumeGame();
    EXPECT_EQ(paused(), 0);
}

// The start-up videos' end opens the main menu and leaves the game's state
// as it was: a lobby hosted from there must inherit the start's state (the
// main menu's state entered there left its companies empty and its
// count-down never began, shown by Kelvra.lobby); the menu key acts in that
// state as in the front end (Kelvra.newcampaign opens the briefing's pop-up).
TEST(ReturnToMainMenu, AfterTheStartUpVideosTheStateIsLeftAsItWas)
{
    TheGame();
    const auto after = [](uint32_t before) {
        uint32_t code = 0;
        EXPECT_TRUE(RunInChild(
            [before] {
                OrlStateMgr::Existing()->SetState(before);
                FlushMessages();
                OrlScreenServices::Get().ReturnToMainMenu();
                FlushMessages();
                return OrlStateMgr::Existing()->GetCurrentState();
            },
            code));
        return code;
    };
    EXPECT_EQ(after(0x00000F01u), 0x00000F01u) << "the state before any (the start-up videos)";
    EXPECT_EQ(after(0x03020000u), 0x03020000u);
}

} // namespace
