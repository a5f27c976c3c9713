/*
 * Drives one loose piece through launch, motion, drawing and saving, with a scene node that
 * follows a rigid body of two states. Launch or Read fills the body and shows the node. Update
 * then integrates the current state into the next, lets the collision test correct that next
 * state, and swaps the two before the node is placed. The resting flag left by a test decides
 * gravity for the steps that follow. Deactivate hides the node but keeps the model, which is given
 * back when another is set or the piece is destroyed.
 */
#include "effects/world/DebrisProjectile.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <istream>
#include <ostream>

#include "effects/world/OrlEffectWorld.h"
#include "foundation/HvStreamIO.h"
#include "render/device/HvRenderDevice.h"
#include "render/states/HvRenderStateSet.h"
#include "scene/geometry/HvGeometryNode.h"
#include "scene/geometry/HvModelCache.h"
#include "scene/nodes/HvNode.h"
#include "scene/rooms/HvRoom.h"
#include "scene/rooms/HvScene.h"

namespace {
const HvMatrix3 kIdentity{1, 0, 0, 0, 1, 0, 0, 0, 1};
bool FiniteVector(const HvVector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

bool FiniteMatrix(const HvMatrix3& m)
{
    for (float f : m.m)
        if (!std::isfinite(f)) return false;
    return true;
}

// What the motion reads of a state: its place, turn and speeds.
bool FiniteState(const HvRigidBodyState& s)
{
    return FiniteVector(s.position) && FiniteMatrix(s.orientation) && FiniteVector(s.velocity) &&
           FiniteVector(s.angularMomentum) && FiniteVector(s.angularVelocity) && FiniteMatrix(s.inverseInertia);
}
} // namespace

// The node stays hidden until Launch or Read has given it a model and a place.
DebrisProjectile::DebrisProjectile() : node_(new HvNode) { node_->hidden = 1; }

DebrisProjectile::~DebrisProjectile()
{
    // The model belongs to the cache, so it is detached and its use given back before the owned
    // node is deleted.
    if (model_) {
        node_->RemoveChild(model_);
        if (HvModelCache* cache = HvModelCache::Get()) cache->Release(model_);
    }
    delete node_;
}

bool DebrisProjectile::SetModel(const HvString& name)
{
    HvModelCache* cache = HvModelCache::Get();
    HvGeometryNode* model = nullptr;
    // The new model is loaded before the old one is released, so launching the same name again
    // takes its new use while the old one is still held. A name without a dot leaves the pointer
    // null and takes the failure path below.
    if (std::string(name.CStr()).find('.') != std::string::npos && cache) model = cache->Load(name, 2);
    if (model_) {
        node_->RemoveChild(model_);
        if (cache) cache->Release(model_);
        model_ = nullptr;
    }
    if (!model) {
        active_ = 0;
        node_->hidden = 1;
        return false;
    }
    if (HvRenderDevice* device = HvRenderDevice::Get(); device && model->stateSet)
        model->stateSet->AddState(device->GetState0(0, 2, 3));
    model_ = model;
    modelName_ = name;
    node_->AddChild(model_);
    return true;
}

float DebrisProjectile::RadiusOf(const HvVector3& e)
{
    // Median without sorting: y is clamped between the smaller and the larger of x and z. Extents
    // (4, 1, 2) give max(2, min(1, 4)) = 2, hence a radius of 1.
    const float median = std::max(std::min(e.x, e.z), std::min(e.y, std::max(e.x, e.z)));
    const float r = 0.5f * median;
    return std::isfinite(r) && r > kMinRadius ? r : kMinRadius;
}

void DebrisProjectile::SetRadiusFromModel()
{
    HvVector3 lo(FLT_MAX, FLT_MAX, FLT_MAX), hi(-FLT_MAX, -FLT_MAX, -FLT_MAX);
    if (model_)
        for (int32_t i = 0; i < model_->positions.Count(); ++i) {
            const HvVector3& p = model_->positions[i];
            lo = HvVector3(std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z));
            hi = HvVector3(std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z));
        }
    radius_ = RadiusOf(hi - lo); // an empty box: -inf extents, the floor
}

float DebrisProjectile::Opacity(float age, float fadeStart, float lifetime)
{
    // A lifetime not beyond the fade start never fades, which also keeps the divisor below
    // positive. With a fade from 10 to 20, age 15 gives 1 - 5/10 = 0.5.
    if (!(lifetime > fadeStart) || age < fadeStart) return 1.0f;
    return std::clamp(1.0f - (age - fadeStart) / (lifetime - fadeStart), 0.0f, 1.0f);
}

