// The server's setting requests: check the sender, compare with the stored
// value, refuse with a chat line or announce, then broadcast the Assign
// message (the request id + 1).
#include "multiplayer/OrlRulesMgr.h"

#include <string>

#include "data/KitRestriction.h"
#include "data/OrlDataMgr.h"
#include "foundation/HvLog.h"
#include "framework/HvGameMessage.h"
#include "framework/HvGameStateMgr.h"
#include "framework/HvTypedValue.h"
#include "multiplayer/OrlGameInfo.h"
#include "multiplayer/OrlOptions.h"
#include "multiplayer/OrlStateMgr.h"

namespace {

// kOn and kOff end the on/off lines, and kOff also names IFF mode 0. kSet and kNone serve both the
// time limit and auto start, and kOnlyFor joins a refusal to the lobby configuration it speaks of.
constexpr uint32_t kOn = 0x2600223;
constexpr uint32_t kOff = 0x2600224;
constexpr uint32_t kNone = 0x260022A;
constexpr uint32_t kSet = 0x260022B;
constexpr uint32_t kOnlyFor = 0x2600180;

HvWString T(uint32_t id)
{
    return OrlRulesMgr::Text(id);
}

HvWString OnOff(bool on)
{
    return T(on ? kOn : kOff);
}

HvWString Decimal(int64_t v)
{
    return HvWString(std::to_string(v).c_str());
}

// A name-by-value list gives no text for a value outside it.
HvWString LobbyName(uint32_t config)
{
    // HandleLobbyConfigRequest passes the requested number here as it came, so the default is
    // reached by any value but 2, 3 or 4. The chat line then ends after its label.
    switch (config) {
    case 2: return T(0x2600189);
    case 3: return T(0x260018A);
    case 4: return T(0x260018B);
    default: return HvWString(u"");
    }
}

HvWString RespawnTypeName(uint32_t type)
{
    // The four ids are consecutive, so type 2 gives 0x260013D. The parameter is unsigned: a
    // negative number from a request arrives as a very large one and falls to the empty text.
    return type <= 3 ? T(0x260013B + type) : HvWString(u"");
}

// Appends the parts in the order given. An empty part adds nothing, which lets callers pass a name
// that may be missing.
HvWString Join(std::initializer_list<HvWString> parts)
{
    HvWString out(u"");
    for (const HvWString& p : parts) out += p;
    return out;
}

} // namespace

// The gate each handler in this file passes before it reads a parameter. A true answer means this
// machine is the server and Info() gave a record, which is why the handlers use Info() without a
// null test. The handler argument serves only the log lines.
bool OrlRulesMgr::AcceptSettingRequest(HvGameMessage* m, const char* handler, bool accessCheck) const
{
    if (!IsServer()) {
        HvLog::Line("OrlRulesMgr::", handler, " - Only server should handle this");
        return false;
    }
    OrlGameInfo* info = Info();
    if (!info) {
        HvLog::Line("OrlRulesMgr::", handler, " - no game information");
        return false;
    }
    // serverSemaphore holds the id of the one player who may change settings, and a request from
    // anyone else ends here with a log line and no chat. Handlers that pass accessCheck as false
    // let any sender through this point.
    if (accessCheck && m->GetSender() != info->serverSemaphore) {
        HvLog::Line("OrlRulesMgr::", handler, " - Server access not granted");
        return false;
    }
    return true;
}

// Shows the pattern most handlers follow: gate, read, compare, refuse or announce, broadcast.
// OrlGameInfo is not written here; the new count leaves only in the broadcast.
void OrlRulesMgr::HandleMaxPlayersRequest(HvGameMessage* m)
{
    if (!AcceptSettingRequest(m, "HandleMaxPlayersRequest", true)) return;
    const HvObject* p = m->GetParam(0);
    // A request without its parameter is dropped silently, with neither a chat line nor a
    // broadcast.
    if (!p) return;
    const uint16_t count = p->AsUShort();
    // Testing for an unchanged value before the limit means that repeating the stored count never
    // produces the refusal line.
    if (count == Info()->mMaxPlayers) return;
    if (count > kMaxPlayersLimit) {
        Announce(Join({T(0x2600187), HvWString(u"36")}));
        return;
    }
    Announce(Join({T(0x260021D), Decimal(count)}));
    BroadcastCopy(m);
}

