// The DirectPlay room window: the master's record sent and kept, a member's
// stored record, the run through the DirectPlay lobby with the fake
// DirectPlay application (creating for the master, joining a second later for
// a member), its connect message and its end bringing the lobby back.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>

#include "LobbyTestSupport.h"
#include "StarterRoomTestSupport.h"
#include "Mirrendel/DialogRoomDirectPlay.h"
#include "Ossary/Messages.h"
#include "registry/Registry.h"
#include "testing/SampleLobbyStarters.h"
#include "testsupport/WindowDriver.h"

namespace dplayroomtest {

using lobbytest::Translated;
namespace fs = std::filesystem;

// The catalogue's DirectPlay GUID of the lobby tests' DirectPlay game.
constexpr GUID kSkirmish = {0x5E1A0C11, 0x2B3D, 0x4E5F, {0x8A, 0x9B, 0x0C, 0x1D, 0x2E, 0x3F, 0x4A, 0x5B}};

using TestRoom = startertest::BoxedRoom<CDialogRoomDirectPlay>;

class DirectPlayRoomTest : public startertest::StarterRoomTest<TestRoom> {
protected:
    DirectPlayRoomTest() : StarterRoomTest("SKIRMISH") {}
    void Prepare() override
    {
        report_ = lobbytest::SharedHome() + "/dplay-report.txt";
        fs::remove(report_);
        Register("--report " + report_ + " --answer 3 --linger 300");
    }
    static void Register(const std::string& commandLine)
    {
        ASSERT_TRUE(sample::RegisterDirectPlayApplication(sample::FakeSkirmishApplication(MIRRENDEL_DPLAY_FAKE_APP, commandLine)));
    }
    // A record as another player's launcher prepares it.
    static std::vector<uint8_t> PeerRecord(const GUID& app, const char* player = "bob")
    {
        mirrendel::DirectPlayLauncher peer;
        peer.SetPlayerName(player);
        peer.PrepareRecord(20, &app, 8, 0, "Night Raid", "10.0.0.9");
        std::vector<uint8_t> b(416);
        DWORD size = 416;
        peer.GetRecord(20, b.data(), &size);
        return b;
    }
    std::string Report()
    {
        std::ifstream in(report_);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    std::string report_;
};

TEST_F(DirectPlayRoomTest, TheMasterSendsItsRecordAndKeepsItWhenItComesBack)
{
    ASSERT_NO_FATAL_FAILURE(JoinSession(true));
    Update();
    ASSERT_TRUE(room_->boxes.empty()) << room_->boxes[0];
    const auto data = Sent<CMessageTqNetOutSessionSetGroupData>();
    ASSERT_EQ(data.size(), 1u);
    ASSERT_EQ(data[0]->GetGroupData()->GetSize(), 416);
    ASSERT_TRUE(room_->HasSessionRecord());
    const std::vector<uint8_t> own = *room_->SessionBytes();
    EXPECT_EQ(std::memcmp(own.data() + 24, &kSkirmish, 16), 0);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(own.data()) + 380), "erin");
    GroupData(PeerRecord(kSkirmish));
    EXPECT_EQ(*room_->SessionBytes(), own) << "the master's own record stays";
}

TEST_F(DirectPlayRoomTest, TheMastersGameCreatesConnectsAndEnds)
{
    ASSERT_NO_FATAL_FAILURE(JoinSession(true));
    Update();
    In(new CMessageTqNetInSessionStartGame(20, "10.0.0.5", 0, ""));
    ASSERT_TRUE(room_->GameLaunched()) << (room_->boxes.empty() ? "" : room_->boxes[0]);
    EXPECT_EQ(Sent<CMessageTqNetOutLoginSleep>().size(), 1u);
    ASSERT_TRUE(PumpUntil([&] { return !Sent<CMessageTqNetOutSessionDirectPlayStarting>().empty(); }));
    EXPECT_EQ(Sent<CMessageTqNetOutSessionDirectPlayStarting>()[0]->GetGroupId(), 20);
    ASSERT_TRUE(PumpUntil([&] { return !room_->GameLaunched(); }));
    EXPECT_FALSE(room_->HasSessionRecord());
    EXPECT_EQ(Sent<CMessageTqNetOutLoginWakeUp>().size(), 1u);
    const std::string report = Report();
    EXPECT_NE(report.find("flags=2\n"), std::string::npos) << report;
    EXPECT_NE(report.find("player=erin\n"), std::string::npos) << report;
    EXPECT_NE(report.find("session=Night Raid\n"), std::string::npos) << report;
}

