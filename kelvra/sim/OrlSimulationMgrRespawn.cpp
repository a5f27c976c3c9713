// Respawn (message 337): on the server, a dead soldier of a multiplayer game
// is made again at his place in the force, with his kit, and his AI
// controller drives the new soldier.
//
// Decisions:
// - The request comes from the soldier's owner or from this peer; a peer
//   asking for another's soldier, an id that names no soldier, a living
//   soldier and one already respawned are refused with a log line (a second
//   request would make a second copy).
// - The rules' respawn rule is asked through ISimSessionRules; without one
//   (a single-player game) nobody respawns.
// - The new soldier's creation message repeats the dead soldier's company,
//   platoon, team and member, so the copy stands where the original stood.
// - The kit is the one message 342 gave the dead soldier (his label text).
// - Explosives: every armed explosive the dead soldier placed (its owner id
//   is his) is deleted (71); an explosive is armed while it is not destroyed
//   (SimExplosive::IsArmed).
// - The creation message's stream value is -1, as for every new soldier: the
//   dead soldier's value is his index in the awareness manager's lists, and
//   two soldiers holding one index would share one list.
// - Message 344 carries the soldier the controller drove before (the dead
//   one) and the new soldier, as the handler of 344 reads them.
#include "foundation/HvLog.h"
#include "framework/HvClock.h"
#include "framework/HvGameMessage.h"
#include "framework/HvGameMessageMgr.h"
#include "framework/HvGameRulesMgr.h"
#include "framework/HvTypedValue.h"
#include "sim/HvGameObjectMgr.h"
#include "sim/ISimCombatServices.h"
#include "sim/ISimSessionRules.h"
#include "world/IOrlAIMgr.h"
#include "sim/OrlSimulationMgr.h"
#include "sim/SimServerPost.h"
#include "sim/human/SimHuman.h"
#include "sim/props/SimExplosive.h"

namespace {

constexpr uint8_t kGroup = 1;
constexpr uint16_t kClassHuman = 57;

float GameTime()
{
    const HvClock* clock = HvClock::Existing();
    return clock ? float(clock->gameTimeMs) * 0.001f : 0.0f;
}

void Refuse(const char* why, int32_t id)
{
    HvLog::Line("OrlSimulationMgr::HandleRespawn: ", why, " (object ", id, ")");
}

} // namespace

