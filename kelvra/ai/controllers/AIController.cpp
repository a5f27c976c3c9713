/*
 * Gives each controller a behaviour stack from the manager's pool at construction and returns it,
 * emptied, at destruction; Read and Write must handle the name and the stack in the same order.
 */
#include "ai/controllers/AIController.h"

#include <istream>
#include <ostream>

#include "ai/OrlAIMgr.h"

AIController::AIController() : name("")
{
    behaviours = OrlAIMgr::GetInstance()->AllocStack();
}

AIController::~AIController()
{
    if (!behaviours) return;
    behaviours->Clear();
    // Existing() is tested because the manager may be gone before the last controller.
    if (OrlAIMgr* mgr = OrlAIMgr::Existing()) mgr->FreeStack(behaviours);
    behaviours = nullptr;
}

bool AIController::Read(std::istream& in)
{
    // Fresh limits for a record read alone; the overload lets several records share one set.
    AIBehaviorReadLimits limits;
    return Read(in, limits);
}

bool AIController::Read(std::istream& in, AIBehaviorReadLimits& limits)
{
    if (!HvString::Read(in, name)) return false;
    // The stack is expected empty; what it held before is ended first.
    behaviours->Clear();
    return behaviours->Read(in, limits);
}

void AIController::Write(std::ostream& out) const
{
    HvString::Write(out, name);
    behaviours->Write(out);
}
