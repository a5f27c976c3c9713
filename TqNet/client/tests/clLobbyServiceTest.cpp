#include "client/clLobbyService.h"

#include "LobbyTestKit.h"

#include <functional>
#include <gtest/gtest.h>

using namespace lobbytest;
using proxytest::Items;
using Calls = std::vector<std::string>;

namespace {

// A running service whose router connection has no endpoint (router sends
// fail) and whose queue the test fills.
struct Fixture {
    Fixture()
    {
        g_calls.clear();
        EXPECT_TRUE(service.Init(&router, &queue, "alice", "10.0.0.2", "255.0.0.0"));
        service.SetRunning(true);
        RecordAll(service);
    }
    // The engine's step for the queue's head.
    bool HandleHead()
    {
        bool handled = false;
        const bool ok = service.Dispatch(queue.PeekType(), handled);
        EXPECT_TRUE(handled);
        return ok;
    }
    CConnection router;
    CMsgQueue queue;
    clLobbyService service;
};

} // namespace

TEST(clLobbyService, GroupRequestsCarryTheirFieldsInOrder)
{
    Fixture f;
    clLobbyService& s = f.service;
    f.service.m_list->AddGroup(5, 7);
    struct Row {
        std::function<bool()> send;
        const char* items;
    } rows[] = {
        {[&] { return s.JoinLobby(5, 7, "pw", 3); }, "s:23 l(s:5 s:pw s:3)"},
        {[&] { return s.JoinRoom(5, 7, "pw", 2, "1.0", 4); }, "s:24 l(s:5 s:pw s:4 s:1 s:1.0)"},
        {[&] { return s.JoinRoom(5, 7, "", 0, "1.0", -1); }, "s:24 l(s:5 s: s:-1 s:0 s:1.0)"},
        {[&] { return s.LeaveGroup(5, 7); }, "s:8 l(s:5)"},
        {[&] { return s.CreateRoom(5, 7, "A", "B", 65535, 2, 3, nullptr, 0, "C", "D", "E"); },
         "s:12 l(s:5 s:A s:B s:65535 s:2 s:3 b: s:C s:D s:E)"},
        {[&] { return s.CreateRoom(5, 7, "A", "B", 1, 2, 3, "xy", 2, "C", "D", "E"); },
         "s:12 l(s:5 s:A s:B s:1 s:2 s:3 b:7879 s:C s:D s:E)"},
        {[&] { return s.StartMatch(5, 7); }, "s:17 l(s:5)"},
        {[&] { return s.MatchFinished(5, 7); }, "s:16 l(s:5)"},
        {[&] { return s.NewMaster(5, 7, "bob"); }, "s:27 l(s:5 s:bob)"},
        {[&] { return s.PlayerKick(5, 7, "bob", "spam"); }, "s:10 l(s:5 s:bob s:spam)"},
        {[&] { return s.GetParentGroupID(5, 7); }, "s:14 l(s:5)"},
        {[&] { return s.UpdatePing(5, 7, 65535); }, "s:32 l(s:5 s:65535)"},
        {[&] { return s.SubmitMatchResults(5, 7, L({"r", 2})); }, "s:30 l(s:r s:2)"},
        {[&] { return s.UpdateGroupSettings(5, 7, -1, 0, 1, -1, 0, nullptr, nullptr, 0); },
         "s:31 l(s:5 s:22 s:4 s:0)"},
        {[&] { return s.UpdateGroupSettings(5, 7, -1, -1, -1, -1, -1, nullptr, "xy", 0); }, "s:31 l(s:5 s:0)"},
        {[&] { return s.UpdateGroupSettings(5, 7, 1, 1, 1, 10, 20, "t", "xy", 2); },
         "s:31 l(s:5 s:127 s:7 s:10 s:20 s:t b:7879)"},
        {[&] { return s.UpdateGroupSettings(5, 7, 0, -1, -1, -1, -1, "", nullptr, 0); }, "s:31 l(s:5 s:33 s:0 s:)"},
        {[&] { return s.GameStart(5, 7); }, "s:15 l(s:5)"},
        {[&] { return s.GameConnected(5, 7); }, "s:34 l(s:5)"},
        {[&] { return s.GameFinished(5, 7); }, "s:35 l(s:5)"},
        {[&] { return s.GameReady(5, 7, "xy", 2, "1.2.3.4", 27000); }, "s:33 l(s:5 b:7879 s:27000 s:1.2.3.4)"},
        {[&] { return s.GameUpdateInfo(5, 7, "xy", 2, 27000, "1.2.3.4"); }, "s:41 l(s:5 b:7879 s:27000 s:1.2.3.4)"},
        {[&] { return s.PlayerBan(5, 7, "p", "q"); }, "s:36 l(s:5 s:p s:q)"},
        {[&] { return s.PlayerUnban(5, 7, "p"); }, "s:40 l(s:5 s:p)"},
        {[&] { return s.GetPlayerBannedList(5, 7); }, "s:37 l(s:5)"},
        {[&] { return s.GroupNumberRequest(5, 7, -3); }, "s:9 l(s:5 s:-3)"},
    };
    for (const Row& row : rows) {
        // The server is known but not connected: the request is held as sent.
        ASSERT_TRUE(row.send()) << row.items;
        ASSERT_FALSE(s.m_list->m_pendingRequests.empty());
        const LobbySrvMessage* held = s.m_list->m_pendingRequests.back();
        EXPECT_EQ(Items(held->m_payload), row.items);
        EXPECT_EQ(held->m_groupId, 5);
        EXPECT_EQ(held->m_serverId, 7);
        EXPECT_EQ(held->m_destination, clKindLobbyServer);
        EXPECT_EQ(held->m_type, clLobbyMsg);
    }
    // Without the list, or stopped, nothing is sent.
    s.SetRunning(false);
    EXPECT_FALSE(s.JoinLobby(5, 7, "pw", 3));
    EXPECT_FALSE(s.WakeUp());
    EXPECT_FALSE(s.DropLobbySrv(7));
    EXPECT_FALSE(s.IsAlive());
    EXPECT_EQ(s.GetMessage(), nullptr);
    s.SetRunning(true);
    s.Reset();
    EXPECT_FALSE(s.JoinLobby(5, 7, "pw", 3));
    EXPECT_FALSE(s.DropAllLobbySrv());
}

