// HvParticleSystemNode (type id 5): the scene node that owns one particle
// system: its emission parameters, the state of every live particle in
// parallel arrays of fixed capacity, the spawn records and two lists of
// particle affectors. It draws through one renderer it owns (a sprite list
// for renderer kind 0, a triangle list for kind 2), one holder node per
// particle (kind 1) or nothing (kind 3). A renderer's textured flag is its
// texSetCount (1 when the chunk named a texture).
//
// Second base: the keyframe controller, whose Update drives the simulation
// and whose Read/Write are this node's own.
//
// Ownership: the renderers, the model nodes, the spawn-record models and
// every affector whose shared flag is clear belong to the node and die with
// it; shared affectors belong to whoever shared them and are never deleted
// here.
//
// Readers of outside data (ReadModelChunk, Read) are all-or-nothing: they
// build into a fresh node and take its state only when everything was read,
// check every stored count against the bytes left, and fail on an affector
// type id they do not know (the stream cannot be followed past it). A type id
// that belongs to the other affector list is skipped without reading.
//
// The parameter text holds lines "key=value"; keys are found anywhere, even
// inside longer words; values are read as atof/atoi in the C locale.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <vector>

#include "foundation/HvBoundingBox.h"
#include "foundation/HvMatrix3.h"
#include "foundation/HvPtrList.h"
#include "foundation/HvSphere.h"
#include "foundation/HvString.h"
#include "foundation/HvVector3.h"
#include "render/device/HvColor.h"
#include "scene/animation/HvKeyframeController.h"
#include "scene/nodes/HvTransformNode.h"

class HvCamera;
class HvNode;
class HvParticleAffector;
class HvRandom;
class HvSpriteListNode;
struct HvSpriteRecord;
class HvTriangleListNode;

// One particle placed explicitly by EmitFromRecord. The four values are kept
// and streamed, not read by the node.
struct HvSpawnRecord {
    HvVector3 position;
    float angle = 0.0f;
    HvVector3 axis;
    HvVector3 direction;
    float values[4] = {};
    HvNode* model = nullptr; // owned
};

// Angle, then the unit rotation axis.
struct HvParticleRotation {
    float angle = 0.0f;
    HvVector3 axis;
};

class HvParticleSystemNode : public HvTransformNode, public HvKeyframeController {
public:
    static constexpr int32_t kTypeId = 5;
    static constexpr uint32_t kChunkId = 51;
    // Trail capacity limit: the product of file floats is clamped to
    // [0, kMaxTrailCapacity]; NaN and negative products give 0. Real systems
    // stay in the thousands; each slot costs about 230 bytes with its record.
    static constexpr uint32_t kMaxTrailCapacity = 1u << 18;
    // Particle capacity a stream may ask for (about 300 bytes a slot with the
    // spawn record and the renderer's record).
    static constexpr uint32_t kMaxCapacity = 1u << 16;
    // The largest capacity a stream or chunk may give: kMaxCapacity unless
    // set lower; 0 or more than kMaxCapacity restores it. The trail limit
    // follows it in proportion (kMaxTrailCapacity / kMaxCapacity slots per
    // particle). The fuzz target lowers it so that one input's simulation
    // stays small.
    static void SetCapacityLimit(uint32_t limit);
    static uint32_t CapacityLimit();

    enum RendererKind : uint32_t { kSprites = 0, kModels = 1, kTriangles = 2, kNoRenderer = 3 };
    static constexpr uint32_t kTrailParticleKind = 4;

    // Reads one model node of a model file's node form (mode 2, no parent) for
    // the model kind of chunk 51. It is the model loader's to install (there
    // is none yet); without one a chunk of the model kind cannot be read.
    // Null from the reader fails the chunk.
    using ModelNodeReader = HvNode* (*)(std::istream& in, void* context, int32_t mode, HvNode* parent);
    static void SetModelNodeReader(ModelNodeReader reader);
    static ModelNodeReader GetModelNodeReader();

    // 2π, as every angle test of the simulation uses it (arctan(1) × 8).
    static const float kTwoPi;

    // Where every draw of this system and its affectors comes from: set by
    // whoever owns the system (the effects give theirs), the scene's own
    // (HvSceneRandom) while null. Not streamed; CopyFrom copies it.
    HvRandom* random = nullptr;
    HvRandom& Random() const;

