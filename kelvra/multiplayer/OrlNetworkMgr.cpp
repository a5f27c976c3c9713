/*
 * Runs the game's side of a network session. Start-up copies ports, interface, versions and join
 * password into the managers, registers handlers and type codes, and gives the engine two
 * factories that build a network set from those values. Messages from the server then change the
 * player records, and the name getters read those records back. The steps depend on order: ports
 * and interface host are set before the base class initialises, and the game id and versions
 * before the network starts.
 */
#include "multiplayer/OrlNetworkMgr.h"

#include <cstdio>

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
#include "net/HvIPInterface.h"

namespace {

// Reads the manager at the moment a set is built, so a port or host changed between two sessions
// reaches the next set. Without a manager the settings keep their own defaults.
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

// An empty host text becomes the IPv4 wildcard, meaning every interface. The pointer is borrowed
// from the manager's string and lasts only until the host is set again, so the factories use it at
// once.
const char* InterfaceHost()
{
    OrlNetworkMgr* net = OrlNetworkMgr::Existing();
    return net && net->GetInterfaceHost().Length() ? net->GetInterfaceHost().GetBuffer() : "0.0.0.0";
}

// Both sets open the unreliable channel unless the player is behind a
// firewall. Its datagrams go to the server's join port, the UDP game address
// the host lists and announcements carry (2346): the server's TCP game port's
// number, 2348, is the host information server's UDP port.
bool BehindFirewall(uint8_t flag)
{
    // Either source is enough: a flag of 0 still gives true when the player's option is on.
    // Without a manager only the flag counts.
    OrlNetworkMgr* net = OrlNetworkMgr::Existing();
    return flag != 0 || (net && net->IsBehindFirewall());
}

// The host argument is ignored, because the interface host comes from the manager. The new set is
// returned and not remembered here.
IHvUserConnection* MakeClientSet(const char*, uint8_t flag)
{
    HvUserConnection::Settings settings = SessionSettings();
    if (OrlNetworkMgr* net = OrlNetworkMgr::Existing()) {
        const HvAddress& game = net->selectedGameAddress;
        // The port of the chosen game wins if its address is a UDP one with a port: a game listed
        // on 2400 gives 2400. An address of another kind, or port 0, falls back to this machine's
        // join port.
        settings.udpPort = game.GetKind() == HvAddress::kUdp && game.GetPort() ? game.GetPort() : net->GetJoinPort();
    }
    return new OrlClientNetworkSet(InterfaceHost(), BehindFirewall(flag), settings);
}

IHvUserConnection* MakeServerSet(const char*, uint8_t flag)
{
    HvUserConnection::Settings settings = SessionSettings();
    // The server takes datagrams on its own join port, so the selected game address plays no part
    // here.
    if (OrlNetworkMgr* net = OrlNetworkMgr::Existing()) settings.udpPort = net->GetJoinPort();
    return new OrlServerNetworkSet(InterfaceHost(), BehindFirewall(flag), settings);
}

// An unrouted message was posted on this machine and counts as the server's. A routed one must
// come from the lead of group 1; while no rules manager exists every routed message is refused.
bool FromServer(const HvGameMessage* m)
{
    HvGameRulesMgr* rules = HvGameRulesMgr::Existing();
    return !m->IsRouted() || (rules && m->GetSender() == rules->GetGroupPlayer(1));
}

// The logging form of FromServer, with the handler's name in the line. Handlers that must refuse
// quietly call FromServer directly.
bool OnlyFromServer(const HvGameMessage* m, const char* handler)
{
    if (FromServer(m)) return true;
    HvLog::Line("OrlNetworkMgr::", handler, " - Only server should send this");
    return false;
}

bool LocalIsServer()
{
    HvGameRulesMgr* rules = HvGameRulesMgr::Existing();
    return rules && rules->IsServer();
}

// Byte 2 of the state word: 1 single player, 2 hosting, 3 joined.
uint32_t StateKind()
{
    // A state word of 0x00020000 shifted by 16 and masked gives 2, hosting. Without a state
    // manager the result is 0, which equals none of the kinds.
    const HvGameStateMgr* state = HvGameStateMgr::Existing();
    return state ? (state->GetCurrentState() >> 16) & 0xFFu : 0;
}

// Null both when there is no state manager and when its options are of another class, so callers
// test before use. The object stays the state manager's.
const OrlOptions* Options()
{
    const HvGameStateMgr* state = HvGameStateMgr::Existing();
    return state ? dynamic_cast<const OrlOptions*>(state->GetOptions()) : nullptr;
}

// A missing parameter reads as -1, the same as a stored -1, so the callers cannot tell the two
// apart.
int32_t CharParam(const HvGameMessage* m, int32_t n)
{
    const HvObject* p = m->GetParam(n);
    return p ? p->AsChar() : -1;
}

std::set<std::string> SystemAddresses()
{
    std::set<std::string> out;
    EnumerateLocalIPAddresses(&out);
    return out;
}

} // namespace

