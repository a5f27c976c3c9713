// One HvServer and several HvClients over loopback, and raw-socket peers.
#include "net/HvClient.h"
#include "net/HvServer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

#include "NetTestUtil.h"
#include "net/HvConnection.h"
#include "net/HvDiscovery.h"
#include "net/HvIPInterface.h"
#include "net/HvSocketPort.h"

namespace {

// Message 1013 carried between the transports in these tests: counts arrivals.
struct Counter {
    // Shared by both ends of a connection and by all tests in the process, so a test sets it to 0
    // just before the sends it wants to count.
    static inline int received = 0;
    static inline uint8_t lastSender = 0;
};
// Keeps the ping's id and written form but replaces reading and handling, so the same class can be
// sent from a test and counted on arrival at either end.
class CountedMessage : public HvPingMessage {
public:
    using HvPingMessage::HvPingMessage;
    CountedMessage(uint8_t sender, HvCommBuffer* buffer) : HvPingMessage(0)
    {
        uint16_t id = 0;
        // Reading starts over from the id, so the two bytes before the stamp are consumed here
        // whatever the caller has read already. A body too short for id and stamp leaves the
        // message invalid.
        buffer->Rewind();
        mValid = buffer->ReadU16(&id) && buffer->ReadU32(&mStamp);
        mSender = sender;
    }
    static HvNetMessage* Create(uint8_t sender, HvAddress* source, HvCommBuffer* buffer)
    {
        // The creator owns the source address it is handed. This message has no use for it, so it
        // is freed here or it would leak.
        delete source;
        return new CountedMessage(sender, buffer);
    }
    void Handle(HvNetMessageFactory*) override
    {
        ++Counter::received;
        Counter::lastSender = mSender;
    }
};

class TestClient : public HvClient {
public:
    // Binds id 1013 to the counting class; without this the client would not build a
    // CountedMessage from what arrives.
    TestClient(const HvNetInterface* ip) : HvClient(ip, 0) { Register(HvPingMessage::kId, &CountedMessage::Create); }
    void OnPeerConnected(uint8_t) override { ++connected; }
    void OnPeerDisconnected(uint8_t) override { ++disconnected; }
    void OnConnectFailed(uint8_t) override { ++failed; }
    // A connect that never completed and a connection that was lost are counted apart, because the
    // tests require exactly one of the two callbacks.
    int connected = 0, disconnected = 0, failed = 0;
};

class TestServer : public HvServer {
public:
    TestServer(const HvNetInterface* ip) : HvServer(ip, 0) { Register(HvPingMessage::kId, &CountedMessage::Create); }
    void OnPeerConnected(uint8_t id) override { connectedIds.push_back(id); }
    void OnPeerDisconnected(uint8_t id) override { disconnectedIds.push_back(id); }
    // Ids are kept in order of arrival with duplicates, so comparing the whole list also catches a
    // callback that fires twice.
    std::vector<uint8_t> connectedIds, disconnectedIds;
};

// A server and its clients in one process and one thread. Nothing moves until Step runs. The
// interface is declared before the server and the clients because they are given its address; it
// is therefore built first and destroyed last.
struct Loopback {
    explicit Loopback(bool unreliable) : ip("127.0.0.1", unreliable ? 1 : 0), server(&ip)
    {
        port = nettest::FreePort();
        EXPECT_NE(port, 0);
        address = HvAddress(HvAddress::kTcpIp, "127.0.0.1", port);
        EXPECT_TRUE(server.Listen(address));
        server.StartListening();
        EXPECT_NE(server.GetListenPort(), nullptr);
    }
    TestClient& AddClient()
    {
        // Clients live on the heap, so the returned reference stays valid when later calls grow
        // the vector. Connect only starts the connection: pump until connected or failed is set
        // before using the client.
        clients.push_back(std::make_unique<TestClient>(&ip));
        EXPECT_TRUE(clients.back()->Connect(address));
        return *clients.back();
    }
    void Step()
    {
        server.Pump();
        for (auto& c : clients) c->Pump();
    }
    bool Until(const std::function<bool()>& done) { return nettest::PumpUntil([this] { Step(); }, done); }

