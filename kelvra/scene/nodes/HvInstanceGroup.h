// HvInstanceGroup and HvModelInstance: the elements of an instanced model
// node. An element holds a bounding box and its placements; a placement puts
// up to two level-of-detail models (0 detailed, 1 coarse) at one position,
// rotation and scale, and per frame the element chooses which level of each
// placement to draw, or hands it to the camera's deferred list to cross-fade
// the two levels over a band of kFadeBand past the near distance.
//
// Level modes (HvInstanceGroupLodMode): 0 detailed, 1 by distance, 2 coarse.
// All distances are scaled by the camera's lodDistanceScale and compared
// strictly.
//
// Element record (little-endian): the box (min x, y, z, max x, y, z), u32
// placement count, then per placement a 4x3 matrix (12 floats: three rows of
// rotation and scale, then the translation), u32 level count (1 or 2), and per
// level a string (the model name, lower-cased on reading) and a float
// distance. A count below 1 leaves the element empty and not loaded. Reading
// is bounded and all-or-nothing: a level count of 0 or above 2, a count the
// bytes left cannot hold or a short record fail the read, give back every
// model it took and leave the element empty. A model the cache cannot load
// leaves its level empty: it is never drawn.
//
// Models are the placements' own (private copies from the model cache) and
// go back to the cache with the element; fade copies are the owner's.
//
// Batches: the first Draw gathers the sub-meshes of every placement's models
// into mesh batches by vertex format and render-state set, each entry with
// its placement's world matrix, and the models leave their drawing to them.
// Per frame the batches are cleared, the level pass marks the entries of the
// levels it draws, and the batches draw the marked entries in world space
// (identity device world matrix). A batch holds at most kBatchVertexLimit
// vertices (16-bit indices); further entries open another batch. Batching
// books each model's geometry bytes in its statAmount; ReleaseBatches gives
// the batches back and has the models release their device resources; the
// next Draw builds them again.
//
// Lights (the static lighting of a map): a light that can be tested against
// a placement (by its kind) asks the caller's test from the placement's
// world-sphere centre to a light point; a placement the light cannot reach is
// skipped, the others have the light applied to their models.
//
// Not here yet: the second byte of the batching switch, which links the fade
// copies' geometry to their source models (the geometry nodes carry no link).
#pragma once

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <vector>

#include "foundation/HvBoundingBox.h"
#include "foundation/HvSphere.h"
#include "foundation/HvVector3.h"
#include "scene/nodes/HvTransformNode.h"

class HvCamera;
class HvGeometryNode;
class HvInstanceNode;
class HvLight;
class HvMeshBatch;
class HvMeshPart;
struct HvVertexColour;

// The map's static light as the instance groups see it: its kind word,
// position, direction and range, and its own lighting of one model's vertex
// colours (added, or taken away with additive false).
class HvLightSource {
public:
    virtual ~HvLightSource() = default;
    virtual uint32_t Kind() const = 0;
    virtual HvVector3 Position() const = 0;
    virtual HvVector3 Direction() const = 0;
    virtual float Range() const = 0;
    virtual void LightGeometry(HvGeometryNode& model, bool additive) const = 0;
};

// True when the light does not reach the placement: (the placement's
// world-sphere centre, the light point, the placement's level-0 model).
using HvLightTest = bool (*)(const HvVector3& centre, const HvVector3& lightPoint, HvGeometryNode* model);

// 0 detailed, 1 distance, 2 coarse.
extern int32_t HvInstanceGroupLodMode;
// Both bytes of the display's batching switch.
extern uint8_t HvInstanceGroupBatching[2];

class HvModelInstance : public HvTransformNode {
public:
    static constexpr float kFadeBand = 5.0f;

    HvModelInstance() = default;
    ~HvModelInstance() override = default;

    // The cross-fade, from the camera's deferred list.
    void RenderQueued(HvCamera* camera, int32_t flags) override;

    int32_t levelCount = 0;
    HvGeometryNode* models[2] = {};
    HvGeometryNode* fadeCopies[2] = {};
    int32_t activeLevel = 0;
    float levelDistances[2] = {};
    float nearDistance = 0.0f;
    float fadeEnd = 0.0f;
    float farDistance = 0.0f;
    float cameraDistance = 0.0f;
    uint8_t drawn = 0;
    int32_t spare = 0;
    // The camera scale of the last level pass, for the cross-fade.
    float lodScale = 1.0f;
};

// Copies source's packed colours into copy with opacity × 255 as their alpha.
// Sub-meshes or vertex counts that differ between the two are left alone.
void HvLevelFade(const HvGeometryNode* source, HvGeometryNode* copy, float opacity);

class HvInstanceGroup {
public:
    // The least bytes one placement's record takes: matrix, level count, and
    // one level of an empty name and its distance.
    static constexpr uint64_t kMinPlacementBytes = 48 + 4 + 4 + 4;
    static constexpr int32_t kMaxLevels = 2;
    // The most vertices one batch holds: its indices are 16 bits wide.
    static constexpr uint32_t kBatchVertexLimit = 65536;

    HvInstanceGroup();
    HvInstanceGroup(const HvInstanceGroup&) = delete;
    HvInstanceGroup& operator=(const HvInstanceGroup&) = delete;
    virtual ~HvInstanceGroup();

    bool Read(std::istream& in, int32_t extra);
    // Builds the batches on the first call, refreshes their colours after
    // RefreshModels, clears them, runs the level pass and draws them.
    virtual void Draw(HvCamera* camera, int32_t flags);
    // Chooses the level of every placement for the camera (step 4 of Draw).
    void ChooseLevels(HvCamera& camera);
    void BakeTransforms();
    void SetColour(const HvVertexColour& colour);
    void NormaliseColours();
    void RefreshModels();

    // Gathers the sub-meshes of every placement's models into batches.
    void BuildBatches(int32_t unused);
    // Gives every batch back; the models draw on their own again until the
    // next Draw builds the batches anew.
    void ReleaseBatches();
    int32_t BatchCount() const { return static_cast<int32_t>(batches_.size()); }
    HvMeshBatch& Batch(int32_t i) { return *batches_[static_cast<size_t>(i)]; }

    // additive = flags != 0. test may be null: no placement is tested.
    void ApplyMapLight(const HvLightSource& light, int32_t flags, HvLightTest test);
    void ApplyEngineLight(const HvLight& light, int32_t flags, HvLightTest test);

    int32_t PlacementCount() const { return static_cast<int32_t>(placements.size()); }
    HvModelInstance& Placement(int32_t i) { return *placements[static_cast<size_t>(i)]; }

    uint8_t loaded = 0;
    HvInstanceNode* owner = nullptr;
    HvVector3 centre;
    HvVector3 corners[8];
    HvBoundingBox box;
    HvSphere sphere;
    uint8_t visible = 0;
    float distance = 0.0f;
    std::vector<std::unique_ptr<HvModelInstance>> placements;
    uint8_t coloursChanged = 0;

private:
    void ReleaseModels();
    void DrawLevel(HvModelInstance& p, int32_t level, HvCamera* camera);
    void AddEntry(HvModelInstance& p, HvMeshPart& part);
    template <class PointFn, class LightFn>
    void ApplyLight(PointFn lightPoint, LightFn apply, HvLightTest test);

    std::vector<std::unique_ptr<HvMeshBatch>> batches_;
    bool batchesBuilt_ = false; // also when no sub-mesh could join a batch
};
