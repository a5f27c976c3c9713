// Damaged inputs a user meets, each started as the player starts the game (the
// command line names the mission and organisation) or as he loads a save: a
// truncated map, a mission naming a map that is not there, a mission file that
// is not there, a damaged save. Each gives one clear line in the game's log and
// leaves the game in its menu state with no map held, the game goes on
// running its frames, and the sample mission started afterwards loads clean. Each case runs in a child process from the one assembled
// game.
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "ForkedRun.h"
#include "GameTestEnvironment.h"
#include "core/PathMapper.h"
#include "framework/HvClock.h"
#include "framework/HvGameMessageMgr.h"
#include "framework/HvGameStateMgr.h"
#include "framework/HvTypedValue.h"
#include "multiplayer/OrlStateMgr.h"
#include "sim/OrlSimulationMgr.h"

namespace {

std::string Mission(const char* environment)
{
    return std::string("<MissionFile>\n\t<VersionNumber>2.000000</VersionNumber>\n\t<Shell>\n\t\t<Environment>") +
           environment +
           "</Environment>\n\t\t<ZoneList>\n\t\t\t<Zone VaskId=\"101\" Name=\"Start\" Type=\"0\" Pos0=\"5;0;2.5;\" "
           "Pos1=\"10;0;7.5;\" Facing=\"1.5\" Insertion=\"1\"/>\n\t\t</ZoneList>\n\t</Shell>\n\t<Engine/>\n"
           "\t<Editor/>\n</MissionFile>\n";
}

std::string Environment(const char* map)
{
    return std::string("<EnvironmentFile>\n\t<VersionNumber>1.000000</VersionNumber>\n\t<MapFileName>") + map +
           "</MapFileName>\n\t<MaxSpot>75</MaxSpot>\n</EnvironmentFile>\n";
}

// The files every case may name, written into the game folder (where the
// data-file finder looks for a name it has not met).
void WriteInputs()
{
    std::filesystem::create_directories("mission");
    std::filesystem::create_directories("maps");
    std::ofstream("mission/broken_map.mis") << Mission("maps\\broken.env");
    std::ofstream("maps/broken.env") << Environment("maps\\broken.map");
    std::ofstream("mission/missing_map.mis") << Mission("maps\\missing.env");
    std::ofstream("maps/missing.env") << Environment("maps\\missing.map");
    // The sample map cut short within its room data.
    std::ifstream whole("data/maps/training.map", std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(whole)), std::istreambuf_iterator<char>());
    std::ofstream("maps/broken.map", std::ios::binary).write(bytes.data(), std::streamsize(bytes.size() / 3));
    core::DropListingCache(); // the folders changed behind the path mapper
}

size_t LogSize()
{
    std::error_code error;
    const auto size = std::filesystem::file_size("Game.log", error);
    return error ? 0 : size_t(size);
}

// The lines written to the log from the offset on that hold the text.
int32_t CountLines(size_t from, const char* text)
{
    std::ifstream in("Game.log", std::ios::binary);
    in.seekg(std::streamoff(from));
    std::string line;
    int32_t n = 0;
    while (std::getline(in, line)) n += line.find(text) != std::string::npos;
    return n;
}

void Frames(int32_t n)
{
    for (int32_t i = 0; i < n; ++i) PlayFrame();
}

void StartFromCommandLine(const char* line)
{
    OrlStateMgr* states = OrlStateMgr::Existing();
    states->StoreCommandLine(line);
    states->ParseCommandLine();
    TheGame().SelectInitialState();
    Frames(10);
}

struct Outcome {
    int32_t lines = -1;    // log lines with the expected text
    int32_t finalKind = 0; // the state's top level at the end
    int32_t mapLoaded = -1;
    int32_t framesAfter = 0;
    // The sample mission started from the command line after the failure.
    int32_t nextKind = 0, nextHumans = -1, nextReplicating = -1;
};

enum class Input { TruncatedMap, MissingMap, MissingMission, DamagedSave };

struct Case {
    const char* name;
    Input input;
    const char* line; // the one line the log must hold
};

