// The hybrid-executable room window against a recording configuration
// component and the request sink: the master's lines and record, a member's
// take of the record, the countdown on the window layer's clock and a fake
// game program (a script that writes what it was given) whose end brings the
// lobby back through the exit watch.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <thread>

#include "GoldenImage.h"
#include "LobbyTestSupport.h"
#include "StarterRoomTestSupport.h"
#include "Brasswick/SafeFormat.h"
#include "Cenrick/ICoSupportedGames.h"
#include "Mirrendel/DialogRoomHybridExe.h"
#include "Ossary/Messages.h"
#include "testing/SampleLobbyStarters.h"
#include "core/PathMapper.h"
#include "testsupport/WindowDriver.h"

namespace hybridtest {

using lobbytest::Translated;
namespace fs = std::filesystem;

// Stands in for the configuration component with answers a test sets beforehand, and notes how it
// was called. It lives by value inside the fixture, so the COM counting must not destroy it:
// AddRef and Release move a number and nothing more, and the room can release its pointer as it
// would any other.
class RecordingGameConfig final : public ICoGameConfig {
public:
    // One canned answer. A failing hr is returned before mode and text are looked at, so they
    // matter on success alone. The password section uses the same shape: {S_OK, -1,
    // "KELVRA_JOIN_PASSWORD"} carries the name of an environment entry as its text.
    struct Section {
        HRESULT hr = S_OK;
        LONG mode = 0;
        std::string text;
    };
    // Keyed by section name. A name left out answers E_FAIL, which is how a test plays a file
    // without that section.
    std::map<std::string, Section> sections;
    HRESULT initResult = S_OK;
    std::vector<std::string> inits, asked;

    HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
    ULONG AddRef() override { return ++refs; }
    ULONG Release() override { return --refs; }
    HRESULT CreateGameConfigDlg(LONG, HWND, BSTR*) override { return E_NOTIMPL; }
    // Writes the outputs on success alone; both failure paths leave *mode and *text as the caller
    // had them. The text is a fresh BSTR for each call, which the caller has to free.
    HRESULT GetGameConfig(BSTR section, LONG* mode, BSTR* text) override
    {
        const std::string name = com::AnsiFromBstr(section);
        asked.push_back(name);
        auto it = sections.find(name);
        if (it == sections.end()) return E_FAIL;
        if (FAILED(it->second.hr)) return it->second.hr;
        *mode = it->second.mode;
        *text = com::AllocBstrFromAnsi(it->second.text.c_str());
        return S_OK;
    }
    // Notes game and file as one string joined by "|", so a test can compare both at once.
    // initResult lets a test play a file that is there but does not load.
    HRESULT Initialize(BSTR game, BSTR file) override
    {
        inits.push_back(com::AnsiFromBstr(game) + "|" + com::AnsiFromBstr(file));
        return initResult;
    }
    HRESULT OnCommand(LONG, LONG) override { return S_FALSE; }
    HRESULT OnKillActive() override { return S_OK; }
    ULONG refs = 1;
};

// The room under test, with the one step replaced that makes its configuration component.
class TestRoom : public startertest::BoxedRoom<CDialogRoomHybridExe> {
public:
    using BoxedRoom::BoxedRoom;
    // Not owned. Null, the starting value, means the room makes the real component, which the
    // tests on the sample file choose by setting it back to null before the room prepares.
    RecordingGameConfig* config = nullptr;

protected:
    ICoGameConfig* MakeGameConfig() override
    {
        if (!config) return CDialogRoomHybridExe::MakeGameConfig(); // the configuration component itself
        // The reference taken here is the one the caller gives back; the fixture's own is the 1
        // that refs starts with.
        config->AddRef();
        return config;
    }
};

// Sets up a catalogue entry for KELVRA, a small script as its game and a set of configuration
// answers, then drives the room through messages and the window clock. A test usually changes the
// script, the entry or the answers first, joins a session, lets a master prepare by Prepared() or
// a member take a record by GroupData(), and then sends the start message. WaitLobbyBack() comes
// before the game's output is read, since the script runs as a separate process.
class HybridRoomTest : public startertest::StarterRoomTest<TestRoom> {
protected:
    HybridRoomTest() : StarterRoomTest("KELVRA") {}
    void Prepare() override
    {
        // A failed ASSERT leaves just this method, with games_ still null; TearDown checks for
        // that.
        ASSERT_EQ(CoCreateInstance(CLSID_CoSupportedGames, nullptr, CLSCTX_INPROC_SERVER, IID_ICoSupportedGames,
                                   reinterpret_cast<void**>(&games_)),
                  S_OK);
        BSTR profile = nullptr;
        app_->GetAppUserProfilePath(&profile);
        profile_ = com::AnsiFromBstr(profile);
        SysFreeString(profile);
        // profile_ keeps its backslash form, because the path handed to Initialize is compared in
        // that form. The streams and fs calls need the host's form, so xml_ is mapped once here.
        // The folder is joined without a separator, so the profile path has to end in one.
        xml_ = core::ToHostPath(profile_ + "Core\\Xml\\KELVRA.xml");
        fs::create_directories(fs::path(xml_).parent_path());
        // The recording component does not read this file, but the room boxes NoGameConfig when it
        // is missing, so something has to be there.
        std::ofstream(xml_) << "<products/>";
        // The game: a script that writes its words, folder and password entry.
        gameDir_ = lobbytest::SharedHome() + "/kelvra-game";
        fs::create_directories(gameDir_);
        WriteGame("exit 0");
        Save("ExePath", gameDir_ + "/");
        Save("Exec", "kelvra");
        Save("CommandLine", "");
        // Lines for both roles with code 0. The password section names the environment entry that
        // the script prints, so a start with these answers shows whether the password arrived
        // there.
        config_.sections = {{"client", {S_OK, 0, "-client 10.0.0.5"}},
                            {"server", {S_OK, 0, "-server -mission mission\\yard.mis -title %ROOMNAME%"}},
                            {"password", {S_OK, -1, "KELVRA_JOIN_PASSWORD"}}};
    }
    void SetUp() override
    {
        // The base goes first because the room has to exist before it can be pointed at config_;
        // the check covers a set-up that left no room.
        StarterRoomTest::SetUp();
        if (room_) room_->config = &config_;
    }
    void TearDown() override
    {
        StarterRoomTest::TearDown();
        if (games_) games_->Release();
    }
    // Writes the game script with the given shell text as its last step, so the output is complete
    // before the game ends in whatever way the text says. Each argument is put in brackets on its
    // own line, which shows word borders: one word "a b" gives [a b], two give [a] and [b].
    // out.txt is a relative name, so it lands in the game's folder only if the game was started
    // there.
    void WriteGame(const std::string& end)
    {
        const std::string path = gameDir_ + "/kelvra";
        std::ofstream(path) << "#!/bin/sh\nrm -f out.txt\nfor w in \"$@\"; do echo \"[$w]\" >> out.txt; done\n"
                               "echo \"pw=$KELVRA_JOIN_PASSWORD\" >> out.txt\npwd >> out.txt\n"
                            << end << "\n";
        // The temporary stream above is closed by now, so the script is whole on disk. It needs
        // the execute bit to be started as a program, and the old output goes so that a run that
        // writes nothing cannot pass on an earlier run's text.
        chmod(path.c_str(), 0755);
        fs::remove(gameDir_ + "/out.txt");
    }
    void Save(const char* key, const std::string& value)
    {
        lobbytest::Bstr g("KELVRA"), k(key), v(value.c_str());
        games_->SaveExtendedGameInfo(g.b, k.b, v.b);
    }
    // Reads one value of the game's catalogue entry. A null result and an empty one both come back
    // as "", so a test that must tell "not written" from "written empty" saves a marker such as
    // "old" or "before" first.
    std::string Value(const char* key)
    {
        lobbytest::Bstr g("KELVRA"), k(key);
        BSTR v = nullptr;
        games_->GetExtendedGameInfo(g.b, k.b, &v);
        std::string s = v ? com::AnsiFromBstr(v) : "";
        SysFreeString(v);
        return s;
    }
    // Gives "" when the script has not written its file, as the failed stream yields no
    // characters.
    std::string GameOutput()
    {
        std::ifstream in(gameDir_ + "/out.txt");
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // The master prepares at a session update; true without a box.
    bool Prepared()
    {
        // Any box already in the list counts as a failure too, so the list has to be empty before
        // the call. Callers may name boxes[0] in their failure message, since gtest evaluates the
        // message only when this returned false.
        Update();
        return room_->boxes.empty();
    }

    ICoSupportedGames* games_ = nullptr;
    std::string profile_, xml_, gameDir_;
    RecordingGameConfig config_;
};

// The generator's registration (script/run-lobby's) is what the starter reads.
TEST_F(HybridRoomTest, TheSampleRegistrationInstallsTheGameWhereTheCatalogueFindsIt)
{
    // Other values go in first, so the ones checked below can only come from the registration.
    Save("ExePath", "/elsewhere/");
    Save("Exec", "other");
    ASSERT_TRUE(sample::RegisterInstalledGame("KELVRA", gameDir_ + "/kelvra"));
    EXPECT_EQ(Value("ExePath"), gameDir_ + "/");
    EXPECT_EQ(Value("Exec"), "kelvra");
    EXPECT_EQ(Value("Status"), "3") << "found, as the game finder leaves it";
    // Keys that are empty, hold a path, a blank or a bracket are refused. The check after the loop
    // shows that the refused calls left the entry as it was.
    for (const char* key : {"", "../KELVRA", "KEL VRA", "KELVRA]"})
        EXPECT_FALSE(sample::RegisterInstalledGame(key, gameDir_ + "/kelvra")) << key;
    EXPECT_EQ(Value("Exec"), "kelvra");
}

// Preparing has two results: the client line goes to the group as a 260-byte record, and the
// server line stays in the master's own catalogue entry as "CommandLine".
TEST_F(HybridRoomTest, TheMasterSendsTheClientRecordAndKeepsTheServerLine)
{
    ASSERT_NO_FATAL_FAILURE(JoinSession(true));
    ASSERT_TRUE(Prepared()) << room_->boxes[0];
    ASSERT_FALSE(config_.inits.empty());
    EXPECT_EQ(config_.inits.back(), "KELVRA|" + profile_ + "Core\\Xml\\KELVRA.xml");
    const auto data = Sent<CMessageTqNetOutSessionSetGroupData>();
    ASSERT_EQ(data.size(), 1u);
    EXPECT_EQ(data[0]->GetGroupId(), 20);
    const CByteArray* bytes = data[0]->GetGroupData();
    ASSERT_EQ(bytes->GetSize(), 260);
    const auto expected = *mirrendel::EncodeLaunchRecord({0, "-client 10.0.0.5"});
    for (size_t i = 0; i < 260; ++i) ASSERT_EQ(bytes->GetData()[i], expected[i]) << i;
    // The room's name is put in after the template was split, so it is one word, and the join
    // quotes just its blank. Night" "Raid splits back into the single word Night Raid.
    EXPECT_EQ(Value("CommandLine"), "-server -mission mission\\yard.mis -title Night\" \"Raid");
}

// The client's sample file through the configuration component itself: the
// members join the master's address and game port (the file's default port
// while the catalogue gives none), the master serves the yard on that port,
// and the password travels in the game's entry.
TEST_F(HybridRoomTest, TheSampleKelvraFileGivesTheLinesThroughTheComponent)
{
    // Prepare has already put a small file at this path, so the copy must be allowed to overwrite
    // it.
    fs::copy_file(std::string(MIRRENDEL_SOURCE_DIR) + "/../../DmCore/sample/Core/Xml/Kelvra.xml", xml_,
                  fs::copy_options::overwrite_existing);
    room_->config = nullptr;
    ASSERT_NO_FATAL_FAILURE(JoinSession(true));
    ASSERT_TRUE(Prepared()) << room_->boxes[0];
    // The address depends on the machine the test runs on, so it is asked of the application
    // rather than written into the expected line.
    BSTR ip = nullptr;
    app_->GetCurrentRealIP(&ip);
    const std::string address = ip ? com::AnsiFromBstr(ip) : "";
    SysFreeString(ip);
    EXPECT_EQ(room_->Record().code, 0);
    EXPECT_EQ(room_->Record().line, "-client " + address + ":2346");
    EXPECT_EQ(Value("CommandLine"), "-server -port 2346 -mission mission\\yard.mis");
    In(new CMessageTqNetInSessionStartGame(20, "10.0.0.5", 0, ""));
    ASSERT_TRUE(room_->GameLaunched()) << (room_->boxes.empty() ? "" : room_->boxes[0]);
    EXPECT_EQ(room_->LastStart().argv, (std::vector<std::string>{gameDir_ + "/kelvra", "-server", "-port", "2346",
                                                                 "-mission", "mission\\yard.mis"}));
    ASSERT_EQ(room_->LastStart().environment.size(), 1u);
    EXPECT_EQ(room_->LastStart().environment[0].first, "KELVRA_JOIN_PASSWORD");
    EXPECT_EQ(room_->LastStart().environment[0].second, "s3cret");
    // The script is a real process; waiting lets it finish before the fixture is taken down.
    ASSERT_TRUE(WaitLobbyBack());
}

// The user's own port for the game (the catalogue's "Port0") goes into both
// lines: the member is sent to the port the master's game takes.
TEST_F(HybridRoomTest, TheGamesOwnPortGoesIntoBothSampleLines)
{
    fs::copy_file(std::string(MIRRENDEL_SOURCE_DIR) + "/../../DmCore/sample/Core/Xml/Kelvra.xml", xml_,
                  fs::copy_options::overwrite_existing);
    Save("Port0", "2446");
    room_->config = nullptr;
    ASSERT_NO_FATAL_FAILURE(JoinSession(true));
    ASSERT_TRUE(Prepared()) << room_->boxes[0];
    const std::string& line = room_->Record().line;
    // The ending is compared because the address before it varies. Without the size check a line
    // shorter than five characters would wrap the unsigned subtraction and make substr throw,
    // where a plain failed comparison showing the line is wanted.
    EXPECT_EQ(line.substr(line.size() < 5 ? 0 : line.size() - 5), ":2446") << line;
    EXPECT_EQ(Value("CommandLine"), "-server -port 2446 -mission mission\\yard.mis");
}

// One set of answers and what preparing makes of it. With a box named, the code is not looked at.
struct PrepareCase {
    const char* what;
    std::map<std::string, RecordingGameConfig::Section> sections;
    bool xmlPresent;
    HRESULT init;
    const char* box; // null: prepared
    int32_t code;    // the record's code when prepared
};

// A failure has to come before both results of preparing: no record is sent and the stored line
// stays. The over-long client line shows this best, as its server line alone would have been fine.
// Code 1 is treated differently by section: for the server it is an error, for the client the
// record goes out with code 1 and an empty line, and the server line is stored all the same.
TEST_F(HybridRoomTest, PrepareFailuresAreBoxedAndNothingOldIsKept)
{
    // One character more than the longest line a record takes, which is 250.
    const std::string longLine(251, 'x');
    const PrepareCase cases[] = {
        {"no XML file", {}, false, S_OK, "DialogSession.SessionError.NoGameConfig", 0},
        {"invalid XML", {}, true, E_FAIL, "DialogSession.SessionError.InvalidGameConfig", 0},
        {"server code 1", {{"client", {S_OK, 0, "-client a"}}, {"server", {S_OK, 1, "-server"}}}, true, S_OK,
         "DialogSession.SessionError.InvalidGameConfig", 0},
        {"no server section", {{"client", {S_OK, 0, "-client a"}}}, true, S_OK,
         "DialogSession.SessionError.InvalidGameConfig", 0},
        {"over-long client line", {{"client", {S_OK, 0, longLine}}, {"server", {S_OK, 0, "-server"}}}, true, S_OK,
         "DialogSession.SessionError.InvalidGameConfig", 0},
        {"client code 1 goes out without text", {{"client", {S_OK, 1, "-ignored"}}, {"server", {S_OK, 0, "-server"}}},
         true, S_OK, nullptr, 1},
    };
    ASSERT_NO_FATAL_FAILURE(JoinSession(true));
    for (const PrepareCase& c : cases) {
        // A marker: it must survive each failure and be replaced by each success.
        Save("CommandLine", "old");
        if (c.xmlPresent) {
            std::ofstream(xml_) << "<products/>";
            // The file was written with a plain stream, not through core, so core is told that the
            // folder's contents changed. The other branch removes the file through core itself.
            core::NoteFolderChanged(fs::path(xml_).parent_path().string());
        } else {
            core::RemoveFile(profile_ + "Core\\Xml\\KELVRA.xml");
        }
        config_.sections = c.sections;
        config_.initResult = c.init;
        // Boxes and sent messages are counted per case, so what the previous case or the join left
        // behind has to go first.
        room_->boxes.clear();
        sent_.clear();
        // Prepared directly: a failure would also end the session view.
        room_->Groups().Lookup(20)->SetMaster(true);
        Update();
        if (c.box) {
            ASSERT_EQ(room_->boxes.size(), 1u) << c.what;
            EXPECT_EQ(room_->boxes[0], Translated(c.box)) << c.what;
            EXPECT_TRUE(Sent<CMessageTqNetOutSessionSetGroupData>().empty()) << c.what;
            EXPECT_EQ(Value("CommandLine"), "old") << c.what;
            // The failure ended the session view, and the next case needs a joined session again.
            ASSERT_NO_FATAL_FAILURE(JoinSession(true));
        } else {
            EXPECT_TRUE(room_->boxes.empty()) << c.what;
            ASSERT_EQ(Sent<CMessageTqNetOutSessionSetGroupData>().size(), 1u) << c.what;
            EXPECT_EQ(room_->Record().code, c.code) << c.what;
            EXPECT_EQ(room_->Record().line, "") << c.what;
            EXPECT_EQ(Value("CommandLine"), "-server") << c.what;
        }
    }
}

// A record from the master and what the member does with it. A storedLine of "before" means that
// the member left its catalogue entry alone.
struct PeerRecordCase {
    const char* what;
    mirrendel::LaunchRecord record;
    const char* box;          // null: taken
    const char* storedLine;   // the "CommandLine" value after it
};

// A refused line is boxed, leaves the stored one in place and turns the room's record code into
// -1, although the peer sent 0; that is what the later start goes by. A non-zero code is no
// refusal: code 3 is kept, gives no box, leaves the stored line alone, and the start still goes
// ahead.
TEST_F(HybridRoomTest, AMemberTakesOnlyALineOfItsOwnTemplatesOptions)
{
    const PeerRecordCase cases[] = {
        {"the client line", {0, "-client 10.0.0.9 -name %PLAYERNAME% -name %PLAYERNAME%"}, nullptr,
         "-client 10.0.0.9 -name erin -name erin"},
        {"a forbidden option", {0, "-client 10.0.0.9 -exec /bin/sh"}, "DialogSession.SessionError.InvalidGameConfig",
         "before"},
        {"a control character", {0, "-client 10.0.0.9\r-server"}, "DialogSession.SessionError.InvalidGameConfig",
         "before"},
        {"a non-zero code", {3, ""}, nullptr, "before"},
    };
    // The member's own template decides which options a peer may send, here -client and -name.
    // Repeating an allowed option passes, and %PLAYERNAME% becomes the member's own name, erin.
    config_.sections["client"] = {S_OK, 0, "-client %LOCALIP% -name %PLAYERNAME%"};
    for (const PeerRecordCase& c : cases) {
        ASSERT_NO_FATAL_FAILURE(JoinSession(false));
        Save("CommandLine", "before");
        GroupData(*mirrendel::EncodeLaunchRecord(c.record));
        if (c.box) {
            ASSERT_EQ(room_->boxes.size(), 1u) << c.what;
            EXPECT_EQ(room_->boxes[0], Translated(c.box));
        } else {
            EXPECT_TRUE(room_->boxes.empty()) << c.what;
        }
        EXPECT_EQ(Value("CommandLine"), c.storedLine) << c.what;
        EXPECT_EQ(room_->Record().code, c.box ? -1 : c.record.code) << c.what;
        // The start: a refused line launches nothing, after the countdown too.
        In(new CMessageTqNetInSessionStartGame(20, "10.0.0.9", 0, ""));
        // 20000 ms covers the longest first wait in the countdown cases below. From there the
        // launch is five seconds off, so six steps of a second reach past it, and a refused line
        // has had its full chance to start something.
        driver_.Advance(20000);
        for (int i = 0; i < 6; ++i) driver_.Advance(1000);
        EXPECT_EQ(Sent<CMessageTqNetOutLoginSleep>().size(), c.box ? 0u : 1u) << c.what;
        ASSERT_TRUE(WaitLobbyBack()) << c.what;
        room_->CloseGameView();
    }
}

// The placeholder stays in the stored line, so the password is not written to the catalogue. At
// the start the word made of %ROOMPASSWORD% alone drops out of the arguments and the password goes
// into the environment entry instead, which the script's "pw=" line confirms from inside the game.
TEST_F(HybridRoomTest, TheMastersStartRunsTheServerLineWithThePasswordInItsEntryOnly)
{
    config_.sections["server"] = {S_OK, 0, "-server -mission mission\\yard.mis %ROOMPASSWORD%"};
    ASSERT_NO_FATAL_FAILURE(JoinSession(true));
    ASSERT_TRUE(Prepared());
    EXPECT_EQ(Value("CommandLine").find("s3cret"), std::string::npos);
    EXPECT_NE(Value("CommandLine").find("%ROOMPASSWORD%"), std::string::npos);
    // Drops what preparing sent, so the counts below belong to the start alone.
    sent_.clear();
    In(new CMessageTqNetInSessionStartGame(20, "10.0.0.5", 0, ""));
    ASSERT_TRUE(room_->GameLaunched()) << (room_->boxes.empty() ? "" : room_->boxes[0]);
    EXPECT_EQ(room_->LastStart().argv,
              (std::vector<std::string>{gameDir_ + "/kelvra", "-server", "-mission", "mission\\yard.mis"}));
    EXPECT_EQ(Sent<CMessageTqNetOutSessionDirectPlayStarting>().size(), 1u);
    EXPECT_EQ(Sent<CMessageTqNetOutLoginSleep>().size(), 1u);
    ASSERT_TRUE(WaitLobbyBack());
    // The script prints the folder it runs in, so the comparison also proves the start's working
    // folder. canonical resolves links in the expected path.
    EXPECT_EQ(GameOutput(), "[-server]\n[-mission]\n[mission\\yard.mis]\npw=s3cret\n" +
                                fs::canonical(gameDir_).string() + "\n");
    EXPECT_EQ(Sent<CMessageTqNetOutLoginWakeUp>().size(), 1u);
    EXPECT_FALSE(room_->GameRunning());
}

// The pointer rests on Start and its tip comes; the game starts (the
// service's answer to the master's start): the tip goes, and does not come
// back while the game runs however the pointer rests.
TEST_F(HybridRoomTest, TheStartTipGoesWhenTheGameStarts)
{
    // The game runs until the test lets it end.
    const std::string go = gameDir_ + "/go";
    // A file left from an earlier run would end the game at once, and the tip checks would then
    // run without a game.
    fs::remove(go);
    WriteGame("while [ ! -e go ]; do sleep 0.05; done");
    ASSERT_NO_FATAL_FAILURE(JoinSession(true));
    ASSERT_TRUE(Prepared());
    const HWND bar = GetDlgItem(room_->GetSafeHwnd(), IDC_ROOM_SESSION_TOOLBAR);
    ASSERT_TRUE(bar);
    const HWND tip = reinterpret_cast<HWND>(SendMessageA(bar, TB_GETTOOLTIPS, 0, 0));
    ASSERT_TRUE(tip);
    // The toolbar gives rectangles by index, not by command, so the command is turned into an
    // index first; -1 would mean that the button is not there.
    const LRESULT start = SendMessageA(bar, TB_COMMANDTOINDEX, ID_ROOM_START, 0);
    ASSERT_GE(start, 0);
    RECT r{};
    ASSERT_TRUE(SendMessageA(bar, TB_GETITEMRECT, static_cast<WPARAM>(start), reinterpret_cast<LPARAM>(&r)));
    // Puts the pointer near the middle of the button and lets two seconds pass on the window
    // clock, time for a tip to come up.
    auto rest = [&](int dx) {
        driver_.MoveTo(bar, (r.left + r.right) / 2 + dx, (r.top + r.bottom) / 2);
        driver_.Advance(2000);
    };
    rest(0);
    ASSERT_TRUE(IsWindowVisible(tip)) << "no tip on Start";
    In(new CMessageTqNetInSessionStartGame(20, "10.0.0.5", 0, ""));
    ASSERT_TRUE(room_->GameLaunched());
    driver_.Pump();
    EXPECT_FALSE(IsWindowVisible(tip)) << "the tip stays over the game";
    // One pixel aside, so that the pointer really moves and the tip gets a new occasion to show.
    rest(1);
    EXPECT_FALSE(IsWindowVisible(tip)) << "the tip came back over the game";
    // Creating the file ends the script's loop; without it the game would run on and the lobby
    // would not come back.
    std::ofstream(go) << "";
    ASSERT_TRUE(WaitLobbyBack());
}

// The session's config value, the wait before the first number, and the seconds named in the
// status text. The last is the whole seconds of the wait plus five for the numbers: 20000 ms gives
// 20 + 5 = 25, 500 ms gives 0 + 5 = 5.
struct CountdownCase {
    int config;
    UINT firstMs;
    int seconds;
};

// 5, 4, 3, 2, 1 a second apart after the first wait, the launch a second
// after the 1; the number stays 650 ms.
TEST_F(HybridRoomTest, AMemberCountsDownOnTheWindowClockThenLaunches)
{
    const CountdownCase cases[] = {{0x18, 500, 5}, {0x08, 20000, 25}, {0, 20000, 25}};
    for (const CountdownCase& c : cases) {
        ASSERT_NO_FATAL_FAILURE(JoinSession(false, c.config));
        GroupData(*mirrendel::EncodeLaunchRecord({0, "-client 10.0.0.9"}));
        In(new CMessageTqNetInSessionStartGame(20, "10.0.0.9", 0, ""));
        EXPECT_EQ(room_->StatusText(),
                  client::SafeFormat(Translated("DialogSession.Messages.GameStartingSeconds"), {c.seconds}));
        // Stopping one millisecond short and then taking the last one checks both sides of the
        // timer's edge. The same pair of steps is used for each number and for the launch.
        driver_.Advance(c.firstMs - 1);
        // Countdown() is the next number to draw, not the one on show: it is 5 until the first
        // wait ends and 4 as soon as the 5 is drawn.
        EXPECT_EQ(room_->Countdown(), 5);
        driver_.Advance(1);
        EXPECT_EQ(room_->Countdown(), 4) << "5 drawn";
        EXPECT_EQ(room_->StatusText(), Translated("DialogSession.Messages.GameStartingCount"));
        for (int shown = 4; shown >= 1; --shown) {
            driver_.Advance(999);
            EXPECT_EQ(room_->Countdown(), shown);
            driver_.Advance(1);
            EXPECT_EQ(room_->Countdown(), shown - 1);
        }
        // The launch puts the user to sleep (the game may end before the
        // clock's pumping is done, so the sleep is what is counted).
        EXPECT_TRUE(Sent<CMessageTqNetOutLoginSleep>().empty());
        driver_.Advance(999);
        EXPECT_TRUE(Sent<CMessageTqNetOutLoginSleep>().empty());
        driver_.Advance(1);
        ASSERT_EQ(Sent<CMessageTqNetOutLoginSleep>().size(), 1u) << c.config;
        // The launch sets the counter back to 5, ready for the next start.
        EXPECT_EQ(room_->Countdown(), 5);
        EXPECT_EQ(room_->LastStart().argv, (std::vector<std::string>{gameDir_ + "/kelvra", "-client", "10.0.0.9"}));
        EXPECT_TRUE(Sent<CMessageTqNetOutSessionDirectPlayStarting>().empty()) << "a member is no master";
        ASSERT_TRUE(WaitLobbyBack());
        room_->CloseGameView();
    }
}

// A window clock already past the launch when the first wait ends (the
// thread held up): the member launches at that timer, drawing no number;
// one that comes before the launch is due still counts.
TEST_F(HybridRoomTest, ACountdownWithNoTimeLeftLaunchesAtOnceWithoutANumber)
{
    struct Late {
        UINT advanceMs;
        bool launchedAtOnce;
    };
    // With config 0x18 the launch is due 500 + 5 * 1000 = 5500 ms after the start message. A clock
    // that jumps to 5500 or beyond launches at once; at 5499 a millisecond is left, so the 5 is
    // still drawn and the counter goes to 4.
    for (const Late c : {Late{5500, true}, Late{30000, true}, Late{5499, false}}) {
        ASSERT_NO_FATAL_FAILURE(JoinSession(false, 0x18));
        GroupData(*mirrendel::EncodeLaunchRecord({0, "-client 10.0.0.9"}));
        In(new CMessageTqNetInSessionStartGame(20, "10.0.0.9", 0, ""));
        driver_.Advance(c.advanceMs);
        EXPECT_EQ(Sent<CMessageTqNetOutLoginSleep>().size(), c.launchedAtOnce ? 1u : 0u) << c.advanceMs;
        EXPECT_EQ(room_->Countdown(), c.launchedAtOnce ? 5 : 4) << c.advanceMs;
        if (c.launchedAtOnce) {
            EXPECT_EQ(room_->StatusText(), Translated("DialogSession.Messages.GameStarted"));
            EXPECT_EQ(room_->LastStart().argv,
                      (std::vector<std::string>{gameDir_ + "/kelvra", "-client", "10.0.0.9"}));
        } else {
            // Five more seconds bring the launch for the case that began counting, and it must
            // come once, not again for each timer that follows.
            for (int i = 0; i < 5; ++i) driver_.Advance(1000);
            EXPECT_EQ(Sent<CMessageTqNetOutLoginSleep>().size(), 1u);
        }
        ASSERT_TRUE(WaitLobbyBack());
        room_->CloseGameView();
        sent_.clear();
    }
}

// The countdown's "3": white, bold, centred in the status text's place.
TEST_F(HybridRoomTest, TheCountdownDrawsItsNumberOverTheStatusText)
{
    // The snapshot is compared with a stored picture, so the window gets a fixed size before
    // anything is drawn.
    MoveWindow(room_->GetSafeHwnd(), 0, 0, 480, 320, TRUE);
    ShowWindow(room_->GetSafeHwnd(), SW_SHOW);
    ASSERT_NO_FATAL_FAILURE(JoinSession(false, 0x18));
    GroupData(*mirrendel::EncodeLaunchRecord({0, "-client 10.0.0.9"}));
    In(new CMessageTqNetInSessionStartGame(20, "10.0.0.9", 0, ""));
    // Three steps, one for each number: the 5 at 500 ms, the 4 at 1500 and the 3 at 2500. One jump
    // of 2500 ms would end the first wait late instead of drawing them in turn.
    driver_.Advance(500);
    driver_.Advance(1000);
    driver_.Advance(1000);
    ASSERT_EQ(room_->Countdown(), 2) << "the 3 is drawn";
    EXPECT_TRUE(testsupport::MatchesGolden(driver_.Snapshot(room_->GetSafeHwnd()),
                                           std::string(MIRRENDEL_GOLDEN_DIR) + "/room_countdown_3.png", 0));
    // 650 ms later the status text is drawn again without the number.
    driver_.Advance(650);
    const testsupport::Image without = driver_.Snapshot(room_->GetSafeHwnd());
    int dark = 0;
    for (uint32_t y = 140; y < 230; ++y)
        for (uint32_t x = 190; x < 290; ++x) dark += without.At(x, y)[0] < 128;
    EXPECT_EQ(dark, 0) << "the number is gone";
    room_->CloseGameView();
}

// The shell text that ends the script, given to WriteGame.
struct EndCase {
    const char* what;
    const char* end;
};

// However the game ends the lobby comes back: at once, with the code 259
// (3 as an exit status; "still running" is never read from a code), by a signal.
TEST_F(HybridRoomTest, TheExitWatchBringsTheLobbyBackHoweverTheGameEnds)
{
    // An exit status keeps the low eight bits, so 259 arrives as 259 - 256 = 3. "kill -9 $$" makes
    // the shell kill itself, which leaves a signal and no exit code, and the sleep lets the game
    // outlive the start for a moment.
    const EndCase cases[] = {{"at once", "exit 0"}, {"259", "exit 259"}, {"a signal", "kill -9 $$"},
                             {"later", "sleep 0.3"}};
    for (const EndCase& c : cases) {
        WriteGame(c.end);
        ASSERT_NO_FATAL_FAILURE(JoinSession(true));
        ASSERT_TRUE(Prepared());
        In(new CMessageTqNetInSessionStartGame(20, "10.0.0.5", 0, ""));
        ASSERT_TRUE(room_->GameLaunched()) << c.what;
        // Real time, not the window driver's clock, because the script runs in a process of its
        // own.
        const auto t0 = std::chrono::steady_clock::now();
        ASSERT_TRUE(WaitLobbyBack()) << c.what;
        EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(3)) << c.what;
        EXPECT_FALSE(room_->GameRunning()) << c.what;
        // The base's end: the service login woken, the room's folder shown.
        EXPECT_EQ(Sent<CMessageTqNetOutLoginWakeUp>().size(), 1u) << c.what;
        EXPECT_EQ(room_->CurrentSessionId(), 0) << c.what;
        room_->CloseGameView();
    }
}

// Two ways to fail: a name that holds a path, which ProgramPath refuses, and a plain name with no
// such file in the folder. Both sessions prepare without a box, so the program is judged at the
// start and not before. Prepared() also shows that the box list was empty, which makes the one box
// counted afterwards the start's own.
TEST_F(HybridRoomTest, AGameThatCannotStartIsBoxedAndEndsTheView)
{
    Save("Exec", "..\\escape");
    ASSERT_NO_FATAL_FAILURE(JoinSession(true));
    ASSERT_TRUE(Prepared());
    In(new CMessageTqNetInSessionStartGame(20, "10.0.0.5", 0, ""));
    EXPECT_FALSE(room_->GameLaunched());
    EXPECT_EQ(room_->boxes.size(), 1u);
    Save("Exec", "missing-program");
    ASSERT_NO_FATAL_FAILURE(JoinSession(true));
    ASSERT_TRUE(Prepared());
    In(new CMessageTqNetInSessionStartGame(20, "10.0.0.5", 0, ""));
    EXPECT_FALSE(room_->GameLaunched());
    EXPECT_EQ(room_->boxes.size(), 1u);
    // The login is put to sleep for a game that runs; neither failed start may leave the user
    // marked so.
    EXPECT_TRUE(Sent<CMessageTqNetOutLoginSleep>().empty());
}

} // namespace hybridtest
