// HvParticleAffector: what changes a particle system's particles while it steps
// them. Forces (type ids 0, 1, 2, 7) change the velocity; colliders (3..6) move
// a particle out of an obstacle and redirect its velocity. A particle system
// keeps one ordered list of each and calls every affector of a list once per
// particle and step.
//
// Ownership: an affector with `shared` set belongs to the effects manager and
// hangs in many particle systems at once; a particle system neither clones nor
// deletes it. `persistent` marks the affectors that belong to a particle
// system's stream form (the system sets it on what it reads and writes only
// those).
//
// Stream form: each class writes its fields little-endian after the base's
// (which is empty); the particle system writes the type id before it. Read
// returns false on a short stream and leaves the fields as they were.
//
// Transform places an affector in the world once (p -> t + s·(R·p) for
// points, d -> R·d for directions); it changes the affector for good.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <memory>

#include "foundation/HvMatrix3.h"
#include "foundation/HvSphere.h"
#include "foundation/HvVector3.h"

class HvNode;
class HvRandom;

// The scene's own generator: what a particle system or affector draws from
// when its owner gave it none. Never the game's shared one, so that drawing
// particles cannot change what the simulation draws.
HvRandom& HvSceneRandom();

class HvParticleAffector {
public:
    static constexpr uint32_t kBaseTypeId = 8;

    uint32_t typeId = kBaseTypeId;
    uint8_t shared = 0;
    uint8_t persistent = 0;
    // The generator of the particle system applying it (set by the system
    // before every Apply: a shared affector serves systems of several owners).
    HvRandom* random = nullptr;

    HvParticleAffector() = default;
    virtual ~HvParticleAffector();

    // from: force list: position before this step's move; collider list:
    // position at the end of the previous step. timeLeft is the time left in
    // this step (a collider may shorten it); now is the current time. The
    // result means nothing to callers.
    virtual bool Apply(const HvVector3& from, HvVector3& position, HvVector3& velocity, float factor,
                       float& timeLeft, float now) = 0;
    virtual void Transform(const HvVector3& translation, const HvMatrix3& rotation, float scale) = 0;
    virtual bool Read(std::istream& in);  // base reads nothing; false on a failed stream
    virtual bool Write(std::ostream& out) const;

    // A new affector of that class (ids 0..7), or null for an unknown id.
    static std::unique_ptr<HvParticleAffector> Create(uint32_t typeId);
    // A new affector of the same class with the same settings.
    virtual std::unique_ptr<HvParticleAffector> Clone() const = 0;

    // Whether an id belongs to the force list (0, 1, 2, 7) or the collider
    // list (3..6).
    static bool IsForceType(uint32_t typeId);
    static bool IsColliderType(uint32_t typeId);

protected:
    // Takes shared and persistent (the copy used when a system is duplicated).
    HvParticleAffector(const HvParticleAffector&) = default;
    HvParticleAffector& operator=(const HvParticleAffector&) = default;
};

// Types 0 and 7: a force along a direction (mode 0) or away from a centre
// (mode 1), fading exponentially with `falloff`. Any other mode does nothing.
class HvFalloffForce : public HvParticleAffector {
public:
    static constexpr uint32_t kTypeId = 0;

    HvFalloffForce();
    HvFalloffForce(const HvFalloffForce&) = default;

    bool Apply(const HvVector3& from, HvVector3& position, HvVector3& velocity, float factor,
               float& timeLeft, float now) override;
    void Transform(const HvVector3& translation, const HvMatrix3& rotation, float scale) override;
    bool Read(std::istream& in) override;
    bool Write(std::ostream& out) const override;
    std::unique_ptr<HvParticleAffector> Clone() const override;

    uint32_t mode = 0;
    float strength = 0.0f;
    float falloff = 0.0f;
    HvVector3 centre;
    HvVector3 direction;
};

class HvFalloffForceB : public HvFalloffForce {
public:
    static constexpr uint32_t kTypeId = 7;

    HvFalloffForceB();
    HvFalloffForceB(const HvFalloffForceB&) = default;

    std::unique_ptr<HvParticleAffector> Clone() const override;
};

// Type 1: velocity -= direction × magnitude × dt × factor. The push is
// against `direction`: the game's data and the effects manager's wind are
// written for that sign.
class HvConstantForce : public HvParticleAffector {
public:
    static constexpr uint32_t kTypeId = 1;

    HvConstantForce();
    HvConstantForce(const HvConstantForce&) = default;

    bool Apply(const HvVector3& from, HvVector3& position, HvVector3& velocity, float factor,
               float& timeLeft, float now) override;
    void Transform(const HvVector3& translation, const HvMatrix3& rotation, float scale) override;
    bool Read(std::istream& in) override;
    bool Write(std::ostream& out) const override;
    std::unique_ptr<HvParticleAffector> Clone() const override;

    float magnitude = 0.0f;
    HvVector3 direction;
};

