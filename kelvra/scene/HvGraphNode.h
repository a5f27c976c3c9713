// HvGraphNode: the first drawable level of the scene-node chain. The render
// states it draws with come with the renderer's state set, which is not
// attached yet: stateSet stays empty (null) until then.
#pragma once

#include "scene/HvSceneObject.h"

class HvRenderStateSet;

class HvGraphNode : public HvSceneObject {
public:
    HvRenderStateSet* stateSet = nullptr;
};
