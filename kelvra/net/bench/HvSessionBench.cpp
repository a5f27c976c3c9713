// The session: frames from a client's connect to state 5 on loopback (both
// machines updated once per frame, no sleeping), encode plus decode of a 3002
// carrying a game message with six parameters, and journal playback (messages
// delivered per second). Each checks that its work was done.
#include <benchmark/benchmark.h>

#include <memory>
#include <sstream>
#include <sys/socket.h>
#include <netinet/in.h>
#include <unistd.h>

#include "../tests/SessionTestEnv.h"
#include "framework/HvNetMessageRecorder.h"
#include "net/HvUserConnection.h"

namespace {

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

// Counts deliveries of one game message id.
struct Counter {
    void On(HvGameMessage*) { ++count; }
    int64_t count = 0;
};

void BM_ConnectToState5(benchmark::State& state)
{
    sessiontest::Env env;
    int64_t frames = 0, runs = 0;
    for (auto _ : state) {
        const uint16_t port = FreePort();
        HvUserConnection::Settings s;
        s.gamePort = port;
        s.hostAddress = HvAddress(HvAddress::kTcpIp, "127.0.0.1", port);
        HvServerUserConnection server("127.0.0.1", true, s);
        HvClientUserConnection client("127.0.0.1", true, s);
        // Both machines in one process: the network manager forwards to the
        // server; the client's changes go to it directly.
        env.net->SetUserConnection(&server);
        env.BeServer();
        server.Start();
        server.SetTransport((2u << 16) | (1u << 8));
        client.Start();
        client.SetTransport((3u << 16) | (1u << 8));
        int frame = 0;
        while (client.GetState(-1) != kUserConnectState_Connected && frame < 10000) {
            server.Update();
            client.Update();
            ++frame;
        }
        env.BeServer(); // the client's admission made this process player 1
        if (client.GetState(-1) != kUserConnectState_Connected) {
            state.SkipWithError("the client was not admitted");
            break;
        }
        frames += frame;
        ++runs;
        client.Shutdown();
        client.Update();
        server.Shutdown();
        server.Update();
        env.net->SetUserConnection(nullptr);
    }
    if (runs) state.counters["frames"] = static_cast<double>(frames) / static_cast<double>(runs);
}
BENCHMARK(BM_ConnectToState5)->Unit(benchmark::kMillisecond);

void BM_EncodeDecode3002(benchmark::State& state)
{
    sessiontest::Env env;
    HvGameMessage* m = HvGameMessage::Create(91);
    m->AddParam(HvInt::Create(1));
    m->AddParam(HvFloat::Create(2.5f));
    m->AddParam(HvChar::Create(3));
    m->AddParam(HvUShort::Create(4));
    m->AddParam(HvFloat3::Create());
    m->AddParam(HvStr::Create("six"));
    m->SetRecipients(2);
    int64_t ok = 0;
    HvCommBuffer buffer;
    for (auto _ : state) {
        buffer.Clear();
        HvGameMessageTransfer out(m);
        out.Write(buffer);
        HvGameMessageTransfer in(3, &buffer);
        ok += in.IsValid() && in.GetGameMessage()->GetParamCount() == 6;
    }
    m->Release();
    if (ok != static_cast<int64_t>(state.iterations())) state.SkipWithError("a carrier did not read back");
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_EncodeDecode3002);

void BM_JournalPlayback(benchmark::State& state)
{
    constexpr int kMessages = 100000;
    sessiontest::Env env;
    Counter counter;
    env.router->RegisterProcessor(91, new HvGameMessageHandler<Counter>(&counter, &Counter::On), 0, true);
    std::stringstream journal;
    env.clock->gameTime = 0.0f;
    HvNetMessageRecorder rec(&journal);
    rec.Start();
    HvGameMessage* m = HvGameMessage::Create(91);
    m->AddParam(HvInt::Create(7));
    m->SetRecipients(1);
    for (int i = 0; i < kMessages; ++i) {
        m->SetTimeStamp(static_cast<float>(i) * 0.01f);
        HvGameMessageTransfer c(m);
        rec.Record(&c);
    }
    m->Release();
    const std::string bytes = journal.str();
    for (auto _ : state) {
        state.PauseTiming();
        std::istringstream in(bytes);
        counter.count = 0;
        env.clock->gameTime = 0.0f;
        HvNetMessagePlayer player(&in);
        player.Start();
        env.clock->gameTime = 1.0e6f;
        state.ResumeTiming();
        player.Update();
        if (counter.count != kMessages) {
            state.SkipWithError("not every recorded message was played back");
            break;
        }
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kMessages);
}
BENCHMARK(BM_JournalPlayback)->Unit(benchmark::kMillisecond);

} // namespace
