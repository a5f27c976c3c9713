/*
 * Passes a soldier's questions and combat notices on to its AI controller, which is looked up
 * afresh from the four numbers on each call. A notice for which no controller is found is dropped
 * without a report; only FindSoldier tells its caller that the lookup failed.
 */
#include "ai/manager/AISimHumanTeams.h"

#include "ai/OrlAIMgr.h"
#include "ai/controllers/AISoldierController.h"
#include "ai/controllers/AISoldierTeam.h"

AISoldierController* AISimHumanTeams::Find(int32_t company, int32_t platoon, int32_t fireTeam,
                                           int32_t member) const
{
    return manager_.GetSoldierAt(company, platoon, fireTeam, member);
}

bool AISimHumanTeams::FindSoldier(int32_t company, int32_t platoon, int32_t fireTeam, int32_t member,
                                  bool& notPlayerTeam)
{
    AISoldierController* soldier = Find(company, platoon, fireTeam, member);
    // notPlayerTeam is left untouched here, so callers may read it only after a true result. A
    // soldier that is found but has no team sets it to false.
    if (!soldier) return false;
    // An autonomous fire team runs on its own: it is none of the player's.
    notPlayerTeam = soldier->team && soldier->team->IsAutonomous();
    return true;
}

void AISimHumanTeams::NotifyHit(int32_t company, int32_t platoon, int32_t fireTeam, int32_t member, bool byFriend)
{
    if (AISoldierController* soldier = Find(company, platoon, fireTeam, member)) soldier->NotifyHit(byFriend);
}

void AISimHumanTeams::NotifyKilled(int32_t company, int32_t platoon, int32_t fireTeam, int32_t member,
                                   bool byFriend, int32_t killerId)
{
    // The null check is needed on each notice, as an earlier successful lookup does not promise
    // that the controller is still there.
    if (AISoldierController* soldier = Find(company, platoon, fireTeam, member))
        soldier->NotifyKilled(byFriend, killerId);
}

void AISimHumanTeams::NotifyKill(int32_t company, int32_t platoon, int32_t fireTeam, int32_t member,
                                 int32_t victimId)
{
    if (AISoldierController* soldier = Find(company, platoon, fireTeam, member)) soldier->NotifyKill(victimId);
}

void AISimHumanTeams::NotifyVehicleDestroyed(int32_t company, int32_t platoon, int32_t fireTeam, int32_t member,
                                             int32_t vehicleId)
{
    if (AISoldierController* soldier = Find(company, platoon, fireTeam, member))
        soldier->NotifyVehicleDestroyed(vehicleId);
}
