// MPPCMain (type 57, the screen "MULTI_SETUP"): the multiplayer main screen.
// A table of 12 server rows over one of the host-list manager's two lists:
// the LAN list (its broadcast search; NEXT and PREV move the window one
// answering host at a time) or the address list (up to 12 typed addresses,
// kept in the options' 12 remembered addresses). From it the player joins a
// server (with the join password), creates a game (the lobby
// "MULTI_PREGAME"), inspects a server ("SERVERDIALOG") or hands over to the
// game-service client ("OBRA", TessaryLaunch.h). A connection runs from
// StartConnect (state request 37, "DIALOG_CONNECT") to a connection result
// (polled every 2 s: ConnectFailed shows the reason, code 4 asks for the
// password) or 180 s on the game clock (the time-out, once).
//
// Host records come from LAN peers: every text is cut to its cell and every
// number bounded (MultiText.h); the join password is never logged.
//
// Decisions:
// - The record's fields: server name mGameName (cut to kNameCut), ping
//   mPingTime, game-type code lobbyConfig, status playPhase, players
//   mNumPlayers / mMaxPlayers (each at most 999), time played hostTime, time
//   limit gameTimeLimit, a player's team playerValues (5 none).
// - Message 102 while no connection is wanted (the screen hidden, or the
//   game started as a client, whose "CONNECTING" dialog owns it) is ignored.
// - The address field's hint "000.000.000.000:0000" is emptied when the
//   field takes the typing, so what the player types is the whole address.
// - The remembered addresses follow the manager's slot numbers: an added
//   host takes slot n, a removed one closes the gap, as the manager's own
//   list does, and the 12 are written back in that order.
#pragma once

#include <cstdint>
#include <string>

#include "foundation/HvWString.h"
#include "screens/HvScreen.h"

class HvGameInfo;
class HvPager;
class OrlGameInfo;

class MPPCMain : public HvScreen {
public:
    static constexpr int32_t kRows = 12;
    static constexpr uint16_t kMsgHostSelected = 102;
    static constexpr uint16_t kMsgTyped = 187;
    static constexpr uint16_t kMsgEntry = 184;
    static constexpr const char* kAddressHint = "000.000.000.000:0000";
    static constexpr uint16_t kMsgStateRequest = 37;
    static constexpr float kRefreshSeconds = 2.0f;
    static constexpr float kPollSeconds = 2.0f;
    static constexpr float kConnectTimeout = 180.0f;
    static constexpr float kLanSearchSeconds = 15.0f;
    static constexpr uint32_t kNameCut = 31;
    static constexpr int32_t kPasswordLength = 16;
    static constexpr int32_t kAddressLength = 24;

    MPPCMain();
    ~MPPCMain() override;

    int32_t Initialize() override;
    void Activate() override;
    void Render() override;
    void SetVisible(bool visible) override;
    void HandleGameMessage(HvGameMessage* message) override;
    void Back() override;

    void RefreshList();
    void RefreshLanList();
    void RefreshAddressList();
    void FillRow(int32_t row, int32_t host);
    void ClearRows(int32_t first, int32_t end, bool enabled);
    void SelectRow(HvComponent* cell);
    void ShowServerInfo(bool show);
    void ApplyListMode();
    void Refresh();
    void Join();
    void StartConnect();
    void CancelConnect();
    void ConnectFailed();
    void CreateGame();
    // The frame's timers, from Render (tests call it with the clock set).
    void RunTimers(float frameSeconds, float now);

    // A column's cell of a row (null outside the table or the layout).
    HvComponent* Cell(const char* column, int32_t row) const;

    bool lanMode = true;
    bool rowClicks = true;
    int32_t selectedHost = -1;
    int32_t firstVisible = 0;
    int32_t answering = 0;
    int32_t rememberedSelection = -1;
    bool clientInstalled = false;
    bool connecting = false;
    float connectStart = 0, lastPoll = 0, refreshTimer = 0, lastLanSearch = 0;
    int32_t pending = 0;
    HvWString typedAddress;

private:
    void OnHostSelected(HvGameMessage* message);
    const OrlGameInfo* Record(int32_t host) const;
    int32_t LanHostAt(int32_t position) const;
    void Enable(const char* name, bool on);
    void Show(const char* name, bool on);
    void OpenDialog(const char* dialog, uint32_t textId);
    void CloseDialog(const char* dialog);
    void UpdateJoinButton();
    void SaveAddresses();
    void FillPlayerLists(const OrlGameInfo& info);

    HvComponent* box_ = nullptr;
    HvComponent* address_ = nullptr;
    HvComponent* password_ = nullptr;
    HvComponent* panel_ = nullptr;
    HvPager* assigned_ = nullptr;
    HvPager* unassigned_ = nullptr;
    bool registered_ = false;
};
