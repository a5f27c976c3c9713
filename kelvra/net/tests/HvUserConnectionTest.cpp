// The user connection's handshake on loopback: a scripted fake client against
// the real server machine, and a scripted server against the real client
// machine, with the clock's real time set by the tests.
#include "net/HvUserConnection.h"
#include "net/HvConnection.h"
#include "net/HvSocketPort.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "NetTestUtil.h"
#include "SessionTestEnv.h"
#include "net/HvGameNetMessages.h"

using sessiontest::Env;

namespace {

// The two codes are 0x20100 and 0x30100: they share the low half and differ only in the upper 16
// bits. Each fixture hands its own to SetTransport after Start.
constexpr uint32_t kServerCode = (2u << 16) | (1u << 8);
constexpr uint32_t kClientCode = (3u << 16) | (1u << 8);

// Builds a version from plain numbers, narrowing each part to its field's width. A letter of 0
// means no letter, and the refusal table below relies on it ranking under 'a'.
HvVersion V(int major, int minor, char letter)
{
    HvVersion v;
    v.major = static_cast<uint8_t>(major);
    v.minor = static_cast<uint8_t>(minor);
    v.letter = static_cast<int8_t>(letter);
    return v;
}

// Any received message, kept as its id, sender and bytes.
struct Got {
    // Matches the first two bytes of the message, which are the id with its low byte first: 0xF0
    // 0x03 is 0x03F0, or 1008.
    uint16_t id;
    uint8_t sender;
    std::vector<uint8_t> bytes;
};

// Stands in for the real message classes in the scripted peers, so a received message is recorded
// byte for byte and starts no protocol reaction of its own. Tests can then check the exact wire
// form and decide when, or whether, to answer.
class Raw : public HvNetMessage {
public:
    Raw(uint8_t sender, HvCommBuffer* buffer) : HvNetMessage(sender, buffer)
    {
        // Copies the whole buffer, id included, so the payload starts at index 2. That is why
        // tests read the reason of a 3007 from bytes[2]. A null buffer leaves the list empty.
        if (buffer) bytes.assign(buffer->GetData(), buffer->GetData() + buffer->GetLength());
    }
    static HvNetMessage* Create(uint8_t sender, HvAddress* source, HvCommBuffer* buffer)
    {
        // The creator receives ownership of the source address. Raw has no use for it, so it must
        // be freed here or each received message would leak one.
        delete source;
        return new Raw(sender, buffer);
    }
    HvNetMessage* Clone() const override { return new Raw(*this); }
    // Defined further down, because the body casts to FakeClient and FakeServer, which need
    // Scripted to be complete first.
    void Handle(HvNetMessageFactory* receiver) override;
    std::vector<uint8_t> bytes;
};

// Turns either network end into a passive recorder. Both sides of the handshake can be scripted
// with the same code, since only the base class differs.
template <class Base>
class Scripted : public Base {
public:
    explicit Scripted(const HvNetInterface* ip) : Base(ip, 0)
    {
        // Maps the handshake's ids to Raw. The this-> is required because Register comes from a
        // base that depends on the template parameter, and an unqualified call would not be looked
        // up there.
        for (uint16_t id : {1008, 3002, 3003, 3005, 3006, 3007, 3008, 3009, 3010}) this->Register(id, &Raw::Create);
    }
    void OnPeerConnected(uint8_t id) override { connected.push_back(id); }
    void OnPeerDisconnected(uint8_t id) override { closed.push_back(id); }
    const Got* Last(uint16_t id) const
    {
        // Searches from the newest entry backwards, so a repeated message yields its latest copy,
        // and null means none has come. The pointer refers into the vector: a message received
        // later can move the storage, so fetch it again after pumping.
        for (auto it = got.rbegin(); it != got.rend(); ++it)
            if (it->id == id) return &*it;
        return nullptr;
    }
    // Grows for the life of the peer and is not cleared between steps, which lets a test count how
    // often a message came as well as read the last one.
    std::vector<Got> got;
    std::vector<uint8_t> connected, closed;
};
using FakeClient = Scripted<HvClient>;
using FakeServer = Scripted<HvServer>;

// Files the message with whichever scripted end received it. The two casts exclude each other, and
// a receiver of any other type records nothing.
void Raw::Handle(HvNetMessageFactory* receiver)
{
    if (auto* c = dynamic_cast<FakeClient*>(receiver)) c->got.push_back({mId, mSender, bytes});
    if (auto* s = dynamic_cast<FakeServer*>(receiver)) s->got.push_back({mId, mSender, bytes});
}

// The required version 1.10a lies below the server's own 1.20b. This leaves room for clients that
// are older than the server yet still acceptable, and for ones just under the limit.
HvUserConnection::Settings ServerSettings(uint16_t port)
{
    HvUserConnection::Settings s;
    s.protocol = 7;
    s.version = V(1, 20, 'b');
    s.required = V(1, 10, 'a');
    s.gamePort = port;
    return s;
}

// The real server machine and scripted clients.
struct ServerSide {
    // Brings the server up in a fixed order: it is registered with the environment's net object
    // before Start, and the transport is chosen last. Clients may connect once this returns.
    ServerSide() : ip("127.0.0.1", 0)
    {
        port = nettest::FreePort();
        server = std::make_unique<HvServerUserConnection>("127.0.0.1", true, ServerSettings(port));
        env.net->SetUserConnection(server.get());
        server->Start();
        server->SetTransport(kServerCode);
    }
    ~ServerSide()
    {
        // Clients go first, while the server still exists. Shutdown is then followed by one more
        // Update before the members themselves are destroyed.
        clients.clear();
        server->Shutdown();
        server->Update();
    }
    FakeClient& Connect()
    {
        // Each client lives on the heap, so the returned reference stays valid when the vector
        // grows with further connections.
        clients.push_back(std::make_unique<FakeClient>(&ip));
        EXPECT_TRUE(clients.back()->Connect(HvAddress(HvAddress::kTcpIp, "127.0.0.1", port)));
        return *clients.back();
    }
    void Step()
    {
        // One step is one server update followed by one pump of each client. An exchange may need
        // several steps, so tests wait with Until and do not count on a single one.
        server->Update();
        for (auto& c : clients) c->Pump();
    }
    // Gives up after the default 4000 rounds or 10 seconds of steady time and then returns the
    // condition's last value. That limit is separate from the environment's clock, which a test
    // moves by hand to trigger the server's deadlines.
    bool Until(const std::function<bool()>& done) { return nettest::PumpUntil([&] { Step(); }, done); }
    void Send(FakeClient& c, HvNetMessage* m)
    {
        // Takes ownership of the message: it is deleted once sent, so callers pass a fresh one and
        // must not touch it afterwards.
        EXPECT_TRUE(c.SendTo(m, HvSender::kServer));
        delete m;
    }
    // User 0 is the server's own player, so the first remote client is user 1.
    int16_t State(int user) const { return server->GetState(user); }
    // Connects a fake client and answers 1008 with its version: state 2 first.
    FakeClient& ToPendingInfo()
    {
        // The check below looks at user 1, so this helper fits only when the new client will get
        // that slot: as the first connection, or after the earlier users are back at unconnected.
        FakeClient& c = Connect();
        EXPECT_TRUE(Until([&] { return c.Last(1008) != nullptr; }));
        EXPECT_EQ(State(1), kUserConnectState_PendingInfo);
        return c;
    }

