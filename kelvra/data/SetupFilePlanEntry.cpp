#include "data/SetupFilePlanEntry.h"

#include <memory>
#include <new>

SetupFilePlanEntry::~SetupFilePlanEntry()
{
    for (PlanAction* a : actions) delete a;
    actions.Clear();
}

SetupFilePlanEntry* SetupFilePlanEntry::Clone() const
{
    try {
        auto copy = std::make_unique<SetupFilePlanEntry>();
        copy->vaskId = vaskId;
        copy->scriptId = scriptId;
        copy->name = name;
        copy->assigned = assigned;
        // The list's iteration is not const; the actions themselves are only read.
        for (PlanAction* a : const_cast<HvList<PlanAction*>&>(actions)) {
            std::unique_ptr<PlanAction> c(a ? a->Clone() : nullptr);
            if (a && !c) return nullptr;
            copy->AddAction(c.get());
            c.release();
        }
        return copy.release();
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
