// The instanced model node's chunk: the node's model record, its bounds and
// groups of placements with their level records. Whatever reads, the level
// pass runs over it; every model taken from the cache must be given back.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>

#include "../../scene/tests/StateSetStub.h"
#include "scene/camera/HvCamera.h"
#include "scene/nodes/HvInstanceNode.h"
#include "scene/geometry/HvModelCache.h"
#include "scene/geometry/HvGeometryNode.h"

namespace {

// Any name beginning with 't' loads as a small box.
class BoxLoader : public HvModelLoader {
public:
    bool Load(const HvString& name, HvGeometryNode& node, int32_t, bool) override
    {
        const HvString key = HvModelCache::KeyOf(name);
        if (!key.CStr() || key.CStr()[0] != 't') return false;
        node.BuildBox(0.5f, 0.5f, 0.5f);
        return true;
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    StateSetStub sets;
    {
        HvModelCache cache;
        cache.SetLoaders(std::make_unique<BoxLoader>(), std::make_unique<BoxLoader>());
        HvModelCache::Publish(&cache);
        {
            std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
            HvInstanceNode node;
            if (node.ReadModelRecord(in, 0, 0)) {
                HvCamera camera;
                camera.nearZ = 1.0f;
                camera.farZ = 1000.0f;
                camera.UpdateTransform();
                for (int32_t mode : {0, 1, 2}) {
                    HvInstanceGroupLodMode = mode;
                    camera.BeginDraw();
                    node.Render(&camera, 0);
                    camera.EndDraw();
                }
                HvInstanceGroupLodMode = 0;
                node.ResetTransform();
            }
        }
        if (cache.CreatedCount() != 0) std::abort();
        HvModelCache::Publish(nullptr);
    }
    if (sets.live != 0) std::abort();
    return 0;
}
