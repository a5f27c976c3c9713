// HvQueryMarks: the three query counters of the room queries (polygons and
// foliage, simulated objects, portals): the scene's when one exists, else a
// set of the world's own, so a voxel test never runs without marks.
#pragma once

#include <cstdint>

uint32_t* HvQueryMarks();
// Adds one to all three, as every room query does before it walks.
void HvAdvanceQueryMarks();
