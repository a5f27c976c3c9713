// The test service's arena on generated requests from two logged-in players
// ("ann" and "bob", each on its own loopback connection): sessions made,
// joined, left, kicked from, started (plain and client-host), group data and
// ping reports, with items of any kind and length where the service reads
// its fields. The input is a list of requests, each
//   sender (1 byte, even ann, odd bob), type (1), item count (1), then items:
//   tag 0 text (length byte, bytes), 1 a 32-bit number (4 bytes LE),
//   2 a binary (length byte, bytes); a cut item ends the input.
// Nothing may crash or read past an item; the service must still answer a
// login afterwards.
#include "testservice/clTestService.h"

#include "client/CConnectionList.h"

#include <chrono>
#include <cstdlib>
#include <memory>
#include <thread>
#include <vector>

namespace {

struct Reader {
    const uint8_t* at;
    const uint8_t* end;
    bool Take(size_t n, const uint8_t*& out)
    {
        if (size_t(end - at) < n) return false;
        out = at;
        at += n;
        return true;
    }
};

bool ReadRequest(Reader& r, int& sender, uint8_t& type, clDataList& items)
{
    const uint8_t* head = nullptr;
    if (!r.Take(3, head)) return false;
    sender = head[0] & 1;
    type = head[1];
    for (int i = 0; i < head[2]; ++i) {
        const uint8_t* tag = nullptr;
        const uint8_t* bytes = nullptr;
        if (!r.Take(1, tag)) return false;
        switch (tag[0] % 3) {
        case 0: {
            const uint8_t* n = nullptr;
            if (!r.Take(1, n) || !r.Take(n[0], bytes)) return false;
            items.AddString(std::string(reinterpret_cast<const char*>(bytes), n[0]).c_str());
            break;
        }
        case 1:
            if (!r.Take(4, bytes)) return false;
            items.AddBinary(bytes, 4);
            break;
        default: {
            const uint8_t* n = nullptr;
            if (!r.Take(1, n) || !r.Take(n[0], bytes)) return false;
            items.AddBinary(bytes, n[0]);
            break;
        }
        }
    }
    return true;
}

// Pumps the service and empties the connections until done or the steps run out.
template <class Done>
bool Pump(clTestService& service, std::vector<std::unique_ptr<CConnection>>& players, Done done, int steps)
{
    for (int i = 0; i < steps; ++i) {
        service.Pump();
        for (auto& p : players) {
            p->IsConnected();
            while (CCurMessage* m = p->Receive()) {
                done.Seen(*m);
                delete m;
            }
        }
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return done();
}

struct CountAnswers {
    int* answers;
    void Seen(const CCurMessage& m) const { *answers += m.m_type == 38; }
    bool operator()() const { return false; }
};
struct Logins {
    int* answers;
    int wanted;
    void Seen(const CCurMessage& m) const { *answers += m.m_type == 38; }
    bool operator()() const { return *answers >= wanted; }
};

bool LogIn(clTestService& service, std::vector<std::unique_ptr<CConnection>>& players, const char* alias)
{
    auto c = std::make_unique<CConnection>();
    if (!c->Connect("127.0.0.1", service.ArenaPort(), 2, 30, 1, 0)) return false;
    clDataList login;
    login.AddString(alias);
    const uint8_t visitor = 0;
    login.AddBinary(&visitor, 1);
    c->Send(104, 2, login);
    players.push_back(std::move(c));
    int answers = 0;
    return Pump(service, players, Logins{&answers, 1}, 10000);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 16384) return 0;
    clTestService service;
    if (!service.Start()) return 0;
    std::vector<std::unique_ptr<CConnection>> players;
    if (!LogIn(service, players, "ann") || !LogIn(service, players, "bob")) std::abort();
    Reader r{data, data + size};
    int sender = 0, answers = 0;
    uint8_t type = 0;
    for (int n = 0; n < 256; ++n) {
        clDataList items;
        if (!ReadRequest(r, sender, type, items)) break;
        players[size_t(sender)]->Send(type, 2, items);
        Pump(service, players, CountAnswers{&answers}, 3);
    }
    Pump(service, players, CountAnswers{&answers}, 20);
    // Still serving: a third player gets in.
    if (!LogIn(service, players, "carl")) std::abort();
    for (auto& p : players) p->Disconnect();
    service.Pump();
    return 0;
}