// Asks afresh on each call, so an address gained or lost while the game runs is seen the next time
// the settings are applied.
std::set<std::string> OrlNetworkMgr::LocalAddresses()
{
    return s_addresses ? s_addresses() : SystemAddresses();
}

// Creates the manager on first use, whereas Existing() returns null until then. s_instance is
// assigned only after the constructor has returned, so code run from the constructor cannot find
// it through Existing().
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
    // Both pointers are cleared only if they still name this object, so destroying one manager
    // does not unhook another that took its place.
    if (HvNetworkMgr::Existing() == this) HvNetworkMgr::Publish(nullptr);
    if (s_instance == this) s_instance = nullptr;
}

// Returns 0 on success. The first failing step ends the run with its own code, except that a
// failing game info manager is reported as -1.
int32_t OrlNetworkMgr::Initialize()
{
    // The network settings first: the sets made later are built from them.
    ApplyPorts(Options());
    if (const OrlOptions* options = Options()) {
        behindFirewall_ = options->behindFirewall ? 1 : 0;
        const std::set<std::string> local = LocalAddresses();
        // A preferred address counts only if this machine has it now. Otherwise useThisMachine_
        // stays 1 and the host text stays empty, so the sets use every interface.
        if (options->preferredIP.Length() && local.count(options->preferredIP.CStr())) {
            useThisMachine_ = 0;
            preferredIP_ = options->preferredIP;
            SetInterfaceHost(preferredIP_.CStr());
        }
    }
    int32_t r = HvManager::Initialize();
    if (r != 0) return r;
    if (OrlRulesMgr* rules = OrlRulesMgr::Existing()) {
        // Kept as one byte because it serves as the session's protocol byte. Without a rules
        // manager the id and both versions stay 0.
        gameId_ = static_cast<uint8_t>(rules->GetMode());
        version_ = rules->GetVersion();
        requiredVersion_ = rules->GetExtra();
    }
    // "-password" goes to slot 0. A host started with one also requires it:
    // the session settings' own password-required switch is not applied yet,
    // and a password given to a server must never be ignored.
    if (OrlStateMgr* state = OrlStateMgr::Existing(); state && state->HasJoinPassword())
        if (HvGameRulesMgr* rules = HvGameRulesMgr::Existing()) {
            // Taken only once a rules manager is known to exist, so the password is not drawn from
            // the state manager with nowhere to put it.
            const HvString password = state->TakeJoinPassword();
            // The requirement changes only if slot 0 accepted the password. An empty password
            // clears the requirement instead of setting it.
            if (rules->SetPassword(0, password) >= 0) rules->SetPasswordRequired(0, password.Length() ? 1 : 0);
        }
    // Must follow the reading of the game id above, which is 0 until then.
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
    settings.gamePort = GetJoinPort(); // where the session takes datagrams
    settings.tcpPort = GetGamePort();  // the ping server's, beside the TCP listener
    // Captures nothing and looks the state manager up on each call, so it holds no pointer that
    // could go stale. With no state manager it answers with null.
    settings.localInfo = [] {
        HvGameStateMgr* state = HvGameStateMgr::Existing();
        return state ? state->GetHostGameInfo() : nullptr;
    };
    info->SetNetwork(new HvGameInfoTransport(settings));
    AddChild(info->GetRunnable());
    return 0;
}

