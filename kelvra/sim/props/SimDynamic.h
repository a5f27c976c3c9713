// SimDynamic: a dynamic prop of the map (class id 72): a model node tagged
// "<dyn>" (and the base of doors "<door>"/"<adoor>" and glass "<glass>") that
// bullets, projectiles and blasts damage and destroy, that plays its model's
// animation with sounds, and that leaves and re-enters the world.
//
// Rules:
// - Created by the simulation manager's node scan: message 69 with creation
//   message 333 (placement node, model node, parent or null, placed flag).
//   The model belongs to the map; a "specialfx=" model is owned here.
// - Everything else comes from the model's property text: "collision2d=",
//   "collision3d=", "penetrationType=", "destroycatagory=" (spelt so),
//   "debris=" (every line), "generalfx=", "specialfx=", "hitSound=",
//   "operatingSound=", "startSound=", "stopSound=", "destroySound=" (every
//   line) and the switches "startsdisabled", "endsdisabled",
//   "startsanimating", "lostransparent".
// - The world sees the prop as its model's box about the model's world
//   position (collision kind box), an upright cylinder, or the model's
//   polygons.
// - Bit 0 of the state record says the animation runs; only the owning peer
//   writes it and then makes its state due at once (the record is sent only
//   on such forced passes; the refresh interval is 100000 s).
// - An animation ends once, when start + paused + length is not above the
//   clock; the looping operating sound keeps running while the animation
//   runs and stops when it is switched off (a restart while running stops it
//   too).
// - Hits: BulletHit, BlastHit and ProjectileImpact work out the outcome and
//   post message 421 (server only); every peer applies it through
//   ApplyHitResult (marks 387, hit sound, Destroy). Destroy throws the debris
//   (388) from a generator seeded with the game second; the global generator
//   is saved whole and put back, so nobody else's sequence moves.
// - Messages: 334 (state), 428 (play an animation file), 429 (script destroy).
// - Stream form after OrlSimController's (little-endian): pending start u8,
//   current and previous state records, hit points f32, destroyed u8, start,
//   last shown, paused and blocked times f32, reverse u8, animation file
//   (HvString), has room u8 [room name, level name], 2-D and 3-D collision
//   kinds i32. Read takes it all or nothing (failbit and a log line).
// Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <memory>
#include <vector>

#include "foundation/HvString.h"
#include "foundation/HvVector3.h"
#include "sim/OrlSimController.h"
#include "sim/props/PropSound.h"
#include "sim/state/SimDynamicState.h"

class HvGameMessage;
class HvNode;
class HvSimPortal;
class HvTransformNode;

class SimDynamic : public OrlSimController {
public:
    static constexpr uint16_t kClassId = 72;
    static constexpr uint16_t kMsgCreate = 333;
    static constexpr uint16_t kMsgState = SimDynamicState::kMessageId; // 334
    static constexpr uint16_t kMsgPlayAnimation = 428;
    static constexpr uint16_t kMsgScriptDestroy = 429;
    static constexpr uint16_t kMsgHitResult = 421;
    static constexpr uint16_t kMsgImpactMark = 387;
    static constexpr uint16_t kMsgDebris = 388;
    static constexpr uint16_t kMsgRemoveObject = 71;
    static constexpr uint16_t kMsgRemoveDestroyed = 425;
    static constexpr float kRefreshInterval = 100000.0f;

    // Hit flags of message 421.
    static constexpr uint8_t kHitDestroyed = 0x01;
    static constexpr uint8_t kHitBullet = 0x02;
    static constexpr uint8_t kHitBlast = 0x04;
    static constexpr uint8_t kHitProjectile = 0x08;
    static constexpr uint8_t kHitThrough = 0x10;
    static constexpr uint8_t kHitMediumBlast = 0x20;
    static constexpr uint8_t kHitLargeBlast = 0x40;

    // Loads a ".pob" model file (the caller owns it), or null. An empty
    // source puts the model loader back.
    using ModelSource = std::function<HvNode*(const HvString& fileName)>;
    static void SetModelSource(ModelSource source);
    static HvObject* Create();

    explicit SimDynamic(const HvString& name = HvString());
    ~SimDynamic() override;

    // ---- HvGameObject part
    uint16_t GetTypeId() const override { return kClassId; }
    void Read(std::istream& in) override;
    void Write(std::ostream& out) const override;
    void InitFromMessage(HvGameMessage* message) override;
    HvGameObjectState* GetStateRecord() override { return current_.get(); }
    void HandleGameMessage(HvGameMessage* message) override;
    int32_t RegisterHandlers() override;
    void UnregisterHandlers() override;
    // The runnable's tick.
    void Update() override { Run(); }
    virtual void Run();

