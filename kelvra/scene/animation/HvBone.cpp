/*
 * Builds, binds, measures and stores a character's bone tree. Skins must be allocated before
 * vertices are added, a mesh is bound or a skin record is read, because those steps act only on
 * skin indices below skinCount. Binding works out world transforms from parent to child, turns the
 * listed mesh vertices into bone-frame positions and, for skin 0, derives the hit volumes from
 * them. The file functions store the tree and the skins separately, and the skin records rely on
 * the tree having the same shape when they are read back.
 */
#include "scene/animation/HvBone.h"

#include "foundation/HvLog.h"
#include "foundation/HvStreamIO.h"
#include "scene/geometry/HvGeometryNode.h"

#include <new>

bool HvBoneVolume::Read(std::istream& in)
{
    return sphereCentre.Read(in) && ReadLE(in, sphereRadius) && capsuleBottom.Read(in) && capsuleTop.Read(in) &&
           ReadLE(in, capsuleRadius);
}

bool HvBoneVolume::Write(std::ostream& out) const
{
    // The order must match Read, which takes eleven floats with no tags between them.
    sphereCentre.Write(out);
    WriteLE(out, sphereRadius);
    capsuleBottom.Write(out);
    capsuleTop.Write(out);
    WriteLE(out, capsuleRadius);
    return static_cast<bool>(out);
}

HvBoneExtents::HvBoneExtents()
{
    box.AddPoint(HvVector3(0.0f, 0.0f, 0.0f));
    box.AddPoint(HvVector3(-1.0f, -0.1f, -1.0f));
    box.AddPoint(HvVector3(0.0f, 0.1f, 0.8f));
}

HvBone::HvBone(HvBone* parent_)
    : parent(parent_), volume(std::make_unique<HvBoneVolume>()), extents(std::make_unique<HvBoneExtents>())
{
    bindMatrix.SetIdentity();
    // The terms are derived from worldRotation, so they are filled here to make ToBoneFrame usable
    // before the first bind.
    ComputeInverseTerms();
}

HvBone::~HvBone()
{
    // Freeing children recurses one level per generation. The parent's link to this bone is not
    // cleared, so a bone deleted on its own must be unlinked first.
    delete firstChild;
    // The sibling chain is freed in a loop so that a long chain costs no
    // recursion depth.
    HvBone* s = nextSibling;
    while (s) {
        HvBone* n = s->nextSibling;
        // Without this cut, deleting s would free the rest of the chain and leave n dangling.
        s->nextSibling = nullptr;
        delete s;
        s = n;
    }
    for (HvBoneAttachment* a : attachments) delete a;
}

std::unique_ptr<HvBoneTable> HvBone::MakeTable()
{
    return std::make_unique<HvBoneTable>(HvString(""), nullptr, kBoneTableSlots);
}

bool HvBone::EnterIntoTable(HvBoneTable& table, HvBone* bone)
{
    // A null or nameless bone counts as success, so unnamed bones do not make a skeleton fail to
    // load.
    if (!bone || bone->name.Length() == 0) return true;
    if (table.Add(bone->name, bone)) return true;
    HvLog::Line("HvBone: bone table full, cannot enter bone ", bone->name.CStr());
    return false;
}

HvVector3 HvBone::LocalPositionOf(const HvBoneTable& table, const HvString& name)
{
    const HvBone* bone = table.Get(name);
    return bone ? bone->localPosition : HvVector3::kZero;
}

void HvBone::ComputeInverseTerms()
{
    // The conjugate is the inverse only for a unit quaternion. Call this again after each change
    // to worldRotation, or ToBoneFrame keeps using the old rotation.
    const HvQuaternion conjugate(-worldRotation.x, -worldRotation.y, -worldRotation.z, worldRotation.w);
    conjugate.PrepareRotation(inverseRotationTerms);
}

bool HvBone::AllocateSkins(int32_t count)
{
    // Skins are allocated once per bone; a second call fails and leaves the existing ones
    // untouched.
    if (skinCount != 0 || count < 1) return false;
    skins.reset(new (std::nothrow) HvBoneSkin[static_cast<size_t>(count)]);
    if (!skins) return false;
    skinCount = count;
    // Both branches are tried even after one fails, so a false result can leave part of the tree
    // with skins.
    bool ok = true;
    if (firstChild) ok = firstChild->AllocateSkins(count) && ok;
    if (nextSibling) ok = nextSibling->AllocateSkins(count) && ok;
    return ok;
}

