// Fuzz target for the holes and scorches of a model tree, read into a small
// fixed tree (a group with a four-position geometry, and a group child with
// its own) after a mission was prepared. What was read is written again and
// must read back into a fresh tree; both are cleared twice.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "effects/OrlEffectsMgr.h"
#include "render/tests/RenderTestDevice.h"
#include "scene/device/HvRendererStateSets.h"
#include "scene/geometry/HvGeometryNode.h"
#include "scene/nodes/HvNode.h"

namespace {

struct Tree {
    HvNode root;
    HvNode* arm = new HvNode;
    Tree()
    {
        root.AddChild(Geometry());
        arm->AddChild(Geometry());
        root.AddChild(arm);
    }
    static HvGeometryNode* Geometry()
    {
        auto* g = new HvGeometryNode;
        g->positions.SetSizeNoCopy(4);
        for (int32_t k = 0; k < 4; ++k) g->positions[k] = HvVector3(float(k & 1), float(k >> 1), 0.0f);
        g->refCount = 1;
        return g;
    }
};

struct World {
    rendertest::CountingDevice device;
    World()
    {
        HvRendererStateSets::Install();
        OrlEffectsMgr::GetInstance()->PrepareMission();
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static World world;
    OrlEffectsMgr* mgr = OrlEffectsMgr::GetInstance();
    Tree tree;
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size), std::ios::binary);
    if (mgr->ReadModelHoles(in, &tree.root)) {
        std::ostringstream out(std::ios::binary);
        mgr->WriteModelHoles(out, &tree.root);
        Tree again;
        std::istringstream back(out.str(), std::ios::binary);
        if (!mgr->ReadModelHoles(back, &again.root)) std::abort();
        mgr->ClearModelHoles(&again.root);
    }
    mgr->ClearModelHoles(&tree.root);
    mgr->ClearModelHoles(&tree.root);
    return 0;
}
