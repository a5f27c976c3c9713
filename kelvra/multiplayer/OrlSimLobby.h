// OrlSimLobby: the lobby as the simulation's organisation builders see it
// (ISimLobby), read from the multiplayer managers: the game settings from the
// state manager's game information, the player records the network manager
// keeps per user slot, the rules manager's local player, platoon leaders and
// mission choice, and the state manager's temporary folder as the
// organisation folder. The rules manager installs the one instance while it
// exists (OrlRulesMgr's constructor and destructor).
//
// Settings the game information keeps under other names (decided here):
// - the colour of platoon k (1 to 4) is the record's platoon company k (entry
//   0 is unused there);
// - random insertion is the "random zones" setting, filling teams with
//   computer-controlled actors the "AI backup" setting, and clearing every
//   player's position before the automatic assignment the "random teams"
//   setting;
// - the cooperative company is named after the game (the record's game name).
// A player slot index is a user index of the network manager; a slot is used
// while its user is active.
#pragma once

#include "sim/ISimLobby.h"

class OrlPlayerInfo;

class OrlSimLobby : public ISimLobby {
public:
    static OrlSimLobby& Instance();
    // Installs the instance, or takes it out when it is the installed one.
    static void Install();
    static void Uninstall();

    Settings GetSettings() override;
    int32_t GetMaxPlayerIndex() override;
    bool IsPlayerSlotUsed(int32_t index) override;
    bool GetPlayer(int32_t index, Player& out) override;
    void SetAssigned(int32_t index, bool assigned) override;
    int32_t GetLocalPlayer() override;
    int32_t GetPlatoonLeader(int32_t platoon) override;
    bool IsMissionSelected() override;
    bool IsMultiplayerGame() override;
    HvString GetOrganisationFolder() override;

private:
    static OrlPlayerInfo* Record(int32_t index);
};
