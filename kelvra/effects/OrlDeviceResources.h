// The effects' resources from the render device: shared surfaces through its
// surface manager, the billboard and flash models through its model cache.
// Without a device every answer is null, which every user handles.
#pragma once

#include <unordered_set>

#include "effects/EffectManager.h"
#include "effects/OrlMuzzleFlashes.h"

class OrlDeviceResources : public HvEffectResources, public OrlFlashParts {
public:
    HvSurface* AcquireSurface(const HvString& fileName) override;
    void ReleaseSurface(HvSurface* surface) override;
    // The base-texture state of a shared surface (the device's table 9 with
    // 4, 3, 1), one reference held; null without a device.
    void* MakeTextureState(HvSurface* surface) override;
    void ReleaseTextureState(void* state) override;
    // Shared models are added by the particle definitions, which bring their
    // own loader; none here.
    HvNode* LoadModel(const HvString&) override { return nullptr; }
    HvNode* CloneModel(const HvNode* model) override;
    void DeleteModel(HvNode* model) override;
    void* LoadBillboardModel(const HvString& fileName) override;
    void ReleaseBillboardModel(void* model) override;

    // A private copy for each flash, so that each fades on its own. A cache
    // without the model-file loaders (the game's, for now) gives none: the
    // flash then reads the model itself and gives it back itself.
    HvTransformNode* MakeModel() override;
    void ReleaseModel(HvTransformNode* model) override;

private:
    std::unordered_set<HvTransformNode*> ownModels_;
};
