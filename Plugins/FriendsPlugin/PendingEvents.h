// The friends window's list of unopened events (notices): a kind and the
// name of the user it concerns (for a system page, its text), in arrival
// order, kind 11 at the head. The tray icon and the user menu open the head
// first. The lock is recursive: the window adds and removes notices from
// inside its own handlers.
//
// Strangers decide how much of it we keep: a name holds at most
// kPerSender notices and the list at most kMaxNotices; a notice past
// either bound is refused.
#pragma once

#include <cstdint>
#include <list>
#include <mutex>
#include <vector>

#include "mfc/CString.h"

namespace cordeline {

struct PendingEvent {
    int32_t kind = 0;
    CString name;
    bool operator==(const PendingEvent& o) const { return kind == o.kind && name == o.name; }
};

class PendingEvents {
public:
    static constexpr size_t kPerSender = 50;
    static constexpr size_t kMaxNotices = 10000;

    // false when refused by a bound.
    bool Add(int32_t kind, const CString& name);
    // Kind 11: the head, whatever it is. Otherwise the first of that kind and
    // name, or for kind 10 the first of that name whatever its kind.
    void Remove(int32_t kind, const CString& name);
    // Every notice of the name but system pages.
    void RemoveOf(const CString& name);
    void Clear();
    bool TakeHead(PendingEvent& head);
    bool PeekHead(PendingEvent& head) const;
    bool IsEmpty() const;
    size_t Count() const;
    size_t CountOf(const CString& name) const;
    std::vector<PendingEvent> Snapshot() const;
    std::recursive_mutex& Lock() const { return lock_; }

private:
    mutable std::recursive_mutex lock_;
    std::list<PendingEvent> list_;
};

} // namespace cordeline