    HvParticleSystemNode();
    HvParticleSystemNode(const HvParticleSystemNode&) = delete;
    HvParticleSystemNode& operator=(const HvParticleSystemNode&) = delete;
    ~HvParticleSystemNode() override;

    // --- construction and set-up
    void CopyFrom(const HvParticleSystemNode& other);
    void Allocate(uint32_t count);
    void AttachSpriteRenderer(HvSpriteListNode* renderer);
    void AttachTriangleRenderer(HvTriangleListNode* renderer);
    void SetDirection(float x, float y, float z);
    // False (nothing stored) for an index outside the spawn-record array.
    bool SetSpawnRecord(uint32_t index, const HvVector3& position, const HvVector3& axis, float angle,
                        const HvVector3& direction, float a, float b, float c, float d);

    // --- stream forms
    // Full-state form; false, node unchanged, on a short or damaged stream.
    bool Read(std::istream& in) override;
    // False when the node cannot be written (no render-state binding, a
    // spawn record of the model kind without a model).
    bool Write(std::ostream& out) const override;
    // The body of chunk 51 of a model file (after the loader's header and its
    // own byte). context goes to the model node reader; version is the
    // chunk's (0 without one). False, node unchanged, on bad input.
    virtual bool ReadModelChunk(std::istream& in, void* context, uint32_t version);

    // Applies every key of the parameter text that it holds.
    void ApplyParamText();

    // --- drawing side
    void Render(HvCamera* camera, int32_t counter) override;
    void CaptureStates() override;
    HvBoundingBox GetBoundingBox() const override;
    void ResetTransform() override;
    void UpdateWorld() override;
    void ComputeWorldBounds() override;

    // --- simulation (HvParticleSystemUpdate.cpp, HvParticleTrails.cpp)
    void Update(float time) override;
    void UpdateSprites(float t);
    void UpdateTriangles(float t);
    void UpdateModels(float t);
    void UpdateTrailSegments(float t);
    void UpdateTrailHeads(float t);
    void EmitFromRecord(const HvSpawnRecord& record);
    void EmitSpawnRecords();
    void TransformParticlesToWorld();
    void RemoveParticle(uint32_t index);
    void RemoveTrailHead(uint32_t index);
    void RemoveTrailSegment(uint32_t index);

    // --- parameter fields, in table order
    uint32_t rendererKind = kNoRenderer;
    uint32_t directionStyle = 6;
    HvString paramText;
    uint32_t capacity = 0;
    uint32_t liveCount = 0;
    uint32_t trailCapacity = 0;
    uint32_t trailCount = 0;
    float sampleInterval = 0.0f;
    float lastSampleTime = 0.0f;
    float boundScale = 1.0f;
    float emitWidth = 0.0f;
    float emitHeight = 0.0f;
    float reserved1 = 0.0f;
    float speed = 0.0f; // hides the controller's playback speed: use HvKeyframeController::speed for that
    float speedVariance = 0.0f;
    float sizeIn = 0.0f;
    float sizeOut = 0.0f;
    float alphaIn = 0.0f;
    float alphaOut = 0.0f;
    float colorIn = 0.0f;
    float colorOut = 0.0f;
    HvColor color{1, 1, 1, 1};
    HvColor colorStart{1, 1, 1, 1};
    HvColor colorEnd{1, 1, 1, 1};
    float lifeTime = 0.0f;
    float lifeVariance = 0.0f;
    float size = 0.0f;
    float sizeVariance = 0.0f;
    float reserved2 = 0.0f;
    uint32_t emitContinuously = 1;
    uint32_t useFixedAxis = 0;
    HvVector3 fixedAxis;
    float reserved3 = 0.0f;
    HvVector3 direction;
    HvVector3 directionU;
    HvVector3 directionV;
    float jitterDirection = 0.0f;
    uint32_t directionMode = 0;
    float thetaCentre = 0.0f;
    float thetaRange = 0.0f;
    float phiCentre = 0.0f;
    float phiRange = 0.0f;
    float spinPeriod = 0.0f;
    float spinVariance = 0.0f;
    float reserved4 = 0.0f;
    float reserved5 = 0.0f;
    float reserved6 = 0.0f;
    uint32_t particleKind = 0;
    float reserved7 = 0.0f;
    float trailMultiplier = 0.0f;
    float trailDirectionChaos = 0.0f;
    uint8_t trailInheritParentSpeed = 1;
    float simStart = 0.0f;
    float simEnd = 0.0f;
    float reserved8 = 0.0f;
    float emitStart = 0.0f;
    float emitEnd = 0.0f;
    uint32_t reserved9 = 1;

