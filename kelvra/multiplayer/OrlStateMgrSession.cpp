// The session a command line starts without the lobby screens: a server
// started with "-server -mission <file>" chooses that mission as the server
// setup would, and a client started with "-client <host>" declares itself
// ready once the server has a mission; the launch countdown then runs as the
// lobby's READY would start it.
//
// Decisions (a session started by its command line has no lobby screen to click):
// - The server sends its own mission request (384) once, from the pregame
//   state (kind 3), with no game type: the data manager's mission list gives
//   the index, and an unknown mission is refused by the request's own check.
// - The server declares its own slot ready with the same request (292) a
//   player's READY sends, once its mission is chosen (its own 242 came back)
//   and a client is connected: a server alone, or one whose mission was
//   refused, launches nothing. The ready check then counts the server's slot
//   as it counts the clients, so the launch waits for every connected one.
// - A client declares itself ready once, when the server's mission choice
//   (242) has reached it; a server without a mission has nothing to launch.
//   It says so in one chat line to everyone (89), which the server relays and
//   shows.
// - The session digest: once a network game has run kSessionDigestTicks
//   frames in the mission state (kind 6), each peer logs one digest of the
//   soldiers it holds: every soldier's object id, name and position, the
//   position in the replicated messages' own 1/64-unit form. The peer that
//   owns a soldier takes the value it sends (truncated, as the messages
//   quantise); a copy steers toward the received value and comes to rest
//   just short of it, so a copy takes the nearest 1/64 step. Peers of one
//   game log the same digest while its soldiers stand. Beside it each
//   soldier's id and position (the same 1/64 units) get a line of their own,
//   at the first mission tick ("start") and with the digest, so a test can
//   see who moved. A mission that ends before that many frames logs its
//   digest as it ends.
// - The session result: when a network game leaves the mission state, each
//   peer logs the result its rules manager holds (code, detail, text, or
//   "none") and the digest of its soldiers then: peers that agree on how the
//   mission ended log the same line.
#include "foundation/HvLog.h"
#include "framework/HvGameMessage.h"
#include "framework/HvGameMessageMgr.h"
#include "framework/HvGameRulesMgr.h"
#include "framework/HvNetworkMgr.h"
#include "framework/IOrlSimulationMgr.h"
#include "framework/HvTypedValue.h"
#include "multiplayer/OrlNetMessages.h"
#include "multiplayer/OrlRulesMgr.h"
#include "multiplayer/OrlStateMgr.h"
#include "sim/HvGameObject.h"
#include "sim/HvGameObjectMgr.h"
#include "sim/IOrlSimController.h"

#include <cmath>
#include <cstdio>
#include <string>

namespace {

constexpr uint16_t kMsgRequestMission = 384;
constexpr uint16_t kMsgReadyRequest = 292;

void PostToServer(HvGameMessage* m)
{
    HvGameRulesMgr* rules = HvGameRulesMgr::Existing();
    HvGameMessageMgr* router = HvGameMessageMgr::Existing();
    if (rules && router) {
        m->SetRecipient(static_cast<int8_t>(rules->GetGroupPlayer(1)));
        router->Post(m, false);
    }
    m->Release();
}

void PostReady()
{
    HvGameMessage* m = HvGameMessage::Create(kMsgReadyRequest);
    m->AddParam(HvChar::Create(static_cast<int8_t>(HvGameMessage::LocalPlayer())));
    m->AddParam(HvBool::Create(true));
    PostToServer(m);
}

// A chat line as the chat box sends it: speaker, channel 0 (everyone), text,
// origin 1 (a player).
void PostChat(const char* text)
{
    HvGameMessage* m = HvGameMessage::Create(89);
    HvGameMessageMgr* router = HvGameMessageMgr::Existing();
    if (!m) return;
    m->AddParam(HvChar::Create(static_cast<int8_t>(HvGameMessage::LocalPlayer())));
    m->AddParam(HvChar::Create(int8_t{0}));
    m->AddParam(HvStr::Create(HvString(text)));
    m->AddParam(HvChar::Create(int8_t{1}));
    if (router) router->Post(m, false);
    m->Release();
}

uint64_t Mix(uint64_t h, uint64_t v)
{
    for (int32_t i = 0; i < 8; ++i) h = (h ^ (v >> (8 * i) & 0xFF)) * 1099511628211ull;
    return h;
}

// A position as the replicated messages carry it (1/64 unit), so that the
// server's own soldiers and the copies its clients hold digest alike: the
// owner's value truncated as it is sent, a copy's to the nearest step.
int16_t OnWire(float v, bool owned) { return OrlStateMgr::SessionCoordinate(v, owned); }

bool OwnedHere(const IOrlSimController& c)
{
    const HvGameObjectMgr* objects = HvGameObjectMgr::Existing();
    const HvGameObject* o = objects ? objects->GetGameObject(c.GetObjectId()) : nullptr;
    return !o || o->IsLocallyOwned();
}

// Users the network manager holds as active, this peer's own slot among them.
int32_t ConnectedUsers()
{
    const HvNetworkMgr* net = HvNetworkMgr::Existing();
    int32_t n = 0;
    for (int32_t i = 0; net && i <= net->GetHighestUserIndex(); ++i)
        if (net->IsUserActive(i)) ++n;
    return n;
}

// One line per soldier: its id and position in 1/64 units.
void LogSoldiers(const char* when)
{
    IOrlSimulationMgr* sim = IOrlSimulationMgr::Existing();
    if (!sim) return;
    IOrlSimController* tail = sim->GetListTail();
    for (IOrlSimController* c = sim->GetListHead() ? sim->GetListHead()->GetNextObject() : nullptr; c && c != tail;
         c = c->GetNextObject()) {
        const HvVector3* at = c->IsHuman() ? c->GetWorldPosition() : nullptr;
        if (!at) continue;
        const bool owned = OwnedHere(*c);
        HvLog::Line("OrlStateMgr: session soldier ", c->GetObjectId(), " ", when, " at ", OnWire(at->x, owned), ",",
                    OnWire(at->y, owned), ",", OnWire(at->z, owned));
    }
}

std::string Hex64(uint64_t v)
{
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(v));
    return hex;
}

} // namespace

