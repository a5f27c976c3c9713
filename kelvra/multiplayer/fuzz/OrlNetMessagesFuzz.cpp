// Replicated family messages from arbitrary bytes: the first byte picks one of
// the twelve classes, the rest is the wire payload after the id. Never a crash
// or a read past the end; a message that decodes (bulk data aside) writes a
// payload that decodes again.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "data/ActorFile.h"
#include "data/CombatModelFile.h"
#include "data/GameTypeFile.h"
#include "data/GunFile.h"
#include "data/HandHeldItemFile.h"
#include "data/MissionFile.h"
#include "data/ProjectileFile.h"
#include "data/VehicleFile.h"
#include "framework/HvClassUtils.h"
#include "multiplayer/OrlNetMessages.h"
#include "net/HvCommBuffer.h"

namespace {

std::vector<uint8_t> Wire(const HvNetMessage& m)
{
    HvCommBuffer b;
    if (!m.Write(b)) return {};
    return std::vector<uint8_t>(b.GetData(), b.GetData() + b.GetLength());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static HvClassUtils* classes = [] {
        HvClassUtils* c = HvClassUtils::GetInstance();
        c->Initialize();
        // The data records that bulk messages carry, read as a peer sends them.
        c->Register(GunFile::kTypeId, &GunFile::Create);
        c->Register(HandHeldItemFile::kTypeId, &HandHeldItemFile::Create);
        c->Register(ActorFile::kTypeId, &ActorFile::Create);
        c->Register(ProjectileFile::kTypeId, &ProjectileFile::Create);
        c->Register(VehicleFile::kTypeId, &VehicleFile::Create);
        c->Register(CombatModelFile::kTypeId, &CombatModelFile::Create);
        c->Register(MissionFile::kTypeId, &MissionFile::Create);
        c->Register(GameTypeFile::kTypeId, &GameTypeFile::Create);
        return c;
    }();
    (void)classes;
    if (size < 1 || size > 4000) return 0;
    int32_t count = 0;
    const OrlNetMessages::Identity* table = OrlNetMessages::Table(count);
    const OrlNetMessages::Identity& id = table[data[0] % count];
    std::vector<uint8_t> bytes = {static_cast<uint8_t>(id.netId), static_cast<uint8_t>(id.netId >> 8)};
    bytes.insert(bytes.end(), data + 1, data + size);
    HvCommBuffer in;
    in.SetData(static_cast<uint16_t>(bytes.size()), bytes.data(), 0);
    HvNetMessage* m = id.createNet(0, nullptr, &in);
    if (!m) return 0;
    auto* carrier = dynamic_cast<OrlNetMessage*>(m);
    // A bulk message rebuilds a message of another id whose parameters are the
    // records alone, so it has no second pass.
    if (m->IsValid() && carrier && carrier->GetGameMessage() && id.gameMessageId != 362) {
        const std::vector<uint8_t> once = Wire(*m);
        if (!once.empty()) {
            HvCommBuffer again;
            again.SetData(static_cast<uint16_t>(once.size()), once.data(), 0);
            HvNetMessage* second = id.createNet(0, nullptr, &again);
            if (!second || !second->IsValid()) __builtin_trap();
            // Quantised and unit values settle after one pass.
            const std::vector<uint8_t> twice = Wire(*second);
            HvCommBuffer third;
            third.SetData(static_cast<uint16_t>(twice.size()), twice.data(), 0);
            HvNetMessage* settled = id.createNet(0, nullptr, &third);
            if (!settled || !settled->IsValid()) __builtin_trap();
            delete settled;
            delete second;
        }
    }
    delete m;
    return 0;
}