    // Declared first, so it is built before the interface, server and clients and destroyed after
    // them, and they can use it throughout their lives.
    Env env{{91, 95, 99, 137, 139, 140}};
    HvIPInterface ip;
    uint16_t port = 0;
    std::unique_ptr<HvServerUserConnection> server;
    std::vector<std::unique_ptr<FakeClient>> clients;
};

} // namespace

// Follows one client through the whole admission: versions offered in 1008, the client's version
// in 3003, the grant in 3006, the player info in 3005, and only then the connected state.
TEST(HvServerUserConnection, FullHandshakeAdmitsTheClient)
{
    ServerSide s;
    ASSERT_NE(s.server->GetPort(), nullptr);
    EXPECT_EQ(s.State(0), kUserConnectState_Connected); // the server's own player
    FakeClient& c = s.ToPendingInfo();
    // 1008 carries the server's version and required version.
    EXPECT_EQ(c.Last(1008)->bytes, (std::vector<uint8_t>{0xF0, 0x03, 1, 20, 'b', 1, 10, 'a'}));

    s.Send(c, new HvVersionReport(7, V(1, 10, 'a'))); // equal to the required version: passes
    ASSERT_TRUE(s.Until([&] { return c.Last(3006) != nullptr; }));
    // 0xBE 0x0B is 3006, and the single payload byte is the index the client was admitted under,
    // here user 1.
    EXPECT_EQ(c.Last(3006)->bytes, (std::vector<uint8_t>{0xBE, 0x0B, 1}));
    EXPECT_EQ(s.State(1), kUserConnectState_PendingEntry);

    HvPlayerInfo* info = new HvPlayerInfo;
    info->username.Assign("Ann");
    s.Send(c, new HvPlayerInfoReport(info));
    // The info is reference counted. The report held its own reference, so this drops the one the
    // test got from new.
    info->Release();
    ASSERT_TRUE(s.Until([&] { return s.State(1) == kUserConnectState_Connected; }));
    // Message 137 is raised by the admission and carries the index of the user who entered in its
    // first integer.
    const sessiontest::Seen* entered = s.env.catcher.Last(137);
    ASSERT_NE(entered, nullptr);
    EXPECT_EQ(entered->ints[0], 1);
    HvString text;
    // User 2 has no connection, so the text for an empty slot is expected here.
    s.server->GetServerPort()->GetUserText(2, text);
    EXPECT_STREQ(text.GetBuffer(), "[DISCONNECTING/UNCONNECTED]");
}