    // ---- hit words: bits 0-7 the collision part, bits 8-15 its material
    void EncodeHitPart(uint8_t part, uint32_t* hitCode) override;
    void EncodeHitMaterial(const HvModelPolygon* polygon, uint32_t* hitCode) override;
    uint32_t DecodeHitPart(uint32_t hitCode) override { return hitCode & 0xFFu; }
    int32_t DecodeHitMaterial(uint32_t hitCode) override { return int32_t((hitCode >> 8) & 0xFFu); }

    // ---- main table
    virtual void Reset();
    bool IsDynamic() override { return true; }
    bool IsDamageable() override { return destructible != 0; }
    bool IsDestroyed() override { return destroyed; }
    bool IsDisabled() override { return detached != 0; }
    bool StaysOnRestart() const override { return true; }
    uint32_t GetTargetPointCount() override { return 1; }
    HvVector3* GetTargetPoint(HvVector3* out, int32_t mode) override;
    const HvVector3* GetAimPoint() override;
    HvVector3 GetReferencePoint();
    // A point in the frame of the collision part the hit word names (a
    // polygon part's own render node) in the world; other hits' points are
    // handed back as they are.
    HvVector3 PartPointToWorld(uint32_t hitWord, const HvVector3& point);
    // A direction between the world and the frame of the part hit: a
    // polygon part's node, else the prop's own.
    HvVector3 HitFrameToWorld(uint32_t hitWord, const HvVector3& v);
    HvVector3 WorldToHitFrame(uint32_t hitWord, const HvVector3& v);
    virtual void BulletHit(OrlSimController* shooter, uint16_t gunId, uint32_t hitWord, float distance,
                           const HvVector3& hitPoint, const HvVector3& surface, const HvVector3& x,
                           const HvVector3& shotDirection, float& power);
    virtual void BlastHit(OrlSimController* shooter, const ExplosionData* explosion, uint32_t hitWord, bool direct,
                          bool directional, bool inFront, bool inZone, float distance, const HvVector3& centre,
                          const HvVector3& towardsCentre, bool firstPoint);
    virtual void ProjectileImpact(float strength, const HvVector3& point, const HvVector3& vector);
    virtual void ApplyHitResult(uint32_t hitWord, uint8_t flags, const HvVector3& a, const HvVector3& b,
                                const HvVector3& c);
    virtual void AttachToWorld();
    void DetachFromWorld() override;
    void PlaceInWorld() override { AttachToWorld(); }
    virtual void FindLevel();
    // An indestructible prop with box collision becomes a path obstacle of
    // the level it stands on (HvSimScene::AddPathObstacle); the map load
    // calls it once the scene's levels and path net exist.
    void StandOnPathNet();
    virtual SimDynamicState* CreateState() const { return new SimDynamicState; }
    virtual bool IsObstructed() { return false; }
    virtual void OnAnimatingChanged(bool on, bool playSounds);
    // Shows the model at the animation's time t; the box the room links the
    // prop by follows the pose shown (FollowPose).
    virtual void SetAnimationTime(float t);
    virtual void SetHitPointsForCategory();
    virtual void Destroy(uint8_t flags, const HvVector3& point, const HvVector3& second, const HvVector3& third);
    virtual int32_t GetFixedCollisionKind() const { return kShapeNone; }
    virtual void PlayPendingSounds();

    // The simulation manager's hooks into the hits.
    void ApplyRayHit(OrlSimController* shooter, uint16_t gunId, uint32_t hitCode, float distance,
                     const HvVector3& point, const HvVector3& normal, const HvVector3& start,
                     const HvVector3& direction, float& power) override
    {
        BulletHit(shooter, gunId, hitCode, distance, point, normal, start, direction, power);
    }
    void ApplyHit(OrlSimController* instigator, const OrlBlastProfile* profile, uint32_t zoneBits, bool force,
                  bool directed, bool frontSide, bool insideVolume, const OrlBlastVolume* volume, float distance,
                  const HvVector3& origin, const HvVector3& direction, bool firstPoint) override;
    void ApplyBulletHit(uint32_t hitWord, uint8_t flags, const HvVector3& a, const HvVector3& b,
                        const HvVector3& c) override
    {
        ApplyHitResult(hitWord, flags, a, b, c);
    }

