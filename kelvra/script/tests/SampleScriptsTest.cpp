// The sample missions' scripts: the generator (the mission files hold the
// assembled listings of SampleScripts.h; CORVANE_WRITE_SAMPLE_SCRIPTS=1
// rewrites them), and each sample script run from its start to the mission's
// end on the mission file's own zones and plans.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <unistd.h>

#include "SampleMissionWorld.h"
#include "SampleScripts.h"
#include "ScriptCommandEnv.h"
#include "core/PathMapper.h"
#include "data/MissionFile.h"
#include "foundation/HvConsole.h"
#include "foundation/HvFileData.h"
#include "foundation/HvLog.h"
#include "CorvaneBuildPaths.h"
#include "testsupport/TempFolder.h"

namespace {

std::string MissionPath(const char* file)
{
    return std::string(KELVRA_SAMPLE_DATA) + "/mission/" + file;
}

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The mission file with its <ScriptCompiled> element set to text: replaced
// where there is one, else placed first in <Engine>.
std::string WithScript(std::string mission, const std::string& text)
{
    const std::string open = "<ScriptCompiled>", close = "</ScriptCompiled>";
    const size_t a = mission.find(open);
    if (a != std::string::npos) {
        const size_t b = mission.find(close, a);
        return mission.replace(a + open.size(), b - a - open.size(), text);
    }
    const size_t e = mission.find("<Engine/>");
    if (e != std::string::npos)
        return mission.replace(e, 9, "<Engine>\n\t\t" + open + text + close + "\n\t</Engine>");
    const size_t engine = mission.find("<Engine>");
    return mission.insert(engine + 8, "\n\t\t" + open + text + close);
}

TEST(SampleScripts, MissionFilesHoldTheAssembledScripts)
{
    const bool write = std::getenv("CORVANE_WRITE_SAMPLE_SCRIPTS") != nullptr;
    for (const auto& s : samplescripts::kSamples) {
        const std::string path = MissionPath(s.file);
        const std::string now = ReadFile(path);
        const std::string wanted = WithScript(now, scriptasm::Assemble(s.listing));
        if (write && now != wanted) {
            // Beside the mission and renamed over it: a run cut short keeps the file whole.
            const std::string temporary = path + ".tmp";
            std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
            out << wanted;
            out.close();
            ASSERT_TRUE(out) << temporary;
            std::error_code ec;
            std::filesystem::rename(temporary, path, ec);
            ASSERT_FALSE(ec) << path << ": " << ec.message();
        } else EXPECT_EQ(now, wanted) << s.file << ": run the script tests with CORVANE_WRITE_SAMPLE_SCRIPTS=1";
    }
}

// The mission file read by the game's reader, from a game folder of its own.
struct MissionFolder {
    MissionFolder()
    {
        core::SetGameFolder(path);
        HvFileData::CreateGlobal();
    }
    ~MissionFolder()
    {
        HvFileData::DestroyGlobal();
        core::SetGameFolder("");
    }
    bool Load(const char* file, MissionFile& mission)
    {
        std::filesystem::copy_file(MissionPath(file), std::filesystem::path(path) / file);
        return mission.LoadFromFile(HvFileData::Get()->Open(HvString(file)));
    }
    testsupport::TempFolder folder{"kelvra-script-sample"};
    std::string path = folder.path;
};

std::vector<std::string> Texts(const RecordingRouter& r, uint16_t id)
{
    std::vector<std::string> texts;
    for (const SeenMessage& m : r.seen)
        if (m.id == id && m.params.size() >= 2) texts.push_back(m.params[1].value);
    return texts;
}

TEST(SampleScripts, PatrolRunsFromItsStartToTheEndByTimeLimit)
{
    MissionFolder folder;
    MissionFile mission;
    ASSERT_TRUE(folder.Load("patrol.mis", mission));
    CommandEnv e;
    BuildSampleMissionWorld(e.world, mission);
    ASSERT_TRUE(e.mgr->LoadCompiledScript(mission.GetScriptBlock().scriptCompiled.CStr()));
    for (int t = 0; t < 2; ++t) e.world.Team(1, 0, t); // the opposing force's teams
    e.world.Team(2, 0, 0);                              // the spawned fire team
    e.mgr->Start();

    // Start: objective, text, the opposing company (1), the spawned one (2)
    // with a soldier at the exit zone on the perimeter plan.
    EXPECT_EQ(e.router.seen[0].id, 435);
    EXPECT_EQ(Texts(e.router, 478), (std::vector<std::string>{"Patrol the perimeter and reach the exit."}));
    ASSERT_EQ(e.world.GetCompanyCount(), 3);
    EXPECT_STREQ(e.world.companies[1].name.c_str(), "_Opposing Company");
    EXPECT_EQ(e.world.GetTeamCount(1, 0), 2);
    EXPECT_EQ(e.world.GetMemberCount(2, 0, 0), 1);
    const OrlScriptMember& spawned = e.world.companies[2].platoons[0].teams[0].members[0];
    float p[3];
    ASSERT_TRUE(e.world.GetObjectPosition(spawned.objectId, p));
    EXPECT_TRUE(p[0] == 90.0f || p[0] == 100.0f);
    EXPECT_EQ(e.mgr->objectVariables[103], spawned.objectId);
    const FakeController& team = e.world.Team(2, 0, 0);
    ASSERT_EQ(team.stack.size(), 2u); // path, wait 5 s (the patrol closes no zone)
    EXPECT_EQ(team.stack[0].type, OrlScriptBehaviour::kTeamPath);
    EXPECT_EQ(team.stack[1].type, OrlScriptBehaviour::kDelay);

    // Timer 1 after 5 s: the warning and the gate.
    e.router.seen.clear();
    e.env.clock->frameTime = 0.5f;
    e.env.Frames(12);
    EXPECT_EQ(Texts(e.router, 505), (std::vector<std::string>{"Movement at the exit. Expect contact."}));
    ASSERT_EQ(e.router.seen.back().id, 457);
    e.world.objects[60].doorOpen = true;
    e.mgr->OnDoorOpened(60);
    e.env.Frames(1);
    EXPECT_EQ(Texts(e.router, 478), (std::vector<std::string>{"The gate is open."}));

    // The time limit: the failed objective, the announcement, and 3 s later the end.
    e.router.seen.clear();
    e.mgr->OnTimeLimitReached();
    e.env.Frames(1);
    std::vector<uint16_t> ids = e.router.Ids();
    EXPECT_EQ(std::vector<uint16_t>(ids.begin(), ids.begin() + 3), (std::vector<uint16_t>{505, 398, 454}));
    EXPECT_NE(std::find(ids.begin(), ids.end(), 438), ids.end());
    e.router.seen.clear();
    e.env.Frames(6);
    ASSERT_GE(e.router.seen.size(), 2u);
    EXPECT_EQ(e.router.seen[0].id, 212);
    EXPECT_EQ(e.router.seen[0].params[0].value, "0");
    EXPECT_EQ(e.router.seen[1].id, 37);
}

TEST(SampleScripts, TrainingEndsByAutowin)
{
    MissionFolder folder;
    MissionFile mission;
    ASSERT_TRUE(folder.Load("training.mis", mission));
    CommandEnv e;
    BuildSampleMissionWorld(e.world, mission);
    HvConsole* console = HvConsole::GetInstance();
    console->Merge(console);
    ASSERT_TRUE(e.mgr->LoadCompiledScript(mission.GetScriptBlock().scriptCompiled.CStr()));
    e.mgr->Start();
    EXPECT_EQ(Texts(e.router, 478), (std::vector<std::string>{"Training: stand by."}));
    e.router.seen.clear();
    e.env.clock->frameTime = 0.5f;
    e.env.Frames(7);
    // The objective completed, then "autowin": 212 with a win to the local player.
    std::vector<uint16_t> ids = e.router.Ids();
    ASSERT_NE(std::find(ids.begin(), ids.end(), 437), ids.end());
    auto win = std::find_if(e.router.seen.begin(), e.router.seen.end(), [](const SeenMessage& m) { return m.id == 212; });
    ASSERT_NE(win, e.router.seen.end());
    EXPECT_EQ(win->params[0].value, "1");
    EXPECT_EQ(win->recipients, 1u);
}

} // namespace
