// HvRendererStateSets: the renderer's side of the scene nodes' render-state
// sets (HvStateSetBinding): every node's set is an HvRenderStateSet, counted
// by its refCount and destroyed with its last owner. Install puts the one
// binding in place; the render device does it when it is published, and it
// stays for the rest of the program so that nodes outliving a device can
// still let go of their sets.
//
// The queries answer from the set's held states. While a set is pushed its
// list holds the states it displaced (the record swaps them in and out), so
// ask before the push or after the pop.
#pragma once

#include "scene/nodes/HvGraphNode.h"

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

    const void* FindState(const HvRenderStateSet* set, uint32_t kind) override;
    // A loaded environment texture (kind 12) on a cube surface: its stage
    // takes camera-space reflection vectors, so the vertices need normals.
    bool LitByTexture(const HvRenderStateSet* set) override;
    void Push(HvRenderStateSet* set) override;
    void Resolve(HvRenderStateSet* set) override;
    void Pop(HvRenderStateSet* set) override;
    // The base texture (kind 6): bit 0 one-bit alpha, bit 1 full alpha.
    int32_t ProjectionTexture(const HvRenderStateSet* set) override;
};