    HvIPInterface ip;
    TestServer server;
    uint16_t port = 0;
    HvAddress address;
    std::vector<std::unique_ptr<TestClient>> clients;
};

} // namespace

// Fills all 48 places with one client too many, then frees a place in the middle to see which id
// the next client gets.
TEST(HvTransport, FortyNinthClientIsClosedAndTheLowestIdIsReused)
{
    Loopback net(false);
    // In small batches: the listening backlog is 5, and a dropped SYN would
    // only be retried a second later.
    auto settled = [&] {
        // A client is settled once its connect has ended either way. Waiting for connected alone
        // would never finish, since one of the 49 must fail.
        size_t n = 0;
        for (auto& c : net.clients) n += (c->connected + c->failed) > 0;
        return n == net.clients.size();
    };
    for (int batch = 0; batch < 49; batch += 4) {
        // The batches start at 0, 4 and so on up to 48, so the last one holds a single client, the
        // one for which no place is left.
        for (int i = batch; i < std::min(batch + 4, 49); ++i) net.AddClient();
        ASSERT_TRUE(net.Until(settled)) << batch;
    }
    EXPECT_EQ(net.server.GetClientCount(), 48);
    int failed = 0;
    // Indexed directly by id, with entry 0 unused, hence 49 entries for ids 1 to 48. An id handed
    // out twice finds its entry already set.
    std::vector<bool> seen(49, false);
    for (auto& c : net.clients) {
        failed += c->failed;
        if (c->connected) {
            ASSERT_GE(c->GetLocalId(), 1);
            ASSERT_LE(c->GetLocalId(), 48);
            EXPECT_FALSE(seen[c->GetLocalId()]);
            seen[c->GetLocalId()] = true;
        }
    }
    EXPECT_EQ(failed, 1);

    // Client with id 5 leaves; the next one gets 5.
    TestClient* five = nullptr;
    // The client is looked up by its id, since the order in which clients were created need not be
    // the order in which they were given ids.
    for (auto& c : net.clients)
        if (c->GetLocalId() == 5) five = c.get();
    ASSERT_NE(five, nullptr);
    five->Disconnect();
    // The client's own callback runs inside Disconnect, before any pump. The server learns of it
    // only through the pumping that follows.
    EXPECT_EQ(five->disconnected, 1);
    ASSERT_TRUE(net.Until([&] { return net.server.GetClientCount() == 47; }));
    EXPECT_EQ(net.server.disconnectedIds, (std::vector<uint8_t>{5}));
    TestClient& next = net.AddClient();
    ASSERT_TRUE(net.Until([&] { return next.connected == 1; }));
    EXPECT_EQ(next.GetLocalId(), 5);

    HvString text;
    net.server.GetClientText(5, text);
    EXPECT_TRUE(text.StartsWith("HvConnection (5)")) << text.CStr();
    net.server.DisconnectClient(5);
    net.server.GetClientText(5, text);
    EXPECT_EQ(text, "Non-Client ID");
}

