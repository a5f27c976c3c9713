// HvSimpleSky: the plain sky: one model, loaded by name through the model
// cache and always centred on the camera, drawn first and behind everything
// (no depth test or write), its colours white. No clouds, sun or lightning.
// The render scene owns it as its sky, like the mission sky.
//
// Only the first geometry node of the model (depth first) is drawn. A model
// the cache cannot give leaves a sky that draws nothing (the scene interface
// does not keep such a sky).
#pragma once

#include "foundation/HvString.h"
#include "scene/nodes/HvNode.h"

class HvCamera;
class HvGeometryNode;

class HvSimpleSky : public HvNode {
public:
    HvSimpleSky() = default;
    // Gives the model back to the model cache.
    ~HvSimpleSky() override;

    // False when the cache gives no model.
    bool Load(const HvString& fileName);
    void Render(HvCamera* camera, int32_t flags) override;

    HvGeometryNode* model = nullptr;
};
