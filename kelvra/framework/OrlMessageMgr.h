// OrlMessageMgr: the game's message manager (manager id 28, "Messaging"): the
// router with the game's table of message ids 0 to 515.
//
// GetInstance makes the single instance on its first call and publishes it as
// the global router (HvGameMessageMgr::Existing); deleting it (its last
// Release) clears both. A message handed to HandleGameMessage is posted.
#pragma once

#include <cstdint>

#include "framework/HvGameMessageMgr.h"

class OrlMessageMgr : public HvGameMessageMgr {
public:
    static constexpr uint16_t kMaxMessageId = 515;

    static OrlMessageMgr* GetInstance();

    ~OrlMessageMgr() override;

    const char* GetName() const override { return "Messaging"; }
    void HandleGameMessage(HvGameMessage* message) override;

private:
    OrlMessageMgr();
};
