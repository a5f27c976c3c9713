// The room window on the service's messages: every request is caught by the
// request sink, every answer comes in as the facade would post it, and the
// user's side (boxes, the password, the create dialog) is a test stand-in.
#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "LobbyTestSupport.h"
#include "Limner/Limner.h"
#include "Limner/VoMenu.h"
#include "Mirrendel/DialogLobby.h"
#include "Brasswick/SafeFormat.h"
#include "Mirrendel/DialogRoom.h"
#include "Mirrendel/LobbyConfig.h"
#include "Mirrendel/MirrendelModule.h"
#include "Ossary/Messages.h"
#include "Ossary/MessageTypes.h"
#include "testsupport/WindowDriver.h"
#include "ui/CommonControls.h"
#include "core/PathMapper.h"
#include "shell/WebOpener.h"
#include <dlfcn.h>
#include <filesystem>
#include <fstream>

namespace roomtest {

using mirrendel::CGroupEntry;

// Looks the key up in the plug-in's own text table, so expectations hold in whatever language is
// loaded. The result is copied into a std::string in the same statement and doesn't depend on how
// long the looked-up text lives.
std::string Translated(const char* key)
{
    return static_cast<const char*>(GetTranslator(mirrendel::ResourceModule())->Lookup(key));
}

// What the lobby window (the room's parent) was sent.
std::vector<std::pair<UINT, std::pair<WPARAM, LPARAM>>> g_parentSeen;

// A room whose contacts with the user and the game are replaced by recorded calls and prepared
// answers. Messages, group records and the list stay those of CDialogRoom. The using declarations
// make protected members reachable, so a test can set a state, such as a running game, without the
// events that lead to it.
class TestRoom : public CDialogRoom {
public:
    using CDialogRoom::CDialogRoom;
    using CDialogRoom::AddOrUpdateItem;
    using CDialogRoom::ReportGroupError;
    using CDialogRoom::m_connectionBits;
    using CDialogRoom::m_gameLaunched;
    using CDialogRoom::m_localServiceVersion;
    using CDialogRoom::m_versionState;

    std::vector<std::string> boxes;
    // No is the default, so a question is agreed to just where a test asks for it.
    int boxAnswer = IDNO;
    std::deque<std::optional<std::string>> passwords; // nullopt: Cancel
    int passwordAsks = 0;
    // Left empty, it makes the create dialog answer Cancel.
    std::optional<CreateSessionRequest> createAnswer;
    // The request as the room filled it in before the dialog, for checking the games and the key
    // it offers.
    CreateSessionRequest createAsked;
    std::vector<int32_t> launches;
    std::string launchAddress, launchAlternate;
    // -1 until a launch is recorded, so a port from a real launch can be told from none.
    int launchPort = -1;
    int prepares = 0;
    bool prepareResult = true;
    bool installed = true;
    int groupData = 0;

protected:
    void TqNetGroupData(CMessage*, CMessage*) override { ++groupData; }
    void LaunchGame(CGroupEntry* r, const std::string& address, int port, const std::string& alternate) override
    {
        // Notes the id and not the pointer, since the record may be removed before the test looks.
        launches.push_back(r->GetGroupId());
        launchAddress = address;
        launchPort = port;
        launchAlternate = alternate;
    }
    bool PrepareGame(CGroupEntry*) override
    {
        ++prepares;
        return prepareResult;
    }
    // A fixed room type, which the test of room creation in a lobby expects to find in the
    // request.
    int GetRoomType() override { return 6; }
    bool IsGameInstalled(const std::string&, const GameInfo&, bool) override { return installed; }
    int ShowBox(const std::string& text, UINT) override
    {
        boxes.push_back(text);
        return boxAnswer;
    }
    bool AskPassword(std::string& password) override
    {
        ++passwordAsks;
        // Cancel comes in two forms: an empty queue, or a nullopt at its front, which is used up.
        // With nullopt and "hush" queued, the first question is cancelled and the second answered
        // with "hush".
        if (passwords.empty() || !passwords.front()) {
            if (!passwords.empty()) passwords.pop_front();
            return false;
        }
        password = *passwords.front();
        passwords.pop_front();
        return true;
    }
    bool AskCreateSession(CreateSessionRequest& r) override
    {
        // Copied before anything is written to r, so createAsked keeps what the room proposed.
        createAsked = r;
        if (!createAnswer) return false;
        r.name = createAnswer->name;
        r.password = createAnswer->password;
        r.players = createAnswer->players;
        // An empty key in the prepared answer leaves the game the room preselected, as a user
        // would who doesn't touch that field.
        if (!createAnswer->gameKey.empty()) r.gameKey = createAnswer->gameKey;
        return true;
    }
};

LRESULT ParentProc(HWND h, UINT m, WPARAM w, LPARAM l)
{
    // Keeps the two messages by which the room reports to the lobby, in order of arrival.
    // Everything, these included, goes on to the default handling.
    if (m == WM_APP_CONNECTION_LOST || m == WM_APP_ROOM_TAB) g_parentSeen.push_back({m, {w, l}});
    return DefWindowProcA(h, m, w, l);
}

// Sets up a lobby window, a TestRoom inside it and a sink that keeps a copy of each request. A
// test plays the service: it sends answers with In, reads requests with Sent and clears sent_
// between steps so that a count covers one step. Nothing here answers a request by itself, so a
// join stays open until the test sends its result.
class RoomWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(lobbytest::StartForUser("erin", &app_, &config_));
        static bool registered = [] {
            WNDCLASSEXA wc{};
            wc.lpfnWndProc = ParentProc;
            wc.lpszClassName = "RoomTestLobby";
            return RegisterClassExA(&wc) != 0;
        }();
        ASSERT_TRUE(registered);
        // The list is a global and outlives the fixture, so messages from the test before would
        // otherwise count here.
        g_parentSeen.clear();
        lobbyWindow_ = CreateWindowExA(0, "RoomTestLobby", "", WS_POPUP | WS_VISIBLE, 0, 0, 640, 480, nullptr,
                                       nullptr, nullptr, nullptr);
        lobby_.Attach(lobbyWindow_);
        room_ = std::make_unique<TestRoom>(&lobby_);
        room_->SetRoomTypeKeys("KELVRA|KELVRA_CTF|KELVRA_ARENA");
        room_->SetRequestSink([this](const CMessage& m) {
            // The sink gets a reference to the room's own message, so a copy is kept that sent_
            // owns. The cast is there because CreateCopy isn't a const method.
            sent_.emplace_back(const_cast<CMessage&>(m).CreateCopy());
        });
        ASSERT_TRUE(room_->Create(IDD_ROOM, &lobby_));
        driver_.Pump();
    }
    void TearDown() override
    {
        // The room goes first, while the lobby window and sent_ still exist: it is a child of the
        // one, and its sink writes to the other.
        if (room_ && room_->GetSafeHwnd()) room_->DestroyWindow();
        room_.reset();
        DestroyWindow(lobbyWindow_);
        if (app_) app_->Release();
        if (config_) config_->Release();
        CoUninitialize();
    }

    // Hands over the message under its own type, so the type and the class can't disagree.
    void In(CMessage* m) { room_->OnObserverUpdate(m->GetMessageType(), m); }

    // The requests of one class sent since the last call.
    template <class T>
    std::vector<T*> Sent()
    {
        // The pointers belong to sent_ and are good until it is cleared. Reading doesn't remove
        // anything, which is why tests can ask for the size and then for an element with a second
        // call.
        return lobbytest::SentOf<T>(sent_);
    }
    std::vector<int> SentTypes() const
    {
        std::vector<int> t;
        for (const auto& m : sent_)
            if (m->GetMessageType() != MSGTYP_TqNET_OUT_FRIENDSSTATUSCHANGE) t.push_back(m->GetMessageType());
        return t;
    }

    // A root group 10 entered, with the folder 11 and lobby 12 below it.
    void EnterRoot()
    {
        // 1 connects with the session service. The tests of the lobby service use 2 instead.
        room_->Connect(1);
        In(new CMessageTqNetInSessionNewBasicGroup("Kelvra", 10, 0, 500, 0, 0, 0, "", 0, "", "KELVRA", ""));
        In(new CMessageTqNetInSessionNewBasicGroup("Europe", 11, 10, 500, 0, 0, 0, "", 0, "", "FOLDER", ""));
        room_->JoinGroup(10);
        // An EXPECT, so the helper goes on after a failure. It also makes sure that the root group
        // was asked for once and not already joined by the announcement.
        EXPECT_EQ(Sent<CMessageTqNetOutSessionJoinSession>().size(), 1u);
        EXPECT_TRUE(room_->boxes.empty());
        In(new CMessageTqNetInSessionJoinSession(1, 0, 10));
        // Starts the test with empty records, so the counts in its body don't include the way in.
        sent_.clear();
        room_->boxes.clear();
    }
    // A session of the open group 10.
    void NewSession(int32_t id, const char* name, int players, int max, int config, const char* game = "KELVRA",
                    const char* version = "")
    {
        // The message takes the number of places before the number of players, the other way round
        // from this helper's parameters. Sent again with an id that is already known, it updates
        // the record instead of adding one.
        In(new CMessageTqNetInSessionNewSession(name, id, max, 0, players, 0, "", config, "", game, 10, version, "",
                                                "10.0.0.5", "192.168.1.5"));
    }

    testsupport::WindowDriver driver_;
    ICoAppInfo* app_ = nullptr;
    ICoExtendedConfig* config_ = nullptr;
    HWND lobbyWindow_ = nullptr;
    VoControl lobby_;
    std::unique_ptr<TestRoom> room_;
    // Declared after room_ and therefore destroyed before it. TearDown resets the room first, so
    // its sink can't write to a vector that is gone.
    std::vector<std::unique_ptr<CMessage>> sent_;
};

