// HvGeometryNode: the scene node of static triangle geometry (node type 3).
// It owns one array of vertex positions that all its mesh parts share, the
// parts themselves (HvMeshPart), a list of named locators, and the flags the
// model loaders set from the file.
//
// Invariants: every part is bound to this node's positions, and every vertex
// record's position index lies inside them (Read refuses a stream that breaks
// this, the builders keep it). The local sphere covers the positions. The
// node owns its parts and locators.
//
// User objects: an object of the scene interface's host may ride on a node;
// five process-wide callbacks release, clone, read, write and prepare it.
//
// Stream form after the transform-node form: position count N, N positions
// (x, y, z), part count P, P parts in their own form, then the user object's
// data when a user object and the write callback are set. Read is
// all-or-nothing and bounded: counts are checked against the bytes left, and
// a node whose parts together would need 65,536 vertices or more (16-bit
// indices) is refused.
//
// Device side: a batched node (the default) puts its unsorted parts into mesh
// batches grouped by render states and vertex format, one per group, owned by
// the node; an unbatched node builds one vertex and one index buffer for all
// its parts and lends them to the parts, which draw their ranges. Either is
// made by the first Render (which needs the published device), refilled
// while deviceDirty is set and given back by ReleaseDeviceResources; nodes
// with default-pool buffers are listed class-wide for ReleaseAllDeviceBuffers
// before a device reset, and their next Render makes everything again.
// Render culls the node and then its parts by their world spheres against the
// camera's clip planes and occluders, queues sorted parts in the camera's
// draw list, marks batched parts, draws the others, then the batches, and
// keeps the device's models and meshes drawn and culled tallies. Once warm, a
// frame allocates nothing.
//
// The colour state and the texture-variant swap read and replace states of
// the renderer's sets; with another binding (a test stand-in) they change
// nothing.
//
// Not here yet: the per-part update of the effect objects before a part is
// drawn, and the renderer's walk of a model tree for the variant swap.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <vector>

#include "foundation/HvArray.h"
#include "foundation/HvQuaternion.h"
#include "foundation/HvString.h"
#include "foundation/HvVector3.h"
#include "scene/geometry/HvMeshPart.h"
#include "scene/nodes/HvTransformNode.h"

class HvGeometryNode;
class HvMeshBatch;
struct IDirect3DVertexBuffer8;
struct IDirect3DIndexBuffer8;

struct HvNamedLocator {
    HvString name;
    HvVector3 position;
    HvQuaternion rotation{0, 0, 0, 1};
    HvGeometryNode* owner = nullptr;
};

struct HvGeometryUserCallbacks {
    void (*release)(void* object) = nullptr;
    void* (*clone)(void* object, HvGeometryNode* fresh) = nullptr;
    bool (*read)(void* object, std::istream& in) = nullptr;
    bool (*write)(void* object, std::ostream& out) = nullptr;
    void (*prepare)(void* object) = nullptr;
};

class HvGeometryNode : public HvTransformNode {
public:
    static constexpr int32_t kTypeId = 3;
    static constexpr int32_t kMaxVertices = 65535;

    HvGeometryNode();
    // The transform part, the three file flags, positions, locators (owned by
    // the copy) and a copy of every part bound to the copy's positions.
    explicit HvGeometryNode(const HvGeometryNode& other);
    HvGeometryNode& operator=(const HvGeometryNode&) = delete;
    // The copy constructor's work on an existing node; its parts are replaced.
    void CopyGeometry(const HvGeometryNode& other);
    ~HvGeometryNode() override;

    // A copy with its bounds, prepared, with its user object cloned.
    virtual HvGeometryNode* Clone() const;

    void SetVersion(int32_t newVersion) override;
    bool Read(std::istream& in) override;
    bool Write(std::ostream& out) const override;
    bool ReadGeometry(std::istream& in);
    bool WriteGeometry(std::ostream& out) const;

    uint8_t SetSorted(uint8_t value, uint32_t recursive) override;
    void SetLightingMode(int32_t mode, uint32_t recursive) override;
    void SetDistance(int32_t value) override; // the parts' only
    void LoadTextures(uint32_t flags) override;
    void ReleaseTextures() override;
    // Base preparation, then the prepare callback.
    void Prepare();
    void Render(HvCamera* camera, int32_t counter) override;
    // The node's set over the current states, captured; every part captures
    // its own under it; then the set is popped.
    void CaptureStates() override;
    void QueryRay(const HvVector3& origin, const HvVector3& direction, HvNodeRayQuery& query) override;
    HvBoundingBox GetBoundingBox() const override; // of the positions, local
    void ResetTransform() override;
    void UpdateWorld() override;
    void ComputeWorldTransform() override;
    bool IsGeometry() const override { return true; }
    virtual bool ContainsPart(uint32_t serial) const;
    virtual HvGeometryNode* FindPartOwner(uint32_t serial);
    // The part with that serial id, or null.
    HvMeshPart* FindPartBySerial(uint32_t serial) const;

