// The hostile peer of the hostile-peer session test: joins a game on
// 127.0.0.1 properly (the real handshake, a real player record) and then
// sends game messages of its own making, every id from 0 to 515, each with
// random parameters and with boundary ones (0, -1, the extremes, the ids of
// the first objects and players, long texts, none at all), carried both ways
// (3002 to the server, 3010 to everyone), and some carriers whose bytes are
// random. When the server disconnects it (as it does after a burst of
// refused messages) it joins again and goes on where it stopped.
//
//   kelvra_hostile_peer <port> <seconds> [seed]
//
// It prints one line per join and a summary, and exits 0 after <seconds>.
//
//   kelvra_hostile_peer <port> forged <player>
//
// joins once and sends, each as the client's own code shapes it, what only
// <player> may ask for himself: his vote to kick or keep (313), his
// platoon-leader vote (282), his ready (292), his name (315) and a team
// record of his (127); each a second and a half apart, so that the server's
// log names every refusal on its own line. It prints one line per message
// sent and exits 0 once all are sent.
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "SessionTestEnv.h"
#include "framework/HvMessageOrigin.h"
#include "multiplayer/OrlPlayerInfo.h"
#include "net/HvUserConnection.h"

namespace {

// The game's protocol byte and version (KelvraGame.cpp's rules manager set-up).
constexpr uint8_t kProtocol = 14;
constexpr uint32_t kVersion = 0xC0000;

constexpr uint32_t kClientCode = (3u << 16) | (1u << 8);

HvObject* RandomValue(std::mt19937& rng, bool boundary)
{
    const int32_t extremes[] = {0, -1, 1, 2, 3, 35, 36, 63, 64, 255, 65535, std::numeric_limits<int32_t>::max(),
                                std::numeric_limits<int32_t>::min()};
    const int32_t v = boundary ? extremes[rng() % (sizeof extremes / sizeof extremes[0])]
                               : static_cast<int32_t>(rng());
    switch (rng() % 10) {
    case 0: return HvChar::Create(static_cast<int8_t>(v));
    case 1: return HvUChar::Create(static_cast<uint8_t>(v));
    case 2: return HvShort::Create(static_cast<int16_t>(v));
    case 3: return HvUShort::Create(static_cast<uint16_t>(v));
    case 4: return HvLong::Create(v);
    case 5: return HvULong::Create(static_cast<uint32_t>(v));
    case 6: return HvBool::Create((v & 1) != 0);
    case 7: {
        const float f[] = {0.0f, -1.0f, 1.0e30f, -1.0e30f, std::numeric_limits<float>::infinity(),
                           std::numeric_limits<float>::quiet_NaN()};
        return HvFloat::Create(boundary ? f[rng() % 6] : static_cast<float>(v) / 1000.0f);
    }
    case 8: return HvInt::Create(v);
    default: {
        std::string text = boundary ? std::string(rng() % 2 ? 0 : 4000, 'x') : "..\\..\\data\\save\\x";
        return HvStr::Create(text.c_str());
    }
    }
}

// A carrier (3002 or 3010) whose byte block is whatever it was given.
class JunkCarrier : public HvNetMessage {
public:
    explicit JunkCarrier(uint16_t id) : HvNetMessage(id, HvSender::kLocal) {}
    bool Write(HvCommBuffer& b) const override
    {
        return HvNetMessage::Write(b) && b.WriteBytes(bytes.data(), static_cast<uint16_t>(bytes.size()));
    }
    HvNetMessage* Clone() const override { return new JunkCarrier(*this); }
    void Handle(HvNetMessageFactory*) override {}
    std::vector<uint8_t> bytes;
};

HvGameMessage* Make(uint16_t id, std::mt19937& rng, int variant)
{
    HvGameMessage* m = HvGameMessage::Create(id);
    if (!m) return nullptr;
    const int count = variant == 0 ? 0 : variant == 1 ? 1 + int(rng() % 4) : int(rng() % 12);
    for (int i = 0; i < count; ++i) m->AddParam(RandomValue(rng, variant != 2));
    return m;
}

struct Peer {
    explicit Peer(uint16_t port) : ip("127.0.0.1", 0)
    {
        HvUserConnection::Settings s;
        s.protocol = kProtocol;
        s.version = HvVersion(kVersion);
        s.required = HvVersion(kVersion);
        s.gamePort = port;
        s.hostAddress = HvAddress(HvAddress::kTcpIp, "127.0.0.1", port);
        connection = std::make_unique<HvClientUserConnection>("127.0.0.1", true, s);
        env.net->SetUserConnection(connection.get());
        connection->Start();
        connection->SetTransport(kClientCode);
    }
    ~Peer()
    {
        connection->Shutdown();
        connection->Update();
        env.net->SetUserConnection(nullptr);
    }
    sessiontest::Env env;
    HvIPInterface ip;
    std::unique_ptr<HvClientUserConnection> connection;
};

// Another player's requests, forged: each id with the victim in the place
// that names the player.
std::vector<HvGameMessage*> Forged(int8_t victim)
{
    std::vector<HvGameMessage*> out;
    const auto add = [&](uint16_t id) {
        HvGameMessage* m = HvGameMessage::Create(id);
        out.push_back(m);
        return m;
    };
    HvGameMessage* vote = add(313);
    vote->AddParam(HvChar::Create(victim));
    vote->AddParam(HvInt::Create(0));
    HvGameMessage* leader = add(282);
    leader->AddParam(HvChar::Create(victim));
    leader->AddParam(HvChar::Create(0));
    HvGameMessage* ready = add(292);
    ready->AddParam(HvChar::Create(victim));
    ready->AddParam(HvBool::Create(false));
    HvGameMessage* name = add(315);
    name->AddParam(HvChar::Create(victim));
    name->AddParam(HvStr::Create("Forged"));
    HvGameMessage* team = add(127);
    team->AddParam(HvChar::Create(0));
    team->AddParam(HvUChar::Create(static_cast<uint8_t>(victim)));
    return out;
}

int SendForged(uint16_t port, int8_t victim)
{
    Peer peer(port);
    peer.env.classes->Register(OrlPlayerInfo::kTypeId, &OrlPlayerInfo::Create);
    OrlPlayerInfo* me = OrlPlayerInfo::CreateReset();
    me->username.Assign("Forger");
    peer.env.state->SetLocalPlayerInfo(me);
    peer.env.local = me;
    const auto joinBy = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (peer.connection->GetState(-1) != kUserConnectState_Connected && std::chrono::steady_clock::now() < joinBy) {
        peer.connection->Update();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (peer.connection->GetState(-1) != kUserConnectState_Connected) {
        std::fprintf(stderr, "hostile: could not join\n");
        return 1;
    }
    std::printf("hostile: joined as player %d\n", int(peer.env.rules->GetLocalPlayer()));
    const auto pause = [&](double seconds) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                                                  std::chrono::duration<double>(seconds));
        while (std::chrono::steady_clock::now() < until) {
            peer.connection->Update();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    };
    int status = 0;
    for (HvGameMessage* m : Forged(victim)) {
        pause(1.5); // past the refusal log's one line a second
        HvNetPeer* link = peer.connection->GetState(-1) == kUserConnectState_Connected ? peer.connection->GetPort() : nullptr;
        if (link) {
            m->SetRecipients(1);
            HvGameMessageTransfer carrier(m);
            link->SendTo(&carrier, HvSender::kServer);
            std::printf("hostile: sent %u forged for player %d\n", unsigned(m->GetId()), int(victim));
        } else {
            std::fprintf(stderr, "hostile: the server left before %u\n", unsigned(m->GetId()));
            status = 1;
        }
        m->Release();
    }
    pause(1.5);
    std::fflush(stdout);
    return status;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s <port> <seconds> [seed] | <port> forged <player>\n", argv[0]);
        return 2;
    }
    const uint16_t port = static_cast<uint16_t>(std::atoi(argv[1]));
    if (std::string(argv[2]) == "forged") {
        if (argc < 4) return 2;
        return SendForged(port, static_cast<int8_t>(std::atoi(argv[3])));
    }
    const double seconds = std::atof(argv[2]);
    std::mt19937 rng(argc > 3 ? static_cast<uint32_t>(std::atoi(argv[3])) : 128u);
    const auto end = std::chrono::steady_clock::now() +
                     std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(seconds));
    int64_t sent = 0, joins = 0, sweeps = 0;
    uint32_t next = 0; // id * 4 + variant: 0 none, 1 boundary, 2 random, 3 random bytes
    while (std::chrono::steady_clock::now() < end) {
        Peer peer(port);
        peer.env.classes->Register(OrlPlayerInfo::kTypeId, &OrlPlayerInfo::Create);
        OrlPlayerInfo* me = OrlPlayerInfo::CreateReset();
        me->username.Assign("Hostile");
        peer.env.state->SetLocalPlayerInfo(me);
        peer.env.local = me;
        // Join: until admitted, or a few seconds.
        const std::chrono::steady_clock::time_point joinBy = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (peer.connection->GetState(-1) != kUserConnectState_Connected &&
               std::chrono::steady_clock::now() < std::min(joinBy, end)) {
            peer.connection->Update();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        if (peer.connection->GetState(-1) != kUserConnectState_Connected) {
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            continue;
        }
        ++joins;
        const uint8_t self = peer.env.rules->GetLocalPlayer();
        std::printf("hostile: joined as player %d, from message %u\n", int(self), next / 4);
        std::fflush(stdout);
        HvNetPeer* link = nullptr;
        while (peer.connection->GetState(-1) == kUserConnectState_Connected && std::chrono::steady_clock::now() < end) {
            link = peer.connection->GetPort();
            if (!link) break;
            const uint16_t id = static_cast<uint16_t>((next / 4) % (HvMessageOrigin::kLastId + 1));
            const int variant = int(next % 4);
            if (++next % ((HvMessageOrigin::kLastId + 1) * 4) == 0) ++sweeps;
            if (variant == 3) {
                JunkCarrier junk(rng() % 2 ? 3002 : 3010);
                junk.bytes.resize(rng() % 96);
                for (uint8_t& b : junk.bytes) b = static_cast<uint8_t>(rng());
                // Now and then a real game message's head, so the reader goes deeper.
                if (junk.bytes.size() > 4 && rng() % 2) {
                    junk.bytes[0] = static_cast<uint8_t>(id);
                    junk.bytes[1] = static_cast<uint8_t>(id >> 8);
                }
                link->SendTo(&junk, HvSender::kServer);
            } else if (HvGameMessage* m = Make(id, rng, variant)) {
                m->SetRecipients(rng() % 2 ? 1 : ~uint64_t{0} & ~(uint64_t{1} << self));
                if (m->GetRecipients() == 1) {
                    HvGameMessageTransfer carrier(m);
                    link->SendTo(&carrier, HvSender::kServer);
                } else {
                    HvGameMessageRelay carrier(m);
                    link->SendTo(&carrier, HvSender::kServer);
                }
                m->Release();
            }
            ++sent;
            peer.connection->Update();
            if (sent % 16 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    std::printf("hostile: %" PRId64 " messages in %" PRId64 " joins, %" PRId64 " whole sweeps of every id\n", sent,
                joins, sweeps);
    return 0;
}
