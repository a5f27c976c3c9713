// OrlSimController's polygon collision set, gathered from a model's node tree.
#include "foundation/HvArray.h"
#include "scene/HvSceneInterface.h"
#include "scene/nodes/HvNode.h"
#include "sim/OrlSimController.h"
#include "sim/PropertyText.h"

namespace {

// InitFrom passes this key's length, 12 with the equals sign, to PropertyValue, so the sign
// belongs to the key.
const HvString kCollision3dKey("collision3d=");

// The node's own geometry children's collision models, appended to list.
void AppendOwnModels(HvSceneInterface& scene, HvNodeInterface& node, HvArray<HvPolygonModel*>& list)
{
    scene.CollectCollisionModels(&node, list, false);
}

template <class Visit>
void EachCollidableGroupChild(HvNode& node, Visit visit)
{
    // The walk goes deeper only through visit, so a hidden group cuts off its whole subtree; the
    // node it starts from is not tested itself.
    for (int32_t i = 0; i < node.children.Count(); ++i)
        if (HvNode* group = HvNode::AsGroup(node.children[i]))
            if (OrlSimController::IsCollidable(*group)) visit(*group);
}

void InitFrom(HvSceneInterface& scene, HvNode& node, bool force, HvArray<HvPolygonModel*>& list)
{
    HvString line;
    // Without the property line a node adds nothing of its own, even with force set, yet its child
    // groups are still walked.
    if (FindPropertyLine(kCollision3dKey, node.propertyText, line, 0)) {
        const HvString shape = PropertyValue(int32_t(kCollision3dKey.Length()), line);
        if (force || OrlSimController::ParseCollisionShape(shape) == 2) AppendOwnModels(scene, node, list);
    }
    // force covers the starting node alone: a child group needs shape 2 in its own line.
    EachCollidableGroupChild(node, [&](HvNode& child) { InitFrom(scene, child, false, list); });
}

// Unlike InitFrom, takes the models of each node it reaches without reading the property text.
void CollectAll(HvSceneInterface& scene, HvNode& node, HvArray<HvPolygonModel*>& list)
{
    AppendOwnModels(scene, node, list);
    EachCollidableGroupChild(node, [&](HvNode& child) { CollectAll(scene, child, list); });
}

} // namespace

bool OrlSimController::IsCollidable(const HvNodeInterface& node) { return !node.IsHidden(); }

void OrlSimController::InitCollisionGeometry(HvNodeInterface* node, bool force)
{
    HvSceneInterface* scene = HvSceneInterface::Get();
    HvNode* group = node ? node->AsNode() : nullptr;
    // New models join those polygonModels already holds.
    if (scene && group) InitFrom(*scene, *group, force, polygonModels);
}

void OrlSimController::CollectAllCollisionGeometry(HvNodeInterface* node)
{
    HvSceneInterface* scene = HvSceneInterface::Get();
    HvNode* group = node ? node->AsNode() : nullptr;
    if (scene && group) CollectAll(*scene, *group, polygonModels);
}
