// The stream forms of the primitive nodes, as a damaged model file or save
// would give them. The first byte picks the reader: 0 the sprite list, 1 the
// triangle list, 2 the line list, 3 the dynamic mesh. Impossible counts and
// corners must fail without crashing, allocating for them or reading past
// the end; what reads must write back, read again and write the same bytes,
// and building its device vertices must stay inside its arrays.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "../../scene/fuzz/NodeReadBack.h"
#include "../../scene/tests/StateSetStub.h"
#include "render/tests/RenderTestDevice.h"
#include "scene/device/HvSceneDeviceParts.h"
#include "scene/primitives/HvDynamicMeshNode.h"
#include "scene/primitives/HvLineListNode.h"
#include "scene/primitives/HvSpriteListNode.h"
#include "scene/primitives/HvTriangleListNode.h"

namespace {

template <class Node, class Build>
void ReadBack(const std::string& bytes, Build build)
{
    Node copy;
    if (!NodeReadBack(bytes, copy)) return;
    build(copy);
    copy.ComputeLocalSphere();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    HvSceneDeviceParts::Install();
    if (!data || size == 0) return 0;
    rendertest::CountingDevice device;
    StateSetStub sets;
    const std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    switch (data[0] % 4) {
    case 0:
        ReadBack<HvSpriteListNode>(bytes, [](HvSpriteListNode& n) { n.BuildVertices({1, 0, 0}, {0, 0, 1}); });
        break;
    case 1:
        ReadBack<HvTriangleListNode>(bytes, [](HvTriangleListNode& n) { n.BuildVertices(); });
        break;
    case 2:
        ReadBack<HvLineListNode>(bytes, [](HvLineListNode& n) { n.BuildVertices(); });
        break;
    default:
        ReadBack<HvDynamicMeshNode>(bytes, [](HvDynamicMeshNode& n) {
            n.BuildVertices();
            n.MirrorX();
        });
        break;
    }
    if (sets.live != 0) std::abort();
    return 0;
}
