// HvInstanceNode: the scene node that carries many placed copies of a few
// models in one node (model-file node chunk 52). Its groups (HvInstanceGroup)
// each hold a box and their placements; the node reads itself and its groups,
// keeps one shared, blend-ready copy of each distinct model the groups name
// (the fade copies of the cross-fade), culls whole groups by their box before
// drawing them, and maps a placement back to its group and placement index.
//
// It keeps HvNode's type id; IsInstanceGroup answers true for it, and the
// static lighting hands it its lights apart (ApplyLight, ApplyNodeLight).
//
// Record after the HvNode model record: bounds (min, max: 6 floats), i32
// group count (a negative count gives no groups), the groups' records. The
// read is bounded and all-or-nothing: a group that fails to read fails the
// node, and every model taken for it is given back.
//
// It lives in the renderer, beside the groups it owns, because it draws and
// reaches the render device and the model cache; the engine foundation stays
// free of the renderer.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <vector>

#include "foundation/HvArray.h"
#include "foundation/HvBoundingBox.h"
#include "scene/nodes/HvInstanceGroup.h"
#include "scene/nodes/HvNode.h"

class HvInstanceNode : public HvNode {
public:
    static constexpr int32_t kMaxGroups = 65535;

    HvInstanceNode() = default;
    ~HvInstanceNode() override;

    bool ReadModelRecord(std::istream& in, int32_t a, int32_t b) override;
    void Render(HvCamera* camera, int32_t flags) override;
    void ResetTransform() override;
    // The world sphere is the local one: the placements carry their own place.
    void ComputeWorldBounds() override { worldSphere = localSphere; }
    bool IsInstanceGroup() const override { return true; }
    // The static-lighting passes: each group's share, then HvNode's.
    void SetGeometryColour(const HvVertexColour& colour) override;
    void NormaliseGeometryColours() override;
    void RefreshGeometry() override;

    // A light to the groups it reaches: a light of a local kind skips every
    // group whose box its sphere of reach (position, range) does not touch;
    // map lights of kinds 0, 2 and 6 and engine lights of kinds 0 and 1
    // reach every group. flags and test are handed on unchanged.
    void ApplyLight(const HvLightSource& light, int32_t flags, HvLightTest test);
    void ApplyNodeLight(const HvLight& light, int32_t flags, HvLightTest test);


    // The shared model (fade copy) of that lower-case name: on its first
    // request a private copy from the model cache, never the node a
    // placement holds; null, nothing kept, when it cannot be loaded.
    HvGeometryNode* GetSharedModel(const HvString& modelName);
    // The group and placement indices of a placement record; false, outputs
    // untouched, when it is none of this node's.
    bool LocateInstance(const HvModelInstance* record, uint16_t& group, uint16_t& copy) const;

    int32_t GroupCount() const { return static_cast<int32_t>(groups.size()); }
    HvInstanceGroup& Group(int32_t i) { return *groups[static_cast<size_t>(i)]; }

    HvBoundingBox bounds;
    std::vector<std::unique_ptr<HvInstanceGroup>> groups;
    HvArray<HvGeometryNode*> sharedModels{1};

private:
    void ReleaseShared(HvArray<HvGeometryNode*>& models);
    void PrepareShared(HvGeometryNode& model);
};