// Unlike the settings kept in OrlGameInfo, the flag and the password are stored at once on the
// server through SetPasswordRequired and SetPassword. Chat line and Assign follow only if
// something changed.
void OrlRulesMgr::HandlePasswdReqdRequest(HvGameMessage* m)
{
    if (!AcceptSettingRequest(m, "HandlePasswdReqdRequest", true)) return;
    const HvObject* p = m->GetParam(0);
    if (!p) return;
    const bool required = p->AsBool();
    // The old flag must be read before SetPasswordRequired overwrites it, since both the early
    // return and the choice of text below depend on it.
    const bool wasRequired = IsPasswordRequired(0) != 0;
    SetPasswordRequired(0, required ? 1 : 0);
    bool changed = false;
    if (required) {
        const HvObject* text = m->GetParam(1);
        // A missing second parameter counts as an empty password.
        const HvString password(text ? text->AsStr() : "");
        // The comparison has to come before SetPassword; afterwards the two would match and a new
        // password would go unannounced.
        if (!PasswordEquals(0, password)) {
            SetPassword(0, password);
            changed = true;
        }
    } else {
        // Dropping the requirement also clears the stored password, so an old one does not come
        // back when the flag is next turned on.
        SetPassword(0, HvString(""));
    }
    if (required == wasRequired && !changed) return;
    // The return above has removed the case where nothing changed, so an equal flag here means a
    // new password under a requirement that was already on. On to on with a new password gives
    // 0x2600221, off to on 0x260021F, and on to off 0x2600220.
    const uint32_t detail = required == wasRequired ? 0x2600221 : required ? 0x260021F : 0x2600220;
    Announce(Join({T(0x260021E), T(detail)}));
    // The password itself never travels: the Assign carries the flag alone.
    HvGameMessage* assign = HvGameMessage::Create(236);
    if (!assign) return;
    assign->AddParam(HvBool::Create(required));
    Broadcast(assign);
}

void OrlRulesMgr::HandleThreatIndicatorRequest(HvGameMessage* m)
{
    if (!AcceptSettingRequest(m, "HandleThreatIndicatorRequest", true)) return;
    const HvObject* p = m->GetParam(0);
    if (!p) return;
    const bool on = p->AsBool();
    // In single player the value to compare with lives in the player's options, not in the game
    // record. The record's value stands only if the state manager or its options are absent.
    bool stored = Info()->threatIndicator != 0;
    if (IsSinglePlayerMode())
        if (OrlStateMgr* state = OrlStateMgr::Existing(); state && state->GetOptions())
            stored = state->GetOptions()->threatIndicatorEnabled != 0;
    if (on == stored) return;
    Announce(Join({T(0x2600222), OnOff(on)}));
    BroadcastCopy(m);
}

void OrlRulesMgr::HandleLobbyConfigRequest(HvGameMessage* m)
{
    if (!AcceptSettingRequest(m, "HandleLobbyConfigRequest", true)) return;
    const HvObject* p = m->GetParam(0);
    if (!p) return;
    // The cast matches the unsigned field it is compared with; a negative request becomes a large
    // number, for which LobbyName has no text.
    const uint32_t config = static_cast<uint32_t>(p->AsInt());
    if (config == Info()->lobbyConfig) return;
    Announce(Join({T(0x2600188), LobbyName(config)}));
    BroadcastCopy(m);
}

// Any sender may ask for this, as the semaphore test is switched off. The parameters are not
// looked at, and the request is passed on without a comparison or a chat line.
void OrlRulesMgr::HandleActiveModRequest(HvGameMessage* m)
{
    if (!AcceptSettingRequest(m, "HandleActiveModRequest", false)) return;
    BroadcastCopy(m);
}

void OrlRulesMgr::HandleGameTimeLimitRequest(HvGameMessage* m)
{
    if (!AcceptSettingRequest(m, "HandleGameTimeLimitRequest", true)) return;
    const HvObject* p = m->GetParam(0);
    if (!p) return;
    const int32_t seconds = p->AsInt();
    const float stored = Info()->gameTimeLimit;
    // Equal: no announcement, the Assign all the same.
    if (static_cast<float>(seconds) != stored) {
        // The order of the tests matters, because a request for 0 must win over a stored value.
        // From 0 to 600 the line ends in kSet, from 600 to 900 in 0x2600221, and from 900 to 0 in
        // kNone.
        const uint32_t detail = seconds == 0 ? kNone : stored == 0.0f ? kSet : 0x2600221;
        Announce(Join({T(0x2600229), T(detail)}));
    }
    BroadcastCopy(m);
}