    void UpdateBounds();
    void ComputeFacePlanes(HvMeshPart& part);
    void ComputeAllFacePlanes();
    void MergePartsByTexture();
    void NormalizeVertexColors();
    void SetPartsColor(const HvVertexColour& colour, bool force);
    // Every part gets the colour state (kind 7) of its own set, or else the
    // node's, through ApplyColour; a part with neither is left alone.
    virtual void ApplyColourState();
    // Every part's texture (kind 6 when useKind6Texture, else kind 1) swapped
    // for the variant of the suffix (see VariantFileName); a part without the
    // state, or whose variant cannot be loaded, keeps its texture. A batched
    // part leaves its batch.
    void ApplyTextureVariant(const HvString& suffix);
    // The static-lighting steps of a room or scene object: every vertex
    // colour starts at the ambient colour, the lights add to (or take from)
    // it, Finish clamps each channel to 0..1 and packs it (a sum past full
    // brightness stays at 255 instead of wrapping), Commit marks the node and
    // its parts for the device. None of them allocates.
    void BeginLighting(const HvVertexColour& ambient);
    void FinishLighting();
    void CommitLighting();
    bool FindLocator(const HvString& name, int32_t& index) const;
    bool FindLocatorContaining(const HvString& text, int32_t& index) const;
    // The locator of that exact name, or null.
    const HvNamedLocator* FindPart(const HvString& name) const;
    void BuildBox(float x, float y, float z);
    void BuildSphere(int32_t segments, float radius);

    // The variant texture's file name: the base name less as many characters
    // as the suffix has, the suffix, ".hvb". False for a base name shorter
    // than the suffix.
    static bool VariantFileName(const HvString& baseName, const HvString& suffix, HvString& out);

    // Takes a part (owned from now), bound to the positions; false when the
    // node's total vertex count would pass 16-bit indices.
    bool AddPart(HvMeshPart* part);
    int32_t TotalVertexCount() const;

    static HvGeometryUserCallbacks& UserCallbacks();

    // The device side (see the top of this file).
    // The interleaved vertices of all parts in the format chosen over them
    // (false, only the indices built, for more than two texture sets).
    bool BuildVertexData();
    bool CreateDeviceBuffers();
    void RefreshDeviceBuffers(bool rebuild);
    void ReleaseDeviceResources();
    void BuildBatches();
    void ResetBatchMarks();
    void DrawBatches(int32_t counter);
    void UpdateBatchMatrices();
    static void ReleaseAllDeviceBuffers();
    static int32_t DefaultPoolCount();

    uint8_t instanceMatrices = 0;
    HvArray<HvVector3> positions{1};
    // Normals that faces built at run time refer to by index.
    HvArray<HvVector3> normals{1};
    uint32_t partCount = 0;
    HvArray<HvMeshPart*> parts{1};
    HvArray<HvNamedLocator> locators{1};
    uint8_t keepTextures = 0;
    uint8_t fileFlag2 = 0;
    uint8_t fileFlag3 = 0;
    void* userObject = nullptr;
    uint8_t dynamicBuffers = 0;
    uint8_t externalGeometry = 0;
    IDirect3DVertexBuffer8* vertexBuffer = nullptr;
    std::vector<uint8_t> vertexData;
    IDirect3DIndexBuffer8* indexBuffer = nullptr;
    std::vector<uint16_t> indexData;
    uint8_t indicesUploaded = 0;
    uint32_t vertexFvf = 0;
    uint32_t vertexFormat = 13; // none chosen yet
    uint8_t batched = 1;
    HvArray<HvMeshBatch*> batches{1}; // owned
    // Set on geometry that the map's static lights and light switches leave
    // alone (its colours and textures are its own).
    uint8_t excludedFromStaticLighting = 0;
    // Set on geometry whose colours were lit beforehand: the scene node that
    // holds it is not lit dynamically.
    uint8_t preLit = 0;
    // The scene node whose lit colours a geometry shared by several placed
    // objects carries now (see HvSceneNode::ShowOwnColours); null for none.
    const void* colourHolder = nullptr;
    // Set by the display on the models of inventory items: the highlighted
    // look of a firearm's model, and the item's second flag. The node only
    // carries them; a copy starts without them.
    uint8_t highlight = 0;
    uint8_t secondFlag = 0;

private:
    bool ReadBody(std::istream& in, bool withUserObject);
    bool WriteBody(std::ostream& out, bool withUserObject) const;
    void DestroyParts();
    void BindParts();
    void DrawPart(HvMeshPart& part, HvCamera* camera, bool sortedWalk, int32_t counter);
    void Unlist();
    bool batchesBuilt_ = false; // BuildBatches ran since the last release
    bool listed_ = false;       // on the default-pool list
};
