// HvMorphGeometryNode: a geometry node (type id 4) whose positions are blended
// from morph targets by weights that weight keys animate; its keyframe
// controller is its time base. Update evaluates the weights at the local time,
// blends the positions and the local sphere, recomputes every face plane and
// the bounds.
//
// Blend modes: 0 absolute (sum of weight × target), 1 relative (target 0 plus
// the weighted sum of the others), anything else leaves the positions alone.
//
// Stream form after the geometry node's: the controller's full form, blend
// mode, key count, each weight key, target count, the weights, then every
// target's P positions (P = the geometry node's position count). The target
// spheres are not stored: the owner runs ComputeTargetSpheres after a read or
// a copy. Counts are checked against the bytes left, and a key that would
// write more weights than there are targets fails the read; a failed read
// leaves the morph fields as they were.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <vector>

#include "foundation/HvSphere.h"
#include "foundation/HvVector3.h"
#include "scene/geometry/HvGeometryNode.h"
#include "scene/animation/HvKey.h"
#include "scene/animation/HvKeyframeController.h"

class HvMorphGeometryNode : public HvGeometryNode, public HvKeyframeController {
public:
    static constexpr int32_t kTypeId = 4;
    static constexpr uint32_t kWeightKeyBytes = 48;

    HvMorphGeometryNode();
    HvMorphGeometryNode(const HvMorphGeometryNode&) = delete;
    HvMorphGeometryNode& operator=(const HvMorphGeometryNode&) = delete;
    ~HvMorphGeometryNode() override;

    // Controller settings, geometry, blend mode, keys, weights and targets;
    // the target spheres are sized but not filled.
    void CopyMorph(const HvMorphGeometryNode& other);

    bool Read(std::istream& in) override;
    bool Write(std::ostream& out) const override;

    void Update(float time) override;
    void Evaluate(float t);
    void ComputeTargetSpheres();

    // Takes the keys (owned from now), ascending by time, and widens the
    // controller's range with their times.
    void SetKeys(std::vector<std::unique_ptr<HvTCBWeightKey>> fresh);
    // Target count n, each target sized to the node's positions.
    void SetTargetCount(uint32_t n);

    uint32_t blendMode = 0;
    uint32_t lastKeyIndex = 0;
    std::vector<std::unique_ptr<HvTCBWeightKey>> keys;
    std::vector<float> weights;
    std::vector<std::vector<HvVector3>> targets;
    std::vector<HvSphere> targetSpheres{HvSphere()};

private:
    void PrepareKeys();
};