void OrlRulesMgr::HandleRespawnTypeRequest(HvGameMessage* m)
{
    if (!AcceptSettingRequest(m, "HandleRespawnTypeRequest", true)) return;
    const HvObject* p = m->GetParam(0);
    if (!p) return;
    const uint32_t type = static_cast<uint32_t>(p->AsInt());
    OrlGameInfo* info = Info();
    if (type == info->respawnType) return;
    // AI backup goes only with respawn type 0. HandleAIBackupRequest tests the same rule from the
    // other side, so a change to one needs the matching change in the other.
    if (info->aiBackup && type != 0) {
        Announce(T(0x26001CA));
        return;
    }
    Announce(Join({T(0x260022C), RespawnTypeName(type)}));
    BroadcastCopy(m);
}

// Sends the assignment 0, 0, 0 to players of company 1 whose second team number is above 1.
// Players there with a second number of 0 or 1 keep their place.
void OrlRulesMgr::SendLeaveAssignmentsForCompanyOne()
{
    for (OrlPlayerInfo* record : PlayerRecords())
        if (record->teams[0] == 1 && record->teams[1] > 1) SendTeamAssignment(record->systemID, 0, 0, 0);
}

// Parameter 0 is the new value, parameter 1 the company index, and parameter 2 an optional flag
// that bypasses the lobby rules. The value 5 is special: it takes the players out of the company.
void OrlRulesMgr::HandlePlatoonCompanyRequest(HvGameMessage* m)
{
    if (!AcceptSettingRequest(m, "HandlePlatoonCompanyRequest", true)) return;
    // The first two parameters are used without a null test below, so the count has to be checked
    // first. The third may be missing, in which case the refusals apply.
    if (m->GetParamCount() < 2) return;
    const uint32_t v = static_cast<uint32_t>(m->GetParam(0)->AsInt());
    const int32_t c = m->GetParam(1)->AsInt();
    const HvObject* force = m->GetParam(2);
    const bool skipRefusals = force && force->AsBool();
    OrlGameInfo* info = Info();
    // A company the record does not have is refused: the index comes from the network.
    if (c < 0 || c >= static_cast<int32_t>(OrlGameSettings::kPlatoons)) {
        HvLog::Line("OrlRulesMgr::HandlePlatoonCompanyRequest - no such company");
        return;
    }
    // This comes before the equality and refusal tests, so the assignments go out even when the
    // request then changes nothing or is refused.
    if (!skipRefusals && info->lobbyConfig == 2 && !HasSelectedGameType() && c == 1) SendLeaveAssignmentsForCompanyOne();
    const uint32_t stored = info->platoonCompanies[static_cast<size_t>(c)];
    if (v == stored) return;
    if (!skipRefusals) {
        // The lambda returns nothing, which lets each rule below announce its refusal and leave
        // the handler in a single return statement.
        auto refuse = [&](std::initializer_list<HvWString> tail) {
            HvWString text = Join({T(0x26001CB), Decimal(v), T(kOnlyFor)});
            for (const HvWString& t : tail) text += t;
            Announce(text);
        };
        // Under lobby configuration 2, company 1 must hold something other than 5 and the others
        // must hold 5. So company 2 with value 3 is refused here, and company 1 with value 5 on
        // the next line. Configuration 3 accepts 5 alone for every company.
        if (info->lobbyConfig == 2 && c != 1 && v != 5) return refuse({LobbyName(2)});
        if (info->lobbyConfig == 2 && c == 1 && v == 5) return refuse({LobbyName(2), T(0x26001CC)});
        if (info->lobbyConfig == 3 && v != 5) return refuse({LobbyName(3), T(0x26001CD)});
    }
    HvWString text(u"");
    // Companies 1 to 4 have consecutive heading ids, so company 3 gives 0x260018F. Index 0 passes
    // the range check above but has no heading.
    if (c >= 1 && c <= 4) text += T(0x260018D + static_cast<uint32_t>(c - 1));
    switch (v) {
    case 1: text += T(0x260022D); break;
    case 2: text += T(0x260022E); break;
    case 3: text += T(0x2600230); break;
    case 4: text += T(0x260022F); break;
    case 5:
        text += T(0x260018C);
        text += T(0x2600191);
        break;
    default: break;
    }
    Announce(text);
    // When a company goes over to 5, its players are sent to 0, 0, 0 before the Assign is
    // broadcast. The test on the stored value is already assured by the equality return above.
    if (v == 5 && stored != 5)
        for (OrlPlayerInfo* record : PlayerRecords())
            if (record->teams[0] == c) SendTeamAssignment(record->systemID, 0, 0, 0);
    BroadcastCopy(m);
}

