// Fuzz target for a cracked pane's saved form, with the pane registered as
// host 5 and a scene of one room; what was read steps and draws without the
// device, is written again and must read back.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "effects/EffectManager.h"
#include "effects/world/CrackedGlass.h"
#include "foundation/HvRandom.h"
#include "scene/geometry/HvGeometryNode.h"
#include "scene/rooms/HvScene.h"

namespace {
struct World {
    EffectManager library;
    HvScene scene;
    HvGeometryNode pane;
    World()
    {
        scene.CreateRoom();
        HvScene::SetCurrent(&scene);
        pane.hostId = 5;
        EffectManager::RegisterHost(&pane);
    }
    ~World() { HvScene::SetCurrent(nullptr); }
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static World world;
    HvRandom random;
    CrackedGlass glass(random);
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size), std::ios::binary);
    if (!glass.Read(in)) {
        if (glass.IsActive()) std::abort();
        return 0;
    }
    std::ostringstream out(std::ios::binary);
    if (!glass.Write(out)) std::abort();
    glass.Update(0.1f, 1.0f);
    glass.Hit(HvVector3(0.1f, 0, 0.1f), HvVector3(0, 1, 0), 0.0f);
    glass.Render(nullptr, 1.0f);
    CrackedGlass again(random);
    std::istringstream back(out.str(), std::ios::binary);
    if (!again.Read(back)) std::abort();
    return 0;
}
