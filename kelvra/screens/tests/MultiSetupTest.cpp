// The multiplayer browser and the connect dialog on the sample "orl.res":
// the host texts as a table, the LAN list over 20 fake hosts and its paging,
// a row's cells, the address list, the 180-s and 300-s time-outs on the game
// clock (each once), and 102 outside client mode.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <sstream>

#include "SampleRoot.h"
#include "framework/HvClock.h"
#include "framework/HvGameInfoMgr.h"
#include "multiplayer/OrlGameInfo.h"
#include "screens/MPPCConnectDialog.h"
#include "ui/components/HvUISurface.h"
#include "screens/MPPCMain.h"
#include "screens/MultiText.h"
#include "ui/widgets/HvDialog.h"

using namespace screentest;

namespace {

// Drives the server browser and the connect dialog with hosts put straight into the host manager,
// so no server has to answer. A test adds host records, lets the screen refresh its list, and
// reads the cells back as text; the expected texts come from the same MultiText lookups that the
// first test pins by id. Time is handed to the timer functions or set on the shared clock, so the
// long time-outs pass at once. Messages posted by the screens collect in spy, which the tests
// clear before the step they want to examine. The ConnectFrame tests at the end need neither hosts
// nor the fixture.
TEST(MultiText, TimesModsAndCodes)
{
    const struct {
        double seconds;
        const char *server, *lobby;
    } times[] = {{3725, "1:02:05", "1:02:05"},  {125, "02:05", "02:05"},
                 {0, "--:--:--", "00:00"},      {725.9, "12:05", "12:05"},
                 {-5, "--:--:--", "00:00"},     {1e12, "2777:46:40", "2777:46:40"},
                 {std::numeric_limits<double>::quiet_NaN(), "--:--:--", "00:00"},
                 {std::numeric_limits<double>::infinity(), "2777:46:40", "2777:46:40"}};
    // 3725 is 1 * 3600 + 2 * 60 + 5, hence "1:02:05", and the fraction of 725.9 is dropped. Zero,
    // negative and NaN times give dashes in the browser but "00:00" in the lobby. Huge and
    // infinite times both stop at 10,000,000 seconds, which is 2777:46:40.
    for (const auto& t : times) {
        EXPECT_EQ(MultiText::ServerTime(t.seconds), t.server) << t.seconds;
        EXPECT_EQ(MultiText::LobbyTime(t.seconds), t.lobby) << t.seconds;
    }
    const struct {
        const char *mods, *names;
    } mods[] = {{"\\mods\\Alpha;\\mods\\Beta;", "Alpha, Beta"},
                {"\\mods\\Alphabetical;\\mods\\Betamax;", "Alphabetical, Be"},
                {"\\mods\\One", "One"},
                {"", ""},
                {"plain;", ""},
                {"\\mods\\;\\mods\\", ", "}};
    // Names are joined with a comma and a space, then cut to 16 characters: "Alphabetical" takes
    // 12, the separator 2, so two letters of "Betamax" remain. An entry without the mods prefix
    // gives nothing, while two entries with empty names still give the separator.
    for (const auto& m : mods) EXPECT_EQ(MultiText::ModNames(m.mods), m.names) << m.mods;
    for (auto [status, id] : {std::pair{1, 0x026001FCu}, {4, 0x026001FFu}, {0, 0x02600200u}, {5, 0x02600200u},
                              {-1, 0x02600200u}, {1LL << 40, 0x02600200u}})
        EXPECT_EQ(MultiText::StatusTextId(status), id) << status;
    // Ids rise with the code, so 0 gives 0x0260012B and 4 gives 0x0260012F. Codes outside that
    // range have no text at all, unlike the status codes above, which fall back to 0x02600200.
    for (auto [code, id] : {std::pair{0, 0x0260012Bu}, {4, 0x0260012Fu}, {5, MultiText::kNoText},
                            {-1, MultiText::kNoText}, {0x7FFFFFFF, MultiText::kNoText}})
        EXPECT_EQ(MultiText::GameTypeTextId(code), id) << code;
    for (auto [code, id] : {std::pair{0, 0x026001E3u}, {2, 0x02600213u}, {3, 0x02600213u}, {6, 0x026001DFu},
                            {8, 0x02600214u}, {12, 0x0260017Eu}, {1, 0x026001E2u}, {65535, 0x026001E2u}})
        EXPECT_EQ(MultiText::FailureTextId(code), id) << code;
}

// Loads the screens for each test and holds pointers to the browser, the host manager and the
// clock. The manager is deleted in TearDown, ahead of the base class, so that the hosts of one
// test do not reach the next. The screen belongs to the loaded interface and is not deleted here.
class Browser : public SampleRoot {
protected:
    void SetUp() override
    {
        SampleRoot::SetUp();
        hosts = HvGameInfoMgr::GetInstance();
        clock = HvClock::GetInstance();
        // The clock outlives the tests: a time set by one is not the next one's.
        clock->gameTime = 0.0f;
        Load();
        screen = Find<MPPCMain>("MULTI_SETUP");
        ASSERT_NE(screen, nullptr);
    }
    void TearDown() override
    {
        delete hosts;
        SampleRoot::TearDown();
    }
    // A LAN host that answered: "Server n", 3 of 8 players.
    void AddHost(int n, bool answers = true)
    {
        const std::string name = "host" + std::to_string(n);
        HvAddress a(HvAddress::kUdp, name.c_str(), 2346);
        const int32_t i = hosts->AddFoundHost(HvString(name.c_str()), a, a, a);
        // A failed ASSERT leaves only this function; the calling test runs on and shows the
        // failure in its later checks.
        ASSERT_GE(i, 0);
        // A host without a record stays in the manager but gets no row in the LAN list.
        if (!answers) return;
        OrlGameInfo* info = new OrlGameInfo();
        info->mGameName = HvString(("Server " + std::to_string(n)).c_str());
        info->mNumPlayers = 3;
        info->mMaxPlayers = 8;
        info->playPhase = 3;
        info->lobbyConfig = 1;
        info->activeMod = HvString("\\mods\\Alpha;\\mods\\Beta;");
        HvString text;
        // The host's text is the key under which UpdateHostInfo files the record, so it has to be
        // fetched first.
        ASSERT_TRUE(hosts->GetHostText(i, text, false));
        hosts->UpdateHostInfo(text, info);
        // Gives up the test's own hold on the record once the manager has been handed it; the
        // record is not touched after this.
        info->Release();
    }
    std::string Text(const char* column, int row) { return Narrow(ScreenText::Get(screen->Cell(column, row))); }
    std::vector<std::string> Names()
    {
        std::vector<std::string> out;
        for (int r = 0; r < MPPCMain::kRows; ++r) out.push_back(Text("SERVERS", r));
        return out;
    }
    // Has one entry for each row of the screen, with empty texts past count, so rows that should
    // be blank are compared as well.
    std::vector<std::string> Expected(int first, int count)
    {
        std::vector<std::string> out;
        for (int i = 0; i < MPPCMain::kRows; ++i)
            out.push_back(i < count ? "Server " + std::to_string(first + i) : "");
        return out;
    }
    // Looks for the component on the screen first and then inside SERVERBOX, where NEXT sits, and
    // sends the click through its parent when it has one.
    void Click(const char* name)
    {
        HvContainer* box = dynamic_cast<HvContainer*>(screen->FindComponent("SERVERBOX"));
        HvComponent* c = screen->FindComponent(name);
        if (!c && box) c = box->FindComponent(name);
        ASSERT_NE(c, nullptr) << name;
        (c->parent ? c->parent : screen)->SendClick(c);
    }
    HvGameInfoMgr* hosts = nullptr;
    HvClock* clock = nullptr;
    MPPCMain* screen = nullptr;
};

TEST_F(Browser, TwentyLanHostsPageOneAtATimeAndStopAtTheEnd)
{
    for (int n = 1; n <= 20; ++n) AddHost(n);
    AddHost(21, false); // found, never answered: no row
    Open("MULTI_SETUP");
    ASSERT_TRUE(screen->IsVisible());
    screen->RefreshLanList();
    EXPECT_EQ(screen->answering, 20);
    EXPECT_EQ(Names(), Expected(1, 12));
    EXPECT_EQ(Text("PLAYERS", 0), "3/8");
    EXPECT_EQ(Text("MOD", 0), "Alpha, Beta");
    EXPECT_EQ(Text("STATUS", 0), Narrow(MultiText::Text(0x026001FEu)));
    EXPECT_EQ(Text("GAMETYPES", 0), Narrow(MultiText::Text(0x0260012Cu)));
    HvComponent* next = dynamic_cast<HvContainer*>(screen->FindComponent("SERVERBOX"))->FindComponent("NEXT");
    ASSERT_NE(next, nullptr);
    EXPECT_TRUE(next->IsEnabled());
    // Each click moves the list by one host, not by a page. With 20 hosts and 12 rows there are 20
    // - 12 = 8 steps, the last showing servers 9 to 20.
    for (int step = 1; step <= 8; ++step) {
        Click("NEXT");
        EXPECT_EQ(Names(), Expected(1 + step, 12)) << step;
    }
    EXPECT_FALSE(next->IsEnabled());
    // SendClick is called on a button that is already disabled, and the list still has to stay at
    // its last position.
    Click("NEXT");
    EXPECT_EQ(screen->firstVisible, 8);
    EXPECT_EQ(Names(), Expected(9, 12));
}

TEST_F(Browser, HostRecordsAreBoundedBeforeTheyAreShown)
{
    AddHost(1);
    // A second record for the same host takes the place of the one from AddHost, so the row below
    // shows these extreme values.
    OrlGameInfo* info = new OrlGameInfo();
    info->mGameName = HvString(std::string(300, 'N').c_str());
    info->mNumPlayers = 0xFFFFFFFFu;
    info->mMaxPlayers = 4000000000u;
    info->playPhase = 77;
    info->lobbyConfig = 0xFFFFFFFFu;
    info->mPlayerPasswordRequired = true;
    HvString text;
    ASSERT_TRUE(hosts->GetHostText(0, text, false));
    hosts->UpdateHostInfo(text, info);
    info->Release();
    Open("MULTI_SETUP");
    screen->RefreshLanList();
    EXPECT_EQ(Text("SERVERS", 0), std::string(MPPCMain::kNameCut, 'N'));
    // Both numbers are limited to 999. 0xFFFFFFFF would be -1 if it were read as a signed 32-bit
    // number, so the cell also shows that it is not.
    EXPECT_EQ(Text("PLAYERS", 0), "999/999");
    EXPECT_EQ(Text("STATUS", 0), Narrow(MultiText::Text(0x02600200u)));
    // A lobby setting without a text leaves the cell blank, while the unknown phase 77 above still
    // gets the fallback status text.
    EXPECT_EQ(Text("GAMETYPES", 0), "");
    EXPECT_TRUE(screen->Cell("PWRDICON", 0)->IsVisible());
}

TEST_F(Browser, TheAddressListShowsTypedHostsAndTheTimeOutRunsOnce)
{
    Open("MULTI_SETUP");
    // Switches the browser from the LAN list to the list of typed addresses.
    Click("INDICATOR1");
    ASSERT_FALSE(screen->lanMode);
    ASSERT_GE(hosts->AddTypedHost(HvString("127.0.0.1"), HvString("")), 0);
    screen->RefreshAddressList();
    EXPECT_EQ(Text("SERVERS", 0), "127.0.0.1");
    // No record has arrived for a typed host, so the row shows its address as the name and the
    // fallback status.
    EXPECT_EQ(Text("STATUS", 0), Narrow(MultiText::Text(0x02600200u)));
    EXPECT_EQ(Text("SERVERS", 1), "");
    EXPECT_EQ(screen->selectedHost, 0);

    screen->StartConnect();
    ASSERT_TRUE(screen->connecting);
    EXPECT_TRUE(Find<HvComponent>("DIALOG_CONNECT")->IsVisible());
    spy.posted.clear();
    // The second argument is the game time. The connection began at 0, where SetUp put the clock,
    // so 179.9 is still within the limit and 180.0 reaches it.
    screen->RunTimers(0.0f, 179.9f);
    EXPECT_TRUE(screen->connecting);
    EXPECT_TRUE(spy.Game().empty());
    screen->RunTimers(0.0f, 180.0f);
    EXPECT_FALSE(screen->connecting);
    const std::vector<std::string> sent = spy.Game();
    ASSERT_EQ(sent.size(), 3u);
    // Only the message number is compared here; its argument is left open.
    EXPECT_EQ(sent[0].substr(0, 3), "37(");
    EXPECT_EQ(sent[1], "125()");
    EXPECT_EQ(sent[2], "88()");
    EXPECT_TRUE(Find<HvComponent>("DIALOG_INFO")->IsVisible());
    EXPECT_FALSE(Find<HvComponent>("DIALOG_CONNECT")->IsVisible());
    spy.posted.clear();
    // The time-out has cleared connecting, so a much later time posts nothing more.
    screen->RunTimers(0.0f, 500.0f);
    EXPECT_TRUE(spy.Game().empty());
}

TEST_F(Browser, ARecordFromTheWireShowsAsWrittenAndTheJoinPasswordIsNeverLogged)
{
    // The host's record as the transport carries it.
    OrlGameInfo sent;
    sent.mGameName = HvString("Wire Server");
    // The number is set before the name is added, and the row later reads "1/6": the added name
    // counts as one player.
    sent.mNumPlayers = 0;
    sent.AddPlayerName(HvString("Ann"));
    sent.mMaxPlayers = 6;
    sent.playPhase = 4;
    sent.activeMod = HvString("\\mods\\Gamma;");
    std::stringstream wire;
    sent.Write(wire);
    OrlGameInfo* got = new OrlGameInfo();
    got->Read(wire);
    // A read past the end of the record would put the stream in a failed state, which this catches
    // before the values are used.
    ASSERT_TRUE(wire) << "the record did not read back";
    HvAddress a(HvAddress::kUdp, "10.1.1.1", 2346);
    const int32_t i = hosts->AddFoundHost(HvString("10.1.1.1"), a, a, a);
    HvString text;
    ASSERT_TRUE(hosts->GetHostText(i, text, false));
    hosts->UpdateHostInfo(text, got);
    got->Release();
    Open("MULTI_SETUP");
    screen->RefreshLanList();
    EXPECT_EQ(Text("SERVERS", 0), "Wire Server");
    EXPECT_EQ(Text("PLAYERS", 0), "1/6");
    EXPECT_EQ(Text("MOD", 0), "Gamma");
    EXPECT_EQ(Text("STATUS", 0), Narrow(MultiText::Text(0x026001FFu)));
    // A join with a password: the password goes nowhere near the log.
    ScreenText::Set(screen->FindComponent("JOINPWRD"), HvWString("s3cret-pass"));
    // Picks the first row so that the join has a host to go to.
    Click("SERVERS0");
    Click("JOINGAME");
    EXPECT_EQ(LogCapture::Text().find("s3cret-pass"), std::string::npos);
}

TEST_F(Browser, TheConnectDialogTimesOutOnceAtThreeHundredSeconds)
{
    auto* dialog = Find<MPPCConnectDialog>("CONNECTING");
    ASSERT_NE(dialog, nullptr);
    // No client option (no state manager): 102 starts nothing.
    Post(MPPCConnectDialog::kMsgHostSelected);
    EXPECT_FALSE(dialog->connecting);
    spy.posted.clear();
    dialog->StartConnect();
    ASSERT_TRUE(dialog->connecting);
    ASSERT_EQ(spy.Game().size(), 1u);
    // The spy writes the argument in decimal after a "u", so the hexadecimal id is converted the
    // same way.
    EXPECT_EQ(spy.Game()[0], "37(u" + std::to_string(0x03031000u) + ")");
    // Set before the screen opens, because opening takes the clock's time as the start. The limit
    // of 300 seconds then falls at 310.
    clock->gameTime = 10.0f;
    Open("CONNECTING");
    EXPECT_EQ(dialog->connectStart, 10.0f);
    EXPECT_TRUE(Find<HvComponent>("DIALOG_CONNECT")->IsVisible());
    spy.posted.clear();
    dialog->CheckTimeout(309.9f);
    EXPECT_TRUE(spy.Game().empty());
    dialog->CheckTimeout(310.0f);
    EXPECT_EQ(spy.Game().size(), 3u);
    EXPECT_FALSE(dialog->connecting);
    EXPECT_TRUE(Find<HvComponent>("DIALOG_INFO")->IsVisible());
    spy.posted.clear();
    dialog->CheckTimeout(900.0f);
    // After the time-out, neither another check nor a cancel may post anything, as no connection
    // is under way.
    dialog->CancelConnect();
    EXPECT_TRUE(spy.Game().empty());
}

TEST(ConnectFrame, TheFrameOnEightHundredBySixHundred)
{
    // Places follow from the 800 x 600 display: 544 is 800 - 256 for a piece at the right edge,
    // 400 is the middle, 368 lies 32 to its left, and 399 is the mirrored ornament one pixel left
    // of the middle. 472 lies 128 above the bottom.
    const auto q = MPPCConnectDialog::FrameQuads(0, 0, 800, 600, 800, 600);
    EXPECT_EQ(q[6].left, 544);
    EXPECT_TRUE(q[6].mirrored);
    EXPECT_EQ(q[13].left, 368);
    EXPECT_EQ(q[15].left, 400);
    EXPECT_EQ(q[9].left, 368);
    EXPECT_EQ(q[11].left, 399);
    EXPECT_EQ(q[4].top, 472);
}

// The frame's surface on the 640 x 480 screen: 24 quads of which the first 17
// are drawn, cut from "load-screen.hvb" as 1024 x 512, the mirrored pieces
// with their texture's left and right swapped; gone with the surfaces.
TEST(ConnectFrame, TheFrameSurfaceCutsTheImage)
{
    MPPCConnectDialog dialog;
    // The dialog is built on its own, so its size is set by hand; the corner positions below are
    // fractions of this width and height.
    dialog.width = 640;
    dialog.height = 480;
    EXPECT_EQ(dialog.GetFrame(), nullptr);
    dialog.RestoreSurface();
    const HvUISurface* frame = dialog.GetFrame();
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->QuadCount(), MPPCConnectDialog::kFrameMeshQuads);
    EXPECT_EQ(frame->DrawnQuads(), MPPCConnectDialog::kFrameQuads);
    EXPECT_EQ(frame->texture, std::u16string(u"load-screen.hvb"));
    // Four vertices make a quad: 0 is the top left, 1 the top right, 2 the bottom left and 3 the
    // bottom right.
    const auto corner = [&](int q, int i) { return frame->vertices[size_t(q * 4 + i)]; };
    // Quad 0, the top-left bar (0, 0, 256, 25) at (0, 0) to (256, 25), half a pixel up and left.
    EXPECT_FLOAT_EQ(corner(0, 0).x, -0.5f / 640);
    // The right edge at 256 less the half pixel is 255.5, divided by the screen's width. Texture
    // places carry no such shift and are divided by 1024 and 512.
    EXPECT_FLOAT_EQ(corner(0, 3).x, 255.5f / 640);
    EXPECT_FLOAT_EQ(corner(0, 3).y, 24.5f / 480);
    EXPECT_FLOAT_EQ(corner(0, 1).s, 256.0f / 1024);
    EXPECT_FLOAT_EQ(corner(0, 2).t, 25.0f / 512);
    // Quad 6, the upper side mirrored at the right edge: its left corner shows the piece's right.
    EXPECT_FLOAT_EQ(corner(6, 0).x, 383.5f / 640);
    // The swap shows in s alone: the left corner reads 256 / 1024 and the right corner 0, the
    // reverse of quad 0, while the quad keeps its normal corner order.
    EXPECT_FLOAT_EQ(corner(6, 0).s, 256.0f / 1024);
    EXPECT_FLOAT_EQ(corner(6, 1).s, 0.0f);
    // Quad 11, the bottom ornament mirrored, one pixel left of the middle.
    EXPECT_FLOAT_EQ(corner(11, 0).x, 318.5f / 640);
    EXPECT_FLOAT_EQ(corner(11, 0).s, 297.0f / 1024);
    EXPECT_FLOAT_EQ(corner(11, 0).z, 0.01f);
    dialog.ReleaseSurface();
    EXPECT_EQ(dialog.GetFrame(), nullptr);
}

} // namespace
