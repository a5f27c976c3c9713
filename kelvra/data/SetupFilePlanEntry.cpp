/*
 * Deep-copies and frees a plan's actions, with copying built on assignment and Clone built on
 * copying.
 */
#include "data/SetupFilePlanEntry.h"

#include <memory>
#include <new>

SetupFilePlanEntry::SetupFilePlanEntry(const SetupFilePlanEntry& other) : SetupObjectEntry(other)
{
    *this = other;
}

SetupFilePlanEntry& SetupFilePlanEntry::operator=(const SetupFilePlanEntry& other)
{
    // ClearActions below would delete the very actions about to be cloned if both sides were one
    // plan.
    if (this == &other) return *this;
    SetupObjectEntry::operator=(other);
    assigned = other.assigned;
    ClearActions();
    // The list's iteration is not const; the actions themselves are only read.
    for (SetupFilePlanAction* a : const_cast<HvList<SetupFilePlanAction*>&>(other.actions)) {
        // The pointer guards the clone until the list holds it. A null action is appended as null,
        // so positions stay equal.
        std::unique_ptr<SetupFilePlanAction> c(a ? a->Clone() : nullptr);
        if (a && !c) throw std::bad_alloc();
        AddAction(c.get());
        c.release();
    }
    return *this;
}

SetupFilePlanEntry::~SetupFilePlanEntry() { ClearActions(); }

void SetupFilePlanEntry::ClearActions()
{
    for (SetupFilePlanAction* a : actions) delete a;
    actions.Clear();
}

SetupFilePlanEntry* SetupFilePlanEntry::Clone() const
{
    try {
        return new SetupFilePlanEntry(*this);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
