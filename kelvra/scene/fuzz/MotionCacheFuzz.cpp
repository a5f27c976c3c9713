// Motion caches (DAM): the version, then the motion's stream form.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "scene/HvMotionLoadOptions.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    for (uint8_t compressed = 0; compressed < 2; ++compressed) {
        std::istringstream in(bytes);
        HvMotionTable motions(HvString(""), nullptr, 8);
        HvMotionLoadOptions options;
        if (options.ReadCache(in, HvString("m"), motions, 0, 1, compressed)) {
            HvMotion* m = motions.Get(HvString("m"));
            std::ostringstream out;
            HvMotionLoadOptions::WriteCache(out, *m);
            for (int32_t f = -1; f <= m->GetFrameCount(); ++f) m->SampleFraction(static_cast<float>(f));
            delete m;
        }
    }
    return 0;
}
