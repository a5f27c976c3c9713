#include "multiplayer/OrlNetworkMgr.h"

#include "foundation/HvLog.h"
#include "framework/HvClassUtils.h"
#include "framework/HvGameInfoMgr.h"
#include "framework/HvGameMgr.h"
#include "framework/HvGameMessage.h"
#include "framework/HvGameMessageHandler.h"
#include "framework/HvGameMessageMgr.h"
#include "framework/HvGameRulesMgr.h"
#include "framework/HvGameStateMgr.h"
#include "framework/HvTypedValue.h"
#include "multiplayer/OrlConnections.h"
#include "multiplayer/OrlGameInfo.h"
#include "multiplayer/OrlNetMessages.h"
#include "multiplayer/OrlPlayerInfo.h"
#include "multiplayer/OrlRulesMgr.h"
#include "multiplayer/OrlStateMgr.h"
#include "net/HvGameInfoTransport.h"
#include "net/HvGameNetMessages.h"

namespace {

HvUserConnection::Settings SessionSettings()
{
    HvUserConnection::Settings s;
    if (OrlNetworkMgr* net = OrlNetworkMgr::Existing()) {
        s.protocol = net->GetGameId();
        s.version = HvVersion(net->GetPackedVersion());
        s.required = HvVersion(net->GetPackedRequiredVersion());
        s.gamePort = net->GetGamePort();
        s.hostAddress = net->selectedTcpAddress;
    }
    return s;
}

const char* InterfaceHost()
{
    OrlNetworkMgr* net = OrlNetworkMgr::Existing();
    return net && net->GetInterfaceHost().Length() ? net->GetInterfaceHost().GetBuffer() : "0.0.0.0";
}

IHvUserConnection* MakeClientSet(const char*, uint8_t flag)
{
    return new OrlClientNetworkSet(InterfaceHost(), flag != 0, SessionSettings());
}

IHvUserConnection* MakeServerSet(const char*, uint8_t)
{
    // Without the unreliable channel: its datagram port would be the host
    // information server's (2348), and every carrier goes reliably.
    return new OrlServerNetworkSet(InterfaceHost(), true, SessionSettings());
}

bool FromServer(const HvGameMessage* m)
{
    HvGameRulesMgr* rules = HvGameRulesMgr::Existing();
    return !m->IsRouted() || (rules && m->GetSender() == rules->GetGroupPlayer(1));
}

} // namespace

OrlNetworkMgr* OrlNetworkMgr::GetInstance()
{
    if (!s_instance) s_instance = new OrlNetworkMgr();
    return s_instance;
}

OrlNetworkMgr::OrlNetworkMgr()
{
    HvNetworkMgr::Publish(this);
}

OrlNetworkMgr::~OrlNetworkMgr()
{
    // The game info manager is the network manager's.
    if (HvGameInfoMgr* info = HvGameInfoMgr::Existing()) info->Release();
    if (HvNetworkMgr::Existing() == this) HvNetworkMgr::Publish(nullptr);
    if (s_instance == this) s_instance = nullptr;
}

int32_t OrlNetworkMgr::Initialize()
{
    int32_t r = HvManager::Initialize();
    if (r != 0) return r;
    if (OrlRulesMgr* rules = OrlRulesMgr::Existing()) {
        gameId_ = static_cast<uint8_t>(rules->GetMode());
        version_ = rules->GetVersion();
        requiredVersion_ = rules->GetExtra();
    }
    // "-password" goes to slot 0. A host started with one also requires it:
    // the session settings' own password-required switch is not applied yet,
    // and a password given to a server must never be ignored.
    if (OrlStateMgr* state = OrlStateMgr::Existing(); state && state->HasJoinPassword())
        if (HvGameRulesMgr* rules = HvGameRulesMgr::Existing()) {
            const HvString password = state->TakeJoinPassword();
            if (rules->SetPassword(0, password) >= 0) rules->SetPasswordRequired(0, password.Length() ? 1 : 0);
        }
    HvGameInfoReply::SetLocalProtocol(gameId_);
    r = InitializeNetwork();
    if (r != 0) return r;
    HvGameInfoMgr* info = HvGameInfoMgr::GetInstance();
    r = info->Initialize();
    if (r != 0) {
        HvLog::Line("HvNetworkMgr::Initialize()  Could not initialize mInfoMgr");
        return -1;
    }
    // The host list's network side: pings are answered with the hosted game's
    // record as the state manager holds it at that moment.
    HvGameInfoTransport::Settings settings;
    settings.localInfo = [] {
        HvGameStateMgr* state = HvGameStateMgr::Existing();
        return state ? state->GetHostGameInfo() : nullptr;
    };
    info->SetNetwork(new HvGameInfoTransport(settings));
    AddChild(info->GetRunnable());
    return 0;
}

void OrlNetworkMgr::RegisterSessionKinds()
{
    AddSessionKind(kClientKind, &MakeClientSet, 84, 85);
    AddSessionKind(kServerKind, &MakeServerSet, 86, 87);
}

