// Feeds arbitrary bytes to the simulation manager's saved-game reader (the
// game objects, then the manager's own part), as a damaged save could hold
// them. The reader must throw HvFileException for a bad object part or mark
// the stream failed for a bad manager part, never crash, hang, allocate for a
// count it cannot fill or read past the end; what it takes writes a save
// that reads back to the same lists and to a save of the same size.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "FuzzSimEnv.h"
#include "foundation/HvFileException.h"
#include "framework/HvClock.h"
#include "framework/HvGameStateMgr.h"
#include "sim/OrlSimulationMgr.h"

namespace {

OrlSimulationMgr* Manager()
{
    static OrlSimulationMgr* sim = [] {
        if (!FuzzObjectMgr()) return static_cast<OrlSimulationMgr*>(nullptr);
        HvClock::GetInstance();
        HvGameStateMgr::Publish(new HvGameStateMgr);
        OrlSimulationMgr* made = OrlSimulationMgr::GetInstance();
        made->Initialize();
        made->InitMission(false);
        return made;
    }();
    return sim;
}

std::string Bytes(const OrlSimulationMgr& sim)
{
    std::ostringstream out(std::ios::binary);
    sim.Write(out);
    return out.str();
}

bool ReadAll(OrlSimulationMgr& sim, const std::string& bytes)
{
    sim.InitMission(true); // empties the lists the reader fills
    std::istringstream in(bytes, std::ios::binary);
    try {
        sim.Read(in);
    } catch (const HvFileException&) {
        return false;
    }
    return !in.fail();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    OrlSimulationMgr* sim = Manager();
    if (!sim) return 0;
    const std::string input(reinterpret_cast<const char*>(data), data ? size : 0);
    if (ReadAll(*sim, input)) {
        if (sim->GetScheduledExplosionCount() > OrlSimulationMgr::kMaxSavedExplosions) __builtin_trap();
        if (sim->GetRecordedPoints().Count() > OrlSimulationMgr::kMaxSavedPoints) __builtin_trap();
        const std::string first = Bytes(*sim);
        const int32_t explosions = sim->GetScheduledExplosionCount();
        const int32_t points = sim->GetRecordedPoints().Count();
        const uint16_t objects = sim->GetObjectCount();
        if (!ReadAll(*sim, first)) __builtin_trap(); // a save we wrote must read back
        // The awareness manager's records come back in the reverse order, so
        // the second save has the first one's size, not always its bytes.
        if (sim->GetScheduledExplosionCount() != explosions || sim->GetRecordedPoints().Count() != points ||
            sim->GetObjectCount() != objects || Bytes(*sim).size() != first.size())
            __builtin_trap();
    }
    sim->InitMission(true);
    return 0;
}
