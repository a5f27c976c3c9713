/*
 * Forwards the scene nodes' render-state calls to HvRenderStateSet through one shared binding
 * object. Create makes a set, AddRef and Release keep its count, and the other calls pass straight
 * to the set's own methods. A null set is accepted throughout: the void calls then do nothing,
 * while Read and Write answer false.
 */
#include "render/HvRendererStateSets.h"

#include "render/HvRenderStateSet.h"

HvRendererStateSets& HvRendererStateSets::Instance()
{
    static HvRendererStateSets binding;
    return binding;
}

void HvRendererStateSets::Install() { HvGraphNode::InstallStateSetBinding(&Instance()); }

HvRenderStateSet* HvRendererStateSets::Create() { return new HvRenderStateSet; }

void HvRendererStateSets::AddRef(HvRenderStateSet* set)
{
    if (set) ++set->refCount;
}

void HvRendererStateSets::Release(HvRenderStateSet* set)
{
    // The set is gone once its count reaches zero, so a caller must not touch it after giving up
    // its own reference.
    if (set && --set->refCount <= 0) delete set;
}

void HvRendererStateSets::Copy(HvRenderStateSet* to, const HvRenderStateSet* from)
{
    if (to && from) to->CopyFrom(*from);
}

bool HvRendererStateSets::Read(HvRenderStateSet* set, std::istream& in) { return set && set->Read(in); }

bool HvRendererStateSets::Write(const HvRenderStateSet* set, std::ostream& out) { return set && set->Write(out); }

void HvRendererStateSets::SetVersion(HvRenderStateSet* set, int32_t version)
{
    if (set) set->SetVersion(version);
}

void HvRendererStateSets::LoadTextures(HvRenderStateSet* set, uint32_t flags)
{
    if (set) set->LoadTextures(flags);
}

void HvRendererStateSets::ReleaseTextures(HvRenderStateSet* set)
{
    if (set) set->ReleaseTextures();
}

void HvRendererStateSets::ResetStates(HvRenderStateSet* set)
{
    if (set) set->ResetCurrentState();
}
