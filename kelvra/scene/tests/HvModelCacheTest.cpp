/*
 * Tests how the model cache names, shares, copies and destroys geometry nodes, with counters on
 * the two file loaders showing when a file is really read. A name is turned into a key, the key
 * picks a bucket, and a loader is called when no cached node has that key. Load and Release move a
 * node's refCount, while sharedInstance tells whether the node has been handed out in a way that
 * leaves its placement to the group drawing it. The cache also owns nodes that sit in no bucket,
 * so CreatedCount and BucketEntries can differ.
 */
#include "scene/geometry/HvModelCache.h"

#include <gtest/gtest.h>

#include "NodeTestSupport.h"
#include "scene/geometry/HvGeometryNode.h"
#include "scene/geometry/HvMorphGeometryNode.h"
#include "scene/nodes/HvNode.h"

using nodetest::PublishedCache;

TEST(HvModelCache, KeysAreLowerCasedFileNamesHashedOnTheirLastTwelveSignedCharacters)
{
    struct Row {
        const char* name;
        const char* key;
        int32_t bucket;
    };
    // The bucket is the sum of the characters mod 223: "abc" is 97 + 98 + 99 = 294, which leaves
    // 71. Both oaktree names end in the same twelve characters, "aktree01.qob", whose sum 1101
    // leaves 209, so they share a bucket under different keys. A name ending in a backslash has an
    // empty key.
    const Row rows[] = {
        {"abc", "abc", 71},
        {"tree.qob", "tree.qob", 131},
        {"Models\\Tree.QOB", "tree.qob", 131},
        {"aaaa_oaktree01.qob", "aaaa_oaktree01.qob", 209},
        {"bbbb_oaktree01.qob", "bbbb_oaktree01.qob", 209},
        {"a\\b\\", "", 0},
        // 0xE9 counts as -23: (-23 mod 223) is 200, not 233 mod 223 = 10.
        {"\xE9", "\xE9", 200},
    };
    for (const Row& r : rows) {
        const HvString key = HvModelCache::KeyOf(HvString(r.name));
        EXPECT_STREQ(key.CStr(), r.key) << r.name;
        EXPECT_EQ(HvModelCache::BucketOf(key), r.bucket) << r.name;
    }
}

TEST(HvModelCache, OneNodeSharedByEverySpellingOfAName)
{
    PublishedCache c;
    HvGeometryNode* a = c.cache.Load(HvString("Models\\Tree.QOB"), 1);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->refCount, 1);
    // A first Load leaves the node unshared; the second one below marks it shared as well as
    // counting it.
    EXPECT_EQ(a->sharedInstance, 0);
    EXPECT_STREQ(a->name.CStr(), "tree.qob");
    HvGeometryNode* b = c.cache.Load(HvString("tree.qob"), 1);
    EXPECT_EQ(b, a);
    EXPECT_EQ(a->refCount, 2);
    EXPECT_EQ(a->sharedInstance, 1);
    EXPECT_EQ(c.qobCalls, 1);
    EXPECT_EQ(c.cache.CreatedCount(), 1);
    EXPECT_EQ(c.cache.BucketEntries(131), 1);
}

TEST(HvModelCache, OnlyTheTwoSpellingsOfEachExtensionChooseALoader)
{
    struct Row {
        const char* name;
        bool loaded;
        int qob, rob;
    };
    // The extension is matched on the name as given. Matching the lower-cased key would let
    // "tree.Qob" load too.
    const Row rows[] = {
        {"tree.qob", true, 1, 0}, {"tree.QOB", true, 1, 0}, {"tree.Qob", false, 0, 0},
        {"rock.rob", true, 0, 1}, {"rock.ROB", true, 0, 1}, {"rock.Rob", false, 0, 0},
        {"tree.txt", false, 0, 0}, {"tree", false, 0, 0},   {"tree.qob.bak", false, 0, 0},
    };
    for (const Row& r : rows) {
        PublishedCache c; // nothing cached, so every name goes to LoadFile
        HvGeometryNode* n = c.cache.Load(HvString(r.name), 1);
        EXPECT_EQ(n != nullptr, r.loaded) << r.name;
        EXPECT_EQ(c.qobCalls, r.qob) << r.name;
        EXPECT_EQ(c.robCalls, r.rob) << r.name;
    }
}

TEST(HvModelCache, ACachedModelIsFoundByItsKeyWhateverTheExtensionsCase)
{
    PublishedCache c;
    HvGeometryNode* n = c.cache.Load(HvString("tree.qob"), 1);
    // The lookup comes before the extension check, so a spelling that could not load a file still
    // finds the cached node.
    EXPECT_EQ(c.cache.Load(HvString("TREE.Qob"), 1), n);
    EXPECT_EQ(c.qobCalls, 1);
}

