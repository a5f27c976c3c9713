// GameScriptControllers: the AI's company, platoon, fire-team, soldier and
// vehicle controllers as the mission script orders them (IOrlScriptController),
// and the mission's plan builder that the AI's plan restarts call.
//
// The script sits above the AI, so the AI cannot name the script's interface:
// the game, above both, gives every controller a view that turns the script's
// behaviour descriptions into the AI's behaviour classes. A view holds only
// the controller's address and is found again by it; the script keeps no view
// across a call (IOrlScriptController.h), and the views go when the game's
// managers go (Forget).
//
// Coordinates: the descriptions carry world points (z up). The plans the
// script reads come from the game's script world already in world axes
// (GameScriptWorld::GetPlanList), so nothing is converted here.
#pragma once

#include <cstdint>

class AIBehavior;
class AICompanyController;
class AIFireTeamController;
class AIPlatoonController;
class AISoldierController;
class AIVehicleController;
class IOrlScriptController;
struct OrlScriptBehaviour;

namespace GameScriptControllers {

// The view of a controller; null for null.
IOrlScriptController* Team(AIFireTeamController* team);
IOrlScriptController* Platoon(AIPlatoonController* platoon);
IOrlScriptController* Soldier(AISoldierController* soldier);
IOrlScriptController* Vehicle(AIVehicleController* vehicle);
// The AI behaviour a description asks for, or null for a type the script
// never builds (the caller then adds nothing).
AIBehavior* Build(const OrlScriptBehaviour& description);
// Drops every view.
void Forget();
// Installs (or, with false, removes) the plan builder of the plan restarts.
void InstallPlanBuilder(bool on);

} // namespace GameScriptControllers
