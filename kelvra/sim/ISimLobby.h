// ISimLobby: what the multiplayer organisation builders ask of the layers
// above the simulation: the game settings, the lobby's player records (kept by
// the network manager), the rules manager's platoon leaders and mission
// choice, and the state manager's organisation folder and multiplayer test.
// The multiplayer layer installs an implementation (Install); with none
// installed no organisation file is built and the insertion orders stay the
// identity.
#pragma once

#include <cstdint>

#include "foundation/HvFileName.h"
#include "foundation/HvString.h"

class ISimLobby {
public:
    virtual ~ISimLobby() = default;

    // The game settings the builders read.
    struct Settings {
        int32_t lobbyConfig = 4;                 // 2 cooperative, 3 company per player, 4 teams
        int32_t platoonTeams[4] = {5, 5, 5, 5};  // colour of platoons 1 to 4: 1 red .. 4 gold, 5 unused
        HvString kitRestrictionName;
        uint8_t randomInsertion = 0;
        uint8_t fillWithActors = 0;
        uint8_t reassignPlayers = 0;
        HvString coopCompanyText;                // names the cooperative company
    };
    // One lobby player's record, as far as the builders use it.
    struct Player {
        int8_t playerNumber = -1;
        HvString playerName;
        int32_t platoon = 0, team = 0, member = 0;
        uint8_t assigned = 0;
        uint8_t observer = 0;
        HvFileName kitFile;
        HvFileName actorFile;
    };

    virtual Settings GetSettings() = 0;
    virtual int32_t GetMaxPlayerIndex() = 0;
    virtual bool IsPlayerSlotUsed(int32_t index) = 0;
    // False when the index has no player record.
    virtual bool GetPlayer(int32_t index, Player& out) = 0;
    virtual void SetAssigned(int32_t index, bool assigned) = 0;
    // The rules manager's local player index.
    virtual int32_t GetLocalPlayer() = 0;
    // The player index of platoon k's leader (k 1 to 4), -1 for none.
    virtual int32_t GetPlatoonLeader(int32_t platoon) = 0;
    virtual bool IsMissionSelected() = 0;
    virtual bool IsMultiplayerGame() = 0;
    // The state manager's organisation folder, without a trailing separator.
    virtual HvString GetOrganisationFolder() = 0;

    static ISimLobby* Installed() { return installed_; }
    static void Install(ISimLobby* lobby) { installed_ = lobby; }

private:
    static inline ISimLobby* installed_ = nullptr;
};