bool HvBone::AddSkinVertex(uint32_t vertexIndex, int32_t skinIndex, uint8_t withWeight, float weight)
{
    if (skinIndex < 0 || skinIndex >= skinCount) return false;
    HvBoneSkin& s = skins[skinIndex];
    if (s.vertexIndices.Append(vertexIndex) < 0) return false;
    // weights[k] belongs to vertexIndices[k] only while each call for this skin passes withWeight
    // 1; any other value adds an index without a weight.
    if (withWeight == 1) s.weights.Append(weight);
    return true;
}

void HvBone::SetSkinMesh(HvGeometryNode* mesh, int32_t skinIndex)
{
    // Only the mesh pointer changes. A bone without this skin is passed over but its children are
    // still visited, whereas BindMesh stops there.
    for (HvBone* b = this; b; b = b->nextSibling) {
        if (skinIndex >= 0 && skinIndex < b->skinCount) b->skins[skinIndex].mesh = mesh;
        if (b->firstChild) b->firstChild->SetSkinMesh(mesh, skinIndex);
    }
}

void HvBone::BindMesh(HvGeometryNode* mesh, int32_t skinIndex, uint8_t weighted)
{
    for (HvBone* b = this; b; b = b->nextSibling) {
        // A bone without this skin ends the walk along its sibling chain; the siblings after it
        // and its own subtree stay unbound.
        if (!mesh || skinIndex < 0 || skinIndex >= b->skinCount) return;
        HvBoneSkin& s = b->skins[skinIndex];
        s.mesh = mesh;
        s.weighted = weighted;
        if (b->parent) {
            // The parent's world transform must already be current, which is why each bone is
            // placed before its children are visited. With an unrotated parent at (0,10,0), a
            // local position of (0,5,0) gives (0,15,0).
            b->parent->worldRotation.RotateVector(b->worldPosition, b->localPosition);
            b->worldPosition += b->parent->worldPosition;
            b->worldRotation = b->parent->worldRotation * b->localRotation;
        } else {
            b->worldPosition = b->localPosition;
            b->worldRotation = b->localRotation;
        }
        // Must come after worldRotation is set and before the loop below, which uses the terms
        // through ToBoneFrame.
        b->ComputeInverseTerms();
        const int32_t n = s.vertexIndices.Count();
        s.localPositions.reset(new HvVector3[static_cast<size_t>(n > 0 ? n : 0)]);
        const int32_t vertexCount = mesh->positions.Count();
        for (int32_t k = 0; k < n; ++k) {
            // An index past the mesh's vertices takes the bone's own position and so becomes a
            // zero offset. This keeps localPositions parallel to vertexIndices without reading
            // outside the mesh.
            const uint32_t v = s.vertexIndices[k];
            const HvVector3 p = v < static_cast<uint32_t>(vertexCount) ? mesh->positions[static_cast<int32_t>(v)]
                                                                        : b->worldPosition;
            b->ToBoneFrame(s.localPositions[k], p - b->worldPosition);
        }
        if (b->firstChild) b->firstChild->BindMesh(mesh, skinIndex, weighted);
        // ComputeVolume reads skin 0 alone, so binding other skins leaves the volume as it is. It
        // has to follow the filling of localPositions.
        if (skinIndex == 0) b->ComputeVolume();
    }
}

