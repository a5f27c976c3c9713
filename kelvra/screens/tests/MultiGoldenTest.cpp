// The multiplayer screens as a person sees them: the browser with twelve
// answering servers, the server panel of one of them, the connect dialog and
// the lobby's roster with two players in their places.
#include <gtest/gtest.h>

#include "ScreenGolden.h"
#include "ScreenServicesFake.h"
#include "framework/HvGameInfoMgr.h"
#include "multiplayer/OrlGameInfo.h"
#include "screens/MPPCMain.h"
#include "screens/MPPCPregame.h"
#include "ui/components/HvComponentFactory.h"

using namespace screentest;

namespace {

// Twelve LAN servers that answered, the first with a password and a mod.
void FillHosts(HvGameInfoMgr& hosts)
{
    for (int n = 1; n <= 12; ++n) {
        const std::string name = "10.0.0." + std::to_string(n);
        HvAddress a(HvAddress::kUdp, name.c_str(), 2346);
        const int32_t i = hosts.AddFoundHost(HvString(name.c_str()), a, a, a);
        OrlGameInfo* info = new OrlGameInfo();
        info->mGameName = HvString(("Server " + std::to_string(n)).c_str());
        info->mPingTime = uint32_t(20 + n * 7);
        for (const char* p : {"Ann", "Bob", "Cid"}) info->AddPlayerName(HvString(p));
        info->playerValues[2] = 5;
        info->mNumPlayers = uint32_t(3 + (n - 1) % 6);
        info->mMaxPlayers = 8;
        info->playPhase = uint32_t(1 + n % 4);
        info->lobbyConfig = uint32_t(n % 5);
        info->mPlayerPasswordRequired = n % 3 == 1;
        if (n == 1) info->activeMod = HvString("\\mods\\Alpha;\\mods\\Beta;");
        info->serverMessage = HvString("Welcome to the yard");
        info->mMissionName = HvString("Training Yard");
        info->mMultiplayerGameType = HvString("Cooperative");
        info->hostTime = 3725;
        info->gameTimeLimit = 5400;
        HvString text;
        hosts.GetHostText(i, text, false);
        hosts.UpdateHostInfo(text, info);
        info->Release();
    }
}

struct HostsHeld {
    HvGameInfoMgr* hosts = HvGameInfoMgr::GetInstance();
    ~HostsHeld() { delete hosts; }
};

// The browser over the twelve servers, moved on by show.
void BrowserShot(const char* golden, void (*show)(MPPCMain&))
{
    FakeServices services;
    HostsHeld held;
    FillHosts(*held.hosts);
    GoldenShot shot;
    shot.screen = u"MULTI_SETUP";
    shot.golden = golden;
    shot.fill = [show](HvRootContainer&, HvContainer& top) {
        auto& screen = dynamic_cast<MPPCMain&>(top);
        screen.RefreshLanList();
        show(screen);
    };
    DrawGolden(shot);
}

TEST(MultiGolden, TheBrowserWithTwelveServers)
{
    BrowserShot("multi_setup_browser.png", [](MPPCMain& screen) { screen.SelectRow(screen.Cell("SERVERS", 0)); });
}

TEST(MultiGolden, TheServerPanel)
{
    BrowserShot("multi_setup_server_panel.png", [](MPPCMain& screen) {
        screen.selectedHost = 0;
        screen.ShowServerInfo(true);
    });
}

TEST(MultiGolden, TheConnectDialog)
{
    FakeServices services;
    GoldenShot shot;
    shot.screen = u"MULTI_SETUP";
    shot.golden = "multi_connect_dialog.png";
    shot.fill = [](HvRootContainer&, HvContainer& top) { dynamic_cast<MPPCMain&>(top).StartConnect(); };
    DrawGolden(shot);
}

// The panel of a game started with "-client": its frame cut from
// "load-screen.hvb" around the whole display.
TEST(MultiGolden, TheConnectingPanelFrame)
{
    FakeServices services;
    GoldenShot shot;
    shot.screen = u"CONNECTING";
    shot.golden = "multi_connecting_frame.png";
    DrawGolden(shot);
}

// A lobby whose players and settings are the test's.
class GoldenLobby : public MPPCPregame {
public:
    void GatherPlayers(std::vector<LobbyPlayer>& out) const override
    {
        out.assign(3, LobbyPlayer());
        const char* names[] = {"Ann", "Bob", "Cid"};
        for (int i = 0; i < 3; ++i) {
            out[size_t(i)].id = i;
            out[size_t(i)].name = names[i];
        }
        out[0].assigned = out[1].assigned = true;
        out[0].platoon = out[1].platoon = 1;
        out[0].fireTeam = 1;
        out[0].position = 1;
        out[1].fireTeam = 2;
        out[1].position = 3;
        out[1].ready = true;
        // Beside the player list: Ann a player not ready, Bob ready, Cid observing.
        out[2].observer = true;
    }
    GoldenLobby()
    {
        s.mGameName = HvString("Yard night");
        s.mMissionName = HvString("Training Yard");
        s.mMultiplayerGameType = HvString("Cooperative");
        s.lobbyConfig = 1;
        s.gameTimeLimit = 3725;
        s.platoonCompanies = {1, 2, 3, 5, 5};
    }
    const OrlGameInfo* Settings() const override { return &s; }
    OrlGameInfo s;
    int32_t LocalPlayer() const override { return 0; }
    bool IsServer() const override { return true; }
};

TEST(MultiGolden, TheLobbyRoster)
{
    FakeServices services;
    GoldenShot shot;
    shot.screen = u"MULTI_PREGAME";
    shot.golden = "multi_lobby_roster.png";
    shot.before = [] { HvComponentFactory::Register(56, [] () -> HvComponent* { return new GoldenLobby(); }); };
    DrawGolden(shot);
}

} // namespace