TEST(HvTransport, MessagesBothWaysAndTheSendRules)
{
    Loopback net(false);
    TestClient& a = net.AddClient();
    TestClient& b = net.AddClient();
    TestClient& c = net.AddClient();
    ASSERT_TRUE(net.Until([&] { return a.connected && b.connected && c.connected; }));
    EXPECT_FALSE(a.UnreliableEnabled());
    EXPECT_EQ(a.GetUnreliable(), nullptr);

    Counter::received = 0;
    CountedMessage m(77);
    // On a client, 255 names the server and is the one destination used here that succeeds. On the
    // receiving side the sender is the client's id as the server knows it.
    EXPECT_FALSE(a.SendTo(&m, 1)); // only the server
    ASSERT_TRUE(a.SendTo(&m, 255));
    ASSERT_TRUE(net.Until([&] { return Counter::received == 1; }));
    EXPECT_EQ(Counter::lastSender, a.GetLocalId());

    Counter::received = 0;
    // The 4 arrivals awaited below are three from SendToMany and one from the unreliable send to
    // client 1. The send to 0 returns true but is not among them, and 49 lies above the highest
    // client id.
    EXPECT_TRUE(net.server.SendTo(&m, 0));
    EXPECT_FALSE(net.server.SendTo(&m, 49));
    EXPECT_TRUE(net.server.SendToMany(&m, {1, 2, 3}));
    // No UDP address known: unreliable sends go over TCP.
    EXPECT_TRUE(net.server.SendUnreliableTo(&m, 1));
    ASSERT_TRUE(net.Until([&] { return Counter::received == 4; }));
    EXPECT_EQ(Counter::lastSender, 255);

    // {2, 3, 4} with 3 gone: only 2 gets it, and the answer is false.
    TestClient* three = nullptr;
    for (auto& cl : net.clients)
        if (cl->GetLocalId() == 3) three = cl.get();
    ASSERT_NE(three, nullptr);
    net.server.DisconnectClient(3);
    Counter::received = 0;
    EXPECT_FALSE(net.server.SendToMany(&m, {2, 3, 4}));
    ASSERT_TRUE(net.Until([&] { return Counter::received == 1; }));
    // The dropped client finds out on its own pump, so this has to be waited for and not checked
    // straight after DisconnectClient.
    EXPECT_TRUE(net.Until([&] { return three->disconnected == 1; }));
}

// With three clients the start must move on each pump and be back at its first value after three,
// so the first and fourth readings agree. This keeps one client from being served first in every
// frame.
TEST(HvTransport, PumpStartsWithADifferentClientEachFrame)
{
    Loopback net(false);
    for (int i = 0; i < 3; ++i) net.AddClient();
    ASSERT_TRUE(net.Until([&] { return net.server.GetClientCount() == 3; }));
    std::vector<uint16_t> starts;
    for (int i = 0; i < 4; ++i) {
        // The server is pumped directly, so each reading follows exactly one pump.
        net.server.Pump();
        starts.push_back(net.server.GetNextStart());
    }
    EXPECT_NE(starts[0], starts[1]);
    EXPECT_NE(starts[1], starts[2]);
    EXPECT_EQ(starts[0], starts[3]);
}

TEST(HvTransport, UdpAfterTheHelloElseTcp)
{
    Loopback net(true);
    TestClient& a = net.AddClient();
    ASSERT_TRUE(net.Until([&] { return a.connected == 1; }));
    ASSERT_NE(a.GetUnreliable(), nullptr);
    // Being connected is not enough: the server knows where to send datagrams only after the
    // client's hello has arrived. Slots count from 0 and ids from 1, so client 1 is in slot 0.
    ASSERT_TRUE(net.Until([&] { return net.server.GetSlot(0).udpKnown == 1; }));
    EXPECT_EQ(net.server.GetSlot(0).udpAddress, a.GetUnreliable()->GetPort()->GetLocalAddress());
    Counter::received = 0;
    CountedMessage m(5);
    ASSERT_TRUE(net.server.SendUnreliableTo(&m, 1));
    // Checked before the next Step, while the message is still queued. It shows that the datagram
    // connection was chosen, which the arrival alone would not, as TCP would deliver it too.
    EXPECT_TRUE(net.server.GetUnreliable()->HasOutgoing());
    ASSERT_TRUE(net.Until([&] { return Counter::received == 1; }));
    EXPECT_EQ(Counter::lastSender, 255);

    // A hello naming another client's id, or from another host, changes nothing.
    net.server.OnHello(2, &net.server.GetSlot(0).udpAddress);
    EXPECT_EQ(net.server.GetSlot(1).udpKnown, 0);
    const HvAddress stranger(HvAddress::kUdp, "10.1.2.3", 4000);
    const HvAddress before = net.server.GetSlot(0).udpAddress;
    net.server.OnHello(1, &stranger);
    EXPECT_EQ(net.server.GetSlot(0).udpAddress, before);
}

