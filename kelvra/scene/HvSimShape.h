// HvSimShape and HvSimShapeNode: the renderer-side objects a simulated object
// (the world's HvSimController) is placed and drawn through. The display side
// creates and implements them; the world only reads them.
//
// The shape places the object: its world position, rotation and scale and the
// render room whose display list draws it. Its transform kind says where the
// object's world transform lives: 0 the shape carries it (the node's bounds are
// local to the shape, so sub-boxes and models are in the shape's frame), 1 the
// node's bounds are already world values, any other value the shape must be
// refreshed first. The node gives the object's local bounds: centre, rotation
// and radius. Sub-box nodes answer the same centre and rotation operations.
#pragma once

#include <cstdint>

#include "foundation/HvMatrix3.h"
#include "foundation/HvQuaternion.h"
#include "foundation/HvVector3.h"

class HvSimShape {
public:
    // The render room argument that takes the shape out of every room.
    static constexpr uint32_t kNoRenderRoom = 0xFFFFFFFFu;

    virtual ~HvSimShape() = default;

    virtual int32_t GetTransformKind() const = 0;
    virtual HvVector3 GetWorldPosition() const = 0;
    virtual void SetWorldPosition(const HvVector3& p) = 0;
    virtual HvQuaternion GetWorldRotation() const = 0;
    virtual float GetWorldScale() const = 0;
    // Leaves the display list of the render room it was in and joins that of
    // renderRoom (none for kNoRenderRoom).
    virtual void SetRenderRoom(uint32_t renderRoom) = 0;
    virtual void Refresh() = 0;

    bool HasLocalSubShapes() const { return GetTransformKind() == 0; }
};

class HvSimShapeNode {
public:
    virtual ~HvSimShapeNode() = default;

    virtual HvVector3 GetLocalCentre() const = 0;
    virtual HvQuaternion GetLocalRotation() const = 0;
    virtual HvMatrix3 GetLocalRotationMatrix() const = 0;
    virtual float GetRadius() const = 0;
    virtual void Invalidate() = 0;
};
