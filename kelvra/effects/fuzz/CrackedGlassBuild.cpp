// Fuzz target for cutting a pane: any soup of triangles (the input's floats,
// nine a triangle, after a detail byte and a force byte) made into a pane
// and cracked at its origin. Create must end with at most 400 shards and an
// outline of at most 64 points, or make nothing.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "effects/EffectManager.h"
#include "effects/world/CrackedGlass.h"
#include "foundation/HvRandom.h"
#include "scene/geometry/HvGeometryNode.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static EffectManager library; // the host registry
    if (size < 2) return 0;
    const int32_t detail = data[0] % 4;
    const float force = data[1] & 1 ? 1.0f : 0.0f;
    data += 2;
    size -= 2;
    const size_t triangles = std::min<size_t>(size / 36, 512);
    HvGeometryNode pane;
    pane.positions.SetSizeNoCopy(int32_t(triangles * 3));
    auto* part = new HvMeshPart;
    part->SetVertexCount(int32_t(triangles * 3));
    part->SetFaceCount(int32_t(triangles));
    for (size_t t = 0; t < triangles; ++t)
        for (int c = 0; c < 3; ++c) {
            float f[3];
            std::memcpy(f, data + t * 36 + size_t(c) * 12, 12);
            const int32_t k = int32_t(t * 3) + c;
            pane.positions[k] = HvVector3(f[0], f[1], f[2]);
            part->Vertex(k).positionIndex = uint32_t(k);
            part->Faces()[int32_t(t)].corner[c] = uint32_t(k);
        }
    pane.AddPart(part);
    pane.UpdateTransform();
    pane.hostId = 1;
    EffectManager::RegisterHost(&pane);
    HvRandom random;
    CrackedGlass glass(random);
    if (glass.Create(1, &pane, nullptr, force, 0.0f, HvVector3(), HvVector3(0, 1, 0), detail, 0.0f)) {
        if (glass.Shards().size() > size_t(CrackedGlass::kMaxShards)) std::abort();
        if (glass.Outline().size() > size_t(CrackedGlass::kMaxOutline) || glass.Outline().size() < 3) std::abort();
        glass.Update(0.1f, 0.1f);
    } else if (glass.IsActive()) {
        std::abort();
    }
    EffectManager::UnregisterHost(&pane);
    return 0;
}
