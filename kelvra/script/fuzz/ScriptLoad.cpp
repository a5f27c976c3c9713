// Fuzz target: a compiled mission script (its byte form, given to the loader as
// the letters text), then Start, a few frames with notifications on a small
// world, and a save and load of the running state.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <vector>

#include "../tests/ScriptTestEnv.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ScriptTestEnv env;
    env.world.AddObject(1, "hero", 0, 0, 0);
    env.world.AddObject(2, "crate", 3, 0, 0, IOrlScriptWorld::kDynamicObject);
    env.world.AddMember(0, 0, 0, 1);
    env.world.AddSphere(100, 0, 0, 0, 5.0f);
    env.world.locations[200] = {1, 1, 1};
    const std::vector<uint8_t> bytes(data, data + size);
    env.mgr->LoadCompiledScript(scriptasm::EncodeLetters(bytes).c_str());
    env.mgr->Start();
    env.clock->frameTime = 0.6f;
    const float here[3] = {1, 0, 0};
    for (int i = 0; i < 4; ++i) {
        env.mgr->OnEvent21();
        env.mgr->OnPositionReport(here);
        env.mgr->OnDynamicObjectHit(2);
        env.mgr->OnObjectEvent26(1);
        env.mgr->Update();
    }
    std::ostringstream out;
    env.mgr->Write(out);
    std::istringstream in(out.str());
    env.mgr->Read(in);
    env.mgr->Update();
    return 0;
}
