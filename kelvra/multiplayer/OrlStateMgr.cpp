#include "multiplayer/OrlStateMgr.h"

#include "foundation/HvLog.h"
#include "framework/HvGameMessage.h"
#include "framework/HvGameMessageHandler.h"
#include "framework/HvGameMessageMgr.h"
#include "framework/HvGameRulesMgr.h"
#include "framework/IOrlSimulationMgr.h"
#include "framework/OrlConstants.h"
#include "multiplayer/OrlCommandLine.h"
#include "multiplayer/OrlGameDirectories.h"
#include "multiplayer/OrlGameInfo.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <strings.h>
#include <vector>

OrlStateMgr* OrlStateMgr::GetInstance()
{
    if (!s_instance) s_instance = new OrlStateMgr();
    return s_instance;
}

OrlStateMgr::OrlStateMgr()
{
    HvGameStateMgr::Publish(this);
}

OrlStateMgr::~OrlStateMgr()
{
    if (HvGameStateMgr::Existing() == this) HvGameStateMgr::Publish(nullptr);
    if (s_instance == this) s_instance = nullptr;
}

int32_t OrlStateMgr::Initialize(const char* title, const char* commandLine)
{
    title_ = title ? title : "";
    const int32_t r = HvGameStateMgr::Initialize(title, commandLine);
    ParseCommandLine();
    return r;
}

void OrlStateMgr::ParseCommandLine()
{
    // Runs once: the engine calls it when it stores the text, Initialize again.
    if (!IsCommandLineGiven() || IsCommandLineHandled()) return;
    OrlCommandLine line = OrlCommandLine::Parse(GetCommandLine());
    SetFlags(line.flags, true);
    if (line.flags & kFlagMission) missionName_ = line.missionName.c_str();
    if (line.flags & kFlagToe) toeName_ = line.toeName.c_str();
    if (line.flags & kFlagClient) connectHost_ = line.clientHost.c_str();
    if (line.flags & kFlagReplay) {
        HvFileName journal;
        journal.SetPath(HvString(line.replayFile.c_str()));
        SetJournalInputName(journal);
    }
    if (line.flags & kFlagVoxelTest)
        if (IOrlSimulationMgr* sim = IOrlSimulationMgr::Existing())
            sim->SetVoxelTestParameters(line.voxelFloats[0], line.voxelFloats[1], line.voxelFloats[2],
                                        line.voxelFloats[3], line.voxelSteps, line.voxelLineChecks,
                                        line.voxelWrite ? 1 : 0);
    // The password waits here until the network manager hands it to the rules
    // manager's join slot: the rules manager is initialised after this one.
    if (line.hasPassword) {
        joinPassword_.swap(line.password);
        joinPasswordSet_ = true;
    }
    line.ForgetPassword();
    if (!line.passwordFile.empty()) {
        std::ifstream file(line.passwordFile);
        std::string text;
        if (file && std::getline(file, text)) {
            if (!text.empty() && text.back() == '\r') text.pop_back();
            joinPassword_ = text;
            joinPasswordSet_ = true;
        } else {
            HvLog::Line("OrlStateMgr: the password file could not be read");
        }
    }
    if (line.failed) HvLog::Line("OrlStateMgr: Could not parse command-line; boy are we in trouble!");
    if (!joinPasswordSet_)
        if (const char* env = std::getenv("KELVRA_JOIN_PASSWORD"); env && *env) {
            joinPassword_ = env;
            joinPasswordSet_ = true;
        }
    SetCommandLineHandled(true);
}

HvString OrlStateMgr::TakeJoinPassword()
{
    HvString text(joinPassword_.c_str());
    for (char& c : joinPassword_) c = '\0';
    joinPassword_.clear();
    joinPasswordSet_ = false;
    return text;
}

int32_t OrlStateMgr::RegisterHandlers()
{
    const int32_t r = HvGameStateMgr::RegisterHandlers();
    if (r != 0) return r;
    if (HvGameMessageMgr* router = HvGameMessageMgr::Existing())
        router->RegisterProcessor(259, new HvGameMessageHandler<OrlStateMgr>(this, &OrlStateMgr::HandleHostGameInfo),
                                  0, true);
    RegisterAssignmentHandlers();
    return 0;
}

int32_t OrlStateMgr::CreatePlayerRecords()
{
    if (!GetHostGameInfo()) SetHostGameInfo(OrlGameInfo::CreateReset());
    if (!HvGameStateMgr::GetLocalPlayerInfo()) SetLocalPlayerInfo(OrlPlayerInfo::CreateReset());
    return HvGameStateMgr::CreatePlayerRecords();
}

int32_t OrlStateMgr::CreateConstants()
{
    constants_ = OrlConstants::Create(title_.CStr());
    return constants_ ? 0 : -1;
}

int32_t OrlStateMgr::CreateDirectories()
{
    directories_ = std::make_unique<OrlGameDirectories>();
    directories_->InitFromWorkingFolder();
    return 0;
}

int32_t OrlStateMgr::CreateOptions()
{
    options_ = std::make_unique<OrlOptions>(GetDirectories());
    options_->Load();
    return 0;
}