void OrlSimulationMgr::HandleRespawn(HvGameMessage* message)
{
    if (!message || !message->GetParam(0)) return;
    const HvGameRulesMgr* rules = HvGameRulesMgr::Existing();
    if (rules && !rules->IsLocalPlayerOfGroup(kGroup)) return; // the server decides
    const int32_t deadId = message->GetParam(0)->AsLong();
    SimHuman* dead =
        mGameObjectMgr ? dynamic_cast<SimHuman*>(mGameObjectMgr->GetGameObject(deadId)) : nullptr;
    if (!dead) return Refuse("no soldier", deadId);
    if (!AcceptsFromOwner(message, dead)) return Refuse("asked by another player", deadId);
    if (!dead->IsDisabled()) return Refuse("the soldier is alive", deadId);
    if (dead->respawned) return Refuse("the soldier has respawned already", deadId);
    const uint32_t company = uint32_t(dead->companyIndex);
    const uint32_t platoon = uint32_t(dead->platoonIndex);
    const uint32_t team = uint32_t(dead->teamIndex);
    const uint32_t member = uint32_t(dead->memberIndex);
    const uint8_t owner = dead->GetOwnerPlayer();

    ISimSessionRules* session = ISimSessionRules::Installed();
    if (!session || !session->CanRespawn(dead)) return;

    dead->respawned = 1;
    dead->bodyRemovalTime = GameTime() + kRespawnRemovalDelay;

    for (OrlSimController* c = listHead_.nextObject; c && c != &listTail_; c = c->nextObject) {
        const SimExplosive* explosive = dynamic_cast<const SimExplosive*>(c);
        if (!explosive || !explosive->IsArmed() || explosive->ownerId != deadId) continue;
        HvGameMessage* remove = HvGameMessage::Create(HvGameObjectMgr::kMsgDeleteGameObject);
        remove->AddParam(HvLong::Create(explosive->GetObjectId()));
        SendFromServer(remove, 1);
    }

    // Same side: the owner is the one the rules record for the soldier's
    // platoon (its player mask holds him).
    const bool sameSide =
        (session->GetPlatoonPlayerMask(int32_t(company), int32_t(platoon)) >> (owner & 63u)) & 1u;

    HvVector3 position = dead->GetWorldPosition() ? *dead->GetWorldPosition() : HvVector3();
    float heading = 0.0f;
    PlaceAtRespawn(position, heading, company, owner);

    const int32_t id = mGameObjectMgr->AllocateGameObjectId();
    HvGameMessage* init = HvGameMessage::Create(326);
    init->AddParam(HvStr::Create(dead->name));
    init->AddParam(HvStr::Create(HvString(dead->actorFileName.CStr())));
    init->AddParam(HvFloat3::Create(position));
    init->AddParam(HvUShort::Create(forceMemberCount_));
    init->AddParam(HvULong::Create(company));
    init->AddParam(HvULong::Create(platoon));
    init->AddParam(HvULong::Create(team));
    init->AddParam(HvULong::Create(member));
    init->AddParam(HvBool::Create(true));
    init->AddParam(HvBool::Create(false));
    init->AddParam(HvFloat::Create(heading));
    init->AddParam(HvInt::Create(0));
    init->AddParam(HvULong::Create(dead->spawnCode));
    init->AddParam(HvInt::Create(-1)); // see the decisions above
    init->AddParam(HvBool::Create(true));
    init->AddParam(HvInt::Create(dead->respawnCount + 1));
    RequestObject(kClassHuman, id, owner, init);

    HvGameMessage* book = HvGameMessage::Create(343);
    book->AddParam(HvULong::Create(company));
    SendFromServer(book, 1);
    NextForceMember();

    const HvString kit = dead->labelText;
    AnnounceSoldier(id, kit, company, platoon, team, member, true, uint8_t(owner), true, sameSide);

    SimHuman* fresh = dynamic_cast<SimHuman*>(mGameObjectMgr->GetGameObject(id));
    int32_t drivenBefore = -1;
    IOrlAIMgr* ai = IOrlAIMgr::Installed();
    const bool controlled = ai && fresh &&
                            ai->ReplaceSoldier(int32_t(company), int32_t(platoon), int32_t(team), int32_t(member),
                                               id, drivenBefore);
    if (fresh) {
        fresh->respawnCount = dead->respawnCount + 1;
        fresh->shooterDataA = dead->shooterDataA;
        fresh->shooterDataB = dead->shooterDataB;
    }

    HvGameMessage* back = HvGameMessage::Create(kMsgPlayerBack);
    back->AddParam(HvChar::Create(static_cast<int8_t>(owner)));
    back->AddParam(HvLong::Create(id));
    back->AddParam(HvLong::Create(fresh ? fresh->GetObjectId() : id));
    if (session->IsNetworkGame()) {
        HvWString player;
        if (ISimCombatServices* services = ISimCombatServices::Installed())
            services->GetPlayerName(static_cast<int8_t>(owner), player);
        back->AddParam(HvBool::Create(true));
        back->AddParam(HvUIStr::Create(dead->controllerName));
        back->AddParam(HvUIStr::Create(player));
    } else {
        back->AddParam(HvBool::Create(false));
    }
    SendFromServer(back, 1);

    if (controlled) {
        HvGameMessage* replaced = HvGameMessage::Create(344);
        replaced->AddParam(HvLong::Create(drivenBefore >= 0 ? drivenBefore : deadId));
        replaced->AddParam(HvLong::Create(id));
        SendFromServer(replaced, 1);
    }
}
