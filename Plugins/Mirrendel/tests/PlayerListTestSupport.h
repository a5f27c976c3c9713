// What the player list's tests share: the window on a test parent with its
// requests caught, the journal lines caught from the debugger channel, and
// the service's messages built with the fields that matter.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "LobbyTestSupport.h"
#include "RecordingPings.h"
#include "Mirrendel/DialogLobby.h"
#include "Mirrendel/DialogPlayerList.h"
#include "Mirrendel/LobbyConfig.h"
#include "Ossary/Messages.h"
#include "core/DebugOutput.h"
#include "testsupport/WindowDriver.h"

namespace playerlisttest {

// The lines live in a function static because the debug sink is a plain function without captures
// and can't reach the fixture. They outlast a test, so SetUp has to clear them.
inline std::vector<std::string>& JournalLines()
{
    static std::vector<std::string> lines;
    return lines;
}

// The service's messages, by what they say.
inline CMessage* LobbyJoined(long id, int result = 38) { return new CMessageTqNetInJoinLobbyResult(static_cast<BYTE>(result), 0, "", id, 3); }
inline CMessage* RoomJoined(long id, int result = 38) { return new CMessageTqNetInJoinRoomResult(static_cast<BYTE>(result), 0, "", id, 3); }
// The defaults give a member with a main address and no alternate. A test passes "" for the main
// address to get one who can't be pinged, and an alternate as well to have that used instead.
inline CMessage* MemberJoined(const char* name, long group, const char* address = "10.0.0.7", const char* alternate = "")
{
    return new CMessageTqNetInMemberJoined(name, 0, group, 3, address, alternate, 0);
}
inline CMessage* MemberLeft(const char* name, long group) { return new CMessageTqNetInMemberLeave(name, group, 3); }
inline CMessage* NewRoom(long id, const char* name, long parent, const char* master, int config = 0,
                         const char* address = "10.0.5.1")
{
    return new CMessageTqNetInNewRoom(16, name, id, 3, parent, config, 1, master, "", "KELVRA", "", "", "", 8, 1, 0, 0,
                                      address, "", 0);
}
inline CMessage* RoomInfo(long id, long parent, const char* master, int players)
{
    return new CMessageTqNetInRoomInfo(16, "R", id, 3, parent, 0, 1, master, "", "KELVRA", "", "", "", 8,
                                       static_cast<UINT>(players), 0, 0, "10.0.5.1", "", 0);
}
// The ping is cut to 16 bits without a sign, so a negative value wouldn't arrive as one: -1 would
// become 65535.
inline CMessage* ServicePing(const char* name, long group, int ping)
{
    return new CMessageTqNetInUpdatePlayerPing(group, 3, name, static_cast<WORD>(ping));
}
inline CMessage* StateChanged(long group, int flags) { return new CMessageTqNetInGroupConfigUpdate(group, 3, flags); }

// The fixture runs a real list window against caught surroundings: pings go to the recording
// component, requests to sent_, chat messages to Chat() and journal text to JournalLines(). Tests
// set profile values first, then call Open, then feed messages through In.
class PlayerListFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Get registers the recording class on first use, which must come before the list makes
        // its ping objects.
        pings_ = &lobbytest::RecordingPings::Get();
        ASSERT_NO_FATAL_FAILURE(lobbytest::StartForUser("nadia", &app_, &config_));
        userFile_ = mirrendel::AppText(app_, &ICoAppInfo::GetCurrentUserConfigFile);
        // The static makes the registration happen once per process; a second one under the same
        // class name would fail and stop every later test.
        static const bool registered = [] {
            WNDCLASSEXA wc{};
            wc.lpfnWndProc = [](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
                if (m == WM_APP_CHAT_BLOCK || m == WM_APP_CHAT_ALLOW)
                    Chat().push_back({m, *reinterpret_cast<const std::string*>(w)});
                return DefWindowProcA(h, m, w, l);
            };
            wc.lpszClassName = "PlayerListParent";
            return RegisterClassExA(&wc) != 0;
        }();
        ASSERT_TRUE(registered);
        Chat().clear();
        JournalLines().clear();
        // The sink replaces the old one and passes nothing on. It drops one trailing line break
        // and keeps only lines that begin with the list's class name.
        oldSink_ = core::SetDebugOutputSink(
            [](const char* text, void*) {
                std::string line(text);
                if (!line.empty() && line.back() == '\n') line.pop_back();
                if (line.rfind("CDialogPlayerList", 0) == 0) JournalLines().push_back(line);
            },
            nullptr);
        // The profile as a new user has it; a test sets its own before Open.
        for (const char* key : {"PLHeaderWidthPing", "PLHeaderWidthName", "PLHeaderWidthGame", "PLColumnSorted"})
            Profile(key, 0);
        Profile("PLColumnSortOrderAscending", 1);
        parent_ = CreateWindowExA(0, "PlayerListParent", "", WS_POPUP | WS_VISIBLE, 0, 0, 220, 300, nullptr, nullptr,
                                  nullptr, nullptr);
        host_.Attach(parent_);
    }
    void TearDown() override
    {
        // The list's window goes first, while its parent, the journal sink and the configuration
        // still exist, as closing it writes the profile. The COM objects are released before
        // CoUninitialize.
        if (list_ && list_->GetSafeHwnd()) list_->DestroyWindow();
        list_.reset();
        DestroyWindow(parent_);
        core::SetDebugOutputSink(oldSink_, nullptr);
        if (config_) config_->Release();
        if (app_) app_->Release();
        CoUninitialize();
    }
    void Profile(const char* key, LONG value) { mirrendel::WriteConfigLong(config_, userFile_, "Profile", key, value); }
    // A failed read gives -1, which none of the tests stores, so a missing key can't pass for a
    // saved 0.
    LONG Stored(const char* key)
    {
        LONG v = -1;
        return SUCCEEDED(mirrendel::ReadConfigLong(config_, userFile_, "Profile", key, v)) ? v : -1;
    }
    void Open(bool digits = true, int flags = 2)
    {
        // New ping objects are numbered from the current count, and the list is expected to make
        // the periodic one first and the refresh one second: with 4 existing, they are 4 and 5.
        first_ = pings_->Count();
        list_ = std::make_unique<CDialogPlayerList>(&host_);
        // The sink only gets a reference to the request, so a copy is kept for checking later.
        list_->SetRequestSink([this](const CMessage& m) { sent_.emplace_back(const_cast<CMessage&>(m).CreateCopy()); });
        list_->SetChatPanel(parent_);
        ASSERT_TRUE(list_->Create(IDD_LOBBY_PLAYERS, &host_));
        MoveWindow(list_->GetSafeHwnd(), 0, 0, 220, 300, TRUE);
        ShowWindow(list_->GetSafeHwnd(), SW_SHOW);
        periodic_ = first_;
        refresh_ = first_ + 1;
        list_->SetConnectionFlags(flags);
        list_->SetDigitPing(digits);
        driver_.Pump();
        // Calls made while opening are discarded, so a test's first TakeLog holds only what its
        // own messages caused.
        pings_->TakeLog(periodic_);
        pings_->TakeLog(refresh_);
    }
    void In(CMessage* m) { list_->OnObserverUpdate(m->GetMessageType(), m); }
    // Lobby 5 joined.
    void InLobby()
    {
        In(LobbyJoined(5));
        driver_.Pump();
    }
    std::string Cell(const std::string& name, int column) { return list_->RowText(list_->RowOf(name), column); }
    template <class T>
    std::vector<T*> Sent()
    {
        return lobbytest::SentOf<T>(sent_);
    }
    // Static for the same reason as the journal: the window procedure of the parent has no
    // captures.
    static std::vector<std::pair<UINT, std::string>>& Chat()
    {
        static std::vector<std::pair<UINT, std::string>> seen;
        return seen;
    }
    std::vector<std::string> Names()
    {
        std::vector<std::string> out;
        for (int i = 0; i < list_->List().GetItemCount(); ++i) out.push_back(list_->RowText(i, 1));
        return out;
    }

    testsupport::WindowDriver driver_;
    lobbytest::RecordingPings* pings_ = nullptr;
    ICoAppInfo* app_ = nullptr;
    ICoExtendedConfig* config_ = nullptr;
    std::string userFile_;
    HWND parent_ = nullptr;
    VoControl host_;
    std::unique_ptr<CDialogPlayerList> list_;
    std::vector<std::unique_ptr<CMessage>> sent_;
    int first_ = 0, periodic_ = 0, refresh_ = 0;
    core::DebugOutputSink oldSink_ = nullptr;
};

} // namespace playerlisttest
