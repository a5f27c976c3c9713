// Fuzz target for a debris piece's saved form, with a model cache that holds
// "plank.qob" and a scene of one room named "7"; what was read is written
// again and must read back, and a failed read leaves the piece inactive.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "effects/world/DebrisProjectile.h"
#include "scene/geometry/HvGeometryNode.h"
#include "scene/geometry/HvModelCache.h"
#include "scene/rooms/HvRoom.h"
#include "scene/rooms/HvScene.h"

namespace {
struct World {
    HvModelCache cache;
    HvScene scene;
    HvGeometryNode roomGeometry;
    World()
    {
        HvModelCache::Publish(&cache);
        HvGeometryNode* m = cache.CreateGeometryNode();
        m->name = HvString("plank.qob");
        m->BuildBox(0.2f, 0.1f, 0.5f);
        cache.Register(m);
        roomGeometry.name = HvString("7");
        scene.CreateRoom()->geometry = &roomGeometry;
        HvScene::SetCurrent(&scene);
    }
    ~World()
    {
        scene.rooms[0]->geometry = nullptr;
        HvScene::SetCurrent(nullptr);
        HvModelCache::Publish(nullptr);
    }
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static World world;
    DebrisProjectile piece;
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size), std::ios::binary);
    if (!piece.Read(in, 0.0f)) {
        if (piece.IsActive()) std::abort();
        return 0;
    }
    piece.Update(1.0f / 60.0f, 0.1f); // whatever was read steps without harm
    std::ostringstream out(std::ios::binary);
    if (!piece.Write(out)) std::abort();
    DebrisProjectile again;
    std::istringstream back(out.str(), std::ios::binary);
    if (!again.Read(back, 0.0f)) std::abort();
    return 0;
}
