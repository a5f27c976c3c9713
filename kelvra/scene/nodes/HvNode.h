// HvNode: the renderer's group node, the node of the scene graph that has
// children (type id 6). Maps, characters, vehicles, weapons, effects and the
// sky build their visible objects as HvNode trees or subclasses of it.
//
// Children are transform nodes of five kinds told by their type id: 0 camera,
// 3 geometry, 4 animated geometry, 5 particle system, 6 group. A group owns
// its non-geometry children and deletes them; geometry children belong to the
// model cache and are given back to it (HvModelCache::Release).
//
// Shared instances: a model from the model cache may hang under several
// groups at once. It keeps no parent pointer (AddChild and RemoveChild leave
// it alone), and each group gives it its own world transform just before it
// picks it or folds it into its bounds.
//
// The chain's operations keep their names here: SetSorted is flag A (passed
// to every child when recursive), SetDistance is the limit (the children's
// only), QueryRay is the pick, UpdateWorld the transform pass over the
// subtree, ComputeWorldBounds the sphere union over the children.
//
// Stream form after the transform-node form: the child count, then per child
// its type id (32 bits) and its own form; a subclass of HvNode is written as
// type 6 and comes back as a plain HvNode. Children the reader could not bring
// back (lights, sprite lists and the like) are left out of the writing, and
// logged. Read is bounded and all-or-nothing: a child of a type the reader
// does not know (its form cannot be skipped, so reading on would go out of
// step), a count the stream cannot hold, more than kMaxChildren children or
// nesting deeper than kMaxDepth fail the whole read and leave the node as it
// was.
//
// Time controllers: animated-geometry and particle-system children carry a
// keyframe controller; the Set*Time* operations reach it through the subtree
// (first flag: playing, second flag: held, mode: start mode, restart: restart
// request). Group subclasses with a controller of their own override them.
//
// HvNodeInterface is the second face through which other code reads and moves
// a node: positions, rotations, bounds, children, names and flags.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <vector>

#include "foundation/HvArray.h"
#include "foundation/HvBoundingBox.h"
#include "foundation/HvMatrix3.h"
#include "foundation/HvQuaternion.h"
#include "foundation/HvSphere.h"
#include "foundation/HvString.h"
#include "foundation/HvVector3.h"
#include "scene/nodes/HvTransformNode.h"
#include "scene/nodes/HvVertexNode.h"

class HvGeometryNode;
class HvMeshPart;
class HvNode;
struct HvNamedLocator;

// What VisitFirstChildRecords calls for each record of the first child.
class HvNodeRecordVisitor {
public:
    virtual ~HvNodeRecordVisitor() = default;
    virtual void Begin() {}
    virtual void End() {}
    virtual void Visit(float* record) = 0;
};

class HvNodeInterface {
public:
    virtual ~HvNodeInterface() = default;
    virtual bool IsHidden() const = 0;
    virtual bool SetHidden(bool value) = 0;
    virtual const HvString& GetName() const = 0;
    virtual const HvString& GetModelName() const = 0;
    virtual const HvVector3& GetWorldPosition() const = 0;
    virtual HvQuaternion& GetWorldOrientation(HvQuaternion& out) const = 0;
    virtual const HvMatrix3& GetWorldRotation() const = 0;
    virtual float GetWorldScale() const = 0;
    virtual const HvVector3& GetLocalPosition() const = 0;
    virtual HvQuaternion& GetLocalOrientation(HvQuaternion& out) const = 0;
    virtual const HvMatrix3& GetLocalRotation() const = 0;
    virtual float GetLocalScale() const = 0;
    virtual void SetLocalPosition(const HvVector3& p) = 0;
    virtual void SetLocalRotation(const HvMatrix3& m) = 0;
    virtual void SetLocalRotationFromQuaternion(const HvQuaternion& q) = 0;
    virtual void SetLocalScale(float s) = 0;
    virtual const HvSphere& GetWorldSphere() const = 0;
    virtual const HvSphere& GetLocalSphere() const = 0;
    virtual void SetTimeFlagA(uint8_t value) = 0;
    virtual bool IsPlaying() const = 0;
    virtual void SetTimeFlagB(uint8_t value, bool recursive) = 0;
    virtual void BroadcastHook2(bool value) = 0;
    virtual bool IsAnimated() const = 0;
    virtual void UpdateTransformsUp() = 0;
    virtual void AddChild(HvTransformNode* child) = 0;
    virtual void RemoveChild(HvTransformNode* child) = 0;
    virtual HvBoundingBox& GetBoundingBox(HvBoundingBox& out, bool toParent, bool recursive) = 0;
    virtual bool FindPartTransform(const HvString& name, HvVector3& position, HvQuaternion& orientation) const = 0;
    virtual void CollectPartsByPrefix(const HvString& text, HvArray<const HvNamedLocator*>& out, bool deep) const = 0;
    virtual HvNode* FindGroupByPrefix(const HvString& text) const = 0;
    virtual int32_t GetChildCount() const = 0;
    virtual void AddChildReferenced(HvTransformNode* child) = 0;
    virtual bool LoadModel(const HvString& name, bool white) = 0;
    virtual void ReleaseFirstChild() = 0;
    virtual void VisitFirstChildRecords(HvNodeRecordVisitor& visitor) = 0;
    virtual HvNode* AsNode() = 0;
    virtual HvNodeInterface* AsInterface() = 0;
    virtual void SetUserFlag(uint8_t value) = 0;
    virtual uint8_t GetUserFlag() const = 0;
    virtual void SetGeometryStateValue(int32_t value) = 0;
};

