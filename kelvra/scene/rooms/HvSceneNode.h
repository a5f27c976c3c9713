// HvSceneNode: a named object placed in the render scene and listed by the
// room it stands in. It owns a node hierarchy and carries its own position,
// rotation and scale, which it either pushes into the node (placement 2),
// leaves alone (placement 1: the node is drawn as it stands), or keeps as a
// frame of its own (placement 0) into which the camera and the lights are
// moved while the object is drawn or lit.
//
// Static lighting walks the hierarchy: geometry children (type 3) not
// excluded from static lighting are lit by a scene light (HvSceneLight) or a
// render light (HvLight) when the occlusion test, if one is installed, finds
// the way from the light clear; instance nodes light their own placements
// first; other children with children are walked in turn. Lights of type 7
// light nothing. The walks are single-threaded (the lighting factor and the
// occlusion test are globals).
#pragma once

#include <cstdint>
#include <iosfwd>
#include <vector>

#include "foundation/HvQuaternion.h"
#include "foundation/HvSphere.h"
#include "foundation/HvString.h"
#include "foundation/HvVector3.h"
#include "scene/nodes/HvInstanceGroup.h"

class HvCamera;
class HvGeometryNode;
class HvLight;
class HvNode;
class HvNodeInterface;
class HvRoom;
class HvSceneLight;
class HvTransformNode;
struct HvVertexColour;

class HvSceneNode {
public:
    static constexpr uint32_t kNotVisited = 0xFF000000u;

    HvSceneNode() = default;
    HvSceneNode(const HvSceneNode&) = delete;
    HvSceneNode& operator=(const HvSceneNode&) = delete;
    // Leaves its room, deletes its node.
    virtual ~HvSceneNode();

    virtual void SetPlacementType(uint32_t value) { placementType = value; }
    virtual uint32_t GetPlacementType() const { return placementType; }
    virtual bool IsOwnFrame() const { return placementType == 0; }
    virtual void SetName(const HvString& value) { name = value; }
    // The room's geometry, or null.
    virtual HvGeometryNode* GetRoomGeometry() const;
    virtual void SetSeenThroughPortals(uint8_t value) { seenThroughPortals = value; }
    virtual void SetTakesNeighbourSunlight(uint8_t value) { takesNeighbourSunlight = value; }
    // The node's hidden flag: a hidden node is neither drawn nor collected.
    virtual void Hide();
    virtual void Show();
    virtual void SetPosition(const HvVector3& value) { position = value; }
    virtual const HvVector3& GetPosition() const { return position; }
    virtual void SetRotation(const HvQuaternion& value) { rotation = value; }
    virtual const HvQuaternion& GetRotation() const { return rotation; }
    virtual void SetScale(float value) { scale = value; }
    virtual float GetScale() const { return scale; }
    // The previous node is not released.
    virtual void SetNode(HvNode* value) { node = value; }
    virtual HvNode* GetNode() const { return node; }
    virtual HvNodeInterface* GetNodeInterface() const;
    // node = the node the model hands out (its group face).
    virtual void SetNodeFromModel(HvNodeInterface* model);
    // Leaves the current room, joins the new one (null allowed).
    virtual void SetRoom(HvRoom* value);
    virtual HvRoom* GetRoom() const { return room; }
    // The node's state value back to 0, then to the value when it is not 0
    // (the node's interface passes it on to its geometry).
    virtual void ResetNodeState(int32_t value);
    // Reached by the current visibility pass of the room's scene.
    virtual bool IsVisited() const;
    // Placement 2: position, rotation and scale into the node, which refreshes.
    virtual void UpdateNodeTransform();
    // The node's first attachment of kind 1 exists and has its flag byte set.
    virtual bool HasFlaggedAttachment() const;
    // Draws the object with the camera (the view is not used); true.
    virtual bool Draw(HvCamera& camera, void* view);
    virtual bool ReadName(std::istream& in);
    virtual void WriteName(std::ostream& out) const;

    // Every geometry child not excluded from static lighting switches its
    // light-map textures to the variant of the suffix ("b01", "b02").
    void SetTextureVariant(const HvString& suffix);

    // --- static lighting
    void ApplyLight(HvSceneLight& light, bool additive);
    void ApplyRenderLight(HvLight& light, bool add);
    static void LightNodeTree(HvNode& node, HvSceneLight& light, bool additive);
    static void AssignRenderLightTree(HvNode& node, HvLight& light, bool add);
    // The graph node's three lighting steps over the geometry of the tree.
    // Commit also keeps the colours of each geometry the tree shares with
    // other placed objects (a shared model instance): that geometry holds
    // one set of colours, so each placement keeps its own.
    void BeginLighting(const HvVertexColour& ambient);
    void FinishLighting();
    void CommitLighting();
    // Puts the kept colours back into the shared geometry when another
    // placement's colours are in it (Draw does, before it draws the tree):
    // each placement shows the light of its own room. A geometry whose
    // vertex count no longer matches what was kept is left alone.
    void ShowOwnColours();

    // From the light's test point to a geometry node's centre; true when the
    // way is blocked. Installed by the scene interface; none: nothing blocks.
    static inline HvLightTest sOcclusionTest = nullptr;

    // Builds a face at run time (the shadow code and code-built geometry):
    // the part's face takes the three vertices as its corners, and each vertex
    // records its own index and its normal from the node's normal table with
    // that normal's index. False, and nothing changed, when the part, the face,
    // a vertex or a normal index is out of range.
    static bool LinkTriangle(HvGeometryNode& geometry, int32_t part, int32_t face, const uint32_t (&normalIndex)[3],
                             const uint32_t (&vertexIndex)[3]);

    HvString name{"Unnamed"};
    HvNode* node = nullptr; // owned
    HvRoom* room = nullptr;
    uint8_t enabled = 1;
    uint8_t seenThroughPortals = 0;
    uint8_t takesNeighbourSunlight = 0;
    uint8_t dynamicallyLit = 0;
    uint32_t visitStamp = kNotVisited;
    uint32_t collectWhenVisible = 1;
    uint32_t placementType = 2;
    HvVector3 position;
    HvQuaternion rotation{0, 0, 0, 1};
    float scale = 1.0f;
    HvSphere boundingSphere;

private:
    // Per shared lit geometry of the tree, in walk order: the packed colour
    // of each vertex of its parts, as the last lighting left them.
    std::vector<std::vector<uint32_t>> ownColours_;
};
