// The four affectors of the particle load tests and the benchmark: gravity
// (a constant force), a falloff push from the origin, a region burst and a
// sphere collider on the sample steps. The node owns them.
#pragma once

#include "scene/particles/HvParticleSystemNode.h"
#include "scene/particles/HvParticleAffector.h"

namespace particletest {

inline void AddFourAffectors(HvParticleSystemNode& node)
{
    auto* gravity = new HvConstantForce;
    gravity->magnitude = 9.8f;
    gravity->direction = HvVector3(0, 0, 1);
    auto* push = new HvFalloffForce;
    push->mode = 1;
    push->strength = 2;
    push->falloff = 0.5f;
    auto* burst = new HvRegionForce;
    burst->duration = 1e9f;
    burst->strength = 1;
    burst->radius = 5;
    burst->shapeMode = 0;
    burst->falloffMode = 1;
    auto* ball = new HvSphereCollider;
    ball->centre = HvVector3(0, 0, -2);
    ball->radiusSquared = 4;
    ball->restitution = 0.5f;
    node.affectorsA.Append(gravity);
    node.affectorsA.Append(push);
    node.affectorsA.Append(burst);
    node.affectorsB.Append(ball);
}

} // namespace particletest
