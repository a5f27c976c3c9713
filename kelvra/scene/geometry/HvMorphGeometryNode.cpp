/*
 * Keeps the blended positions, weights, keys and target spheres of a morph node in step while it
 * is copied, edited, streamed and animated. A frame goes from Update through the controller's time
 * mapping into Evaluate, which writes the weights and then the positions and local sphere.
 * Positions fix the length of each target, so geometry has to be in place before targets are
 * sized. Target spheres are filled in a separate step, which has to follow a copy, a read or a
 * change of target count.
 */
#include "scene/geometry/HvMorphGeometryNode.h"

#include <istream>
#include <ostream>

#include "foundation/HvLog.h"
#include "foundation/HvStreamIO.h"

HvMorphGeometryNode::HvMorphGeometryNode() { typeId = kTypeId; }

HvMorphGeometryNode::~HvMorphGeometryNode() = default;

void HvMorphGeometryNode::CopyMorph(const HvMorphGeometryNode& other)
{
    // Copying onto itself would clear the very keys the loop below is meant to clone.
    if (&other == this) return;
    HvKeyframeController::CopyFrom(other);
    CopyGeometry(other);
    blendMode = other.blendMode;
    keys.clear();
    for (const auto& k : other.keys) keys.push_back(std::make_unique<HvTCBWeightKey>(*k));
    weights = other.weights;
    const size_t p = static_cast<size_t>(positions.Count());
    targets = other.targets;
    // Runs after CopyGeometry, so the length is the copied position count; shorter targets gain
    // default vectors.
    for (auto& t : targets) t.resize(p);
    targetSpheres.assign(targets.empty() ? 1 : targets.size(), HvSphere());
}

void HvMorphGeometryNode::SetKeys(std::vector<std::unique_ptr<HvTCBWeightKey>> fresh)
{
    keys = std::move(fresh);
    // The index refers into the list just replaced, so the search starts over.
    lastKeyIndex = 0;
    PrepareKeys();
}

void HvMorphGeometryNode::PrepareKeys()
{
    if (keys.empty()) return;
    std::vector<HvWeightKey*> raw;
    for (auto& k : keys) raw.push_back(k.get());
    float first = startTime, last = endTime;
    keys[0]->Prepare(static_cast<uint32_t>(raw.size()), raw.data(), first, last);
    WidenRange(first, last);
}

// Kept targets and weights hold their values and new weights start at 0, but every sphere is
// reset, so ComputeTargetSpheres is due again.
void HvMorphGeometryNode::SetTargetCount(uint32_t n)
{
    targets.resize(n);
    for (auto& t : targets) t.resize(static_cast<size_t>(positions.Count()));
    weights.resize(n);
    targetSpheres.assign(n ? n : 1, HvSphere());
}

void HvMorphGeometryNode::Update(float time)
{
    if (keys.empty()) return;
    Evaluate(EvaluateTime(time));
    // Planes and bounds are derived from the positions Evaluate has just blended, so they come
    // after it.
    ComputeAllFacePlanes();
    UpdateBounds();
}

// Takes local time, already mapped by EvaluateTime. With x values 1 and 2 and weights 0.5 and 0.5,
// absolute mode gives 0.5 + 1 = 1.5; relative mode ignores weight 0 and gives 1 + 1 = 2.
void HvMorphGeometryNode::Evaluate(float t)
{
    if (keys.empty() || weights.empty()) return;
    std::vector<HvTCBWeightKey*> raw;
    for (auto& k : keys) raw.push_back(k.get());
    HvEvaluateWeightTrack(raw.data(), static_cast<uint32_t>(raw.size()), t, lastKeyIndex, weights.data());

    // In other modes the weights are still brought up to date.
    if (blendMode > 1) return;
    const size_t n = targets.size();
    const int32_t p = positions.Count();
    const size_t first = blendMode == 0 ? 0 : 1;
    for (int32_t j = 0; j < p; ++j) {
        HvVector3 sum = blendMode == 0 ? HvVector3::kZero : targets[0][size_t(j)];
        for (size_t i = first; i < n; ++i) sum = sum + targets[i][size_t(j)] * weights[i];
        positions[j] = sum;
    }
    if (targetSpheres.size() < n) return;
    HvSphere s = blendMode == 0 ? HvSphere(HvVector3::kZero, 0.0f) : targetSpheres[0];
    for (size_t i = first; i < n; ++i) {
        // Centre and radius blend like the positions: radii 2 and 4 with weights 0.25 and 0.75
        // give 3.5 in absolute mode.
        s.centre = s.centre + targetSpheres[i].centre * weights[i];
        s.radius += targetSpheres[i].radius * weights[i];
    }
    localSphere = s;
}