TEST_F(RoomWindowTest, TheComboOffersTheRoomTypeAndTheSeparateProduct)
{
    EXPECT_EQ(std::string(room_->CurrentGame().keyName), "KELVRA");
    // The first of the three keys is the window's game and the other two are its other games.
    ASSERT_EQ(room_->OtherGames().size(), 2u);
    EXPECT_TRUE(room_->ComboShown());
    // "All", Kelvra, its room type, the separate product.
    ASSERT_EQ(room_->Combo().GetCount(), 4);
    EXPECT_EQ(std::string(room_->Combo().GetLBText(0)), Translated("DialogSession.General.ComboChoiceAll"));
    // Item data 0 marks the entry for all games, which has no game of its own.
    EXPECT_EQ(room_->Combo().GetItemData(0), 0);
    // With all games selected the key still falls back to the window's game, so a caller doesn't
    // get an empty one.
    EXPECT_EQ(room_->GetSelectedGameKey(), "KELVRA");
    room_->Combo().SetCurSel(3);
    EXPECT_EQ(room_->GetSelectedGameKey(), "KELVRA_ARENA") << "a separate product is its own game";
    room_->Combo().SetCurSel(2);
    EXPECT_EQ(room_->GetSelectedGameKey(), "KELVRA") << "a room type is the window's game";
}

TEST_F(RoomWindowTest, TheStartGroupIsJoinedThroughItsParent)
{
    // The start group has to be set before the connection, because connecting sends the question
    // for its parent.
    room_->SetStartGroup(12);
    room_->Connect(1);
    ASSERT_EQ(Sent<CMessageTqNetOutSessionGetParentId>().size(), 1u);
    EXPECT_EQ(Sent<CMessageTqNetOutSessionGetParentId>()[0]->GetGroupId(), 12);
    sent_.clear();
    // The parent is not known yet: its join waits for its record.
    In(new CMessageTqNetInSessionGetParentId(12, 10));
    // The answer names group 10, but a join needs its record. The room remembers the parent and
    // sends the join when the record comes in below.
    EXPECT_TRUE(Sent<CMessageTqNetOutSessionJoinSession>().empty());
    In(new CMessageTqNetInSessionNewBasicGroup("Kelvra", 10, 0, 500, 0, 0, 0, "", 0, "", "KELVRA", ""));
    ASSERT_EQ(Sent<CMessageTqNetOutSessionJoinSession>().size(), 1u);
    EXPECT_EQ(Sent<CMessageTqNetOutSessionJoinSession>()[0]->GetGroupId(), 10);
    EXPECT_EQ(std::string(Sent<CMessageTqNetOutSessionJoinSession>()[0]->GetPassword()), "");
    In(new CMessageTqNetInSessionJoinSession(1, 0, 10));
    // The path starts with 0 for the top level, followed by the open group.
    EXPECT_EQ(room_->Path(), (std::vector<int32_t>{0, 10}));
    EXPECT_TRUE(room_->Ready());
    sent_.clear();
    // The start group's announcement joins it.
    NewSession(12, "Evening", 1, 8, 0);
    // The test calls no JoinGroup here. The announcement of group 12 is enough, because it is the
    // group set as the start.
    ASSERT_EQ(Sent<CMessageTqNetOutSessionJoinSession>().size(), 1u);
    EXPECT_EQ(Sent<CMessageTqNetOutSessionJoinSession>()[0]->GetGroupId(), 12);
    In(new CMessageTqNetInSessionJoinSession(1, 0, 12));
    EXPECT_EQ(room_->CurrentSessionId(), 12);
    EXPECT_EQ(room_->StatusText(), Translated("DialogSession.Messages.WaitForMaster"));
    ASSERT_FALSE(g_parentSeen.empty());
    EXPECT_EQ(g_parentSeen.back().first, WM_APP_ROOM_TAB);
    // Entering a session tells the lobby so, with 1 in wParam.
    EXPECT_EQ(g_parentSeen.back().second.first, 1u);
}

TEST_F(RoomWindowTest, TheLobbyServiceAsksForTheStartGroupsParentWithItsServer)
{
    room_->SetStartGroup(40);
    room_->Connect(2);
    ASSERT_EQ(Sent<CMessageTqNetOutGetParentGroupID>().size(), 1u);
    EXPECT_EQ(Sent<CMessageTqNetOutGetParentGroupID>()[0]->GetGroupId(), 40);
    // Nothing is known of group 40 yet, not even its server, so the server id goes out as -1.
    EXPECT_EQ(Sent<CMessageTqNetOutGetParentGroupID>()[0]->GetLobbySrvId(), -1);
}

// One attempt to join, with the state that leads to it and what has to follow. A null box means
// that no text is shown, and a nullopt password is Cancel. sentPassword is compared just where
// sent is true.
struct JoinCase {
    const char* what;
    int players, max, config;
    bool installed;
    const char* sessionVersion;
    const char* localVersion;
    bool master;
    std::optional<std::string> password; // the dialog's answer when asked
    const char* box;                     // the box key, or null
    bool sent;
    const char* sentPassword;
    std::vector<std::string> boxArgs = {}; // what the box's format is filled with
};

class RoomJoinChecks : public RoomWindowTest, public ::testing::WithParamInterface<JoinCase> {};

TEST_P(RoomJoinChecks, RefuseOrSend)
{
    const JoinCase& c = GetParam();
    EnterRoot();
    room_->installed = c.installed;
    room_->m_localServiceVersion = c.localVersion;
    NewSession(20, "Duel", c.players, c.max, c.config, "KELVRA", c.sessionVersion);
    // Set after the announcement, because the record has to exist first.
    if (c.master) room_->Groups().Lookup(20)->SetMaster(true);
    // A password that differs from the typed "hush" shows which one goes out: the stored one for
    // an open session or for the master, the typed one for a private session.
    room_->Groups().Lookup(20)->SetPassword("stored");
    room_->passwords.push_back(c.password);
    sent_.clear();
    room_->JoinGroup(20);
    if (c.box) {
        ASSERT_EQ(room_->boxes.size(), 1u) << c.what;
        std::string expected = Translated(c.box);
        // Without arguments the translated text is compared as it stands, so a placeholder left in
        // it isn't filled in.
        if (c.boxArgs.size() == 1) expected = client::SafeFormat(expected, {c.boxArgs[0]});
        if (c.boxArgs.size() == 2) expected = client::SafeFormat(expected, {c.boxArgs[0], c.boxArgs[1]});
        EXPECT_EQ(room_->boxes[0], expected) << c.what;
    } else {
        EXPECT_TRUE(room_->boxes.empty()) << c.what;
    }
    const auto joins = Sent<CMessageTqNetOutSessionJoinSession>();
    ASSERT_EQ(joins.size(), c.sent ? 1u : 0u) << c.what;
    if (c.sent) {
        EXPECT_EQ(joins[0]->GetGroupId(), 20);
        EXPECT_EQ(std::string(joins[0]->GetPassword()), c.sentPassword) << c.what;
        EXPECT_EQ(joins[0]->GetIsKibitzer(), 0);
    }
    // The password is asked for after the other checks have passed, and not of the master. A full
    // or closed session must refuse before the user has typed anything.
    const bool privateAsked = (c.config & 1) && !c.master && !c.box;
    EXPECT_EQ(room_->passwordAsks, privateAsked ? 1 : 0) << c.what;
}