TEST(HvModelCache, AFailedLoadLeavesNothingAndIsTriedAgain)
{
    PublishedCache c;
    EXPECT_EQ(c.cache.Load(HvString("missing.qob"), 1), nullptr);
    EXPECT_EQ(c.cache.LoadPrivate(HvString("missing.qob"), 0), nullptr);
    // Two calls show that the failure was not remembered: each load tried the file again.
    EXPECT_EQ(c.qobCalls, 2);
    EXPECT_EQ(c.cache.CreatedCount(), 0);
    EXPECT_EQ(c.cache.Find(HvString("missing.qob")), nullptr);
}

TEST(HvModelCache, PrivateLoadsHandOutTheCachedNodeThenCopies)
{
    PublishedCache c;
    HvGeometryNode* first = c.cache.LoadPrivate(HvString("Tree.qob"), 0);
    ASSERT_NE(first, nullptr);
    // Unlike a first Load, a first LoadPrivate marks the node shared at once. That mark makes the
    // next LoadPrivate hand out a copy; a cached node still unmarked is handed out itself.
    EXPECT_EQ(first->sharedInstance, 1);
    EXPECT_EQ(first->refCount, 1);
    HvGeometryNode* copy = c.cache.LoadPrivate(HvString("tree.qob"), 0);
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, first);
    EXPECT_STREQ(copy->name.CStr(), "tree.qob");
    EXPECT_EQ(copy->refCount, 1);
    EXPECT_EQ(copy->positions.Count(), 3);
    ASSERT_EQ(copy->parts.Count(), 1);
    // The copied part must point at the copy's own positions. Left on the first node's array, it
    // would follow changes there and dangle once that node was destroyed.
    EXPECT_EQ(copy->parts[0]->BoundPositions(), &copy->positions);
    EXPECT_EQ(c.qobCalls, 1);
    EXPECT_EQ(c.cache.CreatedCount(), 2);
    EXPECT_EQ(c.cache.BucketEntries(131), 1); // the copy is in no bucket

    // Both nodes carry the same name, so Release has to go by the node and not by its key.
    c.cache.Release(copy); // destroys only the copy
    EXPECT_EQ(c.cache.CreatedCount(), 1);
    EXPECT_EQ(c.cache.Find(HvString("tree.qob")), first);
}

TEST(HvModelCache, ReleaseCountsDownAndTheLastOneDestroys)
{
    PublishedCache c;
    HvGeometryNode* n = nullptr;
    for (int i = 0; i < 3; ++i) n = c.cache.Load(HvString("tree.qob"), 1);
    ASSERT_EQ(n->refCount, 3);
    c.cache.Release(n);
    EXPECT_EQ(n->refCount, 2);
    c.cache.Release(n);
    // This third Release destroys the node, so n must not be read after it.
    c.cache.Release(n);
    EXPECT_EQ(c.cache.CreatedCount(), 0);
    EXPECT_EQ(c.cache.BucketEntries(131), 0);
    c.cache.Release(nullptr);
    EXPECT_NE(c.cache.Load(HvString("tree.qob"), 1), nullptr);
    EXPECT_EQ(c.qobCalls, 2); // read again
}