void HvMorphGeometryNode::ComputeTargetSpheres()
{
    if (positions.Count() == 0) {
        if (!targetSpheres.empty()) targetSpheres[0] = HvSphere();
        return;
    }
    targetSpheres.assign(targets.empty() ? 1 : targets.size(), HvSphere());
    for (size_t i = 0; i < targets.size(); ++i)
        targetSpheres[i].FromPoints(static_cast<int32_t>(targets[i].size()), targets[i].data());
}

bool HvMorphGeometryNode::Read(std::istream& in)
{
    const bool geometryRead = HvGeometryNode::Read(in);
    // The geometry part's read names the node a plain geometry node; the
    // class says it is a morph node, whatever follows.
    typeId = kTypeId;
    if (!geometryRead) return false;
    HvKeyframeController controller;
    uint32_t mode = 0, keyCount = 0, targetCount = 0;
    if (!controller.Read(in) || !ReadLE(in, mode) || !ReadLE(in, keyCount)) return false;
    if (!HvStreamHolds(in, keyCount, kWeightKeyBytes)) {
        HvLog::Line("HvMorphGeometryNode: ", keyCount, " weight keys do not fit in the stream");
        return false;
    }
    std::vector<std::unique_ptr<HvTCBWeightKey>> fresh;
    uint32_t widest = 0;
    for (uint32_t i = 0; i < keyCount; ++i) {
        auto k = std::make_unique<HvTCBWeightKey>();
        if (!k->Read(in)) return false;
        widest = k->weightCount > widest ? k->weightCount : widest;
        fresh.push_back(std::move(k));
    }
    const uint64_t p = static_cast<uint64_t>(positions.Count());
    // A target takes one 4-byte weight and p positions of 12 bytes, so 100 positions need 1204
    // bytes per target; 64-bit arithmetic keeps the product from wrapping.
    if (!ReadLE(in, targetCount) || !HvStreamHolds(in, targetCount, 4 + p * 12)) {
        HvLog::Line("HvMorphGeometryNode: ", targetCount, " targets do not fit in the stream");
        return false;
    }
    if (widest > targetCount) {
        HvLog::Line("HvMorphGeometryNode: a key writes ", widest, " weights for ", targetCount, " targets");
        // The bytes themselves were read without error, so the stream has to be marked failed by
        // hand.
        in.setstate(std::ios::failbit);
        return false;
    }
    std::vector<float> w(targetCount);
    for (float& f : w)
        if (!ReadLE(in, f)) return false;
    std::vector<std::vector<HvVector3>> t(targetCount, std::vector<HvVector3>(p));
    for (auto& target : t)
        for (HvVector3& v : target)
            if (!v.Read(in)) return false;

    // Commits start here, after the last read that can fail; the cast assigns the controller part
    // alone.
    static_cast<HvKeyframeController&>(*this) = controller;
    blendMode = mode;
    keys = std::move(fresh);
    lastKeyIndex = 0;
    if (!keys.empty()) {
        // The stored controller range holds; Prepare only fills the splines.
        std::vector<HvWeightKey*> raw;
        for (auto& k : keys) raw.push_back(k.get());
        float first = 0, last = 0;
        keys[0]->Prepare(static_cast<uint32_t>(raw.size()), raw.data(), first, last);
    }
    weights = std::move(w);
    targets = std::move(t);
    targetSpheres.assign(targetCount ? targetCount : 1, HvSphere());
    return true;
}

bool HvMorphGeometryNode::Write(std::ostream& out) const
{
    if (!HvGeometryNode::Write(out) || !HvKeyframeController::Write(out)) return false;
    WriteLE(out, blendMode);
    WriteLE(out, static_cast<uint32_t>(keys.size()));
    for (const auto& k : keys) k->Write(out);
    WriteLE(out, static_cast<uint32_t>(targets.size()));
    for (size_t i = 0; i < targets.size(); ++i) WriteLE(out, i < weights.size() ? weights[i] : 0.0f);
    const size_t p = static_cast<size_t>(positions.Count());
    // Writes exactly p vectors per target, as Read expects: a target of 3 with p = 5 gains two
    // zero vectors, a longer one is cut.
    for (const auto& target : targets)
        for (size_t j = 0; j < p; ++j) (j < target.size() ? target[j] : HvVector3::kZero).Write(out);
    return static_cast<bool>(out);
}
