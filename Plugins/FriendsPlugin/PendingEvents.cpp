#include "FriendsPlugin/PendingEvents.h"

#include <algorithm>

#include "FriendsPlugin/Presence.h"

namespace cordeline {

bool PendingEvents::Add(int32_t kind, const CString& name)
{
    std::lock_guard lk(lock_);
    if (list_.size() >= kMaxNotices) return false;
    if (kind != kEventSystemPage && CountOf(name) >= kPerSender) return false;
    if (kind == kEventOffline) list_.push_front({kind, name});
    else list_.push_back({kind, name});
    return true;
}

void PendingEvents::Remove(int32_t kind, const CString& name)
{
    std::lock_guard lk(lock_);
    if (list_.empty()) return;
    if (kind == kEventOffline) {
        list_.pop_front();
        return;
    }
    auto at = std::find_if(list_.begin(), list_.end(), [&](const PendingEvent& e) {
        return e.name == name && (e.kind == kind || kind == kEventSystemPage);
    });
    if (at != list_.end()) list_.erase(at);
}

void PendingEvents::RemoveOf(const CString& name)
{
    std::lock_guard lk(lock_);
    list_.remove_if([&](const PendingEvent& e) { return e.name == name && e.kind != kEventSystemPage; });
}

void PendingEvents::Clear()
{
    std::lock_guard lk(lock_);
    list_.clear();
}

bool PendingEvents::TakeHead(PendingEvent& head)
{
    std::lock_guard lk(lock_);
    if (list_.empty()) return false;
    head = list_.front();
    list_.pop_front();
    return true;
}

bool PendingEvents::PeekHead(PendingEvent& head) const
{
    std::lock_guard lk(lock_);
    if (list_.empty()) return false;
    head = list_.front();
    return true;
}

bool PendingEvents::IsEmpty() const
{
    std::lock_guard lk(lock_);
    return list_.empty();
}

size_t PendingEvents::Count() const
{
    std::lock_guard lk(lock_);
    return list_.size();
}

size_t PendingEvents::CountOf(const CString& name) const
{
    std::lock_guard lk(lock_);
    return static_cast<size_t>(std::count_if(list_.begin(), list_.end(), [&](const PendingEvent& e) {
        return e.name == name && e.kind != kEventSystemPage;
    }));
}

std::vector<PendingEvent> PendingEvents::Snapshot() const
{
    std::lock_guard lk(lock_);
    return {list_.begin(), list_.end()};
}

} // namespace cordeline