void OrlRulesMgr::HandleAutoStartRequest(HvGameMessage* m)
{
    if (!AcceptSettingRequest(m, "HandleAutoStartRequest", true)) return;
    const HvObject* p = m->GetParam(0);
    if (!p) return;
    const bool on = p->AsBool();
    // The stored flag is a number, so it is turned into a bool before the comparison; any nonzero
    // value counts as on.
    if (on == (Info()->autoStart != 0)) return;
    Announce(Join({T(0x2600231), T(on ? kSet : kNone)}));
    BroadcastCopy(m);
}

// The time is neither read nor compared, so a repeat of the current value is broadcast again,
// without a chat line.
void OrlRulesMgr::HandleSetupTimeRequest(HvGameMessage* m)
{
    if (!AcceptSettingRequest(m, "HandleSetupTimeRequest", true)) return;
    BroadcastCopy(m);
}

void OrlRulesMgr::HandleAfterActionTimeRequest(HvGameMessage* m)
{
    if (!AcceptSettingRequest(m, "HandleAfterActionTimeRequest", true)) return;
    BroadcastCopy(m);
}

// Forwarded as received once the sender holds server access; the vote parameters are not examined
// here.
void OrlRulesMgr::HandlePlayerVotingRequest(HvGameMessage* m)
{
    if (!AcceptSettingRequest(m, "HandlePlayerVotingRequest", true)) return;
    BroadcastCopy(m);
}

void OrlRulesMgr::HandleDifficultyRequest(HvGameMessage* m)
{
    if (!AcceptSettingRequest(m, "HandleDifficultyRequest", true)) return;
    const HvObject* p = m->GetParam(0);
    if (!p) return;
    const int32_t difficulty = p->AsInt();
    OrlGameInfo* info = Info();
    // An unchanged difficulty skips the refusal and the chat line but still reaches the broadcast
    // at the end.
    if (difficulty != static_cast<int32_t>(info->difficulty)) {
        // Outside lobby configuration 2 only difficulty 1 is accepted. With configuration 4 and a
        // stored difficulty of 1, a request for 2 is refused and the text names configuration 4;
        // configuration 3 is named as itself, and any other value as 4.
        if (info->lobbyConfig != 2 && difficulty != 1) {
            Announce(Join({T(0x26001CE), T(kOnlyFor), LobbyName(info->lobbyConfig == 3 ? 3 : 4)}));
            return;
        }
        HvWString name(u"");
        // The range is checked while the value is still signed, so a negative number cannot wrap
        // around into a text id.
        if (difficulty >= 0 && difficulty <= 2) name = T(0x2600233 + static_cast<uint32_t>(difficulty));
        Announce(Join({T(0x2600232), name}));
    }
    BroadcastCopy(m);
}

void OrlRulesMgr::HandleRespawnCountRequest(HvGameMessage* m)
{
    if (!AcceptSettingRequest(m, "HandleRespawnCountRequest", true)) return;
    const HvObject* p = m->GetParam(0);
    if (!p) return;
    const int32_t count = p->AsInt();
    OrlGameInfo* info = Info();
    if (count == static_cast<int32_t>(info->respawnCount)) return;
    // Respawn types 0 and 3 take no positive count. A count of 0 passes under every type, so a
    // leftover count can still be cleared.
    if ((info->respawnType == 0 || info->respawnType == 3) && count > 0) {
        Announce(Join({T(0x26001CF), T(0x26001D0), RespawnTypeName(info->respawnType)}));
        return;
    }
    // A count that is not positive is broadcast without a chat line.
    if (count > 0) Announce(Join({T(0x2600236), Decimal(count)}));
    BroadcastCopy(m);
}