TEST(HvTransport, HelloTimerOnTheInjectedClock)
{
    // Created before the transports so that they run on the injected clock from their first
    // reading.
    nettest::FakeClock clock;
    Loopback net(true);
    TestClient& a = net.AddClient();
    ASSERT_TRUE(net.Until([&] { return a.connected == 1; }));
    // The first hello leaves on the first pump after the id.
    ASSERT_TRUE(net.Until([&] { return net.server.GetSlot(0).udpKnown == 1; }));
    // The server forgets the address (the slot is the test's own object);
    // the next hello must wait for 60 s on the clock and the 240-pump counter.
    const_cast<HvServer::Slot&>(net.server.GetSlot(0)).udpKnown = 0;
    // 300 steps run past the 240-pump counter while the clock stands still, so only the missing 60
    // seconds can be holding the hello back.
    nettest::PumpFor([&] { net.Step(); }, 300);
    EXPECT_EQ(net.server.GetSlot(0).udpKnown, 0); // not before 60 s
    // 61 seconds satisfies the time condition; the wait below leaves room for the pump counter to
    // come round again.
    nettest::FakeClock::seconds += 61;
    ASSERT_TRUE(net.Until([&] { return net.server.GetSlot(0).udpKnown == 1; }));
}

TEST(HvTransport, ServerWithoutUnreliableOffersNone)
{
    Loopback net(false);
    EXPECT_EQ(net.server.GetUnreliable(), nullptr);
    EXPECT_FALSE(net.server.IsRegistered(HvUdpHelloMessage::kId));
    TestClient& a = net.AddClient();
    ASSERT_TRUE(net.Until([&] { return a.connected == 1; }));
    EXPECT_FALSE(a.UnreliableEnabled());
}

TEST(HvTransport, ClosedBeforeTheIdIsAFailedConnect)
{
    // Port 0 lets the system choose a free port, which is read back below. This is a bare
    // listening port with no HvServer behind it, so nobody ever sends the client an id.
    HvTCPListenPort listen(HvAddress(HvAddress::kTcpIp, "127.0.0.1", 0));
    ASSERT_TRUE(listen.IsValid());
    HvIPInterface ip("127.0.0.1", 0);
    TestClient client(&ip);
    ASSERT_TRUE(client.Connect(HvAddress(HvAddress::kTcpIp, "127.0.0.1", listen.GetLocalAddress().GetPort())));
    CountedMessage m(1);
    EXPECT_FALSE(client.SendTo(&m, 255)); // no id yet
    HvTCPPort* accepted = nullptr;
    ASSERT_TRUE(nettest::PumpUntil(
        [&] {
            client.Pump();
            listen.Update();
            if (!accepted && listen.HasPending()) listen.AcceptConnection(&accepted, 4096, 4096);
        },
        [&] { return accepted != nullptr; }));
    accepted->Close();
    // AcceptConnection hands over a port that the caller must delete. Closing it before an id was
    // sent has to count as a failed connect, not as a disconnect.
    delete accepted;
    ASSERT_TRUE(nettest::PumpUntil([&] { client.Pump(); }, [&] { return client.failed == 1; }));
    EXPECT_EQ(client.disconnected, 0);
    EXPECT_FALSE(client.IsOpen());

    // A refused connect fails too.
    const uint16_t closedPort = nettest::FreePort();
    // Depending on the system, a refusal shows up in Connect itself or during a later pump, and
    // both are accepted. The target is 2 because the first half of the test already left failed at
    // 1.
    if (client.Connect(HvAddress(HvAddress::kTcpIp, "127.0.0.1", closedPort)))
        EXPECT_TRUE(nettest::PumpUntil([&] { client.Pump(); }, [&] { return client.failed == 2; }));
    else
        EXPECT_FALSE(client.IsOpen()); // refused at once: the open itself failed
}

