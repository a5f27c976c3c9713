// Feeds arbitrary bytes to the options reader as a damaged "options.xml" would
// hold them. Loading must never crash; whatever it reads must save and load
// again.
#include <cstddef>
#include <cstdint>

#include "FuzzStateEnv.h"
#include "framework/HvGameDirectories.h"
#include "framework/HvOptions.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzStateEnv& env = FuzzStateEnv::Get();
    if (!env.Begin()) return 0;
    // The finder keeps a mapped view per entry: start each input afresh.
    HvFileData::DestroyGlobal();
    env.WriteFile("options.xml", data, size);
    HvFileData::CreateGlobal();
    HvOptions options(env.state->GetDirectories());
    if (!options.Load()) return 0;
    if (options.playerName.Length() > HvOptions::kMaxPlayerName) __builtin_trap();
    if (!options.Save()) __builtin_trap();
    HvFileData::DestroyGlobal();
    HvFileData::CreateGlobal();
    HvOptions back(env.state->GetDirectories());
    if (!back.Load()) __builtin_trap();
    return 0;
}