void HvBone::ComputeVolume()
{
    if (!volume) volume = std::make_unique<HvBoneVolume>();
    HvBoneVolume& v = *volume;
    const HvBoneSkin* s = skinCount > 0 ? &skins[0] : nullptr;
    const int32_t n = s && s->localPositions ? s->vertexIndices.Count() : 0;

    // Sphere.
    if (firstChild) {
        // With children, the sphere is centred halfway to the mean of their origins and reaches
        // the farthest one; skin vertices play no part. Children at (0,4,0) and (0,8,0) give mean
        // (0,6,0), centre (0,3,0) and radius 5.
        HvVector3 mean;
        int32_t children = 0;
        for (const HvBone* c = firstChild; c; c = c->nextSibling, ++children) mean += c->localPosition;
        mean *= 1.0f / static_cast<float>(children);
        v.sphereCentre = mean * 0.5f;
        float r2 = 0.0f;
        for (const HvBone* c = firstChild; c; c = c->nextSibling) {
            const float d2 = v.sphereCentre.DistanceSquared(c->localPosition);
            if (d2 > r2) r2 = d2;
        }
        v.sphereRadius = HvFastSqrt(r2);
    } else {
        HvBoundingBox box;
        // A leaf uses its vertices plus its own origin, so the box is never empty; with no
        // vertices the sphere shrinks to radius 0 at the origin.
        box.AddPoint(HvVector3::kZero);
        for (int32_t k = 0; k < n; ++k) box.AddPoint(s->localPositions[k]);
        v.sphereCentre = box.min + (box.max - box.min) * 0.5f;
        // Starting from the origin's distance keeps the origin inside the sphere.
        float r2 = v.sphereCentre.LengthSquared();
        for (int32_t k = 0; k < n; ++k) {
            const float d2 = v.sphereCentre.DistanceSquared(s->localPositions[k]);
            if (d2 > r2) r2 = d2;
        }
        v.sphereRadius = HvFastSqrt(r2);
    }

    // Capsule along the bone's y axis.
    HvBoundingBox box;
    box.AddPoint(HvVector3::kZero);
    for (const HvBone* c = firstChild; c; c = c->nextSibling) box.AddPoint(c->localPosition);
    for (int32_t k = 0; k < n; ++k) box.AddPoint(s->localPositions[k]);
    const HvVector3 centre = box.min + (box.max - box.min) * 0.5f;
    v.capsuleBottom = HvVector3(centre.x, box.min.y, centre.z);
    v.capsuleTop = HvVector3(centre.x, box.max.y, centre.z);
    // The children and the origin stretch the capsule's length and shift its axis, but only skin
    // vertices widen it. If the farthest vertex is off the axis by 3 in x and 4 in z, the distance
    // is 5 and the radius 4.25.
    float r2 = 0.0f;
    for (int32_t k = 0; k < n; ++k) {
        const float dx = s->localPositions[k].x - centre.x;
        const float dz = s->localPositions[k].z - centre.z;
        if (dx * dx + dz * dz > r2) r2 = dx * dx + dz * dz;
    }
    v.capsuleRadius = 0.85f * HvFastSqrt(r2);
}

// ---------------------------------------------------------------- skeleton file

bool HvBone::ReadRecord(std::istream& in, int32_t& budget, HvArray<HvBone*>& entered)
{
    // The budget is shared by the whole recursion, so it limits both the number of bones and the
    // call depth. Below zero, it also tells ReadTree why the read failed.
    if (--budget < 0) return false;
    uint8_t flag = 0;
    if (!ReadLE(in, flag)) return false;
    if (flag == 1) {
        // Linked before it is read, so that a half-read bone can still be reached and deleted by
        // ReadTree.
        nextSibling = new HvBone(parent);
        if (!nextSibling->ReadRecord(in, budget, entered)) return false;
    }
    if (!ReadLE(in, flag)) return false;
    if (flag == 1) {
        firstChild = new HvBone(this);
        if (!firstChild->ReadRecord(in, budget, entered)) return false;
    }
    // A bone's own fields follow its sibling's and child's records, so bones complete in reverse:
    // a root whose first child A has sibling B yields B, A, root.
    if (!localPosition.Read(in) || !localRotation.Read(in) || !bindMatrix.Read(in) || !worldPosition.Read(in) ||
        !poseRotation.Read(in) || !worldRotation.Read(in) || !HvString::Read(in, name) || !ReadLE(in, boneIndex) ||
        !ReadLE(in, flag))
        return false;
    // With any other flag, the volume made by the constructor stays.
    if (flag == 1) {
        if (!volume) volume = std::make_unique<HvBoneVolume>();
        if (!volume->Read(in)) return false;
    }
    ComputeInverseTerms();
    return entered.Append(this) >= 0;
}

bool HvBone::ReadTree(std::istream& in, HvBoneTable& table)
{
    int32_t budget = kMaxTreeBones;
    HvArray<HvBone*> read(16);
    bool ok = ReadRecord(in, budget, read);
    int32_t entered = 0;
    // Entered in the order the records complete, once the whole tree is in.
    for (; ok && entered < read.Count(); ++entered) ok = EnterIntoTable(table, read[entered]);
    if (ok) return true;
    if (budget < 0) HvLog::Line("HvBone: skeleton tree holds more than ", kMaxTreeBones, " bones");
    // The names are read from the bones, so the table entries must go before the bones are deleted
    // below.
    for (int32_t i = entered - 1; i >= 0; --i)
        if (read[i]->name.Length() > 0) table.Remove(read[i]->name);
    delete firstChild;
    delete nextSibling;
    firstChild = nextSibling = nullptr;
    // Set even when the table caused the failure, so the caller cannot read on from the middle of
    // a file.
    in.setstate(std::ios::failbit);
    return false;
}

