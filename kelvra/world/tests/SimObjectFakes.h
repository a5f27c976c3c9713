// A shape and a scene node the tests place simulated objects with, and a
// scene interface that records removed shapes.
#pragma once

#include <vector>

#include "foundation/HvMatrix3.h"
#include "foundation/HvQuaternion.h"
#include "scene/HvSceneInterface.h"
#include "scene/HvSimShape.h"
#include "world/HvSimController.h"

namespace simfakes {

class Shape : public HvSimShape {
public:
    int32_t GetTransformKind() const override { return kind; }
    HvVector3 GetWorldPosition() const override { return position; }
    void SetWorldPosition(const HvVector3& p) override { position = p; }
    HvQuaternion GetWorldRotation() const override { return rotation; }
    float GetWorldScale() const override { return scale; }
    void SetRenderRoom(uint32_t room) override
    {
        renderRoom = room;
        ++renderRoomCalls;
    }
    void Refresh() override { ++refreshes; }

    int32_t kind = 1;
    HvVector3 position;
    HvQuaternion rotation;
    float scale = 1.0f;
    uint32_t renderRoom = kNoRenderRoom;
    int renderRoomCalls = 0;
    int refreshes = 0;
    bool* deleted = nullptr;
    ~Shape() override
    {
        if (deleted) *deleted = true;
    }
};

class Node : public HvSimShapeNode {
public:
    HvVector3 GetLocalCentre() const override { return centre; }
    HvQuaternion GetLocalRotation() const override { return rotation; }
    HvMatrix3 GetLocalRotationMatrix() const override
    {
        HvMatrix3 m;
        m.FromQuaternion(rotation);
        return m;
    }
    float GetRadius() const override { return radius; }
    void Invalidate() override { ++invalidations; }

    HvVector3 centre;
    HvQuaternion rotation;
    float radius = 1.0f;
    int invalidations = 0;
};

// An object with its own shape and node, kind 1 (the node's values are world
// values), standing at centre.
struct Object {
    explicit Object(const char* name, HvVector3 centre = {}) : controller(name)
    {
        node.centre = centre;
        controller.bounds = &shape;
        controller.sceneNode = &node;
    }
    ~Object() { controller.bounds = nullptr; } // the fake shape is the test's own

    void MoveTo(const HvVector3& c)
    {
        node.centre = c;
        controller.MarkBoundsDirty();
    }

    Shape shape;
    Node node;
    HvSimController controller;
};

} // namespace simfakes