TEST_F(DirectPlayRoomTest, AMemberJoinsASecondAfterTheStartWithoutHoldingTheWindow)
{
    win::UseManualClock(0);
    ASSERT_NO_FATAL_FAILURE(JoinSession(false));
    GroupData(PeerRecord(kSkirmish));
    ASSERT_TRUE(room_->HasSessionRecord());
    In(new CMessageTqNetInSessionStartGame(20, "10.0.0.9", 0, ""));
    EXPECT_EQ(room_->StatusText(), Translated("DialogSession.Messages.GameStartingSoon"));
    EXPECT_FALSE(room_->GameLaunched()) << "the joiner waits for the creator";
    driver_.Advance(999);
    EXPECT_FALSE(room_->GameLaunched());
    driver_.Advance(1);
    ASSERT_TRUE(room_->GameLaunched());
    ASSERT_TRUE(PumpUntil([&] { return !room_->GameLaunched(); }));
    EXPECT_TRUE(Sent<CMessageTqNetOutSessionDirectPlayStarting>().empty()) << "a member's connect says nothing";
    const std::string report = Report();
    EXPECT_NE(report.find("flags=1\n"), std::string::npos) << report;
    EXPECT_NE(report.find("host=10.0.0.9\n"), std::string::npos) << report;
}

struct RefusedCase {
    const char* what;
    std::vector<uint8_t> bytes;
    const char* box;
};

TEST_F(DirectPlayRoomTest, APeerRecordOfAnotherGameOrNoneAtAllStartsNothing)
{
    const GUID other = {0x1, 0x2, 0x3, {4, 5, 6, 7, 8, 9, 10, 11}};
    const RefusedCase cases[] = {
        {"another game's GUID", PeerRecord(other), "DialogSession.Error.DPLauncherError"},
        {"another size", std::vector<uint8_t>(260, 0), "DialogSession.Error.DPLauncherError"},
    };
    for (const RefusedCase& c : cases) {
        ASSERT_NO_FATAL_FAILURE(JoinSession(false));
        GroupData(c.bytes);
        ASSERT_EQ(room_->boxes.size(), 1u) << c.what;
        EXPECT_EQ(room_->boxes[0], Translated(c.box)) << c.what;
        EXPECT_FALSE(room_->HasSessionRecord()) << c.what;
        room_->CloseGameView();
    }
    ASSERT_NO_FATAL_FAILURE(JoinSession(false));
    In(new CMessageTqNetInSessionStartGame(20, "10.0.0.9", 0, ""));
    ASSERT_EQ(room_->boxes.size(), 1u);
    EXPECT_EQ(room_->boxes[0], Translated("DialogSession.Error.DPCouldNotStartGame"));
    EXPECT_FALSE(room_->GameLaunched());
}

TEST_F(DirectPlayRoomTest, AnApplicationTheLobbyCannotRunIsBoxed)
{
    const std::string key = std::string(kDirectPlayApplicationsKey) + "\\Skirmish";
    HKEY k = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, key.c_str(), 0, KEY_WRITE, &k), ERROR_SUCCESS);
    RegSetValueExA(k, "File", 0, REG_SZ, reinterpret_cast<const BYTE*>("missing"), 8);
    RegCloseKey(k);
    ASSERT_NO_FATAL_FAILURE(JoinSession(true));
    Update();
    In(new CMessageTqNetInSessionStartGame(20, "10.0.0.5", 0, ""));
    EXPECT_FALSE(room_->GameLaunched());
    ASSERT_EQ(room_->boxes.size(), 1u);
    EXPECT_EQ(room_->boxes[0], Translated("DialogSession.Error.RunApplication"));
    EXPECT_TRUE(Sent<CMessageTqNetOutLoginSleep>().empty());
}

} // namespace dplayroomtest