TEST(clLobbyService, RouterRequestsAndBroadcasts)
{
    proxytest::Peer router;
    clLobbyService s;
    ASSERT_TRUE(s.Init(&router.connection, nullptr, "alice", "10.0.0.2", "255.0.0.0"));
    s.SetRunning(true);
    proxytest::CheckSent(router, {
        {[&] { return s.LobbyLogin("kelvra", 0); }, clLobbyMsg, "s:21 l(s:kelvra)"},
        {[&] { return s.PlayerGroupGet("bob"); }, clLobbyMsg, "s:106 l(s:bob)"},
    });
    EXPECT_EQ(s.m_ipAdrPublic, 0);
    EXPECT_EQ(s.m_list->m_ipAdrPublic, 0);

    ServerPeer server(*s.m_list, 7, true, s.m_ipAdrPublic);
    ASSERT_TRUE(server.login);
    EXPECT_EQ(Items(*server.login->m_payload), "s:alice s:0 s:10.0.0.2 s:255.0.0.0");
    ASSERT_TRUE(s.WakeUp());
    ASSERT_TRUE(s.Sleep());
    ASSERT_TRUE(s.BroadcastData("xy", 2));
    for (const char* expected : {"s:6 l(s:6)", "s:5 l()", "s:42 l(b:7879)"}) {
        auto m = server.Next();
        ASSERT_TRUE(m) << expected;
        EXPECT_EQ(Items(*m->m_payload), expected);
    }
}

TEST(clLobbyService, InitKeepsTheFirstListAndCallbacksAreBorrowed)
{
    CConnection router;
    clLobbyService s;
    EXPECT_FALSE(s.Init(nullptr, nullptr, "a", "", ""));
    EXPECT_FALSE(s.Init(&router, nullptr, nullptr, "", ""));
    ASSERT_TRUE(s.Init(&router, nullptr, "an-alias-longer-than-fifteen", std::string(200, '9').c_str(), "255"));
    CLobbySrvConnectionList* first = s.m_list;
    EXPECT_STREQ(first->m_alias, "an-alias-longer");
    EXPECT_EQ(std::string(first->m_address), std::string(128, '9'));
    EXPECT_TRUE(s.Init(&router, nullptr, "other", "1", "2"));
    EXPECT_EQ(s.m_list, first);
    EXPECT_STREQ(first->m_alias, "an-alias-longer");

    struct Counted : clLobbyCB {
        explicit Counted(int& d) : deaths(d) {}
        ~Counted() override { ++deaths; }
        int& deaths;
    };
    int deaths = 0;
    {
        Counted one(deaths), two(deaths);
        EXPECT_TRUE(s.SetCallbacks(&one));
        EXPECT_TRUE(s.SetCallbacks(&two)); // the first stays the caller's
        EXPECT_EQ(deaths, 0);
        EXPECT_EQ(s.m_callbacks, &two);
        EXPECT_TRUE(s.SetOnLobbyLogin(nullptr)); // no default object left: stored nowhere, still true
    }
    EXPECT_EQ(deaths, 2);
}

