// Feeds arbitrary bytes to the saved-game reader as a damaged or hostile save
// file would hold them. The reader must refuse bad input with false, never
// crash or read past the end; whatever it accepts must save and load again.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "FuzzStateEnv.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzStateEnv& env = FuzzStateEnv::Get();
    if (!env.Begin()) return 0;
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), data ? size : 0));
    if (!env.state->LoadGameFromStream(in, false)) return 0;
    if (env.state->IsLoading()) __builtin_trap();
    std::ostringstream out;
    if (!env.state->SaveGame(out, false)) __builtin_trap();
    std::istringstream again(out.str());
    if (!env.state->LoadGameFromStream(again, false)) __builtin_trap(); // a save we wrote must load
    return 0;
}
