// Feeds arbitrary text to the XML readers of the data-file records, as a
// damaged or hostile data folder or mod could hold it. The first byte picks the
// kind; the rest is the file. A reader must refuse bad input with false, never
// crash or hang; a file it accepts must save, and the saved file must load
// again.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "core/PathMapper.h"
#include "data/ActorFile.h"
#include "data/CombatModelFile.h"
#include "data/GameTypeFile.h"
#include "data/GunFile.h"
#include "data/HandHeldItemFile.h"
#include "data/KitRestriction.h"
#include "data/MissionFile.h"
#include "data/OutfitFile.h"
#include "data/ProjectileFile.h"
#include "data/SoundVol.h"
#include "data/TOEFile.h"
#include "data/VehicleFile.h"
#include "foundation/HvFileData.h"
#include "foundation/HvLog.h"
#include "foundation/fuzz/FuzzGameFolder.h"

namespace {

template <class R>
void Check(int32_t in, int32_t out)
{
    R r;
    if (!r.LoadFromFile(in)) return;
    if (!r.SaveToFile(out)) __builtin_trap();
    R again;
    if (!again.LoadFromFile(out)) __builtin_trap();
}

void CheckSound(int32_t in)
{
    SoundVol s;
    s.Load(in);
}

// Every read depth; a whole mission that loads must save and load again with
// the same setup.
void CheckMission(int32_t in, int32_t out)
{
    MissionFile m;
    m.LoadHeader(in);
    m.LoadEngine(in);
    if (!m.LoadFromFile(in)) return;
    if (!m.SaveToFile(out)) __builtin_trap();
    MissionFile again;
    if (!again.LoadFromFile(out)) __builtin_trap();
    if (again.GetSetup().actors.Count() != m.GetSetup().actors.Count() ||
        again.GetSetup().plans.Count() != m.GetSetup().plans.Count())
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (!data || size == 0) return 0;
    FuzzGameFolder& f = FuzzGameFolder::Get();
    const int32_t in = f.Put("in.xml", data + 1, size - 1);
    const int32_t out = HvFileData::Get()->Open(HvString("out.xml"));
    switch (data[0] % 12) {
    case 0: Check<GunFile>(in, out); break;
    case 1: Check<ActorFile>(in, out); break;
    case 2: Check<VehicleFile>(in, out); break;
    case 3: Check<CombatModelFile>(in, out); break;
    case 4: Check<GameTypeFile>(in, out); break;
    case 5: Check<ProjectileFile>(in, out); break;
    case 6: Check<HandHeldItemFile>(in, out); break;
    case 7: Check<KitRestriction>(in, out); break;
    case 8: Check<OutfitFile>(in, out); break;
    case 9: CheckSound(in); break;
    case 11: Check<TOEFile>(in, out); break;
    default: CheckMission(in, out); break;
    }
    return 0;
}