class HvNode : public HvTransformNode, public HvNodeInterface {
public:
    static constexpr int32_t kTypeId = 6;
    static constexpr int32_t kMaxDepth = 64;
    static constexpr uint32_t kMaxChildren = 65536;

    HvNode();
    HvNode(const HvNode&) = delete;
    HvNode& operator=(const HvNode&) = delete;
    ~HvNode() override;

    // Deep copy: the transform part and a copy of every child of a known type
    // (the model name and the user flag stay).
    HvNode* CopyFrom(const HvNode& source);
    static HvNode* Clone(const HvNode& source);

    // --- the chain's operations
    void SetVersion(int32_t newVersion) override;
    bool Read(std::istream& in) override;
    bool Write(std::ostream& out) const override;
    uint8_t SetSorted(uint8_t value, uint32_t recursive) override;
    void SetDistance(int32_t value) override;
    void LoadTextures(uint32_t flags) override;
    void ReleaseTextures() override;
    void CaptureStates() override;
    // The draw walk: lights pushed, the sphere tested against the camera's
    // clip planes (when cullTest is set), the children drawn unless culled.
    void Render(HvCamera* camera, int32_t flags) override;
    void QueryRay(const HvVector3& origin, const HvVector3& direction, HvNodeRayQuery& query) override;
    void ResetTransform() override;
    void UpdateWorld() override;
    void ComputeWorldBounds() override;
    bool HasChildren() const override { return true; }
    using HvTransformNode::GetBoundingBox;

    // --- the group's own operations
    virtual void SetGeometryColour(const HvVertexColour& colour);
    virtual void NormaliseGeometryColours();
    // Geometry children of type 3 prepared again and marked for the device,
    // with every sub-mesh.
    virtual void RefreshGeometry();
    // The start mode and the restart request of the time controllers below;
    // group children only when recursive.
    virtual void SetTimeMode(uint32_t value, bool recursive);
    virtual void SetTimeRestart(uint8_t value, bool recursive);
    // Passed to every group child and nothing else: a hook for subclasses.
    virtual void BroadcastHook();
    HvTransformNode* FindFirstGeometry(bool recursive) const;
    HvTransformNode* FindFirstParticleSystem(bool recursive) const;
    HvTransformNode* DetachFirstGeometry(bool recursive);
    HvTransformNode* DetachFirstParticleSystem(bool recursive);
    HvGeometryNode* FindGeometryByPrefix(const HvString& text) const;
    HvGeometryNode* FindGeometryContaining(const HvString& text) const;
    HvNode* FindGroupContaining(const HvString& text) const;
    void CollectGeometryByPrefix(const HvString& text, HvArray<HvGeometryNode*>& out, bool recursive) const;
    void CollectGroupsByPrefix(const HvString& text, HvArray<HvNode*>& out, bool recursive) const;
    void CollectGeometryContaining(const HvString& text, HvArray<HvGeometryNode*>& out, bool recursive) const;
    void CollectGroupsContaining(const HvString& text, HvArray<HvNode*>& out, bool recursive) const;
    void CollectPartsContaining(const HvString& text, HvArray<const HvNamedLocator*>& out, bool deep) const;
    void CollectGeometry(HvArray<HvGeometryNode*>& out, bool recursive) const;
    // Sub-meshes of the subtree's geometry whose texture animates: the image
    // of the base texture (kind 6), or of the first layer of the texture
    // layers (kind 5), has frames at a non-zero rate, frame names or scrolls.
    void CollectAnimatedSubMeshes(HvArray<HvMeshPart*>& out) const;
    void CollectAnimatedSubMeshesKind5(HvArray<HvMeshPart*>& out) const;
    // The same over one geometry's own parts (a room geometry has no group
    // above it): kind 6 (the base texture) or, with kind5, the layers' first.
    static void CollectAnimatedParts(const HvGeometryNode& geometry, bool kind5, HvArray<HvMeshPart*>& out);
    // Animation tracks from an animation file; false here: a plain group has
    // none to take.
    virtual bool ReadAnimation(std::istream& in);
    bool ContainsSerial(uint32_t id) const;
    // A group's FindBySerial or a geometry child's part; the node's own id is
    // not compared.
    HvGraphNode* FindBySerial(uint32_t id) const;
    void MergeGeometrySubMeshes();
    virtual bool IsInstanceGroup() const { return false; }
    // Gives the shared-instance child this node's world transform: drawing,
    // picking and lighting place a model shared by several groups in the
    // group that reaches it.
    void PlaceSharedInstance(HvTransformNode& child) const;
    virtual bool ReadModelRecord(std::istream& in, int32_t count, int32_t extra);
    void ReleaseAllGeometry();
    const HvNamedLocator* FindPartRecord(const HvString& name) const;

