// GameSessionRules: the game's answers to what the simulation's mission start,
// soldier switching, departed-player handling and console commands ask of the
// managers above it (ISimSessionRules), each from the manager that owns it.
// The game manager installs the one instance with its game managers and takes
// it back when it destroys them.
//
// Answered:
// - state manager: a network game is a multiplayer one (the second level 2 or
//   3); the observer flag is the local player's record's, and entering
//   observer mode sets it and posts 64 to the local player; the game settings
//   come from the game information (the four team entries are its platoon
//   companies 1 to 4, 5 meaning none);
// - network manager: a dedicated server runs as the server with the game
//   information's dedicated setting; a player is known when the network
//   manager holds a record for it, whose observer flag it answers;
// - rules manager: the organisation of companies, platoons, fire teams and
//   members, the members' available flag (1), the company and platoon player
//   masks (key 1), the team shortcuts (1 Alpha, 2 Bravo, 3 Charlie), respawn,
//   the unlimited-ammunition flag (set by 445) and the excluded-player test
//   (the players it counts as down, its first mask);
// - AI console: the marks of "mark" and "mark2".
// - insertion: the game type is the rules manager's selected one; the lobby
//   configuration it reports is that game type's record, whose insertion
//   setting is the insertion mode; the single-player state is the current
//   state's mode 1; a player's team slot is the team (1 to 4) the game
//   settings give the lobby company of his record, 0 for none.
// - the subject and observee are the objects the state manager records
//   (-1 when none).
// - effects manager: an effect request is a particle effect.
// - sound manager: a wave file plays as a sound not placed in the world.
#pragma once

#include "sim/ISimSessionRules.h"

class GameSessionRules : public ISimSessionRules {
public:
    static GameSessionRules& Instance();
    static void Install();
    static void Uninstall();

    bool IsNetworkGame() override;
    bool IsObserver() override;
    void EnterObserverMode() override;
    int32_t GetSubjectObjectId() override;
    int32_t GetObserveeObjectId() override;
    int32_t GetLobbyConfiguration() override;
    int32_t GetTeamEntry(int32_t index) override;
    bool IsAutoStart() override;
    float GetSetupTime() override;
    bool IsUnlimitedAmmo() override;
    bool HasGameType() override;
    int32_t GetGameTypeIndex() override;
    int32_t GetInitialObservee() override;
    bool GetLobbyInsertionMode(int32_t& mode) override;
    bool IsSinglePlayerState() override;
    int32_t GetPlayerTeamSlot(int8_t player) override;

    bool IsDedicatedServer() override;
    bool FindPlayer(int8_t player, bool& observer) override;

    int32_t GetCompanyCount() override;
    int32_t GetPlatoonCount(int32_t company) override;
    int32_t GetTeamCount(int32_t company, int32_t platoon) override;
    int32_t GetMemberCount(int32_t company, int32_t platoon, int32_t team) override;
    int32_t GetMemberId(int32_t company, int32_t platoon, int32_t team, int32_t member) override;
    bool IsMemberAvailable(int32_t company, int32_t platoon, int32_t team, int32_t member) override;
    bool GetTeamName(int32_t company, int32_t platoon, int32_t team, HvString& name) override;
    uint64_t GetCompanyPlayerMask(int32_t company) override;
    uint64_t GetPlatoonPlayerMask(int32_t company, int32_t platoon) override;
    void RemovePlayerFromPlatoon(int32_t company, int32_t platoon, int8_t player) override;
    bool GetTeamShortcut(int32_t shortcut, int32_t& company, int32_t& platoon, int32_t& team) override;
    bool CanRespawn(ISimHuman* human) override;
    bool IsPlayerExcluded(int8_t player) override;

    bool GetMark(int32_t which, HvVector3& point) override;
    // The effects manager's particle effect (nothing before it exists, or for
    // an index outside the 59 effects).
    void RequestEffect(const HvVector3& position, const HvVector3& direction, const float (&values)[11]) override;
    // Nothing before the sound manager exists.
    void PlayWave(const char* fileName, float volume) override;
};
