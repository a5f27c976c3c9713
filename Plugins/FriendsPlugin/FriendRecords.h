// The records that the friends window's tree items carry as item data: a
// group item names a group, a friend item holds the friend's entry (what the
// friends service last said about the friend and the queue of the friend's
// unopened events, saved under "<own user>%<friend>" so it outlives the
// program). Also the mood number -> text key mapping of the mood line.
#pragma once

#include <cstdint>

#include "Ossary/CMessageQueue.h"
#include "mfc/CString.h"

class CFriendTreeItem : public CObject {
public:
    enum Kind : uint32_t { None = 0, Friend = 1, Group = 2 };
    CFriendTreeItem() = default;
    CFriendTreeItem(uint32_t kind, uint32_t treeItem) : m_kind(kind), m_treeItem(treeItem) {}
    ~CFriendTreeItem() override = default;

    uint32_t GetKind() const { return m_kind; }
    uint32_t GetTreeItem() const { return m_treeItem; }
    // Stores a new handle and returns the previous one.
    uint32_t SetTreeItem(uint32_t treeItem)
    {
        const uint32_t old = m_treeItem;
        m_treeItem = treeItem;
        return old;
    }

private:
    uint32_t m_kind = None;
    uint32_t m_treeItem = 0;
};

class FriendEntry {
public:
    FriendEntry() = default;
    // Creates the pending-event queue "<ownUser>%<friendName>".
    FriendEntry(const CString& ownUser, const CString& friendName, const CString& group, uint32_t status,
                uint32_t mood, uint32_t options);
    // The queue is a copy of the source's (none when it has none).
    FriendEntry(const FriendEntry& other);
    FriendEntry& operator=(const FriendEntry& other);
    ~FriendEntry();

    const CString& GetOwnUser() const { return m_ownUser; }
    const CString& GetFriend() const { return m_friend; }
    const CString& GetGroup() const { return m_group; }
    uint32_t GetStatus() const { return m_status; }
    uint32_t GetMood() const { return m_mood; }
    uint32_t GetOptions() const { return m_options; }
    CMessageQueue* GetQueue() const { return m_queue; }
    void SetOwnUser(const CString& v) { m_ownUser = v; }
    void SetFriend(const CString& v) { m_friend = v; }
    void SetGroup(const CString& v) { m_group = v; }
    void SetStatus(uint32_t v) { m_status = v; }
    void SetMood(uint32_t v) { m_mood = v; }
    void SetOptions(uint32_t v) { m_options = v; }
    // Takes the queue (the old one is deleted).
    void SetQueue(CMessageQueue* queue);

    // "<ownUser>%<friend>"
    static CString QueueIdOf(const CString& ownUser, const CString& friendName);

private:
    CString m_ownUser, m_friend, m_group;
    uint32_t m_status = 0;
    uint32_t m_mood = 0;
    uint32_t m_options = 0;
    CMessageQueue* m_queue = nullptr;
};

class CGroupItem : public CFriendTreeItem {
public:
    CGroupItem(uint32_t treeItem, const CString& group) : CFriendTreeItem(Group, treeItem), m_group(group) {}
    const CString& GetGroupName() const { return m_group; }

private:
    CString m_group;
};

class CFriendItem : public CFriendTreeItem {
public:
    CFriendItem(uint32_t treeItem, const CString& ownUser, const CString& friendName, const CString& group,
                uint32_t status, uint32_t mood, uint32_t options);
    ~CFriendItem() override;
    CFriendItem(const CFriendItem&) = delete;
    CFriendItem& operator=(const CFriendItem&) = delete;
    FriendEntry* GetEntry() const { return m_entry; }

private:
    FriendEntry* m_entry;
};

// The text key of the entry's mood: 1 to 46 name a mood, anything else
// (a null item included) is "MenuUserMoodNone".
CString GetMoodKey(const CFriendItem* item);
// The same for a mood number.
const char* MoodKeyOf(uint32_t mood);
// The mood menu commands: 10000 + mood number (10000 for none).
constexpr uint32_t kMoodCommandBase = 10000;
