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

int32_t OrlRulesMgr::Initialize(const char* title, uint8_t a, uint32_t b, uint32_t c)
{
    int32_t r = HvManager::Initialize();
    if (r != 0) {
        if (HvLog* log = HvLog::Get()) {
            *log << "OrlRulesMgr: Could not initialize HvGameRulesMgr\n";
            log->Flush();
        }
        return r;
    }
    title_ = title ? title : "";
    if (HvLog* log = HvLog::Get()) {
        *log << title_.CStr() << "\n";
        log->Flush();
    }
    a_ = a;
    b_ = b;
    c_ = c;
    return 0;
}