void OrlRulesMgr::HandleRandomZonesRequest(HvGameMessage* m)
{
    if (!AcceptSettingRequest(m, "HandleRandomZonesRequest", true)) return;
    const HvObject* p = m->GetParam(0);
    if (!p) return;
    const bool on = p->AsBool();
    OrlGameInfo* info = Info();
    if (on == (info->randomZones != 0)) return;
    // Only turning the option on is refused under lobby configuration 2; turning it off is
    // accepted in every configuration.
    if (info->lobbyConfig == 2 && on) {
        Announce(Join({T(0x26001D1), T(kOnlyFor), LobbyName(2)}));
        return;
    }
    Announce(Join({T(0x2600237), OnOff(on)}));
    BroadcastCopy(m);
}

void OrlRulesMgr::HandleAllowObserversRequest(HvGameMessage* m)
{
    if (!AcceptSettingRequest(m, "HandleAllowObserversRequest", true)) return;
    const HvObject* p = m->GetParam(0);
    if (!p) return;
    const bool on = p->AsBool();
    OrlGameInfo* info = Info();
    if (on == (info->allowObservers != 0)) return;
    // Turning observers off takes effect on the players first: each current observer gets a
    // message 285 with its id and false, and only then does the setting itself go out. Chat shows
    // two lines in this case, this one and the on/off line below.
    if (!on) {
        Announce(T(0x2600192));
        for (OrlPlayerInfo* record : PlayerRecords())
            if (record->observer) {
                HvGameMessage* off = HvGameMessage::Create(285);
                // If one message cannot be created, that player is skipped and the loop goes on to
                // the next.
                if (!off) continue;
                off->AddParam(HvChar::Create(record->systemID));
                off->AddParam(HvBool::Create(false));
                Broadcast(off);
            }
    }
    Announce(Join({T(0x2600238), OnOff(on)}));
    BroadcastCopy(m);
}

void OrlRulesMgr::HandleAllowAutoTargetRequest(HvGameMessage* m)
{
    if (!AcceptSettingRequest(m, "HandleAllowAutoTargetRequest", true)) return;
    const HvObject* p = m->GetParam(0);
    if (!p) return;
    // There is no comparison with the stored value, so repeating the current setting is announced
    // and broadcast again.
    Announce(Join({T(0x2600240), OnOff(p->AsBool())}));
    BroadcastCopy(m);
}

void OrlRulesMgr::HandleHeartbeatOnRequest(HvGameMessage* m)
{
    if (!AcceptSettingRequest(m, "HandleHeartbeatOnRequest", true)) return;
    const HvObject* p = m->GetParam(0);
    if (!p) return;
    // As with auto target, a repeated value is not filtered out.
    Announce(Join({T(0x2600241), OnOff(p->AsBool())}));
    BroadcastCopy(m);
}

void OrlRulesMgr::HandleArcadeModeRequest(HvGameMessage* m)
{
    if (!AcceptSettingRequest(m, "HandleArcadeModeRequest", true)) return;
    const HvObject* p = m->GetParam(0);
    if (!p) return;
    const bool on = p->AsBool();
    if (on == (Info()->arcadeMode != 0)) return;
    Announce(Join({T(0x2600239), OnOff(on)}));
    BroadcastCopy(m);
}

void OrlRulesMgr::HandleAIBackupRequest(HvGameMessage* m)
{
    if (!AcceptSettingRequest(m, "HandleAIBackupRequest", true)) return;
    const HvObject* p = m->GetParam(0);
    if (!p) return;
    const bool on = p->AsBool();
    OrlGameInfo* info = Info();
    if (on == (info->aiBackup != 0)) return;
    // Only switching on can be refused. The refusal goes through ChatTo to the requesting player
    // alone, whereas the other refusals in this file use Announce.
    if (on) {
        // Both are tested; the second replaces the first's text.
        HvWString refusal(u"");
        bool refused = false;
        if (info->lobbyConfig == 3) {
            refusal = Join({T(0x2600181), T(kOnlyFor), LobbyName(3)});
            refused = true;
        }
        // With lobby configuration 3 and respawn type 2 both tests succeed, and the player reads
        // only the respawn text.
        if (info->respawnType != 0) {
            refusal = Join({T(0x2600181), T(0x26001D0), RespawnTypeName(info->respawnType)});
            refused = true;
        }
        if (refused) {
            ChatTo(m->GetSender(), refusal);
            return;
        }
    }
    Announce(Join({T(0x260023A), OnOff(on)}));
    BroadcastCopy(m);
}

