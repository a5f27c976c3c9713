// CrackedGlass: a shot pane replaced by a cracked copy of itself cut into
// triangular shards: the pane's outline (the edges its front triangles do not
// share) is fanned from the hit point into wedges, each split in halves along
// its longest side down to the detail's depth. Shards near the hit fall at
// once; a second later the crack spreads from every hit at 2 a second and
// frees the rest, which fall, tumble, bounce off the world (tested every
// 0.15 s, spread over the shards) and lie flat once slower than 0.95. The
// whole pane fades over its last five seconds (lifetime 10, 20 or 30 s by
// the particle detail). A positive force shatters the pane at once, throwing
// every shard away from the hit.
//
// Bounds and mends: the outline is at most 64 points and the shards at most
// 400 (else no cracked glass); the plane is framed on the first triangle that
// has an area; a shatter's direction is taken from the hit point in the
// world (the pane's transform applied), and a shard at the hit point flies
// in a random direction; a repeated hit (within 0.08 squared of an earlier
// one) adds nothing; a pane whose host is gone ends the effect; a read form
// has its counts bounded and its fade divisor kept above 0.001.
//
// The shards show the crack texture ("cracked_glass.hvb") alone, blended,
// from one dynamic buffer drawn in one call. The shard mesh (a batched mesh
// node, one instance per shard: its triangle's corners about the centre)
// writes the frame's vertices from the shards' places and the fade.
//
// Stream form: shattered, attached (bytes), glass id, creation time,
// lifetime, fade time, the pane's host id, the outline (count, points), the
// shards (count; falling, landed, last test time, previous position, local
// centre, centre, rotation, spin axis, spin angle, spin speed, velocity,
// room index) and the impacts (count; local point, world point, spread).
#pragma once

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <vector>

#include "effects/world/OrlWorldDraw.h"
#include "foundation/HvMatrix3.h"
#include "foundation/HvVector2.h"
#include "foundation/HvVector3.h"

class HvCamera;
class HvBatchedMeshNode;
class HvGeometryNode;
class HvRandom;
class HvRenderStateSet;
class HvRoom;
class HvTransformNode;
class HvVertexBatch;

class CrackedGlass {
public:
    static constexpr int32_t kMaxOutline = 64;
    static constexpr int32_t kMaxShards = 400;
    static constexpr int32_t kMaxImpacts = 256;

    struct Shard {
        uint8_t falling = 0, landed = 0;
        HvVector3 previous;
        float lastTest = 0.0f;
        HvVector3 localCentre, centre;
        HvMatrix3 rotation{1, 0, 0, 0, 1, 0, 0, 0, 1};
        HvVector3 spinAxis{0, 0, 1};
        float spinAngle = 0.0f, spinSpeed = 0.0f;
        HvVector3 velocity;
        HvRoom* room = nullptr;
        HvVector3 corners[3]; // offsets from the centre, pane coordinates
        HvVector2 uv[3];      // crack texture
    };
    struct Impact {
        HvVector3 world;
        float spread = 0.0f;
        HvVector3 local;
    };

    explicit CrackedGlass(HvRandom& random);
    ~CrackedGlass();
    CrackedGlass(const CrackedGlass&) = delete;
    CrackedGlass& operator=(const CrackedGlass&) = delete;

    // The pane is the geometry node (its host id names it from now on);
    // hit and direction in the pane's coordinates. False when no crack can
    // be built (then nothing is kept).
    bool Create(int32_t glassId, HvGeometryNode* pane, HvRoom* room, float force, float radius, const HvVector3& hit,
                const HvVector3& direction, int32_t detail, float now);
    // A further hit (pane coordinates; direction in the world).
    void Hit(const HvVector3& hit, const HvVector3& direction, float radius);
    void Update(float dt, float now);
    void Render(HvCamera* camera, float now);
    bool Read(std::istream& in);
    bool Write(std::ostream& out) const;

    // The shard count for an outline of n points at the detail and area: the
    // depth it takes is written; more than 400 when even depth -1 is too many.
    static int32_t ShardCount(int32_t points, int32_t detail, float area, int32_t& depth);
    static bool IsPolygonConcave(const HvVector3& normal, int32_t n, const HvVector3* points);
    static bool IsPolygonConcave2D(const HvVector2* points, int32_t n);

    bool IsActive() const { return active_ != 0; }
    bool HasAttachedShards() const { return attached_ != 0; }
    bool IsShattered() const { return shattered_ != 0; }
    int32_t GlassId() const { return glassId_; }
    int32_t PaneHost() const { return paneHost_; }
    float Lifetime() const { return lifetime_; }
    float FadeTime() const { return fadeTime_; }
    float CreationTime() const { return creation_; }
    const std::vector<HvVector3>& Outline() const { return outline_; }
    const std::vector<Shard>& Shards() const { return shards_; }
    const std::vector<Impact>& Impacts() const { return impacts_; }
    uint32_t VerticesWritten() const { return written_; }
    const HvBatchedMeshNode* ShardMesh() const { return shardMesh_.get(); }
    // The shards' buffer is the batch's managed one: kept over a device
    // release; restoring makes it when the batch had none.
    void ReleaseDeviceObjects() {}
    void RestoreDeviceObjects();

private:
    HvTransformNode* Pane() const;
    bool TakePaneTransform(bool force);
    HvVector3 ToWorld(const HvVector3& local) const;
    void Subdivide(const HvVector3 (&p)[3], const HvVector2 (&uv)[3], int32_t depth);
    void AddShard(const HvVector3 (&p)[3], const HvVector2 (&uv)[3]);
    HvVector2 CrackUv(const HvVector3& local) const;
    void Release(Shard& s, const HvVector3& velocity);
    HvVector3 RandomUnit();
    void MakeDrawing();

    HvRandom& random_;
    uint8_t active_ = 0, attached_ = 1, shattered_ = 0;
    int32_t glassId_ = 0;
    float creation_ = 0.0f, lifetime_ = 10.0f, fadeTime_ = 5.0f;
    HvVector3 panePosition_;
    HvMatrix3 paneRotation_{1, 0, 0, 0, 1, 0, 0, 0, 1};
    float paneScale_ = 1.0f;
    int32_t paneHost_ = -1;
    std::vector<HvVector3> outline_;
    std::vector<Shard> shards_;
    std::vector<Impact> impacts_;
    HvMatrix3 planeTurn_{1, 0, 0, 0, 1, 0, 0, 0, 1}; // turns the pane's normal onto up
    HvVector3 normal_{0, 0, 1};                       // pane coordinates
    std::unique_ptr<HvBatchedMeshNode> shardMesh_;
    std::unique_ptr<HvVertexBatch> batch_;
    HvRenderStateSet* states_ = nullptr;
    uint32_t written_ = 0;
};