const Case kCases[] = {
    {"truncated map", Input::TruncatedMap, "SIMENGINE: LoadMap: Could not load map file maps\\broken.map"},
    {"mission naming a missing map", Input::MissingMap, "SIMENGINE: LoadMap: Could not load map file maps\\missing.map"},
    {"missing mission", Input::MissingMission, "OrlSimulationMgr: Could not load mission file mission\\none.mis"},
    {"damaged save", Input::DamagedSave, "Could not read stream"},
};

Outcome RunCase(const Case& c)
{
    Outcome out;
    TheGame();
    HvClock* clock = HvClock::Existing();
    OrlSimulationMgr* sim = OrlSimulationMgr::Existing();
    HvGameStateMgr* states = HvGameStateMgr::Existing();
    if (!clock || !sim || !states) return out;
    UseFixedStepClock();
    WriteInputs();
    size_t from = LogSize();
    switch (c.input) {
    case Input::TruncatedMap:
        StartFromCommandLine("-mission mission\\broken_map.mis -toe mission\\training.toe");
        break;
    case Input::MissingMap:
        StartFromCommandLine("-mission mission\\missing_map.mis -toe mission\\training.toe");
        break;
    case Input::MissingMission:
        StartFromCommandLine("-mission mission\\none.mis -toe mission\\training.toe");
        break;
    case Input::DamagedSave: {
        // A save of the running sample mission, cut in half, loaded from the menu.
        StartFromCommandLine("-mission mission\\yard.mis -toe mission\\training.toe");
        HvGameMessage* save = HvGameMessage::Create(HvGameStateMgr::kMsgSave);
        save->AddParam(HvStr::Create(HvString("damaged.sav")));
        HvGameMgr::PostToSelf(save);
        FlushMessages();
        HvGameMgr::PostToSelf(HvGameMessage::Create(HvGameStateMgr::kMsgReturnToMenu));
        FlushMessages();
        Frames(5);
        const std::filesystem::path file = "data/save/game/damaged.sav";
        std::error_code error;
        const auto size = std::filesystem::file_size(file, error);
        if (error || size < 16) return out;
        std::filesystem::resize_file(file, size / 2);
        from = LogSize();
        HvGameMessage* load = HvGameMessage::Create(HvGameStateMgr::kMsgLoad);
        load->AddParam(HvStr::Create(HvString("damaged.sav")));
        HvGameMgr::PostToSelf(load);
        FlushMessages();
        Frames(10);
        break;
    }
    }
    Frames(20);
    out.framesAfter = 30;
    out.lines = CountLines(from, c.line);
    out.finalKind = HvGameStateMgr::Level3(states->GetCurrentState());
    out.mapLoaded = sim->IsMapLoaded() ? 1 : 0;
    // A later mission starts clean.
    StartFromCommandLine("-mission mission\\yard.mis -toe mission\\training.toe");
    out.nextKind = HvGameStateMgr::Level3(states->GetCurrentState());
    out.nextReplicating = sim->IsReplicationEnabled() ? 1 : 0;
    out.nextHumans = 0;
    for (IOrlSimController* h = sim->GetListHead()->GetNextObject(); h && h != sim->GetListTail();
         h = h->GetNextObject())
        out.nextHumans += h->GetSimHuman() != nullptr;
    return out;
}

class DamagedInput : public ::testing::TestWithParam<Case> {};

TEST_P(DamagedInput, GivesOneLineAndTheMenuNeverACrash)
{
    const Case c = GetParam();
    Outcome out;
    ASSERT_TRUE(RunInChild([&] { return RunCase(c); }, out)) << c.name << ": the game did not survive";
    EXPECT_EQ(out.lines, 1) << c.name << ": " << c.line;
    EXPECT_EQ(out.finalKind, 3) << c.name << ": the game is back in its menu state";
    EXPECT_EQ(out.nextKind, 6) << c.name << ": the sample mission starts after it";
    EXPECT_EQ(out.nextHumans, 4) << c.name << ": with its own force alone";
    EXPECT_EQ(out.nextReplicating, 1) << c.name;
    if (c.input != Input::DamagedSave) {
        EXPECT_EQ(out.mapLoaded, 0) << c.name << ": nothing of the failed mission stays";
    }
}

INSTANTIATE_TEST_SUITE_P(UserInputs, DamagedInput, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) {
                             std::string name = info.param.name;
                             for (char& ch : name)
                                 if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             return name;
                         });

} // namespace
