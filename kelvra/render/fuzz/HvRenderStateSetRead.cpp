// Feeds arbitrary bytes to the render-state set reader, as a damaged model
// file would. Unknown kinds and impossible counts must fail the read without
// crashing or reading past the end; an accepted set writes back in a form
// that reads back to the same bytes.
#include "render/states/HvRenderStateSet.h"

#include "../tests/RenderTestDevice.h"

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    rendertest::CountingDevice device;
    const std::string bytes(reinterpret_cast<const char*>(data), data ? size : 0);
    std::istringstream in(bytes);
    {
        HvRenderStateSet set;
        if (!set.Read(in)) return 0;
        std::ostringstream out;
        set.Write(out);
        std::istringstream again(out.str());
        HvRenderStateSet copy;
        if (!copy.Read(again)) __builtin_trap();
        std::ostringstream second;
        copy.Write(second);
        if (second.str() != out.str()) __builtin_trap();
    }
    return 0;
}
