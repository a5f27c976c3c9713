// Feeds arbitrary bytes to the byte-stream readers of the data-file records, as
// a peer could send them in a data transfer. The first byte picks the kind; the
// rest is the stream. A reader must refuse bad input through the stream's
// failbit, never crash, read past the end or allocate for counts the bytes
// cannot hold; whatever it accepts must write a form that reads back to the
// same bytes and whose size GetStreamSize tells.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "data/ActorFile.h"
#include "data/CombatModelFile.h"
#include "data/ExplosionData.h"
#include "data/GameTypeFile.h"
#include "data/GunFile.h"
#include "data/HandHeldItemFile.h"
#include "data/MissionScriptBlock.h"
#include "data/ProjectileFile.h"
#include "data/VehicleFile.h"

namespace {

template <class R>
void Check(const std::string& bytes)
{
    std::istringstream in(bytes);
    R r;
    r.Read(in);
    if (in.fail()) return;
    std::ostringstream out;
    r.Write(out);
    if (out.str().size() != r.GetStreamSize()) __builtin_trap();
    std::istringstream again(out.str());
    R s;
    s.Read(again);
    std::ostringstream out2;
    s.Write(out2);
    if (again.fail() || out2.str() != out.str()) __builtin_trap();
}

// The two owned parts read through their own calls.
void CheckExplosion(const std::string& bytes)
{
    std::istringstream in(bytes);
    ExplosionData e;
    if (!e.Read(in)) return;
    std::ostringstream out;
    e.Write(out);
    if (out.str() != bytes.substr(0, ExplosionData::kStreamSize)) __builtin_trap();
}

void CheckObjectives(const std::string& bytes)
{
    std::istringstream in(bytes);
    MissionScriptBlock b;
    if (!b.ReadObjectivesBin(in)) {
        if (b.objectives.Count() != 0) __builtin_trap();
        return;
    }
    std::ostringstream out;
    b.WriteObjectivesBin(out);
    if (out.str().size() != b.GetObjectivesStreamSize()) __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (!data || size == 0) return 0;
    const std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    switch (data[0] % 9) {
    case 0: Check<GunFile>(bytes); break;
    case 1: Check<ActorFile>(bytes); break;
    case 2: Check<VehicleFile>(bytes); break;
    case 3: Check<CombatModelFile>(bytes); break;
    case 4: Check<GameTypeFile>(bytes); break;
    case 5: Check<ProjectileFile>(bytes); break;
    case 6: Check<HandHeldItemFile>(bytes); break;
    case 7: CheckExplosion(bytes); break;
    default: CheckObjectives(bytes); break;
    }
    return 0;
}