// Each row breaks one condition and leaves the others good. With 1.10a required, 1.9z fails
// because the minor number 9 is compared as a number before the letter, and 1.10 without a letter
// fails because 0 ranks below 'a'. Protocol 8 fails against 7 even with a good version.
TEST(HvServerUserConnection, RefusalsCarryTheirReasons)
{
    struct Case {
        const char* what;
        uint8_t protocol;
        HvVersion version;
        int32_t users;
        int8_t reason;
    } cases[] = {
        {"older version", 7, V(1, 9, 'z'), 1, 2},
        {"older letter", 7, V(1, 10, 0), 1, 2},
        {"other protocol", 8, V(1, 20, 'b'), 1, 2},
        {"full server", 7, V(1, 20, 'b'), 16, 12},
    };
    for (const Case& k : cases) {
        ServerSide s;
        // Set before the client connects, yet ToPendingInfo still succeeds: the player limit is
        // applied when the version report arrives, not when the connection is accepted.
        s.env.net->users = k.users;
        FakeClient& c = s.ToPendingInfo();
        s.Send(c, new HvVersionReport(k.protocol, k.version));
        ASSERT_TRUE(s.Until([&] { return c.Last(3007) != nullptr; })) << k.what;
        EXPECT_EQ(c.Last(3007)->bytes[2], static_cast<uint8_t>(k.reason)) << k.what;
        EXPECT_EQ(s.State(1), kUserConnectState_Aborting) << k.what;
        // The client leaves; the server returns the user to 0.
        c.Disconnect();
        EXPECT_TRUE(s.Until([&] { return s.State(1) == kUserConnectState_Unconnected; })) << k.what;
    }
    // With 15 users of 16 the client is admitted.
    ServerSide s;
    // The other side of the limit: 16 users were refused above, and 15 leave one place.
    s.env.net->users = 15;
    FakeClient& c = s.ToPendingInfo();
    s.Send(c, new HvVersionReport(7, V(1, 20, 'b')));
    EXPECT_TRUE(s.Until([&] { return c.Last(3006) != nullptr; }));
}

TEST(HvServerUserConnection, ARightPasswordAdmitsAWrongOneDisconnectsWithReason4)
{
    {
        ServerSide s;
        s.env.rules->RequirePassword("hunter2");
        FakeClient& c = s.ToPendingInfo();
        s.Send(c, new HvVersionReport(7, V(1, 20, 'b')));
        ASSERT_TRUE(s.Until([&] { return c.Last(3009) != nullptr; }));
        EXPECT_EQ(s.State(1), kUserConnectState_PendingPassword);
        s.Send(c, new HvPasswordReply(0, HvString("hunter2")));
        ASSERT_TRUE(s.Until([&] { return c.Last(3006) != nullptr; }));
        EXPECT_EQ(s.State(1), kUserConnectState_PendingEntry);
        // The password must not reach the captured log, even when it was correct.
        EXPECT_EQ(s.env.capture.Text().find("hunter2"), std::string::npos);
    }
    // A wrong one, or one of a kind without a slot (kinds are 0 and 1), is
    // not asked again: the user leaves with reason 4.
    for (int8_t kind : {0, 2}) {
        ServerSide s;
        s.env.rules->RequirePassword("hunter2");
        FakeClient& c = s.ToPendingInfo();
        s.Send(c, new HvVersionReport(7, V(1, 20, 'b')));
        ASSERT_TRUE(s.Until([&] { return c.Last(3009) != nullptr; }));
        // Kind 2 carries the correct text, so only its kind can cause the refusal, while kind 0
        // carries a wrong guess. Both have to end in the same way.
        s.Send(c, new HvPasswordReply(kind, HvString(kind ? "hunter2" : "guess")));
        ASSERT_TRUE(s.Until([&] { return c.Last(3007) != nullptr; })) << int(kind);
        EXPECT_EQ(c.Last(3007)->bytes[2], 4) << int(kind);
        EXPECT_EQ(s.State(1), kUserConnectState_Aborting) << int(kind);
        int asked = 0;
        // Adds 1 for each recorded 3009. The total must still be 1 after the refusal, which shows
        // that no second request went out.
        for (const Got& g : c.got) asked += g.id == 3009;
        EXPECT_EQ(asked, 1) << int(kind);
        EXPECT_EQ(s.env.capture.Text().find("guess"), std::string::npos);
    }
}

