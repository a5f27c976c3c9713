#include "multiplayer/OrlRulesMgr.h"

#include "foundation/HvLog.h"

OrlRulesMgr* OrlRulesMgr::GetInstance()
{
    if (!s_instance) s_instance = new OrlRulesMgr();
    return s_instance;
}

OrlRulesMgr::OrlRulesMgr()
{
    HvGameRulesMgr::Publish(this);
}

OrlRulesMgr::~OrlRulesMgr()
{
    if (HvGameRulesMgr::Existing() == this) HvGameRulesMgr::Publish(nullptr);
    if (s_instance == this) s_instance = nullptr;
}

int32_t OrlRulesMgr::Initialize(const char* name, int8_t mode, uint32_t version, uint32_t extra)
{
    const int32_t r = HvGameRulesMgr::Initialize(name, mode, version, extra);
    if (r != 0) {
        if (HvLog* log = HvLog::Get()) {
            *log << "OrlRulesMgr: Could not initialize HvGameRulesMgr\n";
            log->Flush();
        }
        return r;
    }
    return 0;
}
