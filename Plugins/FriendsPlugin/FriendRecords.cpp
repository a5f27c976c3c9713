#include "FriendsPlugin/FriendRecords.h"

namespace {

constexpr const char* kMoodKeys[46] = {
    "MenuUserMoodAngry",      "MenuUserMoodBad",           "MenuUserMoodBlue",
    "MenuUserMoodBold",       "MenuUserMoodBossy",         "MenuUserMoodConfused",
    "MenuUserMoodCool",       "MenuUserMoodCrazy",         "MenuUserMoodCurious",
    "MenuUserMoodDepressed",  "MenuUserMoodDirty",         "MenuUserMoodDizzy",
    "MenuUserMoodEvil",       "MenuUserMoodExcited",       "MenuUserMoodFunky",
    "MenuUserMoodGood",       "MenuUserMoodGrumpy",        "MenuUserMoodHappy",
    "MenuUserMoodHeadache",   "MenuUserMoodHungry",        "MenuUserMoodHyperactive",
    "MenuUserMoodInLove",     "MenuUserMoodJoker",         "MenuUserMoodLonely",
    "MenuUserMoodLookingForFriends", "MenuUserMoodLookingForLove", "MenuUserMoodNervous",
    "MenuUserMoodNosey",      "MenuUserMoodParty",         "MenuUserMoodPerplex",
    "MenuUserMoodRelaxed",    "MenuUserMoodSad",           "MenuUserMoodScared",
    "MenuUserMoodSexy",       "MenuUserMoodSick",          "MenuUserMoodSmart",
    "MenuUserMoodSnob",       "MenuUserMoodSpacedOut",     "MenuUserMoodStressed",
    "MenuUserMoodStupid",     "MenuUserMoodThirsty",       "MenuUserMoodTired",
    "MenuUserMoodWantToChat", "MenuUserMoodWantToPlay",    "MenuUserMoodWeird",
    "MenuUserMoodObraOnly",
};

CMessageQueue* CopyOf(CMessageQueue* queue) { return queue ? queue->CreateCopy() : nullptr; }

} // namespace

CString FriendEntry::QueueIdOf(const CString& ownUser, const CString& friendName)
{
    CString id = ownUser;
    id += "%";
    id += friendName;
    return id;
}

FriendEntry::FriendEntry(const CString& ownUser, const CString& friendName, const CString& group, uint32_t status,
                         uint32_t mood, uint32_t options)
    : m_ownUser(ownUser), m_friend(friendName), m_group(group), m_status(status), m_mood(mood), m_options(options),
      m_queue(new CMessageQueue(QueueIdOf(ownUser, friendName)))
{
}

FriendEntry::FriendEntry(const FriendEntry& other)
    : m_ownUser(other.m_ownUser), m_friend(other.m_friend), m_group(other.m_group), m_status(other.m_status),
      m_mood(other.m_mood), m_options(other.m_options), m_queue(CopyOf(other.m_queue))
{
}

FriendEntry& FriendEntry::operator=(const FriendEntry& other)
{
    if (this == &other) return *this;
    CMessageQueue* copy = CopyOf(other.m_queue);
    delete m_queue;
    m_queue = copy;
    m_ownUser = other.m_ownUser;
    m_friend = other.m_friend;
    m_group = other.m_group;
    m_status = other.m_status;
    m_mood = other.m_mood;
    m_options = other.m_options;
    return *this;
}

FriendEntry::~FriendEntry() { delete m_queue; }

void FriendEntry::SetQueue(CMessageQueue* queue)
{
    if (queue == m_queue) return;
    delete m_queue;
    m_queue = queue;
}

CFriendItem::CFriendItem(uint32_t treeItem, const CString& ownUser, const CString& friendName, const CString& group,
                         uint32_t status, uint32_t mood, uint32_t options)
    : CFriendTreeItem(Friend, treeItem), m_entry(new FriendEntry(ownUser, friendName, group, status, mood, options))
{
}

CFriendItem::~CFriendItem() { delete m_entry; }

const char* MoodKeyOf(uint32_t mood)
{
    return mood >= 1 && mood <= 46 ? kMoodKeys[mood - 1] : "MenuUserMoodNone";
}

CString GetMoodKey(const CFriendItem* item)
{
    return CString(MoodKeyOf(item && item->GetEntry() ? item->GetEntry()->GetMood() : 0));
}
