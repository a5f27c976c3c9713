// HvBeamElement (element kind 3): a tapered, texture-tiled streak of light
// between a start and an end point. In the first part of each pass its head
// shoots out from the start, in the last part its tail follows to the end.
// It shares the tracer's end placement, followed nodes, viewer-facing side and
// timing (HvTracerElement.h); no effect type makes beams (family 4 has none):
// they come from saved games and from Create.
//
// The mesh (5 positions in world space, 3 triangles fanned round the tail
// point) goes through batches shared by every beam (HvEffectBatches).
//
// Stream form after the element head: started (1), scale, current start,
// current end, local start, local end, world start, world end (3 floats
// each), start node id, end node id, start room id, end room id, the geometry
// node's stream form (always there: Read refuses a node of another shape than
// the beam's), tail half-width, head half-width, length, travel time, extend
// fraction, retract fraction, direction, second axis, third axis (3 floats
// each), delay, loop (1), frame period, two spare floats, start time, frame
// count, speed.
#pragma once

#include <cstdint>

#include "effects/elements/HvEffectBatches.h"
#include "effects/elements/HvTracerElement.h"

class HvMeshBatch;
class HvRenderStateSetBase;

class HvBeamElement : public HvEffectElement, public HvLineEnds {
public:
    using Class = HvEffectElementClass<HvBeamElement, 3>;
    static constexpr int32_t kGapVertices = HvEffectBatches::kGapVertices;
    static constexpr int32_t kGapTriangles = HvEffectBatches::kGapTriangles;
    // Texture repeats per distance unit along the beam.
    static constexpr float kTiling = 40.0f;

    struct Args : HvLineArgs {
        float travelTime = 1000.0f;
        float delay = 0.0f;
        bool loop = false;
        // Texture states, one a frame (not owned), and one pass through them.
        const HvArray<void*>* frames = nullptr;
        float framePeriod = 1000.0f;
    };

    HvBeamElement();
    ~HvBeamElement() override;

    static void Install();
    static HvBeamElement* Create(const Args& a);
    static void Release(HvBeamElement* e) { Class::Release(e); }
    static bool ReleaseAll(bool keepPersistent);
    static void UpdateAll(float timeMs, HvCamera* camera);
    static void DrawAll(HvCamera* camera);
    // ReadAll, then the followed nodes and rooms found again by their ids
    // (no type restores beams).
    static bool ReadAll(std::istream& in, const HvEffectReadCheck& check);

    // The first batch of this key whose states are these (or that has none
    // yet and takes them), else a new one.
    static HvMeshBatch* BatchFor(HvRenderStateSetBase* states, uint32_t key);
    static const HvArray<HvMeshBatch*>& Batches();

    void Update(float timeMs, HvCamera* camera);

    void DetachOwner(HvTransformNode* node) override;
    bool ReadBody(std::istream& in) override;
    void WriteBody(std::ostream& out) const override;
    void OnRelease() override;

    uint8_t started = 0;
    float scale = 1.0f;
    HvGeometryNode* node = nullptr; // owned
    float tailHalfWidth = 0.025f;
    float headHalfWidth = 0.05f;
    float length = 0.0f;
    float travelTime = 0.0f;
    float extendFraction = 0.5f;
    float retractFraction = 0.5f;
    HvVector3 direction{1, 0, 0};
    HvVector3 secondAxis{0, 1, 0};
    HvVector3 thirdAxis{0, 0, 1};
    float delay = 0.0f;
    uint8_t loop = 0;
    float framePeriod = 1000.0f;
    float spare[2] = {0, 0};
    float startTime = -1.0f;
    uint32_t frameCount = 1;
    float speed = 1.0f;
    HvArray<void*> frames{1};
    int32_t shownFrame = -1;

private:
    void Start();
    void JoinBatch();
    void LeaveBatch();
    void ShowFrame(float age);
    bool Shape(float age, const HvVector3& eye);
    HvVector3 viewerNormal_{0, 0, 1};
};
