// The start-up switches: keywords in any case, quoted values, arguments that
// look like keywords, missing arguments, the voxel test values; and the state
// manager applying them once.
#include "multiplayer/OrlCommandLine.h"

#include <tuple>

#include <gtest/gtest.h>

#include "../../framework/tests/GameStateTestEnv.h"
#include "LogCapture.h"
#include "framework/HvGameStateMgr.h"
#include "multiplayer/OrlNetworkMgr.h"
#include "multiplayer/OrlRulesMgr.h"
#include "multiplayer/OrlStateMgr.h"

namespace {

using S = HvGameStateMgr;

// One row of the parse table: a command line and what must come out of it. The flags are compared
// as a whole mask, so a row also fails when a switch sets a bit it should not; an empty string
// means that name must stay empty.
struct LineCase {
    const char* text;
    uint32_t flags;
    const char* mission;
    const char* toe;
    const char* host;
    const char* replay;
    bool failed;
};

} // namespace

// Parses each row on its own and compares the flags, the names and the failure mark. A failure
// does not undo what was read before it: "-mission m03 -toe" keeps m03 and its flag although the
// last switch lacks its argument.
TEST(OrlCommandLine, Table)
{
    const LineCase cases[] = {
        {"", 0, "", "", "", "", false},
        {"-MISSION m01 -TOE t01", S::kFlagMission | S::kFlagToe, "m01", "t01", "", "", false},
        {"-mission \"two words\"", S::kFlagMission, "two words", "", "", "", false},
        // The tests after -toe compare its argument.
        {"-toe -server", S::kFlagToe | S::kFlagServer, "", "-server", "", "", false},
        {"-client", S::kFlagClient, "", "", "", "", true},
        {"-client 10.0.0.2 -server", S::kFlagClient | S::kFlagServer, "", "", "10.0.0.2", "", false},
        {"-mission", 0, "", "", "", "", true},
        {"-foo bar -buildbinary +STENCIL", S::kFlagBuildBinary | S::kFlagStencil, "", "", "", "", false},
        {"replay demo.rpl", S::kFlagReplay, "", "", "", "demo.rpl", false},
        {"-server // -client x\n -mission /* -toe t */ m02", S::kFlagServer | S::kFlagMission, "m02", "", "", "", false},
        {"voxeltest 1 2", 0, "", "", "", "", true},
        {"-mission m03 -toe", S::kFlagMission, "m03", "", "", "", true},
        // File names typed the Linux way take the Windows form.
        {"-mission mission/yard.mis -toe mission/a/t.toe replay save/replay/r.rpf",
         S::kFlagMission | S::kFlagToe | S::kFlagReplay, "mission\\yard.mis", "mission\\a\\t.toe", "", "save\\replay\\r.rpf",
         false},
        {"-client 10.0.0.2/x", S::kFlagClient, "", "", "10.0.0.2/x", "", false},
    };
    for (const LineCase& c : cases) {
        // Adds the row's text to any failure message; the checks below are all EXPECT, so one bad
        // row does not hide the others.
        SCOPED_TRACE(c.text);
        const OrlCommandLine line = OrlCommandLine::Parse(c.text);
        EXPECT_EQ(line.flags, c.flags);
        EXPECT_EQ(line.missionName, c.mission);
        EXPECT_EQ(line.toeName, c.toe);
        EXPECT_EQ(line.clientHost, c.host);
        EXPECT_EQ(line.replayFile, c.replay);
        EXPECT_EQ(line.failed, c.failed);
    }
}

