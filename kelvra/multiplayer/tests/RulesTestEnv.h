// The rules manager in the server's role, in one process: the state manager
// (with its game information), the network manager's user list and a router
// that records every posted message instead of delivering it. Requests are
// delivered with a chosen sender, as they arrive from a peer.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <filesystem>
#include <fstream>

#include <stdlib.h>

#include "LogCapture.h"
#include "core/PathMapper.h"
#include "foundation/HvFileData.h"
#include "foundation/HvStrMgr.h"
#include "framework/HvClassUtils.h"
#include "framework/HvGameMessage.h"
#include "framework/HvGameMessageMgr.h"
#include "framework/HvTypedValue.h"
#include "multiplayer/OrlGameInfo.h"
#include "multiplayer/OrlNetworkMgr.h"
#include "multiplayer/OrlPlayerInfo.h"
#include "multiplayer/OrlRulesMgr.h"
#include "multiplayer/OrlStateMgr.h"
#include "testsupport/TempFolder.h"

// One posted message: its id, recipients and parameters as text
// (true/false, c<char>, u8:<n>, u16:<n>, <int>, u<uint>, ul<ulong>, '<string>', "<wide text>").
struct Sent {
    uint16_t id;
    std::vector<std::string> params;
    uint64_t to;
    bool operator==(const Sent& o) const { return id == o.id && params == o.params; }
};

inline std::string ShowParam(const HvObject* p)
{
    switch (p->GetTypeId()) {
    case HvBool::kTypeId: return p->AsBool() ? "true" : "false";
    case HvChar::kTypeId: return std::string("c").append(std::to_string(p->AsChar()));
    case HvUChar::kTypeId: return std::string("u8:").append(std::to_string(p->AsUChar()));
    case HvUShort::kTypeId: return std::string("u16:").append(std::to_string(p->AsUShort()));
    case HvInt::kTypeId: return std::to_string(p->AsInt());
    case HvUInt::kTypeId: return std::string("u").append(std::to_string(p->AsUInt()));
    case HvULong::kTypeId: return std::string("ul").append(std::to_string(static_cast<const HvULong*>(p)->value));
    case HvStr::kTypeId: return std::string("'") + p->AsStr() + "'";
    case HvUIStr::kTypeId: {
        std::string narrow;
        for (const char16_t* c = p->AsUIStr(); *c; ++c) narrow += static_cast<char>(*c);
        return "\"" + narrow + "\"";
    }
    default: return std::string("?").append(std::to_string(p->GetTypeId()));
    }
}

inline std::ostream& operator<<(std::ostream& out, const Sent& s)
{
    out << s.id << "(";
    for (size_t i = 0; i < s.params.size(); ++i) out << (i ? " " : "") << s.params[i];
    return out << ")";
}

class RecordingRouter : public HvGameMessageMgr {
public:
    RecordingRouter() : HvGameMessageMgr(515), previous_(Existing()) { Publish(this); }
    ~RecordingRouter() override
    {
        if (Existing() == this) Publish(previous_); // the one it replaced, not none
    }
    void Post(HvGameMessage* m, bool) override
    {
        if (!m) return;
        Sent s{m->GetId(), {}, m->GetRecipients()};
        for (int32_t i = 0; i < m->GetParamCount(); ++i) s.params.push_back(ShowParam(m->GetParam(i)));
        sent.push_back(s);
    }
    std::vector<Sent> sent;

private:
    HvGameMessageMgr* previous_;
};

// The text of a string-table id as the rules manager finds it.
inline std::string TextOf(uint32_t id)
{
    std::string out;
    const HvWString t = OrlRulesMgr::Text(id);
    for (const char16_t* c = t.GetBuffer(); *c; ++c) out += static_cast<char>(*c);
    return out;
}

// The texts of the ids, joined, then the tail: a chat line's expected text.
inline std::string Texts(std::initializer_list<uint32_t> ids, const std::string& tail = "")
{
    std::string out = "\"";
    for (uint32_t id : ids) out += TextOf(id);
    return out + tail + "\"";
}

