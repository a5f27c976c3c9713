// Feeds arbitrary bytes to the particle system node's readers, as a damaged
// model file or save would. The first byte picks the reader: 0 the full-state
// stream form, 1 to 3 the body of chunk 51 with the chunk versions 2, 3 and 0.
// Counts the stream cannot hold, unknown affector ids and short streams must
// fail without crashing, over-reading or allocating without bound; what reads
// must write, read back and write the same bytes, and the node must then
// stand a few updates, its world pass and its bounds. Capacities above
// kCapacity are refused here (the node's capacity limit), so that one input's
// simulation stays small and the fuzzer runs thousands of inputs a second: a
// few bytes may otherwise claim 65,536 particles.
#include "scene/particles/HvParticleSystemNode.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>

#include "../../scene/fuzz/NodeReadBack.h"
#include "../../scene/tests/StateSetStub.h"
#include "scene/nodes/HvNode.h"

namespace {

constexpr uint32_t kCapacity = 256;

// The model loader's node reader stands in as the node's own stream form.
HvNode* ReadModel(std::istream& in, void*, int32_t, HvNode*)
{
    auto node = std::make_unique<HvNode>();
    return node->Read(in) ? node.release() : nullptr;
}

void Exercise(HvParticleSystemNode& node)
{
    node.UpdateWorld();
    (void)node.GetBoundingBox();
    node.playing = 1;
    for (float t : {0.0f, 0.25f, 0.5f, 2.0f, 1.0f}) node.Update(t);
    node.ComputeWorldBounds();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (!data || size == 0) return 0;
    StateSetStub sets;
    HvParticleSystemNode::SetCapacityLimit(kCapacity);
    HvParticleSystemNode::SetModelNodeReader(&ReadModel);
    const std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    {
        HvParticleSystemNode node;
        if (data[0] % 4 == 0) {
            if (NodeReadBack(bytes, node)) Exercise(node);
        } else {
            static const uint32_t kVersions[] = {0, 2, 3, 0};
            std::istringstream in(bytes);
            if (node.ReadModelChunk(in, nullptr, kVersions[data[0] % 4])) {
                std::ostringstream out;
                if (!node.Write(out)) std::abort();
                HvParticleSystemNode copy;
                if (!NodeReadBack(out.str(), copy)) std::abort();
                Exercise(node);
            }
        }
    }
    HvParticleSystemNode::SetModelNodeReader(nullptr);
    if (sets.live != 0) std::abort();
    return 0;
}