// The voxel test takes seven values by position: four floats, two integers and a write switch. A
// word that is no number still uses up its place, so x gives 0 in slot 2 and the 4 after it lands
// in slot 3.
TEST(OrlCommandLine, VoxelTestAndPassword)
{
    OrlCommandLine line = OrlCommandLine::Parse("voxeltest 1 2.5 x 4 5 6 0 -password \"a b\"");
    // The password sets no flag bit; hasPassword alone tells that it was given.
    EXPECT_EQ(line.flags, S::kFlagVoxelTest);
    EXPECT_FLOAT_EQ(line.voxelFloats[0], 1.0f);
    EXPECT_FLOAT_EQ(line.voxelFloats[1], 2.5f);
    EXPECT_FLOAT_EQ(line.voxelFloats[2], 0.0f); // no number
    EXPECT_FLOAT_EQ(line.voxelFloats[3], 4.0f);
    EXPECT_EQ(line.voxelSteps, 5);
    EXPECT_EQ(line.voxelLineChecks, 6);
    EXPECT_FALSE(line.voxelWrite);
    EXPECT_TRUE(line.hasPassword);
    EXPECT_EQ(line.password, "a b");
    // Clears the mark and the text together, so the text does not linger behind a false mark.
    line.ForgetPassword();
    EXPECT_FALSE(line.hasPassword);
    EXPECT_TRUE(line.password.empty());
    // Any non-zero last value should count as true, hence 7 rather than 1.
    EXPECT_TRUE(OrlCommandLine::Parse("voxeltest 0 0 0 0 1 1 7").voxelWrite);
}

// The switch takes no argument and has its own field instead of a flag bit. It stands in the
// middle of the line to show that the words after it are still read.
TEST(OrlCommandLine, ExitAtEnd)
{
    EXPECT_FALSE(OrlCommandLine::Parse("-mission m").exitAtEnd);
    const OrlCommandLine line = OrlCommandLine::Parse("-mission m -EXIT-AT-END -toe t");
    EXPECT_TRUE(line.exitAtEnd);
    EXPECT_EQ(line.flags, S::kFlagMission | S::kFlagToe);
    EXPECT_EQ(line.toeName, "t");
}

// Starts the state manager with a line whose last switch lacks its argument. Initialize still
// returns 0, the switches before it hold, and the complaint goes to the log. The file data, class
// utilities and message manager are set up first and taken down in the opposite order.
TEST(OrlCommandLine, StateManagerAppliesOnce)
{
    LogCapture log;
    TempGameFolder folder;
    HvFileData::CreateGlobal();
    HvClassUtils* classes = HvClassUtils::GetInstance();
    classes->Initialize();
    OrlMessageMgr* router = OrlMessageMgr::GetInstance();
    router->Initialize();
    OrlStateMgr* state = OrlStateMgr::GetInstance();
    ASSERT_EQ(state->Initialize("Kelvra", "-Mission M01 -TOE \"Forces\\Training One.toe\" -client"), 0);
    EXPECT_TRUE(state->HasFlags(S::kFlagMission));
    EXPECT_TRUE(state->HasFlags(S::kFlagToe));
    EXPECT_TRUE(state->HasFlags(S::kFlagClient)); // a bare -client still sets its flag
    // The names are file names: the file-name type's case, a quoted blank kept.
    EXPECT_STREQ(state->GetCmdLineMission().CStr(), HvFileName("M01").CStr());
    EXPECT_STREQ(state->GetCmdLineTOE().CStr(), HvFileName("Forces\\Training One.toe").CStr());
    EXPECT_STREQ(state->GetCmdLineMission().CStr(), "m01");
    EXPECT_TRUE(state->IsCommandLineHandled());
    EXPECT_NE(LogCapture::Text().find("Could not parse command-line; boy are we in trouble!"), std::string::npos);
    // A second parse finds the text handled and changes nothing.
    state->SetFlags(S::kFlagMission, false);
    // The mission flag was cleared by hand just before, so finding it set again would show that
    // the text had been applied twice.
    state->ParseCommandLine();
    EXPECT_FALSE(state->HasFlags(S::kFlagMission));
    state->Release();
    router->Release();
    delete classes;
    HvFileData::DestroyGlobal();
}

