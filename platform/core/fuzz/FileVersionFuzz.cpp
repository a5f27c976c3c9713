// Reads arbitrary bytes as an executable image and as a version tree: a
// refusal, or a block whose every answer lies inside it, never a read past
// the input.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "core/FileVersion.h"

namespace {

void Query(const std::vector<uint8_t>& block)
{
    for (const char* path : {"\\", "\\StringFileInfo\\040904B0\\ProductVersion", "\\VarFileInfo\\Translation", "\\a\\b\\c"}) {
        void* value = nullptr;
        UINT length = 0;
        if (!VerQueryValueA(block.data(), path, &value, &length)) continue;
        const auto* p = static_cast<const uint8_t*>(value);
        if (p < block.data() || p + length > block.data() + block.size()) std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<uint8_t> tree, block;
    if (core::ExtractVersionTree(data, size, &tree)) {
        if (!core::BuildVersionBlock(tree.data(), tree.size(), &block)) std::abort(); // found trees are whole
        Query(block);
    }
    if (core::BuildVersionBlock(data, size, &block)) Query(block);
    return 0;
}