// Three rows on versions need care. Local "1.10" counts as below "1.9", so the parts aren't
// compared as whole numbers. An empty local version counts as below "1.2". A session version of
// "Undetected" skips the check, while an undetected local one refuses the join. Of the started
// sessions, 0x8 is closed and 0x18 can still be joined.
INSTANTIATE_TEST_SUITE_P(
    Cases, RoomJoinChecks,
    ::testing::Values(
        JoinCase{"open", 1, 8, 0, true, "", "", false, std::nullopt, nullptr, true, "stored"},
        JoinCase{"full", 8, 8, 0, true, "", "", false, std::nullopt, "DialogSession.SessionError.NoMorePlayers", false, ""},
        JoinCase{"closed", 2, 8, 0x8, true, "", "", false, std::nullopt, "TqNet.Error.SessionJoinClosed", false, ""},
        JoinCase{"started but open", 2, 8, 0x18, true, "", "", false, std::nullopt, nullptr, true, "stored"},
        JoinCase{"not installed", 1, 8, 0, false, "", "", false, std::nullopt, "DialogSession.Error.GameNotInstalled", false, "", {"Kelvra"}},
        JoinCase{"undetected here", 1, 8, 0, true, "1.2", "undetected", false, std::nullopt,
                 "DialogSession.SessionError.UndetectedVersionCantJoinGroup", false, ""},
        JoinCase{"undetected there", 1, 8, 0, true, "Undetected", "1.0", false, std::nullopt, nullptr, true, "stored"},
        JoinCase{"1.10 below 1.9", 1, 8, 0, true, "1.9", "1.10", false, std::nullopt,
                 "DialogSession.SessionError.JoinSuperiorVersion", false, "", {"???", "???"}},
        JoinCase{"newer here", 1, 8, 0, true, "1.2", "1.3", false, std::nullopt,
                 "DialogSession.SessionError.JoinPreviousVersion", false, ""},
        JoinCase{"undetected versions here, known there", 1, 8, 0, true, "1.2", "", false, std::nullopt,
                 "DialogSession.SessionError.JoinSuperiorVersion", false, "", {"???", "???"}},
        JoinCase{"private, password OK", 1, 8, 1, true, "", "", false, std::string("hush"), nullptr, true, "hush"},
        JoinCase{"private, Cancel", 1, 8, 1, true, "", "", false, std::nullopt, nullptr, false, ""},
        JoinCase{"private, master", 1, 8, 1, true, "", "", true, std::nullopt, nullptr, true, "stored"}));

TEST_F(RoomWindowTest, AJoinAnswerBeforeTheRecordWaitsForItsInfo)
{
    EnterRoot();
    // Group 30 is unknown: the join answer comes first, then its info enters it.
    In(new CMessageTqNetInSessionJoinSession(1, 0, 30));
    // The answer alone doesn't open the session, since there is no record to show for it.
    EXPECT_EQ(room_->CurrentSessionId(), 0);
    // The info brings the record, and the join that was waiting is finished without a second
    // answer from the service.
    In(new CMessageTqNetInSessionGroupInfo("Late", 30, 10, 8, 0, 2, 0, "", 0, "", "KELVRA", "", "", "", ""));
    EXPECT_EQ(room_->CurrentSessionId(), 30);
}

TEST_F(RoomWindowTest, AJoinAnswerWhoseRecordNeverComesReportsAfterTwoAndAHalfSeconds)
{
    EnterRoot();
    In(new CMessageTqNetInSessionJoinSession(1, 0, 31));
    // 2400 ms is short of the 2500 ms limit. The 200 after it make 2600 and pass it.
    driver_.Advance(2400);
    EXPECT_TRUE(room_->boxes.empty());
    driver_.Advance(200);
    ASSERT_EQ(room_->boxes.size(), 1u);
    EXPECT_EQ(room_->boxes[0], Translated("DialogSession.SessionError.Join"));
    // The lost connection is posted to the lobby and not sent, so it arrives with the next pump.
    driver_.Pump();
    ASSERT_FALSE(g_parentSeen.empty());
    EXPECT_EQ(g_parentSeen.back(), (std::pair<UINT, std::pair<WPARAM, LPARAM>>{WM_APP_CONNECTION_LOST, {1, 0}}));
}

// One refused join. bits are the connections the room believes it has, lobbyAnswer chooses the
// service whose message refuses, and joiningParent says whether 20 was being joined on the way to
// a start group.
struct RefusalCase {
    int bits;
    bool lobbyAnswer;
    int reason;
    bool joiningParent;
    const char* expect; // "retry", "again" or "report"
};

class RoomJoinRefusals : public RoomWindowTest, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(RoomJoinRefusals, FollowTheReason)
{
    const RefusalCase& c = GetParam();
    EnterRoot();
    NewSession(20, "Duel", 1, 8, 0);
    // Set directly, so that a session group can be tested with the bits of the other service
    // without connecting again.
    room_->m_connectionBits = c.bits;
    if (c.joiningParent) {
        // A start group below 20 makes the join of 20 a parent's join.
        room_->SetStartGroup(21);
        // Group 20 is already known, so the room takes it as the parent on the way to 21. The
        // request this leads to is cleared below and doesn't count as the retry.
        In(new CMessageTqNetInSessionGetParentId(21, 20));
    }
    sent_.clear();
    room_->boxes.clear();
    if (c.lobbyAnswer) In(new CMessageTqNetInJoinLobbyResult(39, c.reason, "", 20, 3));
    else In(new CMessageTqNetInSessionJoinSession(39, c.reason, 20));
    const std::string expect = c.expect;
    const auto joins = Sent<CMessageTqNetOutSessionJoinSession>();
    // A retry is a second join request for the group, with an empty password and without a box.
    if (expect == "retry") {
        ASSERT_EQ(joins.size(), 1u);
        EXPECT_EQ(std::string(joins[0]->GetPassword()), "");
        EXPECT_TRUE(room_->boxes.empty());
    } else if (expect == "again") {
        // The refused password is forgotten without a box, so it can't be sent again with the next
        // join.
        EXPECT_TRUE(room_->boxes.empty());
        EXPECT_EQ(room_->Password(), "");
    } else {
        EXPECT_TRUE(joins.empty());
        ASSERT_EQ(room_->boxes.size(), 1u);
    }
}

// The same reason has different results. Session reason 32 is tried again for a parent and
// reported for a direct join. Reason 34 clears the password when it comes from the session service
// and is reported when it comes from the lobby service. Lobby reason 12 needs bits 2 for the quiet
// way, and with bits 1 it is reported.
INSTANTIATE_TEST_SUITE_P(Cases, RoomJoinRefusals,
                         ::testing::Values(RefusalCase{1, false, 32, true, "retry"},
                                           RefusalCase{1, false, 32, false, "report"},
                                           RefusalCase{1, false, 34, false, "again"},
                                           RefusalCase{2, true, 12, false, "again"},
                                           RefusalCase{1, true, 12, false, "report"},
                                           RefusalCase{2, true, 34, false, "report"}));

