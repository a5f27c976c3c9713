/*
 * Keeps the model as a flat array of nodes linked by parent index and composes their transforms on
 * demand. Loading runs from LoadFile through FromDrawnTree to AddTree, which walks the groups
 * depth first and appends one node for each, so a parent read from a tree has a lower index than
 * its children. ownedTree_ decides whether this object deletes the drawn tree; drawnRoot_ and the
 * nodes' drawn pointers merely refer to it and stay set when the tree is handed over.
 */
#include "sim/vehicles/VehicleModel.h"

#include <memory>

#include "foundation/HvMatrix3.h"
#include "scene/nodes/HvNode.h"
#include "world/HvModelFileLoaders.h"

namespace {
VehicleModelNode RootNode() { return VehicleModelNode{"<root>", -1, {}, {}, 1.0f, {}, 0, 0.0f, nullptr}; }
} // namespace

VehicleModel::VehicleModel() { nodes_.push_back(RootNode()); }

VehicleModel::~VehicleModel() = default;

void VehicleModel::CopyNodes(const VehicleModel& other)
{
    nodes_ = other.nodes_;
    // The copied pointers lead into the other model's tree, which this copy does not own and could
    // outlive.
    for (VehicleModelNode& n : nodes_) n.drawn = nullptr;
}

VehicleModel::VehicleModel(const VehicleModel& other) { CopyNodes(other); }

VehicleModel& VehicleModel::operator=(const VehicleModel& other)
{
    if (this == &other) return *this;
    CopyNodes(other);
    ownedTree_.reset();
    drawnRoot_ = nullptr;
    return *this;
}

VehicleModel::VehicleModel(VehicleModel&& other) noexcept
    : nodes_(std::move(other.nodes_)), ownedTree_(std::move(other.ownedTree_)), drawnRoot_(other.drawnRoot_)
{
    other.drawnRoot_ = nullptr;
    // A moved-from model gets a fresh root, so node 0 still exists for later calls.
    other.nodes_.assign(1, RootNode());
}

VehicleModel& VehicleModel::operator=(VehicleModel&& other) noexcept
{
    if (this == &other) return *this;
    nodes_ = std::move(other.nodes_);
    ownedTree_ = std::move(other.ownedTree_);
    drawnRoot_ = other.drawnRoot_;
    other.drawnRoot_ = nullptr;
    other.nodes_.assign(1, RootNode());
    return *this;
}

void VehicleModel::AdoptDrawnTree(std::unique_ptr<HvNode> root)
{
    // Taken before the move, which leaves root null.
    drawnRoot_ = root.get();
    ownedTree_ = std::move(root);
}

// drawnRoot_ stays set, so DrawnRoot still answers afterwards; a second call returns null.
std::unique_ptr<HvNode> VehicleModel::TakeDrawnTree() { return std::move(ownedTree_); }

void VehicleModel::ForgetDrawnTree()
{
    // Deletes the tree only if it was never handed over; after TakeDrawnTree this pointer is
    // already null.
    ownedTree_.reset();
    drawnRoot_ = nullptr;
    for (VehicleModelNode& n : nodes_) n.drawn = nullptr;
}

int32_t VehicleModel::Add(const std::string& name, int32_t parent, const HvVector3& position,
                          const HvQuaternion& rotation, float scale)
{
    VehicleModelNode n;
    n.name = name;
    n.parent = parent;
    n.position = position;
    n.rotation = rotation;
    n.scale = scale;
    nodes_.push_back(n);
    return Count() - 1;
}

int32_t VehicleModel::Find(const std::string& name) const
{
    // With duplicate names the lowest index wins.
    for (int32_t i = 0; i < Count(); ++i)
        if (nodes_[static_cast<size_t>(i)].name == name) return i;
    return -1;
}

int32_t VehicleModel::FindUnder(const std::string& name, int32_t under) const
{
    for (int32_t i = 0; i < Count(); ++i) {
        if (nodes_[static_cast<size_t>(i)].name != name) continue;
        // The climb starts at the parent, so a node does not count as under itself, and a namesake
        // in another branch is passed over.
        for (int32_t p = Node(i).parent; p >= 0; p = Node(p).parent)
            if (p == under) return i;
    }
    return -1;
}

VehicleTransform VehicleModel::Local(int32_t i) const
{
    const VehicleModelNode& n = Node(i);
    return VehicleTransform{n.position, n.rotation, n.scale};
}

// Climbs from the node's parent and stops before ancestor. With no rotation, a child at x = 1
// under a parent at x = 5 with scale 2 ends at 1 * 2 + 5 = 7. An ancestor that is not on the chain
// gives the same result as World.
VehicleTransform VehicleModel::Relative(int32_t i, int32_t ancestor) const
{
    VehicleTransform t = Local(i);
    // Compose upwards: t = parent ∘ t.
    for (int32_t p = Node(i).parent; p >= 0 && p != ancestor; p = Node(p).parent) {
        const VehicleTransform up = Local(p);
        t.position = up.Apply(t.position);
        t.rotation = up.rotation * t.rotation;
        t.scale *= up.scale;
    }
    return t;
}

VehicleTransform VehicleModel::World(int32_t i) const { return Relative(i, -1); }

namespace {
bool AddTree(VehicleModel& model, const HvNode& node, int32_t parent, int32_t depth, bool keep)
{
    if (depth > HvNode::kMaxDepth) return false;
    HvQuaternion q;
    node.GetLocalOrientation(q);
    // The tree's root takes over the existing node 0 and passes on only its name, box and drawn
    // pointer; its own placement is not copied.
    const int32_t self = parent < 0 ? 0 : model.Add(node.GetName().CStr(), parent, node.GetLocalPosition(), q,
                                                    node.GetLocalScale());
    if (parent < 0) {
        VehicleModelNode& root = model.Node(0);
        root.name = node.GetName().CStr();
    }
    if (keep) model.Node(self).drawn = const_cast<HvNode*>(&node);
    bool geometry = false;
    for (const HvTransformNode* c : node.children)
        if (c && (c->IsGeometry() || c->typeId == 5)) geometry = true;
    if (geometry) {
        HvBoundingBox box;
        const_cast<HvNode&>(node).GetBoundingBox(box, false, false);
        // Reached by index, because Add can reallocate the array and invalidate references to
        // nodes.
        model.Node(self).box = box;
    }
    for (const HvTransformNode* c : node.children)
        if (const HvNode* g = HvNode::AsGroup(c))
            if (!AddTree(model, *g, self, depth + 1, keep)) return false;
    return true;
}
} // namespace

bool VehicleModel::FromNodeTree(const HvNode& root)
{
    *this = VehicleModel();
    return AddTree(*this, root, -1, 0, false);
}

// On failure the model is reset as well, since nodes already added would point into a tree that is
// deleted with root on return.
bool VehicleModel::FromDrawnTree(std::unique_ptr<HvNode> root)
{
    *this = VehicleModel();
    if (!root || !AddTree(*this, *root, -1, 0, true)) {
        *this = VehicleModel();
        return false;
    }
    AdoptDrawnTree(std::move(root));
    return true;
}

bool VehicleModel::LoadFile(const HvString& modelName, VehicleModel& out)
{
    POBLoader loader;
    std::unique_ptr<HvNode> root(loader.Load(modelName, 0, 0));
    // A failed load leaves out untouched, while a tree that is too deep leaves it with just the
    // root.
    return root && out.FromDrawnTree(std::move(root));
}
