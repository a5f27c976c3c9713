// The room window of publisher-SDK games (catalogue type 1). Beside the
// base's browsing it shows the session's option pages (read-only for the
// members, kept in step with the session's configuration text), starts the
// game through the game link with the session's host or join information,
// and follows the game to its end through the link.
//
// The game key of a session names a registry key and a file: only
// [A-Za-z0-9_]+ is taken. Publishing the master's pages runs on a timer of
// its own: the base's timer 5 re-sorts the list.
#pragma once

#include <memory>
#include <mutex>
#include <string>

#include "Mirrendel/DialogRoom.h"
#include "Mirrendel/DialogRoomInfo.h"
#include "Mirrendel/GameLink.h"

class CDialogRoomSdk : public CDialogRoom {
public:
    explicit CDialogRoomSdk(CWnd* parent = nullptr) : CDialogRoom(parent) {}
    ~CDialogRoomSdk() override;

    LRESULT OnObserverUpdate(int type, CMessage* message) override;
    void ReadProfileSettings() override;
    void RequestGameStart() override;
    void OnGameEnd() override;
    void CloseGameView() override;

    // What tests read.
    mirrendel::CGameLink& Link() { return m_link; }
    CDialogRoomInfo* Pages() { return m_pages.get(); }
    bool LinkLaunched() const { return m_linkLaunched; }
    bool LaunchPending() const { return m_pending.kind != PendingKind::None; }
    const std::string& ConfigText() const { return m_configText; }
    int RoomType() const { return m_roomType; }
    // The option file of a session's game, empty when it has none.
    std::string OptionFileFor(const mirrendel::CGroupEntry& session) const;
    std::string TipFor(const mirrendel::CGroupEntry& session);
    static constexpr UINT_PTR kPublishTimer = 15, kWatchTimer = 6, kRegistrationTimer = 16;
    static constexpr size_t kMaxGameState = 1024;

protected:
    BOOL OnInitDialog() override;
    void OnDestroy() override;
    void OnTimer(UINT_PTR id) override;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    void TqNetGroupData(CMessage*, CMessage*) override {}
    void LaunchGame(mirrendel::CGroupEntry* record, const std::string& address, int port,
                    const std::string& alternate) override;
    bool PrepareGame(mirrendel::CGroupEntry*) override { return true; }
    int GetRoomType() override { return m_roomType; }
    void TqNetGroupInfo(CMessage* session, CMessage* lobby, CMessage* room) override;
    void TqNetCreateGroupResult(CMessage* session, CMessage* lobby) override;
    void TqNetMasterChanged(CMessage* session, CMessage* lobby) override;
    void TqNetBeginClientHostGame(CMessage* message) override;
    void ShowPanelFor(mirrendel::CGroupEntry* record) override;
    void EnterGroup(int32_t groupId) override;

private:
    enum class PendingKind { None, Host, Join };
    struct PendingLaunch {
        PendingKind kind = PendingKind::None;
        int32_t groupId = 0;
        std::string address, alternate, game, session;
        int port = 0;
    };

    std::string LinkVersion() const;
    void ReadRoomType();
    std::string GameDirectory(const mirrendel::CGroupEntry& session) const;
    std::string ExtraArguments(const std::string& sessionGame) const;
    bool StartLink();
    // The launch asked for; Pending continues on the registration timer.
    mirrendel::CGameLink::Launch Launch(const std::string& sessionGame);
    bool LaunchAndHost(int32_t groupId, const std::string& address, int port, const std::string& alternate);
    bool Host(const PendingLaunch& p);
    bool Join(const PendingLaunch& p);
    void LaunchFailed(bool closePopup);
    void Publish();
    void DetachPages();
    void SessionUpdateInfo(CMessage* message);
    void SessionSetInfoResult(CMessage* message);

    mirrendel::CGameLink m_link;
    bool m_linkLaunched = false;
    int m_roomType = 5;
    std::recursive_mutex m_pagesLock;
    std::unique_ptr<CDialogRoomInfo> m_pages;
    CDialogRoomInfo m_tipPages;
    std::string m_configText;
    PendingLaunch m_pending;
    // The status text's rectangle before the pages took its lower part.
    RECT m_statusRect{};
};
