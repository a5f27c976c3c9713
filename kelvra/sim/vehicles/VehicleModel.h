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
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/HvBoundingBox.h"
#include "foundation/HvQuaternion.h"
#include "foundation/HvVector3.h"

struct VehicleModelNode {
    std::string name;
    int32_t parent = -1;
    HvVector3 position;
    HvQuaternion rotation;
    float scale = 1.0f;
    HvBoundingBox box; // in the node's own frame
    int32_t displayState = 0;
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

class HvNode;
class HvString;

class VehicleModel {
public:
    VehicleModel();
    // The group nodes of a scene-node tree (a model file's), root first: names,
    // local transforms and the boxes of their own geometry (empty for a node
    // without geometry). False for a tree deeper than HvNode::kMaxDepth.
    bool FromNodeTree(const HvNode& root);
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
    std::vector<VehicleModelNode> nodes_;
};
