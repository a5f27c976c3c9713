// The managers a session needs, published as the game manager would: class
// utilities with the carriers, the router, a rules manager, a clock whose real
// time the tests set, a state manager with the hosted game and the local
// player, and a network manager that forwards state changes to the user
// connection it is given and records what the router asks it to send.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "LogCapture.h"
#include "framework/HvClassUtils.h"
#include "framework/HvClock.h"
#include "framework/HvGameInfo.h"
#include "framework/HvGameMessage.h"
#include "framework/HvGameMessageHandler.h"
#include "framework/HvGameRulesMgr.h"
#include "framework/HvGameStateMgr.h"
#include "framework/HvNetworkMgr.h"
#include "framework/HvPlayerInfo.h"
#include "framework/HvTypedValue.h"
#include "framework/OrlMessageMgr.h"
#include "net/HvGameNetMessages.h"

namespace sessiontest {

// A message's wire bytes (none when it cannot be written), and a buffer
// holding given bytes to read one from.
inline std::vector<uint8_t> Bytes(const HvNetMessage& m)
{
    HvCommBuffer b;
    if (!m.Write(b)) return {};
    return std::vector<uint8_t>(b.GetData(), b.GetData() + b.GetLength());
}

inline HvCommBuffer Buffer(const std::vector<uint8_t>& bytes)
{
    HvCommBuffer b;
    b.SetData(static_cast<uint16_t>(bytes.size()), bytes.data(), 0);
    return b;
}

class Rules : public HvGameRulesMgr {
public:
    uint16_t GetTypeId() const override { return 25; }
    // The join password, required when not empty.
    void RequirePassword(const char* text)
    {
        SetPassword(0, HvString(text));
        SetPasswordRequired(0, text[0] ? 1 : 0);
    }
};

class Network : public HvNetworkMgr {
public:
    struct Change {
        int32_t user;
        int16_t state;
        int32_t value;
    };
    uint16_t GetTypeId() const override { return 31; }
    void SendGameMessage(HvGameMessage* m, bool) override
    {
        sent.push_back(m->GetId());
        sentMasks.push_back(m->GetRecipients());
    }
    int32_t CountUsers() const override { return users; }
    void SetState(int32_t user, int16_t state, HvObject* value) override
    {
        changes.push_back({user, state, value ? value->AsInt() : 0});
        HvNetworkMgr::SetState(user, state, value);
    }
    void UserLeft(int32_t index) override { left.push_back(index); }
    int32_t users = 1;
    std::vector<Change> changes;
    std::vector<uint16_t> sent;
    std::vector<uint64_t> sentMasks;
    std::vector<int32_t> left;
};

class Game : public HvGameInfo {
public:
    uint16_t GetTypeId() const override { return 46; }
    HvGameInfo* CreateNew() const override { return new Game(); }
};

class State : public HvGameStateMgr {
public:
    using HvGameStateMgr::SetHostGameInfo;
    using HvGameStateMgr::SetLocalPlayerInfo;
};

// A game message as a handler saw it.
struct Seen {
    uint16_t id;
    uint8_t sender;
    uint64_t recipients;
    std::vector<int32_t> ints;
};

// A small integer parameter, whichever type carries it; 0 for any other.
inline int32_t AsInt(const HvObject* v)
{
    switch (v->GetTypeId()) {
    case HvChar::kTypeId: return v->AsChar();
    case HvUChar::kTypeId: return v->AsUChar();
    case HvShort::kTypeId: return v->AsShort();
    case HvUShort::kTypeId: return v->AsUShort();
    case HvInt::kTypeId: return v->AsInt();
    default: return 0;
    }
}

class Catcher {
public:
    void On(HvGameMessage* m)
    {
        Seen s{m->GetId(), m->GetSender(), m->GetRecipients(), {}};
        for (int32_t i = 0; i < m->GetParamCount(); ++i) s.ints.push_back(AsInt(m->GetParam(i)));
        seen.push_back(s);
    }
    int Count(uint16_t id) const
    {
        int n = 0;
        for (const Seen& s : seen) n += s.id == id;
        return n;
    }
    const Seen* Last(uint16_t id) const
    {
        for (auto it = seen.rbegin(); it != seen.rend(); ++it)
            if (it->id == id) return &*it;
        return nullptr;
    }
    std::vector<Seen> seen;
};

struct Env {
    explicit Env(std::vector<uint16_t> caught = {})
    {
        classes = HvClassUtils::GetInstance();
        classes->Initialize();
        classes->Register(HvGameMessageTransfer::kTypeId, &HvGameMessageTransfer::CreateObject);
        classes->Register(HvGameMessageRelay::kTypeId, &HvGameMessageRelay::CreateObject);
        classes->Register(HvPlayerInfo::kTypeId, &HvPlayerInfo::Create);
        router = OrlMessageMgr::GetInstance();
        router->Initialize();
        rules = new Rules;
        rules->ResetPlayers();
        HvGameRulesMgr::Publish(rules);
        net = new Network;
        HvNetworkMgr::Publish(net);
        clock = HvClock::GetInstance();
        clock->realTime = 100.0f;
        state = new State;
        HvGameStateMgr::Publish(state);
        game = new Game;
        game->mMaxPlayers = 16;
        state->SetHostGameInfo(game);
        local = new HvPlayerInfo;
        local->username.Assign("Host");
        state->SetLocalPlayerInfo(local);
        for (uint16_t id : caught)
            router->RegisterProcessor(id, new HvGameMessageHandler<Catcher>(&catcher, &Catcher::On), 0, true);
    }
    ~Env()
    {
        net->SetUserConnection(nullptr);
        HvGameStateMgr::Publish(nullptr);
        state->Release(); // with the game and player records it was given
        delete clock;
        net->Release();
        rules->Release();
        router->Release();
        delete classes;
    }
    // Makes this peer the server (player 0, every group's lead) or a client
    // (player `self`, the server player 0 in group 1).
    void BeServer() { rules->ResetPlayers(); }
    void BeClient(uint8_t self)
    {
        rules->ResetPlayers();
        rules->SetLocalPlayer(self);
        rules->AddToMask(0, 0, 1);
    }

    LogCapture capture;
    HvClassUtils* classes;
    OrlMessageMgr* router;
    Rules* rules;
    Network* net;
    HvClock* clock;
    State* state;
    HvGameInfo* game;
    HvPlayerInfo* local;
    Catcher catcher;
};

} // namespace sessiontest
