// HvRendererStateSets: the renderer's side of the scene nodes' render-state
// sets (HvStateSetBinding): every node's set is an HvRenderStateSet, counted
// by its refCount and destroyed with its last owner. Install puts the one
// binding in place; the render device does it when it is published, and it
// stays for the rest of the program so that nodes outliving a device can
// still let go of their sets.
#pragma once

#include "scene/HvGraphNode.h"

class HvRendererStateSets final : public HvStateSetBinding {
public:
    static HvRendererStateSets& Instance();
    static void Install();

    HvRenderStateSet* Create() override;
    void AddRef(HvRenderStateSet* set) override;
    void Release(HvRenderStateSet* set) override;
    void Copy(HvRenderStateSet* to, const HvRenderStateSet* from) override;
    bool Read(HvRenderStateSet* set, std::istream& in) override;
    bool Write(const HvRenderStateSet* set, std::ostream& out) override;
    void SetVersion(HvRenderStateSet* set, int32_t version) override;
    void LoadTextures(HvRenderStateSet* set, uint32_t flags) override;
    void ReleaseTextures(HvRenderStateSet* set) override;
    void ResetStates(HvRenderStateSet* set) override;
};
