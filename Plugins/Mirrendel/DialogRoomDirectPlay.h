// The room window of DirectPlay games (catalogue type 0): the session's
// master prepares a DirectPlay connection record and sends it as the
// session's group data, the members store it; at the start every member runs
// the registered application through the DirectPlay lobby, the master
// creating the DirectPlay session and the others joining it. A lobby thread
// reads the lobby's system messages to learn when the game has connected or
// ended.
#pragma once

#include <atomic>
#include <memory>
#include <string>

#include "Mirrendel/DialogRoom.h"
#include "Mirrendel/DirectPlayLauncher.h"
#include "sync/OwnThread.h"

// From the lobby thread: the game has ended (or could not connect).
inline constexpr UINT WM_APP_DPLAY_GAME_ENDED = WM_APP + 0x6F;
// From the lobby thread: the game has connected.
inline constexpr UINT WM_APP_DPLAY_CONNECTED = WM_APP + 0x6E;

class CDialogRoomDirectPlay : public CDialogRoom {
public:
    explicit CDialogRoomDirectPlay(CWnd* parent = nullptr);
    ~CDialogRoomDirectPlay() override;

    void CloseGameView() override;
    void OnGameEnd() override;

    // What tests read.
    bool HasSessionRecord() const { return m_session != nullptr; }
    const std::vector<uint8_t>* SessionBytes() const { return m_session ? &m_session->bytes : nullptr; }
    bool LobbyThreadRunning() const { return m_lobbyThread.Joinable() && !m_threadDone; }
    mirrendel::DirectPlayLauncher& Launcher() { return m_launcher; }

protected:
    void TqNetGroupData(CMessage* session, CMessage* lobby) override;
    void LaunchGame(mirrendel::CGroupEntry* record, const std::string& address, int port,
                    const std::string& alternate) override;
    bool PrepareGame(mirrendel::CGroupEntry* record) override;
    int GetRoomType() override { return 1; }
    void OnTimer(UINT_PTR id) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    struct SessionRecord {
        std::vector<uint8_t> bytes;
        GUID application = {};
        std::string sessionName, password, realAddress;
    };
    std::unique_ptr<SessionRecord> NewSessionRecord(const mirrendel::CGroupEntry& entry) const;
    // The run: the launcher started with the record and the lobby thread.
    bool Run(int32_t groupId);
    void AfterRun(bool ok, int32_t groupId);
    void StopLobbyThread();
    void LobbyThread(HWND window, HANDLE receiveEvent, DWORD appId, int32_t groupId);

    std::unique_ptr<SessionRecord> m_session;
    mirrendel::DirectPlayLauncher m_launcher;
    HANDLE m_receiveEvent = nullptr;
    std::atomic<bool> m_stop{false}, m_threadDone{true};
    OwnThread m_lobbyThread;
    int32_t m_joinGroup = 0;
};
