// HvProjector: the camera-with-a-projection through which an effect lays a
// texture onto the world (a light pool, a projected image). The projected
// mesh builder asks it to work in a node's local space, tests faces and
// spheres against it and projects points to texture coordinates. Effects
// supply the projection itself; this is the face the builder needs.
#pragma once

#include <cstdint>

#include "foundation/HvMatrix3.h"
#include "foundation/HvSphere.h"
#include "foundation/HvVector3.h"

class HvProjector {
public:
    virtual ~HvProjector() = default;

    // Puts the projector into the space of a node with this world transform.
    virtual void SetNodeTransform(const HvVector3& position, const HvMatrix3& rotation, float scale) = 0;
    // The texture coordinates of a point of that space.
    virtual void ProjectPoint(const HvVector3& p, float& u, float& v) const = 0;
    // The projector's own face test: true drops the face.
    virtual bool RejectsFace(const HvVector3& a, const HvVector3& b, const HvVector3& c) const = 0;
    // True when the sphere lies outside the projected volume.
    virtual bool SphereOutside(const HvSphere& sphere) const = 0;

    uint32_t projectionKind = 1; // 1 parallel; 2 with a face test of its own
    uint8_t backFaceTest = 0;
    uint8_t clip = 0;
    float facingLimit = 0.0f;
    uint32_t facingLimitSet = 0; // non-zero: facingLimit holds
    HvVector3 viewDirection{1, 0, 0};
    HvVector3 position;
    HvVector3 target{1, 0, 0};
    HvVector3 up{0, 0, 1};
    HvVector3 side{0, 1, 0};
    float width = 1.0f;
    float height = 1.0f;
    float nearDistance = 0.0f;
    float farDistance = 1.0f;
};