int16_t OrlStateMgr::SessionCoordinate(float v, bool owned)
{
    return OrlNetMessages::QuantiseCoordinate(owned ? v : std::nearbyint(v * 64.0f) / 64.0f, 64.0f);
}

OrlStateMgr::SessionDigest OrlStateMgr::DigestSoldiers()
{
    SessionDigest out;
    out.value = 14695981039346656037ull;
    IOrlSimulationMgr* sim = IOrlSimulationMgr::Existing();
    if (!sim) return out;
    IOrlSimController* tail = sim->GetListTail();
    for (IOrlSimController* c = sim->GetListHead() ? sim->GetListHead()->GetNextObject() : nullptr; c && c != tail;
         c = c->GetNextObject()) {
        if (!c->IsHuman()) continue;
        ++out.soldiers;
        out.value = Mix(out.value, static_cast<uint32_t>(c->GetObjectId()));
        if (const HvString* name = c->GetName())
            for (const char* p = name->CStr(); p && *p; ++p) out.value = Mix(out.value, static_cast<uint8_t>(*p));
        if (const HvVector3* at = c->GetWorldPosition()) {
            const bool owned = OwnedHere(*c);
            out.value = Mix(out.value, static_cast<uint16_t>(OnWire(at->x, owned)));
            out.value = Mix(out.value, static_cast<uint16_t>(OnWire(at->y, owned)));
            out.value = Mix(out.value, static_cast<uint16_t>(OnWire(at->z, owned)));
        }
    }
    return out;
}

void OrlStateMgr::TickSessionDigest()
{
    if (GetCurrentLevel3() != 6 || !IsLevel2_2or3()) {
        missionTicks_ = 0;
        return;
    }
    ++missionTicks_;
    if (missionTicks_ == 1) {
        LogSoldiers("start");
        digestPending_ = true;
    }
    if (missionTicks_ == kSessionDigestTicks) LogSessionDigest(missionTicks_);
}

void OrlStateMgr::LogSessionDigest(int32_t ticks)
{
    digestPending_ = false;
    const SessionDigest d = DigestSoldiers();
    // The subject (the soldier this peer's input drives, as its 24 named it)
    // is this peer's own, so it follows the digest rather than entering it.
    HvLog::Line("OrlStateMgr: session digest ", Hex64(d.value).c_str(), " of ", d.soldiers, " soldiers after ", ticks,
                " mission ticks; subject ", GetTrackedObjectA());
    LogSoldiers("after the digest's ticks");
}

void OrlStateMgr::LogSessionResult()
{
    // A mission whose clock ran ahead of its frames (long frames on a busy
    // machine) can end before the digest's tick: the digest then comes with
    // the end, so every session that played logs one.
    if (digestPending_) LogSessionDigest(missionTicks_);
    const OrlRulesMgr* rules = OrlRulesMgr::Existing();
    const SessionDigest d = DigestSoldiers();
    if (rules && rules->IsResultSet())
        HvLog::Line("OrlStateMgr: session result ", rules->GetResultCode(), " detail ", rules->GetResultDetail(),
                    " \"", rules->GetResultText().CStr() ? rules->GetResultText().CStr() : "", "\"; digest ",
                    Hex64(d.value).c_str(), " of ", d.soldiers, " soldiers");
    else
        HvLog::Line("OrlStateMgr: session result none; digest ", Hex64(d.value).c_str(), " of ", d.soldiers,
                    " soldiers");
}

void OrlStateMgr::RunCommandLineSession()
{
    const OrlGameInfo* info = GetGameInfo();
    if (!info || !IsLevel3_3()) return;
    const bool chosen = info->missionIndex != OrlGameSettings::kNoIndex;
    if (IsLevel2_2() && HasFlags(kFlagServer) && missionName_.Length() > 0) {
        if (!sessionMissionPosted_) {
            sessionMissionPosted_ = true;
            HvGameMessage* m = HvGameMessage::Create(kMsgRequestMission);
            m->AddParam(HvStr::Create(HvString(missionName_.CStr())));
            m->AddParam(HvBool::Create(false));
            PostToServer(m);
            HvLog::Line("OrlStateMgr: command-line session: mission ", missionName_.CStr(), " requested");
        } else if (!sessionReadyPosted_ && chosen && ConnectedUsers() > 1) {
            sessionReadyPosted_ = true;
            PostReady();
            HvLog::Line("OrlStateMgr: command-line session: server ready for mission ", int32_t{info->missionIndex});
        }
        return;
    }
    if (IsLevel2_3() && HasFlags(kFlagClient) && !sessionReadyPosted_ && chosen) {
        sessionReadyPosted_ = true;
        PostReady();
        HvLog::Line("OrlStateMgr: command-line session: ready for mission ", int32_t{info->missionIndex});
        PostChat("ready for the mission");
    }
}
