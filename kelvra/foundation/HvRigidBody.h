// HvRigidBody: free flight and bounces of small rigid objects (projectiles,
// debris) in the classic state form: position, orientation matrix, linear
// velocity and angular momentum, with the world inverse inertia and the
// angular velocity derived from them. Explicit Euler steps; a collision is
// answered with an impulse.
//
// A body holds two state slots, current and next: Integrate reads the
// current slot and writes the next, and the owner swaps the two indices
// after each step. Gravity and damping are settings shared by all bodies,
// set by their owners just before each step (main thread only):
//     SetGravity / EnableGravity / SetDampingMode / SetDamping,
//     body.ComputeForces(body.current), body.Integrate(dt), swap indices.
// An inverse mass of 0 is an immovable body: gravity adds no force and a
// contact no impulse (instead of dividing by zero).
//
// Stream form (raw little-endian): inverse mass, inverse body inertia (9),
// restitution, contact radius, constant force (3), u32 body point count and
// the points (3 floats each), u32 current, u32 next, then the current slot
// only: position, orientation, velocity, angular momentum, force, torque,
// inverse inertia, angular velocity, u32 state point count and the points.
// Read accepts only slot indices 0 and 1 and changes nothing unless the whole
// record was read.
#pragma once

#include <cstdint>
#include <iosfwd>

#include "foundation/HvArray.h"
#include "foundation/HvMatrix3.h"
#include "foundation/HvVector3.h"

struct HvRigidBodyState {
    HvVector3 position;           // centre of mass
    HvMatrix3 orientation;        // R: body vector b is the world vector R·b
    HvVector3 velocity;
    HvVector3 angularMomentum;    // L
    HvVector3 force;              // accumulated for the next step
    HvVector3 torque;             // accumulated for the next step
    HvMatrix3 inverseInertia;     // R·(inverse body inertia)·Rᵀ
    HvVector3 angularVelocity;    // (inverse inertia)·L, column form
    HvArray<HvVector3> points{1}; // the owner's per-state points

    HvRigidBodyState(); // identity orientation and inverse inertia
};

// What ApplyContact reads: the point, the unit normal pointing out of the
// surface towards the body, and the friction factor (the fraction of the
// tangential velocity removed). The other fields belong to the collision code.
struct HvRigidBodyContact {
    float fraction = 0.0f;
    HvVector3 point;
    int32_t otherBody = -1; // −1 for the world
    HvVector3 normal;
    float planeConstant = 0.0f;
    float friction = 0.0f;
};

class HvRigidBody {
public:
    float inverseMass = 1.0f;
    HvMatrix3 inverseBodyInertia; // identity by default
    float restitution = 0.0f;     // 0 = no bounce
    float contactRadius = 0.0f;   // centre distance from a contact point
    HvVector3 constantForce;
    HvArray<HvVector3> points{1}; // the owner's; the body only streams them
    HvRigidBodyState states[2];
    uint32_t current = 0;
    uint32_t next = 1;

    HvRigidBody();

    // Settings shared by every body. Defaults: gravity (0, 0, −960), on;
    // damping mode 1 with linear 0.04 and angular 0.02 (mode 0 uses the fixed
    // 0.002 and 0.001).
    static void SetGravity(const HvVector3& g);
    static void EnableGravity(bool enabled);
    static void SetDampingMode(int mode);
    static void SetDamping(float linear, float angular);

    // Fills the force and torque of one slot; false (nothing done) for a
    // slot other than 0 or 1.
    bool ComputeForces(uint32_t slot);
    // Writes the next slot from the current one; the indices stay as they
    // are. False for indices other than 0 and 1.
    bool Integrate(float dt);
    // Collision response on one slot; false for a slot other than 0 or 1.
    bool ApplyContact(uint32_t slot, const HvRigidBodyContact& contact);

    bool Read(std::istream& in);
    bool Write(std::ostream& out) const;
};
