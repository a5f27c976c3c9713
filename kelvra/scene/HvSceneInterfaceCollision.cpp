// The scene interface's collision-model operations: the collision models of an
// object's geometry children, of one model and of a room's geometry.
#include "scene/HvSceneInterface.h"

#include "scene/geometry/HvGeometryNode.h"
#include "scene/nodes/HvNode.h"
#include "scene/rooms/HvRoom.h"

namespace {

void Collect(const HvNode& node, HvArray<HvPolygonModel*>& list, bool recurse)
{
    // The count is read again after each child, as every tree walk here does.
    for (int32_t i = 0; i < node.children.Count(); ++i) {
        HvTransformNode* child = node.children[i];
        if (!child) continue;
        if (child->IsGeometry()) {
            if (void* model = static_cast<HvGeometryNode*>(child)->userObject) {
                list.Append(static_cast<HvPolygonModel*>(model));
                continue;
            }
        }
        if (!recurse) continue;
        if (const HvNode* group = HvNode::AsGroup(child)) Collect(*group, list, recurse);
    }
}

} // namespace

void HvSceneInterface::CollectCollisionModels(HvNodeInterface* object, HvArray<HvPolygonModel*>& list,
                                              bool recurse) const
{
    HvNode* node = object ? object->AsNode() : nullptr;
    if (node) Collect(*node, list, recurse);
}

HvPolygonModel* HvSceneInterface::GetCollisionModel(const HvGeometryNode* model) const
{
    return model ? static_cast<HvPolygonModel*>(model->userObject) : nullptr;
}

HvPolygonModel* HvSceneInterface::GetRoomCollisionModel(const HvRoom* room) const
{
    return room ? GetCollisionModel(room->geometry) : nullptr;
}
