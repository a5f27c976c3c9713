// OrlDynamicFoliage: small ground-cover models (grass tufts) scattered on the
// "HighGrass" floors (surface type 8) in a disc of 17.5 around the viewer,
// drawn each frame as one indexed triangle list, far ones first, fading out
// between 14.5 and 17.5. Instances that leave the disc are placed again in
// the half-disc ahead of the viewer's move; a jump past 17.5 scatters them
// all anew. The pool holds 400, 1,200 or 2,000 instances by quality; the
// detail level uses half or all of them (0 draws nothing). The buffers hold
// four vertices and six indices an instance, or as many as the heaviest type
// has (at most 65,536 vertices), so that heavier tufts do not crowd the near
// ones out; what still does not fit is skipped, the near ones first.
//
// A type is a model's sub-meshes put together: their vertices in order and
// their indices each moved by its sub-mesh's first vertex, their colours
// under the tint; a sub-mesh index
// past its own vertices, or a model without vertices, adds no type. Nothing
// is active until SetDetail; a frame without buffers, or with a viewer that
// is not finite, draws nothing.
#pragma once

#include <cstdint>
#include <vector>

#include "effects/world/OrlWorldDraw.h"
#include "foundation/HvVector3.h"
#include "render/device/HvColor.h"

class HvCamera;
class HvGeometryNode;
class HvRandom;
class HvRenderStateSet;

class OrlDynamicFoliage {
public:
    static constexpr float kRadius = 17.5f;
    static constexpr float kFadeStart = 14.5f;
    static constexpr float kFadeWidth = 3.0f;
    static constexpr uint32_t kHighGrass = 8;
    static constexpr uint32_t kStride = 24;

    struct Vertex {
        float x, y, z;
        uint32_t colour;
        float u, v;
    };
    struct Type {
        float cumulativeWeight = 0.0f;
        std::vector<Vertex> vertices;
        std::vector<uint16_t> indices;
    };
    struct Instance {
        const Type* type = nullptr;
        HvVector3 position{3.4028235e38f, 3.4028235e38f, 3.4028235e38f};
        float transform[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        float distanceSquared = 0.0f;
        HvVector3 normal{0, 0, 1};
    };

    explicit OrlDynamicFoliage(HvRandom& random);
    ~OrlDynamicFoliage();
    OrlDynamicFoliage(const OrlDynamicFoliage&) = delete;
    OrlDynamicFoliage& operator=(const OrlDynamicFoliage&) = delete;

    void SetQuality(int32_t quality, const HvColor& tint);
    // The model from the model cache; false when it adds no type.
    bool AddType(const char* modelName, float weight);
    bool AddType(const HvGeometryNode& model, float weight);
    void SetDetail(int32_t level);
    void Render(const HvVector3& viewer, HvCamera* camera);
    void ReleaseDeviceObjects();
    void RestoreDeviceObjects();

    // The alpha (0 to 255) of an instance at squared distance s.
    static int32_t AlphaAt(float distanceSquared);

    bool IsEnabled() const { return enabled_ != 0; }
    int32_t ActiveCount() const { return active_; }
    int32_t PoolSize() const { return int32_t(instances_.size()); }
    int32_t Quality() const { return quality_; }
    const HvColor& Tint() const { return tint_; }
    int32_t TypeCount() const { return int32_t(types_.size()); }
    const Type& TypeAt(int32_t i) const { return types_[size_t(i)]; }
    const std::vector<Instance>& Instances() const { return instances_; }
    const std::vector<const Instance*>& Visible() const { return visible_; }
    uint32_t VertexCapacity() const { return vertexCapacity_; }
    uint32_t IndexCapacity() const { return indexCapacity_; }
    uint32_t VerticesWritten() const { return verticesWritten_; }
    uint32_t IndicesWritten() const { return indicesWritten_; }
    bool HasBuffers() const { return vertices_.Buffer() && indexBuffer_; }
    const Type* PickType();

private:
    void AllocateBuffers();
    bool CreateIndexBuffer();
    void Scatter(float x, float y);
    void Place(Instance& in, float x, float y);

    HvRandom& random_;
    uint8_t enabled_ = 1;
    int32_t quality_ = 2;
    HvColor tint_{1, 1, 1, 1};
    uint8_t scattered_ = 0;
    float totalWeight_ = 0.0f;
    HvVector3 viewer_;
    float centre_[2] = {0, 0};
    std::vector<Type> types_;
    int32_t active_ = 0;
    std::vector<Instance> instances_;
    std::vector<const Instance*> visible_;
    // The visible instances' sort keys (distance, then index), one a pool
    // instance.
    std::vector<uint64_t> order_;
    // Last frame's visible instances in drawn order, and this frame's
    // visibility of each (1 seen, 2 seen and already keyed): the keys are
    // laid out in last frame's order, nearly sorted while the viewer moves
    // a little, and an insertion sort puts them in order in one pass.
    std::vector<uint32_t> lastOrder_;
    size_t lastCount_ = 0;
    std::vector<uint8_t> seen_;
    // The drawn instances' alphas, in drawn order.
    std::vector<uint8_t> alphas_;
    HvRenderStateSet* states_ = nullptr;
    uint32_t vertexCapacity_ = 0, verticesWritten_ = 0;
    OrlDynamicVertices vertices_;
    uint32_t indexCapacity_ = 0, indicesWritten_ = 0;
    IDirect3DIndexBuffer8* indexBuffer_ = nullptr;
};
