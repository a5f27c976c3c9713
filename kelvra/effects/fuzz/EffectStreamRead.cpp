// Fuzz target for the effect elements' saved form as the library reads it
// (eleven families), on a fake registry and two host nodes; what was read is
// written again and must read back.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "effects/fuzz/FuzzKinds.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    effectfuzz::Scene scene;
    EffectManager library;
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size), std::ios::binary);
    if (library.Read(in)) {
        std::ostringstream out;
        library.Write(out);
        library.Reset(false);
        std::istringstream again(out.str());
        if (!library.Read(again)) std::abort(); // what was accepted is written readable
    }
    library.Reset(false);
    return 0;
}
