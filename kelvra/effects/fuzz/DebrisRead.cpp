// Fuzz target for a debris piece's saved form, with a model cache that holds
// "plank.qob" and a scene of one room named "7"; what was read is written
// again after a step and must read back (read, step, write, read, twice),
// and a failed read leaves the piece inactive.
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
    // Read, step, write, read, twice: what a step leaves active is saved in a
    // form its reader takes (a saved game holding it loads).
    DebrisProjectile again;
    DebrisProjectile* p = &piece;
    for (int round = 0; round < 2; ++round) {
        p->Update(1.0f / 60.0f, 0.1f * float(round + 1)); // whatever was read steps without harm
        if (!p->IsActive()) return 0;
        std::ostringstream out(std::ios::binary);
        if (!p->Write(out)) std::abort();
        std::istringstream back(out.str(), std::ios::binary);
        if (!again.Read(back, 0.0f)) std::abort();
        p = &again;
    }
    return 0;
}
