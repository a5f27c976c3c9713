// Particle affector streams as a particle system holds them: a type id, then
// that class's form. An unknown id makes no affector; what reads must write
// back the bytes it took, and read those again to the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "../tests/StateSetStub.h"
#include "foundation/HvStreamIO.h"
#include "scene/particles/HvParticleAffector.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    StateSetStub sets;
    {
        std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
        uint32_t id = 0;
        if (!ReadLE(in, id)) return 0;
        auto a = HvParticleAffector::Create(id);
        if (!a) {
            if (HvParticleAffector::IsForceType(id) || HvParticleAffector::IsColliderType(id)) std::abort();
            return 0;
        }
        if (!a->Read(in)) return 0;
        std::ostringstream out;
        if (!a->Write(out)) std::abort();
        auto b = HvParticleAffector::Create(id);
        std::istringstream again(out.str());
        if (!b->Read(again)) std::abort();
        std::ostringstream out2;
        b->Write(out2);
        if (out2.str() != out.str()) std::abort();
        if (a->Clone()->typeId != id) std::abort();
    }
    if (sets.live != 0) std::abort();
    return 0;
}
