/*
 * Derives a node's world placement from its local transform and its parent's world values, and
 * keeps its attachments and stream form. UpdateWorld computes the transform first and the bounds
 * second, because the bounds are built from the new world position, rotation and scale.
 * UpdateTransform then passes the change up the parent chain so that the ancestors' spheres
 * follow. Nothing here updates a parent's transform, so parents must be up to date before their
 * children. Reading fills temporaries and commits them together, and leaves the world position,
 * rotation and scale for a later update.
 */
#include "scene/nodes/HvTransformNode.h"

#include <algorithm>
#include <istream>
#include <ostream>

#include "foundation/HvLog.h"
#include "foundation/HvMathStream.h"
#include "foundation/HvStreamIO.h"

HvTransformNode::HvTransformNode() = default;

HvTransformNode::~HvTransformNode()
{
    // Each well-behaved element removes itself, so the count drops by one a
    // turn; one that does not is removed here instead of spinning forever.
    for (int32_t turns = attachments.Count(); attachments.Count() > 0 && turns > 0; --turns) {
        // The count is taken before DetachFrom, which is expected to shrink the array. The pointer
        // is copied out for the same reason, and RemoveAttachment later only compares it.
        const int32_t before = attachments.Count();
        HvNodeAttachment* first = attachments[0];
        first->DetachFrom(this);
        if (attachments.Count() >= before) {
            HvLog::Line("HvTransformNode: an attachment of \"", name.CStr(), "\" did not detach");
            RemoveAttachment(first);
        }
    }
    attachments.SetCapacity(0);
}

HvTransformNode& HvTransformNode::operator=(const HvTransformNode& other)
{
    if (this == &other) return *this;
    HvGraphNode::operator=(other);
    matrixMode = other.matrixMode;
    inheritsTransform = other.inheritsTransform;
    localPosition = other.localPosition;
    localRotation = other.localRotation;
    localScale = other.localScale;
    // The matrix comes from other while worldPosition, worldRotation and worldScale keep their old
    // values, so they agree again only after UpdateWorld.
    std::copy(std::begin(other.worldMatrix), std::end(other.worldMatrix), worldMatrix);
    return *this;
}

void HvTransformNode::AddAttachment(HvNodeAttachment* element) { attachments.Append(element); }

HvNodeAttachment* HvTransformNode::FirstAttachment(int32_t kind) const
{
    for (HvNodeAttachment* element : attachments)
        if (element && element->kind == kind) return element;
    return nullptr;
}

bool HvTransformNode::RemoveAttachment(HvNodeAttachment* element)
{
    const int32_t n = attachments.Count();
    for (int32_t i = 0; i < n; ++i) {
        if (attachments[i] != element) continue;
        // Closes the gap by shifting the later elements down one place, which keeps their order;
        // FirstAttachment depends on it. Only the first match goes, so an element added twice
        // stays attached once.
        for (int32_t k = i + 1; k < n; ++k) attachments[k - 1] = attachments[k];
        attachments.SetSize(n - 1);
        return true;
    }
    return false;
}

void HvTransformNode::UpdateTransform()
{
    // The node's own sphere must be current before the parent recomputes its bounds.
    UpdateWorld();
    if (parent) parent->UpdateBoundsUpward();
}

HvBoundingBox HvTransformNode::GetBoundingBox() const { return HvBoundingBox(); }

void HvTransformNode::ResetTransform()
{
    // The world values become identity even under a parent, until the next UpdateWorld applies the
    // parent's transform again. The world sphere is not touched.
    localPosition = worldPosition = HvVector3::kZero;
    localRotation.SetIdentity();
    worldRotation.SetIdentity();
    localScale = worldScale = 1.0f;
}

void HvTransformNode::UpdateWorld()
{
    ComputeWorldTransform();
    ComputeWorldBounds();
}

void HvTransformNode::UpdateBoundsUpward()
{
    // Works from this node to the root, so each ancestor sees bounds below it that are already
    // renewed.
    ComputeWorldBounds();
    if (parent) parent->UpdateBoundsUpward();
}

void HvTransformNode::ComputeWorldTransform()
{
    if (parent) {
        HvVector3 rotated;
        HvMatrix3::Transform(rotated, parent->worldRotation, localPosition);
        // The local offset is turned and scaled by the parent before its position is added. With
        // an unrotated parent at (10, 0, 0) of scale 2, a local position of (1, 0, 0) gives (12,
        // 0, 0), and a local scale of 3 gives a world scale of 6.
        worldPosition = parent->worldPosition + rotated * parent->worldScale;
        Matrix3Multiply(worldRotation, parent->worldRotation, localRotation);
        worldScale = localScale * parent->worldScale;
    } else {
        worldPosition = localPosition;
        worldRotation = localRotation;
        worldScale = localScale;
    }
    const float* R = worldRotation.m;
    for (int i = 0; i < 3; ++i) {
        // The rotation is written transposed, as row vectors need: row 0 takes R[0], R[3] and
        // R[6]. The translation then goes into the last row, elements 12 to 14.
        for (int j = 0; j < 3; ++j) worldMatrix[4 * i + j] = worldScale * R[3 * j + i];
        worldMatrix[4 * i + 3] = 0.0f;
    }
    worldMatrix[12] = worldPosition.x;
    worldMatrix[13] = worldPosition.y;
    worldMatrix[14] = worldPosition.z;
    worldMatrix[15] = 1.0f;
}

void HvTransformNode::ComputeWorldBounds()
{
    HvVector3 rotated;
    HvMatrix3::Transform(rotated, worldRotation, localSphere.centre);
    worldSphere.centre = worldPosition + rotated * worldScale;
    worldSphere.radius = localSphere.radius * worldScale;
}

bool HvTransformNode::ReadTransformFields(std::istream& in, TransformFields& out)
{
    float position[3];
    // On failure out may be partly filled, so callers pass a temporary and commit only on true.
    if (!ReadLE(in, out.matrixMode) || !HvReadFloats(in, position, 3) || !HvReadFloats(in, out.localRotation.m, 9) ||
        !ReadLE(in, out.localScale) || !HvReadFloats(in, out.worldMatrix, 16))
        return false;
    out.localPosition = HvVector3(position[0], position[1], position[2]);
    return true;
}

void HvTransformNode::CommitTransformFields(const TransformFields& fields)
{
    matrixMode = fields.matrixMode;
    localPosition = fields.localPosition;
    localRotation = fields.localRotation;
    localScale = fields.localScale;
    std::copy(std::begin(fields.worldMatrix), std::end(fields.worldMatrix), worldMatrix);
}

void HvTransformNode::WriteTransformFields(std::ostream& out) const
{
    WriteLE(out, matrixMode);
    const float position[3] = {localPosition.x, localPosition.y, localPosition.z};
    HvWriteFloats(out, position, 3);
    HvWriteFloats(out, localRotation.m, 9);
    WriteLE(out, localScale);
    HvWriteFloats(out, worldMatrix, 16);
}

bool HvTransformNode::Read(std::istream& in)
{
    Header header;
    GraphFields graph;
    TransformFields transform;
    if (!ReadHeader(in, header) || !ReadGraphFields(in, graph) || !ReadTransformFields(in, transform)) return false;
    Commit(header);
    CommitGraphFields(graph);
    CommitTransformFields(transform);
    return true;
}

bool HvTransformNode::Write(std::ostream& out) const
{
    // The states are asked first, so a refusal leaves no bytes in the stream.
    if (!CanWriteStates() || !HvSceneObject::Write(out) || !WriteGraphFields(out)) return false;
    WriteTransformFields(out);
    return static_cast<bool>(out);
}