// The state manager reads the line before the rules manager exists; the
// network manager, initialised after both, hands the password to the join
// slot (group 0), and no copy stays in the state manager.
TEST(OrlCommandLine, PasswordReachesTheJoinSlotOnceTheNetworkIsUp)
{
    LogCapture log;
    TempGameFolder folder;
    HvFileData::CreateGlobal();
    HvClassUtils* classes = HvClassUtils::GetInstance();
    classes->Initialize();
    OrlMessageMgr* router = OrlMessageMgr::GetInstance();
    router->Initialize();
    OrlStateMgr* state = OrlStateMgr::GetInstance();
    ASSERT_EQ(state->Initialize("Kelvra", "-server -password \"open sesame\""), 0);
    // No rules manager has been initialised yet, so the password has to wait in the state manager.
    EXPECT_TRUE(state->HasJoinPassword());
    OrlRulesMgr* rules = OrlRulesMgr::GetInstance();
    ASSERT_EQ(rules->Initialize("Kelvra", 1, 0x100, 0x100), 0);
    // Shows that initialising the rules manager does not fetch the password; the hand-over happens
    // in the network manager's Initialize below.
    EXPECT_FALSE(rules->PasswordEquals(0, HvString("open sesame")));
    OrlNetworkMgr* net = OrlNetworkMgr::GetInstance();
    EXPECT_EQ(net->Initialize(), 0);
    EXPECT_TRUE(rules->IsPasswordSet(0));
    EXPECT_TRUE(rules->PasswordEquals(0, HvString("open sesame")));
    EXPECT_TRUE(rules->IsPasswordRequired(0));
    // The hand-over is a move, not a copy: once the slot has the password, the state manager must
    // have dropped its own.
    EXPECT_FALSE(state->HasJoinPassword());
    // The password must not turn up in the log text captured since the start of the test.
    EXPECT_EQ(LogCapture::Text().find("open sesame"), std::string::npos);
    net->Shutdown();
    net->Release();
    rules->Release();
    state->Release();
    router->Release();
    delete classes;
    HvFileData::DestroyGlobal();
}

// A port is accepted only if the TCP port two above it also fits in 16 bits: 65533 + 2 = 65535
// passes, 65534 + 2 = 65536 does not. A refused port reads as 0, the same as no port, so badPort
// tells the two apart. A later bad value also wipes an earlier good one, as in the last row.
TEST(OrlCommandLine, PortTable)
{
    const struct {
        const char* text;
        uint16_t port;
        bool bad;
    } cases[] = {
        {"-server", 0, false},
        {"-server -port 2446", 2446, false},
        {"-PORT 1", 1, false},
        {"-port 65533", 65533, false},
        {"-port 65534", 0, true}, // its TCP port would be past 65535
        {"-port 0", 0, true},
        {"-port 24x", 0, true},
        {"-port -server", 0, true}, // a switch is no port
        {"-port 2446 -port nine", 0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const OrlCommandLine line = OrlCommandLine::Parse(c.text);
        EXPECT_EQ(line.port, c.port);
        EXPECT_EQ(line.badPort, c.bad);
        // A bad value is reported through badPort and leaves failed alone; a -port with nothing
        // after it sets failed, as the check after the loop shows.
        EXPECT_FALSE(line.failed);
    }
    EXPECT_TRUE(OrlCommandLine::Parse("-server -port").failed);
}

// "-port" moves a host's game port and its TCP port (two above) for the
// session the network manager makes; without it the options' ports stay.
TEST(OrlCommandLine, PortReachesTheNetworkManager)
{
    // Each pass starts all managers and takes them down again, so the port of the first line
    // cannot carry over into the second, which expects the ports from the options.
    for (const auto& [text, join, tcp] : {std::tuple<const char*, uint16_t, uint16_t>{"-server -port 2446", 2446, 2448},
                                          {"-server", 2346, 2348}}) {
        SCOPED_TRACE(text);
        LogCapture log;
        TempGameFolder folder;
        HvFileData::CreateGlobal();
        HvClassUtils* classes = HvClassUtils::GetInstance();
        classes->Initialize();
        OrlMessageMgr* router = OrlMessageMgr::GetInstance();
        router->Initialize();
        OrlStateMgr* state = OrlStateMgr::GetInstance();
        ASSERT_EQ(state->Initialize("Kelvra", text), 0);
        OrlRulesMgr* rules = OrlRulesMgr::GetInstance();
        ASSERT_EQ(rules->Initialize("Kelvra", 1, 0x100, 0x100), 0);
        OrlNetworkMgr* net = OrlNetworkMgr::GetInstance();
        EXPECT_EQ(net->Initialize(), 0);
        // The names mislead here: GetJoinPort gives the port named on the line, GetGamePort the
        // TCP port two above it.
        EXPECT_EQ(net->GetJoinPort(), join);
        EXPECT_EQ(net->GetGamePort(), tcp);
        net->Shutdown();
        net->Release();
        rules->Release();
        state->Release();
        router->Release();
        delete classes;
        HvFileData::DestroyGlobal();
    }
}
