// HvGraphNode: the first drawable level of the scene-node chain: drawing
// flags, world and local bounding spheres, the shared render-state set, three
// owned effect objects, device-memory bookkeeping, change flags, and the
// virtual operations through which the renderer, the effects and the model
// code drive every node. The defaults do nothing or report no hit.
//
// The render-state set is the renderer's class. The scene layer sits below
// the renderer, so it reaches the set only through the HvStateSetBinding the
// renderer installs at start-up. Without a binding a node holds no set, and
// its stream form cannot be written or read (Write and Read answer false).
//
// Stream form after the scene-object part: sorted, cullTest, hidden (one byte
// each), the render-state set's own form, the local sphere, the world sphere
// (four floats each). Read is all-or-nothing.
#pragma once

#include <cstdint>
#include <iosfwd>

#include "foundation/HvArray.h"
#include "foundation/HvSphere.h"
#include "foundation/HvVector3.h"
#include "scene/nodes/HvSceneObject.h"

class HvCamera;
class HvLight;
class HvNodeRayQuery;
class HvRenderStateSet;
class HvGraphNode;

// The renderer's side of the render-state set, as the nodes use it.
class HvStateSetBinding {
public:
    virtual ~HvStateSetBinding() = default;
    // A new set holding no states, no owners yet.
    virtual HvRenderStateSet* Create() = 0;
    virtual void AddRef(HvRenderStateSet* set) = 0;
    // Drops one owner; the set is destroyed when the last one goes.
    virtual void Release(HvRenderStateSet* set) = 0;
    virtual void Copy(HvRenderStateSet* to, const HvRenderStateSet* from) = 0;
    virtual bool Read(HvRenderStateSet* set, std::istream& in) = 0;
    virtual bool Write(const HvRenderStateSet* set, std::ostream& out) = 0;
    virtual void SetVersion(HvRenderStateSet* set, int32_t version) = 0;
    virtual void LoadTextures(HvRenderStateSet* set, uint32_t flags) = 0;
    virtual void ReleaseTextures(HvRenderStateSet* set) = 0;
    // Returns the renderer's current render states to their defaults.
    virtual void ResetStates(HvRenderStateSet* set) = 0;

    // Queries the geometry nodes make of a set. A binding that cannot answer
    // reports no state: no held state of the kind, not lit by its texture.
    // The held state of a kind (its identity only), or null.
    virtual const void* FindState(const HvRenderStateSet*, uint32_t /*kind*/) { return nullptr; }
    // Whether a texture state by file name (kind 12) holds a loaded surface
    // whose stage flag asks for lit vertices.
    virtual bool LitByTexture(const HvRenderStateSet*) { return false; }
    // The state inheritance of a subtree: the set laid over the current
    // render-state record, its snapshot taken, the record restored.
    virtual void Push(HvRenderStateSet*) {}
    virtual void Resolve(HvRenderStateSet*) {}
    virtual void Pop(HvRenderStateSet*) {}
    // The texture a projection is laid with: -1 when the set holds no
    // kind-6 (else kind-1) texture state with a surface, else the image's two
    // alpha flags (bit 0 the first, bit 1 the second).
    virtual int32_t ProjectionTexture(const HvRenderStateSet*) { return -1; }
};

// An effect object a node owns (shadow, decal and the like).
class HvNodeEffect {
public:
    virtual ~HvNodeEffect() = default;
    // Gives back the effect's states and surfaces, clears the owner's pointer
    // to it and returns it to its pool.
    virtual void Release(HvGraphNode& owner) = 0;
};

class HvGraphNode : public HvSceneObject {
public:
    HvGraphNode();
    HvGraphNode(const HvGraphNode&) = delete;
    // Flags, lighting mode, a fresh copy of the other's state set, both spheres.
    HvGraphNode& operator=(const HvGraphNode& other);
    ~HvGraphNode() override;

    // The binding every node made afterwards uses; null removes it.
    static void InstallStateSetBinding(HvStateSetBinding* binding);
    static HvStateSetBinding* StateSetBinding();

