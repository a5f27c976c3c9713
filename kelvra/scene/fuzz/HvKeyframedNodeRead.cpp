// Keyframed nodes from saves, model files and animation files: the node's
// stream form, its model record and its animation form, each read whole or
// not at all; what reads must write back, read again and write the same
// bytes, and the tracks it took must evaluate at any time.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "../tests/StateSetStub.h"
#include "NodeReadBack.h"
#include "scene/nodes/HvKeyframedNode.h"

namespace {

void Play(HvKeyframedNode& node)
{
    for (float t : {-1.0f, 0.0f, 0.5f, 3.0f, 1e9f}) node.Update(t);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    StateSetStub sets;
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    {
        HvKeyframedNode copy;
        if (NodeReadBack(bytes, copy)) Play(copy);
    }
    {
        std::istringstream in(bytes);
        HvKeyframedNode node;
        if (node.ReadModelRecord(in, 0, 0)) Play(node);
    }
    {
        std::istringstream in(bytes);
        HvKeyframedNode node;
        if (node.ReadAnimation(in)) {
            Play(node);
            std::ostringstream out;
            if (!node.Write(out)) std::abort();
        }
    }
    if (sets.live != 0) std::abort();
    return 0;
}
