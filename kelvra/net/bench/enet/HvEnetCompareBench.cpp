// 32-byte messages on one loopback connection: the transport's reliable (TCP)
// connection against ENet's reliable channel. Each iteration sends a batch of
// messages from the client and pumps both ends until the server has handled
// every one; the figure is messages per second. Both peers run in this thread,
// warm (connected before timing), with the same batch size. Rates are per
// wall-clock second (both ends share the thread, so waiting counts).
#include <benchmark/benchmark.h>

#include "testsupport/BenchSmoke.h"

#include <enet/enet.h>
#include <sys/socket.h>
#include <netinet/in.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <thread>

#include "net/HvClient.h"
#include "net/HvDiscovery.h"
#include "net/HvIPInterface.h"
#include "net/HvServer.h"

namespace {
constexpr int kBatch = 1000;
constexpr int kPayload = 32; // bytes of each message, its id included
int64_t g_received = 0;
// Both sides' answer: the messages received whole, and the sum of the 30
// bytes behind each one's 16-bit id (0 to 29: 435 a message).
int64_t g_payloadSum = 0;
constexpr int64_t kPayloadSum = (kPayload - 2) * (kPayload - 3) / 2;

// The 30 bytes behind the id, summed; -1 when one is not its index.
int64_t SumOfPayload(const uint8_t* bytes)
{
    int64_t sum = 0;
    for (int i = 0; i < kPayload - 2; ++i) {
        if (bytes[i] != uint8_t(i)) return -1;
        sum += bytes[i];
    }
    return sum;
}

// A 32-byte message: the 16-bit id and 30 bytes.
class Payload32 : public HvPingMessage {
public:
    Payload32() : HvPingMessage(0) {}
    Payload32(uint8_t sender, HvCommBuffer* buffer) : HvPingMessage(0)
    {
        uint16_t id = 0;
        buffer->Rewind();
        uint8_t bytes[kPayload - 2] = {};
        bool whole = buffer->ReadU16(&id) && buffer->GetLength() == kPayload;
        for (int i = 0; whole && i < kPayload - 2; ++i) whole = buffer->ReadU8(&bytes[i]);
        sum_ = whole ? SumOfPayload(bytes) : -1;
        mValid = sum_ >= 0 ? 1 : 0;
        mSender = sender;
    }
    bool Write(HvCommBuffer& b) const override
    {
        if (!HvNetMessage::Write(b)) return false; // the id, on an emptied buffer
        for (int i = 0; i < kPayload - 2; ++i)
            if (!b.WriteU8(uint8_t(i))) return false;
        return true;
    }
    static HvNetMessage* Create(uint8_t sender, HvAddress* source, HvCommBuffer* buffer)
    {
        delete source;
        return new Payload32(sender, buffer);
    }
    void Handle(HvNetMessageFactory*) override
    {
        if (!mValid) return;
        ++g_received;
        g_payloadSum += sum_;
    }

private:
    int64_t sum_ = -1;
};

// Every message sent arrived whole, once.
bool AllArrived(benchmark::State& state, int64_t sent, int64_t received, int64_t payloadSum)
{
    if (received != sent || payloadSum != sent * kPayloadSum) {
        state.SkipWithError(("sent " + std::to_string(sent) + ", received " + std::to_string(received) +
                             " whole with the payload sum " + std::to_string(payloadSum))
                                .c_str());
        return false;
    }
    state.counters["messages_received"] = double(received);
    state.counters["payload_sum"] = double(payloadSum);
    return true;
}

uint16_t FreePort(int type)
{
    int t = socket(AF_INET, type, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(t, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    getsockname(t, reinterpret_cast<sockaddr*>(&a), &len);
    close(t);
    return ntohs(a.sin_port);
}

void BM_TransportReliable32(benchmark::State& state)
{
    HvIPInterface ip("127.0.0.1", 0);
    HvServer server(&ip, 0);
    server.SetStreamSize(16384);
    server.Register(HvPingMessage::kId, &Payload32::Create);
    const HvAddress address(HvAddress::kTcpIp, "127.0.0.1", FreePort(SOCK_STREAM));
    if (!server.Listen(address)) return state.SkipWithError("listen failed");
    server.StartListening();
    HvClient client(&ip, 0);
    client.SetStreamSize(16384);
    client.Register(HvPingMessage::kId, &Payload32::Create);
    client.Connect(address);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (client.GetLocalId() == 253 && std::chrono::steady_clock::now() < deadline) {
        server.Pump();
        client.Pump();
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    if (client.GetLocalId() == 253) return state.SkipWithError("not connected");

    const Payload32 message;
    int64_t sent = 0;
    g_received = 0;
    g_payloadSum = 0;
    for (auto _ : state) {
        for (int i = 0; i < kBatch; ++i) {
            client.SendTo(&message, 255);
            // The connection's queue leaves in the send stream's pieces.
            if (i % 64 == 63) client.Flush();
        }
        client.Flush();
        sent += kBatch;
        for (int spin = 0; g_received < sent && spin < 1000000; ++spin) {
            client.Pump();
            server.Pump();
        }
        if (g_received < sent) return state.SkipWithError("messages were lost");
    }
    for (int spin = 0; spin < 1000; ++spin) { // a message more than was sent would show now
        client.Pump();
        server.Pump();
    }
    if (!AllArrived(state, sent, g_received, g_payloadSum)) return;
    state.SetItemsProcessed(g_received);
    // The stream's framing: a header byte and a 16-bit length before each.
    state.counters["wire_bytes_per_message"] = kPayload + 3;
}
BENCHMARK(BM_TransportReliable32)->Unit(benchmark::kMillisecond)->MinTime(testsupport::SmokeMinTime(2.0))->UseRealTime();

void BM_EnetReliable32(benchmark::State& state)
{
    if (enet_initialize() != 0) return state.SkipWithError("enet_initialize failed");
    ENetAddress address{};
    enet_address_set_host(&address, "127.0.0.1");
    address.port = FreePort(SOCK_DGRAM);
    ENetHost* server = enet_host_create(&address, 1, 1, 0, 0);
    ENetHost* client = enet_host_create(nullptr, 1, 1, 0, 0);
    if (!server || !client) return state.SkipWithError("enet_host_create failed");
    ENetPeer* peer = enet_host_connect(client, &address, 1, 0);
    ENetEvent event;
    bool connected = false;
    int64_t received = 0, payloadSum = 0;
    auto service = [&](ENetHost* host) {
        while (enet_host_service(host, &event, 0) > 0) {
            if (event.type == ENET_EVENT_TYPE_CONNECT && host == client) connected = true;
            if (event.type == ENET_EVENT_TYPE_RECEIVE) {
                const int64_t sum = event.packet->dataLength == kPayload ? SumOfPayload(event.packet->data + 2) : -1;
                if (sum >= 0) ++received, payloadSum += sum;
                enet_packet_destroy(event.packet);
            }
        }
    };
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!connected && std::chrono::steady_clock::now() < deadline) {
        service(client);
        service(server);
    }
    if (!connected) return state.SkipWithError("not connected");

    // The same message: a 16-bit id, then the bytes 0 to 29.
    uint8_t data[kPayload] = {uint8_t(HvPingMessage::kId & 0xFF), uint8_t(HvPingMessage::kId >> 8)};
    for (int i = 0; i < kPayload - 2; ++i) data[2 + i] = uint8_t(i);
    int64_t sent = 0;
    const uint32_t clientBytesBefore = client->totalSentData;
    const uint32_t serverBytesBefore = server->totalSentData;
    for (auto _ : state) {
        for (int i = 0; i < kBatch; ++i)
            enet_peer_send(peer, 0, enet_packet_create(data, kPayload, ENET_PACKET_FLAG_RELIABLE));
        enet_host_flush(client);
        sent += kBatch;
        for (int spin = 0; received < sent && spin < 1000000; ++spin) {
            service(client);
            service(server);
        }
        if (received < sent) return state.SkipWithError("messages were lost");
    }
    for (int spin = 0; spin < 1000; ++spin) {
        service(client);
        service(server);
    }
    const bool whole = AllArrived(state, sent, received, payloadSum);
    if (whole) state.SetItemsProcessed(received);
    if (whole && received > 0) {
        state.counters["wire_bytes_per_message"] = double(client->totalSentData - clientBytesBefore) / double(received);
        state.counters["ack_bytes_per_message"] = double(server->totalSentData - serverBytesBefore) / double(received);
    }
    enet_peer_disconnect_now(peer, 0);
    enet_host_destroy(client);
    enet_host_destroy(server);
    enet_deinitialize();
}
BENCHMARK(BM_EnetReliable32)->Unit(benchmark::kMillisecond)->MinTime(testsupport::SmokeMinTime(2.0))->UseRealTime();
} // namespace
