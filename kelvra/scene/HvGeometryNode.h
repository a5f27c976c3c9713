// HvGeometryNode: the scene node of static triangle geometry (node type 3).
// So far it carries the vertex positions that its mesh parts share, which is
// what skinning writes; parts, locators, device buffers and the geometry
// stream form come with the geometry node's own work.
#pragma once

#include "foundation/HvArray.h"
#include "foundation/HvVector3.h"
#include "scene/HvTransformNode.h"

class HvGeometryNode : public HvTransformNode {
public:
    HvGeometryNode() { typeId = 3; }

    HvArray<HvVector3> positions{1};
};
