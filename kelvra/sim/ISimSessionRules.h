// ISimSessionRules: what the simulation manager's mission start, soldier
// switching, departed-player handling and console commands ask of the layers
// above the simulation: the state manager (network game, observer mode, the
// subject and observee ids, the game settings), the network manager's player
// records, the rules manager's organisation of companies, platoons, fire teams
// and members, the AI console's marks, the effects and sound managers. The
// layer that owns them installs an implementation (Install). With none
// installed the simulation behaves as a single-player game without an
// organisation: no subject, no observee, not a network game, nothing to switch
// to, nobody to observe, no effects and no sounds.
//
// Indices are the organisation's own, from 0; a query past a count answers 0,
// -1 or false.
#pragma once

#include <cstdint>

class HvString;
class ISimHuman;
struct HvVector3;

class ISimSessionRules {
public:
    virtual ~ISimSessionRules() = default;

    // ---- The state manager.
    virtual bool IsNetworkGame() = 0;
    virtual bool IsObserver() = 0;
    // Sets the observer flag and tells the local player (message 64).
    virtual void EnterObserverMode() = 0;
    // The subject and observee object ids, -1 when none.
    virtual int32_t GetSubjectObjectId() = 0;
    virtual int32_t GetObserveeObjectId() = 0;
    // The game settings: lobby configuration (2 co-operative, 3 companies,
    // 4 teams), the four team entries (0 to 5; 5 none), auto start, setup time.
    virtual int32_t GetLobbyConfiguration() = 0;
    virtual int32_t GetTeamEntry(int32_t index) = 0;
    virtual bool IsAutoStart() = 0;
    virtual float GetSetupTime() = 0;
    // The unlimited-ammunition setting of the rules.
    virtual bool IsUnlimitedAmmo() = 0;
    // ---- What the mission load and the placement of soldiers ask (each
    // answers as a single-player game without a game type by default):
    // the rules manager's selected game type (a mission's manipulatable
    // objects are left out under one, and doors are not barred);
    virtual bool HasGameType() { return false; }
    // the insertion mode (0, 1 or 2) of the lobby configuration the rules
    // manager reports, false when it reports none;
    virtual bool GetLobbyInsertionMode(int32_t& /*mode*/) { return false; }
    // the rules manager's first soldier to observe: the first member of the
    // organisation a player controls, -1 for none;
    virtual int32_t GetInitialObservee() { return -1; }
    // the game type index of the state manager's game record, -1 for none;
    virtual int32_t GetGameTypeIndex() { return -1; }
    // the state manager's single-player state (the current state's mode 1);
    virtual bool IsSinglePlayerState() { return true; }
    // the game settings' slot (1 to 4) of the team of a player, from his
    // record in the network manager; 0 for a player without a record or team.
    virtual int32_t GetPlayerTeamSlot(int8_t /*player*/) { return 0; }

    // ---- The network manager.
    virtual bool IsDedicatedServer() = 0;
    // False when the manager has no record of the player; else its observer flag.
    virtual bool FindPlayer(int8_t player, bool& observer) = 0;

    // ---- The rules manager's organisation.
    virtual int32_t GetCompanyCount() = 0;
    virtual int32_t GetPlatoonCount(int32_t company) = 0;
    virtual int32_t GetTeamCount(int32_t company, int32_t platoon) = 0;
    virtual int32_t GetMemberCount(int32_t company, int32_t platoon, int32_t team) = 0;
    virtual int32_t GetMemberId(int32_t company, int32_t platoon, int32_t team, int32_t member) = 0;
    virtual bool IsMemberAvailable(int32_t company, int32_t platoon, int32_t team, int32_t member) = 0;
    // The name of the fire team's record; false when there is no record.
    virtual bool GetTeamName(int32_t company, int32_t platoon, int32_t team, HvString& name) = 0;
    // The player masks (kind 1) of a company and of a platoon.
    virtual uint64_t GetCompanyPlayerMask(int32_t company) = 0;
    virtual uint64_t GetPlatoonPlayerMask(int32_t company, int32_t platoon) = 0;
    virtual void RemovePlayerFromPlatoon(int32_t company, int32_t platoon, int8_t player) = 0;
    // Team shortcut 1 to 3: false when it is not set.
    virtual bool GetTeamShortcut(int32_t shortcut, int32_t& company, int32_t& platoon, int32_t& team) = 0;
    virtual bool CanRespawn(ISimHuman* human) = 0;
    virtual bool IsPlayerExcluded(int8_t player) = 0;

    // ---- The AI console's marks (1 "mark", 2 "mark2"): false without one.
    virtual bool GetMark(int32_t which, HvVector3& point) = 0;
    // ---- The effects manager's request at a point with a direction and the
    // eleven fixed values, in the request's order.
    virtual void RequestEffect(const HvVector3& position, const HvVector3& direction, const float (&values)[11]) = 0;
    // ---- The sound manager: a wave file at a volume.
    virtual void PlayWave(const char* fileName, float volume) = 0;

    static ISimSessionRules* Installed() { return installed_; }
    static void Install(ISimSessionRules* rules) { installed_ = rules; }

private:
    static inline ISimSessionRules* installed_ = nullptr;
};
