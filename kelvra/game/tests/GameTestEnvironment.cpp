#include "GameTestEnvironment.h"

#include "d3d8/GLDevice.h"
#include "dinput/DInput.h"
#include "dsound/DSound.h"
#include "effects/EffectManager.h"
#include "data/ActorFile.h"
#include "data/OrlDataMgr.h"
#include "foundation/HvFastSqrt.h"
#include "foundation/HvRandom.h"
#include "foundation/HvLog.h"
#include "framework/HvClock.h"
#include "framework/HvGameMessageHandler.h"
#include "framework/HvGameMessageMgr.h"
#include "framework/HvTypedValue.h"
#include "game/KelvraGame.h"
#include "multiplayer/OrlStateMgr.h"
#include "scene/particles/HvParticleAffector.h"
#include "sim/OrlSimulationMgr.h"
#include "sim/human/HumanMotion.h"
#include "ui/game/OrlRootContainer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include "CorvaneBuildPaths.h"
#include "GoldenImage.h"
#include "core/PathMapper.h"
#include "core/UserFolders.h"
#include "display/tests/ScreenShotImage.h"
#include "testsupport/TempFolder.h"

void MessageRecorder::Listen(std::initializer_list<uint16_t> ids)
{
    Stop();
    ids_.assign(ids);
    for (uint16_t id : ids_)
        HvGameMessageMgr::Existing()->RegisterProcessor(
            id, new HvGameMessageHandler<MessageRecorder>(this, &MessageRecorder::OnMessage), 100, true);
}

void MessageRecorder::Stop()
{
    if (HvGameMessageMgr* router = HvGameMessageMgr::Existing())
        for (uint16_t id : ids_) router->UnregisterProcessor(id, this);
    ids_.clear();
}

void MessageRecorder::OnMessage(HvGameMessage* message)
{
    RecordedMessage r;
    r.id = message->GetId();
    r.paramCount = message->GetParamCount();
    r.recipients = message->GetRecipients();
    for (int32_t i = 0; i < message->GetParamCount(); ++i) {
        const HvObject* v = message->GetParam(i);
        switch (v->GetTypeId()) {
        case 1: r.longs.push_back(v->AsBool()); break;
        case 4: r.longs.push_back(v->AsChar()); break;
        case 8: r.longs.push_back(v->AsInt()); break;
        case 9: r.longs.push_back(int32_t(v->AsUInt())); break;
        default: r.longs.push_back(v->AsLong()); break;
        }
        r.bools.push_back(message->GetParam(i)->AsBool());
        r.ulongs.push_back(message->GetParam(i)->AsULong());
    }
    if (message->GetParamCount() > 1) r.firstText = message->GetParam(1)->AsUIStr();
    if (message->GetParamCount() > 1 && message->GetParam(1)->AsStr()) r.secondStr = message->GetParam(1)->AsStr();
    if (message->GetParamCount() > 0) r.firstULong = message->GetParam(0)->AsULong();
    seen.push_back(r);
}

std::vector<uint16_t> MessageRecorder::Ids() const
{
    std::vector<uint16_t> out;
    for (const RecordedMessage& r : seen) out.push_back(r.id);
    return out;
}

namespace {
// The game folder copies the sample data (megabytes): it goes at exit, also
// after a failed run (CORVANE_KEEP_TEST_FOLDERS=1 keeps its actual images to
// look at). Made at start-up, so that it is the test process's even when a
// forked child (RunInChild, which ends with _exit) builds the game first.
const testsupport::TempFolder g_gameFolder{"kelvra_game_test"};

// The soldiers' motion set loaded into the game's shared table before any
// test forks: the game keeps it from its first soldier on, and every forked
// child (RunInChild) would otherwise read all of it again for its mission. A
// bare motion body loads it, not a soldier, so the soldiers' creation count
// stays as it was; the random draw it makes is put back.
void PreloadSoldierMotions()
{
    OrlDataMgr* data = OrlDataMgr::Existing();
    const ActorFile* actor = data ? data->GetActor(HvString("rifleman.atr")) : nullptr;
    if (!actor || !HumanMotion::GetSharedMotionTable()) return;
    const HvRandom random = g_HvRandom;
    {
        HumanMotion body(nullptr);
        body.Load(actor);
    }
    g_HvRandom = random;
}
} // namespace

