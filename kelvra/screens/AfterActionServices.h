// AfterActionServices: what the after-action screen, its report, the campaign
// commit and the shell pop-up menu ask of the managers beyond the screens'
// common services (OrlScreenServices), in one place so their tests put a fake
// in front. The base class answers through the real managers, neutral values
// while a manager is missing; the screens take the installed one (Install;
// the base one when none is).
//
// Decisions:
// - The soldiers are the simulation manager's humans in list order; a
//   soldier's team is its company (the side it fights for), its death count
//   its respawn count, incapacitated its wound bits.
// - The award list is the rules manager's list filled by message 447
//   (object id, award index, level); its backup is the rules' copy.
// - A mission record lists no outfits it unlocks yet: none are unlocked.
// - The rules manager keeps no end movie for a mission (message 214) yet:
//   only the campaign's last mission plays one, "outro.avi".
// - The replay folder is the host folder the current replay folder maps to.
// - Without the rules' local fire team (the mission's end drops it) the
//   player's team is the humans in the player's team, in list order (the
//   soldier the player led when no fire team holds him); an
//   end time not yet stamped is the game clock's now.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

#include "data/BestTimes.h"
#include "data/ShooterData.h"
#include "foundation/HvString.h"
#include "foundation/HvWString.h"

struct PersistentActor;

struct AfterActionAward {
    int32_t objectId = 0;
    int32_t index = 0;
    int32_t level = 0;
};

struct AfterActionSoldier {
    int32_t objectId = -1;
    bool hasActor = false;
    HvWString displayName;
    HvWString objectName;
    int64_t team = 0;
    bool dead = false;
    bool incapacitated = false;
    int32_t deathCount = 0;
    // The campaign team-member record (null outside a campaign).
    PersistentActor* member = nullptr;
};

struct AfterActionMission {
    // The mission file as the data manager names it (folder and all).
    HvString fileName;
    HvWString missionName;
    HvWString mapName;
    std::vector<HvString> unlockedOutfits;
};

class AfterActionServices {
public:
    virtual ~AfterActionServices() = default;

    static AfterActionServices& Get();
    // Not owned; null puts the base ones back.
    static void Install(AfterActionServices* services);

    // --- Rules: result, time, objectives, game type, awards, team ---
    virtual int32_t GetMissionResult() const;
    // Mission end time minus start time, seconds of game time.
    virtual float GetElapsedTime() const;
    virtual int32_t GetObjectiveCount() const;
    virtual HvWString GetObjectiveText(int32_t index) const;
    virtual int32_t GetObjectiveState(int32_t index) const;
    virtual bool HasGameType() const;
    virtual HvWString GetGameTypeName() const;
    virtual HvString GetGameTypeFileName() const;
    virtual std::vector<AfterActionAward> GetAwards() const;
    virtual void BackupAwards();
    virtual void RestoreAwards();
    // The object ids of the local player's fire team; false without a unit.
    virtual bool GetLocalTeam(std::vector<int32_t>& members) const;
    virtual int32_t GetAccuracyThreshold() const;
    // The end movie the mission names ("" for none).
    virtual std::string GetEndMovie() const;
    // The local player holds player group 1 (the server role).
    virtual bool IsServerRole() const;

    // --- Data: mission, campaign, unlocks, best times, statistics ---
    virtual void CaptureMissionStats();
    virtual void EvaluateMissionAwards();
    virtual AfterActionMission GetCurrentMission() const;
    virtual int32_t GetCampaignMissionCount() const;
    // The campaign's mission file at index ("" out of range).
    virtual HvString GetCampaignMissionFile(int32_t index) const;
    virtual void UnlockMission(const HvString& fileName);
    virtual void UnlockOutfit(const HvString& fileName);
    virtual bool FindBestTime(const HvString& mission, BestTimeRecord& out) const;
    virtual void SetBestTime(const HvString& mission, const HvString& player, float seconds);
    virtual void SaveBestTimes();
    // False, counters untouched, when the data manager has no record.
    virtual bool GetMissionStats(int32_t objectId, ShooterData& gunfire, ShooterData& explosives) const;
    // The name of the soldier who last hit him ("" without a record).
    virtual HvWString GetHitBy(int32_t objectId) const;

    // --- Simulation ---
    // Every human with a simulated human, in the manager's list order.
    virtual std::vector<AfterActionSoldier> ListSoldiers() const;
    virtual bool FindSoldier(int32_t objectId, AfterActionSoldier& out) const;

    // --- State ---
    virtual HvString GetPlayerName() const;
    virtual int32_t GetSaveCount() const;
    virtual int32_t GetLoadCount() const;
    // The file name (no folder) of the current journal.
    virtual HvString GetJournalFileName() const;
    virtual std::string GetReplayFolder() const;
    virtual void SetReplayFile(const HvString& fileName);
    virtual bool IsSinglePlayer() const;
    virtual bool IsJournalRecording() const;
    // The state shared with the other peers (group 1, the phase adopted).
    virtual void ShareState();
    virtual void StopMusic(bool fade);
    virtual std::tm Now() const;

    // --- Players (the kick list) ---
    // The highest used player slot, -1 for none.
    virtual int32_t GetHighestPlayerIndex() const;
    // The slot's player id and name; false for an empty slot.
    virtual bool GetPlayer(int32_t slot, int8_t& id, HvString& name) const;
    // The player holding the server role (group 1).
    virtual int32_t GetServerPlayer() const;
};
