// OrlPlanOrders: turns a mission's AI plan into the orders of a fire team or a
// vehicle: the controller's behaviour stack is emptied and one behaviour per
// plan action is appended, in plan order.
//
// Rules:
// - The first plan of the list with the id is used; none leaves the emptied
//   stacks.
// - Zone actions gather one pending patrol zone and one pending defend zone;
//   the next patrol or defend action appends one of them and drops the other;
//   zones never closed by one are dropped at the end.
// - Kinds without an order (clear room, ambush, orientation, speed for a team,
//   unknown kinds) add nothing.
#pragma once

#include <cstdint>

#include "foundation/HvArray.h"

class IOrlScriptController;
class SetupFilePlanEntry;

using OrlPlanList = HvArray<SetupFilePlanEntry>;

// The cover arc of an aim vector of horizontal length l, clamped to [0.1, 9.0].
float CoverArc(float horizontalLength);

void AssignTeamPlan(IOrlScriptController& team, const OrlPlanList* plans, int32_t planId);
void AssignVehiclePlan(IOrlScriptController& vehicle, const OrlPlanList* plans, int32_t planId);
// What the restart behaviours call: the plan list of the current mission
// record (through the published script world).
void RestartTeamPlan(IOrlScriptController& team, int32_t planId);
void RestartVehiclePlan(IOrlScriptController& vehicle, int32_t planId);
