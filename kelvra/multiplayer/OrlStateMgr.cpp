/*
 * Sets up the game's part of the engine's state manager and writes and reads its share of saved
 * games. Command-line values are parsed into members at start, where other managers fetch them
 * later, the join password once only. A named save first fills header_, then goes through the
 * engine's save, and Write puts that header at the front of the stream. Read and
 * SkipSnapshotHeader follow the field order of Write, so a change to one has to be made in the
 * others. savingForJournal_ carries the kind of save from SaveGame to Write.
 */
#include "multiplayer/OrlStateMgr.h"

#include "core/PathMapper.h"
#include "data/CampaignStateFile.h"
#include "data/MissionFile.h"
#include "data/OrlDataMgr.h"
#include "foundation/HvFileException.h"
#include "foundation/HvLog.h"
#include "foundation/HvStreamIO.h"
#include "framework/HvClock.h"
#include "framework/HvGameMessage.h"
#include "framework/HvGameMgr.h"
#include "framework/HvTypedValue.h"
#include "framework/HvGameMessageHandler.h"
#include "framework/HvGameMessageMgr.h"
#include "framework/HvGameRulesMgr.h"
#include "framework/IOrlSimulationMgr.h"
#include "framework/OrlConstants.h"
#include "multiplayer/OrlCommandLine.h"
#include "multiplayer/OrlGameDirectories.h"
#include "multiplayer/OrlGameInfo.h"
#include "multiplayer/OrlRulesMgr.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <strings.h>
#include <vector>

// Made on first use. The destructor clears s_instance, so a call after deletion builds a fresh
// manager.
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
    // Withdraws only its own registration; another manager published meanwhile stays in place.
    if (HvGameStateMgr::Existing() == this) HvGameStateMgr::Publish(nullptr);
    if (s_instance == this) s_instance = nullptr;
}

int32_t OrlStateMgr::Initialize(const char* title, const char* commandLine)
{
    // Stored ahead of the engine's part because CreateConstants reads title_. A null title becomes
    // an empty one.
    title_ = title ? title : "";
    const int32_t r = HvGameStateMgr::Initialize(title, commandLine);
    // Runs whatever r is. When the engine already parsed the text, the handled mark makes this
    // call return at once.
    ParseCommandLine();
    return r;
}