TEST(HvServerUserConnection, OutOfOrderMessagesDisconnect)
{
    struct Case {
        const char* what;
        bool password;
        bool sendVersion;
        // A maker function and not a ready message, since Send deletes what it is given. The casts
        // in the rows are needed because a lambda converts only to a function pointer with exactly
        // its own return type.
        HvNetMessage* (*make)();
    } cases[] = {
        // 3008 in state 2 skips the version and player-limit checks: refused.
        {"3008 in state 2", true, false, [] { return static_cast<HvNetMessage*>(new HvPasswordReply(0, HvString("x"))); }},
        {"3005 in state 2", false, false, [] {
             HvPlayerInfo* p = new HvPlayerInfo;
             HvNetMessage* m = new HvPlayerInfoReport(p);
             // Released before the report is sent, so from here on the report's own reference is
             // what keeps the info alive.
             p->Release();
             return m;
         }},
        {"3003 in state 4", false, true, [] { return static_cast<HvNetMessage*>(new HvVersionReport(7, V(1, 20, 'b'))); }},
    };
    for (const Case& k : cases) {
        ServerSide s;
        // The row's reply is "x", which is also wrong. A password check would give reason 4, so
        // the 0 expected below shows that the order of messages is judged first.
        if (k.password) s.env.rules->RequirePassword("pw");
        FakeClient& c = s.ToPendingInfo();
        if (k.sendVersion) {
            s.Send(c, new HvVersionReport(7, V(1, 20, 'b')));
            ASSERT_TRUE(s.Until([&] { return c.Last(3006) != nullptr; }));
        }
        s.Send(c, k.make());
        ASSERT_TRUE(s.Until([&] { return c.Last(3007) != nullptr; })) << k.what;
        EXPECT_EQ(c.Last(3007)->bytes[2], 0) << k.what;
        EXPECT_NE(s.State(1), kUserConnectState_Connected) << k.what;
    }
    // An early 3005 is the illegal change to state 5, with its own message.
    ServerSide s;
    FakeClient& c = s.ToPendingInfo();
    HvPlayerInfo* p = new HvPlayerInfo;
    s.Send(c, new HvPlayerInfoReport(p));
    p->Release();
    ASSERT_TRUE(s.Until([&] { return c.Last(3007) != nullptr; }));
    EXPECT_NE(s.env.capture.Text().find(
                  "[NETWORKING] Illegal connection state change from 2 to kUserConnectState_Connected on port 1"),
              std::string::npos)
        << s.env.capture.Text();
}

// The admission deadline: a user not admitted within kHandshakeLimit seconds
// of connecting is closed, whatever its state (the 30 s limits of states 1,
// 2, 4 and 7 are never reached); an aborting user that stays silent goes too.
TEST(HvServerUserConnection, AnUnfinishedHandshakeIsClosedWithinSeconds)
{
    // Runs the deadline once for a client that never answers 1008 and once for one already
    // refused, so that waiting in the aborting state earns no extra time.
    for (bool refused : {false, true}) {
        ServerSide s;
        if (refused) s.env.net->users = 16; // refused as full: aborting, and silent
        FakeClient& c = s.ToPendingInfo();
        if (refused) {
            s.Send(c, new HvVersionReport(7, V(1, 20, 'b')));
            ASSERT_TRUE(s.Until([&] { return c.Last(3007) != nullptr; }));
            EXPECT_EQ(s.State(1), kUserConnectState_Aborting);
        }
        const float start = s.env.clock->realTime;
        // With the limit at 5 seconds, 4.5 must leave the user in place and 5.5 must close it. The
        // states differ between the two passes, so only unconnected is tested for.
        s.env.clock->realTime = start + HvUserConnection::kHandshakeLimit - 0.5f;
        s.Step();
        EXPECT_NE(s.State(1), kUserConnectState_Unconnected) << refused;
        s.env.clock->realTime = start + HvUserConnection::kHandshakeLimit + 0.5f;
        ASSERT_TRUE(s.Until([&] { return s.State(1) == kUserConnectState_Unconnected; })) << refused;
        EXPECT_TRUE(s.Until([&] { return !c.closed.empty(); })) << "the client sees its connection closed";
        EXPECT_NE(s.env.capture.Text().find("[NETWORKING] User 1 did not finish joining within 5 s"),
                  std::string::npos);
    }
    // The server's own player is never timed out, nor disconnected.
    ServerSide s;
    s.env.clock->realTime += 10000.0f;
    s.Step();
    // An explicit disconnect of user 0 must have no effect: the state is still connected right
    // after it.
    s.server->Disconnect(0, 3);
    EXPECT_EQ(s.State(0), kUserConnectState_Connected);
}

