// Feeds a peer's creation message to a soldier: the bytes are read as a game
// message whose parameters the soldier takes as its sixteen creation values.
// Missing, extra or mistyped parameters, postures and indices out of range and
// values that are not numbers must be refused or taken without a crash, a read
// past the end or a leak.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "FuzzSimEnv.h"
#include "foundation/HvFileException.h"
#include "framework/HvGameMessage.h"
#include "sim/human/HumanMotion.h"
#include "sim/human/SimHuman.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (!FuzzObjectMgr() || !data || size == 0) return 0;
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    std::istringstream in(bytes);
    HvGameMessage* m = HvGameMessage::Create(69);
    if (!m) return 0;
    try {
        m->Read(in);
    } catch (const HvFileException&) {
        m->Release();
        return 0;
    }
    {
        SimHuman human{HvString()};
        const bool taken = human.InitFromCreationMessage(m);
        if (!HumanMotion::IsValidPosture(human.motion->posture)) __builtin_trap();
        if (taken && human.spawnCode >= 19) __builtin_trap();
    }
    m->Release();
    return 0;
}
