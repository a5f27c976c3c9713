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
// - cover: crates, low walls and a vehicle wreck in the yard, crates inside;
//   a sun over the yard and a lamp in each room; the zone markers
//   "1_InsertAttack" (south-west) and "1_InsertDefence" (by the building).
// The assault: the training organisation's two teams (the player's and an AI
// team) insert in the south-west; two defending teams of four hold the main
// building and the small building; the mission's stations are the cover
// points by the crates, walls and wreck.
#pragma once

#include <string>

#include "testing/MapWriter.h"

namespace sample {

mapwriter::Map CompoundMap();
std::string CompoundEnvironment();
std::string CompoundAssaultMission();

} // namespace sample
