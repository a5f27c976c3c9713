// PlanAction: base of the AI plan actions that the plan-action parser makes for
// a plan setup entry. Holders delete them through the virtual destructor and
// copy them with Clone; nothing else of them is relied on here.
#pragma once

class PlanAction {
public:
    virtual ~PlanAction() = default;
    // A new copy of the action, or null when memory runs out.
    virtual PlanAction* Clone() const = 0;
};
