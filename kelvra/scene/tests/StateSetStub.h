// A stand-in for the renderer's render-state sets, for tests and fuzzing of
// the node chain: a set is one 32-bit word (its "states"), and its stream
// form is that word. It counts owners and live sets so that leaks and
// double releases show.
#pragma once

#include <cstdint>
#include <istream>
#include <ostream>

#include "foundation/HvStreamIO.h"
#include "scene/nodes/HvGraphNode.h"

struct StubSet {
    int32_t owners = 0;
    uint32_t word = 0;
    uint32_t loadedWith = 0;
    int32_t version = 2;
};

class StateSetStub : public HvStateSetBinding {
public:
    // The binding it replaced comes back when it goes: nodes made before it,
    // under that binding, give their sets back to it.
    StateSetStub() : replaced_(HvGraphNode::StateSetBinding()) { HvGraphNode::InstallStateSetBinding(this); }
    ~StateSetStub() override { HvGraphNode::InstallStateSetBinding(replaced_); }
    StateSetStub(const StateSetStub&) = delete;
    StateSetStub& operator=(const StateSetStub&) = delete;

    static StubSet* Of(HvRenderStateSet* set) { return reinterpret_cast<StubSet*>(set); }
    static const StubSet* Of(const HvRenderStateSet* set) { return reinterpret_cast<const StubSet*>(set); }

    HvRenderStateSet* Create() override
    {
        ++live;
        return reinterpret_cast<HvRenderStateSet*>(new StubSet);
    }
    void AddRef(HvRenderStateSet* set) override { ++Of(set)->owners; }
    void Release(HvRenderStateSet* set) override
    {
        if (--Of(set)->owners == 0) {
            delete Of(set);
            --live;
        }
    }
    void Copy(HvRenderStateSet* to, const HvRenderStateSet* from) override { Of(to)->word = Of(from)->word; }
    bool Read(HvRenderStateSet* set, std::istream& in) override { return ReadLE(in, Of(set)->word); }
    bool Write(const HvRenderStateSet* set, std::ostream& out) override
    {
        WriteLE(out, Of(set)->word);
        return static_cast<bool>(out);
    }
    void SetVersion(HvRenderStateSet* set, int32_t v) override { Of(set)->version = v; }
    void LoadTextures(HvRenderStateSet* set, uint32_t flags) override { Of(set)->loadedWith = flags; }
    void ReleaseTextures(HvRenderStateSet* set) override { Of(set)->loadedWith = 0; }
    void ResetStates(HvRenderStateSet*) override { ++resets; }

    int32_t live = 0;
    int32_t resets = 0;

private:
    HvStateSetBinding* replaced_;
};
