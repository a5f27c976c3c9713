// HvTransformNode: a graph node with a place in the world: a local transform
// relative to an optional parent, the world transform derived from it, the
// 4x4 world matrix in the render device's row-vector layout, and the world
// sphere derived from the local one. It also keeps the effect elements
// attached to it and detaches them all when it dies.
//
// Stream form after the graph-node form: matrixMode, local position (3
// floats), local rotation (9 floats, row order), local scale, world matrix
// (16 floats). World values are not stored: UpdateTransform recomputes them.
#pragma once

#include <cstdint>

#include "foundation/HvArray.h"
#include "foundation/HvBoundingBox.h"
#include "foundation/HvMatrix3.h"
#include "foundation/HvVector3.h"
#include "scene/nodes/HvGraphNode.h"

class HvTransformNode;

// An effect element attached to a transform node (shadow, light, halo).
class HvNodeAttachment {
public:
    virtual ~HvNodeAttachment() = default;
    // Removes the element from node's attachments and forgets the node.
    virtual void DetachFrom(HvTransformNode* node) = 0;
    // A notice from the node's owner (a door opened, a light shot out) with
    // two values of the caller's own; ignored unless the element listens.
    virtual void Notify(int32_t /*what*/, int32_t /*value*/) {}

    // What the element is, as its maker says (the scene objects ask for kind
    // 1), and a flag byte of the element's own.
    int32_t kind = 0;
    uint8_t flag = 0;
};

class HvTransformNode : public HvGraphNode {
public:
    HvTransformNode();
    HvTransformNode(const HvTransformNode&) = delete;
    // Graph-node copy, then matrix mode, inheritance flag, local transform and
    // world matrix; world values, parent, clip flags and attachments stay.
    HvTransformNode& operator=(const HvTransformNode& other);
    // Tells every attachment to detach. An element that fails to remove
    // itself is dropped from the array (and logged), so this always ends.
    ~HvTransformNode() override;

    bool Read(std::istream& in) override;
    bool Write(std::ostream& out) const override;

    // UpdateWorld, then the ancestors' world spheres.
    void UpdateTransform() override;

    virtual HvBoundingBox GetBoundingBox() const; // empty here
    // Local and world transforms to identity; the world matrix stays.
    virtual void ResetTransform();
    virtual void UpdateWorld();
    virtual void UpdateBoundsUpward();
    virtual void ComputeWorldTransform();
    virtual void ComputeWorldBounds();
    virtual bool IsGeometry() const { return false; }
    virtual bool HasChildren() const { return false; }
    virtual bool IsLight() const { return false; }

    // The attachment side an effect element calls: append, and remove by a
    // linear search (false when the element is not attached).
    void AddAttachment(HvNodeAttachment* element);
    bool RemoveAttachment(HvNodeAttachment* element);
    // The first attached element of the kind, or null.
    HvNodeAttachment* FirstAttachment(int32_t kind) const;

    int32_t matrixMode = 0; // 0 world position/rotation/scale, 1 world matrix
    uint8_t inheritsTransform = 0;
    HvTransformNode* parent = nullptr; // not owned
    HvVector3 worldPosition;
    HvMatrix3 worldRotation{1, 0, 0, 0, 1, 0, 0, 0, 1};
    float worldScale = 1.0f;
    HvVector3 localPosition;
    HvMatrix3 localRotation{1, 0, 0, 0, 1, 0, 0, 0, 1};
    float localScale = 1.0f;
    float worldMatrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    uint8_t clipFlags[16] = {};
    HvArray<HvNodeAttachment*> attachments{1}; // not owned

    // Held by the group nodes: a shared instance (a model from the model
    // cache) hangs under several groups at once, keeps no parent and takes
    // the world transform of whichever group draws or picks it.
    uint8_t sharedInstance = 0;
    // Makes the node a shared instance. A node handed out alone may already
    // hang under a group that set its parent; kept, that parent's transform
    // would be laid over the one the drawing group places it with (a rifle
    // in a hand drawn at twice the hand's transform).
    void MarkSharedInstance()
    {
        sharedInstance = 1;
        parent = nullptr;
    }

protected:
    struct TransformFields {
        int32_t matrixMode = 0;
        HvVector3 localPosition;
        HvMatrix3 localRotation;
        float localScale = 1.0f;
        float worldMatrix[16] = {};
    };
    static bool ReadTransformFields(std::istream& in, TransformFields& out);
    void CommitTransformFields(const TransformFields& fields);
    void WriteTransformFields(std::ostream& out) const;
};
