// Feeds bytes to a soldier's motion state as its stream form: every value
// must be checked, a refused record must leave the motion state as it was,
// and an accepted one must write back as it was read.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "sim/human/HumanMotion.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (!data) return 0;
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    HumanMotion fresh(nullptr);
    std::ostringstream original;
    fresh.Write(original);

    HumanMotion m(nullptr);
    std::istringstream in(bytes);
    const bool taken = m.Read(in);
    std::ostringstream out;
    m.Write(out);
    if (taken) {
        if (!HumanMotion::IsValidPosture(m.posture) || !HumanMotion::IsValidClimbKind(m.climbKind) ||
            m.speedClass < 1 || m.speedClass > 3 || m.actionPhase < 0 || m.actionPhase > 3)
            __builtin_trap();
        if (out.str() != bytes.substr(0, out.str().size())) __builtin_trap();
    } else if (out.str() != original.str()) {
        __builtin_trap(); // a refused record changed something
    }
    return 0;
}
