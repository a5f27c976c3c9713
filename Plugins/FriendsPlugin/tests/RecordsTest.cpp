// Friend list records (entries, their queues, copies) and the mood and
// status text keys.
#include "FriendsPlugin/FriendRecords.h"
#include "FriendsPlugin/StatusKeys.h"
#include "FriendsTestSupport.h"
#include "Ossary/Messages.h"

namespace {

// Checks that friend entries own their message queues through copying, assignment and deletion,
// and that mood and status numbers map to the right text keys. This helper makes a heap message
// that is handed over to a queue, and PageText reads the next one back without taking it out, so
// queues can be compared by content. Each record test first opens a Config with the same name as
// the own user, because queues are saved under that profile. The key tests are plain tables
// without shared state.
CMessage* Page(const char* text) { return new CMessageTqNetInPager("bob", text, "1020227183005"); }

CString PageText(CMessageQueue* queue)
{
    CMessage* m = queue->PeekNextMessage();
    CString text = m ? static_cast<CMessageTqNetInPager*>(m)->GetMessage() : CString("<none>");
    delete m;
    return text;
}

TEST(FriendRecords, TheTreeItemBaseKeepsKindAndHandle)
{
    // A friend record keeps its queue, saved where the profile is: the test's own.
    friendstest::Config cfg("recs1");
    CFriendTreeItem plain;
    EXPECT_EQ(plain.GetKind(), 0u);
    EXPECT_EQ(plain.GetTreeItem(), 0u);
    // SetTreeItem returns the handle it replaces: 0 at first, then 17 when 23 is set.
    EXPECT_EQ(plain.SetTreeItem(17), 0u);
    EXPECT_EQ(plain.SetTreeItem(23), 17u);
    EXPECT_EQ(plain.GetTreeItem(), 23u);
    CGroupItem group(5, "Clan");
    EXPECT_EQ(group.GetKind(), 2u);
    EXPECT_EQ(group.GetTreeItem(), 5u);
    EXPECT_STREQ(group.GetGroupName().GetString(), "Clan");
    // Records are deleted through the base.
    CFriendTreeItem* item = new CFriendItem(9, "recs1", "bob", "Clan", 11, 3, 0x40);
    EXPECT_EQ(item->GetKind(), 1u);
    // The base needs a virtual destructor for this: without one, the behaviour is undefined and
    // the entry with its queue might never be released.
    delete item;
}

TEST(FriendRecords, AnEntrysQueueIsNamedOwnUserPercentFriend)
{
    friendstest::Config cfg("recs2");
    // After the handle come own user, friend, group, status, mood and options. The queue id joins
    // the two users with '%' and keeps the blank in "bob smith".
    CFriendItem item(1, "recs2", "bob smith", "Clan", 1, 18, 7);
    FriendEntry* entry = item.GetEntry();
    ASSERT_NE(entry, nullptr);
    ASSERT_NE(entry->GetQueue(), nullptr);
    EXPECT_STREQ(entry->GetQueue()->GetQueueId().GetString(), "recs2%bob smith");
    EXPECT_STREQ(entry->GetOwnUser().GetString(), "recs2");
    EXPECT_STREQ(entry->GetFriend().GetString(), "bob smith");
    EXPECT_STREQ(entry->GetGroup().GetString(), "Clan");
    EXPECT_EQ(entry->GetStatus(), 1u);
    EXPECT_EQ(entry->GetMood(), 18u);
    EXPECT_EQ(entry->GetOptions(), 7u);
    EXPECT_STREQ(GetMoodKey(&item).GetString(), "MenuUserMoodHappy");
    // A default entry has no queue at all, so code that calls GetQueue must be ready for null.
    FriendEntry empty;
    EXPECT_EQ(empty.GetQueue(), nullptr);
    EXPECT_TRUE(empty.GetFriend().IsEmpty());
    EXPECT_EQ(empty.GetStatus(), 0u);
}

TEST(FriendRecords, CopiesOwnTheirQueues)
{
    friendstest::Config cfg("recs3");
    // Made on the heap so that it can be deleted while its copies are still in use.
    auto* source = new FriendEntry("recs3", "bob", "Clan", 1, 2, 3);
    source->GetQueue()->AddMessage(Page("first"));

    // A copy of an entry without a queue has none.
    const FriendEntry none;
    FriendEntry noneCopy(none);
    EXPECT_EQ(noneCopy.GetQueue(), nullptr);

    // A copy of an entry with a queue has its own copy.
    FriendEntry copy(*source);
    ASSERT_NE(copy.GetQueue(), nullptr);
    EXPECT_NE(copy.GetQueue(), source->GetQueue());
    EXPECT_EQ(copy.GetQueue()->GetCount(), 1);
    EXPECT_STREQ(copy.GetQueue()->GetQueueId().GetString(), "recs3%bob");

    // Assigning an entry with a queue to one without gives the target a copy.
    FriendEntry target;
    target = *source;
    ASSERT_NE(target.GetQueue(), nullptr);
    EXPECT_NE(target.GetQueue(), source->GetQueue());
    EXPECT_STREQ(target.GetFriend().GetString(), "bob");
    EXPECT_EQ(target.GetMood(), 2u);

    // Deleting the source leaves the others' queues intact.
    source->GetQueue()->DropNextMessage();
    delete source;
    EXPECT_STREQ(PageText(copy.GetQueue()).GetString(), "first");
    EXPECT_STREQ(PageText(target.GetQueue()).GetString(), "first");

    // Assigning to itself changes nothing.
    CMessageQueue* before = copy.GetQueue();
    FriendEntry& alias = copy;
    // An assignment that released the target's queue before copying would destroy its own source
    // here. Both the pointer and the count must stay as they were.
    copy = alias;
    EXPECT_EQ(copy.GetQueue(), before);
    EXPECT_EQ(copy.GetQueue()->GetCount(), 1);

    // Assigning an entry without a queue drops the target's.
    target = none;
    EXPECT_EQ(target.GetQueue(), nullptr);
    EXPECT_TRUE(target.GetFriend().IsEmpty());
    copy.GetQueue()->DropNextMessage();
}

TEST(MoodKeys, NumbersOneToFortySixNameTheMoodsInOrder)
{
    // 0, 47 and the largest 32-bit value, which is what -1 becomes when unsigned, all fall back to
    // the "None" key. A null item does the same.
    const std::pair<uint32_t, const char*> cases[] = {
        {0, "MenuUserMoodNone"},        {1, "MenuUserMoodAngry"},      {2, "MenuUserMoodBad"},
        {18, "MenuUserMoodHappy"},      {22, "MenuUserMoodInLove"},    {25, "MenuUserMoodLookingForFriends"},
        {26, "MenuUserMoodLookingForLove"}, {38, "MenuUserMoodSpacedOut"}, {45, "MenuUserMoodWeird"},
        {46, "MenuUserMoodObraOnly"},   {47, "MenuUserMoodNone"},      {0xFFFFFFFFu, "MenuUserMoodNone"},
    };
    for (const auto& [mood, key] : cases) EXPECT_STREQ(MoodKeyOf(mood), key) << mood;
    EXPECT_STREQ(GetMoodKey(nullptr).GetString(), "MenuUserMoodNone");
}

TEST(StatusKeys, TheServicesStatesPlayingAndUnknown)
{
    // The numbers 8 and 14 name no state. Playing covers 1000000 to 1999999 with both ends
    // included, unlike IsOpenGameStatus, which refuses 1000000 itself. The codes tested from
    // 2000000 up are Unknown here, although some blocks there count as games elsewhere.
    const std::pair<uint32_t, const char*> cases[] = {
        {0, "MenuUserStatusUnknown"},          {1, "MenuUserStatusOnline"},
        {2, "MenuUserStatusBRB"},              {3, "MenuUserStatusAway"},
        {4, "MenuUserStatusSessionCanJoin"},   {5, "MenuUserStatusSessionCantJoin"},
        {6, "MenuUserStatusPage"},             {7, "MenuUserStatusChat"},
        {8, "MenuUserStatusUnknown"},          {9, "MenuUserStatusFile"},
        {10, "MenuUserStatusSystemPage"},      {11, "MenuUserStatusOffline"},
        {12, "MenuUserStatusInvisible"},       {13, "MenuUserStatusCoreOnline"},
        {14, "MenuUserStatusUnknown"},         {999999, "MenuUserStatusUnknown"},
        {1000000, "MenuUserStatusPlaying"},    {1000042, "MenuUserStatusPlaying"},
        {1999999, "MenuUserStatusPlaying"},    {2000000, "MenuUserStatusUnknown"},
        {5000000, "MenuUserStatusUnknown"},    {0x80000000u, "MenuUserStatusUnknown"},
        {static_cast<uint32_t>(-1), "MenuUserStatusUnknown"},
    };
    for (const auto& [status, key] : cases) EXPECT_STREQ(StatusMenuKey(status).GetString(), key) << status;
}

} // namespace