void DebrisProjectile::Launch(const HvString& name, HvRoom* room, const HvVector3& position,
                              const HvVector3& velocity, float lifetime, float fadeStart, float now)
{
    active_ = 1;
    resting_ = 0;
    noCollision_ = 0;
    launchTime_ = now;
    lifetime_ = lifetime;
    fadeStart_ = fadeStart;
    alpha_ = 1.0f;
    // On failure SetModel has already cleared the active flag set above and hidden the node, so
    // returning here leaves the piece free.
    if (!SetModel(name)) return;
    room_ = room;
    // The radius must be known before the body is filled, as both the contact radius and the
    // inertia come from it.
    SetRadiusFromModel();
    lastTestPosition_ = position;
    lastTestTime_ = now;
    body_.restitution = 0.1f;
    body_.contactRadius = radius_;
    body_.current = 0;
    body_.next = 1;
    HvRigidBodyState& s = body_.states[0];
    s.position = position;
    s.orientation = kIdentity;
    s.velocity = velocity;
    s.angularMomentum = HvVector3();
    s.angularVelocity = HvVector3();
    body_.inverseMass = kInverseMass;
    // Inverse inertia of a solid cube with half side r and mass 0.35, the inverse of the inverse
    // mass 20/7. For r = 0.5 it is 3 / (0.5 * 0.35), about 17.1. The floor on the radius keeps the
    // divisor above zero.
    const float k = 3.0f / ((radius_ * radius_ + radius_ * radius_) * 0.35f);
    body_.inverseBodyInertia = HvMatrix3{k, 0, 0, 0, k, 0, 0, 0, k};
    body_.states[1] = body_.states[0];
    node_->hidden = 0;
    PlaceNode();
}

void DebrisProjectile::PlaceNode()
{
    const HvRigidBodyState& s = body_.states[body_.current];
    node_->localPosition = s.position;
    node_->localRotation = s.orientation;
    node_->UpdateTransformsUp();
}

void DebrisProjectile::Update(float dt, float now)
{
    if (!active_) return;
    const float age = now - launchTime_;
    // Gravity and damping are set on the rigid body class, not on this body, so they are set again
    // before each step instead of relying on what another body left there.
    HvRigidBody::SetGravity(HvVector3(0.0f, 0.0f, -9.8f));
    HvRigidBody::EnableGravity(resting_ == 0);
    HvRigidBody::SetDampingMode(1);
    HvRigidBody::SetDamping(0.25f, 0.1f);
    body_.ComputeForces(body_.current);
    body_.Integrate(dt);
    // Frames between tests move freely, but the sweep starts at the last tested place and so
    // covers the whole path since then. After a test at 1.00, frames at 1.02 and 1.04 skip it and
    // one at 1.06 runs it.
    if (lastTestTime_ + kTestInterval < now) {
        lastTestTime_ = now;
        CheckCollision();
        // Taken after the test, so that the next sweep starts from the place the contact left, not
        // from the one integration proposed.
        lastTestPosition_ = body_.states[body_.next].position;
    }
    // A step that overflowed (a piece flung at a speed past the float range)
    // leaves a place no room holds and a form the reader refuses: the piece
    // is gone, as at the end of its life.
    if (!FiniteState(body_.states[body_.next]) || !FiniteVector(lastTestPosition_)) {
        Deactivate();
        return;
    }
    // Only a state that passed the finite check becomes current; PlaceNode reads the current state
    // and so must follow the swap.
    std::swap(body_.current, body_.next);
    PlaceNode();
    alpha_ = Opacity(age, fadeStart_, lifetime_);
    if (lifetime_ <= age) Deactivate();
}

