/*
 * Builds bone trees by hand or as bytes, runs them through the skeleton, geometry cache and
 * binding code, and compares the results with worked values. Skeleton bytes nest: a record opens
 * with its sibling and child flags, an announced record sits directly behind its flag, and the
 * bone's own fields come last, so a parent completes after its children. Reading also fills a name
 * table of plain bone pointers, which a failed read must leave empty. Skins need a fixed order of
 * calls: allocate over the tree, add vertices, then bind a mesh, which fills the positions that
 * the cache file stores.
 */
#include "scene/animation/HvBone.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <sstream>

#include "SceneTestSupport.h"
#include "scene/geometry/HvGeometryNode.h"

namespace {

// One bone record after its two flags and the records they announce.
void BoneFields(core::ByteWriter& w, const std::string& name, int32_t index, float x, uint8_t volumeFlag = 1)
{
    scenetest::Floats(w, {x, 0, 0});                                 // local position
    scenetest::Floats(w, {0, 0, 0, 1});                              // local rotation
    scenetest::Floats(w, {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0});      // bind matrix
    scenetest::Floats(w, {x, 1, 0});                                 // world position
    scenetest::Floats(w, {0, 0, 0, 1});                              // pose rotation
    scenetest::Floats(w, {0, 0, 1, 0});                              // world rotation
    scenetest::String(w, name);
    w.U32(static_cast<uint32_t>(index));
    w.U8(volumeFlag);
    // The eleven volume floats follow only when the flag is 1. The last four are read back as the
    // capsule top (0, 3, 0) and the radius 0.5.
    if (volumeFlag == 1) scenetest::Floats(w, {0, 1, 0, 2, 0, 0, 0, 0, 3, 0, 0.5f});
}

// The file header is a float version, 2.0, and the number of bones in the whole tree. The count
// has to agree with the records behind it, so a caller passes the total and not the number of
// roots.
core::ByteWriter SkeletonHeader(uint32_t count)
{
    core::ByteWriter w;
    w.F32(2.0f);
    w.U32(count);
    return w;
}

// Looks at the slots themselves instead of asking for names, so a stale pointer left under an
// unexpected name is found too.
bool TableEmpty(const HvBoneTable& t)
{
    for (int32_t i = 0; i < t.SlotCount(); ++i)
        if (t.ValueAt(i)) return false;
    return true;
}

TEST(HvBone, SkeletonFileOfOneBone)
{
    core::ByteWriter w = SkeletonHeader(1);
    w.U8(0); // no sibling
    w.U8(0); // no child
    BoneFields(w, "pelvis", 0, 0.5f);
    // Header 8, two flags, position 12, rotation 16, bind matrix 48, world position 12, two
    // rotations of 16, name 4 + 7 (length, then "pelvis" with its end byte), index 4, volume flag
    // 1 and eleven floats, 44.
    ASSERT_EQ(w.Size(), 8u + 2 + 12 + 16 + 48 + 12 + 16 + 16 + 4 + 7 + 4 + 1 + 44);

    // Declared before the root, so the bones are destroyed first and the table never outlives its
    // scope holding the only use of them.
    auto table = HvBone::MakeTable();
    std::istringstream in(scenetest::Text(w));
    uint32_t count = 0;
    std::unique_ptr<HvBone> root(HvBone::ReadSkeletonFile(in, *table, count));
    ASSERT_TRUE(root);
    EXPECT_EQ(count, 1u);
    EXPECT_EQ(root->localPosition, HvVector3(0.5f, 0, 0));
    EXPECT_EQ(root->worldPosition, HvVector3(0.5f, 1, 0));
    EXPECT_EQ(root->worldRotation, HvQuaternion(0, 0, 1, 0));
    EXPECT_EQ(root->boneIndex, 0);
    EXPECT_EQ(root->volume->capsuleTop, HvVector3(0, 3, 0));
    EXPECT_EQ(root->volume->capsuleRadius, 0.5f);
    EXPECT_EQ(table->Get(HvString("pelvis")), root.get());
    EXPECT_EQ(HvBone::LocalPositionOf(*table, HvString("pelvis")), HvVector3(0.5f, 0, 0));
    // An unknown name yields the zero vector and no error, so a caller cannot tell a missing bone
    // from one at its parent's origin.
    EXPECT_EQ(HvBone::LocalPositionOf(*table, HvString("tail")), HvVector3(0, 0, 0));
    // The inverse terms come from the conjugate of the world rotation.
    EXPECT_EQ(root->inverseRotationTerms.zz, 1.0f);
    HvVector3 local;
    // The world rotation (0, 0, 1, 0) is a half turn about z, which takes x = 1 to -1. The bone
    // stands at x = 0.5, so a result of -1 and not -0.5 shows that only the rotation is undone.
    root->ToBoneFrame(local, HvVector3(1, 0, 0));
    EXPECT_NEAR(local.x, -1.0f, 1e-6f);

    std::ostringstream out;
    HvBone::WriteSkeletonFile(out, *root, count);
    EXPECT_EQ(out.str(), scenetest::Text(w));
}

TEST(HvBone, RootWithTwoChildrenNestsTheSiblingBeforeTheFirstChildFlag)
{
    core::ByteWriter w = SkeletonHeader(3);
    w.U8(0); // root: no sibling
    w.U8(1); // root: first child A follows
    w.U8(1); //   A: sibling B follows
    w.U8(0); //     B: no sibling
    w.U8(0); //     B: no child
    BoneFields(w, "arm", 2, 3.0f);
    const size_t childFlagAt = w.Size();
    w.U8(2); //   A: a child flag of 2 means none
    BoneFields(w, "arm", 1, 2.0f);
    BoneFields(w, "root", 0, 1.0f);

    auto table = HvBone::MakeTable();
    std::istringstream in(scenetest::Text(w));
    uint32_t count = 0;
    std::unique_ptr<HvBone> root(HvBone::ReadSkeletonFile(in, *table, count));
    ASSERT_TRUE(root);
    HvBone* a = root->firstChild;
    ASSERT_TRUE(a);
    HvBone* b = a->nextSibling;
    ASSERT_TRUE(b);
    EXPECT_EQ(a->boneIndex, 1);
    EXPECT_EQ(b->boneIndex, 2);
    EXPECT_EQ(a->parent, root.get());
    EXPECT_EQ(b->parent, root.get());
    EXPECT_EQ(a->firstChild, nullptr);
    EXPECT_EQ(b->nextSibling, nullptr);
    // Bones enter the table as their records complete: B before A, so the
    // repeated name finds B, and both hold a slot.
    EXPECT_EQ(table->Get(HvString("arm")), b);
    int32_t slots = 0;
    // A lookup by name can return just one of the two bones called "arm", so the slots are counted
    // directly.
    for (int32_t i = 0; i < table->SlotCount(); ++i) slots += table->ValueAt(i) != nullptr;
    EXPECT_EQ(slots, 3);

    std::ostringstream out;
    HvBone::WriteSkeletonFile(out, *root, count);
    std::string expected = scenetest::Text(w);
    expected[childFlagAt] = 0; // the writer writes the absent child flag as 0
    EXPECT_EQ(out.str(), expected);
}

TEST(HvBone, DamagedSkeletonsLeaveNoBonesAndNoTableEntries)
{
    core::ByteWriter w = SkeletonHeader(2);
    w.U8(0);
    w.U8(1);
    w.U8(0);
    w.U8(0);
    BoneFields(w, "child", 1, 1.0f);
    BoneFields(w, "root", 0, 0.0f);
    const std::string good = scenetest::Text(w);
    // Cuts the file at every length short of the full one. Once the cut falls inside the root's
    // fields the child's record is already complete, and that child must still be gone from the
    // table afterwards.
    for (size_t n = 0; n < good.size(); ++n) {
        auto table = HvBone::MakeTable();
        std::istringstream in(good.substr(0, n));
        uint32_t count = 7;
        EXPECT_EQ(HvBone::ReadSkeletonFile(in, *table, count), nullptr) << n;
        EXPECT_TRUE(TableEmpty(*table)) << n;
    }
    auto table = HvBone::MakeTable();
    std::string wrongVersion = good;
    // The float is stored low byte first, so byte 3 holds the sign and the upper exponent bits:
    // 0x40000000 turns into 0x3f000000.
    wrongVersion[3] = 0x3f; // 2.0 becomes 0.5
    std::istringstream v(wrongVersion);
    uint32_t count = 0;
    EXPECT_EQ(HvBone::ReadSkeletonFile(v, *table, count), nullptr);

    core::ByteWriter big = SkeletonHeader(1000); // far more bones than bytes
    big.U8(0);
    big.U8(0);
    BoneFields(big, "x", 0, 0);
    std::istringstream b(scenetest::Text(big));
    EXPECT_EQ(HvBone::ReadSkeletonFile(b, *table, count), nullptr);
    EXPECT_TRUE(TableEmpty(*table));
}

TEST(HvBone, TreesAreReadWithABoundedNumberOfBones)
{
    // Sibling flags nested deeper than any skeleton: refused, no deep recursion.
    std::string chain(5000, '\x01');
    std::istringstream in(chain);
    auto table = HvBone::MakeTable();
    HvBone root;
    // Each byte 1 is a sibling flag that opens one more record, so 5000 bytes would mean as many
    // nested reads before any bone had its fields. The refused read must not leave part of the
    // chain hanging on the root.
    EXPECT_FALSE(root.ReadTree(in, *table));
    EXPECT_EQ(root.nextSibling, nullptr);
    EXPECT_TRUE(TableEmpty(*table));
}

TEST(HvBone, ASkeletonThatDoesNotFitTheTableIsRefused)
{
    HvBone root;
    root.SetName("root");
    HvBone* last = nullptr;
    // Makes as many siblings as the table has slots, b0 to b254. The named root is then the one
    // entry too many.
    for (int i = 0; i < HvBone::kBoneTableSlots; ++i) {
        auto* b = new HvBone(&root);
        b->SetName(std::string("b").append(std::to_string(i)).c_str());
        if (last) last->nextSibling = b;
        else root.firstChild = b;
        last = b;
    }
    std::ostringstream out;
    root.WriteTree(out);
    auto table = HvBone::MakeTable();
    std::istringstream in(out.str());
    HvBone copy;
    EXPECT_FALSE(copy.ReadTree(in, *table)); // 256 bones, 255 slots
    EXPECT_EQ(copy.firstChild, nullptr);
    EXPECT_TRUE(TableEmpty(*table));

    // Without the root's name the rest fit.
    root.SetName("");
    std::ostringstream fits;
    root.WriteTree(fits);
    std::istringstream in2(fits.str());
    // The same bone is read into again after the refusal, so a failed read has to leave it usable.
    // The unnamed root takes no slot, which leaves exactly 255 names for 255 slots.
    EXPECT_TRUE(copy.ReadTree(in2, *table));
    EXPECT_TRUE(table->Get(HvString("b254")));
}

TEST(HvBone, SkinsAreAllocatedOnceOverTheTree)
{
    HvBone root;
    root.firstChild = new HvBone(&root);
    root.firstChild->nextSibling = new HvBone(&root);
    // Zero skins is refused without counting as the one allocation, since the call with 2 still
    // succeeds. That call reaches the second child through the sibling link.
    EXPECT_FALSE(root.AllocateSkins(0));
    EXPECT_TRUE(root.AllocateSkins(2));
    EXPECT_EQ(root.firstChild->nextSibling->skinCount, 2);
    EXPECT_FALSE(root.AllocateSkins(2));
    // The second argument selects the skin: with two skins, 0 and 1 are valid and 2 is refused.
    // The next call passes a nonzero third argument, and its weight is stored beside the vertex
    // index.
    EXPECT_FALSE(root.AddSkinVertex(1, 2, 0, 0));
    EXPECT_TRUE(root.AddSkinVertex(1, 1, 1, 0.5f));
    EXPECT_EQ(root.skins[1].vertexIndices.Count(), 1);
    EXPECT_EQ(root.skins[1].weights.Count(), 1);
    HvGeometryNode mesh;
    // Runs over the whole tree like the allocation, but touches only the skin asked for: skin 0
    // stays without a mesh.
    root.SetSkinMesh(&mesh, 1);
    EXPECT_EQ(root.firstChild->nextSibling->skins[1].mesh, &mesh);
    EXPECT_EQ(root.skins[0].mesh, nullptr);
    EXPECT_EQ(mesh.typeId, 3);
}

TEST(HvBone, BindingTakesVerticesIntoTheBoneFrameAndFitsTheVolumes)
{
    HvGeometryNode mesh;
    mesh.positions.SetSize(4);
    mesh.positions[0] = HvVector3(1, 0, 0);
    mesh.positions[1] = HvVector3(-1, 2, 0);
    mesh.positions[2] = HvVector3(0, 3, 0);
    mesh.positions[3] = HvVector3(0, 4, 0);

    HvBone root;
    const float h = std::sqrt(0.5f);
    HvBone* child = new HvBone(&root);
    root.firstChild = child;
    child->localPosition = HvVector3(0, 2, 0);
    // With sine and cosine of 45 degrees in z and w, the child's +x axis points along world +y.
    // Vertex 2 at (0, 3, 0) lies (0, 1, 0) from the child and so becomes (1, 0, 0) in its frame;
    // vertex 3 becomes (2, 0, 0).
    child->localRotation = HvQuaternion(0, 0, h, h); // a quarter turn about z
    root.AllocateSkins(1);
    root.AddSkinVertex(0, 0, 0, 0);
    root.AddSkinVertex(1, 0, 0, 0);
    child->AddSkinVertex(2, 0, 0, 0);
    child->AddSkinVertex(3, 0, 0, 0);
    // One call on the root also serves the child: it derives the child's world position, converts
    // the vertices of both bones and fits both volumes. Vertices must be added before it.
    root.BindMesh(&mesh, 0, 0);

    EXPECT_EQ(child->worldPosition, HvVector3(0, 2, 0));
    // (0, 3, 0) is 1 along world y from the child, which is its -x.
    EXPECT_NEAR(child->skins[0].localPositions[0].x, 1.0f, 1e-6f);
    EXPECT_NEAR(child->skins[0].localPositions[0].y, 0.0f, 1e-6f);
    EXPECT_NEAR(child->skins[0].localPositions[1].x, 2.0f, 1e-6f);
    EXPECT_EQ(root.skins[0].localPositions[1], HvVector3(-1, 2, 0));

    // Root with one child at (0, 2, 0): sphere centre (0, 1, 0), radius 1.
    EXPECT_EQ(root.volume->sphereCentre, HvVector3(0, 1, 0));
    EXPECT_NEAR(root.volume->sphereRadius, 1.0f, 1e-5f);
    // Capsule over the child, the skin and the origin: x from -1 to 1, y 0 to 2.
    EXPECT_EQ(root.volume->capsuleBottom, HvVector3(0, 0, 0));
    EXPECT_EQ(root.volume->capsuleTop, HvVector3(0, 2, 0));
    // The box is 2 wide in x, so half of it is 1, and the radius comes out as 0.85 of that. The
    // leaf below has the same half width and the same radius.
    EXPECT_NEAR(root.volume->capsuleRadius, 0.85f, 1e-5f);
    // Leaf: box of (1, 0, 0), (2, 0, 0) and the origin.
    EXPECT_NEAR(child->volume->sphereCentre.x, 1.0f, 1e-5f);
    EXPECT_NEAR(child->volume->sphereRadius, 1.0f, 1e-5f);
    EXPECT_NEAR(child->volume->capsuleRadius, 0.85f, 1e-5f);
}

TEST(HvBone, GeometryCacheSkinRecordsWithSkinsOnlyOnLeaves)
{
    HvBone root;
    HvBone* a = new HvBone(&root);
    HvBone* b = new HvBone(&root);
    root.firstChild = a;
    a->nextSibling = b;
    root.AllocateSkins(1);
    a->AddSkinVertex(5, 0, 0, 0);
    b->AddSkinVertex(6, 0, 0, 0);
    b->AddSkinVertex(7, 0, 0, 0);
    HvGeometryNode mesh;
    mesh.positions.SetSize(8);
    mesh.positions[5] = HvVector3(1, 0, 0);
    mesh.positions[6] = HvVector3(0, 2, 0);
    mesh.positions[7] = HvVector3(0, 0, 3);
    root.BindMesh(&mesh, 0, 0);

    // Unlike the skeleton file, a bone's record comes before those of its child and sibling, and
    // no flags describe the tree. A record is a count, then all vertex indices, then all
    // positions; a count of 0 has nothing behind it.
    core::ByteWriter w;
    w.F32(2.0f); // version
    w.U32(0);    // root
    w.U32(1);    // A, then its sibling B
    w.U32(5);
    scenetest::Floats(w, {1, 0, 0});
    w.U32(2);
    w.U32(6);
    w.U32(7);
    scenetest::Floats(w, {0, 2, 0, 0, 0, 3});
    std::ostringstream out;
    HvBone::WriteCharacterGeometryFile(out, root, 0);
    EXPECT_EQ(out.str(), scenetest::Text(w));

    // Since the file carries no tree shape, the reader needs a tree of the same shape with its
    // skins already allocated.
    HvBone copyRoot;
    HvBone* ca = new HvBone(&copyRoot);
    HvBone* cb = new HvBone(&copyRoot);
    copyRoot.firstChild = ca;
    ca->nextSibling = cb;
    copyRoot.AllocateSkins(1);
    std::istringstream in(out.str());
    ASSERT_TRUE(HvBone::ReadCharacterGeometryFile(in, copyRoot, 0));
    ASSERT_EQ(cb->skins[0].vertexIndices.Count(), 2);
    EXPECT_EQ(cb->skins[0].vertexIndices[1], 7u);
    EXPECT_EQ(cb->skins[0].localPositions[1], HvVector3(0, 0, 3));
    EXPECT_EQ(cb->skins[0].weighted, 0);

    std::string wrongVersion = out.str();
    wrongVersion[3] = 0x3f;
    std::istringstream v(wrongVersion);
    EXPECT_FALSE(HvBone::ReadCharacterGeometryFile(v, copyRoot, 0));

    // A count the bytes cannot hold is refused before allocating.
    core::ByteWriter forged;
    // One entry takes 4 bytes of index and 12 of position. 0x10000000 entries need 2^32 bytes,
    // which wraps to 0 in 32-bit arithmetic, so a size check of that width would let the count
    // through.
    forged.U32(0x10000000);
    std::istringstream f(scenetest::Text(forged));
    HvBone lone;
    lone.AllocateSkins(1);
    EXPECT_FALSE(lone.ReadSkin(f, 0));
}

} // namespace