// Silent and trickling connections cannot hold the player slots: past its
// address's cap a connection is told so (not that the server is full) and
// closed at once, and when the deadline has cleared them a real client is
// admitted.
TEST(HvServerUserConnection, SilentAndTricklingConnectionsAreCappedAndShed)
{
    ServerSide s;
    // Trickling: raw sockets that send one byte at a time, never a message.
    std::vector<int> trickle;
    for (int i = 0; i < 2; ++i) {
        int fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(s.port);
        ASSERT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
        trickle.push_back(fd);
    }
    // Users are numbered in order of arrival, so user 2 waiting here means both raw sockets have
    // been accepted and occupy slots 1 and 2.
    ASSERT_TRUE(s.Until([&] { return s.State(2) == kUserConnectState_PendingInfo; }));
    // Silent ones up to the cap of one address.
    for (int i = 2; i < HvUserConnection::kUnfinishedPerAddress; ++i) s.Connect();
    ASSERT_TRUE(s.Until([&] {
        return s.State(HvUserConnection::kUnfinishedPerAddress) == kUserConnectState_PendingInfo;
    }));
    // One more from the same address: told why, and closed.
    FakeClient& over = s.Connect();
    // Waits for both the notice and the close, since the reason has to reach the client before its
    // connection goes away.
    ASSERT_TRUE(s.Until([&] { return over.Last(3007) != nullptr && !over.closed.empty(); }));
    EXPECT_EQ(over.Last(3007)->bytes[2], HvUserConnection::kReasonAddressJoining) << "not the server is full (12)";
    EXPECT_EQ(over.Last(1008), nullptr) << "no handshake was begun";
    EXPECT_NE(s.env.capture.Text().find("too many connections from its address are still joining"),
              std::string::npos);
    const float start = s.env.clock->realTime;
    for (int step = 1; step <= 4; ++step) { // a byte every 1.5 s
        s.env.clock->realTime = start + 1.5f * step;
        // The bytes go out at 1.5, 3, 4.5 and 6 seconds. The last send still succeeds although 5
        // seconds have passed, because the server last updated at 4.5 and closes the socket only
        // in a later step. MSG_NOSIGNAL keeps a closed peer from killing the test with SIGPIPE.
        for (int fd : trickle) EXPECT_EQ(send(fd, "\x01", 1, MSG_NOSIGNAL), 1);
        s.Step();
    }
    s.env.clock->realTime = start + 7.0f;
    // Partial data must not extend the deadline, so the trickling users have to be gone together
    // with the silent ones.
    ASSERT_TRUE(s.Until([&] {
        for (int u = 1; u <= HvUserConnection::kUnfinishedPerAddress; ++u)
            if (s.State(u) != kUserConnectState_Unconnected) return false;
        return true;
    }));
    // The fixture knows nothing of these descriptors, so the test has to close them itself.
    for (int fd : trickle) close(fd);
    // Now a real client joins.
    FakeClient& c = s.ToPendingInfo();
    s.Send(c, new HvVersionReport(7, V(1, 20, 'b')));
    EXPECT_TRUE(s.Until([&] { return c.Last(3006) != nullptr; }));
}

TEST(HvServerUserConnection, PasswordWaitIs90Seconds)
{
    ServerSide s;
    s.env.rules->RequirePassword("pw");
    FakeClient& c = s.ToPendingInfo();
    s.Send(c, new HvVersionReport(7, V(1, 20, 'b')));
    ASSERT_TRUE(s.Until([&] { return c.Last(3009) != nullptr; }));
    const float start = s.env.clock->realTime;
    // At 89 seconds the user is far past the 5 second handshake limit and still waiting, so the
    // password state has its own, longer limit. It takes effect between 89 and 90.5 seconds.
    s.env.clock->realTime = start + 89.0f;
    s.Step();
    EXPECT_EQ(s.State(1), kUserConnectState_PendingPassword);
    s.env.clock->realTime = start + 90.5f;
    s.Step();
    EXPECT_EQ(s.State(1), kUserConnectState_Aborting);
}