TEST_F(RoomWindowTest, CreateInAFolderSendsASessionRequestAndJoinsTheAnswer)
{
    EnterRoot();
    // The empty first two fields, the games and the key, are left to the room. The name, the
    // password and the four players are what the user types.
    room_->createAnswer = CreateSessionRequest{{}, "", "Night duel", "hush", 4};
    ASSERT_TRUE(room_->CreateGroup());
    EXPECT_EQ(room_->createAsked.gameKey, "KELVRA") << "with \"all\" selected, the item after it";
    ASSERT_EQ(room_->createAsked.games.size(), 2u) << "the separate product is left out";
    const auto creates = Sent<CMessageTqNetOutSessionCreateSession>();
    ASSERT_EQ(creates.size(), 1u);
    EXPECT_EQ(std::string(creates[0]->GetGroup()), "Night duel");
    EXPECT_EQ(std::string(creates[0]->GetPassword()), "hush");
    EXPECT_EQ(creates[0]->GetMaxPlayers(), 4);
    EXPECT_EQ(creates[0]->GetParentGroupId(), 10);
    // An open folder of the session service takes session requests. The room request is for a
    // lobby, as the next test shows.
    EXPECT_TRUE(Sent<CMessageTqNetOutCreateRoom>().empty());
    sent_.clear();
    // The answer carries the new id 77. The room makes the record from it and from the request it
    // remembered, with the user as its master.
    In(new CMessageTqNetInSessionCreateSession(1, 0, "Night duel", 77));
    CGroupEntry* r = room_->Groups().Lookup(77);
    ASSERT_NE(r, nullptr);
    EXPECT_TRUE(r->IsMaster());
    EXPECT_TRUE(r->IsJoined());
    // The master joins its own private session with the typed password, unasked.
    const auto joins = Sent<CMessageTqNetOutSessionJoinSession>();
    ASSERT_EQ(joins.size(), 1u);
    EXPECT_EQ(joins[0]->GetGroupId(), 77);
    // Both the master's mark and the remembered password have to be in place before the automatic
    // join, or the user would be asked for the password just typed.
    EXPECT_EQ(room_->passwordAsks, 0);
}

TEST_F(RoomWindowTest, CreateInALobbySendsARoomRequestWithTheRoomType)
{
    room_->Connect(2);
    // The lobby's record has to be there before the join, because the server id 3 that goes into
    // the request comes from it.
    In(new CMessageTqNetInLobbyInfo(8, "Hall", 50, 3, 0, 0, 1, "", "", "KELVRA", "", 100, 0, 0));
    room_->JoinGroup(50);
    ASSERT_EQ(Sent<CMessageTqNetOutJoinLobby>().size(), 1u);
    EXPECT_EQ(Sent<CMessageTqNetOutJoinLobby>()[0]->GetConfig(), 0x180);
    EXPECT_EQ(Sent<CMessageTqNetOutJoinLobby>()[0]->GetLobbySrvId(), 3);
    In(new CMessageTqNetInJoinLobbyResult(1, 0, "", 50, 3));
    ASSERT_EQ(room_->Path(), (std::vector<int32_t>{0, 50}));
    room_->createAnswer = CreateSessionRequest{{}, "", "Room one", "", 6};
    sent_.clear();
    ASSERT_TRUE(room_->CreateGroup());
    const auto rooms = Sent<CMessageTqNetOutCreateRoom>();
    ASSERT_EQ(rooms.size(), 1u);
    // The 6 that TestRoom::GetRoomType returns.
    EXPECT_EQ(rooms[0]->GetRoomType(), 6);
    EXPECT_EQ(rooms[0]->GetParentGroupId(), 50);
    // The request needs the server as well as the parent group, since a lobby is addressed by
    // both.
    EXPECT_EQ(rooms[0]->GetLobbySrvId(), 3);
    EXPECT_TRUE(Sent<CMessageTqNetOutSessionCreateSession>().empty());
}

TEST_F(RoomWindowTest, CreateAtTheTopLevelOrAfterAFailureStartsClean)
{
    room_->Connect(1);
    room_->createAnswer = CreateSessionRequest{{}, "", "x", "", 2};
    // Connected but with no group entered, there is no parent for the new session, so nothing is
    // sent.
    EXPECT_FALSE(room_->CreateGroup()) << "no open group";
    EXPECT_TRUE(Sent<CMessageTqNetOutSessionCreateSession>().empty());
    EnterRoot();
    ASSERT_TRUE(room_->CreateGroup());
    // The failure has 39 as its result, 45 as its reason and no usable id. It also ends the
    // pending create.
    In(new CMessageTqNetInSessionCreateSession(39, 45, "x", 0));
    ASSERT_EQ(room_->boxes.size(), 1u);
    EXPECT_EQ(room_->boxes[0], Translated("DialogSession.SessionError.InvalidGroupName"));
    // An answer without a pending create is a failure too, not a record.
    In(new CMessageTqNetInSessionCreateSession(1, 0, "x", 78));
    // The failure used up the request, so this success belongs to none. Without that rule a late
    // answer would make the user master of a session not asked for.
    EXPECT_EQ(room_->Groups().Lookup(78), nullptr);
}

TEST_F(RoomWindowTest, TheMastersStartReachesTheLaunchWithTheMastersAddress)
{
    EnterRoot();
    room_->createAnswer = CreateSessionRequest{{}, "", "Duel", "", 2};
    ASSERT_TRUE(room_->CreateGroup());
    // Marks the user as master of 77. The join answer after it opens the session, and both are
    // needed before the start button is enabled.
    In(new CMessageTqNetInSessionCreateSession(1, 0, "Duel", 77));
    In(new CMessageTqNetInSessionJoinSession(1, 0, 77));
    ASSERT_EQ(room_->CurrentSessionId(), 77);
    EXPECT_TRUE(room_->ToolButtonEnabled(3)) << "the master may start";
    sent_.clear();
    room_->RequestGameStart();
    ASSERT_EQ(Sent<CMessageTqNetOutSessionBeginGame>().size(), 1u);
    // The service asks the client to host: reason 47.
    In(new CMessageTqNetInSessionBeginGame(39, 47, 77));
    // Reason 47 comes with the result 39 of a failure, but it is an instruction: the room answers
    // with the request to host instead of showing an error.
    EXPECT_EQ(Sent<CMessageTqNetOutSessionBeginClientHostGame>().size(), 1u);
    In(new CMessageTqNetInSessionStartGame(77, "10.0.0.9", 47110, "192.168.0.9"));
    // The launch comes with StartGame and not with the request to host, because the address and
    // the port are known just then. Exactly one launch is expected.
    EXPECT_EQ(room_->launches, (std::vector<int32_t>{77}));
    EXPECT_EQ(room_->launchAddress, "10.0.0.9");
    EXPECT_EQ(room_->launchPort, 47110);
    EXPECT_EQ(room_->launchAlternate, "192.168.0.9");
}

TEST_F(RoomWindowTest, ALobbyMatchStartsAndReachesTheMembers)
{
    room_->Connect(2);
    In(new CMessageTqNetInLobbyInfo(8, "Hall", 50, 3, 0, 0, 1, "", "", "KELVRA", "", 100, 0, 0));
    room_->JoinGroup(50);
    ASSERT_EQ(Sent<CMessageTqNetOutJoinLobby>().size(), 1u);
    EXPECT_EQ(Sent<CMessageTqNetOutJoinLobby>()[0]->GetConfig(), 0x180);
    EXPECT_EQ(Sent<CMessageTqNetOutJoinLobby>()[0]->GetLobbySrvId(), 3);
    In(new CMessageTqNetInJoinLobbyResult(1, 0, "", 50, 3));
    ASSERT_EQ(room_->Path(), (std::vector<int32_t>{0, 50}));
    In(new CMessageTqNetInNewRoom(16, "Arena", 60, 3, 50, 0, 2, "bob", "", "KELVRA", "", "", "", 8, 1, 0, 0, "", "", 0));
    // The announcement doesn't make the user master, and without that mark the start below
    // wouldn't be the master's.
    room_->Groups().Lookup(60)->SetMaster(true);
    In(new CMessageTqNetInJoinRoomResult(1, 0, "", 60, 3));
    ASSERT_EQ(room_->CurrentSessionId(), 60);
    sent_.clear();
    room_->RequestGameStart();
    ASSERT_EQ(Sent<CMessageTqNetOutBeginMatch>().size(), 1u);
    In(new CMessageTqNetInBeginMatch(1, 0, 60, 3));
    // The lobby service has two steps: the answer to BeginMatch makes the master send StartMatch.
    ASSERT_EQ(Sent<CMessageTqNetOutStartMatch>().size(), 1u);
    // A member (not the master) launches on match started.
    room_->Groups().Lookup(60)->SetMaster(false);
    // The same record now plays the member's part. The expected list holds one launch, so the
    // master's steps before it launched nothing.
    In(new CMessageTqNetInMatchStarted(60, 3, 16, 1, "10.0.0.7", "", 5000));
    EXPECT_EQ(room_->launches, (std::vector<int32_t>{60}));
    EXPECT_EQ(room_->launchPort, 5000);
}

