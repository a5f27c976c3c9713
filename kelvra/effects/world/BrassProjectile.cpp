/*
 * Runs one spent case through launch, flight and expiry. The shooter form of Launch finds the
 * ejection point and hands over to the point form, which loads the model, then places and shows
 * the node. Update moves the node until Deactivate hides it, and Render draws it while active_ is
 * set. A later Launch starts the same object again.
 */
#include "effects/world/BrassProjectile.h"

#include "render/device/HvRenderDevice.h"
#include "render/states/HvRenderStateSet.h"
#include "scene/geometry/HvGeometryNode.h"
#include "scene/geometry/HvModelCache.h"
#include "scene/nodes/HvNode.h"
#include "sim/IOrlSimController.h"
#include "sim/OrlSimulationMgr.h"
#include "sim/human/ISimHuman.h"

const HvVector3 BrassProjectile::kEjection(0.0f, 1.0f, 1.0f);

BrassProjectile::BrassProjectile() : node_(new HvNode)
{
    node_->hidden = 1;
}

BrassProjectile::~BrassProjectile()
{
    // The model belongs to the cache, so it is detached and given back before the node is deleted.
    if (model_) {
        node_->RemoveChild(model_);
        if (HvModelCache* cache = HvModelCache::Get()) cache->Release(model_);
    }
    delete node_;
}

bool BrassProjectile::LoadModel()
{
    HvModelCache* cache = HvModelCache::Get();
    // The next use is taken before the held one is given back.
    HvGeometryNode* model = cache ? cache->Load(HvString("iw_brass.qob"), 2) : nullptr;
    if (model_) {
        node_->RemoveChild(model_);
        cache->Release(model_);
        model_ = nullptr;
    }
    if (!model) return false;
    if (HvRenderDevice* device = HvRenderDevice::Get(); device && model->stateSet)
        model->stateSet->AddState(device->GetState0(0, 2, 3));
    model_ = model;
    node_->AddChild(model_);
    return true;
}

void BrassProjectile::Launch(IOrlSimController* shooter, float now)
{
    if (!shooter) return;
    HvVector3 point;
    if (shooter->IsHuman()) {
        auto* human = dynamic_cast<ISimHuman*>(shooter);
        if (!human || !human->GetBrassEjectionPosition(&point)) return;
    } else if (shooter->IsGun()) {
        OrlSimulationMgr* sim = OrlSimulationMgr::Existing();
        if (!sim) return;
        sim->GetGunBrassEjectionPoint(point, shooter);
    } else {
        return;
    }
    Launch(point, kEjection, now);
}

void BrassProjectile::Launch(const HvVector3& point, const HvVector3& velocity, float now)
{
    active_ = 1;
    launchTime_ = now;
    lifetime_ = kLifetime;
    velocity_ = velocity;
    if (!LoadModel()) {
        active_ = 0;
        return;
    }
    node_->hidden = 0;
    node_->localPosition = point;
    node_->localRotation = HvMatrix3{1, 0, 0, 0, 1, 0, 0, 0, 1};
    node_->UpdateTransformsUp();
}

void BrassProjectile::Update(float dt, float now)
{
    if (!active_) return;
    const float age = now - launchTime_;
    // Velocity changes before position: from 1.0 upwards, a dt of 0.1 leaves 0.02 and lifts the
    // case by 0.002. The frame that reaches the lifetime still moves the case before hiding it.
    velocity_.z -= kGravity * dt;
    node_->localPosition = node_->localPosition + velocity_ * dt;
    node_->UpdateTransformsUp();
    if (age >= lifetime_) Deactivate();
}

void BrassProjectile::Render(HvCamera* camera)
{
    if (active_ && !node_->hidden) node_->Render(camera, 2);
}

void BrassProjectile::Deactivate()
{
    active_ = 0;
    node_->hidden = 1;
}