    // --- the interface
    bool IsHidden() const override { return hidden != 0; }
    bool SetHidden(bool value) override;
    const HvString& GetName() const override { return name; }
    const HvString& GetModelName() const override { return modelName; }
    const HvVector3& GetWorldPosition() const override { return worldPosition; }
    HvQuaternion& GetWorldOrientation(HvQuaternion& out) const override;
    const HvMatrix3& GetWorldRotation() const override { return worldRotation; }
    float GetWorldScale() const override { return worldScale; }
    const HvVector3& GetLocalPosition() const override { return localPosition; }
    HvQuaternion& GetLocalOrientation(HvQuaternion& out) const override;
    const HvMatrix3& GetLocalRotation() const override { return localRotation; }
    float GetLocalScale() const override { return localScale; }
    void SetLocalPosition(const HvVector3& p) override { localPosition = p; }
    void SetLocalRotation(const HvMatrix3& m) override { localRotation = m; }
    void SetLocalRotationFromQuaternion(const HvQuaternion& q) override;
    void SetLocalScale(float s) override { localScale = s; }
    const HvSphere& GetWorldSphere() const override { return worldSphere; }
    const HvSphere& GetLocalSphere() const override { return localSphere; }
    // Playing flag of the time controllers below; group children always.
    void SetTimeFlagA(uint8_t value) override;
    bool IsPlaying() const override { return false; }
    // Held flag of the time controllers below; group children when recursive.
    void SetTimeFlagB(uint8_t value, bool recursive) override;
    // When value is true, passed to every group child and nothing else.
    void BroadcastHook2(bool value) override;
    bool IsAnimated() const override { return false; }
    void UpdateTransformsUp() override { UpdateTransform(); }
    void AddChild(HvTransformNode* child) override;
    void RemoveChild(HvTransformNode* child) override;
    HvBoundingBox& GetBoundingBox(HvBoundingBox& out, bool toParent, bool recursive) override;
    bool FindPartTransform(const HvString& name, HvVector3& position, HvQuaternion& orientation) const override;
    void CollectPartsByPrefix(const HvString& text, HvArray<const HvNamedLocator*>& out, bool deep) const override;
    HvNode* FindGroupByPrefix(const HvString& text) const override;
    int32_t GetChildCount() const override { return children.Count(); }
    void AddChildReferenced(HvTransformNode* child) override;
    bool LoadModel(const HvString& name, bool white) override;
    void ReleaseFirstChild() override;
    // The first child as a geometry node: Visit for each vertex position.
    void VisitFirstChildRecords(HvNodeRecordVisitor& visitor) override;
    HvNode* AsNode() override { return this; }
    HvNodeInterface* AsInterface() override { return this; }
    void SetUserFlag(uint8_t value) override { userFlag = value; }
    uint8_t GetUserFlag() const override { return userFlag; }
    void SetGeometryStateValue(int32_t value) override;

    // A child seen as a group, or null.
    static HvNode* AsGroup(HvTransformNode* node);
    static const HvNode* AsGroup(const HvTransformNode* node);

    uint8_t spareFlag = 1;
    HvArray<HvTransformNode*> children{1};
    HvString modelName{""};
    // The level designer's key=value lines of the node (collision shapes,
    // sounds, switches), read by the simulated objects. They are the string
    // of the model-file record: every record read sets them, while the model
    // name takes that string only once. Copies carry them.
    HvString propertyText{""};
    uint8_t userFlag = 0;

protected:
    // A node's own stream form read apart from it, committed whole or
    // dropped: the children it holds until then are deleted with it.
    struct NodePart {
        NodePart() = default;
        NodePart(const NodePart&) = delete;
        NodePart& operator=(const NodePart&) = delete;
        ~NodePart();
        Header header;
        GraphFields graph;
        TransformFields transform;
        std::vector<HvTransformNode*> children;
    };
    bool ReadNodePart(std::istream& in, NodePart& part, int32_t depth);
    // False, nothing changed, when the child array cannot take the children.
    bool CommitNodePart(NodePart& part);

    // A geometry child back to the model cache; anything else deleted.
    static void GiveBack(HvTransformNode* child);

private:
    bool ReadTree(std::istream& in, int32_t depth);
    bool WriteTree(std::ostream& out, int32_t depth) const;
    // A child of a type the stream form carries, made and read; null when
    // the type is unknown or its form does not read.
    static HvTransformNode* ReadChild(std::istream& in, int32_t type, const HvString& owner, int32_t depth);
    // The type id a child is written with, or -1 when it is not written.
    static int32_t WrittenType(const HvTransformNode* child);
    void DestroyChildren();
};