TEST_F(RoomWindowTest, AMasterChangeToTheUserPreparesTheGameAndSaysSo)
{
    EnterRoot();
    NewSession(20, "Duel", 2, 8, 0);
    In(new CMessageTqNetInSessionJoinSession(1, 0, 20));
    In(new CMessageTqNetInSessionMasterChanged(20, "bob", -1, "1.1.1.1", ""));
    // The user is "erin", so bob's turn as master leaves the record unmarked and the game
    // unprepared.
    EXPECT_FALSE(room_->Groups().Lookup(20)->IsMaster());
    EXPECT_EQ(room_->prepares, 0);
    In(new CMessageTqNetInSessionMasterChanged(20, "ERIN", -1, "2.2.2.2", "3.3.3.3"));
    EXPECT_TRUE(room_->Groups().Lookup(20)->IsMaster()) << "the name matches without case";
    // The third and fourth arguments of the second message replace the addresses, as the game is
    // now hosted by another machine.
    EXPECT_EQ(room_->Groups().Lookup(20)->GetAddress(), "2.2.2.2");
    EXPECT_EQ(room_->prepares, 1);
    ASSERT_EQ(room_->boxes.size(), 1u);
    EXPECT_EQ(room_->boxes[0], Translated("DialogSession.Messages.NewMaster"));
    EXPECT_EQ(room_->StatusText(), Translated("DialogSession.Messages.GameMaster"));
}

TEST_F(RoomWindowTest, TheMasterPreparesTheGameAtEveryUpdateOfItsSession)
{
    EnterRoot();
    // This first announcement comes before the master's mark and prepares nothing. The two updates
    // after it are the two preparations counted below.
    NewSession(20, "Duel", 1, 8, 0);
    room_->Groups().Lookup(20)->SetMaster(true);
    NewSession(20, "Duel", 2, 8, 0);
    NewSession(20, "Duel", 3, 8, 0);
    EXPECT_EQ(room_->prepares, 2);
    EXPECT_EQ(room_->Groups().Lookup(20)->GetPlayers(), 3);
}

// One kick, told by the session service or by the other message. Group 0 means the whole arena,
// and there the room leaves the session open and tells the lobby that the connection is lost.
struct KickCase {
    bool session;
    int32_t group;
    const char* reason;
    const char* key;     // the format, or null for the reason itself
    bool arena;          // the lobby is told the connection is lost
};

class RoomKicks : public RoomWindowTest, public ::testing::WithParamInterface<KickCase> {};

TEST_P(RoomKicks, ShowTheRightTextAndLeave)
{
    const KickCase& c = GetParam();
    EnterRoot();
    NewSession(20, "Duel", 2, 8, 0);
    In(new CMessageTqNetInSessionJoinSession(1, 0, 20));
    ASSERT_EQ(room_->CurrentSessionId(), 20);
    room_->Groups().Lookup(20)->SetJoined(true); // as the service's join notice marks it
    room_->boxes.clear();
    // Entering the session has already sent the lobby a message, which must not be searched for
    // the lost connection below.
    g_parentSeen.clear();
    if (c.session) In(new CMessageTqNetInSessionPlayerKick(c.group, c.reason, "Duel"));
    else In(new CMessageTqNetInKickOut(c.group, c.reason, 3));
    ASSERT_EQ(room_->boxes.size(), 1u) << room_->boxes.back();
    // Without a key the reason is shown exactly as it came. The row "Go away %s" checks that it
    // isn't used as a format, which would look for an argument that isn't there.
    std::string expected = c.reason;
    if (c.key) {
        const std::string format = Translated(c.key);
        // Each text takes different arguments: the arena's the reason, the master's the session
        // name, and the group's both, name first.
        expected = std::string(c.key) == "TqNet.Error.PlayerKickedFromArena" ? client::SafeFormat(format, {c.reason})
                   : std::string(c.key) == "TqNet.Error.PlayerKickedByMaster" ? client::SafeFormat(format, {"Duel"})
                                                                               : client::SafeFormat(format, {"Duel", c.reason});
    }
    EXPECT_EQ(room_->boxes[0], expected);
    driver_.Pump();
    bool lost = false;
    // Looks through the whole list, because the lobby may get other messages after this one.
    for (auto& p : g_parentSeen) lost |= p.first == WM_APP_CONNECTION_LOST;
    EXPECT_EQ(lost, c.arena);
    EXPECT_EQ(room_->CurrentSessionId(), c.arena ? 20 : 0) << "the others leave the session";
    if (c.arena) return;
    // Out of the session: joining it again asks the service (which decides),
    // it does not show the old record as joined.
    EXPECT_FALSE(room_->Groups().Lookup(20)->IsJoined());
    sent_.clear();
    room_->JoinGroup(20);
    EXPECT_EQ(Sent<CMessageTqNetOutSessionJoinSession>().size(), 1u);
    // The request is out but not answered, so no session is open yet.
    EXPECT_EQ(room_->CurrentSessionId(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RoomKicks,
    ::testing::Values(KickCase{false, 0, "Service closing", nullptr, true},
                      KickCase{true, 0, "flooding", "TqNet.Error.PlayerKickedFromArena", true},
                      KickCase{true, 20, "", "TqNet.Error.PlayerKickedByMaster", false},
                      KickCase{true, 20, "cheating", "TqNet.Error.PlayerKickedFromGroup", false},
                      KickCase{false, 20, "Go away %s", nullptr, false}));

TEST_F(RoomWindowTest, ARemovedCurrentSessionEndsTheGameStateWithoutItsRecord)
{
    EnterRoot();
    NewSession(20, "Duel", 2, 8, 0);
    In(new CMessageTqNetInSessionJoinSession(1, 0, 20));
    // Being master means there is a game state to end. The removal has to end it without reading
    // the record, which is already gone.
    room_->Groups().Lookup(20)->SetMaster(true);
    In(new CMessageTqNetInSessionRemoveSession(20));
    EXPECT_EQ(room_->Groups().Lookup(20), nullptr);
    EXPECT_EQ(room_->CurrentSessionId(), 0);
    ASSERT_EQ(room_->boxes.size(), 1u);
    EXPECT_EQ(room_->boxes[0], Translated("DialogSession.SessionError.SessionRemoved"));
}

// Another player's session as the service tells of it: its size (then its
// record again) when a member leaves, its removal when the last one left.
// This user's list shows only the sessions with members, each with its
// count, in both views.
TEST_F(RoomWindowTest, AnotherPlayersSessionIsListedWithItsCountAndDroppedWhenItsLastMemberLeft)
{
    // The flags switch on the steps of one history, played in the order master leaves, master
    // creates, last member leaves. rows is written for the report view and changed below for the
    // icon view.
    struct Case {
        const char* name;
        bool secondMember;    // a second member joined before the master left
        bool masterCreates;   // after leaving, the master creates "Rematch" (21)
        bool lastLeaves;      // then the last member leaves too
        std::vector<std::string> rows; // report view: name and count
    };
    const Case cases[] = {
        {"the master leaves his session alone", false, false, false, {}},
        {"the master leaves and creates another", false, true, false, {"Rematch 1/8"}},
        {"the master leaves a member behind", true, false, false, {"Duel 1/8"}},
        {"the master leaves, creates another, the last member leaves", true, true, true, {"Rematch 1/8"}},
    };
    EnterRoot();
    // Both views share one fixture, so each case has to remove its sessions at its end or they
    // would appear in the next.
    for (const int view : {1, 0}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (view ? ", report view" : ", icon view"));
            room_->SetViewMode(view);
            NewSession(20, "Duel", 1, 8, 0);
            if (c.secondMember) {
                // A change of size reaches the room twice, as a bare count and as the whole
                // record. The second must not add another row.
                In(new CMessageTqNetInSessionUpdateGroupSize(20, 2));
                NewSession(20, "Duel", 2, 8, 0);
            }
            // The master leaves.
            if (c.secondMember) {
                In(new CMessageTqNetInSessionUpdateGroupSize(20, 1));
                NewSession(20, "Duel", 1, 8, 0);
            } else {
                In(new CMessageTqNetInSessionRemoveSession(20));
            }
            if (c.masterCreates) NewSession(21, "Rematch", 1, 8, 0);
            if (c.lastLeaves) In(new CMessageTqNetInSessionRemoveSession(20));
            std::vector<std::string> rows;
            for (int i = 0; i < room_->List().GetItemCount(); ++i) {
                // The row that says there is no session has -1 as its item data and isn't a
                // session to compare.
                if (room_->List().GetItemData(i) == -1) continue; // the "no session" row
                rows.push_back(view ? room_->ItemText(i, 1) + " " + room_->ItemText(i, 2) : room_->ItemText(i, 0));
            }
            std::vector<std::string> expected = c.rows;
            if (!view) // the icon view's text: "Duel [1/8]"
                for (std::string& row : expected) {
                    // Splits at the first space, so "Duel 1/8" becomes "Duel [1/8]". This works
                    // because the names in the table are single words.
                    const size_t space = row.find(' ');
                    row = row.substr(0, space) + " [" + row.substr(space + 1) + "]";
                }
            EXPECT_EQ(rows, expected);
            EXPECT_TRUE(room_->boxes.empty()) << "another player's session went without a box";
            // Clean for the next case.
            for (int32_t id : {20, 21})
                if (room_->Groups().Lookup(id)) In(new CMessageTqNetInSessionRemoveSession(id));
        }
    }
}

