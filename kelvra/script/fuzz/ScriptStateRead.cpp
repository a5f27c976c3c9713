// Fuzz target: the script's part of a saved game, read and then run a frame and
// written again.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "../tests/ScriptTestEnv.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ScriptTestEnv env;
    env.world.AddObject(1, "hero", 0, 0, 0);
    env.world.AddMember(0, 0, 0, 1);
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    env.mgr->Read(in);
    env.clock->frameTime = 1.5f;
    env.mgr->Update();
    env.mgr->OnEvent21();
    env.mgr->Update();
    std::ostringstream out;
    env.mgr->Write(out);
    return 0;
}