void OrlStateMgr::ParseCommandLine()
{
    // Runs once: the engine calls it when it stores the text, Initialize again.
    if (!IsCommandLineGiven() || IsCommandLineHandled()) return;
    OrlCommandLine line = OrlCommandLine::Parse(GetCommandLine());
    SetFlags(line.flags, true);
    if (line.flags & kFlagMission) missionName_ = HvFileName(line.missionName.c_str());
    if (line.flags & kFlagToe) toeName_ = HvFileName(line.toeName.c_str());
    if (line.flags & kFlagClient) connectHost_ = line.clientHost.c_str();
    // Kept apart from the mission flag, which the mission's load takes back.
    exitAtEnd_ = line.exitAtEnd && (line.flags & kFlagMission) != 0;
    hostPort_ = line.port;
    if (line.badPort) HvLog::Line("OrlStateMgr: \"-port\" takes a number from 1 to 65533; the game keeps its ports");
    if (line.flags & kFlagReplay) {
        HvFileName journal;
        journal.SetPath(HvString(line.replayFile.c_str()));
        SetJournalInputName(journal);
    }
    // The values are passed on only if a simulation manager exists by now; they are not kept, and
    // the line is not parsed a second time.
    if (line.flags & kFlagVoxelTest)
        if (IOrlSimulationMgr* sim = IOrlSimulationMgr::Existing())
            sim->SetVoxelTestParameters(line.voxelFloats[0], line.voxelFloats[1], line.voxelFloats[2],
                                        line.voxelFloats[3], line.voxelSteps, line.voxelLineChecks,
                                        line.voxelWrite ? 1 : 0);
    // The password waits here until the network manager hands it to the rules
    // manager's join slot: the rules manager is initialised after this one.
    if (line.hasPassword) {
        // Swapped, not copied, so the parsed line no longer holds the password text afterwards.
        joinPassword_.swap(line.password);
        joinPasswordSet_ = true;
    }
    line.ForgetPassword();
    // Read after the command-line password, so the file's text wins when both are given.
    if (!line.passwordFile.empty()) {
        std::ifstream file(line.passwordFile);
        std::string text;
        if (file && std::getline(file, text)) {
            // getline drops only the newline, so a file with Windows line ends would leave a stray
            // character: "abc\r\n" arrives as "abc\r" and becomes "abc".
            if (!text.empty() && text.back() == '\r') text.pop_back();
            joinPassword_ = text;
            // A blank first line still counts as a password given, and the environment is then not
            // consulted. An empty file fails getline and leaves the flag as it was.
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
    // Copied out before the wipe. A second call returns an empty string.
    HvString text(joinPassword_.c_str());
    // clear() only resets the length and can leave the characters in the buffer, so they are
    // overwritten first.
    for (char& c : joinPassword_) c = '\0';
    joinPassword_.clear();
    joinPasswordSet_ = false;
    return text;
}

int32_t OrlStateMgr::RegisterHandlers()
{
    const int32_t r = HvGameStateMgr::RegisterHandlers();
    // An engine failure is passed on before any of the game's handlers is registered.
    if (r != 0) return r;
    if (HvGameMessageMgr* router = HvGameMessageMgr::Existing())
        router->RegisterProcessor(259, new HvGameMessageHandler<OrlStateMgr>(this, &OrlStateMgr::HandleHostGameInfo),
                                  0, true);
    RegisterAssignmentHandlers();
    return 0;
}

int32_t OrlStateMgr::CreatePlayerRecords()
{
    // GetHostInfo and GetLocalPlayerInfo cast the engine's records without a check, so the game's
    // own types are put in place before the engine's step. Records that already exist are kept.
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
    // The options are built on the folder table, so CreateDirectories has to come first.
    options_ = std::make_unique<OrlOptions>(GetDirectories());
    options_->Load();
    return 0;
}

// --- Saved games ---

void OrlStateMgr::FillSaveGameHeader(const HvFileName& fileName)
{
    const OrlConstants* constants = dynamic_cast<const OrlConstants*>(GetConstants());
    const HvString checkpoint = constants ? constants->checkpointFileName : HvString("checkpoint.sav");
    // Checkpoints are not counted: with a count of 2, a checkpoint leaves 2 and any other name
    // gives 3. The count rises here, before the file is written, so each direct call of this
    // method counts too.
    if (!(HvString(fileName.CStr()) == checkpoint)) ++saveCount_;
    OrlRulesMgr* rules = OrlRulesMgr::Existing();
    OrlDataMgr* data = OrlDataMgr::Existing();
    MissionFile* mission = data ? data->GetCurrentMission() : nullptr;
    // Time since the mission began: game time 500 with a start at 380 gives 120. Without a rules
    // manager it is the whole game time.
    const float elapsed = HvClock::GetInstance()->gameTime - (rules ? rules->GetMissionStartTime() : 0.0f);
    const bool gameType = rules && rules->HasSelectedGameType();
    // A selected game type is described by the map's name, a plain mission by its own; with no
    // mission loaded the name is empty.
    const char* name = mission ? (gameType ? mission->mapName.CStr() : mission->missionName.CStr()) : "";
    header_.description = OrlSaveGameHeader::Describe(name, elapsed);
    header_.missionFile = mission ? mission->GetFileName() : HvFileName("");
    header_.gameTypeFile = rules ? HvFileName(rules->GetGameTypeFile().CStr()) : HvFileName("");
    const bool quick = HvString(fileName.CStr()) == HvString(kQuickSaveName);
    // Only a quick save falls back to the description; other saves take the pending title even
    // when it is empty.
    header_.title = quick && pendingSaveTitle_.Length() == 0 ? header_.description : pendingSaveTitle_;
    // A title serves one save, so the next does not inherit it.
    pendingSaveTitle_ = u"";
    CampaignStateFile* campaign = data ? data->GetCurrentCampaignState() : nullptr;
    header_.campaignFile = campaign ? campaign->GetFileName() : HvFileName("");
    header_.difficulty = rules ? rules->GetDifficulty() : 0;
}

bool OrlStateMgr::SaveGame(const HvFileName& fileName)
{
    FillSaveGameHeader(fileName);
    return HvGameStateMgr::SaveGame(fileName);
}

bool OrlStateMgr::SaveGame(std::ostream& out, bool forJournal)
{
    savingForJournal_ = forJournal;
    const bool ok = HvGameStateMgr::SaveGame(out, forJournal);
    savingForJournal_ = false;
    return ok;
}

bool OrlStateMgr::LoadGame(const HvFileName& fileName)
{
    const bool ok = HvGameStateMgr::LoadGame(fileName);
    // Raised after the engine's load because Read replaces loadCount_ with the stored value: a
    // file holding 2 ends at 3. A failed load that returns false counts as well.
    ++loadCount_;
    return ok;
}

void OrlStateMgr::Write(std::ostream& out) const
{
    header_.Write(out);
    HvString::Write(out, header_.missionFile);
    HvString::Write(out, header_.gameTypeFile);
    HvGameStateMgr::Write(out);
    OrlDataMgr* data = OrlDataMgr::Existing();
    CampaignStateFile* campaign = data ? data->GetCurrentCampaignState() : nullptr;
    // The byte is written in both cases, so Read knows whether campaign data follows.
    if (campaign && !savingForJournal_) {
        WriteLE(out, uint8_t{1});
        campaign->WriteBin(out, true);
    } else {
        WriteLE(out, uint8_t{0});
    }
    if (OrlGameInfo* info = GetHostInfo()) info->Write(out);
    WriteLE(out, saveCount_);
    WriteLE(out, loadCount_);
}

// Leaves the stream at the engine's part, with header_ and the loaded file names untouched. The
// first failed read ends it with false.
bool OrlStateMgr::SkipSnapshotHeader(std::istream& in)
{
    OrlSaveGameHeader dropped;
    HvString mission, second;
    return dropped.Read(in) && HvString::Read(in, mission) && HvString::Read(in, second);
}

void OrlStateMgr::Read(std::istream& in)
{
    // Read into a local, so header_ keeps its contents through a load.
    OrlSaveGameHeader dropped;
    HvString mission, second;
    if (!dropped.Read(in) || !HvString::Read(in, mission) || !HvString::Read(in, second)) {
        HvLog::Line("OrlStateMgr: Error reading a file");
        throw HvFileException();
    }
    loadedMissionFile_ = HvFileName(mission.CStr());
    loadedSecondFile_ = HvFileName(second.CStr());
    HvGameStateMgr::Read(in);
    uint8_t campaignByte = 0;
    if (!ReadLE(in, campaignByte)) {
        HvLog::Line("OrlStateMgr: Error reading a file");
        throw HvFileException();
    }
    OrlDataMgr* data = OrlDataMgr::Existing();
    CampaignStateFile* campaign = data ? data->GetCurrentCampaignState() : nullptr;
    if (campaignByte == 1) {
        // The state is read into the campaign already current; a stream that carries one while
        // none is active cannot be loaded and throws.
        if (!campaign || !campaign->ReadBin(in, true)) {
            HvLog::Line("OrlStateMgr: Error reading a file");
            throw HvFileException();
        }
    }
    // Comes after the campaign state has been read. Outside a load, a stream without a campaign
    // skips it.
    if (IOrlSimulationMgr* sim = IOrlSimulationMgr::Existing(); sim && (campaignByte == 1 || IsLoading()))
        sim->RefreshHumanActorData();
    if (!GetHostInfo()) SetHostGameInfo(OrlGameInfo::CreateReset());
    GetHostInfo()->Read(in);
    int32_t saves = 0, loads = 0;
    // Testing the stream first catches a failure while the game information was read. The locals
    // keep both counts unchanged when the stream ends early.
    if (!in || !ReadLE(in, saves) || !ReadLE(in, loads)) {
        HvLog::Line("OrlStateMgr: Error reading a file");
        throw HvFileException();
    }
    saveCount_ = saves;
    loadCount_ = loads;
}

bool OrlStateMgr::LoadSaveGameHeader(const HvFileName& fileName, OrlSaveGameHeader& header) const
{
    std::ifstream in(core::ToHostPath(fileName.CStr()), std::ios::binary);
    if (!in.is_open()) {
        HvLog::Line("OrlStateMgr::LoadSaveGameHeader() Could not open file ", fileName.CStr());
        return false;
    }
    // A short file would leave a half-read record that looks like a save.
    return header.Read(in);
}

void OrlStateMgr::PostLocalGameInfo(bool joining) const
{
    const OrlOptions* options = GetOptions();
    HvGameMessage* msg = HvGameMessage::Create(231);
    if (!msg) return;
    msg->AddParam(HvUInt::Create(15));
    // Before the options exist, "---" stands in for both texts and remote access is sent as false.
    msg->AddParam(HvStr::Create(options ? options->mpGameName : HvString("---")));
    msg->AddParam(HvStr::Create(options ? options->motd : HvString("---")));
    msg->AddParam(HvBool::Create(joining));
    msg->AddParam(HvBool::Create(options ? options->remoteServerAccess : false));
    HvGameMgr::PostToServerGroup(msg, 0);
}