TEST_F(RoomWindowTest, ListsHaveFiveOrSevenColumnsAndFollowTheFilters)
{
    EnterRoot();
    room_->SetViewMode(1);
    // The list answers 0 for a column that doesn't exist, so asking upwards from 0 until then
    // gives the count.
    auto columns = [&] {
        int n = 0;
        LVCOLUMNA col;
        col.mask = LVCF_WIDTH;
        while (room_->List().Send(LVM_GETCOLUMNA, static_cast<WPARAM>(n), reinterpret_cast<LPARAM>(&col))) ++n;
        return n;
    };
    EXPECT_EQ(columns(), 5) << "no version detected";
    // The state is set directly, and the columns are laid out when the view changes. Hence the
    // switch to icons and back before the count.
    room_->m_versionState = 2;
    room_->SetViewMode(0);
    room_->SetViewMode(1);
    EXPECT_EQ(columns(), 7);
    NewSession(20, "Duel", 7, 8, 0);
    NewSession(21, "Capture", 1, 8, 0, "KELVRA_CTF");
    const int duel = room_->FindItem(20);
    ASSERT_GE(duel, 0);
    EXPECT_EQ(room_->ItemText(duel, 1), "Duel");
    EXPECT_EQ(room_->ItemText(duel, 2), "7/8");
    EXPECT_EQ(room_->ItemText(duel, 5), "???");
    // The room-type combo on Kelvra hides the capture session but keeps it counted.
    room_->Combo().SetCurSel(1);
    // SetCurSel doesn't notify the parent, so the message a user's choice would cause is sent by
    // hand.
    SendMessageA(room_->GetSafeHwnd(), WM_COMMAND, MAKEWPARAM(IDC_ROOM_COMBO, CBN_SELCHANGE),
                 reinterpret_cast<LPARAM>(room_->Combo().GetSafeHwnd()));
    EXPECT_LT(room_->FindItem(21), 0);
    // The filter takes away the row and not the group, so "all" can bring it back without asking
    // the service.
    EXPECT_EQ(room_->ListedIds().count(21), 1u);
    room_->Combo().SetCurSel(0);
    SendMessageA(room_->GetSafeHwnd(), WM_COMMAND, MAKEWPARAM(IDC_ROOM_COMBO, CBN_SELCHANGE),
                 reinterpret_cast<LPARAM>(room_->Combo().GetSafeHwnd()));
    EXPECT_GE(room_->FindItem(21), 0) << "\"all\" shows it";
    // An unchanged size changes nothing; a size that fills it keeps it while full ones show.
    In(new CMessageTqNetInSessionUpdateGroupSize(20, 7));
    // A size of 7 repeats what is already shown. 8 of 8 makes the session full, and its row stays
    // with the new count.
    In(new CMessageTqNetInSessionUpdateGroupSize(20, 8));
    EXPECT_EQ(room_->ItemText(room_->FindItem(20), 2), "8/8");
}

// The context menu's items, by command, in order (0 for a separator, -1 for a sub-menu).
std::vector<int> MenuItems(HMENU popup)
{
    std::vector<int> out;
    for (int i = 0; i < GetMenuItemCount(popup); ++i) {
        // States are read by position, because separators and sub-menus have no command to look
        // them up by.
        const UINT state = GetMenuState(popup, static_cast<UINT>(i), MF_BYPOSITION);
        if (state & MF_SEPARATOR) out.push_back(0);
        else if (GetSubMenu(popup, i)) out.push_back(-1);
        else out.push_back(static_cast<int>(GetMenuItemID(popup, i)));
    }
    return out;
}

TEST_F(RoomWindowTest, TheContextMenuFollowsTheSelectionAndTheView)
{
    EnterRoot();
    room_->SetViewMode(1);
    // select is compared with the item data of the rows, so -1 picks the row that says there is no
    // session. withSession stays true once the session has been added, since no step removes it.
    struct Step {
        int32_t select; // the group whose row is selected, 0 none
        bool withSession;
        std::vector<int> items;
    };
    const int title = static_cast<int>(ID_ROOM_MENU_TITLE), join = static_cast<int>(ID_ROOM_JOIN),
              ping = static_cast<int>(ID_ROOM_REFRESH_PING);
    const Step steps[] = {
        {0, false, {title, -1}},                // nothing selected: no join, no separator, no ping
        {-1, false, {title, join, 0, -1}},      // the "no session" row: join, no ping without sessions
        {0, true, {title, -1}},                 // a session listed, none selected
        {20, true, {title, join, ping, 0, -1}}, // the session selected: the ping too
    };
    for (const Step& step : steps) {
        if (step.withSession && room_->FindItem(20) < 0) NewSession(20, "Duel", 2, 8, 0);
        for (int i = 0; i < room_->List().GetItemCount(); ++i) {
            LVITEMA it{};
            it.stateMask = LVIS_SELECTED;
            // Each row is set or cleared, so the selection of the step before doesn't stay. For 0
            // no row is selected.
            it.state = room_->List().GetItemData(i) == step.select && step.select != 0 ? LVIS_SELECTED : 0;
            room_->List().Send(LVM_SETITEMSTATE, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&it));
        }
        if (step.select) {
            ASSERT_GE(room_->FindItem(step.select), 0) << step.select;
        }
        // The menu is built without being opened, so the items can be read without a modal loop.
        // They are in the first sub-menu, the pop-up itself.
        VoMenu menu(mirrendel::ResourceModule());
        ASSERT_TRUE(room_->BuildContextMenu(menu));
        EXPECT_EQ(MenuItems(menu.GetSubMenu(0)), step.items) << step.select << " " << step.withSession;
        EXPECT_TRUE(GetMenuState(menu.GetSafeHmenu(), ID_ROOM_MENU_TITLE, MF_BYCOMMAND) & MF_GRAYED);
        EXPECT_EQ(menu.GetMenuItemData(menu.GetSubMenu(0), 0), CString(Translated("DialogSession.ContextMenu.Title").c_str()));
        // The report view carries the check mark.
        EXPECT_TRUE(GetMenuState(menu.GetSafeHmenu(), ID_ROOM_MODE_REPORT, MF_BYCOMMAND) & MF_CHECKED);
        EXPECT_FALSE(GetMenuState(menu.GetSafeHmenu(), ID_ROOM_MODE_ICON, MF_BYCOMMAND) & MF_CHECKED);
    }
    // A right click on the session's row opens the menu there: Icons, then Join.
    std::vector<UINT> picks{ID_ROOM_MODE_ICON};
    // The callback runs while the menu holds the thread in its modal loop. It must pick a command
    // or end the menu, or the test would hang. A successful pick is taken off picks, so an empty
    // list proves that it was found.
    driver_.OnModal([&](HWND menuWindow) {
        if (!picks.empty() && driver_.PickMenuCommand(menuWindow, picks.front())) picks.erase(picks.begin());
        else EndMenu();
    });
    auto rightClick = [&](int32_t id) {
        RECT r{};
        // LVM_GETITEMRECT reads from left which rectangle is wanted before it writes the result
        // over it.
        r.left = LVIR_BOUNDS;
        room_->List().Send(LVM_GETITEMRECT, static_cast<WPARAM>(room_->FindItem(id)), reinterpret_cast<LPARAM>(&r));
        // The middle of the row in the list's own coordinates, which is what mouse messages to the
        // list carry.
        const LPARAM at = MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2);
        SendMessageA(room_->List().GetSafeHwnd(), WM_RBUTTONDOWN, MK_RBUTTON, at);
        SendMessageA(room_->List().GetSafeHwnd(), WM_RBUTTONUP, 0, at);
        driver_.Pump();
    };
    rightClick(20);
    EXPECT_TRUE(picks.empty());
    EXPECT_EQ(room_->ViewMode(), 0);
    sent_.clear();
    picks = {ID_ROOM_JOIN};
    // The view is now icons, so the rectangle is asked for again and the click lands on the
    // session's new place.
    rightClick(20);
    EXPECT_TRUE(picks.empty());
    EXPECT_EQ(room_->List().GetItemData(room_->List().GetNextItem(-1, LVNI_SELECTED)), 20);
    EXPECT_EQ(Sent<CMessageTqNetOutSessionJoinSession>().size(), 1u) << "join asks for the session under the cursor";
}