namespace {
// A raw TCP socket connected to the server: the fake peer of the tests below.
int RawConnect(uint16_t port)
{
    int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // This is a blocking connect, but it returns without the server being pumped, because the
    // system completes the handshake for a listening socket. The caller closes the returned
    // descriptor; -1 means no connection.
    if (connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        close(s);
        return -1;
    }
    return s;
}
} // namespace

TEST(HvTransport, RawPeerWithABadStreamIsDropped)
{
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    // The second case is a whole packet, header 0x42, length 2 and two payload bytes, followed by
    // the stray header 0x10. It shows that the header is checked again at each packet boundary and
    // not just at the start.
    const std::vector<Case> cases = {
        {"rejected header 0x04", {0x04, 1, 2, 3}},
        {"rejected header after a good packet", {0x42, 2, 0, 0x39, 0x05, 0x10}},
        {"rejected header 0x08", {0x08}},
    };
    for (const Case& c : cases) {
        // A new server for each case makes the raw peer client 1 and starts the list of
        // disconnected ids empty.
        Loopback net(false);
        const int raw = RawConnect(net.port);
        ASSERT_GE(raw, 0);
        ASSERT_TRUE(net.Until([&] { return net.server.GetClientCount() == 1; })) << c.name;
        ASSERT_EQ(send(raw, c.bytes.data(), c.bytes.size(), MSG_NOSIGNAL), ssize_t(c.bytes.size()));
        EXPECT_TRUE(net.Until([&] { return net.server.GetClientCount() == 0; })) << c.name;
        EXPECT_EQ(net.server.disconnectedIds, (std::vector<uint8_t>{1})) << c.name;
        close(raw);
    }
}

TEST(HvTransport, RawPeerPacketsUpToTheStreamSizeOnly)
{
    // The game's 16,384-byte streams: a packet of that size arrives in
    // pieces; one longer than the stream is the framing error that drops the
    // peer.
    for (const uint16_t length : {uint16_t(16384 - 3), uint16_t(16384 - 2), uint16_t(16388)}) {
        // With the 3 bytes of header and length, the three packets are 16384, 16385 and 16391
        // bytes long. Only the first fits the stream, so the limit is tested exactly and not just
        // far beyond it.
        Loopback net(false);
        ASSERT_TRUE(net.server.SetStreamSize(16384));
        const int raw = RawConnect(net.port);
        ASSERT_GE(raw, 0);
        ASSERT_TRUE(net.Until([&] { return net.server.GetClientCount() == 1; }));
        // id 1013 plus a stamp, padded.
        const uint8_t head[] = {0x42, uint8_t(length & 0xFF), uint8_t(length >> 8), 0xF5, 0x03, 1, 0, 0, 0};
        std::vector<uint8_t> packet(3 + length, 0);
        std::copy(std::begin(head), std::end(head), packet.begin());
        Counter::received = 0;
        size_t sent = 0;
        const bool fits = packet.size() <= 16384;
        EXPECT_TRUE(net.Until([&] {
            if (sent < packet.size()) {
                // At most 997 bytes go out per step, so the full packet needs 17 sends and the
                // server has to keep a partial packet between pumps. A failed send leaves the
                // count alone, since the server may drop an oversized packet's sender before all
                // of it is out.
                const size_t n = std::min<size_t>(997, packet.size() - sent);
                const ssize_t k = send(raw, packet.data() + sent, n, MSG_NOSIGNAL);
                if (k > 0) sent += size_t(k);
            }
            return fits ? Counter::received == 1 : net.server.GetClientCount() == 0;
        })) << length;
        EXPECT_EQ(net.server.GetClientCount(), fits ? 1 : 0) << length;
        EXPECT_EQ(Counter::received, fits ? 1 : 0) << length;
        close(raw);
    }
}

