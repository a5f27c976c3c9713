// The server's pump per frame with 35 clients on loopback, each client sending
// one 64-byte message per frame and the server one to each client (30 frames
// a second is 30 messages per second each way). The figure is the time of the
// server's Pump plus its sends; the clients are pumped outside the timing.
#include <benchmark/benchmark.h>

#include "testsupport/BenchSmoke.h"

#include <sys/socket.h>
#include <netinet/in.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "net/HvClient.h"
#include "net/HvDiscovery.h"
#include "net/HvIPInterface.h"
#include "net/HvServer.h"
#include "net/HvSocketPort.h"

namespace {
int g_serverReceived = 0;
int g_clientReceived = 0;

// 1013 padded to a 64-byte payload.
class Payload64 : public HvPingMessage {
public:
    Payload64() : HvPingMessage(0) {}
    Payload64(uint8_t sender, HvCommBuffer* buffer) : HvPingMessage(0)
    {
        uint16_t id = 0;
        buffer->Rewind();
        mValid = buffer->ReadU16(&id) ? 1 : 0;
        mSender = sender;
    }
    bool Write(HvCommBuffer& b) const override
    {
        if (!HvPingMessage::Write(b)) return false;
        for (int i = 0; i < 58; ++i)
            if (!b.WriteU8(uint8_t(i))) return false;
        return true;
    }
    static HvNetMessage* Create(uint8_t sender, HvAddress* source, HvCommBuffer* buffer)
    {
        delete source;
        return new Payload64(sender, buffer);
    }
    void Handle(HvNetMessageFactory* receiver) override
    {
        if (dynamic_cast<HvServer*>(receiver)) ++g_serverReceived;
        else ++g_clientReceived;
    }
};

uint16_t FreePort()
{
    int t = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(t, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    getsockname(t, reinterpret_cast<sockaddr*>(&a), &len);
    close(t);
    return ntohs(a.sin_port);
}

void BM_ServerPump35Clients(benchmark::State& state)
{
    constexpr int kClients = 35;
    HvIPInterface ip("127.0.0.1", 0);
    HvServer server(&ip, 0);
    server.SetStreamSize(16384);
    server.Register(HvPingMessage::kId, &Payload64::Create);
    const HvAddress address(HvAddress::kTcpIp, "127.0.0.1", FreePort());
    if (!server.Listen(address)) return state.SkipWithError("listen failed");
    server.StartListening();
    std::vector<std::unique_ptr<HvClient>> clients;
    auto allAccepted = [&] {
        for (auto& c : clients)
            if (c->GetLocalId() == 253) return false;
        return true;
    };
    // In batches of 4: the listening backlog is 5, and a dropped SYN is only
    // retried a second later.
    for (int i = 0; i < kClients; ++i) {
        clients.push_back(std::make_unique<HvClient>(&ip, 0));
        clients.back()->SetStreamSize(16384);
        clients.back()->Register(HvPingMessage::kId, &Payload64::Create);
        clients.back()->Connect(address);
        if (i % 4 != 3 && i != kClients - 1) continue;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!allAccepted() && std::chrono::steady_clock::now() < deadline) {
            server.Pump();
            for (auto& c : clients) c->Pump();
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        }
    }
    if (!allAccepted()) return state.SkipWithError("clients were not accepted");
    const Payload64 message;
    g_serverReceived = g_clientReceived = 0;
    int64_t frames = 0;
    for (auto _ : state) {
        for (auto& c : clients) {
            c->SendTo(&message, 255);
            c->Flush();
        }
        const auto start = std::chrono::steady_clock::now();
        for (int id = 1; id <= kClients; ++id) server.SendTo(&message, uint8_t(id));
        server.Pump();
        const auto end = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
        for (auto& c : clients) c->Pump();
        ++frames;
    }
    // Let the last frames arrive, then check that the work was done.
    for (int round = 0; round < 2000 && (g_serverReceived < frames * kClients || g_clientReceived < frames * kClients);
         ++round) {
        server.Pump();
        for (auto& c : clients) c->Pump();
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    if (g_serverReceived != frames * kClients || g_clientReceived != frames * kClients)
        return state.SkipWithError("messages were lost");
    state.counters["messages_each_way"] = double(g_serverReceived);
    state.counters["wire_bytes_per_message"] = 3 + 64;
}
BENCHMARK(BM_ServerPump35Clients)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(testsupport::SmokeIterations(3000));
} // namespace