// Sweeps the sphere from the last tested place to the next state and applies a hit to that state,
// so it must run between Integrate and the swap. The early returns leave the resting flag and the
// room as they were.
bool DebrisProjectile::CheckCollision()
{
    if (noCollision_) return false;
    HvRigidBodyState& next = body_.states[body_.next];
    const HvVector3 d = next.position - lastTestPosition_;
    // A piece that has not moved keeps its resting flag: clearing it here would turn gravity back
    // on under a piece lying still.
    if (std::fabs(d.x) <= 1e-6f && std::fabs(d.y) <= 1e-6f && std::fabs(d.z) <= 1e-6f) return false;
    if (!FiniteVector(next.position)) return false;
    ++sweeps_;
    OrlEffectWorld::SweepHit hit;
    const bool hitSomething =
        OrlEffectWorld::Get().SweepSphere(room_, lastTestPosition_, next.position, radius_, hit);
    if (hitSomething) {
        HvRigidBodyContact c;
        c.fraction = hit.fraction;
        c.point = hit.point;
        c.otherBody = -1;
        c.normal = hit.normal;
        // Makes normal · x + constant zero on the contact plane: a floor at height 2 with normal
        // (0, 0, 1) gets -2.
        c.planeConstant = -hit.normal.Dot(hit.point);
        c.friction = 0.75f;
        body_.ApplyContact(body_.next, c);
        // 0.0036 is 0.06 squared, so speeds up to 0.06 are cut to zero and a slow piece stops
        // instead of creeping on.
        if (next.velocity.LengthSquared() <= 0.0036f) next.velocity = HvVector3();
    }
    // Any hit counts as resting, even in a bounce, and holds gravity off until a later sweep finds
    // nothing.
    resting_ = hitSomething ? 1 : 0;
    if (hit.endRoom && hit.endRoom != room_) {
        const float a = hit.planeNormal.Dot(lastTestPosition_) + hit.planeDistance;
        const float b = hit.planeNormal.Dot(next.position) + hit.planeDistance;
        // The room changes only if the start and the corrected end lie strictly on opposite sides
        // of the plane: distances 2 and -1 give -2 and switch, while a piece thrown back before
        // crossing stays in its room.
        if (a * b < 0.0f) room_ = hit.endRoom;
    }
    return hitSomething;
}

void DebrisProjectile::Render(HvCamera* camera)
{
    if (!active_ || !room_ || node_->hidden) return;
    // The fade: the piece's own tint carries its alpha over the model's blend.
    // Steps of 1/32, so that the device's state cache holds few tints.
    const float a = std::round(alpha_ * 32.0f) / 32.0f;
    if (HvRenderDevice* device = HvRenderDevice::Get(); device && node_->stateSet)
        node_->stateSet->AddState(device->GetState10(1, HvColor{1.0f, 1.0f, 1.0f, a}, 1.0f));
    node_->Render(camera, 2);
}

void DebrisProjectile::Deactivate()
{
    active_ = 0;
    node_->hidden = 1;
}

bool DebrisProjectile::Write(std::ostream& out) const
{
    ::Write(out, modelName_);
    WriteLE(out, lifetime_);
    WriteLE(out, launchTime_);
    WriteLE(out, noCollision_);
    WriteLE(out, lastTestTime_);
    WriteLE(out, lastTestPosition_.x);
    WriteLE(out, lastTestPosition_.y);
    WriteLE(out, lastTestPosition_.z);
    body_.Write(out);
    ::Write(out, room_ && room_->geometry ? room_->geometry->name : HvString(""));
    return bool(out);
}

bool DebrisProjectile::Read(std::istream& in, float)
{
    // Everything is read into locals first, so a short or non-finite form leaves the piece
    // untouched.
    HvString name, roomName;
    float lifetime = 0.0f, launch = 0.0f, lastTime = 0.0f;
    uint8_t noCollision = 0;
    HvVector3 last;
    HvRigidBody body;
    if (!::Read(in, name) || !ReadLE(in, lifetime) || !ReadLE(in, launch) || !ReadLE(in, noCollision) ||
        !ReadLE(in, lastTime) || !ReadLE(in, last.x) || !ReadLE(in, last.y) || !ReadLE(in, last.z) ||
        !body.Read(in) || !::Read(in, roomName))
        return false;
    if (!std::isfinite(lifetime) || !std::isfinite(launch) || !std::isfinite(lastTime) || !FiniteVector(last) ||
        !FiniteState(body.states[body.current]))
        return false;
    // From here the piece does change: a model that fails to load drops the old one and leaves the
    // piece inactive.
    if (!SetModel(name)) return false;
    active_ = 1;
    lifetime_ = lifetime;
    launchTime_ = launch;
    noCollision_ = noCollision ? 1 : 0;
    lastTestTime_ = lastTime;
    lastTestPosition_ = last;
    body_ = body;
    // The radius is not in the stream; it is measured again from the model just set.
    SetRadiusFromModel();
    room_ = nullptr;
    if (HvScene* scene = HvScene::Current())
        for (int32_t i = 0; i < scene->rooms.Count() && !room_; ++i)
            if (HvRoom* r = scene->rooms[i]; r && r->geometry && r->geometry->name == roomName) room_ = r;
    node_->hidden = 0;
    PlaceNode();
    return true;
}
