// What the game starters' room tests share: a room window of one starter on
// a lobby window of its own, requests caught by the request sink, boxes kept,
// and a session 20 ("Night Raid", 8 players) in the root group 10 of the
// game joined by "erin", as master or member.
#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "LobbyTestSupport.h"
#include "Mirrendel/DialogRoom.h"
#include "Ossary/Messages.h"
#include "testsupport/WindowDriver.h"

namespace startertest {

// The starter's room window with the user's side kept for the test.
template <class Room>
class BoxedRoom : public Room {
public:
    using Room::Room;
    std::vector<std::string> boxes;

protected:
    bool IsGameInstalled(const std::string&, const GameInfo&, bool) override { return true; }
    int ShowBox(const std::string& text, UINT) override
    {
        boxes.push_back(text);
        return IDOK;
    }
};

template <class Room>
class StarterRoomTest : public ::testing::Test {
protected:
    explicit StarterRoomTest(const char* gameKey) : key_(gameKey) {}

    // Before the room is made (the test's own catalogue values and files).
    virtual void Prepare() {}
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(lobbytest::StartForUser("erin", &app_, &extended_));
        ASSERT_NO_FATAL_FAILURE(Prepare());
        lobbyWindow_ = CreateWindowExA(0, "Static", "", WS_POPUP | WS_VISIBLE, 0, 0, 640, 480, nullptr, nullptr,
                                       nullptr, nullptr);
        lobby_.Attach(lobbyWindow_);
        room_ = std::make_unique<Room>(&lobby_);
        room_->SetRoomTypeKeys(key_);
        room_->SetRequestSink([this](const CMessage& m) { sent_.emplace_back(const_cast<CMessage&>(m).CreateCopy()); });
        ASSERT_TRUE(room_->Create(IDD_ROOM, &lobby_));
        driver_.Pump();
    }
    void TearDown() override
    {
        if (room_ && room_->GetSafeHwnd()) room_->DestroyWindow();
        room_.reset();
        DestroyWindow(lobbyWindow_);
        if (app_) app_->Release();
        if (extended_) extended_->Release();
        CoUninitialize();
    }
    void In(CMessage* m) { room_->OnObserverUpdate(m->GetMessageType(), m); }
    template <class T>
    std::vector<T*> Sent()
    {
        return lobbytest::SentOf<T>(sent_);
    }
    void NewSession(int players, int config = 0)
    {
        In(new CMessageTqNetInSessionNewSession("Night Raid", 20, 8, 0, players, 0, "", config, "", key_.c_str(), 10,
                                                "", "", "10.0.0.5", ""));
    }
    void JoinSession(bool master, int config = 0)
    {
        room_->Connect(1);
        In(new CMessageTqNetInSessionNewBasicGroup("Games", 10, 0, 500, 0, 0, 0, "", 0, "", key_.c_str(), ""));
        room_->JoinGroup(10);
        In(new CMessageTqNetInSessionJoinSession(1, 0, 10));
        NewSession(1, config);
        room_->JoinGroup(20);
        In(new CMessageTqNetInSessionJoinSession(1, 0, 20));
        ASSERT_EQ(room_->CurrentSessionId(), 20);
        // The service's own join notice marks the user a member.
        room_->Groups().Lookup(20)->SetJoined(true);
        room_->Groups().Lookup(20)->SetMaster(master);
        room_->Groups().Lookup(20)->SetPassword("s3cret");
        sent_.clear();
        room_->boxes.clear();
    }
    // A session update: the master prepares the game at each.
    void Update() { NewSession(2); }
    void GroupData(const std::vector<uint8_t>& bytes)
    {
        CByteArray a;
        for (uint8_t b : bytes) a.Add(b);
        In(new CMessageTqNetInSessionGroupData(20, a));
    }
    // Serves the window until done (the game's end comes from other threads).
    template <class F>
    bool PumpUntil(F done, int ms = 5000)
    {
        for (int i = 0; i < ms && !done(); ++i) {
            driver_.Pump();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return done();
    }
    bool WaitLobbyBack() { return PumpUntil([&] { return !room_->GameLaunched(); }); }

    std::string key_;
    testsupport::WindowDriver driver_;
    ICoAppInfo* app_ = nullptr;
    ICoExtendedConfig* extended_ = nullptr;
    HWND lobbyWindow_ = nullptr;
    VoControl lobby_;
    std::unique_ptr<Room> room_;
    std::vector<std::unique_ptr<CMessage>> sent_;
};

} // namespace startertest
