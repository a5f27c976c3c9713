// The soldier behaviours the team behaviours hand their members, taken from
// the AI manager's pools with the fields the orders set.
#pragma once

#include "ai/behaviours/AIBehaviors.h"

class AISoldierController;

// A walk to the target; ok is false (with the log line) when no level holds
// the target. The behaviour is made either way.
LocationBehavior* AINewLocation(const HvVector3& target, bool& ok);
CoverAreaBehavior* AINewCoverArea(const HvVector3& watchPoint, const HvVector3& direction, float arc);
// Follows the leader in formation.
MoveInFormationBehavior* AINewFollow(AISoldierController* leader);
