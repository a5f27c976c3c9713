// BrassProjectile: one spent case ("iw_brass.qob") thrown from a weapon's
// ejection point: it falls under gravity for half a second, passing through
// floors, and disappears. The effects manager keeps 30 of them from the
// mission's preparation on; message 386 launches the first free one.
//
// Each launch takes the model from the model cache and gives the one it held
// back, so a case holds one use of the model at most.
#pragma once

#include <cstdint>

#include "foundation/HvVector3.h"

class HvCamera;
class HvGeometryNode;
class HvNode;
class IOrlSimController;

class BrassProjectile {
public:
    static constexpr float kLifetime = 0.5f;
    static constexpr float kGravity = 9.8f;

    BrassProjectile();
    ~BrassProjectile();
    BrassProjectile(const BrassProjectile&) = delete;
    BrassProjectile& operator=(const BrassProjectile&) = delete;

    // From the shooter's ejection point (a human's weapon or a gun); nothing
    // for any other object. The simulation names no ejection velocity: the
    // case leaves at kEjection (up and a little aside).
    void Launch(IOrlSimController* shooter, float now);
    // From a point with a velocity; the case stays inactive without its model.
    void Launch(const HvVector3& point, const HvVector3& velocity, float now);
    // One frame of dt seconds at the clock's now; expires at 0.5 s of age.
    void Update(float dt, float now);
    void Render(HvCamera* camera);
    void Deactivate();

    bool IsActive() const { return active_ != 0; }
    const HvVector3& Velocity() const { return velocity_; }
    HvNode* Node() const { return node_; }
    HvGeometryNode* Model() const { return model_; }

    static const HvVector3 kEjection;

private:
    bool LoadModel();

    uint8_t active_ = 0;
    float lifetime_ = 0.0f;
    float launchTime_ = 0.0f;
    HvNode* node_;                    // owned
    HvGeometryNode* model_ = nullptr; // one use of the cache's model
    HvVector3 velocity_;
};
