// HvGeometryLitModel: a geometry node as a render light's model lighting
// (HvLight::LightModel) sees it: each part's vertex colours, normals and
// positions copied into software vertices, lit there and written back into
// the part's colours. Its buffers are kept from one node to the next, so
// once they have grown to the largest node lit, lighting allocates nothing.
#pragma once

#include <cstdint>
#include <vector>

#include "scene/lights/HvLight.h"

class HvGeometryNode;
class HvMeshPart;

class HvGeometryLitModel final : public HvLitModel {
public:
    // Lights the node with the light (taken away with add false).
    void Light(const HvLight& light, HvGeometryNode& node, bool add);

    const HvTransformNode& Frame() const override;
    int32_t MeshCount() const override { return meshCount_; }
    HvLitMesh* MeshAt(int32_t index) override;

private:
    class Mesh final : public HvLitMesh {
    public:
        bool SkipsLighting() const override;
        int32_t VertexCount() const override { return count; }
        HvSoftVertexShared* Vertices() override { return vertices; }
        HvArray<HvLight*>& Lights() override;

        HvMeshPart* part = nullptr;
        HvSoftVertexShared* vertices = nullptr;
        int32_t count = 0;
    };

    HvGeometryNode* node_ = nullptr;
    int32_t meshCount_ = 0;
    std::vector<Mesh> meshes_;
    std::vector<HvSoftVertexShared> soft_;
    std::vector<float> positions_;
};
