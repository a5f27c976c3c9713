/*
 * Exercises the records that describe playing motions, the linked lists that hold them and the
 * limb anchors, and the pools the records come from. Append takes a record from a pool shared by
 * all lists of that type, and removing or clearing gives it back for reuse. In a stream a motion
 * is stored by name, so reading needs a motion table to turn the name back into a pointer. The
 * stream tests compare with bytes built by hand.
 */
#include "scene/animation/HvMotionPlayInfo.h"

#include <gtest/gtest.h>

#include <sstream>
#include <vector>

#include "SceneTestSupport.h"

namespace {

// The table only points at walk, which is a member here, so nothing may delete the motion through
// the table.
struct Motions {
    Motions() : table(HvString(""), nullptr, 16), walk(0, 2, 0)
    {
        walk.SetFrameCount(10, 1);
        walk.SetName("walk");
        table.Add(HvString("walk"), &walk);
    }
    HvMotionTable table;
    HvMotion walk;
};

TEST(HvMotionPlayInfo, ResetKeepsTheFadeLength)
{
    HvMotionPlayList list;
    HvMotionPlayInfo* r = list.Append();
    r->looping = r->active = r->extraFlag = 1;
    r->frame = r->weight = 3;
    r->fadeLength = 12;
    r->Reset();
    EXPECT_EQ(r->active, 0);
    EXPECT_EQ(r->extraFlag, 0);
    EXPECT_EQ(r->frame, 0.0f);
    EXPECT_EQ(r->fadeLength, 12.0f);
}

TEST(HvMotionPlayInfo, ListLinksAndRecycling)
{
    HvMotionPlayList list;
    HvMotionPlayInfo* a = list.Append();
    EXPECT_EQ(list.head, a);
    EXPECT_EQ(list.tail, a);
    list.RemoveFirst();
    EXPECT_EQ(list.head, nullptr);
    EXPECT_EQ(list.tail, nullptr);
    EXPECT_EQ(list.count, 0u);
    // Besides showing reuse, this puts a back as the first record for the link checks below.
    EXPECT_EQ(list.Append(), a); // the record just given back comes out first

    HvMotionPlayInfo* b = list.Append();
    HvMotionPlayInfo* c = list.Append();
    EXPECT_EQ(a->next, b);
    EXPECT_EQ(c->prev, b);
    list.RemoveFirst();
    EXPECT_EQ(list.head, b);
    EXPECT_EQ(b->prev, nullptr);
    EXPECT_EQ(list.count, 2u);
    list.Clear();
    EXPECT_EQ(list.count, 0u);
    EXPECT_EQ(list.tail, nullptr);
}

TEST(HvMotionPlayInfo, FindLastActiveNeedsAnActiveOldestRecord)
{
    HvMotionPlayList list;
    EXPECT_EQ(list.FindLastActive(), nullptr);
    HvMotionPlayInfo* a = list.Append();
    HvMotionPlayInfo* b = list.Append();
    list.Append();
    b->active = 1;
    // The oldest record, a, is inactive, and that alone makes the result null although b is
    // active. NewestActive has no such condition.
    EXPECT_EQ(list.FindLastActive(), nullptr);
    EXPECT_EQ(list.NewestActive(), b);
    a->active = 1;
    // Now that a is active too, the answer is b; the third record is still inactive.
    EXPECT_EQ(list.FindLastActive(), b);
}

TEST(HvMotionPlayInfo, RecordStreamFormFieldByField)
{
    Motions m;
    core::ByteWriter w;
    scenetest::String(w, "walk");
    w.U8(1); // looping
    w.U8(0); // startAtOnce
    w.U8(1); // blendOption
    w.U8(1); // active
    scenetest::Floats(w, {2, 5.5f});
    w.U8(1); // extraFlag
    scenetest::Floats(w, {4, 6, 8, 0.5f});
    // The next sample comes before the current one. Each has a flag byte, and the frame index
    // follows only when the flag is 1.
    w.U8(1); // next sample at frame 6
    w.U32(6);
    w.U8(0); // no sample
    w.F32(0.25f);

    std::istringstream in(scenetest::Text(w));
    HvMotionPlayInfo r;
    ASSERT_TRUE(r.Read(in, &m.table));
    EXPECT_EQ(r.motion, &m.walk);
    EXPECT_EQ(r.looping, 1);
    EXPECT_EQ(r.blendOption, 1);
    EXPECT_EQ(r.frame, 5.5f);
    EXPECT_EQ(r.extraFlag, 1);
    EXPECT_EQ(r.blendClock, 6.0f);
    EXPECT_EQ(r.fadeLength, 8.0f);
    EXPECT_EQ(r.weight, 0.5f);
    EXPECT_EQ(r.sample, nullptr);
    // The stream holds just the index 6, which is looked up in the motion found by name. The
    // motion has 10 frames, so the index is in range.
    EXPECT_EQ(r.nextSample, m.walk.GetSample(6));
    EXPECT_EQ(r.fraction, 0.25f);
    std::ostringstream out;
    r.Write(out);
    EXPECT_EQ(out.str(), scenetest::Text(w));
}

// The motion's name is written as the motion holds it, spare buffer and all,
// as every engine string is: not as a copy holding only the text.
TEST(HvMotionPlayInfo, WritesTheMotionsNameAsItIsHeld)
{
    Motions m;
    // Seven letters and the end mark fill 8 bytes.
    m.walk.SetName("walking"); // an 8-byte buffer ...
    m.walk.SetName("walk");    // ... kept for the shorter name
    ASSERT_EQ(m.walk.GetName().Capacity(), 8u);
    HvMotionPlayList list;
    list.Append()->motion = &m.walk;
    std::ostringstream out;
    list.Write(out);
    const std::string bytes = out.str();
    ASSERT_GE(bytes.size(), 8u);
    // The first 4 bytes are the record count, so the name starts at byte 4: its capacity as a
    // little-endian word, then the whole buffer with its zero padding.
    EXPECT_EQ(bytes.substr(4, 4), std::string("\x08\x00\x00\x00", 4));
    EXPECT_EQ(bytes.substr(8, 8), std::string("walk\0\0\0\0", 8));

    // Without a motion the null name: one word 0.
    HvMotionPlayInfo none;
    std::ostringstream empty;
    none.Write(empty);
    EXPECT_EQ(empty.str().substr(0, 4), std::string(4, '\0'));
}

TEST(HvMotionPlayInfo, ListReadAppendsAndDropsRecordsOfUnknownMotions)
{
    Motions m;
    // This motion is never added to the table, so its name cannot be resolved when the list is
    // read.
    HvMotion lost(0, 1, 0);
    lost.SetFrameCount(4, 1);
    lost.SetName("lost");

    HvMotionPlayList saved;
    saved.Append()->motion = &m.walk;
    saved.Append()->motion = &lost;
    HvMotionPlayInfo* third = saved.Append();
    third->motion = &m.walk;
    third->frame = 3;
    std::ostringstream out;
    saved.Write(out);

    HvMotionPlayList list;
    HvMotionPlayInfo* existing = list.Append();
    std::istringstream in(out.str());
    ASSERT_TRUE(list.Read(in, &m.table));
    // One record was there before, and of the three in the stream the one for lost is dropped: 1 +
    // 3 - 1 = 3.
    EXPECT_EQ(list.count, 3u);
    EXPECT_EQ(list.head, existing);
    // The frame of the third record shows that the dropped one was still read to its end;
    // otherwise what follows would be out of step.
    EXPECT_EQ(list.tail->frame, 3.0f);
    EXPECT_EQ(list.tail->prev->motion, &m.walk);

    // A forged count is refused before any record is taken.
    core::ByteWriter w;
    w.U32(100000);
    std::istringstream forged(scenetest::Text(w));
    HvMotionPlayList other;
    EXPECT_FALSE(other.Read(forged, &m.table));
    EXPECT_EQ(other.count, 0u);
}

TEST(HvMotionPlayInfo, AnchorListStreamForm)
{
    core::ByteWriter w;
    w.U32(1);
    w.U8(1);
    // The point takes the first three floats, and the last one is the duration.
    scenetest::Floats(w, {1, 2, 3, 0.5f, 4});
    std::istringstream in(scenetest::Text(w));
    HvLimbAnchorList list;
    ASSERT_TRUE(list.Read(in));
    ASSERT_EQ(list.count, 1u);
    EXPECT_EQ(list.head->point, HvVector3(1, 2, 3));
    EXPECT_EQ(list.head->duration, 4.0f);
    std::ostringstream out;
    list.Write(out);
    EXPECT_EQ(out.str(), scenetest::Text(w));
}

// Takes every free record of the pool, then checks what the next Append adds.
template <class List, class T>
void ExpectGrowthOnEmpty(int32_t addedBlocks)
{
    HvMemoryPool<T>& pool = T::Pool();
    std::vector<std::unique_ptr<List>> lists;
    lists.push_back(std::make_unique<List>());
    while (pool.FreeCount() > 0) lists.back()->Append();
    // The pool is empty at this point, so the next Append is forced to grow it.
    const int32_t before = pool.BlockCount();
    lists.back()->Append();
    EXPECT_EQ(pool.BlockCount(), before + addedBlocks);
    // Given back and taken again: no further growth.
    lists.back()->Clear();
    while (pool.FreeCount() > 0) lists.back()->Append();
    EXPECT_EQ(pool.BlockCount(), before + addedBlocks);
}

TEST(HvMotionPlayInfo, PoolsGrowByWholeBlocksOnlyWhenEmpty)
{
    EXPECT_STREQ(HvMotionPlayInfo::Pool().Name().CStr(), "Motion Play Info Data");
    EXPECT_EQ(HvMotionPlayInfo::Pool().ElementsPerBlock(), 150);
    // A lower bound only, because the pool is shared and other tests in the same run may already
    // have made it grow.
    EXPECT_GE(HvMotionPlayInfo::Pool().BlockCount(), 2);
    EXPECT_STREQ(HvLimbAnchor::Pool().Name().CStr(), "Limb Anchor Data");
    EXPECT_EQ(HvLimbAnchor::Pool().ElementsPerBlock(), 16);
    EXPECT_GE(HvLimbAnchor::Pool().BlockCount(), 8);
    ExpectGrowthOnEmpty<HvMotionPlayList, HvMotionPlayInfo>(1);
    // Anchor blocks are small, so the pool adds eight at a time: 8 * 16 = 128 records, against 150
    // from one block of play records.
    ExpectGrowthOnEmpty<HvLimbAnchorList, HvLimbAnchor>(8);
}

} // namespace