TEST(HvTransport, StreamSizeAboveSixteenBitsIsRefused)
{
    Loopback net(false);
    EXPECT_FALSE(net.server.SetStreamSize(65536));
    EXPECT_FALSE(net.server.SetStreamSize(100000));
    // 65535 is the largest value that 16 bits can hold; 65536 is the first one refused.
    EXPECT_TRUE(net.server.SetStreamSize(65535));
}

TEST(HvTransport, KeepaliveAndTimeOutOnTheInjectedClock)
{
    nettest::FakeClock clock;
    HvTCPListenPort listen(HvAddress(HvAddress::kTcpIp, "127.0.0.1", 0));
    HvTCPPort client(HvAddress(HvAddress::kTcpIp, "127.0.0.1", listen.GetLocalAddress().GetPort()), 4096, 4096);
    HvTCPPort* server = nullptr;
    ASSERT_TRUE(nettest::PumpUntil(
        [&] {
            client.Update();
            listen.Update();
            if (!server && listen.HasPending()) listen.AcceptConnection(&server, 4096, 4096);
        },
        [&] { return server && client.GetState() == HvSocketPort::kConnected; }));
    // Takes ownership of the accepted port, so it is freed on each path out of the test from here
    // on.
    std::unique_ptr<HvTCPPort> own(server);
    // 11 s of silence: the next clock reading sends a keepalive; the peer pops it.
    nettest::FakeClock::seconds += 11;
    nettest::PumpFor(
        [&] {
            client.Update();
            server->Update();
        },
        70);
    EXPECT_EQ(client.GetState(), HvSocketPort::kConnected);
    EXPECT_EQ(server->GetState(), HvSocketPort::kConnected);
    EXPECT_EQ(server->NextPacketKind(), 8); // the keepalive never reaches the owner
    // A clock that jumps ahead by 301 s resets the clocks instead of closing.
    nettest::FakeClock::seconds += 301;
    nettest::PumpFor([&] { client.Update(); }, 40);
    EXPECT_EQ(client.GetState(), HvSocketPort::kConnected);
    // Then 301 s in steps of 10 with a peer that stays silent: time-out.
    for (int i = 0; i < 32; ++i) {
        // The 32 steps add up to 320 seconds, past the limit, without any single large jump. The
        // server's port is not updated here, so it sends nothing that would count as a sign of
        // life.
        nettest::FakeClock::seconds += 10;
        // The repeated updates give the port a clock reading after each step. If readings were
        // missed, several steps would look like one bigger jump, and a big enough jump resets the
        // clocks instead of timing out.
        for (int k = 0; k < 31; ++k) client.Update();
    }
    EXPECT_EQ(client.GetState(), HvSocketPort::kClosed);
}

TEST(HvTransport, SendingToAVanishedPeerClosesThePort)
{
    // Sends carry MSG_NOSIGNAL, and the port closes on the first failed send
    // or end of stream, so a reset peer never reaches a second send.
    HvTCPListenPort listen(HvAddress(HvAddress::kTcpIp, "127.0.0.1", 0));
    HvTCPPort port(HvAddress(HvAddress::kTcpIp, "127.0.0.1", listen.GetLocalAddress().GetPort()), 4096, 4096);
    HvTCPPort* accepted = nullptr;
    ASSERT_TRUE(nettest::PumpUntil(
        [&] {
            port.Update();
            listen.Update();
            if (!accepted && listen.HasPending()) listen.AcceptConnection(&accepted, 4096, 4096);
        },
        [&] { return accepted && port.GetState() == HvSocketPort::kConnected; }));
    // Deleting the accepted port is what makes the peer vanish.
    delete accepted;
    const uint8_t payload[512] = {0xF5, 0x03};
    ASSERT_TRUE(nettest::PumpUntil(
        [&] {
            // Repeated because the first sends can still succeed: the system may accept the data
            // before it learns that the other end is gone.
            port.Send(0x42, sizeof payload, payload);
            port.Update();
        },
        [&] { return port.GetState() == HvSocketPort::kClosed; }));
}