int32_t OrlNetworkMgr::RegisterHandlers()
{
    const int32_t r = HvNetworkMgr::RegisterHandlers();
    if (r != 0) return r;
    HvGameMessageMgr* router = HvGameMessageMgr::Existing();
    if (!router) return 0;
    router->RegisterProcessor(100, new HvGameMessageHandler<OrlNetworkMgr>(this, &OrlNetworkMgr::HandlePasswordReply),
                              0, true);
    router->RegisterProcessor(
        149, new HvGameMessageHandler<OrlNetworkMgr>(this, &OrlNetworkMgr::HandleConnectionStatus), 0, true);
    router->RegisterProcessor(307, new HvGameMessageHandler<OrlNetworkMgr>(this, &OrlNetworkMgr::HandleKickPlayer),
                              0, true);
    router->RegisterProcessor(102, new HvGameMessageHandler<OrlNetworkMgr>(this, &OrlNetworkMgr::HandleHostSelected),
                              0, true);
    // The carriers travel as the engine's generic classes 39 and 40.
    if (HvClassUtils* classes = HvClassUtils::Existing()) {
        classes->Register(HvGameMessageTransfer::kTypeId, &HvGameMessageTransfer::CreateObject);
        classes->Register(HvGameMessageRelay::kTypeId, &HvGameMessageRelay::CreateObject);
        // The replicated message family, in its registration order.
        int32_t count = 0;
        const OrlNetMessages::Identity* family = OrlNetMessages::Table(count);
        for (int32_t i = 0; i < count; ++i) classes->Register(family[i].typeCode, family[i].createObject);
        // The records the handshake and the host lists carry (3005, 1012).
        classes->Register(OrlPlayerInfo::kTypeId, &OrlPlayerInfo::Create);
        classes->Register(OrlGameInfo::kTypeId, &OrlGameInfo::Create);
    }
    return 0;
}

uint8_t OrlNetworkMgr::GetVersionMajor() const
{
    return HvVersion(version_).major;
}

uint8_t OrlNetworkMgr::GetVersionMinor() const
{
    return HvVersion(version_).minor;
}

char OrlNetworkMgr::GetVersionLetter() const
{
    return static_cast<char>(HvVersion(version_).letter);
}

void OrlNetworkMgr::RegisterNetCodes()
{
    int32_t count = 0;
    const OrlNetMessages::Identity* family = OrlNetMessages::Table(count);
    for (int32_t i = 0; i < count; ++i) SetNetCode(family[i].gameMessageId, family[i].typeCode);
}

bool OrlNetworkMgr::ShouldRecord(const HvGameMessage* m) const
{
    const uint16_t id = m->GetId();
    if (id == 259 || id == 416 || id == 442 || (id >= 360 && id <= 375 && id != 369)) return false;
    return HvNetworkMgr::ShouldRecord(m);
}

void OrlNetworkMgr::HandlePasswordReply(HvGameMessage* m)
{
    // Only the local player's own answer to the password prompt.
    if (m->IsRouted()) return;
    auto* client = dynamic_cast<HvClientUserConnection*>(GetUserConnection());
    const HvObject* text = m->GetParam(1);
    if (client && text) client->SendPassword(0, HvString(text->AsStr()));
}

void OrlNetworkMgr::HandleHostSelected(HvGameMessage* m)
{
    // The CONNECTING screen's step for "-client <host>": once the host is
    // selected, the joining state (client kind 3, state 16) is requested. The
    // screens are not built; this stands in for them, once, for that switch.
    OrlStateMgr* state = OrlStateMgr::Existing();
    if (m->IsRouted() || joinRequested_ || !state || !state->HasFlags(HvGameStateMgr::kFlagClient)) return;
    joinRequested_ = 1;
    state->PushState();
    const uint32_t code = (state->GetCurrentState() & 0x000000FFu) | (3u << 24) | (uint32_t{kClientKind} << 16) |
                          (16u << 8);
    if (HvGameMessage* request = HvGameMessage::Create(HvGameMgr::kMsgStateRequest)) {
        request->AddParam(HvULong::Create(code));
        HvGameMgr::PostToSelf(request);
    }
}

void OrlNetworkMgr::HandleConnectionStatus(HvGameMessage* m)
{
    if (!FromServer(m)) return;
    const HvObject* v = m->GetParam(0);
    status_ = static_cast<uint16_t>(v ? v->AsShort() : 0);
    statusSet_ = 1;
}

void OrlNetworkMgr::HandleKickPlayer(HvGameMessage* m)
{
    if (!FromServer(m)) {
        HvLog::Line("OrlNetworkMgr::HandleKickPlayer - Only server should send this");
        return;
    }
    const HvObject* v = m->GetParam(0);
    const int32_t player = v ? v->AsChar() : -1;
    if (player < 1 || player > HvUserConnection::kMaxUser) return;
    Disconnect(player, 0);
}

void OrlNetworkMgr::SetState(int32_t user, int16_t state, HvObject* value)
{
    const int16_t before = GetState(user);
    HvNetworkMgr::SetState(user, state, value);
    if (state == kUserConnectState_Connected && before != state && GetState(user) == state)
        HvLog::Line("OrlNetworkMgr: user ", user, " connected; local player ",
                    static_cast<int32_t>(HvGameMessage::LocalPlayer()), "\n");
}

bool OrlNetworkMgr::IsPlayerKnown(int8_t) const
{
    // The game's player records (names as the screens show them) are not built.
    return false;
}

const OrlNetworkMgr::PlayerInfo& OrlNetworkMgr::GetPlayerInfo(int8_t) const
{
    return none_;
}

const OrlNetworkMgr::PlayerInfo& OrlNetworkMgr::GetPlayerDisplayName(int8_t) const
{
    return none_;
}