void OrlRulesMgr::HandleRandomTeamsRequest(HvGameMessage* m)
{
    if (!AcceptSettingRequest(m, "HandleRandomTeamsRequest", true)) return;
    const HvObject* p = m->GetParam(0);
    if (!p) return;
    const bool on = p->AsBool();
    OrlGameInfo* info = Info();
    if (on == (info->randomTeams != 0)) return;
    // Random teams can be switched on only in lobby configuration 4; switching off is possible in
    // any.
    if (on && info->lobbyConfig != 4) {
        Announce(Join({T(0x26001D2), T(kOnlyFor), LobbyName(info->lobbyConfig)}));
        return;
    }
    // Players already assigned are sent to 0, 0, 0 before the flag goes out. OnStateChanged clears
    // the places again at a later state change, while the flag is set.
    if (on)
        for (OrlPlayerInfo* record : PlayerRecords())
            if (record->assigned) SendTeamAssignment(record->systemID, 0, 0, 0);
    Announce(Join({T(0x260023B), OnOff(on)}));
    BroadcastCopy(m);
}

void OrlRulesMgr::HandleKitRestrictRequest(HvGameMessage* m)
{
    if (!AcceptSettingRequest(m, "HandleKitRestrictRequest", true)) return;
    const HvObject* p = m->GetParam(0);
    if (!p) return;
    HvString name(p->AsStr());
    if (name == Info()->kitRestrictionFile) return;
    OrlDataMgr* data = OrlDataMgr::Existing();
    KitRestriction* record = data ? data->GetKitRestriction(name) : nullptr;
    // An unknown name is replaced by the unrestricted list, and from here on name holds the
    // replacement. That is why message 289 is built afresh below: a copy of the request would
    // still carry the unknown name.
    if (!record) {
        name = "no_restrictions.kil";
        record = data ? data->GetKitRestriction(name) : nullptr;
    }
    // The restriction record carries no text id of its own: its stored name
    // is its display name.
    HvWString display(record ? record->restrictionName.CStr() : name.CStr());
    Announce(Join({T(0x260023C), display}));
    HvGameMessage* assign = HvGameMessage::Create(289);
    if (!assign) return;
    assign->AddParam(HvStr::Create(name));
    Broadcast(assign);
}

void OrlRulesMgr::HandleIFFRequest(HvGameMessage* m)
{
    if (!AcceptSettingRequest(m, "HandleIFFRequest", true)) return;
    const HvObject* p = m->GetParam(0);
    if (!p) return;
    const int32_t mode = p->AsInt();
    if (mode == Info()->iff) return;
    // Modes 0, 1 and 2 have a text; for any other number the name stays empty.
    HvWString name(u"");
    if (mode == 0) name = T(kOff);
    if (mode == 1) name = T(0x2600226);
    if (mode == 2) name = T(0x2600227);
    Announce(Join({T(0x2600225), name}));
    BroadcastCopy(m);
}

void OrlRulesMgr::HandlePlayerReadyRequest(HvGameMessage* m)
{
    if (!AcceptSettingRequest(m, "HandlePlayerReadyRequest", false)) return;
    const HvObject* p = m->GetParam(0);
    if (!p) return;
    // Server access is not needed here, so this test is what limits a player to their own ready
    // state. The cast brings the signed id into the unsigned range of the sender, -1 becoming 255.
    if (m->GetSender() != static_cast<uint8_t>(p->AsChar())) {
        HvLog::Line("OrlRulesMgr::HandlePlayerReadyRequest - Ready request received from another system - ignoring");
        return;
    }
    BroadcastCopy(m);
}

void OrlRulesMgr::HandleMapScriptModsRequest(HvGameMessage* m)
{
    if (!AcceptSettingRequest(m, "HandleMapScriptModsRequest", true)) return;
    if (m->GetParamCount() < 2) return;
    const uint32_t mode = static_cast<uint32_t>(m->GetParam(0)->AsInt());
    const uint32_t value = static_cast<uint32_t>(m->GetParam(1)->AsInt());
    OrlGameInfo* info = Info();
    if (mode != info->mapScriptMods[0])
        Announce(Join({T(0x2600228), mode <= 3 ? T(0x2600107 + mode) : HvWString(u"")}));
    if (value != info->mapScriptMods[1]) Announce(Join({T(0x260021C), Decimal(value)}));
    // This return must follow both announcements, since each value is reported on its own. With 1
    // and 5 stored, a request for 1 and 7 gives one chat line and one broadcast carrying both
    // values.
    if (mode == info->mapScriptMods[0] && value == info->mapScriptMods[1]) return;
    BroadcastCopy(m);
}
