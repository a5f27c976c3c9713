// A small game for the framework's tests: class utilities, the message manager
// and a rules manager, published as the game manager would, plus a network
// manager that records what it is asked to send.
#pragma once

#include <cstdint>
#include <vector>

#include "framework/HvClassUtils.h"
#include "framework/HvGameMessage.h"
#include "framework/OrlMessageMgr.h"
#include "framework/HvGameRulesMgr.h"
#include "framework/HvNetworkMgr.h"
#include "framework/HvPlayerInfo.h"

class TestRulesMgr : public HvGameRulesMgr {
public:
    uint16_t GetTypeId() const override { return 25; }
};

class RecordingNetworkMgr : public HvNetworkMgr {
public:
    struct Sent {
        uint16_t id;
        uint64_t recipients;
        bool flush;
    };
    uint16_t GetTypeId() const override { return 31; }
    void SendGameMessage(HvGameMessage* m, bool flush) override { sent.push_back({m->GetId(), m->GetRecipients(), flush}); }
    // A user list for the tests: null entries are empty places.
    int32_t GetHighestUserIndex() const override { return static_cast<int32_t>(users.size()) - 1; }
    HvPlayerInfo* GetUserInfo(int32_t index) const override
    {
        return index >= 0 && index < static_cast<int32_t>(users.size()) ? users[index] : nullptr;
    }
    std::vector<Sent> sent;
    std::vector<HvPlayerInfo*> users; // not owned
};

struct FrameworkTestEnv {
    FrameworkTestEnv()
    {
        classes = HvClassUtils::GetInstance();
        classes->Initialize();
        router = OrlMessageMgr::GetInstance();
        router->Initialize();
        rules = new TestRulesMgr;
        rules->ResetPlayers();
        HvGameRulesMgr::Publish(rules);
        net = new RecordingNetworkMgr;
        HvNetworkMgr::Publish(net);
    }
    ~FrameworkTestEnv()
    {
        net->Release();
        rules->Release();
        router->Release();
        delete classes;
    }

    HvClassUtils* classes;
    OrlMessageMgr* router;
    TestRulesMgr* rules;
    RecordingNetworkMgr* net;
};
