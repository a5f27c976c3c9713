// The lobby's player requests: kit, actor, team position, platoon-leader
// vote, observer mode and name. Each names a player; only that player or the
// server's own player may ask.
#include "multiplayer/OrlRulesMgr.h"

#include <cstring>

#include "data/KitRestriction.h"
#include "data/OrlDataMgr.h"
#include "foundation/HvLog.h"
#include "framework/HvGameMessage.h"
#include "framework/HvTypedValue.h"
#include "multiplayer/OrlGameInfo.h"

namespace {

// A kit for an actor the restriction does not list.
constexpr const char* kFixedDefaultKit = "multi_01.kit";

// Keeps what follows the last slash of either kind: "a/b\c.x" gives "c.x". Text without a slash
// comes back whole, and text ending in one gives an empty string.
HvString FileNameOnly(const HvString& path)
{
    const char* text = path.CStr();
    const char* base = text;
    for (const char* p = text; *p; ++p)
        if (*p == '/' || *p == '\\') base = p + 1;
    return HvString(base);
}

} // namespace

// A kit that is not allowed is replaced, not refused, so a request that gets past the opening
// checks still ends in an assignment. Without game info, a data manager or a restriction the
// requested kit goes out unchanged.
void OrlRulesMgr::HandleRequestKit(HvGameMessage* m)
{
    if (!OnlyServer("HandleRequestKit")) return;
    const HvObject* p0 = m->GetParam(0);
    const HvObject* p1 = m->GetParam(1);
    if (!p0 || !p1) return;
    const int8_t player = p0->AsChar();
    if (!MaySpeakFor(m, player)) return;
    OrlGameInfo* info = Info();
    OrlDataMgr* data = OrlDataMgr::Existing();
    KitRestriction* restriction = info && data ? data->GetKitRestriction(info->kitRestrictionFile) : nullptr;
    OrlPlayerInfo* record = PlayerRecord(player);
    if (!record) return;
    // The restriction is asked by bare file name, so any folder in the player's actor path is
    // dropped first.
    HvString actor = FileNameOnly(HvString(record->actorFile.CStr()));
    HvString kit(p1->AsStr());
    if (restriction) {
        if (!restriction->HasActor(actor)) {
            const KitRestrictionEntry* first = restriction->GetEntries().Count() > 0 ? &restriction->GetEntries()[0] : nullptr;
            // The restriction's default actor is its first listed one.
            if (first) {
                // The kit check below must use the replacement actor, since allowed kits depend on
                // the actor. The actor message (258) is also broadcast before the kit message
                // (256). With an empty restriction list the player's own actor is kept.
                actor = first->actorName;
                HvGameMessage* actorAssign = HvGameMessage::Create(258);
                if (actorAssign) {
                    actorAssign->AddParam(HvChar::Create(player));
                    actorAssign->AddParam(HvStr::Create(actor));
                    Broadcast(actorAssign);
                }
            }
        }
        if (!restriction->IsKitAllowed(actor, kit)) {
            const HvString fallback = restriction->GetDefaultKit(actor);
            // The fixed kit is the last resort, for when the restriction names no default for this
            // actor.
            kit = fallback.Length() ? fallback : HvString(kFixedDefaultKit);
        }
    }
    HvGameMessage* assign = HvGameMessage::Create(256);
    if (!assign) return;
    assign->AddParam(HvChar::Create(player));
    assign->AddParam(HvStr::Create(kit));
    Broadcast(assign);
}

void OrlRulesMgr::HandleRequestActor(HvGameMessage* m)
{
    if (!OnlyServer("HandleRequestActor")) return;
    const HvObject* p0 = m->GetParam(0);
    const HvObject* p1 = m->GetParam(1);
    if (!p0 || !p1) return;
    if (!MaySpeakFor(m, p0->AsChar())) return;
    const char* actor = p1->AsStr();
    // Compares the first six characters only, and case matters: "mp_plt_a" passes, while a name
    // with a folder in front does not. A refusal is only logged; the player gets no message.
    if (std::strncmp(actor, "mp_plt", 6) != 0) {
        HvLog::Line("OrlRulesMgr::HandleRequestActor - Ignoring actor file ", actor,
                    " Does not match multiplayer filename format mp_plt*");
        return;
    }
    BroadcastCopy(m);
}

