// The server's rules manager under a lobby burst (35 players each asking for
// a kit, an actor and a team position in one frame) and its save block
// written and read back. Run by hand in the release preset.
#include <benchmark/benchmark.h>

#include <sstream>

#include "../tests/RulesTestEnv.h"
#include "foundation/HvFileException.h"

namespace {

constexpr int kPlayers = 35;

// The message carries its sender and counts as already routed, so it can be delivered directly.
// The caller releases it.
HvGameMessage* Request(uint8_t sender, uint16_t id, std::initializer_list<HvObject*> params)
{
    HvGameMessage* m = HvGameMessage::Create(id);
    for (HvObject* p : params) m->AddParam(p);
    m->SetSender(sender);
    m->SetRouted(true);
    return m;
}

// Each iteration repeats the same requests from the same players, so later rounds measure
// reassignment to positions already held.
void BM_LobbyBurst(benchmark::State& state)
{
    RulesEnv env;
    env.Info()->platoonCompanies = {5, 2, 4, 2, 5}; // companies 1 to 3 open
    for (int p = 1; p <= kPlayers; ++p) env.AddUser(static_cast<int8_t>(p), ("player" + std::to_string(p)).c_str());
    size_t posted = 0;
    for (auto _ : state) {
        for (int p = 1; p <= kPlayers; ++p) {
            const auto id = static_cast<uint8_t>(p);
            // Positions spread over 3 companies x 4 platoons x 3 fire teams: no refusal.
            const int slot = p - 1;
            HvGameMessage* kit = Request(id, 255, {C(p), S("multi_02.kit")});
            HvGameMessage* actor = Request(id, 257, {C(p), S("mp_plt2_male.atr")});
            // The slot is split into company, platoon and fire team, each counted from 1. Player
            // 20 has slot 19 and asks for company 2, platoon 3, fire team 2. The 35 slots give 35
            // different positions out of 36.
            HvGameMessage* team = Request(id, 253, {C(p), I(1 + slot / 12), I(1 + slot / 3 % 4), I(1 + slot % 3)});
            for (HvGameMessage* m : {kit, actor, team}) {
                env.router->DeliverLocal(m);
                m->Release();
            }
        }
        // Counted and cleared per iteration, so the list does not grow over the run. The check
        // below expects 105 messages per iteration, one for each request.
        posted += env.router->sent.size();
        env.router->sent.clear();
    }
    // Every request answered by its assignment, none refused.
    if (posted != static_cast<size_t>(state.iterations()) * kPlayers * 3) {
        state.SkipWithError("not every request was assigned");
        return;
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kPlayers * 3);
}
BENCHMARK(BM_LobbyBurst)->Unit(benchmark::kMicrosecond);

// Measures writing and reading together, on a block with 3 companies, 12 platoons, 36 fire teams
// and 20 messages each of 435 and 447.
void BM_SaveBlock(benchmark::State& state)
{
    RulesEnv env;
    for (int c = 0; c < 3; ++c) {
        // A company is delivered before its platoons and a platoon before its fire teams, because
        // the later messages refer to them by index.
        env.Deliver(0, 141, {S("company"), HvUInt::Create(0u), B(true)});
        for (int p = 0; p < 4; ++p) {
            env.Deliver(0, 142, {S("_Platoon"), HvUInt::Create(static_cast<uint32_t>(c)), HvUInt::Create(0u)});
            for (const char* t : {"_Alpha", "_Bravo", "_Charlie"})
                env.Deliver(0, 143, {S(t), HvUInt::Create(static_cast<uint32_t>(c)),
                                     HvUInt::Create(static_cast<uint32_t>(p)), HvUInt::Create(0u)});
        }
    }
    for (int i = 0; i < 20; ++i) env.Deliver(0, 435, {I(i)});
    for (int i = 0; i < 20; ++i) env.Deliver(0, 447, {I(i), I(i), I(i)});
    size_t bytes = 0;
    for (auto _ : state) {
        std::ostringstream out;
        env.rules->Write(out);
        const std::string block = out.str();
        std::istringstream in(block);
        try {
            // Reads back into the manager that wrote the block. The counts after the loop
            // therefore also show that reading replaces the records: if it appended, one pass
            // would already give 6 companies.
            env.rules->Read(in);
        } catch (const HvFileException&) {
            state.SkipWithError("the block did not read back");
            return;
        }
        // Each block is counted once, though it is both written and read.
        bytes += block.size();
    }
    if (env.rules->GetCompanyCount() != 3 || env.rules->GetObjectiveCount() != 20) {
        state.SkipWithError("the block read back other records");
        return;
    }
    state.SetBytesProcessed(static_cast<int64_t>(bytes));
}
BENCHMARK(BM_SaveBlock)->Unit(benchmark::kMicrosecond);

} // namespace