TEST_F(RoomWindowTest, AStoredStyleOfSevenIsTheReportView)
{
    BSTR file = nullptr;
    app_->GetCurrentUserConfigFile(&file);
    const std::string userFile = com::AnsiFromBstr(file);
    // The string came from a COM call and belongs to the caller, so it is freed once its text is
    // copied.
    SysFreeString(file);
    // 7 and 1 both give the report view and 0 gives icons, so a stored value that isn't itself a
    // mode is still understood.
    for (auto [stored, mode] : {std::pair{7, 1}, std::pair{0, 0}, std::pair{1, 1}}) {
        // Written before the room is made, because the stored style is taken up while the window
        // is created.
        ASSERT_EQ(mirrendel::WriteConfigLong(config_, userFile, "Profile", "LSStyle", stored), S_OK);
        TestRoom other(&lobby_);
        other.SetRoomTypeKeys("KELVRA");
        other.SetRequestSink([](const CMessage&) {});
        ASSERT_TRUE(other.Create(IDD_ROOM, &lobby_));
        EXPECT_EQ(other.ViewMode(), mode) << stored;
        // The room is a local object, so its window is destroyed before the object leaves scope at
        // the end of the pass.
        other.DestroyWindow();
    }
}

TEST_F(RoomWindowTest, PresenceFollowsTheActionAndTheSessionsGame)
{
    struct Case {
        int action;
        int32_t group;
        LONG expected; // the status sent, -1: the application's current one
    } cases[] = {
        {3, -1, 5000030},  // in Kelvra's lobby
        {1, 20, 1000030},  // playing Kelvra, open arena
        {1, 22, 2000032},  // playing the separate product, closed arena
        {2, 20, -1},       // left: the status the application reports
        {4, -1, -1},
    };
    EnterRoot();
    NewSession(20, "Duel", 1, 8, 0);
    // A session of the separate product under the same parent, so the status has to follow the
    // session's game and not the window's.
    NewSession(22, "Arena", 1, 4, 0, "KELVRA_ARENA");
    for (const Case& c : cases) {
        sent_.clear();
        room_->UpdatePlayerStatus(c.action, c.group);
        const auto changes = Sent<CMessageTqNetOutFriendsStatusChange>();
        ASSERT_EQ(changes.size(), 1u) << c.action;
        LONG current = 0;
        app_->GetCurrentStatus(&current, 0);
        // For -1 the expected value is read from the application in each pass, so the test doesn't
        // depend on the status the user starts with.
        EXPECT_EQ(changes[0]->GetStatus(), c.expected == -1 ? current : c.expected) << c.action << "/" << c.group;
    }
    sent_.clear();
    room_->UpdatePlayerStatus(0, 20);
    EXPECT_TRUE(Sent<CMessageTqNetOutFriendsStatusChange>().empty()) << "joining publishes nothing";
}

TEST_F(RoomWindowTest, MessagesWhileAGameRunsAreKeptBoundedAndReplayedAfter)
{
    EnterRoot();
    // The flag alone makes the room hold messages back, so no game has to be started.
    room_->m_gameLaunched = true;
    for (int i = 0; i < 3; ++i) NewSession(40 + i, "Later", 1, 8, 0);
    EXPECT_EQ(room_->DeferredCount(), 3u);
    EXPECT_EQ(room_->Groups().Lookup(40), nullptr);
    // Coming back to the lobby replays the kept messages. The game still runs, so each is kept
    // again, and the count has to stay 3 and not grow to 6.
    SendMessageA(room_->GetSafeHwnd(), WM_APP_LOBBY_ACTIVATED, 0, 0);
    driver_.Pump();
    EXPECT_EQ(room_->DeferredCount(), 3u) << "kept again while the game still runs";
    room_->m_gameLaunched = false;
    SendMessageA(room_->GetSafeHwnd(), WM_APP_LOBBY_ACTIVATED, 0, 0);
    driver_.Pump();
    EXPECT_EQ(room_->DeferredCount(), 0u);
    EXPECT_NE(room_->Groups().Lookup(42), nullptr);

    // Beyond the cap the backlog goes and the view starts again after the game.
    room_->m_gameLaunched = true;
    // The loop includes its upper bound and so sends one message more than the cap.
    for (size_t i = 0; i <= mirrendel::LobbyConnection::kMaxDeferred; ++i)
        In(new CMessageTqNetInSessionUpdateGroupSize(40, static_cast<int>(i % 8)));
    EXPECT_LE(room_->DeferredCount(), mirrendel::LobbyConnection::kMaxDeferred);
    room_->m_gameLaunched = false;
    SendMessageA(room_->GetSafeHwnd(), WM_APP_LOBBY_ACTIVATED, 0, 0);
    driver_.Pump();
    EXPECT_EQ(room_->DeferredCount(), 0u);
    // With messages lost, the records can't be trusted to match the service, so they are emptied
    // instead of being updated from half a backlog.
    EXPECT_EQ(room_->Groups().Size(), 0u) << "reset: the groups come again from the service";
}

TEST_F(RoomWindowTest, AParentChainThatLoopsIsRefusedAndWalksEnd)
{
    room_->Connect(1);
    // Group 5 names the unknown parent 6 and is accepted. When 6 then names 5, the chain would run
    // 5, 6, 5 without end, so the second record is refused.
    In(new CMessageTqNetInSessionNewBasicGroup("A", 5, 6, 0, 0, 0, 0, "", 0, "", "FOLDER", ""));
    In(new CMessageTqNetInSessionNewBasicGroup("B", 6, 5, 0, 0, 0, 0, "", 0, "", "FOLDER", ""));
    EXPECT_NE(room_->Groups().Lookup(5), nullptr);
    EXPECT_EQ(room_->Groups().Lookup(6), nullptr) << "the record that closes the loop";
    In(new CMessageTqNetInSessionNewBasicGroup("Zero", 0, 0, 0, 0, 0, 0, "", 0, "", "FOLDER", ""));
    In(new CMessageTqNetInSessionNewBasicGroup("Minus", -1, 0, 0, 0, 0, 0, "", 0, "", "FOLDER", ""));
    In(new CMessageTqNetInSessionNewBasicGroup("Under minus", -9, -1, 0, 0, 0, 0, "", 0, "", "FOLDER", ""));
    // The four are 5, 0, -1 and -9. Zero and negative ids count as groups like any other, so they
    // can't be used as a mark for an invalid record.
    EXPECT_EQ(room_->Groups().Size(), 4u) << "any signed id is a group's";
    ASSERT_NE(room_->Groups().Lookup(-9), nullptr);
    EXPECT_EQ(room_->Groups().Lookup(-9)->GetParentId(), -1);
    // The path runs from the top down to the group itself, and the 0 above -1 isn't part of it.
    EXPECT_EQ(room_->Groups().GetPath(-9), (std::vector<int32_t>{-1, -9}));
    In(new CMessageTqNetInSessionGroupNotAccessible(5, 30));
    EXPECT_EQ(room_->Groups().Lookup(5), nullptr);
}

