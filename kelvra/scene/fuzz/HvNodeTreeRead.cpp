// Node trees from model files and saves: a group node's stream with its
// camera, geometry, animated-geometry, particle-system and group children,
// read whole or not at all; what reads must write back, read again and write
// the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "../../scene/fuzz/NodeReadBack.h"
#include "../../scene/tests/StateSetStub.h"
#include "scene/HvCamera.h"
#include "scene/HvNode.h"
#include "scene/HvGeometryNode.h"
#include "scene/HvMorphGeometryNode.h"
#include "scene/HvNodeRayQuery.h"

namespace {

template <class Node>
void ReadBack(const std::string& bytes)
{
    Node copy;
    if (!NodeReadBack(bytes, copy)) return;
    // The walks over what was read must stay inside it.
    copy.UpdateWorld();
    HvNodeRayQuery q;
    q.root = &copy;
    q.Run(HvVector3(0.25f, 0.25f, 10), HvVector3(0, 0, -1), false);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    StateSetStub sets;
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    ReadBack<HvNode>(bytes);
    ReadBack<HvGeometryNode>(bytes);
    ReadBack<HvMorphGeometryNode>(bytes);
    ReadBack<HvCamera>(bytes);
    if (sets.live != 0) std::abort();
    return 0;
}
