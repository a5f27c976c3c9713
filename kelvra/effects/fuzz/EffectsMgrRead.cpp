// Fuzz target for the effects manager's part of a saved game, read after a
// mission was prepared, on the fuzz kinds' registry.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "effects/OrlEffectsMgr.h"
#include "effects/fuzz/FuzzKinds.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    effectfuzz::Scene scene;
    OrlEffectsMgr* mgr = OrlEffectsMgr::GetInstance();
    mgr->PrepareMission();
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size), std::ios::binary);
    mgr->Read(in);
    mgr->UpdateEffectsAt(1.0f, 0.02f, nullptr);
    mgr->Reset(false, true);
    return 0;
}