// The room's presence events go through the host the lobby hands it, where
// the other plug-ins are connected: the status when the friends list starts
// and when a game ends.
TEST_F(RoomWindowTest, PresenceEventsReachThePluginsOnTheLobbysHost)
{
    lobbytest::ListeningHost friends;
    ASSERT_TRUE(friends.Connected());
    room_->SetHost(friends.host);

    ASSERT_EQ(app_->SetCurrentStatus(3), S_OK);
    // wParam tells whether the plug-in started or stopped. Just the start makes the room tell its
    // status.
    SendMessageA(room_->GetSafeHwnd(), WM_APP_PLUGIN_STARTED, 1, 0);
    SendMessageA(room_->GetSafeHwnd(), WM_APP_PLUGIN_STARTED, 0, 0); // stopped: nothing to tell
    room_->UpdatePlayerStatus(4, -1);
    LONG status = 0;
    app_->GetCurrentStatus(&status, 0);
    // The comparison is exact, so it also shows that the stop caused no third event.
    const std::vector<std::pair<UINT, LONG_PTR>> expected = {{4, 3}, {4, status}};
    EXPECT_EQ(friends.heard, expected);
    // The listening host is a local object and goes before TearDown destroys the room, so the room
    // has to let go of it here.
    room_->SetHost(nullptr);
}

// The version finder reads the game's versions file in the profile: its
// service version "1" is below the session's "2", so the join asks whether
// to get the patch; Yes opens the address the finder lists for the
// session's versions, No opens nothing.
TEST_F(RoomWindowTest, TheSuperiorVersionQuestionsYesOpensThePatchTheVersionFinderNames)
{
    lobbytest::RegisterServer(MIRRENDEL_REVISK);
    // A destructor does the unregistering because an ASSERT leaves the test at once, and the
    // finder would then stay registered for the tests after it.
    struct Unregister {
        ~Unregister()
        {
            if (void* lib = dlopen(MIRRENDEL_REVISK, RTLD_NOW | RTLD_LOCAL))
                if (auto un = reinterpret_cast<HRESULT (*)()>(dlsym(lib, "DllUnregisterServer"))) un();
        }
    } unregister;
    BSTR root = nullptr;
    ASSERT_EQ(app_->GetAppUserProfilePath(&root), S_OK);
    const std::string profile = com::AnsiFromBstr(root);
    SysFreeString(root);
    const std::string file = core::ToHostPath(profile + "Core\\Xml\\KELVRA.xml");
    std::filesystem::create_directories(std::filesystem::path(file).parent_path());
    // Removes the versions file on every way out of the test, so later rooms don't find versions
    // for KELVRA.
    struct Remove {
        std::string path;
        ~Remove() { std::filesystem::remove(path); }
    } remove{file};
    std::ofstream(file, std::ios::binary)
        << R"(<root><products><p name="KELVRA"><versions productversion="1.0" tqversion="1" )"
        << R"(patchurl="https://patch.test/kelvra/"><v productversion="1.2" tqversion="2" )"
        << R"(patchurl="https://patch.test/kelvra-1.2.zip"/></versions></p></products></root>)";
    std::vector<std::string> opened;
    shell::SetWebLauncher([&](const std::string&, const std::string& address) {
        opened.push_back(address);
        return true;
    });
    // Declared after opened and so destroyed before it. The launcher writes to that vector by
    // reference and must be gone first.
    struct Restore {
        ~Restore() { shell::SetWebLauncher({}); }
    } restore;
    // A room made now has the finder.
    room_->DestroyWindow();
    room_ = std::make_unique<TestRoom>(&lobby_);
    room_->SetRoomTypeKeys("KELVRA|KELVRA_CTF|KELVRA_ARENA");
    room_->SetRequestSink([this](const CMessage& m) { sent_.emplace_back(const_cast<CMessage&>(m).CreateCopy()); });
    ASSERT_TRUE(room_->Create(IDD_ROOM, &lobby_));
    driver_.Pump();
    EnterRoot();
    In(new CMessageTqNetInSessionNewSession("Duel", 20, 8, 0, 1, 0, "", 0, "", "KELVRA", 10, "2", "1.2", "10.0.0.5",
                                            "192.168.1.5"));
    // No comes first. The list of opened addresses is compared once at the end with a single
    // entry, so an address opened by No would show up as a second one.
    for (const int answer : {IDNO, IDYES}) {
        room_->boxes.clear();
        room_->boxAnswer = answer;
        sent_.clear();
        room_->JoinGroup(20);
        ASSERT_EQ(room_->boxes.size(), 1u);
        EXPECT_EQ(room_->boxes[0],
                  client::SafeFormat(Translated("DialogSession.SessionError.JoinSuperiorVersion"), {"1.0", "1.2"}));
        // Whatever the answer, the join itself isn't sent, as the version here is still too low.
        EXPECT_TRUE(Sent<CMessageTqNetOutSessionJoinSession>().empty());
    }
    EXPECT_EQ(opened, (std::vector<std::string>{"https://patch.test/kelvra-1.2.zip"}));
}

// A room whose install check is the window's own.
class DetectingRoom : public TestRoom {
public:
    using TestRoom::TestRoom;

protected:
    // Names CDialogRoom explicitly to pass over TestRoom's fixed answer, while the recorded boxes
    // and passwords of TestRoom stay in use.
    bool IsGameInstalled(const std::string& key, const GameInfo& game, bool detect) override
    {
        return CDialogRoom::IsGameInstalled(key, game, detect);
    }
};

// A publisher-SDK game the catalogue does not yet know as installed: the
// join asks the game finder, which finds it where the service's games key
// names its program, and the join goes out instead of the not-installed box.
TEST_F(RoomWindowTest, AJoinLooksForAGameNotYetKnownAsInstalledWithTheGameFinder)
{
    testsupport::TempFolder folder("room-detect");
    const std::string program = folder.path + "/linkpeer.exe";
    std::ofstream(program) << "game\n";
    // Gives the host path the form a game would have stored: /tmp/a/linkpeer.exe becomes
    // C:\tmp\a\linkpeer.exe.
    std::string windows = "C:" + program;
    std::replace(windows.begin(), windows.end(), '/', '\\');
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Oberane\\Tessary Games\\LINKPEER", 0, nullptr, 0,
                              KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    // The size of a REG_SZ value counts the terminating zero, hence the one added.
    RegSetValueExA(key, "exec", 0, REG_SZ, reinterpret_cast<const BYTE*>(windows.c_str()), DWORD(windows.size() + 1));
    RegCloseKey(key);
    // Deletes the key on every way out, so other tests don't find the game installed.
    struct Forget {
        ~Forget() { RegDeleteKeyA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Oberane\\Tessary Games\\LINKPEER"); }
    } forget;
    room_->DestroyWindow();
    // The room from SetUp gives a fixed answer for installed games, so it is replaced before any
    // group is entered.
    room_ = std::make_unique<DetectingRoom>(&lobby_);
    room_->SetRoomTypeKeys("LINKPEER");
    room_->SetRequestSink([this](const CMessage& m) { sent_.emplace_back(const_cast<CMessage&>(m).CreateCopy()); });
    ASSERT_TRUE(room_->Create(IDD_ROOM, &lobby_));
    driver_.Pump();
    room_->Connect(1);
    In(new CMessageTqNetInSessionNewBasicGroup("Link Peer", 10, 0, 500, 0, 0, 0, "", 0, "", "LINKPEER", ""));
    room_->JoinGroup(10);
    In(new CMessageTqNetInSessionJoinSession(1, 0, 10));
    sent_.clear();
    room_->boxes.clear();
    In(new CMessageTqNetInSessionNewSession("Duel", 20, 8, 0, 1, 0, "", 0, "", "LINKPEER", 10, "", "", "10.0.0.5",
                                            "192.168.1.5"));
    room_->JoinGroup(20);
    EXPECT_TRUE(room_->boxes.empty()) << (room_->boxes.empty() ? "" : room_->boxes[0]);
    // Exactly one request and no box: the finder was asked during the join itself, and the user
    // didn't have to join a second time.
    ASSERT_EQ(Sent<CMessageTqNetOutSessionJoinSession>().size(), 1u);
    EXPECT_EQ(Sent<CMessageTqNetOutSessionJoinSession>()[0]->GetGroupId(), 20);
}

} // namespace roomtest
