// The game-object manager of the fuzz targets: class utilities, the message
// manager, a rules manager and the object manager, with the simulated-object
// classes 59 and 67 registered. Made once per process.
#pragma once

#include "framework/HvClassUtils.h"
#include "framework/HvGameRulesMgr.h"
#include "framework/OrlMessageMgr.h"
#include "sim/OrlObjectMgr.h"
#include "sim/OrlSimController.h"

class FuzzRulesMgr : public HvGameRulesMgr {
public:
    uint16_t GetTypeId() const override { return 25; }
};

inline OrlObjectMgr* FuzzObjectMgr()
{
    static OrlObjectMgr* objects = [] {
        HvClassUtils* classes = HvClassUtils::GetInstance();
        classes->Initialize();
        classes->Register(59, &OrlSimController::Create);
        classes->Register(67, &OrlSimController::Create);
        OrlMessageMgr::GetInstance()->Initialize();
        FuzzRulesMgr* rules = new FuzzRulesMgr;
        rules->ResetPlayers();
        HvGameRulesMgr::Publish(rules);
        OrlObjectMgr* made = OrlObjectMgr::GetInstance();
        return made->Initialize() == 0 ? made : nullptr;
    }();
    return objects;
}
