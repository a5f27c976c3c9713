// The room window of hybrid executables (catalogue type 3): ordinary game
// programs the lobby starts itself. The session's master builds the client
// and server command lines from the game's XML file ("Core\Xml\<key>.xml" in
// the user's profile) through the configuration component, sends the client
// line to the members in the launch record and keeps the server line; at the
// start the master launches at once and every member counts down 5 to 1 on
// screen, then launches with the master's line. An exit watch on the started
// game brings the lobby back the moment the game ends.
#pragma once

#include <memory>
#include <string>

#include "Cenrick/ICoGameConfig.h"
#include "Mirrendel/DialogRoom.h"
#include "Mirrendel/HybridLaunch.h"
#include "process/ChildProcess.h"

// The started game has ended (posted by the exit watch).
inline constexpr UINT WM_APP_GAME_PROCESS_ENDED = WM_APP + 0x2C;

class CDialogRoomHybridExe : public CDialogRoom {
public:
    using CDialogRoom::CDialogRoom;
    ~CDialogRoomHybridExe() override;

    void CloseGameView() override;
    void OnGameEnd() override;

    // What tests read.
    int Countdown() const { return m_countdown; }
    const mirrendel::LaunchRecord& Record() const { return m_record; }
    const std::vector<uint8_t>& GroupDataSent() const { return m_groupData; }
    const process::StartOptions& LastStart() const { return m_lastStart; }
    bool GameRunning() const { return m_child != nullptr; }
    pid_t GamePid() const { return m_child ? m_child->Pid() : -1; }
    // The countdown's font, made once for the process.
    static HFONT CountdownFont();

protected:
    void TqNetGroupData(CMessage* session, CMessage* lobby) override;
    void LaunchGame(mirrendel::CGroupEntry* record, const std::string& address, int port,
                    const std::string& alternate) override;
    bool PrepareGame(mirrendel::CGroupEntry* record) override;
    int GetRoomType() override { return 1; }
    void OnTimer(UINT_PTR id) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    // The configuration component, turned to the file (tests record it).
    virtual ICoGameConfig* MakeGameConfig();

private:
    // The game of the room, or its separate product chosen in the combo.
    const GameInfo& LaunchGameInfo() const;
    void SaveExtended(const std::string& game, const char* key, const std::string& value);
    // The game's XML file opened in the component; null after the box.
    ICoGameConfig* OpenGameConfig(const std::string& game, bool boxes);
    void Launch(int32_t groupId);
    bool StartProcess(int32_t groupId);
    void DrawCountdown(int value);
    void StopTimers();
    void FreeWatch();

    int m_countdown = 5;
    // When the member's launch is due on the window clock.
    DWORD m_launchDue = 0;
    std::vector<uint8_t> m_groupData;
    // None yet (-1): a member without the master's record starts the bare program.
    mirrendel::LaunchRecord m_record{-1, {}};
    // The master's record came and was refused: a member's start runs nothing.
    bool m_lineRefused = false;
    // The environment entry that carries the password, from the game's XML.
    std::string m_passwordVariable;
    std::unique_ptr<process::ChildProcess> m_child;
    process::StartOptions m_lastStart;
};
