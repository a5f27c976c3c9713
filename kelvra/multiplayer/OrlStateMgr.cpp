#include "multiplayer/OrlStateMgr.h"

#include "foundation/HvLog.h"
#include "framework/HvGameMessage.h"
#include "framework/HvGameMessageHandler.h"
#include "framework/HvGameMessageMgr.h"
#include "framework/HvGameRulesMgr.h"
#include "framework/OrlConstants.h"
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
    if (gameInfo_) gameInfo_->Release();
    if (HvGameStateMgr::Existing() == this) HvGameStateMgr::Publish(nullptr);
    if (s_instance == this) s_instance = nullptr;
}

int32_t OrlStateMgr::Initialize(const char* title, const char* commandLine)
{
    title_ = title ? title : "";
    return HvGameStateMgr::Initialize(title, commandLine);
}

void OrlStateMgr::ParseCommandLine()
{
    std::vector<std::string> tokens;
    std::string current;
    for (const char* p = GetCommandLine(); *p; ++p) {
        if (*p == ' ' || *p == '\t') {
            if (!current.empty()) tokens.push_back(current);
            current.clear();
        } else {
            current += *p;
        }
    }
    if (!current.empty()) tokens.push_back(current);

    auto is = [](const std::string& token, const char* name) { return strcasecmp(token.c_str(), name) == 0; };
    for (size_t i = 0; i < tokens.size(); ++i) {
        const bool hasNext = i + 1 < tokens.size();
        if (is(tokens[i], "-mission") && hasNext) {
            missionName_ = tokens[++i].c_str();
            SetFlags(kFlagMission, true);
        } else if (is(tokens[i], "-toe") && hasNext) {
            toeName_ = tokens[++i].c_str();
            SetFlags(kFlagToe, true);
        } else if (is(tokens[i], "-server")) {
            SetFlags(kFlagServer, true);
        } else if (is(tokens[i], "-client") && hasNext) {
            connectHost_ = tokens[++i].c_str();
            SetFlags(kFlagClient, true);
        } else if (is(tokens[i], "-password") && hasNext) {
            joinPassword_ = tokens[++i];
            joinPasswordSet_ = true;
        } else if (is(tokens[i], "-passwordfile") && hasNext) {
            std::ifstream file(tokens[++i]);
            std::string line;
            if (file && std::getline(file, line)) {
                if (!line.empty() && line.back() == '\r') line.pop_back();
                joinPassword_ = line;
                joinPasswordSet_ = true;
            } else {
                HvLog::Line("OrlStateMgr: the password file could not be read");
            }
        } else if (is(tokens[i], "replay") && hasNext) {
            HvFileName journal;
            journal.SetPath(HvString(tokens[++i].c_str()));
            SetJournalInputName(journal);
            SetFlags(kFlagReplay, true);
        }
    }
    if (!joinPasswordSet_)
        if (const char* env = std::getenv("KELVRA_JOIN_PASSWORD"); env && *env) {
            joinPassword_ = env;
            joinPasswordSet_ = true;
        }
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
    return 0;
}

void OrlStateMgr::HandleHostGameInfo(HvGameMessage* m)
{
    // The server's record is its own; the origin table has already kept a
    // client's forgery away.
    HvGameRulesMgr* rules = HvGameRulesMgr::Existing();
    if (!rules || rules->IsServer()) return;
    const auto* info = dynamic_cast<const OrlGameInfo*>(m->GetParam(0));
    if (!info || !info->valid) {
        HvLog::Line("OrlStateMgr: host game information refused");
        return;
    }
    OrlGameInfo* copy = info->Clone();
    copy->CopyFrom(*info);
    SetHostGameInfo(copy);
    char digest[17];
    std::snprintf(digest, sizeof digest, "%016llx", static_cast<unsigned long long>(copy->Digest()));
    HvLog::Line("OrlStateMgr: host game information ", digest, " taken");
}

int32_t OrlStateMgr::CreatePlayerRecords()
{
    if (!gameInfo_) gameInfo_ = OrlGameInfo::CreateReset();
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
