// Request dispatch: outgoing message objects handed to NetSendMessage, and
// what each puts on the wire of a loopback server standing in for the
// service (items shown as ProxyTestPeer's Items writes them).
#include "client/CTqNet.h"

#include "client/CTqNetLogin.h"
#include "FacadeTestSupport.h"
#include "ProxyTestPeer.h"

#include "Ossary/Messages.h"

#include <gtest/gtest.h>

#include "testsupport/TempFolder.h"

using namespace facadetest;

namespace {

class CTqNetDispatch : public ::testing::Test {
protected:
    // The client keeps its settings in the registry store: in a home of the case's own.
    testsupport::TempHome userHome_{"corvane-dispatch-home"};
    void SetUp() override
    {
        net = TqNetInstance();
        port = uint16_t(server.ReservePorts(loopback::FreePort(), 1));
        net->NetSendMessage(CMessageTqNetOutLoginConnect("127.0.0.1", port));
        ASSERT_TRUE(loopback::PumpUntil([&] { return (id = server.Accept()) != 0; }));
        // The friends service works on the main connection once logged into it.
        net->NetSendMessage(CMessageTqNetOutFriendsLogin());
        auto login = Next();
        ASSERT_TRUE(login);
        ASSERT_EQ(login->m_type, 78);
        ASSERT_EQ(proxytest::Items(*login->m_payload), "b:00000000 b:00000000"); // status 0, mood 0
    }
    void TearDown() override { CTqNet::DestroyInstance(); }

    // The next message the facade's connection sent (keep-alives skipped),
    // pumping that connection as its listener would.
    std::unique_ptr<clTqMessage> Next(int ms = 2000)
    {
        return proxytest::NextSent(server, [] { TqNetLoginWrapper().Login_Engine(); }, ms);
    }

    loopback::LocalOnly local;
    clConnectList server{clConnectFlagTCP, 0, 1, 4, 180};
    uint16_t port = 0;
    int id = 0;
    CTqNet* net = nullptr;
};

} // namespace

TEST_F(CTqNetDispatch, StatusChangesCarryTheServicesPresenceNumbers)
{
    const std::tuple<long, long, const char*> rows[] = {
        {0, 5, "b:01000000 b:05000000"}, {11, 0, "b:01000000 b:00000000"}, {12, 0, "b:06000000 b:00000000"},
        {8, 2, "b:08000000 b:02000000"}, {1, 0, "b:00000000 b:00000000"},
    };
    for (auto [status, mood, items] : rows) {
        net->NetSendMessage(CMessageTqNetOutFriendsStatusChange(status, mood));
        auto m = Next();
        ASSERT_TRUE(m) << status;
        EXPECT_EQ(m->m_type, 81);
        EXPECT_EQ(proxytest::Items(*m->m_payload), items) << status;
    }
}

TEST_F(CTqNetDispatch, PeerMessagesTravelWholeInTheirByteForm)
{
    CMessagePeerChatGo go("g", "bob", "alice");
    CByteArray bytes;
    go.SerializeToByteArray(bytes);
    ASSERT_EQ(bytes.GetSize(), 4 + 4 + 2 + 4 + 6);
    std::string hex;
    for (INT_PTR i = 0; i < bytes.GetSize(); ++i) {
        static const char* digits = "0123456789abcdef";
        hex += digits[bytes[i] >> 4];
        hex += digits[bytes[i] & 15];
    }
    EXPECT_EQ(hex.substr(0, 8), "07000000");                       // the type first, least significant byte first
    EXPECT_EQ(hex.substr(16), "0167" "03626f62" "05616c696365"); // "g", "bob", "alice" after the time stamp
    net->NetSendMessage(go);
    auto m = Next();
    ASSERT_TRUE(m);
    EXPECT_EQ(m->m_type, 91); // PEERPLAYER: the receiving user, then the block's size and bytes
    EXPECT_EQ(proxytest::Items(*m->m_payload), "s:bob l(b:14000000 b:" + hex + ")");
}

TEST_F(CTqNetDispatch, TypesWithoutARequestAndMessagesOfAnotherClassSendNothing)
{
    const int types[] = {16, 125, 7, 39, 42, 46, 47, 51, 62, 74, 163, 169, 170, 171, 172, 200};
    for (int type : types) net->NetSendMessage(CMessage(type)); // a bare message under each number
    net->NetSendMessage(CMessageTqNetOutFriendsConnect());
    // The next request is the first thing on the wire.
    net->NetSendMessage(CMessageTqNetOutFriendsDelFriend("carol"));
    auto m = Next();
    ASSERT_TRUE(m);
    EXPECT_EQ(m->m_type, 76);
    EXPECT_EQ(proxytest::Items(*m->m_payload), "s:carol");
}

TEST_F(CTqNetDispatch, FriendsRequestsReadTheirGetters)
{
    struct Row {
        std::function<void()> send;
        uint8_t type;
        const char* items;
    };
    const Row rows[] = {
        {[&] { net->NetSendMessage(CMessageTqNetOutFriendsSearchPlayer("al", "Last", "First", "FR", "e@x", 2, "kelvra")); },
         8, "s:al s:Last s:First s:FR s:e@x s:2 s:kelvra"},
        {[&] { net->NetSendMessage(CMessageTqNetOutFriendsGetPlayerScore("dan")); }, 152, "s:dan"},
        {[&] { net->NetSendMessage(CMessageTqNetOutLoginPlayerInfo("erin")); }, 19, "s:erin"},
    };
    for (const Row& row : rows) {
        row.send();
        auto m = Next();
        ASSERT_TRUE(m) << int(row.type);
        EXPECT_EQ(m->m_type, row.type);
        EXPECT_EQ(proxytest::Items(*m->m_payload), row.items) << int(row.type);
    }
}

TEST_F(CTqNetDispatch, RootGroupSizesGoAsOneArrayAndAnEmptyListSendsNothing)
{
    net->NetSendMessage(CMessageTqNetOutSessionLogin());
    auto login = Next();
    ASSERT_TRUE(login);
    EXPECT_EQ(login->m_type, 94);
    EXPECT_EQ(proxytest::Items(*login->m_payload), "s:"); // the message names no requested games

    net->NetSendMessage(CMessageTqNetOutSessionRootGroupSizeRequest(CList<LONG, LONG>()));
    CList<LONG, LONG> ids;
    for (LONG id : {7, 3, 9}) ids.AddTail(id);
    net->NetSendMessage(CMessageTqNetOutSessionRootGroupSizeRequest(ids));
    auto sizes = Next();
    ASSERT_TRUE(sizes);
    EXPECT_EQ(sizes->m_type, 169);
    EXPECT_EQ(proxytest::Items(*sizes->m_payload), "b:07000000 b:03000000 b:09000000");
}
