/*
 * Checks two record classes through their public calls: one takes its texts and vector from game
 * messages, the other finds a player name from an index and a shared info object. Each message and
 * info created here is released by the test that made it.
 */
#include "net/HvNamedRecord.h"

#include <gtest/gtest.h>

#include "framework/HvGameMessage.h"
#include "framework/HvTypedValue.h"
#include "framework/HvPlayerInfo.h"

TEST(HvNamedRecord, MessagesSetTextsAndVector)
{
    HvNamedRecord r;
    EXPECT_EQ(r.GetId(), 65535);
    HvGameMessage* first = HvGameMessage::Create(134);
    first->AddParam(HvStr::Create("alpha"));
    r.HandleMessage(first);
    first->Release();
    HvGameMessage* vec = HvGameMessage::Create(136);
    HvFloat3* f = HvFloat3::Create();
    const float v[3] = {1, 2, 3};
    f->Set(v);
    vec->AddParam(f);
    r.HandleMessage(vec);
    vec->Release();
    // Message 137 carries a text just as 134 does, yet neither text changes: the id decides, not
    // the parameter type.
    HvGameMessage* other = HvGameMessage::Create(137);
    other->AddParam(HvStr::Create("ignored"));
    r.HandleMessage(other);
    other->Release();
    EXPECT_EQ(r.GetFirstText(), "alpha");
    EXPECT_EQ(r.GetSecondText(), "");
    EXPECT_EQ(r.GetVector()[2], 3.0f);
    HvNamedRecord copy;
    copy.SetId(4);
    copy.CopyFrom(r);
    EXPECT_EQ(copy.GetFirstText(), "alpha");
    // CopyFrom leaves the id alone: the copy keeps 4 although r still has 65535.
    EXPECT_EQ(copy.GetId(), 4);
    r.SetFlagB(2);
    EXPECT_TRUE(r.HasFlagB());
    r.Reset();
    EXPECT_TRUE(r.IsFlagBZero());
    EXPECT_EQ(r.GetFirstText(), "");
}

TEST(HvUserRecord, NamesAndInfoReference)
{
    HvUserRecord u;
    EXPECT_EQ(u.GetName(), "<ERROR>");
    auto* info = new HvPlayerInfo;
    info->username = "kilo";
    u.SetInfo(info);
    EXPECT_EQ(u.GetName(), "<ERROR>"); // index 255 even with an info
    u.userIndex = 3;
    EXPECT_TRUE(u.IsValid());
    EXPECT_EQ(u.GetName(), "kilo");
    auto* second = new HvPlayerInfo;
    second->username = "lima";
    u.SetInfo(second);
    EXPECT_EQ(u.GetInfo(), info); // same reference, new contents
    EXPECT_EQ(u.GetName(), "lima");
    second->Release();
    u.Reset();
    // Reset gave back the record's reference, so only the test's own is left.
    EXPECT_EQ(info->GetRefCount(), 1u);
    u.userIndex = 1;
    // A usable index without an info gives this text, while index 255 gives the error text.
    EXPECT_EQ(u.GetName(), " ??? ");
    info->Release();
}
