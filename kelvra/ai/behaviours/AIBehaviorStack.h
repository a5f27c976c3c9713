// AIBehaviorStack: the ordered list of behaviours a controller or a behaviour
// runs. The head is the current behaviour; only it is updated. Generic
// behaviours (type index 0) are transparent groups: for positions, emptiness
// and ending, the members of their sub-stacks stand in their place.
//
// The stack owns its behaviours: whatever leaves it through an end operation
// is handed its Release (deleted, or returned to its pool). Stacks are records
// of the AI manager's stack pool; their owners clear them before giving them
// back.
//
// Stream form: the head as an object reference (16-bit class id, 0 for none,
// then the behaviour's own stream, which holds its sub-stack and the rest of
// the list before its own fields). Read accepts only behaviour class ids and
// reads without recursion, within AIBehaviorReadLimits; a bad chain fails the
// stream and leaves the stack empty.
#pragma once

#include <cstdint>
#include <iosfwd>

class AIBehavior;
class AIFireTeamController;
class AISoldierController;
class AIVehicleController;

// What one save may hold: the nesting of groups and the behaviours in all.
struct AIBehaviorReadLimits {
    static constexpr int32_t kMaxDepth = 64;
    static constexpr int32_t kMaxBehaviours = 10000;
    int32_t behavioursLeft = kMaxBehaviours;
};

class AIBehaviorStack {
public:
    AIBehaviorStack() = default;
    AIBehaviorStack(const AIBehaviorStack&) = delete;
    AIBehaviorStack& operator=(const AIBehaviorStack&) = delete;
    ~AIBehaviorStack() { Clear(); }

    void PushFront(AIBehavior* b);
    void Append(AIBehavior* b);
    void EndCurrent();
    void EndLast();
    void EndAt(int32_t position);
    void Clear();
    bool IsEmpty() const;
    // Position `position`, counting through generic groups; null past the end.
    AIBehavior* GetAt(int32_t position) const;
    // The walk behind GetAt: counts `counter` down, -1 meaning found.
    static AIBehavior* GetAt(const AIBehaviorStack& stack, int32_t& counter);

    void UpdateSoldier(AISoldierController* controller);
    void UpdateVehicle(AIVehicleController* controller);
    void UpdateTeam(AIFireTeamController* controller);

    // Replaces the list by the chain in the stream (what it held is ended
    // first); false
    // with the stream's failbit set, and the list empty, on a bad chain.
    bool Read(std::istream& in);
    bool Read(std::istream& in, AIBehaviorReadLimits& limits);
    void Write(std::ostream& out) const;

    AIBehavior* Head() const { return head_; }
    AIBehavior* Tail() const { return tail_; }

private:
    friend class AIBehaviorChain;
    AIBehavior* head_ = nullptr;
    AIBehavior* tail_ = nullptr;
};