void OrlRulesMgr::HandleRequestTeamAssignment(HvGameMessage* m)
{
    if (!OnlyServer("HandleRequestTeamAssignment")) return;
    if (m->GetParamCount() < 4) return;
    const int8_t player = m->GetParam(0)->AsChar();
    if (!MaySpeakFor(m, player)) return;
    const int32_t company = m->GetParam(1)->AsInt();
    const int32_t platoon = m->GetParam(2)->AsInt();
    const int32_t team = m->GetParam(3)->AsInt();
    OrlGameInfo* info = Info();
    if (!info) return;
    OrlPlayerInfo* record = PlayerRecord(player);
    // Zero means accepted; any other value is the string id of the refusal text. The checks form
    // one chain, so the player hears only the first reason that applies.
    uint32_t reason = 0;
    // (0, 0, 0) leaves a position: every player without one holds it, and
    // company 0 is no company, so neither the position nor the company's
    // configuration can refuse it.
    const bool leaving = company == 0 && platoon == 0 && team == 0;
    // The observer and random-team checks apply to leaving as well, so such a player cannot give
    // up a position through this request.
    if (record && record->observer) reason = 0x2600195;
    else if (!leaving && IsPositionTaken(company, platoon, team, player)) reason = 0x2600155;
    else if (info->randomTeams) reason = 0x2600156;
    else if (!leaving && company >= 0 && company < static_cast<int32_t>(OrlGameSettings::kPlatoons) &&
             info->platoonCompanies[static_cast<size_t>(company)] == 5)
        reason = 0x2600196;
    else if (info->lobbyConfig == 2 && !HasSelectedGameType() && platoon == 3) reason = 0x2600197;
    if (reason) {
        // The message is a common opening followed by the specific reason, and goes only to the
        // player concerned.
        HvWString text = Text(0x2600154);
        text += Text(reason);
        ChatTo(static_cast<uint8_t>(player), text);
        return;
    }
    BroadcastCopy(m);
}

void OrlRulesMgr::HandleRequestPlatoonLeaderVote(HvGameMessage* m)
{
    if (!OnlyServer("HandleRequestPlatoonLeaderVote")) return;
    if (m->GetParamCount() < 2) return;
    const int8_t voter = m->GetParam(0)->AsChar();
    if (!MaySpeakFor(m, voter)) return;
    const int8_t candidate = m->GetParam(1)->AsChar();
    OrlPlayerInfo* a = PlayerRecord(voter);
    OrlPlayerInfo* b = PlayerRecord(candidate);
    // Voter and candidate must share the same teams[0] value. If either has no record the
    // comparison is skipped and the vote is passed on.
    if (a && b && a->teams[0] != b->teams[0]) {
        SendTo(Chat(static_cast<uint8_t>(voter), 0, Text(0x2600198)), static_cast<uint8_t>(voter));
        return;
    }
    BroadcastCopy(m);
}

void OrlRulesMgr::HandleRequestObserverMode(HvGameMessage* m)
{
    if (!OnlyServer("HandleRequestObserverMode")) return;
    const HvObject* p0 = m->GetParam(0);
    if (!p0) return;
    const int8_t player = p0->AsChar();
    if (!MaySpeakFor(m, player)) return;
    OrlGameInfo* info = Info();
    if (!info) return;
    if (!info->allowObservers) {
        // This refusal goes to the sender, who may be the server's player asking for someone else;
        // the notice further down goes to the named player.
        ChatTo(m->GetSender(), Text(0x2600157));
        return;
    }
    OrlPlayerInfo* record = PlayerRecord(player);
    if (record && record->assigned) {
        ChatTo(static_cast<uint8_t>(player), Text(0x2600199));
        // Position (0, 0, 0) means none. It is cleared before the observer request goes out,
        // because HandleRequestTeamAssignment refuses observers and the player could not leave the
        // position afterwards.
        SendTeamAssignment(player, 0, 0, 0);
    }
    BroadcastCopy(m);
}

void OrlRulesMgr::HandleRequestPlayerNameUpdate(HvGameMessage* m)
{
    if (!OnlyServer("HandleRequestPlayerNameUpdate")) return;
    const HvObject* p0 = m->GetParam(0);
    const HvObject* p1 = m->GetParam(1);
    if (!p0 || !p1) return;
    const int8_t player = p0->AsChar();
    if (!MaySpeakFor(m, player)) return;
    // Names stay unique: a kick by name must find one player.
    const HvString name(p1->AsStr());
    for (OrlPlayerInfo* record : PlayerRecords())
        if (record->systemID != player && record->username == name) {
            HvLog::Line("OrlRulesMgr::HandleRequestPlayerNameUpdate - name already taken - ignoring");
            return;
        }
    BroadcastCopy(m);
}
