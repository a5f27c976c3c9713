// HvForest and HvFoliageObject: the world's names for a room's table node and
// its records: a forest is the HvTableNode standing in a room, each record
// one placed foliage model the world reads (placement, model, scale).
#pragma once

#include "scene/nodes/HvTableNode.h"

using HvForest = HvTableNode;
using HvFoliageObject = HvTableRecord;