// Each row: a message, and the callback lines it gives (none: rejected).
struct HandlerRow {
    const char* name;
    std::function<CCurMessage*()> message;
    Calls calls;
    bool ok;
};

class LobbyHandlers : public ::testing::TestWithParam<HandlerRow> {};

TEST_P(LobbyHandlers, CheckEveryItemBeforeAnyCallback)
{
    const HandlerRow& row = GetParam();
    Fixture f;
    f.queue.Push(row.message());
    ASSERT_EQ(f.queue.Count(), 1u);
    EXPECT_EQ(f.HandleHead(), row.ok);
    EXPECT_EQ(g_calls, row.calls);
    EXPECT_EQ(f.queue.Count(), 0u); // taken, whatever it held
}

const std::string k128(128, 'r'), k129(129, 'r'), k200(200, 'r');
const std::string kName32(32, 'n'), kName33(33, 'n');

INSTANTIATE_TEST_SUITE_P(
    Answers, LobbyHandlers,
    ::testing::Values(
        HandlerRow{"LoginOk", [] { return Msg(38, L({21})); }, {"OnLobbyLogin 38 0"}, true},
        HandlerRow{"LoginRefused", [] { return Msg(39, L({21, L({13})})); }, {"OnLobbyLogin 39 13"}, true},
        HandlerRow{"LoginRefusedWithoutReason", [] { return Msg(39, L({21})); }, {}, false},
        HandlerRow{"LoginReasonNotANumber", [] { return Msg(39, L({21, L({L({})})})); }, {}, false},
        HandlerRow{"EnvelopeNotALobbyMessage",
                   [] {
                       clDataList p;
                       p.AddBinary("\x15", 1); // request 21, but a plain answer
                       return new CCurMessage(38, &p, 7);
                   },
                   {},
                   false},
        HandlerRow{"JoinRoomRefusedWithText", [] { return Reply(39, 24, L({5, 77, "full"})); },
                   {"OnJoinRoom 39 5 full 77 7"}, true},
        HandlerRow{"JoinRoomWithoutText", [] { return Reply(38, 24, L({77})); }, {"OnJoinRoom 38 0 '' 77 7"}, true},
        HandlerRow{"JoinLobbyUnknownServer", [] { return Reply(39, 23, L({19, 100})); },
                   {"OnJoinLobby 39 19 '' 100 7"}, true},
        HandlerRow{"JoinLobbyLongReasonIsCut", [] { return Reply(39, 23, L({5, 100, k200})); },
                   {"OnJoinLobby 39 5 " + k128 + " 100 7"}, true},
        HandlerRow{"JoinLobbyTextNotAText", [] { return Reply(38, 23, L({100, L({})})); }, {}, false},
        HandlerRow{"JoinWithoutGroup", [] { return Reply(38, 23, L({})); }, {}, false},
        HandlerRow{"JoinWithoutFields", [] { return Msg(38, L({23})); }, {}, false},
        HandlerRow{"CreateRoomRefused", [] { return Reply(39, 12, L({4, "myroom"})); },
                   {"OnCreateRoom 39 4 myroom 0 0"}, true},
        HandlerRow{"CreateRoomNameTooLong", [] { return Reply(38, 12, L({1001, kName33, 7})); }, {}, false},
        HandlerRow{"StartMatch", [] { return Reply(38, 17, L({5})); }, {"OnStartMatch 38 0 5 7"}, true},
        HandlerRow{"MatchFinished", [] { return Reply(39, 16, L({2, 5})); }, {"OnMatchFinished 39 2 5 7"}, true},
        HandlerRow{"MasterNew", [] { return Reply(38, 27, L({"bob", 5})); }, {"OnMasterNew 38 0 bob 5 7"}, true},
        HandlerRow{"MasterNewAliasTooLong", [] { return Reply(38, 27, L({"sixteen-chars-xx", 5})); }, {}, false},
        HandlerRow{"PlayerKick", [] { return Reply(39, 10, L({3, "bob", 5})); }, {"OnPlayerKick 39 3 bob 5 7"}, true},
        HandlerRow{"ParentGroup", [] { return Reply(38, 14, L({5, 1})); }, {"OnGetParentGroupID 38 0 5 7 1"}, true},
        HandlerRow{"ParentGroupRefused", [] { return Reply(39, 14, L({2, 5})); },
                   {"OnGetParentGroupID 39 2 5 7 0"}, true},
        HandlerRow{"ParentGroupWithoutParent", [] { return Reply(38, 14, L({5})); }, {}, false},
        HandlerRow{"GroupLeave", [] { return Reply(38, 8, L({5})); }, {"OnGroupLeave 38 0 5 7"}, true},
        HandlerRow{"GroupSettings", [] { return Reply(38, 31, L({5})); }, {"OnUpdateGroupSettings 38 0 5 7"}, true},
        HandlerRow{"MatchResults", [] { return Reply(38, 30, L({99})); }, {"OnSubmitMatchResult 38 0 99"}, true},
        HandlerRow{"GameStart", [] { return Reply(38, 15, L({5})); }, {"OnGameStart 38 0 5 7"}, true},
        HandlerRow{"GameReady", [] { return Reply(38, 33, L({5})); }, {"OnGameReady 38 0 5 7"}, true},
        HandlerRow{"GameUpdateInfo", [] { return Reply(38, 41, L({5})); }, {"OnGameUpdateInfo 38 0 5 7"}, true},
        HandlerRow{"PlayerBan", [] { return Reply(38, 36, L({5, "bob"})); }, {"OnPlayerBan 38 0 5 7 bob"}, true},
        HandlerRow{"PlayerUnban", [] { return Reply(39, 40, L({6, 5, "bob"})); }, {"OnPlayerUnban 39 6 5 7 bob"},
                   true},
        HandlerRow{"Message42", [] { return Msg(38, L({42})); }, {"OnLobbyMessage42 38 0"}, true}),
    [](const auto& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(
    Notices, LobbyHandlers,
    ::testing::Values(
        HandlerRow{"MatchStarted", [] { return Msg(62, L({5, 3})); }, {"OnMatchStarted 5 7 3"}, true},
        HandlerRow{"MatchStartedShort", [] { return Msg(62, L({5})); }, {}, false},
        HandlerRow{"MatchReady", [] { return Msg(65, L({5})); }, {"OnMatchReady 5 7"}, true},
        HandlerRow{"MatchReadyWithoutFields", [] { return Msg(65, L({})); }, {}, false},
        HandlerRow{"GameStartedEmptyData",
                   [] { return Msg(56, L({5, Item::Block(""), 27000, "1.2.3.4", "5.6.7.8"})); },
                   {"OnGameStarted 5 7 null 0 1.2.3.4 5.6.7.8 27000"}, true},
        HandlerRow{"GameStartedData", [] { return Msg(56, L({5, Item::Block("xy"), 1, "a", "b"})); },
                   {"OnGameStarted 5 7 ptr 2 a b 1"}, true},
        HandlerRow{"GameStartedDataNotABlock", [] { return Msg(56, L({5, "xy", 1, "a", "b"})); }, {}, false},
        HandlerRow{"GameStartedAddressTooLong", [] { return Msg(56, L({5, Item::Block(""), 1, k129, "b"})); }, {},
                   false},
        HandlerRow{"WakeUp", [] { return Msg(6, L({})); }, {"OnWakeUp 7"}, true},
        HandlerRow{"WakeUpAnswerHasNoSlot", [] { return Reply(38, 6, L({})); }, {}, false},
        HandlerRow{"KickOut", [] { return Msg(61, L({5, k128})); }, {"OnKickOut 5 7 " + k128}, true},
        HandlerRow{"KickOutReasonTooLong", [] { return Msg(61, L({5, k129})); }, {}, false},
        HandlerRow{"Message63", [] { return Msg(63, L({4, "hi"})); }, {"OnLobbyMessage63 4 7 hi"}, true},
        HandlerRow{"Message66", [] { return Msg(66, L({"bob", Item::Block("xy")})); },
                   {"OnLobbyMessage66 bob ptr 2"}, true},
        HandlerRow{"Message66WithoutData", [] { return Msg(66, L({"bob"})); }, {}, false},
        HandlerRow{"PlayerGroupGetTwoPairs", [] { return Msg(106, L({"bob", L({1, 2}), L({3, 4})})); },
                   {"OnPlayerGroupGet bob 2 1", "OnPlayerGroupGet bob 4 3", "OnPlayerGroupGet bob 0 0"}, true},
        HandlerRow{"PlayerGroupGetNoPair", [] { return Msg(106, L({"bob"})); }, {"OnPlayerGroupGet bob 0 0"}, true},
        HandlerRow{"PlayerGroupGetShortPairSkipped", [] { return Msg(106, L({"bob", L({1}), L({3, 4}), "x"})); },
                   {"OnPlayerGroupGet bob 4 3", "OnPlayerGroupGet bob 0 0"}, true},
        HandlerRow{"PlayerGroupGetWithoutAlias", [] { return Msg(106, L({L({1, 2})})); }, {}, false}),
    [](const auto& info) { return std::string(info.param.name); });

const std::string kLobby100 = "0 Main 100 7 0 1 2 boss kelvra kelvra null 0 500 12 9";
std::string RoomLine(const char* slot, int id, const std::string& info = "ptr 2", const std::string& name = "room")
{
    return std::string(slot) + " 3 " + name + " " + std::to_string(id) + " 7 100 1 2 boss kelvra kelvra 1.0 2.0 " +
           info + " 8 2 4 1 10.0.0.1 10.0.0.2 9";
}
clDataList Member(const char* alias, const clDataList& others, bool ping = false)
{
    clDataList m = L({alias, 1, "1.1.1.1", "2.2.2.2", Item::Block(""), others});
    if (ping) m.AddNumber(int32_t(40));
    return m;
}
std::string MemberLine(const char* alias, int group, int ping = 65535, int justJoined = 0)
{
    return std::string("OnMemberJoined ") + alias + " 1 " + std::to_string(group) + " 7 1.1.1.1 2.2.2.2 " +
           std::to_string(ping) + " null 0 " + std::to_string(justJoined);
}
clDataList Truncated(clDataList l)
{
    l.DeleteLast();
    return l;
}

INSTANTIATE_TEST_SUITE_P(
    Groups, LobbyHandlers,
    ::testing::Values(
        HandlerRow{"NewLobby", [] { return Msg(54, Lobby(100)); }, {"OnNewLobby " + kLobby100}, true},
        HandlerRow{"NewRoom", [] { return Msg(54, Room(1000)); }, {RoomLine("OnNewRoom", 1000)}, true},
        HandlerRow{"NewRoomName32", [] { return Msg(54, Room(1000, 7, kName32)); },
                   {RoomLine("OnNewRoom", 1000, "ptr 2", kName32)}, true},
        HandlerRow{"NewRoomName33", [] { return Msg(54, Room(1000, 7, kName33)); }, {}, false},
        HandlerRow{"NewRoomEmptyInfo", [] { return Msg(54, Room(1000, 7, "room", Item::Block(""))); },
                   {RoomLine("OnNewRoom", 1000, "null 0")}, true},
        HandlerRow{"NewRoomInfoNotABlock", [] { return Msg(54, Room(1000, 7, "room", Item("x"))); },
                   {RoomLine("OnNewRoom", 1000, "null 0")}, true},
        HandlerRow{"NewRoomShort", [] { return Msg(54, Truncated(Room(1000))); }, {}, false},
        HandlerRow{"NewLobbyShort", [] { return Msg(54, Truncated(Lobby(100))); }, {}, false},
        HandlerRow{"NewGroupWithoutRecord", [] { return Msg(54, L({})); }, {}, false},
        HandlerRow{"GroupInfoOwnSubsMembers",
                   [] {
                       return Msg(53, L({100, 448, Lobby(100), L({Room(1000), Room(1001)}),
                                         L({Member("carol", L({7, 9})), Member("dave", L({}), true)})}));
                   },
                   {"OnLobbyInfo " + kLobby100, RoomLine("OnNewRoom", 1000), RoomLine("OnNewRoom", 1001),
                    MemberLine("carol", 100), MemberLine("carol", 7), MemberLine("carol", 9),
                    MemberLine("dave", 100, 40)},
                   true},
        HandlerRow{"GroupInfoMaskZero", [] { return Msg(53, L({100, 0, Lobby(100), L({Room(1000)})})); }, {}, true},
        HandlerRow{"GroupInfoWithoutMask", [] { return Msg(53, L({100})); }, {}, false},
        HandlerRow{"GroupInfoRoomAsOwnRecord", [] { return Msg(53, L({1000, 64, Room(1000)})); },
                   {RoomLine("OnRoomInfo", 1000)}, true},
        HandlerRow{"GroupInfoWalkEndsAtNonList",
                   [] { return Msg(53, L({100, 256, "x", L({Room(1000), "x", Room(1001)})})); },
                   {RoomLine("OnNewRoom", 1000)}, true},
        HandlerRow{"GroupInfoBadRecordSkipped",
                   [] { return Msg(53, L({100, 256, "x", L({Room(1000, 7, kName33), Room(1001)})})); },
                   {RoomLine("OnNewRoom", 1001)}, true},
        HandlerRow{"GroupInfoMemberWithoutDataEnds",
                   [] {
                       return Msg(53, L({100, 128, "x", "x",
                                         L({Member("carol", L({})), L({"dave", 0, "1.1.1.1", "2.2.2.2"})})}));
                   },
                   {MemberLine("carol", 100)}, false},
        HandlerRow{"GroupInfoMemberOthersNotAList",
                   [] { return Msg(53, L({100, 128, "x", "x", L({L({"d", 0, "a", "b", Item::Block(""), 7})})})); },
                   {}, false},
        HandlerRow{"GroupRemove", [] { return Msg(55, L({300})); }, {"OnGroupRemove 300 7"}, true},
        HandlerRow{"GroupRemoveWithoutGroup", [] { return Msg(55, L({})); }, {}, false},
        HandlerRow{"MemberJoin", [] { return Msg(50, L({"carol", 2, 5, "1.1.1.1", "2.2.2.2", Item::Block("d")})); },
                   {"OnMemberJoined carol 1 5 7 1.1.1.1 2.2.2.2 65535 ptr 1 1"}, true},
        HandlerRow{"MemberJoinAliasTooLong",
                   [] { return Msg(50, L({kName33, 0, 5, "1.1.1.1", "2.2.2.2", Item::Block("")})); }, {}, false},
        HandlerRow{"MemberLeaveTwoGroups", [] { return Msg(51, L({"carol", 4, 5})); },
                   {"OnMemberLeave carol 4 7", "OnMemberLeave carol 5 7"}, true},
        HandlerRow{"MemberLeaveNoGroup", [] { return Msg(51, L({"carol"})); }, {}, true},
        HandlerRow{"MembersList", [] { return Msg(151, L({5, L({"a", 0}), L({"b", 3})})); },
                   {"OnMembersList 5 7 a 0", "OnMembersList 5 7 b 1"}, true},
        HandlerRow{"MembersListMalformedEntry", [] { return Msg(151, L({5, L({"a", 0}), L({"b"})})); },
                   {"OnMembersList 5 7 a 0"}, false},
        HandlerRow{"UpdatePing", [] { return Msg(32, L({5, L({"a", 40}), L({"b", 65535})})); },
                   {"OnUpdatePlayerPing 5 7 a 40", "OnUpdatePlayerPing 5 7 b 65535"}, true},
        HandlerRow{"UpdatePingAnswerIsNoNotice", [] { return Reply(38, 32, L({5})); }, {}, false},
        HandlerRow{"MasterChangeWithoutAddresses", [] { return Msg(59, L({5, "bob"})); },
                   {"OnMasterChanged 5 7 bob '' ''"}, true},
        HandlerRow{"MasterChange", [] { return Msg(59, L({5, "bob", "1.1.1.1", "2.2.2.2"})); },
                   {"OnMasterChanged 5 7 bob 1.1.1.1 2.2.2.2"}, true},
        HandlerRow{"MasterChangeAddressNotAText", [] { return Msg(59, L({5, "bob", L({})})); }, {}, false},
        HandlerRow{"GroupConfigUpdate", [] { return Msg(57, L({5, 3})); }, {"OnGroupConfigUpdate 5 7 3"}, true},
        HandlerRow{"BannedList", [] { return Msg(64, L({5, "a", "b"})); },
                   {"OnPlayerBannedList 5 7 a", "OnPlayerBannedList 5 7 b"}, true},
        HandlerRow{"BannedListAliasTooLong", [] { return Msg(64, L({5, "a", "sixteen-chars-xx"})); },
                   {"OnPlayerBannedList 5 7 a"}, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(clLobbyService, RecordsTellTheListWhereGroupsLive)
{
    Fixture f;
    f.queue.Push(Msg(54, Lobby(100, 8), 0)); // from the router, naming server 8
    f.queue.Push(Msg(53, L({100, 256, "x", L({Room(1000), Room(1001, 9)})})));
    EXPECT_TRUE(f.HandleHead());
    EXPECT_TRUE(f.HandleHead());
    ASSERT_TRUE(f.service.m_list->IsKnown(8));
    EXPECT_EQ(f.service.m_list->Find(8)->m_groups.front(), 100);
    EXPECT_EQ(f.service.m_list->Find(7)->m_groups.front(), 1000);
    EXPECT_EQ(f.service.m_list->Find(9)->m_groups.front(), 1001);
    f.queue.Push(Msg(55, L({1000})));
    EXPECT_TRUE(f.HandleHead());
    EXPECT_TRUE(f.service.m_list->Find(7)->m_groups.empty());
    // Not running: records are refused and nothing is learnt.
    f.service.SetRunning(false);
    f.queue.Push(Msg(54, Room(2000, 10)));
    EXPECT_FALSE(f.HandleHead());
    EXPECT_FALSE(f.service.m_list->IsKnown(10));
}

namespace {
bool g_knownAtSlot = false;
clLobbyService* g_service = nullptr;
void CreateRoomSeen(uint8_t, int32_t, const char*, int32_t groupId, int32_t server)
{
    const LobbySrvRecord* r = g_service->m_list->Find(server);
    g_knownAtSlot = r && !r->m_groups.empty() && r->m_groups.back() == groupId;
}
} // namespace

TEST(clLobbyService, CreatedRoomIsRecordedBeforeItsSlot)
{
    Fixture f;
    g_service = &f.service;
    f.service.SetOnCreateRoom(&CreateRoomSeen);
    f.queue.Push(Reply(38, 12, L({1001, "new", 8})));
    EXPECT_TRUE(f.HandleHead());
    EXPECT_TRUE(g_knownAtSlot);
}

TEST(clLobbyService, JoinAnswersFromTheRouterDriveTheList)
{
    Fixture f;
    CLobbySrvConnectionList& list = *f.service.m_list;
    list.AddGroup(100, 7);
    list.AddGroup(200, 8);
    ASSERT_TRUE(f.service.JoinLobby(100, 7, "", 0));
    ASSERT_TRUE(f.service.GetParentGroupID(100, 7));
    ASSERT_TRUE(f.service.JoinLobby(200, 8, "", 0));
    list.m_servers[7].m_state = list.m_servers[8].m_state = 1;

    // Refused by the router: every held request of that server is answered.
    f.queue.Push(Msg(39, L({3, L({44, 7})}), 0));
    EXPECT_TRUE(f.service.HandleLobbySrvJoin());
    EXPECT_EQ(list.Find(7)->m_state, 0);
    // Granted, but the port does not read as one: answered as a failed connect.
    f.queue.Push(Msg(38, L({3, L({8, "127.0.0.1", 70000})}), 0));
    EXPECT_FALSE(f.service.HandleLobbySrvJoin());
    EXPECT_FALSE(list.IsConnecting(8));
    std::vector<std::string> replies;
    while (CCurMessage* m = f.service.GetMessage()) {
        replies.push_back(std::to_string(m->m_source) + ": " + Items(*m->m_data));
        delete m;
    }
    EXPECT_EQ(replies, (std::vector<std::string>{"7: s:39 l(s:23 l(s:44 s:100))", "7: s:39 l(s:14 l(s:44 s:100))",
                                                 "8: s:39 l(s:23 l(s:16 s:200))"}));
    // Fields missing: nothing changes.
    f.queue.Push(Msg(39, L({3, L({44})}), 0));
    EXPECT_FALSE(f.service.HandleLobbySrvJoin());
    f.queue.Push(Msg(38, L({3, L({8, "127.0.0.1"})}), 0));
    EXPECT_FALSE(f.service.HandleLobbySrvJoin());
    EXPECT_EQ(f.queue.Count(), 0u);
}

TEST(clLobbyService, LobbyServerLoginAnswerCountsOnlyForItsOwnConnection)
{
    Fixture f;
    CLobbySrvConnectionList& list = *f.service.m_list;
    list.AddGroup(100, 7);
    list.AddGroup(200, 8);
    auto login = [](uint8_t type, const clDataList& fields, uint32_t from) {
        clDataList p = L({210, fields});
        return new CCurMessage(type, &p, from);
    };
    struct Row {
        const char* name;
        CCurMessage* message;
        bool ok;
        uint8_t state7;
    } rows[] = {
        {"unknown server", login(38, L({99}), 99), true, 0},
        {"for another server", login(38, L({8}), 7), false, 0},
        {"missing id", login(38, L({}), 7), false, 0},
        {"other type", new CCurMessage(210, nullptr, 7), true, 0},
        {"granted", login(38, L({7}), 7), true, 2},
        {"refused", login(39, L({12, 7}), 7), true, 0},
        {"refused without id", login(39, L({12}), 7), false, 0},
    };
    for (const Row& row : rows) {
        f.queue.Push(row.message);
        EXPECT_EQ(f.service.HandleLobbySrvLogin(), row.ok) << row.name;
        EXPECT_EQ(list.Find(7)->m_state, row.state7) << row.name;
        EXPECT_FALSE(list.IsKnown(99)) << row.name;
        EXPECT_EQ(list.Find(8)->m_state, 0) << row.name;
    }
}

TEST(clLobbyService, LostServerAndIdleApplyTheStopRule)
{
    Fixture f;
    CLobbySrvConnectionList& list = *f.service.m_list;
    list.AddGroup(100, 7);
    list.m_servers[7].m_state = 2;
    // Removed by the router while a made-up reply waits: still running.
    f.queue.Push(Msg(19, L({7}), 0));
    EXPECT_TRUE(f.service.HandleLobbySrvRemoved());
    EXPECT_FALSE(list.IsKnown(7));
    while (CCurMessage* m = f.service.GetMessage()) f.queue.Push(m);
    EXPECT_EQ(f.queue.Count(), 2u);
    EXPECT_TRUE(f.HandleHead()); // group removed
    EXPECT_EQ(g_calls, Calls{"OnGroupRemove 100 7"});
    EXPECT_TRUE(f.service.IsRunning());
    EXPECT_TRUE(f.HandleHead()); // server lost: nothing left, so the lobby stops
    EXPECT_EQ(g_calls.back(), "OnLobbyDisconnection 7");
    EXPECT_FALSE(f.service.IsRunning());
    EXPECT_FALSE(f.service.HandleLobbySrvRemoved()); // needs running

    Fixture g;
    g.service.m_list->AddGroup(1, 3);
    EXPECT_TRUE(g.service.HandleIdle());
    EXPECT_TRUE(g.service.IsRunning()); // a server is still known
    g.service.m_list->LobbySrvLost(3);
    EXPECT_TRUE(g.service.HandleIdle());
    EXPECT_TRUE(g.service.IsRunning()); // its made-up reply still waits
    delete g.service.GetMessage();
    EXPECT_TRUE(g.service.HandleIdle());
    EXPECT_FALSE(g.service.IsRunning());
}

TEST(clLobbyService, RecordsWithoutAPayloadNeverReachAHandler)
{
    Fixture f;
    auto* bare = new CCurMessage(clLobbyMsg, nullptr, 7);
    delete bare->m_data;
    bare->m_data = nullptr;
    f.queue.Push(bare); // refused and deleted
    EXPECT_EQ(f.queue.Count(), 0u);
    for (uint16_t key : {6, 21, 53, 54, 106, 151}) {
        bool handled = false;
        EXPECT_FALSE(f.service.Dispatch(key, handled)) << key;
        EXPECT_TRUE(handled);
    }
    EXPECT_TRUE(g_calls.empty());
    bool handled = true;
    EXPECT_FALSE(f.service.Dispatch(52, handled));
    EXPECT_FALSE(handled);
}
