#include "Mirrendel/GroupTable.h"

#include <set>

namespace mirrendel {

CGroupTable::AddResult CGroupTable::Add(std::unique_ptr<CGroupEntry>&& record)
{
    // Any signed id is stored, in signed order; only a parent id of 0 means
    // "top level", so the parent chains below end there or at an absent id.
    if (!record) return AddResult::BadId;
    const int32_t id = record->GetGroupId();
    std::lock_guard<std::mutex> hold(m_lock);
    if (m_groups.count(id)) return AddResult::Duplicate;
    // Parents never change after a record goes in, so refusing here the one
    // record that would close a loop keeps every chain in the table finite.
    // A parent not heard of yet counts too: it may arrive later above the chain.
    int32_t parent = record->GetParentId();
    for (int ancestors = 1; parent != 0; ++ancestors) {
        if (parent == id || ancestors >= kMaxDepth) return AddResult::Loop;
        auto it = m_groups.find(parent);
        if (it == m_groups.end()) break;
        parent = it->second->GetParentId();
    }
    m_groups.emplace(id, std::move(record));
    return AddResult::Added;
}

void CGroupTable::Remove(int32_t groupId)
{
    std::lock_guard<std::mutex> hold(m_lock);
    m_groups.erase(groupId);
}

CGroupEntry* CGroupTable::Lookup(int32_t groupId) const
{
    std::lock_guard<std::mutex> hold(m_lock);
    auto it = m_groups.find(groupId);
    return it == m_groups.end() ? nullptr : it->second.get();
}

std::unique_ptr<CGroupEntry> CGroupTable::LookupCopy(int32_t groupId) const
{
    std::lock_guard<std::mutex> hold(m_lock);
    auto it = m_groups.find(groupId);
    return it == m_groups.end() ? nullptr : it->second->Clone();
}

void CGroupTable::RemoveAll()
{
    std::lock_guard<std::mutex> hold(m_lock);
    m_groups.clear();
}

size_t CGroupTable::Size() const
{
    std::lock_guard<std::mutex> hold(m_lock);
    return m_groups.size();
}

void CGroupTable::SetJoined(int32_t groupId)
{
    std::lock_guard<std::mutex> hold(m_lock);
    auto it = m_groups.find(groupId);
    if (it != m_groups.end()) it->second->SetJoined(true);
}

void CGroupTable::ClearJoined(int32_t groupId)
{
    std::lock_guard<std::mutex> hold(m_lock);
    auto it = m_groups.find(groupId);
    if (it != m_groups.end()) it->second->SetJoined(false);
}

bool CGroupTable::IsJoined(int32_t groupId) const
{
    std::lock_guard<std::mutex> hold(m_lock);
    auto it = m_groups.find(groupId);
    return it != m_groups.end() && it->second->IsJoined();
}

size_t CGroupTable::GetRoots(std::vector<CGroupEntry*>& list) const
{
    return GetChildren(0, list);
}

size_t CGroupTable::GetChildren(int32_t parentId, std::vector<CGroupEntry*>& list) const
{
    std::lock_guard<std::mutex> hold(m_lock);
    for (const auto& [id, rec] : m_groups)
        if (rec->GetParentId() == parentId) list.push_back(rec.get());
    return list.size();
}

size_t CGroupTable::GetAll(std::vector<CGroupEntry*>& list) const
{
    std::lock_guard<std::mutex> hold(m_lock);
    for (const auto& [id, rec] : m_groups) list.push_back(rec.get());
    return list.size();
}

int32_t CGroupTable::GetPlayerCount(int32_t groupId) const
{
    std::lock_guard<std::mutex> hold(m_lock);
    auto it = m_groups.find(groupId);
    return it == m_groups.end() ? -1 : it->second->GetPlayers();
}

void CGroupTable::SetPlayerCount(int32_t groupId, int32_t count)
{
    std::lock_guard<std::mutex> hold(m_lock);
    auto it = m_groups.find(groupId);
    if (it != m_groups.end()) it->second->SetPlayers(count);
}

uint32_t CGroupTable::GetGroupType(int32_t groupId) const
{
    std::lock_guard<std::mutex> hold(m_lock);
    auto it = m_groups.find(groupId);
    return it == m_groups.end() ? 0 : it->second->GetGroupType();
}

std::vector<int32_t> CGroupTable::GetPath(int32_t groupId) const
{
    std::lock_guard<std::mutex> hold(m_lock);
    std::vector<int32_t> path;
    std::set<int32_t> seen;
    for (int32_t id = groupId; id != 0 && static_cast<int>(path.size()) < kMaxDepth && seen.insert(id).second;) {
        auto it = m_groups.find(id);
        if (it == m_groups.end()) break;
        path.insert(path.begin(), id);
        id = it->second->GetParentId();
    }
    return path;
}

void CGroupTable::RemoveJoinedSubtree(int32_t groupId)
{
    std::lock_guard<std::mutex> hold(m_lock);
    std::multimap<int32_t, int32_t> children; // parent -> child, children in id order
    for (const auto& [id, rec] : m_groups) children.emplace(rec->GetParentId(), id);

    // Explicit stack: an entry is appended once all its children are done. The
    // seen set and the depth cap hold even were a loop to slip in.
    std::vector<int32_t> collected;
    std::set<int32_t> seen{groupId};
    struct Frame {
        int32_t id;
        std::multimap<int32_t, int32_t>::const_iterator next, end;
    };
    std::vector<Frame> stack;
    auto push = [&](int32_t id) {
        auto [b, e] = children.equal_range(id);
        stack.push_back({id, b, e});
    };
    push(groupId);
    while (!stack.empty()) {
        Frame& top = stack.back();
        if (top.next != top.end && static_cast<int>(stack.size()) <= kMaxDepth) {
            const int32_t child = (top.next++)->second;
            if (seen.insert(child).second) push(child);
            continue;
        }
        const int32_t done = top.id;
        stack.pop_back();
        if (!stack.empty() && m_groups.at(done)->IsJoined()) collected.push_back(done);
    }
    for (int32_t id : collected) m_groups.erase(id);
    auto self = m_groups.find(groupId);
    if (self != m_groups.end()) m_groups.erase(self);
}

} // namespace mirrendel
