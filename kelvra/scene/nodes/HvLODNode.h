// HvLODNode (type id 9): a group that draws exactly one child, chosen at each
// draw by the node's size on the screen: v = 1 − (r·L / dist) / (window top −
// window bottom), and level i is chosen when levelMin[i] ≤ v < levelMax[i]
// (the last match wins, level 0 without one). Ray queries go to child 0 only.
//
// Guards: a node at the camera's position (dist 0) or a camera with an empty
// window draws level 0; a chosen level with no child draws nothing and a node
// without children answers no ray query below itself.
//
// HvBillboardNode (type id 6): a group that turns its children toward the
// camera at each draw. Facing modes: 0 fully, 1 about its own z axis, 2 along
// the camera's axes; the base rotation is the world rotation its transform
// update gave it.
//
// Stream forms after the group's: LOD: level count, the lower bounds, the
// upper bounds (counts checked against the bytes left); billboard: the facing
// mode.
#pragma once

#include <cstdint>
#include <vector>

#include "foundation/HvMatrix3.h"
#include "scene/nodes/HvNode.h"

class HvLODNode : public HvNode {
public:
    static constexpr int32_t kTypeId = 9;

    HvLODNode();

    bool Read(std::istream& in) override;
    bool Write(std::ostream& out) const override;
    void Render(HvCamera* camera, int32_t counter) override;
    void QueryRay(const HvVector3& origin, const HvVector3& direction, HvNodeRayQuery& query) override;
    bool ReadModelRecord(std::istream& in, int32_t count, int32_t extra) override;

    // The level the camera would see now (step 2 to 4 of the choice).
    uint32_t ChooseLevel(const HvCamera& camera) const;

    uint32_t currentLevel = 0;
    std::vector<float> levelMin;
    std::vector<float> levelMax;

private:
    bool ReadLevels(std::istream& in);
    void WriteLevels(std::ostream& out) const;
};

class HvBillboardNode : public HvNode {
public:
    HvBillboardNode() = default;

    bool Read(std::istream& in) override;
    bool Write(std::ostream& out) const override;
    void Render(HvCamera* camera, int32_t counter) override;
    void ComputeWorldTransform() override;
    bool ReadModelRecord(std::istream& in, int32_t count, int32_t extra) override;

    // Turns the node for a camera at cameraPosition with axes (first, second,
    // third), then updates the children's world transforms.
    void Orient(const HvVector3& cameraPosition, const HvVector3& first, const HvVector3& second,
                const HvVector3& third);
    // The turn A of a facing mode (identity where nothing applies).
    HvMatrix3 Facing(const HvVector3& cameraPosition, const HvVector3& first, const HvVector3& second,
                     const HvVector3& third) const;

    uint32_t facingMode = 0;
    HvMatrix3 baseRotation{1, 0, 0, 0, 1, 0, 0, 0, 1};

private:
    // The last turn Orient computed and what it was computed from: a node
    // and a camera that have not moved get the same turn without the facing
    // arithmetic again (inputs compared bit for bit).
    struct OrientInputs {
        HvVector3 camera, first, second, third, position;
        HvMatrix3 base;
        float scale = 0.0f;
        uint32_t mode = 0;
    };
    OrientInputs orientInputs_{};
    HvMatrix3 orientedRotation_{};
    bool orientKnown_ = false;
};
