// Fixtures for the scene-node tests of the renderer: the byte forms of nodes
// built field by field, a model loader that makes models from a table of
// names, and a published model cache that uses it.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "../../scene/tests/StateSetStub.h"
#include "render/tests/RenderTestSupport.h"
#include "scene/geometry/HvModelCache.h"
#include "scene/geometry/HvGeometryNode.h"

namespace nodetest {

using rendertest::Bytes;

// Scene object, graph and transform parts of a node named name of type type,
// with the stub set word 0 and the given local position.
inline void TransformPart(Bytes& b, const std::string& name, int32_t type, float x = 0, float y = 0, float z = 0)
{
    b.str("version").u32(2).str(name).u32(uint32_t(type));
    b.u8(0).u8(1).u8(0).u32(0);                   // sorted, cullTest, hidden, set word
    b.f32(0).f32(0).f32(0).f32(1);                // local sphere
    b.f32(0).f32(0).f32(0).f32(1);                // world sphere
    b.u32(0).f32(x).f32(y).f32(z);                // matrix mode, local position
    for (float f : {1, 0, 0, 0, 1, 0, 0, 0, 1}) b.f32(f); // local rotation
    b.f32(1);                                     // local scale
    for (float f : {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}) b.f32(f);
}

// One vertex record: uv0, uv1, colour, normal, packed, own index, pointer slot, position index.
inline void Record(Bytes& b, uint32_t index, uint32_t position, float u = 0, float v = 0)
{
    b.f32(u).f32(v).f32(0).f32(0);
    b.f32(1).f32(1).f32(1).f32(1);
    b.f32(0).f32(0).f32(1);
    b.u32(0xFFFFFFFF).u32(index).u32(0).u32(position);
}

// A mesh part of one triangle over positions 0, 1, 2 (corners as given).
inline void TrianglePart(Bytes& b, const std::string& name, uint32_t c0 = 0, uint32_t c1 = 1, uint32_t c2 = 2,
                         uint32_t positionBase = 0)
{
    b.str("version").u32(2).str(name).u32(13);
    b.u8(0).u8(1).u8(0).u32(0);
    b.f32(0).f32(0).f32(0).f32(1).f32(0).f32(0).f32(0).f32(1);
    b.u32(1).u32(1000); // texSetCount, distance
    b.u32(3);
    for (uint32_t k = 0; k < 3; ++k) Record(b, k, positionBase + k);
    b.u32(1);
    b.f32(0).f32(0).f32(1).f32(0); // plane z = 0, facing +z
    b.u32(c0).u32(c1).u32(c2);
}

// A geometry node holding the triangle (0,0,0) (1,0,0) (0,1,0).
inline void TriangleGeometry(Bytes& b, const std::string& name)
{
    TransformPart(b, name, 3);
    b.u32(3);
    for (float f : {0, 0, 0, 1, 0, 0, 0, 1, 0}) b.f32(f);
    b.u32(1);
    TrianglePart(b, name + "_part");
}

// Loads models whose key is in its table: a triangle of the given size, with
// one locator named after the model.
class TableLoader : public HvModelLoader {
public:
    explicit TableLoader(std::map<std::string, float>& table, int& calls) : table_(table), calls_(calls) {}
    bool Load(const HvString& name, HvGeometryNode& node, int32_t, bool) override
    {
        ++calls_;
        const HvString key = HvModelCache::KeyOf(name);
        const auto it = table_.find(key.CStr());
        if (it == table_.end()) return false;
        const float s = it->second;
        node.positions.SetSize(3);
        node.positions[0] = HvVector3(0, 0, 0);
        node.positions[1] = HvVector3(s, 0, 0);
        node.positions[2] = HvVector3(0, s, 0);
        auto* part = new HvMeshPart;
        part->SetVertexCount(3);
        part->SetFaceCount(1);
        for (uint32_t k = 0; k < 3; ++k) {
            part->Vertex(int32_t(k)).positionIndex = k;
            part->Faces()[0].corner[k] = k;
        }
        node.AddPart(part);
        node.ComputeAllFacePlanes();
        node.UpdateBounds();
        HvNamedLocator l;
        l.name = key;
        l.position = HvVector3(s, s, s);
        node.locators.Append(l);
        return true;
    }

private:
    std::map<std::string, float>& table_;
    int& calls_;
};

// A published cache with table loaders for both extensions.
struct PublishedCache {
    std::map<std::string, float> table{{"tree.qob", 1.0f}, {"rock.rob", 2.0f}, {"bush.qob", 3.0f}};
    int qobCalls = 0;
    int robCalls = 0;
    HvModelCache cache;
    PublishedCache()
    {
        cache.SetLoaders(std::make_unique<TableLoader>(table, qobCalls), std::make_unique<TableLoader>(table, robCalls));
        HvModelCache::Publish(&cache);
    }
    ~PublishedCache() { HvModelCache::Publish(nullptr); }
};

} // namespace nodetest