// A model handed out alone and hung under a group (a rifle in a soldier's
// hand) becomes shared when it is handed out again: from then on the group
// that draws it places it, once. The parent the first group gave it would lay
// that group's transform over the placement a second time.
TEST(HvModelCache, AModelThatBecomesSharedIsPlacedByItsGroupOnce)
{
    enum class Again { Load, LoadPrivate, GroupLoadModel };
    for (Again again : {Again::Load, Again::LoadPrivate, Again::GroupLoadModel}) {
        SCOPED_TRACE(int(again));
        PublishedCache c;
        HvNode hand, other;
        hand.SetLocalPosition(HvVector3(1.0f, 2.0f, 3.0f));
        // A quarter turn about z takes the x axis to +y, so forward.y is 1 when the transform is
        // applied once. Applied twice, forward would be (-1, 0, 0) and the position (-1, 3, 6)
        // instead of (1, 2, 3).
        HvQuaternion quarter;
        quarter.FromAxisAngle(HvVector3(0.0f, 0.0f, 1.0f), 1.5707963f);
        hand.SetLocalRotationFromQuaternion(quarter);
        HvGeometryNode* rifle = c.cache.Load(HvString("tree.qob"), 1);
        ASSERT_NE(rifle, nullptr);
        hand.AddChild(rifle);
        ASSERT_EQ(rifle->parent, &hand) << "alone, it hangs as a plain child";

        HvGeometryNode* second = nullptr;
        if (again == Again::Load) second = c.cache.Load(HvString("tree.qob"), 1);
        if (again == Again::LoadPrivate) second = c.cache.LoadPrivate(HvString("tree.qob"), 0);
        if (again == Again::GroupLoadModel) {
            // LoadModel gets no cache as an argument and reports just success, so the shared mark
            // on the rifle is what shows that it used the same cached node.
            ASSERT_TRUE(other.LoadModel(HvString("tree.qob"), false));
            second = rifle;
        }
        EXPECT_EQ(second, rifle);
        EXPECT_EQ(rifle->sharedInstance, 1);
        EXPECT_EQ(rifle->parent, nullptr);

        // The hand's world transform has to be up to date first, since PlaceSharedInstance lays
        // the rifle out from it.
        hand.UpdateTransform();
        hand.PlaceSharedInstance(*rifle);
        EXPECT_NEAR(rifle->worldPosition.x, 1.0f, 1e-5f);
        EXPECT_NEAR(rifle->worldPosition.y, 2.0f, 1e-5f);
        EXPECT_NEAR(rifle->worldPosition.z, 3.0f, 1e-5f);
        HvVector3 forward;
        HvMatrix3::Transform(forward, rifle->worldRotation, HvVector3(1.0f, 0.0f, 0.0f));
        EXPECT_NEAR(forward.y, 1.0f, 1e-5f) << "turned a quarter once, not twice";
        hand.RemoveChild(rifle);
        other.RemoveChild(rifle);
    }
}

TEST(HvModelCache, FindChangesNothing)
{
    PublishedCache c;
    HvGeometryNode* n = c.cache.Load(HvString("tree.qob"), 1);
    EXPECT_EQ(c.cache.Find(HvString("Data\\TREE.QOB")), n);
    EXPECT_EQ(n->refCount, 1);
    EXPECT_EQ(n->sharedInstance, 0);
    EXPECT_EQ(c.cache.Find(HvString("bush.qob")), nullptr);
}

TEST(HvModelCache, BlankNodesRegisteredNodesAndReleaseAll)
{
    PublishedCache c;
    HvGeometryNode* blank = c.cache.CreateGeometryNode();
    EXPECT_STREQ(blank->name.CStr(), "no name");
    EXPECT_EQ(blank->refCount, 1);
    EXPECT_EQ(c.cache.Find(HvString("no name")), nullptr);
    // The name must be set before Register, which takes the key from it: "Made.QOB" is then found
    // as "made.qob". Registering adds no reference.
    blank->name = "Made.QOB";
    c.cache.Register(blank);
    EXPECT_EQ(c.cache.Find(HvString("made.qob")), blank);
    EXPECT_EQ(blank->refCount, 1);
    c.cache.Load(HvString("tree.qob"), 1);
    c.cache.Load(HvString("tree.qob"), 1);
    EXPECT_EQ(c.cache.CreatedCount(), 2);
    // The tree still has two references here, and both its node and the blank one go, so no
    // pointer to either may be used afterwards.
    c.cache.ReleaseAll(); // whatever the counts
    EXPECT_EQ(c.cache.CreatedCount(), 0);
    EXPECT_EQ(c.cache.Find(HvString("tree.qob")), nullptr);
    EXPECT_EQ(c.cache.Find(HvString("made.qob")), nullptr);
}

TEST(HvModelCache, BlankAnimatedNodesAreMorphNodesTheCacheOwns)
{
    PublishedCache c;
    HvMorphGeometryNode* blank = c.cache.CreateAnimatedGeometryNode();
    ASSERT_NE(blank, nullptr);
    EXPECT_EQ(blank->typeId, HvMorphGeometryNode::kTypeId);
    EXPECT_TRUE(blank->IsGeometry());
    EXPECT_STREQ(blank->name.CStr(), "no name");
    EXPECT_EQ(blank->refCount, 1);
    EXPECT_EQ(c.cache.CreatedCount(), 1);
    EXPECT_EQ(c.cache.Find(HvString("no name")), nullptr);
    ++blank->refCount;
    c.cache.Release(blank); // one of two users
    EXPECT_EQ(c.cache.CreatedCount(), 1);
    c.cache.Release(blank); // the last: destroyed through the geometry pointer
    EXPECT_EQ(c.cache.CreatedCount(), 0);
}