    void SetVersion(int32_t newVersion) override;
    bool Read(std::istream& in) override;
    bool Write(std::ostream& out) const override;

    // The second argument is ignored here; nodes holding parts pass the value on.
    virtual uint8_t SetSorted(uint8_t value, uint32_t);
    virtual void SetNoBatch(uint8_t value, uint32_t);
    virtual void SetFlag34(uint8_t value, uint32_t);
    virtual void SetLightingMode(int32_t mode, uint32_t);
    virtual void SetDistance(int32_t value);
    virtual void LoadTextures(uint32_t flags);
    virtual void ReleaseTextures();
    virtual void Render(HvCamera* camera, int32_t counter);
    // Called by the sorted draw list with the world matrix already set.
    virtual void RenderQueued(HvCamera* camera, int32_t counter);
    void Prepare(int32_t arg);
    void Prepare();
    virtual void OnPrepare(int32_t arg);
    virtual void UpdateTransform();
    virtual void CaptureStates();
    virtual void OnNotify(int32_t a, int32_t b, int32_t c);
    virtual void QueryRay(const HvVector3& origin, const HvVector3& direction, HvNodeRayQuery& query);
    // Ray against worldSphere; the direction need not be unit length.
    virtual bool HitTestRay(const HvVector3& origin, const HvVector3& direction) const;

    // The sphere test shared with nodes that test their local sphere.
    static bool RayHitsSphere(const HvSphere& sphere, const HvVector3& origin, const HvVector3& direction);

    uint8_t sorted = 0;
    uint8_t noBatch = 0;
    uint8_t flag34 = 0;
    int32_t lightingMode = 0;
    int32_t distance = 1000;
    HvNodeEffect* effect1 = nullptr;
    HvNodeEffect* effect2 = nullptr;
    HvNodeEffect* effect3 = nullptr;
    uint8_t cullTest = 1;
    uint8_t hidden = 0;
    HvRenderStateSet* stateSet = nullptr;
    HvArray<HvLight*> lights{1}; // not owned
    HvSphere worldSphere;
    HvSphere localSphere;
    int32_t statCounter = 4; // 4: not counted yet
    uint32_t statAmount = 0;
    uint8_t effectsMarked = 0;
    uint8_t deviceDirty = 1;
    uint8_t normalsDirty = 1;
    uint8_t texCoordsDirty = 1;
    uint8_t coloursDirty = 1;
    int32_t effectsIndex = -1;
    // The glow factor a map's glowing surface is given (1.25, set by the
    // effects' scene set-up); outside the stream form. Nothing draws by it
    // yet: its effect on the drawing is not fixed.
    float glowFactor = 1.0f;
    // The effect-host id the effects manager hands out (-1: none). Not part
    // of the stream form: the manager saves its own counter and assigns ids
    // again when a map's nodes are made.
    int32_t hostId = -1;
    // A word the effects save with a model's holes (a node whose dynamic-part
    // flag, flag34, is clear); outside the stream form, like the host id.
    uint32_t savedWord = 0;
    // Called by the destructor of a node whose host id is set, so that the
    // effects can forget a host that goes away; installed by the effects.
    static inline void (*hostDestroyed)(HvGraphNode* node) = nullptr;

protected:
    // The graph-node fields of a stream form, read apart from the node so
    // that a failed read changes nothing. An uncommitted set is released.
    struct GraphFields {
        GraphFields() = default;
        GraphFields(const GraphFields&) = delete;
        GraphFields& operator=(const GraphFields&) = delete;
        ~GraphFields();
        uint8_t sorted = 0;
        uint8_t cullTest = 0;
        uint8_t hidden = 0;
        HvRenderStateSet* stateSet = nullptr;
        HvSphere localSphere;
        HvSphere worldSphere;
    };
    static bool ReadGraphFields(std::istream& in, GraphFields& out);
    void CommitGraphFields(GraphFields& fields);
    // False, logged, when the node has no set (no renderer bound): checked
    // before anything is written.
    bool CanWriteStates() const;
    bool WriteGraphFields(std::ostream& out) const;

private:
    void ReplaceStateSet(HvRenderStateSet* fresh);
};