OrlGameMgr& TheGame()
{
    static OrlGameMgr* game = [] {
        // Each process that builds the game has its own folder inside: a
        // forked child (RunInChild) that builds it first fills only its own,
        // and the parent building it later starts from an empty one.
        const std::string own = g_gameFolder.path + "/" + std::to_string(getpid());
        std::filesystem::create_directories(own);
        const char* dir = own.c_str();
        if (chdir(dir) != 0) std::abort();
        std::filesystem::create_directories("data/save/game");
        // The sample data folder: the data manager's start-up reads it.
        std::filesystem::copy(KELVRA_SAMPLE_DATA, "data", std::filesystem::copy_options::recursive);
        setenv("CORVANE_HOME", (std::string(dir) + "/home").c_str(), 1);
        // The loopback device mixes only when asked: no mixer or pump thread
        // runs, so a forked child (RunInChild) holds no lock of a thread it
        // does not have.
        dsound::SetLoopback(true, 22050, 2);
        dinput::ScriptedInput::Install();
        HvLog::CreateGlobal()->Open("Game.log");
        HvBuildSqrtTables();
        if (RegisterGameWindowClass(nullptr, false) != 0) std::abort();
        OrlGameMgr* g = OrlGameMgr::GetInstance();
        if (g->Initialize(14, 0xC0000, 0xC0000, kGameTitle, 0, nullptr, nullptr, const_cast<char*>(""), 1) != 0)
            std::abort();
        OrlStateMgr::Existing()->GetOptions()->introMovie = false;
        g->Setup();
        g->Start();
        FlushMessages();
        PreloadSoldierMotions();
        return g;
    }();
    return *game;
}

int32_t BuildGameOnOpenGL()
{
    if (OrlGameMgr::Existing()) return 1;
    std::string error;
    IDirect3D8* probe = CreateGLDirect3D8(&error);
    if (!probe) return 2;
    probe->Release();
    setenv("CORVANE_D3D8", "gl", 1);
    TheGame();
    unsetenv("CORVANE_D3D8");
    return 0;
}

void FlushMessages()
{
    HvGameMessageMgr::Existing()->Update();
}

void OpenScreen(OrlRootContainer& root, const char16_t* name)
{
    HvGameMessage* open = HvGameMessage::Create(181);
    open->AddParam(HvUIStr::Create(u""));
    open->AddParam(HvUIStr::Create(HvWString(name)));
    open->AddParam(HvBool::Create(false));
    root.HandleGameMessage(open);
    open->Release();
}

void EnterState(uint32_t code)
{
    TheGame();
    HvGameMessage* msg = HvGameMessage::Create(37);
    msg->AddParam(HvULong::Create(code));
    HvGameMgr::PostToSelf(msg);
    FlushMessages();
}

namespace {
uint32_t g_fixedNowMs = 1000;
uint32_t FixedStepTimer() { return g_fixedNowMs; }
} // namespace

void UseFixedStepClock()
{
    if (HvClock* clock = HvClock::Existing()) clock->SetTimer(&FixedStepTimer);
    // Seeded from the tick count otherwise: an effect's particles would differ
    // from run to run although nothing the simulation does depends on them.
    EffectManager::Random().Seed(1);
    HvSceneRandom().Seed(1);
}

void PlayFrame()
{
    g_fixedNowMs += kFixedStepMs;
    TheGame().Update();
}

void LoadMissionWithOrganisation(const char* mission, const char* organisation)
{
    EnterState(0x06011A00);
    if (OrlSimulationMgr* sim = OrlSimulationMgr::Existing()) sim->SetCommandLineTOE(HvString(organisation));
    HvGameMessage* load = HvGameMessage::Create(116);
    load->AddParam(HvStr::Create(HvString(mission)));
    HvGameMessageMgr::Existing()->PostAndRelease(load);
    FlushMessages();
}

void WriteYardMission(const char* name, const char* actors, const char* engine)
{
    std::filesystem::create_directories("mission");
    std::ofstream(std::string("mission/") + name) << R"(<MissionFile>
	<VersionNumber>2.000000</VersionNumber>
	<Shell>
		<Environment>maps\training.env</Environment>
		<MapName>Training Yard</MapName>
		<ZoneList>
			<Zone VaskId="101" Name="Start" Type="0" Pos0="5;0;2.5;" Pos1="10;0;7.5;" Facing="1.5" Insertion="1"/>
			<Zone VaskId="102" Name="Exit" Type="0" Pos0="92.5;0;92.5;" Pos1="97.5;0;97.5;" Extraction="1"/>
		</ZoneList>
	</Shell>
	<Engine>
		<Weather>100</Weather>
)" << engine << R"(		<Units>
			<Company VaskId="201" Name="Opposing Force">
				<Platoon VaskId="202" Name="Guard">
					<Team VaskId="203" Name="Post">
)" << actors << R"(					</Team>
				</Platoon>
			</Company>
		</Units>
	</Engine>
	<Editor/>
</MissionFile>
)";
    core::DropListingCache(); // the folder changed behind the path mapper
}

void RemoveScreenShots()
{
    const std::string folder = core::UserDataFolder();
    std::error_code ec;
    for (int n = 0; n < 10; ++n) std::filesystem::remove(folder + "/ScreenShot" + std::to_string(n) + ".bmp", ec);
}

ShotMatch MatchScreenShot(const char* golden, int tolerance)
{
    ShotMatch out;
    const std::string path = core::UserDataFolder() + "/ScreenShot0.bmp";
    out.shot = std::filesystem::exists(path) ? 1 : 0;
    if (out.shot)
        out.matched = testsupport::MatchesGolden(displaytest::ReadScreenShot(path),
                                                 std::string(KELVRA_GAME_GOLDEN_DIR) + "/" + golden + ".png", tolerance)
                          ? 1
                          : 0;
    return out;
}