// Type 2: an impulse inside a region during a time window [startTime,
// startTime + duration]; only the part of a step inside the window counts.
// Shape modes: 0 radial, 1 away from the axis line, 2 along ±axis, other: the
// offset itself (not normalised). Falloff modes: 1 linear to the radius, 2
// exponential, other: none. The impulse carries a fixed factor of 5.
class HvRegionForce : public HvParticleAffector {
public:
    static constexpr uint32_t kTypeId = 2;
    static constexpr float kImpulseFactor = 5.0f;

    HvRegionForce();
    HvRegionForce(const HvRegionForce&) = default;

    bool Apply(const HvVector3& from, HvVector3& position, HvVector3& velocity, float factor,
               float& timeLeft, float now) override;
    void Transform(const HvVector3& translation, const HvMatrix3& rotation, float scale) override;
    bool Read(std::istream& in) override;
    bool Write(std::ostream& out) const override;
    std::unique_ptr<HvParticleAffector> Clone() const override;

    float duration = 0.0f;
    float strength = 0.0f;
    float radius = 0.0f;
    uint32_t falloffMode = 3;
    HvVector3 centre;
    HvVector3 axis;
    uint32_t shapeMode = 3;
    float startTime = 0.0f;
    float spare = 0.0f;  // kept and streamed, not used
};

// Type 3: a plane collider that is streamed and placed but does not act.
class HvPlaneCollider : public HvParticleAffector {
public:
    static constexpr uint32_t kTypeId = 3;

    HvPlaneCollider();
    HvPlaneCollider(const HvPlaneCollider&) = default;

    bool Apply(const HvVector3& from, HvVector3& position, HvVector3& velocity, float factor,
               float& timeLeft, float now) override;
    void Transform(const HvVector3& translation, const HvMatrix3& rotation, float scale) override;
    bool Read(std::istream& in) override;
    bool Write(std::ostream& out) const override;
    std::unique_ptr<HvParticleAffector> Clone() const override;

    float auxA = 0.0f;
    float auxB = 0.0f;
    float auxC = 0.0f;
    HvVector3 origin;
    HvVector3 axisU{1.0f, 0.0f, 0.0f};
    HvVector3 axisV{0.0f, 1.0f, 0.0f};
    HvSphere bounds;
};

// Type 4: bounces particles off a sphere (centre, squared radius). A particle
// moving away from the centre is left alone, even inside the sphere. The step
// time is shortened by the part spent before the contact. `movement` (the
// sphere's own motion this step) is neither streamed nor copied.
class HvSphereCollider : public HvParticleAffector {
public:
    static constexpr uint32_t kTypeId = 4;

    HvSphereCollider();
    HvSphereCollider(const HvSphereCollider& other);

    bool Apply(const HvVector3& from, HvVector3& position, HvVector3& velocity, float factor,
               float& timeLeft, float now) override;
    void Transform(const HvVector3& translation, const HvMatrix3& rotation, float scale) override;
    bool Read(std::istream& in) override;
    bool Write(std::ostream& out) const override;
    std::unique_ptr<HvParticleAffector> Clone() const override;

    float restitution = 0.0f;
    float auxA = 0.0f;
    HvVector3 centre;
    float auxB = 0.0f;
    float radiusSquared = 0.0f;
    float auxC = 0.0f;
    float auxD = 0.0f;
    HvVector3 movement;
};

// Type 5: a collider against a node of its own; streamed and copied with the
// node, it does not act. The node is owned.
class HvNodeCollider : public HvParticleAffector {
public:
    static constexpr uint32_t kTypeId = 5;

    HvNodeCollider();
    HvNodeCollider(const HvNodeCollider& other);
    ~HvNodeCollider() override;

    bool Apply(const HvVector3& from, HvVector3& position, HvVector3& velocity, float factor,
               float& timeLeft, float now) override;
    void Transform(const HvVector3& translation, const HvMatrix3& rotation, float scale) override;
    bool Read(std::istream& in) override;
    bool Write(std::ostream& out) const override;
    std::unique_ptr<HvParticleAffector> Clone() const override;

    float auxA = 0.0f;
    float auxB = 0.0f;
    std::unique_ptr<HvNode> node;
    float auxC = 0.0f;
    float auxD = 0.0f;
    float auxE = 0.0f;
};

// Type 6: bounces particles off the world. The world collision test and the
// reader and writer of the `surface` reference belong to the world and come
// from the published scene interface. Without a test nothing collides;
// without a reader and writer the reference is not streamed. Persistent from
// construction.
class HvWorldCollider : public HvParticleAffector {
public:
    static constexpr uint32_t kTypeId = 6;

    HvWorldCollider();
    HvWorldCollider(const HvWorldCollider&) = default;

    bool Apply(const HvVector3& from, HvVector3& position, HvVector3& velocity, float factor,
               float& timeLeft, float now) override;
    void Transform(const HvVector3& translation, const HvMatrix3& rotation, float scale) override;
    bool Read(std::istream& in) override;
    bool Write(std::ostream& out) const override;
    std::unique_ptr<HvParticleAffector> Clone() const override;

    float spread = 0.0f;
    float restitution = 0.5f;
    uint32_t surface = 0;
};
