// Fuzz target for the scene cache reader: the bytes are a cache body (the
// three chunks after the file's check block), read into the scene of the
// sample map as a build would. A body that fails must leave no line read
// from it and every room still waiting for its data.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/MemoryStream.h"
#include "scene/geometry/HvModelCache.h"
#include "world/HvSimMAPLoader.h"
#include "world/HvSimRoom.h"
#include "world/HvSimScene.h"
#include "world/MAPLoader.h"
#include "CorvaneBuildPaths.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static HvModelCache* cache = [] {
        auto* c = new HvModelCache();
        HvModelCache::Publish(c);
        return c;
    }();
    static const std::string map = std::string(CORVANE_SAMPLE_DATA_DIR) + "/maps/training.map";
    {
        OrlMAPLoader loader;
        if (!loader.Load(map.c_str())) std::abort();
        HvSimScene* scene = HvSimScene::Get();
        core::MemoryInputStream in(data, size);
        const bool skip = size > 0 && (data[size - 1] & 0x80) != 0;
        if (!scene->ReadCacheBody(in, skip ? 1 : 0)) {
            if (scene->transitionLines.Count() != 0) std::abort();
            for (const HvSimRoom* r : scene->rooms)
                if (!r->needsCacheData || r->levels.Count() != 0) std::abort();
        }
    }
    delete HvSimScene::Get();
    HvSimScene::SetGlobal(nullptr);
    delete HvMapRoot::Get();
    HvMapRoot::SetGlobal(nullptr);
    if (cache->CreatedCount() != 0) cache->ReleaseAll();
    return 0;
}