namespace {
// A message whose handling makes the server drop its sender.
class KickMessage : public CountedMessage {
public:
    using CountedMessage::CountedMessage;
    // Needed although the base has a Create of its own, because that one would build a
    // CountedMessage and its Handle would only count.
    static HvNetMessage* Create(uint8_t sender, HvAddress* source, HvCommBuffer* buffer)
    {
        delete source;
        return new KickMessage(sender, buffer);
    }
    void Handle(HvNetMessageFactory* receiver) override
    {
        // The cast limits the drop to a receiving server; at a client the message does nothing.
        // The sender's id is the id DisconnectClient expects.
        if (auto* server = dynamic_cast<HvServer*>(receiver)) server->DisconnectClient(mSender);
    }
};
class KickingServer : public TestServer {
public:
    explicit KickingServer(const HvNetInterface* ip) : TestServer(ip)
    {
        // The base constructor has already registered the counting creator for this id, so the
        // entry is replaced here. Messages with id 1013 sent by a plain TestClient then arrive as
        // KickMessage.
        mCreators[HvPingMessage::kId] = &KickMessage::Create;
    }
};
} // namespace

// The drop happens inside the server's own Pump, while it is handling that very client's message.
// The pump must cope with the connection going away underneath it and must not report the loss a
// second time.
TEST(HvTransport, AClientDroppedByAHandlerIsCountedOnce)
{
    HvIPInterface ip("127.0.0.1", 0);
    KickingServer server(&ip);
    const HvAddress address(HvAddress::kTcpIp, "127.0.0.1", nettest::FreePort());
    ASSERT_TRUE(server.Listen(address));
    server.StartListening();
    TestClient a(&ip), b(&ip);
    ASSERT_TRUE(a.Connect(address) && b.Connect(address));
    auto step = [&] {
        server.Pump();
        a.Pump();
        b.Pump();
    };
    ASSERT_TRUE(nettest::PumpUntil(step, [&] { return a.connected && b.connected; }));
    CountedMessage m(1);
    ASSERT_TRUE(a.SendTo(&m, 255));
    ASSERT_TRUE(nettest::PumpUntil(step, [&] { return server.GetClientCount() == 1; }));
    // Twenty more steps give a second removal the chance to show, either as a count below 1 or as
    // another entry in the id list.
    nettest::PumpFor(step, 20);
    EXPECT_EQ(server.GetClientCount(), 1);
    EXPECT_EQ(server.disconnectedIds.size(), 1u);
    EXPECT_TRUE(nettest::PumpUntil(step, [&] { return a.disconnected == 1; }));
}