TEST(HvServerUserConnection, GameMessagesOnlyFromAdmittedUsers)
{
    ServerSide s;
    FakeClient& c = s.ToPendingInfo();
    // Builds a fresh transfer for each call, because Send deletes it. The transfer keeps its own
    // reference to the game message, so the local one can be released before returning.
    auto chat = [] {
        HvGameMessage* m = HvGameMessage::Create(95);
        m->SetRecipients(1);
        HvNetMessage* t = new HvGameMessageTransfer(m);
        m->Release();
        return t;
    };
    s.Send(c, chat()); // before the handshake: dropped
    // Nothing observable follows a drop for Until to wait on, so a fixed 30 rounds give the
    // message time to arrive before its absence is checked.
    nettest::PumpFor([&] { s.Step(); }, 30);
    EXPECT_EQ(s.env.catcher.Count(95), 0);
    EXPECT_NE(s.env.capture.Text().find("Dropped a game message from user 1, who is not connected"),
              std::string::npos);
    // The same client goes on with its handshake, so an early game message is ignored without
    // costing it the connection.
    s.Send(c, new HvVersionReport(7, V(1, 20, 'b')));
    ASSERT_TRUE(s.Until([&] { return c.Last(3006) != nullptr; }));
    HvPlayerInfo* info = new HvPlayerInfo;
    s.Send(c, new HvPlayerInfoReport(info));
    info->Release();
    ASSERT_TRUE(s.Until([&] { return s.State(1) == kUserConnectState_Connected; }));
    s.Send(c, chat());
    // A count of exactly 1 also shows that the early message was discarded and not held back for
    // delivery after admission.
    ASSERT_TRUE(s.Until([&] { return s.env.catcher.Count(95) == 1; }));
    EXPECT_EQ(s.env.catcher.Last(95)->sender, 1);
}

TEST(HvServerUserConnection, ConnectedUserLeavingIsAnnounced)
{
    ServerSide s;
    FakeClient& c = s.ToPendingInfo();
    s.Send(c, new HvVersionReport(7, V(1, 20, 'b')));
    ASSERT_TRUE(s.Until([&] { return c.Last(3006) != nullptr; }));
    HvPlayerInfo* info = new HvPlayerInfo;
    s.Send(c, new HvPlayerInfoReport(info));
    info->Release();
    ASSERT_TRUE(s.Until([&] { return s.State(1) == kUserConnectState_Connected; }));
    // Disconnecting: 3007, then 5 s later the server drops the silent client.
    HvConnection* link = s.server->GetServerPort()->GetClientConnection(1);
    ASSERT_NE(link, nullptr);
    EXPECT_TRUE(link->IsInputAllowed());
    s.server->Disconnect(1, 0);
    EXPECT_EQ(s.State(1), kUserConnectState_Disconnecting);
    // Nothing more is taken from the leaving user; the notice still goes.
    EXPECT_FALSE(link->IsInputAllowed());
    EXPECT_TRUE(link->IsOutputAllowed());
    HvGameMessage* late = HvGameMessage::Create(91);
    late->SetRecipients(1);
    s.Send(c, new HvGameMessageTransfer(late));
    late->Release();
    ASSERT_TRUE(s.Until([&] { return c.Last(3007) != nullptr; }));
    // The clock stands still during these steps, so the user stays in its leaving state while the
    // late message gets the chance to arrive and be refused.
    for (int i = 0; i < 20; ++i) s.Step();
    EXPECT_EQ(s.env.catcher.Count(91), 0);
    s.env.clock->realTime += 5.5f;
    ASSERT_TRUE(s.Until([&] { return s.State(1) == kUserConnectState_Unconnected; }));
    EXPECT_EQ(s.env.catcher.Count(140), 1);
    EXPECT_EQ(s.env.net->left, (std::vector<int32_t>{1}));
}

// ---- the mirror case: a scripted server against the real client ----------

namespace {

struct ClientSide {
    // The fake is built from the address of ip, so ip must stay declared before it. The fake also
    // listens before the real client starts, so there is something to connect to.
    ClientSide() : ip("127.0.0.1", 0), fake(&ip)
    {
        port = nettest::FreePort();
        address = HvAddress(HvAddress::kTcpIp, "127.0.0.1", port);
        EXPECT_TRUE(fake.Listen(address));
        fake.StartListening();
        HvUserConnection::Settings set;
        set.protocol = 7;
        set.version = V(1, 20, 'b');
        set.required = V(1, 10, 'a');
        set.hostAddress = address;
        client = std::make_unique<HvClientUserConnection>("127.0.0.1", true, set);
        env.net->SetUserConnection(client.get());
        env.BeClient(1);
        client->Start();
        client->SetTransport(kClientCode);
    }
    ~ClientSide()
    {
        // The client is shut down while the fake server still exists. It is declared last, so it
        // is also the first member destroyed.
        client->Shutdown();
        client->Update();
    }
    void Step()
    {
        client->Update();
        fake.Pump();
    }
    bool Until(const std::function<bool()>& done) { return nettest::PumpUntil([&] { Step(); }, done); }
    void Send(HvNetMessage* m)
    {
        // The fake knows its only peer as user 1, whatever player index it later grants.
        EXPECT_TRUE(fake.SendTo(m, 1));
        delete m;
    }
    // The client's single connection goes by index -1, the same number its log messages give as
    // the port.
    int16_t State() const { return client->GetState(-1); }

