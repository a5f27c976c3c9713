// Node streams: the scene-object, graph-node and transform-node forms, read
// whole or not at all; what reads must write back to the same bytes it took.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "../tests/StateSetStub.h"
#include "NodeReadBack.h"
#include "scene/nodes/HvTransformNode.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    StateSetStub sets;
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    {
        HvTransformNode copy;
        NodeReadBack(bytes, copy);
    }
    {
        HvGraphNode copy;
        NodeReadBack(bytes, copy);
    }
    {
        std::istringstream in(bytes);
        HvSceneObject o;
        o.Read(in);
    }
    if (sets.live != 0) std::abort();
    return 0;
}
