// The sample compound (world axes, z up, metres): "maps/compound.map" with
// its environment "maps/compound.env" (the training ground's sky), and the
// assault on it, "mission/compound_assault.mis".
// - the yard "1" (80 x 80, walls 2.5 high facing in): its ground rises in
//   berms up to 0.4 m along the walls, flat within; wooden stairs (a ramp
//   from (45..47, 40) to a landing at 3 m, its own level "upper" joined to the
//   ground by the transition line "stairs" at its foot) up the main
//   building's east side; the yard has no floor under the buildings;
// - the main building, two storeys over [25, 45] x [40, 52]: the ground floor
//   "0" (3 high) with two doors to the yard (south at x 29..31, west at
//   y 45..47) and a window south (x 38..40, sill 0.9, "w" portal); the upper
//   floor "2" (floor at 3, 3 high) with its door onto the landing (east,
//   y 48..50) and a window north;
// - the small building "3" over [60, 68] x [15, 23], its door north;
// - cover: crates, low walls and a vehicle wreck in the yard, crates inside,
//   each an indestructible dynamic prop ("1_crate01<dyn>" ...: a box to
//   soldiers, its polygons to rounds, its material's penetration);
//   a sun over the yard and a lamp in each room; the zone markers
//   "1_InsertAttack" (south-west) and "1_InsertDefence" (by the building);
// - surfaces: the yard's ground "HighGrass" (its walls, the buildings and
//   the low walls "Concrete"), the crates "Wood", the wreck "ThickMetal";
//   the breakable crate "1_crate08<dyn>" (throws "debris_plank.qob" and
//   "debris_block.qob"); the yard's effect points: smoke over the wreck, a
//   lamp halo over the small building's door, and the foliage point that
//   grows "grass_tuft.qob" on the grass;
// - animated surfaces: the small building's ceiling lamp (a glowing material
//   of kind 6, which makes the map light, its texture "sample_lamp.hvb"
//   flickering through its frames) and a strip of stripes moving along the
//   main building's north wall inside ("sample_flow.hvb", a scroll).
// The rooms "0" and "2" are joined by a hatch ("w" portal) into one building
// of two storeys (each indoor room's level-map value and entry is its floor's
// height, 0 or 3), the small building a second one.
// Every mission: the training organisation's two teams (the player's and an
// AI team) insert in the south-west; its locations carry paths to the main
// building's south door and to the small building; its stations are the
// cover points by the crates, walls and wreck.
// - the assault: two defending teams of four hold the main building and the
//   small building;
// - the hostage rescue ("compound_rescue.mis"): the house team of four, two
//   guards and two hostages (a company of their own, on the attackers' side,
//   one behind the other in the line of the door) in the small building; the
//   evacuation point (a zone with the Extraction flag, the hostages' rescue
//   zone) before its door at [60, 68] x [27, 36]; the script wins
//   the mission when both hostages have reached it and loses it when one dies;
// - the team game ("compound_team.mis"): flagged for the game types and the
//   team mode, a team zone (Base 0 to 3) in each corner; its script ends it
//   when one side is left (UnitWinsMission: that company wins, the others
//   lose).
#pragma once

#include <string>
#include <vector>

#include "testing/MapWriter.h"
#include "testing/SampleCharacter.h"

namespace sample {

mapwriter::Map CompoundMap();
std::string CompoundEnvironment();
std::string CompoundAssaultMission();
std::string CompoundRescueScript();
std::string CompoundRescueMission();
std::string CompoundTeamScript();
std::string CompoundTeamMission();
// One side of a team game on the compound, as the organisation file a team
// game builds for its company (side 0 red with the player, 1 blue); the
// team game's tests load the two.
std::string CompoundSideOrganisation(int side);
// The rescue's own organisation ("mission/volunteers.toe"): the player's
// two commandable fire teams, "_Alpha" (the player and one more) and "_Bravo".
std::string CompoundRescueOrganisation();
// Every file above and the hostages' actor and kit, by their data paths.
std::vector<ContentFile> CompoundFiles();

} // namespace sample
