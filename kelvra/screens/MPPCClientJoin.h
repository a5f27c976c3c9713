// MPPCClientJoin (type 59, the screen "CLIENT_JOIN"): the state of the
// server this peer belongs to, refreshed every 2 s of real time: message of
// the day, mission, game type, time played and left, status, the server's
// row ("SERVERS0" ... "MOD0") and the players with and without a place
// ("ASLIST", "UNLIST"). On a client it is the waiting room (BACK leaves for
// "MULTI_SETUP"); on a peer started into it (flag 0x20) the dedicated
// server's own status screen (BACK quits, the first showing runs the
// dedicated start once). "EDITSERVER" asks for the server access (299).
//
// Decisions:
// - The status and times are the settings' playPhase, hostTime and
//   gameTimeLimit, bounded as the browser bounds a host's (MultiText.h).
// - "MULTI_SERVER_SETUP" is another screen's; while the layout lacks it the
//   access granted opens nothing.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "screens/HvScreen.h"

class HvPager;
class OrlGameInfo;

class MPPCClientJoin : public HvScreen {
public:
    static constexpr float kRefreshSeconds = 2.0f;

    ~MPPCClientJoin() override;
    int32_t Initialize() override;
    void Activate() override;
    void Render() override;
    void SetVisible(bool visible) override;
    void HandleGameMessage(HvGameMessage* message) override;
    void Back() override;

    void Refresh();
    void ShowServerInfo();
    // The time played shown for a status, restarting from 0 when the status
    // goes from 4 (playing) to 3; previous and base carry the state.
    static int32_t ShownPlayed(int64_t status, double played, int32_t& previous, int32_t& base);
    // The time left: only while playing (status 4) and below the limit.
    static std::string TimeLeft(int64_t status, double limit, int32_t played);

    // The settings and players shown (the state and network managers'; a
    // test's own).
    virtual const OrlGameInfo* Settings() const;
    struct Player {
        int32_t id = -1;
        std::string name;
        bool assigned = false;
    };
    virtual void GatherPlayers(std::vector<Player>& out) const;

    float refreshTimer = 0;
    int32_t timeBase = 0, previousStatus = 0;
    static void ResetFirstShowing();

private:
    void OnAccess(HvGameMessage* message);
    HvContainer* info_ = nullptr;
    HvPager* assigned_ = nullptr;
    HvPager* unassigned_ = nullptr;
    bool registered_ = false;
};
