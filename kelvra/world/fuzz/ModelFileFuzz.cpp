// Fuzz target for model files: the first byte picks the reader (0 QOB, 1 ROB,
// 2 POB), the rest is the file. Readers must refuse bad bytes cleanly.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <sstream>
#include <string>

#include "scene/geometry/HvGeometryNode.h"
#include "scene/geometry/HvModelCache.h"
#include "scene/nodes/HvNode.h"
#include "world/HvModelFileLoaders.h"
#include "world/HvSimMAPLoader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static HvModelCache* cache = [] {
        auto* c = new HvModelCache();
        HvModelCache::Publish(c);
        HvInstallPolygonModelHooks();
        return c;
    }();
    if (size < 1) return 0;
    std::istringstream in(std::string(reinterpret_cast<const char*>(data) + 1, size - 1), std::ios::binary);
    switch (data[0] % 3) {
    case 0: {
        HvQOBLoader loader;
        HvGeometryNode node;
        loader.ReadModel(in, node, 0);
        break;
    }
    case 1: {
        ROBLoader loader;
        HvGeometryNode node;
        loader.ReadModel(in, node, 0);
        break;
    }
    default: {
        POBLoader loader;
        std::unique_ptr<HvNode> root(loader.ReadFile(in, "fuzz.pob", 0));
        break;
    }
    }
    cache->ReleaseAll();
    return 0;
}