bool HvBone::WriteTree(std::ostream& out) const
{
    WriteLE(out, uint8_t(nextSibling ? 1 : 0));
    if (nextSibling) nextSibling->WriteTree(out);
    WriteLE(out, uint8_t(firstChild ? 1 : 0));
    if (firstChild) firstChild->WriteTree(out);
    localPosition.Write(out);
    localRotation.Write(out);
    bindMatrix.Write(out);
    worldPosition.Write(out);
    poseRotation.Write(out);
    worldRotation.Write(out);
    HvString::Write(out, name);
    WriteLE(out, boneIndex);
    WriteLE(out, uint8_t(volume ? 1 : 0));
    if (volume) volume->Write(out);
    // Results of the nested writes are not checked one by one, since a failed stream stays failed
    // until it is cleared.
    return static_cast<bool>(out);
}

HvBone* HvBone::ReadSkeletonFile(std::istream& in, HvBoneTable& table, uint32_t& boneCount)
{
    float version = 0.0f;
    boneCount = 0;
    uint32_t count = 0;
    // The 131 bytes below are 2 link flags, 120 for the transforms, 4 for the length of an empty
    // name, 4 for the bone index and 1 for the volume flag.
    if (!ReadLE(in, version) || version != 2.0f || !ReadLE(in, count)) return nullptr;
    // The smallest bone record is 131 bytes.
    if (count > static_cast<uint32_t>(kMaxTreeBones) || !HvStreamHolds(in, count, 131)) return nullptr;
    auto root = std::make_unique<HvBone>();
    if (!root->ReadTree(in, table)) return nullptr;
    // This is the header's figure; the link flags alone decide how many bones are read.
    boneCount = count;
    return root.release();
}

bool HvBone::WriteSkeletonFile(std::ostream& out, const HvBone& root, uint32_t boneCount)
{
    WriteLE(out, 2.0f);
    WriteLE(out, boneCount);
    return root.WriteTree(out);
}

bool HvBone::ReadCharacterGeometryFile(std::istream& in, HvBone& root, int32_t skinIndex)
{
    float version = 0.0f;
    if (!ReadLE(in, version) || version != 2.0f) return false;
    return root.ReadSkin(in, skinIndex);
}

bool HvBone::WriteCharacterGeometryFile(std::ostream& out, const HvBone& root, int32_t skinIndex)
{
    WriteLE(out, 2.0f);
    return root.WriteSkin(out, skinIndex);
}

bool HvBone::ReadSkin(std::istream& in, int32_t skinIndex)
{
    // Returns true without consuming anything, just as WriteSkin writes nothing here. Records
    // carry no bone names, so the tree and its allocated skins must match those at writing.
    if (skinIndex < 0 || skinIndex >= skinCount) return true;
    HvBoneSkin& s = skins[skinIndex];
    uint32_t n = 0;
    if (!ReadLE(in, n)) return false;
    // Each vertex takes 16 bytes, 4 for its index and 12 for its position, so n = 3 needs 48 bytes
    // left.
    if (n > INT32_MAX || !HvStreamHolds(in, n, 16)) {
        in.setstate(std::ios::failbit);
        return false;
    }
    if (!s.vertexIndices.SetSizeNoCopy(static_cast<int32_t>(n))) return false;
    for (uint32_t k = 0; k < n; ++k)
        if (!ReadLE(in, s.vertexIndices[static_cast<int32_t>(k)])) return false;
    s.localPositions.reset(new (std::nothrow) HvVector3[n > 0 ? n : 1]);
    if (!s.localPositions) return false;
    for (uint32_t k = 0; k < n; ++k)
        if (!s.localPositions[k].Read(in)) return false;
    // The record holds no weights, so old ones are dropped rather than left paired with new
    // indices.
    s.weighted = 0;
    s.weights.SetCapacity(0);
    if (nextSibling && !nextSibling->ReadSkin(in, skinIndex)) return false;
    return !firstChild || firstChild->ReadSkin(in, skinIndex);
}

bool HvBone::WriteSkin(std::ostream& out, int32_t skinIndex) const
{
    if (skinIndex < 0 || skinIndex >= skinCount) return static_cast<bool>(out);
    const HvBoneSkin& s = skins[skinIndex];
    // A skin that was filled but never bound has no positions and is written as empty.
    const uint32_t n = s.localPositions ? static_cast<uint32_t>(s.vertexIndices.Count()) : 0;
    WriteLE(out, n);
    for (uint32_t k = 0; k < n; ++k) WriteLE(out, s.vertexIndices[static_cast<int32_t>(k)]);
    for (uint32_t k = 0; k < n; ++k) s.localPositions[k].Write(out);
    if (nextSibling) nextSibling->WriteSkin(out, skinIndex);
    if (firstChild) firstChild->WriteSkin(out, skinIndex);
    return static_cast<bool>(out);
}
