// DebrisProjectile: a loose piece of a broken object: a model that flies out
// under gravity, tumbles, bounces off the rooms (a sphere of half its median
// extent swept through the world at most twenty times a second), comes to
// rest, fades out from its fade start and goes at the end of its life. The
// motion is the rigid body's (mass 0.35, restitution 0.1, damping 0.25 and
// 0.1); the effects manager keeps 50 from the mission's preparation on and
// message 388 launches the first free one for 20 s, fading from 10 s.
//
// Mends: an empty model box would make the radius 0 (and the inertia
// infinite): the radius is at least 0.01. A launch gives the cache back the
// model the piece held. The fade is drawn (the piece's own tint).
//
// Stream form: model name, lifetime, launch time, no-collision byte, last
// test time, last test position, the rigid body's form, the room's name (its
// geometry's name; the first room of the scene with that name, none when no
// room has it). Read changes nothing unless the whole form was read.
#pragma once

#include <cstdint>
#include <iosfwd>

#include "foundation/HvRigidBody.h"
#include "foundation/HvString.h"
#include "foundation/HvVector3.h"

class HvCamera;
class HvGeometryNode;
class HvNode;
class HvRoom;

class DebrisProjectile {
public:
    static constexpr float kInverseMass = 20.0f / 7.0f;
    static constexpr float kTestInterval = 0.05f;
    static constexpr float kMinRadius = 0.01f;

    DebrisProjectile();
    ~DebrisProjectile();
    DebrisProjectile(const DebrisProjectile&) = delete;
    DebrisProjectile& operator=(const DebrisProjectile&) = delete;

    // False (and inactive) for a name without "." or a model that does not load.
    bool SetModel(const HvString& name);
    void Launch(const HvString& name, HvRoom* room, const HvVector3& position, const HvVector3& velocity,
                float lifetime, float fadeStart, float now);
    void Update(float dt, float now);
    bool CheckCollision();
    void Render(HvCamera* camera);
    void Deactivate();
    bool Read(std::istream& in, float now);
    bool Write(std::ostream& out) const;

    // 1 until the fade start, then falling linearly to 0 at the lifetime.
    static float Opacity(float age, float fadeStart, float lifetime);
    // Half the median of the three extents, at least kMinRadius.
    static float RadiusOf(const HvVector3& extents);

    bool IsActive() const { return active_ != 0; }
    bool IsResting() const { return resting_ != 0; }
    float Radius() const { return radius_; }
    int32_t Sweeps() const { return sweeps_; }
    HvRoom* Room() const { return room_; }
    HvNode* Node() const { return node_; }
    const HvString& ModelName() const { return modelName_; }
    float FadeStart() const { return fadeStart_; }
    float Alpha() const { return alpha_; }
    HvRigidBody& Body() { return body_; }

private:
    void PlaceNode();
    void SetRadiusFromModel();

    uint8_t active_ = 0;
    float lifetime_ = 0.0f;
    float fadeStart_ = 0.0f;
    float launchTime_ = 0.0f;
    float lastTestTime_ = 0.0f;
    HvVector3 lastTestPosition_;
    uint8_t resting_ = 0;
    uint8_t noCollision_ = 0;
    HvNode* node_;                    // owned
    HvGeometryNode* model_ = nullptr; // one use of the cache's model
    HvString modelName_;
    HvRoom* room_ = nullptr;
    float radius_ = kMinRadius;
    float alpha_ = 1.0f;
    int32_t sweeps_ = 0;
    HvRigidBody body_;
};