// Chooses the ports in order of strength. A command line port sets the join port and, through
// TcpPortFor, the TCP port, while the announce port still comes from the options. With options of
// join 2400 and announce 2401 and no command line port, the TCP port stays and the other two
// become 2400 and 2401.
void OrlNetworkMgr::ApplyPorts(const OrlOptions* options)
{
    const OrlStateMgr* state = OrlStateMgr::Existing();
    const uint16_t port = state ? state->GetCmdLinePort() : 0;
    const uint16_t announce = options ? options->announcePort : GetAnnouncePort();
    if (port) SetPorts(HvGameInfoMgr::TcpPortFor(port), port, announce);
    else if (options) SetPorts(GetGamePort(), options->joinPort, announce);
}

// Only the addresses of the factories are handed over here; nothing is built until a session needs
// a set. The kind numbers equal the ones StateKind returns, which SendHostGameInfo relies on.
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
    // Leaving here also skips the class registration at the end, and still counts as success.
    if (!router) return 0;
    // Wraps a member function in a handler object and registers it for one message id, with the
    // same trailing arguments as the longer calls below.
    auto add = [&](uint16_t id, void (OrlNetworkMgr::*member)(HvGameMessage*)) {
        router->RegisterProcessor(id, new HvGameMessageHandler<OrlNetworkMgr>(this, member), 0, true);
    };
    add(254, &OrlNetworkMgr::HandleMPTeamAssignment);
    add(256, &OrlNetworkMgr::HandleKitAssignment);
    add(258, &OrlNetworkMgr::HandleActorAssignment);
    add(283, &OrlNetworkMgr::HandlePlatoonLeaderVoteAssignment);
    add(285, &OrlNetworkMgr::HandleObserverModeAssignment);
    router->RegisterProcessor(100, new HvGameMessageHandler<OrlNetworkMgr>(this, &OrlNetworkMgr::HandlePasswordReply),
                              0, true);
    router->RegisterProcessor(
        149, new HvGameMessageHandler<OrlNetworkMgr>(this, &OrlNetworkMgr::HandleConnectionStatus), 0, true);
    router->RegisterProcessor(307, new HvGameMessageHandler<OrlNetworkMgr>(this, &OrlNetworkMgr::HandleKickPlayer),
                              0, true);
    // The carriers travel as the engine's generic classes 39 and 40.
    if (HvClassUtils* classes = HvClassUtils::Existing()) {
        classes->Register(HvGameMessageTransfer::kTypeId, &HvGameMessageTransfer::CreateObject);
        classes->Register(HvGameMessageRelay::kTypeId, &HvGameMessageRelay::CreateObject);
        // The replicated message family, in its registration order.
        int32_t count = 0;
        // RegisterNetCodes walks this same table, so each type code given to a message has a
        // creation function here as long as both loops cover the whole table.
        const OrlNetMessages::Identity* family = OrlNetMessages::Table(count);
        for (int32_t i = 0; i < count; ++i) classes->Register(family[i].typeCode, family[i].createObject);
        // The records the handshake and the host lists carry (3005, 1012).
        classes->Register(OrlPlayerInfo::kTypeId, &OrlPlayerInfo::Create);
        classes->Register(OrlGameInfo::kTypeId, &OrlGameInfo::Create);
    }
    return 0;
}

// This and the two getters below unpack the packed number on each call, so they follow version_
// and show the values of a zero version until Initialize has run.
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

// Uses the table the other way round from RegisterHandlers: from game message id to type code.
void OrlNetworkMgr::RegisterNetCodes()
{
    int32_t count = 0;
    const OrlNetMessages::Identity* family = OrlNetMessages::Table(count);
    for (int32_t i = 0; i < count; ++i) SetNetCode(family[i].gameMessageId, family[i].typeCode);
}

// Leaves out some messages by id and lets the base class decide on the rest. Id 259 is the host's
// game information; 360 to 375 are left out except 369, so 368 gives false while 369 goes on to
// the base class.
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
    // The cast gives null when hosting or without a connection, so a typed password goes out only
    // over a client connection.
    auto* client = dynamic_cast<HvClientUserConnection*>(GetUserConnection());
    const HvObject* text = m->GetParam(1);
    if (client && text) client->SendPassword(0, HvString(text->AsStr()));
}