    // --- renderers (owned)
    HvSpriteListNode* spriteRenderer = nullptr;
    HvTriangleListNode* triangleRenderer = nullptr;

    // --- per-particle arrays, capacity elements each
    std::vector<HvVector3> positions;
    std::vector<HvVector3> velocities;
    std::vector<HvParticleRotation> rotations;
    std::vector<float> spins;
    std::vector<float> ages;
    std::vector<float> lifeTimes;
    std::vector<float> baseSizes;
    std::vector<uint32_t> particleTags;
    std::vector<HvVector3> previousPositions;

    // --- trail arrays, trailCapacity elements each
    std::vector<HvVector3> trailPositions;
    std::vector<HvVector3> trailVelocities;
    std::vector<HvParticleRotation> trailRotations;
    std::vector<float> trailSpins;
    std::vector<float> trailAges;
    std::vector<float> trailLifeTimes;
    std::vector<float> trailBaseSizes;
    std::vector<uint32_t> trailTags;
    std::vector<HvVector3> trailPreviousPositions;

    // --- model kind: one holder node per slot (owned), modelCount slots
    uint32_t modelCount = 0;
    std::vector<HvNode*> models;

    // --- spawn records, capacity records
    uint32_t spawnRecordCount = 0;
    std::vector<HvSpawnRecord> spawnRecords;

    // --- affectors: owned unless their shared flag is set
    uint32_t savedAffectorCountA = 0;
    HvPtrList<HvParticleAffector> affectorsA; // every step: types 0, 1, 2, 7
    uint32_t savedAffectorCountB = 0;
    HvPtrList<HvParticleAffector> affectorsB; // sample steps: types 3 to 6

    // --- run state
    HvMatrix3 lastEmitterRotation{1, 0, 0, 0, 1, 0, 0, 0, 1};
    HvVector3 lastEmitterPosition;
    float lastTime = -1.0f;
    float carriedTime = 0.0f;
    uint32_t carriedCount = 0;
    uint8_t boundsDirty = 1;
    uint8_t moveParticles = 1;
    uint8_t rotateParticles = 1;
    uint8_t scaleParticles = 1;
    uint8_t colorParticles = 1;

    // ---- the game display's view of the system: its texture's mode and
    // size, and whether a value applied to the model hides it. The system's
    // own simulation, drawing and stream forms do not use them.
    uint32_t textureMode = 0;
    uint32_t textureWidth = 0;
    uint32_t textureHeight = 0;
    uint8_t hiddenByModel = 0;
    // A pair of values the effects' callers keep on the system (the
    // vehicles' dust levels); the system itself does not read them.
    float effectPair[2] = {0.0f, 0.0f};

private:
    // Frees the arrays and destroys renderers, models and spawn-record models.
    void ReleaseContents();
    void DestroyRenderers();
    void DestroyModels(uint32_t slots);
    void DestroySpawnModels();
    void DestroyAffectors();
    // What attaching a renderer does before it stores it.
    void ClearForRenderer(HvTransformNode* renderer);
    // Takes every field, array, renderer, model and affector of fresh, which
    // is left empty.
    void TakeStateFrom(HvParticleSystemNode& fresh);
    void CopyParameters(const HvParticleSystemNode& other);
    bool ReadParameters(std::istream& in);
    void WriteParameters(std::ostream& out) const;
    bool ReadSlots(std::istream& in, bool withBaseSize, bool withModelByte);
    bool WriteSlots(std::ostream& out, bool withBaseSize, bool withModelByte) const;
    bool ReadTrailSlots(std::istream& in);
    void WriteTrailSlots(std::ostream& out) const;
    bool ReadSpawnRecords(std::istream& in, bool withModels);
    bool WriteSpawnRecords(std::ostream& out, bool withModels) const;
    bool ReadRenderers(std::istream& in);
    bool ReadModelChunkParticles(std::istream& in, void* context);
    bool SetUpSpriteRenderer(bool textured, const HvString& textureName);
    bool SetUpTriangleRenderer(bool textured, const HvString& textureName);