    Env env{{92, 93, 99, 139}};
    HvIPInterface ip;
    FakeServer fake;
    uint16_t port = 0;
    HvAddress address;
    std::unique_ptr<HvClientUserConnection> client;
};

} // namespace

TEST(HvClientUserConnection, HandshakeWithPasswordAgainstAScriptedServer)
{
    ClientSide s;
    // Waits for both ends: the client can be in its state before the fake has registered the
    // connection, and the next Send addresses user 1 there.
    ASSERT_TRUE(s.Until([&] { return s.State() == kUserConnectState_PendingVersion && !s.fake.connected.empty(); }));
    // Both comparisons sit exactly on the limit. The server's 1.10a equals what the client
    // requires, and the required 1.20b equals the client's own version.
    s.Send(new HvVersionMessage(V(1, 10, 'a'), V(1, 20, 'b')));
    ASSERT_TRUE(s.Until([&] { return s.fake.Last(3003) != nullptr; }));
    EXPECT_EQ(s.fake.Last(3003)->bytes, (std::vector<uint8_t>{0xBB, 0x0B, 7, 1, 20, 'b'}));
    EXPECT_EQ(s.State(), kUserConnectState_PendingEntry);

    s.Send(new HvPasswordRequest(0));
    ASSERT_TRUE(s.Until([&] { return s.State() == kUserConnectState_PendingPassword; }));
    EXPECT_EQ(s.env.catcher.Count(99), 1);
    s.client->SendPassword(0, HvString("pw"));
    // Checked with no step in between: SendPassword itself moves the state back, without waiting
    // for the server.
    EXPECT_EQ(s.State(), kUserConnectState_PendingEntry);
    ASSERT_TRUE(s.Until([&] { return s.fake.Last(3008) != nullptr; }));
    // After the id 3008 come the kind 0, the length 2 as two bytes with the low one first, and the
    // characters without a terminator.
    EXPECT_EQ(s.fake.Last(3008)->bytes, (std::vector<uint8_t>{0xC0, 0x0B, 0, 2, 0, 'p', 'w'}));

    // Index 4 differs from the connection's number 1, so the local player can only have come from
    // the grant.
    s.Send(new HvEntryGrant(4));
    ASSERT_TRUE(s.Until([&] { return s.fake.Last(3005) != nullptr; }));
    EXPECT_EQ(s.State(), kUserConnectState_Connected);
    EXPECT_EQ(s.env.rules->GetLocalPlayer(), 4);

    // The server says goodbye: the client closes and is back at 0, with 93.
    s.Send(new HvDisconnectNotice(6));
    ASSERT_TRUE(s.Until([&] { return s.State() == kUserConnectState_Unconnected; }));
    EXPECT_EQ(s.env.catcher.Count(93), 1);
    // The notice carried 6, but the stored reason is 1, so the two must not be taken for the same
    // value.
    EXPECT_EQ(s.client->GetReason(), 1);
}

// The client is 1.20b and requires 1.10a. A server requiring 1.21a is refused with 2, as the
// client is too old for it. A server at 1.9a is refused with 3, though its own demand of 1.0a is
// met.
TEST(HvClientUserConnection, VersionRefusalsAndBadEntries)
{
    struct Case {
        const char* what;
        HvVersion serverVersion, serverRequired;
        int reason;
    } cases[] = {
        {"server requires more", V(1, 30, 'a'), V(1, 21, 'a'), 2},
        {"server too old", V(1, 9, 'a'), V(1, 0, 'a'), 3},
    };
    for (const Case& k : cases) {
        ClientSide s;
        ASSERT_TRUE(s.Until([&] { return s.State() == kUserConnectState_PendingVersion; }));
        s.Send(new HvVersionMessage(k.serverVersion, k.serverRequired));
        ASSERT_TRUE(s.Until([&] { return s.env.catcher.Count(92) == 1; })) << k.what;
        EXPECT_EQ(s.env.catcher.Last(92)->ints[0], 1) << k.what; // an established connection closed
        EXPECT_EQ(s.fake.Last(3003), nullptr) << k.what;
        // Starts at -1, which is not one of the expected reasons, so a run without any change to
        // aborting fails the comparison. The last such change wins.
        int aborted = -1;
        for (const auto& change : s.env.net->changes)
            if (change.state == kUserConnectState_Aborting) aborted = change.value;
        EXPECT_EQ(aborted, k.reason) << k.what;
    }
    // An entry grant with a player index of 36 or more is refused.
    ClientSide s;
    ASSERT_TRUE(s.Until([&] { return s.State() == kUserConnectState_PendingVersion; }));
    s.Send(new HvVersionMessage(V(1, 10, 'a'), V(1, 20, 'b')));
    ASSERT_TRUE(s.Until([&] { return s.State() == kUserConnectState_PendingEntry; }));
    s.Send(new HvEntryGrant(40));
    ASSERT_TRUE(s.Until([&] { return s.State() == kUserConnectState_Unconnected; }));
    // The client must leave without answering the bad grant with its player info.
    EXPECT_EQ(s.fake.Last(3005), nullptr);
}