// Refuses quietly. A missing parameter is stored as status 0 and still counts as a status.
void OrlNetworkMgr::HandleConnectionStatus(HvGameMessage* m)
{
    if (!FromServer(m)) return;
    const HvObject* v = m->GetParam(0);
    status_ = static_cast<uint16_t>(v ? v->AsShort() : 0);
    // A separate flag is needed because a received short of -1 becomes 65535, the same number as
    // kNoStatus.
    statusSet_ = 1;
}

void OrlNetworkMgr::HandleKickPlayer(HvGameMessage* m)
{
    if (!OnlyFromServer(m, "HandleKickPlayer")) return;
    const int32_t player = CharParam(m, 0);
    // Player 0 cannot be kicked this way, and the -1 of a missing parameter falls outside the
    // range too.
    if (player < 1 || player > HvUserConnection::kMaxUser) return;
    // The transport's handler of 81 drops the player, on the server only.
    HvGameMessage* drop = HvGameMessage::Create(81);
    HvGameMessageMgr* router = HvGameMessageMgr::Existing();
    if (!drop) return;
    drop->AddParam(HvChar::Create(static_cast<int8_t>(player)));
    drop->SetRecipients(HvGameMessage::PlayerMask(1, HvGameRulesMgr::kRelationLocal));
    if (router) router->PostIfLocalRole(1, drop, false);
    // Gives up the reference from Create, whether or not a router was there to post to.
    drop->Release();
}

// Null for an unknown id and for a record of another class alike, so callers need a single test.
OrlPlayerInfo* OrlNetworkMgr::FindPlayerInfo(int32_t id) const
{
    return dynamic_cast<OrlPlayerInfo*>(FindUserInfo(id));
}

void OrlNetworkMgr::HandleMPTeamAssignment(HvGameMessage* m)
{
    if (!OnlyFromServer(m, "HandleMPTeamAssignment")) return;
    const int32_t player = CharParam(m, 0);
    OrlPlayerInfo* record = FindPlayerInfo(player);
    if (!record) return;
    // Kept before the loop overwrites it, since the vote check compares the old first team with
    // the new one.
    const int32_t oldFirst = record->teams[0];
    for (int32_t i = 0; i < 3; ++i) record->teams[i] = static_cast<int32_t>(m->GetParamU32(1 + i));
    // A change from 2 to 3 clears the votes, and so does one from 2 to 0. A first assignment, from
    // 0 to 2, and a repeat of 2 leave them alone.
    if (oldFirst != 0 && oldFirst != record->teams[0]) {
        // A player moved to another place: the votes for and of the player go.
        record->platoonLeaderVote = -1;
        // The highest index is itself a valid slot, hence the inclusive bound. Slots with no
        // record of this class are passed over by the cast.
        for (int32_t i = 0; i <= GetHighestUserIndex(); ++i)
            if (auto* other = dynamic_cast<OrlPlayerInfo*>(GetUserInfo(i)); other && other->platoonLeaderVote == player)
                other->platoonLeaderVote = -1;
    }
    OrlRulesMgr* rules = OrlRulesMgr::Existing();
    // Worked out after the new teams are stored, since both tests look at the record.
    record->assigned = (rules ? rules->IsTeamAssigned(record) : record->HasTeams()) ? 1 : 0;
}

void OrlNetworkMgr::HandleKitAssignment(HvGameMessage* m)
{
    // The sender is tested before the look-up, so a refused message touches no record. The next
    // line repeats the test to log the refusal; an unknown player is dropped without a line.
    OrlPlayerInfo* record = FromServer(m) ? FindPlayerInfo(CharParam(m, 0)) : nullptr;
    if (!OnlyFromServer(m, "HandleKitAssignment") || !record) return;
    const HvObject* text = m->GetParam(1);
    // A missing text clears the kit to an empty file name instead of keeping the old one.
    record->kitFile = HvFileName(text ? text->AsStr() : "");
}

