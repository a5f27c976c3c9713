// VehicleModel: the node tree a vehicle's simulation moves: named nodes with a
// local position, rotation and scale under a parent (the root, node 0, is the
// vehicle's own scene node), each with a local box. The vehicle finds its parts
// by name ("<body>", "<turret>", "<leftwheel0>", ...) and its attachment points
// ("leftwheel0anchor", "seat0", ...) as nodes too; the renderer's scene graph
// mirrors the tree for drawing.
//
// Rules:
// - Find answers -1 for a missing name; every other operation takes a valid
//   index (callers check Find's answer).
// - World transforms are composed on demand from the root down: world =
//   parent.world · (rotation, scale, position); nothing is cached, so a node
//   moved through SetLocal* is seen at once by every child.
// - The drawn tree: a model read from a model file keeps the file's node tree
//   (the drawn model); each node of the model points at the group it mirrors
//   (drawn, null for none). The model owns the tree until the vehicle hands
//   it to the render scene (TakeDrawnTree); the pointers then stay valid while
//   the scene keeps the tree, and ForgetDrawnTree clears them once it is gone.
//   A copy of a model has no drawn tree (a tree has one owner); a move takes
//   it along.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/HvBoundingBox.h"
#include "foundation/HvQuaternion.h"
#include "foundation/HvVector3.h"

class HvNode;
class HvString;

struct VehicleModelNode {
    std::string name;
    int32_t parent = -1;
    HvVector3 position;
    HvQuaternion rotation;
    float scale = 1.0f;
    HvBoundingBox box; // in the node's own frame
    int32_t displayState = 0;
    // The texture animation period last given to the node (1.0e9 stands still).
    float texturePeriod = 0.0f;
    HvNode* drawn = nullptr; // the drawn tree's group this node mirrors (not owned)
};

struct VehicleTransform {
    HvVector3 position;
    HvQuaternion rotation;
    float scale = 1.0f;
    HvVector3 Apply(const HvVector3& p) const
    {
        HvVector3 r;
        rotation.RotateVector(r, p);
        return r * scale + position;
    }
};

class VehicleModel {
public:
    VehicleModel();
    ~VehicleModel();
    VehicleModel(const VehicleModel& other);
    VehicleModel& operator=(const VehicleModel& other);
    VehicleModel(VehicleModel&& other) noexcept;
    VehicleModel& operator=(VehicleModel&& other) noexcept;
    // The group nodes of a scene-node tree (a model file's), root first: names,
    // local transforms and the boxes of their own geometry (empty for a node
    // without geometry). False for a tree deeper than HvNode::kMaxDepth.
    bool FromNodeTree(const HvNode& root);
    // The same, keeping the tree as the drawn model (nodes point at it).
    bool FromDrawnTree(std::unique_ptr<HvNode> root);
    // Keeps root as the drawn tree; the caller has pointed the nodes at its
    // groups (a model built by hand with a tree of its own).
    void AdoptDrawnTree(std::unique_ptr<HvNode> root);
    // The drawn tree's root: owned here or handed to the scene; null for none.
    HvNode* DrawnRoot() const { return drawnRoot_; }
    // Hands the tree over (null when not owned here); the nodes keep pointing
    // at it.
    std::unique_ptr<HvNode> TakeDrawnTree();
    // The tree is gone (its scene went): no node points at it any more.
    void ForgetDrawnTree();
    // The tree of a model file through the model loader (the data-file finder
    // resolves the name when there is one); the default model source of the
    // vehicles, guns and projectiles.
    static bool LoadFile(const HvString& modelName, VehicleModel& out);
    // Appends a node under parent and answers its index.
    int32_t Add(const std::string& name, int32_t parent, const HvVector3& position,
                const HvQuaternion& rotation = HvQuaternion(), float scale = 1.0f);
    int32_t Find(const std::string& name) const;
    // A node named name whose chain of parents reaches under.
    int32_t FindUnder(const std::string& name, int32_t under) const;
    int32_t Count() const { return static_cast<int32_t>(nodes_.size()); }
    VehicleModelNode& Node(int32_t i) { return nodes_[static_cast<size_t>(i)]; }
    const VehicleModelNode& Node(int32_t i) const { return nodes_[static_cast<size_t>(i)]; }
    VehicleTransform World(int32_t i) const;
    // The node's own transform (relative to its parent).
    VehicleTransform Local(int32_t i) const;
    // Composite of the node's local transforms up to (not including) ancestor.
    VehicleTransform Relative(int32_t i, int32_t ancestor) const;

private:
    void CopyNodes(const VehicleModel& other);

    std::vector<VehicleModelNode> nodes_;
    std::unique_ptr<HvNode> ownedTree_;
    HvNode* drawnRoot_ = nullptr;
};
