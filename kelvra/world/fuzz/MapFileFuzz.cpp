// Fuzz target for map files: the bytes are a map file, loaded by the game's
// map loader (rendering part, callbacks into the scene) and then its room
// part. A refused map must leave no scene and no map root behind.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "scene/geometry/HvModelCache.h"
#include "testsupport/TempFolder.h"
#include "world/HvSimMAPLoader.h"
#include "world/HvSimScene.h"
#include "world/MAPLoader.h"

namespace {

const std::string& Path()
{
    static const testsupport::TempFolder folder{"corvane-mapfuzz"};
    static const std::string path = folder.path + "/input.map";
    return path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static HvModelCache* cache = [] {
        auto* c = new HvModelCache();
        HvModelCache::Publish(c);
        return c;
    }();
    {
        std::ofstream out(Path(), std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
    }
    {
        OrlMAPLoader loader;
        if (loader.Load(Path().c_str())) {
            loader.LoadRoomData();
        } else if (HvSimScene::Get() || HvMapRoot::Get()) {
            std::abort(); // a refused map leaves nothing behind
        }
    }
    delete HvSimScene::Get();
    HvSimScene::SetGlobal(nullptr);
    delete HvMapRoot::Get();
    HvMapRoot::SetGlobal(nullptr);
    if (cache->CreatedCount() != 0) cache->ReleaseAll();
    std::remove(Path().c_str());
    return 0;
}