// Chat line 90 with its four parameters.
inline Sent ChatLine(int speaker, int kind, const std::string& text)
{
    return {90,
            {std::string("c").append(std::to_string(speaker)), std::string("c").append(std::to_string(kind)), text,
             "c0"},
            0};
}

// A temporary game folder (no test framework needed: the benchmarks use it too).
struct RulesGameFolder {
    RulesGameFolder() { core::SetGameFolder(path.string()); }
    ~RulesGameFolder() { core::SetGameFolder(""); }
    void Write(const std::string& rel, const std::string& bytes) const
    {
        std::ofstream(path / rel, std::ios::binary) << bytes;
    }
    testsupport::TempFolder folder{"kelvra-rules"};
    std::filesystem::path path = folder.path;
};

struct RulesEnv {
    static constexpr uint32_t kLobbyState = 0x03020000; // main state 3, hosting (mode 2)

    RulesEnv()
    {
        HvFileData::CreateGlobal();
        classes = HvClassUtils::GetInstance();
        classes->Initialize();
        router = new RecordingRouter;
        router->Initialize();
        state = OrlStateMgr::GetInstance();
        state->Initialize("Kelvra", "");
        rules = OrlRulesMgr::GetInstance();
        rules->Initialize("Kelvra", 1, 0x100, 0x100);
        net = OrlNetworkMgr::GetInstance();
        // This peer is player 0 and the server (group 1's player).
        rules->SetLocalPlayer(0);
        rules->SetGroupPlayer(0, 1);
        rules->AddToMask(0, 1, HvGameRulesMgr::kRelationMembers);
        state->SetState(kLobbyState);
        Info()->serverSemaphore = 0;
        router->sent.clear();
    }
    ~RulesEnv()
    {
        net->Release();
        rules->Release();
        state->Release();
        router->Release();
        delete classes;
        HvFileData::DestroyGlobal();
    }

    OrlGameInfo* Info() const { return state->GetGameInfo(); }

    // A user with a player record, added as the engine's 137 of group 2 does,
    // and a member of the game.
    OrlPlayerInfo* AddUser(int8_t id, const char* name)
    {
        OrlPlayerInfo* info = OrlPlayerInfo::CreateReset();
        info->systemID = id;
        info->username = name;
        HvGameMessage* m = HvGameMessage::Create(137);
        m->AddParam(HvChar::Create(id));
        m->AddParam(HvUChar::Create(uint8_t{2}));
        m->AddParam(HvUChar::Create(uint8_t{3}));
        m->AddParam(info);
        m->AddParam(HvInt::Create(0));
        net->OnUserMessage(m);
        m->Release();
        rules->AddToMask(static_cast<uint8_t>(id), 1, HvGameRulesMgr::kRelationMembers);
        return info;
    }

    // Delivers a message from a peer to every handler of its id.
    void Deliver(uint8_t sender, uint16_t id, std::vector<HvObject*> params)
    {
        HvGameMessage* m = HvGameMessage::Create(id);
        for (HvObject* p : params) m->AddParam(p);
        m->SetSender(sender);
        m->SetRouted(true);
        router->DeliverLocal(m);
        m->Release();
    }
    std::vector<Sent> Take()
    {
        std::vector<Sent> out;
        out.swap(router->sent);
        return out;
    }

    LogCapture log;
    RulesGameFolder folder;
    HvStrMgr strings;
    HvClassUtils* classes;
    RecordingRouter* router;
    OrlStateMgr* state;
    OrlRulesMgr* rules;
    OrlNetworkMgr* net;
};

inline HvObject* B(bool v) { return HvBool::Create(v); }
inline HvObject* C(int v) { return HvChar::Create(static_cast<int8_t>(v)); }
inline HvObject* U16(int v) { return HvUShort::Create(static_cast<uint16_t>(v)); }
inline HvObject* I(int v) { return HvInt::Create(v); }
inline HvObject* S(const char* v) { return HvStr::Create(HvString(v)); }
inline bool Logged(const char* text) { return LogCapture::Text().find(text) != std::string::npos; }