// The game keeps UDP on a port of its own (its TCP game port's number is the
// host information server's UDP port): the server takes datagrams there, and a
// client whose hellos never reach it takes its unreliable data over TCP.
TEST(HvTransport, UdpOnAPortOfItsOwnAndTcpForAClientNeverHeard)
{
    HvIPInterface ip("127.0.0.1", 1);
    TestServer server(&ip);
    const uint16_t tcpPort = nettest::FreePort();
    uint16_t udpPort = nettest::FreePort();
    while (udpPort == tcpPort) udpPort = nettest::FreePort();
    ASSERT_NE(tcpPort, 0);
    ASSERT_NE(udpPort, 0);
    // Must come before Listen, which is the call that opens the UDP port.
    server.SetUnreliablePort(udpPort);
    const HvAddress address(HvAddress::kTcpIp, "127.0.0.1", tcpPort);
    ASSERT_TRUE(server.Listen(address));
    server.StartListening();
    ASSERT_NE(server.GetUnreliable(), nullptr);
    EXPECT_EQ(server.GetUnreliable()->GetPort()->GetLocalAddress().GetPort(), udpPort);

    TestClient heard(&ip);
    heard.SetServerUnreliablePort(udpPort);
    TestClient unheard(&ip); // sends its hellos to the TCP port's number
    ASSERT_TRUE(heard.Connect(address));
    ASSERT_TRUE(unheard.Connect(address));
    auto step = [&] {
        server.Pump();
        heard.Pump();
        unheard.Pump();
    };
    ASSERT_TRUE(nettest::PumpUntil(step, [&] { return heard.connected == 1 && unheard.connected == 1; }));
    ASSERT_NE(heard.GetUnreliable(), nullptr);
    ASSERT_NE(unheard.GetUnreliable(), nullptr);
    // Either client may have been accepted first, so the ids are read and not assumed.
    const uint8_t heardId = heard.GetLocalId(), unheardId = unheard.GetLocalId();
    ASSERT_TRUE(nettest::PumpUntil(step, [&] { return server.GetSlot(heardId - 1).udpKnown == 1; }));
    nettest::PumpFor(step, 50);
    EXPECT_EQ(server.GetSlot(unheardId - 1).udpKnown, 0);

    CountedMessage m(5);
    // Datagrams may have reached this client already, so the arrival is measured against the count
    // taken before the send.
    const uint32_t heardBefore = heard.GetUnreliable()->GetReceivedCount();
    ASSERT_TRUE(server.SendUnreliableTo(&m, heardId));
    EXPECT_TRUE(server.GetUnreliable()->HasOutgoing());
    ASSERT_TRUE(nettest::PumpUntil(step, [&] { return heard.GetUnreliable()->GetReceivedCount() > heardBefore; }));

    // Over TCP: nothing on the datagram port, the message still arrives.
    Counter::received = 0;
    ASSERT_TRUE(server.SendUnreliableTo(&m, unheardId));
    EXPECT_FALSE(server.GetUnreliable()->HasOutgoing());
    // Together with the empty datagram queue this shows which path was taken: the message waits on
    // the client's TCP connection.
    EXPECT_TRUE(server.GetSlot(unheardId - 1).connection->HasOutgoing());
    ASSERT_TRUE(nettest::PumpUntil(step, [&] { return Counter::received == 1; }));
    EXPECT_EQ(unheard.GetUnreliable()->GetReceivedCount(), 0u);
}

// A UDP port another socket holds: Listen fails as the transport says, and
// a server made reliable-only listens and offers no unreliable data.
TEST(HvTransport, AReliableOnlyServerListensWhereItsUdpPortIsTaken)
{
    HvIPInterface ip("127.0.0.1", 1);
    const uint16_t port = nettest::FreePort();
    ASSERT_NE(port, 0);
    // Holds the UDP port for the whole test. TCP has its own port numbers, so the same number is
    // still free for listening.
    HvConnection holder(HvAddress(HvAddress::kUdp, "127.0.0.1", port), HvSender::kAddress);
    ASSERT_TRUE(holder.IsOpen());
    TestServer server(&ip);
    const HvAddress address(HvAddress::kTcpIp, "127.0.0.1", port);
    // No separate unreliable port was set, so the server tries UDP on the number of its TCP
    // address and finds it taken.
    EXPECT_FALSE(server.Listen(address));
    EXPECT_EQ(server.GetUnreliable(), nullptr);
    server.SetReliableOnly();
    EXPECT_FALSE(server.UnreliableEnabled());
    // The same server object listens on the same address again, so the failed attempt must not
    // have kept the TCP port.
    ASSERT_TRUE(server.Listen(address));
    server.StartListening();
    TestClient a(&ip);
    ASSERT_TRUE(a.Connect(address));
    ASSERT_TRUE(nettest::PumpUntil([&] { server.Pump(); a.Pump(); }, [&] { return a.connected == 1; }));
    // The client shares an interface that allows UDP, yet it ends up without it once connected to
    // a reliable-only server.
    EXPECT_FALSE(a.UnreliableEnabled());
    EXPECT_EQ(a.GetUnreliable(), nullptr);
}
