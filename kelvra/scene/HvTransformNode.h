// HvTransformNode: a graph node with a place in the scene's transform tree.
// The transforms themselves come with the scene-node chain.
#pragma once

#include "scene/HvGraphNode.h"

class HvTransformNode : public HvGraphNode {};