void OrlNetworkMgr::HandleActorAssignment(HvGameMessage* m)
{
    // Same order as for the kit: sender, record, then the logged refusal. A missing text empties
    // the actor file.
    OrlPlayerInfo* record = FromServer(m) ? FindPlayerInfo(CharParam(m, 0)) : nullptr;
    if (!OnlyFromServer(m, "HandleActorAssignment") || !record) return;
    const HvObject* text = m->GetParam(1);
    record->actorFile = HvFileName(text ? text->AsStr() : "");
}

void OrlNetworkMgr::HandlePlatoonLeaderVoteAssignment(HvGameMessage* m)
{
    if (!OnlyFromServer(m, "HandlePlatoonLeaderVoteAssignment")) return;
    OrlPlayerInfo* voter = FindPlayerInfo(CharParam(m, 0));
    const int32_t votedFor = CharParam(m, 1);
    // Both players need a record. A vote for an unknown player leaves the voter's earlier vote as
    // it was.
    if (voter && FindPlayerInfo(votedFor)) voter->platoonLeaderVote = static_cast<int8_t>(votedFor);
}

void OrlNetworkMgr::HandleObserverModeAssignment(HvGameMessage* m)
{
    if (!OnlyFromServer(m, "HandleObserverModeAssignment")) return;
    OrlPlayerInfo* record = FindPlayerInfo(CharParam(m, 0));
    const HvObject* on = m->GetParam(1);
    // A missing second parameter switches observer mode off.
    if (record) record->observer = on && on->AsBool() ? 1 : 0;
}

void OrlNetworkMgr::SendHostGameInfo(int32_t player)
{
    HvGameStateMgr* state = HvGameStateMgr::Existing();
    auto* info = state ? dynamic_cast<OrlGameInfo*>(state->GetHostGameInfo()) : nullptr;
    // Does nothing unless this peer hosts, has a record of the game's own class and the id lies
    // from 0 to kMaxUsers - 1, so callers need not check first.
    if (StateKind() != kServerKind || !info || player < 0 || player >= kMaxUsers) return;
    HvGameMessage* m = HvGameMessage::Create(259);
    if (!m) return;
    // The message takes over one reference to each parameter, as with the fresh HvChar objects
    // elsewhere. The extra one keeps the state manager's own hold on the record.
    info->AddRef();
    m->AddParam(info);
    m->SetRecipient(static_cast<int8_t>(player));
    // Sixteen hex digits and the terminator. The format pads with zeros, so 0xab shows as fourteen
    // zeros and then ab.
    char digest[17];
    std::snprintf(digest, sizeof digest, "%016llx", static_cast<unsigned long long>(info->Digest()));
    HvLog::Line("OrlNetworkMgr: game information ", digest, " sent to player ", player);
    if (HvGameMessageMgr* router = HvGameMessageMgr::Existing()) router->PostIfLocalRole(1, m, false);
    m->Release();
}

HvString OrlNetworkMgr::GetLocalAddressText() const
{
    HvIPInterface ip = useThisMachine_ ? HvIPInterface(uint8_t{0}) : HvIPInterface(preferredIP_.CStr(), 0);
    const HvAddress* address = ip.GetTCPAddressOnPort(GetJoinPort());
    // The longest dotted IPv4 text has 15 characters, plus the terminator. The result is copied
    // into the returned string before the buffer and the interface object go away.
    char text[16];
    const char* dotted = address ? address->GetDottedIP(text) : nullptr;
    return HvString(dotted ? dotted : "");
}

