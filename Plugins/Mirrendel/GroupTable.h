// The room window's table of every group it has heard of, keyed by group id.
// It owns the records; pointers it hands out stay owned by it. Every call
// holds the table's lock for its whole run.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "Mirrendel/GroupEntry.h"
#include "mfc/CObject.h"

namespace mirrendel {

class CGroupTable : public CObject {
public:
    enum class AddResult {
        Added,
        Duplicate, // the stored record stays
        BadId,     // no record given (any signed id is a group's)
        Loop,      // its parent chain leads back to it, or runs deeper than kMaxDepth
    };
    // A record with its ancestors is at most this many deep; no walk goes further.
    static constexpr int kMaxDepth = 64;

    CGroupTable() = default;
    CGroupTable(const CGroupTable&) = delete;
    CGroupTable& operator=(const CGroupTable&) = delete;
    ~CGroupTable() override = default;

    // Takes the record over only when the result is Added; otherwise the
    // caller still holds it.
    AddResult Add(std::unique_ptr<CGroupEntry>&& record);
    void Remove(int32_t groupId);
    CGroupEntry* Lookup(int32_t groupId) const;
    std::unique_ptr<CGroupEntry> LookupCopy(int32_t groupId) const;
    void RemoveAll();
    size_t Size() const;

    void SetJoined(int32_t groupId);
    void ClearJoined(int32_t groupId);
    bool IsJoined(int32_t groupId) const;

    // Append in ascending id order and answer the list's size.
    size_t GetRoots(std::vector<CGroupEntry*>& list) const;
    size_t GetChildren(int32_t parentId, std::vector<CGroupEntry*>& list) const;
    size_t GetAll(std::vector<CGroupEntry*>& list) const;

    int32_t GetPlayerCount(int32_t groupId) const; // -1 for an absent id
    void SetPlayerCount(int32_t groupId, int32_t count);
    uint32_t GetGroupType(int32_t groupId) const; // 0 for an absent id

    // The group and the ancestors that are in the table, top first: the walk
    // ends at a parent of 0, an absent parent, a repeat or kMaxDepth.
    std::vector<int32_t> GetPath(int32_t groupId) const;

    // Removes, depth first and children in id order, every joined descendant
    // (clearing its flag), then the group itself; descendants not joined stay.
    void RemoveJoinedSubtree(int32_t groupId);

private:
    mutable std::mutex m_lock;
    std::map<int32_t, std::unique_ptr<CGroupEntry>> m_groups;
};

} // namespace mirrendel
