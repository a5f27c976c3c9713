/*
 * Keeps a doubly linked list of behaviours, joined through their own next and previous fields, and
 * runs the one at the head. Updates go through RunHead, which acts on the head's answer: end it,
 * put a new one in front, or both. Ending descends into a generic behaviour's sub-stack and
 * removes the group itself once that is empty, while position lookups flatten the groups. Reading
 * leaves the parsing to AIBehaviorChain and clears the list when it fails.
 */
#include "ai/behaviours/AIBehaviorStack.h"

#include <istream>
#include <ostream>

#include "ai/behaviours/AIBehavior.h"

// Joins b only to the old head, so b must come in unlinked and held by no other stack. Null is
// ignored.
void AIBehaviorStack::PushFront(AIBehavior* b)
{
    if (!b) return;
    if (!head_) {
        head_ = tail_ = b;
        return;
    }
    b->next = head_;
    head_->previous = b;
    head_ = b;
}

void AIBehaviorStack::Append(AIBehavior* b)
{
    if (!b) return;
    if (!head_) {
        head_ = tail_ = b;
        return;
    }
    tail_->next = b;
    b->previous = tail_;
    tail_ = b;
}

void AIBehaviorStack::EndCurrent()
{
    if (!head_) return;
    // A group ends from the inside. With G(A, B) before C, the first call ends A; the second ends
    // B and, as the sub-stack is then empty, G as well, leaving C as the head.
    if (head_->IsGeneric() && head_->subStack && head_->subStack->head_) {
        head_->subStack->EndCurrent();
        if (head_->subStack->head_) return;
    }
    AIBehavior* old = head_;
    // Saved now because the links are cleared below and the record may be gone after Release.
    AIBehavior* after = old->next;
    if (old == tail_) tail_ = nullptr;
    old->next = old->previous = nullptr;
    old->Release();
    head_ = after;
    if (head_) head_->previous = nullptr;
}

void AIBehaviorStack::EndLast()
{
    if (!tail_) return;
    if (tail_->IsGeneric() && tail_->subStack && tail_->subStack->head_) {
        tail_->subStack->EndLast();
        if (tail_->subStack->head_) return;
    }
    AIBehavior* old = tail_;
    if (old == head_) {
        head_ = tail_ = nullptr;
    } else {
        tail_ = old->previous;
        tail_->next = nullptr;
    }
    old->next = old->previous = nullptr;
    old->Release();
}

// The counter is shared by reference across the nesting, so an empty group leaves it unchanged.
// For position 1 in A, G(B, C), D: A takes it from 1 to 0, B inside G takes it to -1, and both
// levels return B.
AIBehavior* AIBehaviorStack::GetAt(const AIBehaviorStack& stack, int32_t& counter)
{
    for (AIBehavior* b = stack.head_; b; b = b->next) {
        AIBehavior* candidate = nullptr;
        if (b->IsGeneric()) {
            if (b->subStack) candidate = GetAt(*b->subStack, counter);
        } else {
            candidate = b;
            --counter;
        }
        if (counter == -1) return candidate;
    }
    return nullptr;
}

AIBehavior* AIBehaviorStack::GetAt(int32_t position) const
{
    if (position < 0) return nullptr;
    int32_t counter = position;
    return GetAt(*this, counter);
}

bool AIBehaviorStack::IsEmpty() const
{
    // A list holding only empty groups counts as empty too, although Head() is not null.
    return GetAt(0) == nullptr;
}

void AIBehaviorStack::EndAt(int32_t position)
{
    if (position <= 0) {
        EndCurrent();
        return;
    }
    AIBehavior* victim = GetAt(position);
    // Past the end there is nothing to end (the caller is told not to ask).
    if (!victim) return;
    AIBehavior* before = GetAt(position - 1);
    AIBehavior* after = GetAt(position + 1);
    if (before) before->next = after;
    if (after) after->previous = before;
    if (victim == tail_) tail_ = before;
    victim->next = victim->previous = nullptr;
    victim->Release();
}

void AIBehaviorStack::Clear()
{
    while (head_) EndCurrent();
    tail_ = nullptr;
}

namespace {
template <class C, class F>
void RunHead(AIBehaviorStack& stack, C* controller, F update)
{
    AIBehavior* current = stack.Head();
    if (!current) return;
    bool done = false;
    AIBehavior* pushed = nullptr;
    (current->*update)(controller, done, pushed);
    // Ending comes before pushing, or the new behaviour would be the one ended. With A, B where A
    // is done and pushes C, the result is C, B.
    if (done) stack.EndCurrent();
    if (pushed) stack.PushFront(pushed);
}
} // namespace

void AIBehaviorStack::UpdateSoldier(AISoldierController* controller)
{
    RunHead(*this, controller, &AIBehavior::UpdateSoldier);
}

void AIBehaviorStack::UpdateVehicle(AIVehicleController* controller)
{
    RunHead(*this, controller, &AIBehavior::UpdateVehicle);
}

void AIBehaviorStack::UpdateTeam(AIFireTeamController* controller)
{
    RunHead(*this, controller, &AIBehavior::UpdateTeam);
}

bool AIBehaviorStack::Read(std::istream& in)
{
    AIBehaviorReadLimits limits;
    return Read(in, limits);
}

bool AIBehaviorStack::Read(std::istream& in, AIBehaviorReadLimits& limits)
{
    // Read is meant for new or cleared stacks; anything still held is ended
    // rather than lost.
    Clear();
    bool ok = true;
    AIBehavior* first = AIBehaviorChain::ReadClass(in, limits, ok);
    if (!ok) {
        in.setstate(std::ios::failbit);
        return false;
    }
    // No behaviour with ok still true is a stored empty list, not a failure.
    if (!first) return true;
    // The body is read with this stack as the owner of its list, so the tail
    // follows every behaviour appended and a failure leaves a list to clear.
    head_ = tail_ = first;
    if (!AIBehaviorChain::ReadBody(in, first, this, limits)) {
        Clear();
        in.setstate(std::ios::failbit);
        return false;
    }
    return true;
}

void AIBehaviorStack::Write(std::ostream& out) const
{
    AIBehaviorChain::WriteReference(out, head_);
}