    // --- simulation helpers (HvParticleSystemUpdate.cpp, HvParticleTrails.cpp)
public:
    // Deletes a model holder of the model kind; the spawn record's model it
    // hangs is taken out first (the record owns it and writes it).
    void DestroyModelHolder(HvNode* holder);
    // The rotation matrix of an angle about a unit axis, rows for the
    // renderer's row-vector convention.
    static HvMatrix3 ParticleRotationMatrix(const HvParticleRotation& rotation);

private:
    // One set of slot arrays: the particles' (the heads' in a trail system)
    // or the trail segments'.
    struct SlotView {
        HvVector3* positions = nullptr;
        HvVector3* velocities = nullptr;
        HvParticleRotation* rotations = nullptr;
        float* spins = nullptr;
        float* ages = nullptr;
        float* lifeTimes = nullptr;
        float* baseSizes = nullptr;
        uint32_t* particleTags = nullptr;
        HvVector3* previousPositions = nullptr;
    };
    // The particle time of one step.
    struct StepClock {
        float dt = 0.0f;
        float now = 0.0f;
        bool sample = false;
    };
    enum class StepKind { kSprites, kTriangles, kModels, kTrailSegments };

    SlotView ParticleSlots();
    SlotView TrailSlots();
    // Whether the arrays hold what capacity and the counts claim (a node
    // that fails is not stepped); grows a renderer with too few records.
    bool SlotsReady();
    bool IsTrailSystem() const;
    HvVector3& PositionOf(uint32_t i);
    HvNode* ModelOf(uint32_t i) const;
    void MoveSlot(const SlotView& slots, uint32_t from, uint32_t to);
    // False when the controller span is empty or a value is not finite.
    bool ParticleTimeUsable(float t) const;
    float ParticleTime(float controllerTime) const;
    // dt, now and the sample test for controller time t, and the emitter
    // transform stored; false (nothing changed) when dt is below 0.001.
    bool BeginStep(float t, StepClock& clock);
    const HvTransformNode& Emitter() const;
    void StoreEmitterTransform();
    void StepParticles(float t, StepKind kind);
    void StepSlot(StepKind kind, const SlotView& slots, uint32_t i, const StepClock& clock);
    void MoveWithAffectors(HvVector3& position, HvVector3& velocity, HvVector3& previous, float life,
                           const StepClock& clock);
    float SizeAt(float base, float life, float age) const;
    void ColourSprite(uint32_t record, float life, float age, bool trail);
    void FinishStep(float t, uint32_t drawn);
    // Emission steps 1 to 4: the number of particles to be born now.
    uint32_t DueParticles(float dt, float now);
    void EmitParticles(const StepClock& clock, StepKind kind);
    // The first draws of every birth (offset, speed, life and size
    // variations): age, life and tag into slot j.
    struct BirthDraws {
        float sv = 0.0f;
        float zv = 0.0f;
        float age = 0.0f;
    };
    BirthDraws DrawBirth(const SlotView& slots, uint32_t j, float dt);
    HvVector3 DrawRandomDirection(float length);
    // Axis, angle 0 and spin into slot j, and the record's turn reset.
    void DrawTurn(const SlotView& slots, uint32_t j, HvSpriteRecord* record);
    void BirthParticle(uint32_t j, const StepClock& clock, StepKind kind);
    void DropSegments(uint32_t head, const HvVector3& old, float interval, float dt);
    void BirthSegment(const HvVector3& at, const HvVector3& headVelocity, float dt);
    // Draws of the node's generator (Random()): uniform in [a, b), a variation
    // (uniform in [0, 2) - 1) × amount, the rotation axis and the spin.
    float Uniform(float a, float b) const;
    float Variation(float amount) const;
    HvVector3 DrawAxis() const;
    float DrawSpin() const;
    static HvVector3 ScaledTo(const HvVector3& v, float length);
};

// --- parameter text (the node's own rules; exposed for its tests)
// Whether text holds key (case-sensitive, anywhere, with at least one
// character after it); line receives the text from the key's numbered hit
// (from 0) to the next line feed or the end.
bool FindKeyLine(const HvString& key, const HvString& text, HvString& line, uint32_t occurrence);
// atof / atoi (C locale) of line from start to its end; 0 when no number.
float ParseKeyFloat(uint32_t start, const HvString& line);
int32_t ParseKeyInt(uint32_t start, const HvString& line);

// The sphere merge of the model kind's bounds: next replaces running when it
// holds it, running stays when it holds next, else the smallest sphere
// around both.
HvSphere HvMergeSpheres(const HvSphere& running, const HvSphere& next);
