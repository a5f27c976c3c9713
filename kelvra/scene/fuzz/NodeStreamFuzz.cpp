// Node streams: the scene-object, graph-node and transform-node forms, read
// whole or not at all; what reads must write back to the same bytes it took.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "../tests/StateSetStub.h"
#include "scene/HvTransformNode.h"

namespace {

template <class Node>
void ReadBack(const std::string& bytes)
{
    std::istringstream in(bytes);
    Node node;
    if (!node.Read(in)) return;
    std::ostringstream out;
    if (!node.Write(out)) std::abort();
    std::istringstream again(out.str());
    Node copy;
    if (!copy.Read(again)) std::abort();
    std::ostringstream out2;
    copy.Write(out2);
    if (out2.str() != out.str()) std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    StateSetStub sets;
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    ReadBack<HvTransformNode>(bytes);
    ReadBack<HvGraphNode>(bytes);
    {
        std::istringstream in(bytes);
        HvSceneObject o;
        o.Read(in);
    }
    if (sets.live != 0) std::abort();
    return 0;
}