TEST(HvClientUserConnection, TimeOutsAndIllegalChanges)
{
    ClientSide s;
    ASSERT_TRUE(s.Until([&] { return s.State() == kUserConnectState_PendingVersion; }));
    s.Send(new HvVersionMessage(V(1, 10, 'a'), V(1, 20, 'b')));
    ASSERT_TRUE(s.Until([&] { return s.State() == kUserConnectState_PendingEntry; }));
    s.Send(new HvPasswordRequest(0));
    ASSERT_TRUE(s.Until([&] { return s.State() == kUserConnectState_PendingPassword; }));
    const float start = s.env.clock->realTime;
    // Still waiting after 90 seconds, and the clock is not moved again, so the disconnect that
    // follows comes from the second request and not from a timeout.
    s.env.clock->realTime = start + 90.0f;
    s.Step();
    EXPECT_EQ(s.State(), kUserConnectState_PendingPassword);
    // A second 3009 in state 3 is illegal: reason 0, and the client leaves.
    s.Send(new HvPasswordRequest(0));
    ASSERT_TRUE(s.Until([&] { return s.State() == kUserConnectState_Unconnected; }));
    EXPECT_NE(s.env.capture.Text().find(
                  "[NETWORKING] Illegal connection state change from 3 to kUserConnectState_PendingPassword on port -1"),
              std::string::npos);
}

// The server's unreliable data port is the settings' UDP port; one that
// another socket holds leaves the game hosting, every client on TCP.
TEST(HvServerUserConnection, UnreliableDataOnTheSettingsPortOrNoneWhenItIsTaken)
{
    Env env;
    const uint16_t port = nettest::FreePort();
    uint16_t udpPort = nettest::FreePort();
    while (udpPort == port) udpPort = nettest::FreePort();
    // FreePort returns 0 when it finds nothing, and that must not pass as a real port.
    ASSERT_NE(port, 0);
    ASSERT_NE(udpPort, 0);
    HvUserConnection::Settings settings = ServerSettings(port);
    settings.udpPort = udpPort;
    {
        HvServerUserConnection server("127.0.0.1", false, settings);
        env.net->SetUserConnection(&server);
        server.Start();
        server.SetTransport(kServerCode);
        ASSERT_NE(server.GetServerPort(), nullptr);
        ASSERT_NE(server.GetServerPort()->GetUnreliable(), nullptr);
        EXPECT_EQ(server.GetServerPort()->GetUnreliable()->GetPort()->GetLocalAddress().GetPort(), udpPort);
        // The server is a local of this block, so the net object must let go of it before it is
        // destroyed. Leaving the block also frees both ports for the second half.
        env.net->SetUserConnection(nullptr);
        server.Shutdown();
        server.Update();
    }
    // Occupies the UDP port on all local addresses and has to outlive the server's start below, so
    // that the server's own attempt to open it fails.
    HvConnection holder(HvAddress(HvAddress::kUdp, "0.0.0.0", udpPort), HvSender::kAddress);
    ASSERT_TRUE(holder.IsOpen());
    HvServerUserConnection server("127.0.0.1", false, settings);
    env.net->SetUserConnection(&server);
    server.Start();
    server.SetTransport(kServerCode);
    // Losing the UDP port must not undo the TCP side: the server port exists and the host's own
    // player is connected.
    ASSERT_NE(server.GetServerPort(), nullptr);
    EXPECT_FALSE(server.GetServerPort()->UnreliableEnabled());
    EXPECT_EQ(server.GetState(0), kUserConnectState_Connected);
    EXPECT_NE(env.capture.Text().find("HvServerUserConnection: no unreliable data port, every client takes its data "
                                      "over TCP"),
              std::string::npos);
    env.net->SetUserConnection(nullptr);
    server.Shutdown();
    server.Update();
}