void OrlNetworkMgr::UpdateNetworkSettings()
{
    // A hosted or joined session keeps the settings it was started with.
    if (StateKind() != 1) {
        HvLog::Line("OrlNetworkMgr::UpdateNetworkSettings - Not in Single player mode");
        return;
    }
    const OrlOptions* options = Options();
    if (!options) return;
    // The ports are applied on each call and do not count as a change of interface.
    ApplyPorts(options);
    const std::set<std::string> local = LocalAddresses();
    bool changed = false;
    // No preference, or an address this machine no longer has, falls back to all interfaces. If
    // that address vanishes, the first call empties the host and counts one change; a second call
    // finds useThisMachine_ already 1 and does nothing.
    if (!options->preferredIP.Length() || !local.count(options->preferredIP.CStr())) {
        if (!useThisMachine_) {
            useThisMachine_ = 1;
            preferredIP_ = "";
            changed = true;
        }
    } else if (useThisMachine_ || !(preferredIP_ == options->preferredIP)) {
        useThisMachine_ = 0;
        preferredIP_ = options->preferredIP;
        changed = true;
    }
    const uint8_t firewall = options->behindFirewall ? 1 : 0;
    // A flipped firewall flag alone is enough, even with the same address, and then raises the
    // counter as well.
    if (changed || firewall != behindFirewall_) {
        behindFirewall_ = firewall;
        SetInterfaceHost(useThisMachine_ ? "" : preferredIP_.CStr());
        ++interfaceChanges_;
    }
}

void OrlNetworkMgr::SetState(int32_t user, int16_t state, HvObject* value)
{
    // Must be read before the base class acts, or the transition could not be told from a repeat.
    const int16_t before = GetState(user);
    HvNetworkMgr::SetState(user, state, value);
    // True only for a real change into the connected state. The state is read again because the
    // base class decides whether the request takes effect.
    const bool entered = state == kUserConnectState_Connected && before != state && GetState(user) == state;
    if (entered)
        HvLog::Line("OrlNetworkMgr: user ", user, " connected; local player ",
                    static_cast<int32_t>(HvGameMessage::LocalPlayer()), "\n");
    if (LocalIsServer() && entered) {
        // User 0 gets no join message, but the host information below is still sent to it.
        if (user >= 1 && user <= 254) {
            if (HvGameMessage* joined = HvGameMessage::Create(101)) {
                joined->AddParam(HvChar::Create(static_cast<int8_t>(user)));
                // Addressed to the local player, so the news of the joining user stays on the
                // server.
                joined->SetRecipient(static_cast<int8_t>(HvGameMessage::LocalPlayer()));
                if (HvGameMessageMgr* router = HvGameMessageMgr::Existing()) router->Post(joined, false);
                joined->Release();
            }
        }
        SendHostGameInfo(user);
    } else if (state == kUserConnectState_Aborting) {
        // The reason the connection ends, for the connect screen.
        status_ = static_cast<uint16_t>(!value                                 ? 0
                                        : value->GetTypeId() == HvShort::kTypeId ? value->AsShort()
                                                                                 : value->AsInt());
        statusSet_ = 1;
        // Leaves before the clearing step below, so the reason just stored survives for the
        // screen.
        return;
    }
    // Reaching one of the handshake states means a new attempt is under way, so the status of the
    // last one is dropped. The actual state is tested, not the requested one.
    const int16_t now = GetState(user);
    if (statusSet_ && now >= kUserConnectState_PendingVersion && now <= kUserConnectState_PendingEntry)
        ClearConnectionStatus();
}

bool OrlNetworkMgr::IsPlayerKnown(int8_t player) const
{
    // Negative ids are turned away before the look-up. GetPlayerInfo relies on this for its array
    // index.
    const OrlPlayerInfo* record = player >= 0 ? FindPlayerInfo(player) : nullptr;
    return record && record->systemID >= 0;
}

// The record's name as the screens show it, kept per player so the reference
// stays valid until that player's name is asked for again.
const OrlNetworkMgr::PlayerInfo& OrlNetworkMgr::GetPlayerInfo(int8_t player) const
{
    // Unknown players share one record, whose name this code never fills.
    if (!IsPlayerKnown(player)) return none_;
    // The id is 0 to 127 here, which fits the 128 entries exactly.
    PlayerInfo& info = names_[size_t(uint8_t(player))];
    // Converted again on each call, so a changed user name shows at the next request.
    info.name = HvWString(FindPlayerInfo(player)->username.CStr());
    return info;
}

// No Part fills a second per-player record: the name put before a chat line
// is the player record's own.
const OrlNetworkMgr::PlayerInfo& OrlNetworkMgr::GetPlayerDisplayName(int8_t player) const
{
    return GetPlayerInfo(player);
}