    // ---- animation and sounds
    void SetAnimating(bool on, bool playSounds);
    bool PlayAnimationFile(const HvString& fileName);
    void PlaySound(const PropSound& sound);
    SimDynamicState& CurrentState() { return *current_; }
    SimDynamicState& PreviousState() { return *previous_; }
    const SimDynamicState& CurrentState() const { return *current_; }
    bool HasState() const { return current_ != nullptr; }

    // The model shown now (the initial model or the special-effect model).
    HvNode* Model() const { return model_; }
    HvNode* InitialModel() const { return initialModel; }
    HvNode* SpecialEffectModel() const { return specialModel_; }
    bool IsPlaced() const { return placed; }
    // Registers the prop with the portals it stands within 0.25 of.
    void LinkToPortals();

    // ---- fields, in order
    bool startsDisabled = false;
    bool endsDisabled = false;
    HvNode* initialModel = nullptr;
    HvSimRoom* initialRoom = nullptr;
    int32_t destroyCategory = 0;
    std::vector<HvString> debrisModels;
    float hitPoints = 0.0f;
    bool destroyed = false;
    float penetrationResistance = 0.0f;
    float penetrationLoss = 1.0f;
    int32_t generalEffect = -1;
    bool specialAnimationFlag = false;
    HvString specialAnimation;
    bool hasHitSound = false;
    PropSound hitSound;
    bool hasOperatingSound = false;
    PropSound operatingSound;
    std::vector<PropSound> destroySounds;
    std::vector<PropSound> startSounds;
    std::vector<PropSound> stopSounds;
    void* loopingSource = nullptr;
    bool startsAnimating = false;
    bool reverse = false;
    float animationLength = 0.0f;
    float startTime = 0.0f;
    float pausedTime = 0.0f;
    float blockedTime = 0.0f;
    float lastShownTime = 0.0f;
    HvString animationFile;
    bool pendingStart = true;
    std::vector<const PropSound*> pendingSounds;
    bool placed = false;
    HvNode* placementNode = nullptr;

protected:
    // Reads the model keys (collision, material, category, debris, effects,
    // switches) and the sound keys.
    void ReadModelKeys();
    void ReadSoundKeys();
    void ReadCollisionKinds(HvNode& node, bool askFixed);
    void BuildCollisionShapes();
    // The whole box from the model as it now stands (its part nodes moved by
    // the animation); when it moved, the prop is linked into its room's
    // voxels again by it.
    void FollowPose();
    // The prop's placement from its model's world transform.
    void PlaceFromModel();
    void SwapToSpecialEffectModel();
    void ThrowDebris(uint8_t flags, const HvVector3& point);
    bool HasKey(const char* word) const;
    // True for a hit on a polygon part of the list; node is the render node
    // that carries the part (null for one that no node carries).
    bool HitsPolygonPart(uint32_t hitWord, const HvTransformNode*& node);
    // Message 387 for a mark on a polygon part: the point and the vector in
    // the part's frame, the material code and room, and the part's scene
    // node. A geometry node holds no marks: the group of the prop's model
    // that carries it does, so both are brought from the geometry's frame
    // into the group's. Null for a part that no group of the model carries.
    HvGameMessage* ImpactMark(int32_t part, const HvVector3& point, const HvVector3& vector, uint16_t code) const;
    void Post(HvGameMessage* message, uint8_t relation, bool serverOnly) const;
    void PostIdMessage(uint16_t id) const;
    // The looping operating sound: (re)started when the prop starts to
    // operate (queued while the first tick is pending), stopped when it stops.
    void StartOperatingLoop();
    void StopOperatingLoop();
    static float Now();
    // A ".pob" model file through the installed model source (the model
    // loader without one); the caller owns it. Null when it cannot be had.
    static HvNode* LoadPropModel(const HvString& fileName);
    // A subclass's fields after the prop's in the stream form: read into the
    // subclass's keeping (false on a short stream) before anything is taken,
    // then taken once the whole stream has read.
    virtual bool ReadTail(std::istream&) { return true; }
    virtual void TakeTail() {}
    virtual void WriteTail(std::ostream&) const {}

    std::unique_ptr<SimDynamicState> current_;
    std::unique_ptr<SimDynamicState> previous_;
    HvNode* model_ = nullptr;

private:
    // Box parts: keyed geometry nodes below the model, each tested as a box
    // in its node's frame.
    void GatherBoxParts(HvNode& node);
    std::vector<std::unique_ptr<HvSimShapeNode>> boxFaces_;
    HvNode* specialModel_ = nullptr;       // the "specialfx=" model, owned
    std::unique_ptr<HvNode> specialOwned_;
};
