// Node trees from model files and saves: a group node's stream with its
// camera, geometry, animated-geometry, particle-system and group children,
// read whole or not at all; what reads must write back, read again and write
// the same bytes. The render-state sets inside the tree are the renderer's
// own, read through the real state-set reader (the counting device publishes
// itself, and with it the renderer's set binding); a set left behind shows
// as a leak.
#include <cstddef>
#include <cstdint>
#include <string>

#include "../../scene/fuzz/NodeReadBack.h"
#include "render/tests/RenderTestDevice.h"
#include "scene/camera/HvCamera.h"
#include "scene/nodes/HvNode.h"
#include "scene/device/HvSceneDeviceParts.h"
#include "scene/geometry/HvGeometryNode.h"
#include "scene/geometry/HvMorphGeometryNode.h"
#include "scene/nodes/HvNodeRayQuery.h"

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
    HvSceneDeviceParts::Install();
    rendertest::CountingDevice device;
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    ReadBack<HvNode>(bytes);
    ReadBack<HvGeometryNode>(bytes);
    ReadBack<HvMorphGeometryNode>(bytes);
    ReadBack<HvCamera>(bytes);
    return 0;
}
