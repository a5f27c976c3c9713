// The scene interface's collision-model operations, and the collision-model
// hooks that geometry nodes call through it.
#include "scene/HvSceneInterface.h"

#include "RoomTestSupport.h"
#include "StateSetStub.h"
#include "scene/geometry/HvGeometryNode.h"
#include "scene/nodes/HvNode.h"
#include "scene/rooms/HvRoom.h"

#include <gtest/gtest.h>

#include <sstream>
#include <vector>

namespace {

// Builds a geometry node of one vertex and stores the given pointer in userObject, the field
// GetCollisionModel and CollectCollisionModels are checked against. Null makes a node without a
// collision model.
HvGeometryNode* Mesh(void* collisionModel)
{
    HvGeometryNode* g = roomtest::MakeGeometry({{HvVector3(), HvVector3(0, 0, 1)}});
    g->userObject = collisionModel;
    return g;
}

// A model here is just the address of an int. It is compared and never dereferenced, so distinct
// tags are enough to tell the models apart.
HvPolygonModel* Model(int& tag) { return reinterpret_cast<HvPolygonModel*>(&tag); }

} // namespace

TEST(HvSceneInterfaceCollision, CollectsTheGeometryChildrensModelsDirectOrThroughGroups)
{
    HvSceneInterface door;
    int a = 0, b = 0, c = 0;
    HvNode root;
    auto* group = new HvNode;
    auto* inner = new HvNode;
    HvGeometryNode* top = Mesh(Model(a));
    HvGeometryNode* bare = Mesh(nullptr); // no collision model: not listed
    HvGeometryNode* inGroup = Mesh(Model(b));
    HvGeometryNode* deep = Mesh(Model(c));
    root.AddChild(group);
    root.AddChild(top);
    root.AddChild(bare);
    group->AddChild(inGroup);
    group->AddChild(inner);
    inner->AddChild(deep);

    // The 1 in braces is not an element: the list made the same way further down counts 0 after a
    // call that adds nothing.
    HvArray<HvPolygonModel*> flat{1};
    door.CollectCollisionModels(root.AsInterface(), flat, false);
    ASSERT_EQ(flat.Count(), 1) << "without recurse only the direct geometry children";
    EXPECT_EQ(flat[0], Model(a));

    HvArray<HvPolygonModel*> all{1};
    all.Append(Model(c)); // the list is appended to, not replaced
    // Root's children are group, top and bare. Group is walked first and yields inGroup (b), then
    // inner's deep (c), and top (a) follows, so behind the entry already there the order is b, c,
    // a.
    door.CollectCollisionModels(root.AsInterface(), all, true);
    ASSERT_EQ(all.Count(), 4);
    EXPECT_EQ(all[1], Model(b)) << "children in order, a group walked where it stands";
    EXPECT_EQ(all[2], Model(c));
    EXPECT_EQ(all[3], Model(a));

    HvArray<HvPolygonModel*> none{1};
    door.CollectCollisionModels(nullptr, none, true);
    EXPECT_EQ(none.Count(), 0);

    EXPECT_EQ(door.GetCollisionModel(top), Model(a));
    EXPECT_EQ(door.GetCollisionModel(bare), nullptr);
    EXPECT_EQ(door.GetCollisionModel(nullptr), nullptr);
    HvRoom room;
    EXPECT_EQ(door.GetRoomCollisionModel(&room), nullptr) << "a room without geometry";
    // The room borrows inGroup, which stays a child of group.
    room.geometry = inGroup;
    EXPECT_EQ(door.GetRoomCollisionModel(&room), Model(b));
    // Cleared because inGroup is deleted below while the room is still in scope.
    room.geometry = nullptr;

    // The models are ints on the stack, so the nodes let go of them first and their deletion has
    // no model to hand to a delete hook.
    for (HvGeometryNode* g : {top, bare, inGroup, deep}) g->userObject = nullptr;
    // Each mesh leaves its parent before it is deleted, so no group is left holding a pointer to a
    // dead child.
    root.RemoveChild(top);
    root.RemoveChild(bare);
    group->RemoveChild(inGroup);
    inner->RemoveChild(deep);
    for (HvGeometryNode* g : {top, bare, inGroup, deep}) delete g;
}

namespace {

// Log of hook calls in order. It sits at file scope because the hooks are lambdas without captures
// and cannot reach a test's locals.
std::vector<std::string> g_calls;

} // namespace

// A game that installs its collision-model hooks only on the published scene
// interface has them called by geometry nodes: copy, read, write and delete.
TEST(HvSceneInterfaceCollision, GeometryNodesCallThePublishedInterfacesHooks)
{
    StateSetStub sets; // geometry writes its render-state sets
    HvGeometryUserCallbacks& own = HvGeometryNode::UserCallbacks();
    // The callbacks are reached by reference and outlive the test, so they are copied, emptied for
    // its duration and put back at the end. With them empty, a logged call can have come only
    // through the published interface.
    const HvGeometryUserCallbacks saved = own;
    own = HvGeometryUserCallbacks{};
    g_calls.clear();
    {
        HvSceneInterface door;
        door.SetCollisionModelDeleteHook([](void*) { g_calls.push_back("delete"); });
        // Returning the same pointer makes the clone share the original's model, which is why
        // deleting both nodes logs "delete" twice.
        door.SetCollisionModelCopyHook([](void* m, HvGeometryNode*) -> void* {
            g_calls.push_back("copy");
            return m;
        });
        // The write hook adds one byte to the node's record and the read hook must take exactly
        // that byte back; a false from it reports a mismatch.
        door.SetCollisionModelWriteHook([](void*, std::ostream& out) {
            g_calls.push_back("write");
            out.put('M');
            return true;
        });
        door.SetCollisionModelReadHook([](void*, std::istream& in) {
            g_calls.push_back("read");
            return in.get() == 'M';
        });
        HvSceneInterface::Publish(&door);
        int model = 0;
        HvGeometryNode* g = Mesh(&model);
        std::stringstream bytes;
        ASSERT_TRUE(g->Write(bytes));
        ASSERT_TRUE(g->Read(bytes));
        HvGeometryNode* copy = g->Clone();
        EXPECT_EQ(copy->userObject, &model);
        delete copy;
        delete g;
        HvSceneInterface::Publish(nullptr);
        EXPECT_EQ(g_calls, (std::vector<std::string>{"write", "read", "copy", "delete", "delete"}));

        // Without a published interface nothing is called.
        g_calls.clear();
        // The interface still exists with its hooks set, so the empty log shows that being
        // published is what counts.
        HvGeometryNode* alone = Mesh(&model);
        delete alone;
        EXPECT_TRUE(g_calls.empty());
    }
    own = saved;
}
