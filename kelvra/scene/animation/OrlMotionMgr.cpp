#include "scene/animation/OrlMotionMgr.h"

#include <climits>

#include "core/MappedFile.h"
#include "foundation/HvFileName.h"
#include "foundation/HvLog.h"
#include "foundation/HvStreamIO.h"
#include "scene/animation/HvMotion.h"
#include "scene/animation/HvMotionLoadOptions.h"
#include "scene/geometry/HvGeometryNode.h"
#include "scene/geometry/HvMeshPart.h"
#include "scene/geometry/HvModelCache.h"

namespace {

HvString PathOf(const HvString& folder, const HvString& name, const char* extension)
{
    HvString path = folder;
    if (path.Length() > 0 && !path.EndsWith("\\") && !path.EndsWith("/")) path += "\\";
    path += name;
    path += ".";
    path += extension;
    return path;
}

// A cache is used when it exists and its source does not exist or is not
// newer than it.
bool CacheIsFresh(const HvString& cache, const HvString& source)
{
    const HvFileName c(cache), s(source);
    return c.Exists() && !(s.Exists() && c.IsOlderThan(s));
}

void OldVersion(const char* what, const HvString& path)
{
    if (HvLog::Get()) HvLog::Line("MOTIONMANAGER: ", what, path.CStr(), " is an old version; regenerate with an up-to-date .exe");
}

// Depth first: each bone's child subtree before its sibling chain.
HvBone* ByIndex(HvBone* bone, int32_t index)
{
    for (HvBone* b = bone; b; b = b->nextSibling) {
        if (b->boneIndex == index) return b;
        if (HvBone* found = ByIndex(b->firstChild, index)) return found;
    }
    return nullptr;
}

} // namespace

OrlMotionMgr::OrlMotionMgr(int32_t axis, const HvVector3& source)
    : boneTable(HvBone::MakeTable()), sourceScale(source), axisMode(axis)
{
}

OrlMotionMgr::~OrlMotionMgr()
{
    skeleton.reset();
    boneTable.reset();
    for (HvGeometryNode* node : nodes) {
        if (!node) continue;
        // Parts added for the character's own use (flag34) go first, last first.
        while (node->parts.Count() > 0) {
            HvMeshPart* last = node->parts[node->parts.Count() - 1];
            if (!last || !last->flag34) break;
            delete last;
            node->parts.SetSize(node->parts.Count() - 1);
            if (node->partCount > 0) --node->partCount;
        }
        if (HvModelCache* cache = HvModelCache::Get())
            cache->Release(node);
        else
            delete node;
    }
}

HvBone* OrlMotionMgr::Bone(const HvString& name, bool rootWhenEmpty)
{
    if (rootWhenEmpty && name.Length() == 0) return skeleton.get();
    return boneTable->Get(name);
}

HvBone* OrlMotionMgr::Playing(HvBone* bone)
{
    while (bone && !bone->playbackOn) bone = bone->parent;
    return bone;
}

HvBone* OrlMotionMgr::FindBone(const HvString& name) { return Bone(name, false); }
HvBone* OrlMotionMgr::FindBoneByIndex(int32_t index) { return ByIndex(skeleton.get(), index); }

bool OrlMotionMgr::SetCharacterCount(int32_t n)
{
    if (count != 0 || n < 0) return false;
    count = n;
    nodes.assign(size_t(n), nullptr);
    return true;
}

bool OrlMotionMgr::LoadCharacter(const HvString& folder, const HvString& name, int32_t index, uint8_t writeCache)
{
    if (index < 0 || index >= count) return false;
    if (!skeleton && !LoadSkeletonBinary(folder, name)) return LoadFromSource(folder, name, index, true, writeCache);
    if (!LoadGeometryBinary(folder, name, index)) return LoadFromSource(folder, name, index, false, writeCache);
    return true;
}

bool OrlMotionMgr::LoadSkeletonBinary(const HvString& folder, const HvString& name)
{
    const HvString path = PathOf(folder, name, "SKL");
    if (!CacheIsFresh(path, PathOf(folder, name, "POZ"))) return false;
    skeleton = std::make_unique<HvBone>();
    skeleton->parent = nullptr;
    HvMappedFile file;
    if (!file.Open(path.CStr(), true) || !file.GetStream()) return false;
    std::istream& in = *file.GetStream();
    float version = 0.0f;
    if (!ReadLE(in, version) || version != 2.0f) {
        OldVersion("Skeleton file ", path);
        return false;
    }
    in.seekg(0);
    uint32_t bones = 0;
    HvBone* root = HvBone::ReadSkeletonFile(in, *boneTable, bones);
    if (!root) return false;
    skeleton.reset(root);
    boneCount = int32_t(bones);
    for (int32_t i = 0; i < boneTable->SlotCount(); ++i)
        if (HvBone* b = boneTable->ValueAt(i)) b->AllocateSkins(count);
    skeleton->ResetFrameTime();
    return true;
}

bool OrlMotionMgr::LoadGeometryBinary(const HvString& folder, const HvString& name, int32_t index)
{
    const HvString path = PathOf(folder, name, "CRP");
    if (!skeleton || !CacheIsFresh(path, PathOf(folder, name, "POZ"))) return false;
    HvMappedFile file;
    if (!file.Open(path.CStr(), true) || !file.GetStream()) return false;
    std::istream& in = *file.GetStream();
    float version = 0.0f;
    if (!ReadLE(in, version) || version != 2.0f) {
        OldVersion("Character geometry file ", path);
        return false;
    }
    HvModelCache* cache = HvModelCache::Get();
    if (!cache) return false;
    HvGeometryNode* existing = cache->Find(name);
    if (!skeleton->ReadSkin(in, index)) return false;
    HvGeometryNode* node = nullptr;
    if (!existing) {
        node = cache->CreateGeometryNode();
        if (!node->ReadGeometry(in)) {
            cache->Release(node);
            return false;
        }
        node->name = name;
        node->LoadTextures(1);
        node->Prepare();
        node->deviceDirty = 1;
        for (HvMeshPart* part : node->parts)
            if (part) part->SetColourAll(HvVertexColour{1, 1, 1, 1});
        node->SetDistance(INT_MAX);
        cache->Register(node); // a second human of this character takes an instance of it
    } else {
        node = cache->LoadPrivate(name, 0);
        if (!node) return false;
    }
    if (nodes[size_t(index)]) cache->Release(nodes[size_t(index)]);
    nodes[size_t(index)] = node;
    for (int32_t i = 0; i < boneTable->SlotCount(); ++i)
        if (HvBone* b = boneTable->ValueAt(i); b && index < b->skinCount) b->SetSkinMesh(node, index);
    return true;
}

// The text source (".POZ") is the character loader's, which is not built:
// without fresh caches the character does not load.
bool OrlMotionMgr::LoadFromSource(const HvString&, const HvString&, int32_t, bool, uint8_t) { return false; }
bool OrlMotionMgr::LoadCharacterCHR(const HvString&, int32_t, uint8_t) { return false; }

void OrlMotionMgr::SetRemoveDrift(const uint8_t xyz[3])
{
    for (int i = 0; i < 3; ++i) removeDrift[i] = xyz[i];
}

void OrlMotionMgr::SetKeepStart(const uint8_t xyz[3])
{
    for (int i = 0; i < 3; ++i) keepStart[i] = xyz[i];
}

bool OrlMotionMgr::LoadMotion(const HvString& name, uint32_t callerValue, uint8_t fwd, const HvString& alternativeName,
                              uint8_t writeCache, uint32_t framesPerSample, uint8_t motFlag, uint32_t flags,
                              uint8_t compression)
{
    if (boneCount < 1 || !skeleton || !motions) return false;
    HvMotionLoadOptions options;
    options.axisMode = uint32_t(axisMode);
    options.boneCount = uint32_t(boneCount);
    options.scaleX = sourceScale.x, options.scaleY = sourceScale.y, options.scaleZ = sourceScale.z;
    for (int i = 0; i < 3; ++i) options.removeDrift[i] = removeDrift[i], options.keepStart[i] = keepStart[i];
    options.startOffset = startOffset;
    if (!options.LoadMotion(motionFolder, name, motions, boneTable.get(), fwd, alternativeName, callerValue, writeCache,
                            framesPerSample, motFlag, this, compression))
        return false;
    if (HvMotion* m = motions->Get(alternativeName.Length() > 0 ? alternativeName : name)) m->SetFlags(flags);
    return true;
}

int32_t OrlMotionMgr::SetCurrentCharacter(int32_t index)
{
    if (index != current) currentChanged = 1;
    current = index;
    return index;
}

void OrlMotionMgr::PlayMotion(const HvString& motion, uint8_t looping, float blendFrames, const HvString& bone,
                              float startFrame, float fadeLength)
{
    HvBone* b = Bone(bone);
    HvMotion* m = motions ? motions->Get(motion) : nullptr;
    if (!b || !m) return;
    b->ResetFrameTime();
    b->StartMotion(m, looping, blendFrames, startFrame, fadeLength);
}

void OrlMotionMgr::BlendMotion(const HvString& motion, uint8_t looping, uint8_t blendOption, float blendFrames,
                               const HvString& bone, float startFrame, uint8_t keep, float fadeLength)
{
    HvBone* b = Bone(bone);
    HvMotion* m = motions ? motions->Get(motion) : nullptr;
    if (!b || !m) return;
    b->ResetFrameTime();
    b->StartBlend(m, looping, blendFrames, blendOption, startFrame, keep, fadeLength);
}

void OrlMotionMgr::Advance(float timeStep)
{
    if (skeleton) skeleton->AdvanceTree(timeStep, stepMode, forward);
}

void OrlMotionMgr::ComputePose()
{
    if (skeleton) skeleton->PoseTree(nullptr, nullptr, 1.0f, scaleOn, scale);
}

void OrlMotionMgr::ApplyAims(float timeStep)
{
    if (!skeleton) return;
    skeleton->AdvanceAnchorsTree(timeStep);
    skeleton->ApplyAimsTree(scaleOn, scale);
}

void OrlMotionMgr::ComputeBounds()
{
    if (skeleton) skeleton->AddToBounds(bounds);
}

void OrlMotionMgr::Skin(int32_t index)
{
    HvGeometryNode* node = index >= 0 && index < count ? nodes[size_t(index)] : nullptr;
    if (!node || !skeleton) return;
    if (index < skeleton->skinCount && skeleton->skins[index].weighted)
        for (HvVector3& p : node->positions) p = HvVector3(0, 0, 0);
    float radius = 0.0f;
    skeleton->SkinTree(index, radius, skeleton->worldPosition);
    node->localSphere = HvSphere(skeleton->worldPosition, radius);
    node->UpdateTransform();
    node->deviceDirty = 1;
}

void OrlMotionMgr::SkinCurrent() { Skin(current); }

void OrlMotionMgr::SkinAll()
{
    for (int32_t i = 0; i < count; ++i) Skin(i);
}

void OrlMotionMgr::SetFrameTime(float seconds, const HvString& bone)
{
    if (seconds != 0.0f && seconds < 0.01f) seconds = 0.01f;
    if (seconds >= 100.0f) seconds = 100.0f;
    if (HvBone* b = Bone(bone)) b->SetFrameTime(seconds);
}

float OrlMotionMgr::GetFrameTime(const HvString& bone)
{
    HvBone* b = Bone(bone);
    return b ? b->frameTime : 0.0f;
}

void OrlMotionMgr::ResetFrameTime(const HvString& bone)
{
    if (HvBone* b = Bone(bone)) b->ResetFrameTime();
}

void OrlMotionMgr::GetMotionVelocity(HvVector3& out, const HvString& bone)
{
    HvBone* b = Bone(bone);
    if (!b) return;
    b->GetVelocity(out);
    out = HvVector3(out.x * scale.x, out.y * scale.y, out.z * scale.z);
}

HvGeometryNode* OrlMotionMgr::GetCurrentNode() { return current >= 0 && current < count ? nodes[size_t(current)] : nullptr; }

const HvString* OrlMotionMgr::GetBoneName(int32_t index)
{
    HvBone* b = FindBoneByIndex(index);
    return b ? &b->name : nullptr;
}

bool OrlMotionMgr::GetBoneWorldTransform(const HvString& bone, HvVector3& position, HvQuaternion& rotation)
{
    HvBone* b = Bone(bone, false);
    if (!b) return false;
    position = b->worldPosition;
    rotation = b->worldRotation;
    return true;
}

bool OrlMotionMgr::SetBoneWorldTransform(const HvString& bone, const HvVector3& position, const HvQuaternion& rotation)
{
    HvBone* b = Bone(bone, false);
    if (!b) return false;
    b->worldPosition = position;
    b->worldRotation = rotation;
    return true;
}

// A name that names no bone gives the zero vector.
HvVector3 OrlMotionMgr::GetBoneLocalPosition(const HvString& bone)
{
    HvBone* b = Bone(bone, false);
    return b ? b->localPosition : HvVector3(0, 0, 0);
}

void OrlMotionMgr::SetPositionOverride(const HvVector3& position, const HvString& bone)
{
    if (HvBone* b = Bone(bone)) {
        b->positionOverride = position;
        b->positionOverridePending = 1;
    }
}

bool OrlMotionMgr::SetRotationOverride(const HvString& bone, const HvQuaternion& rotation, float weight)
{
    HvBone* b = Bone(bone, false);
    if (!b) return false;
    b->rotationOverride = rotation;
    b->rotationOverrideWeight = weight;
    return true;
}

bool OrlMotionMgr::SetPreRotation(const HvString& bone, const HvQuaternion& rotation)
{
    HvBone* b = Bone(bone, false);
    if (!b) return false;
    b->preRotation = rotation;
    b->preRotationPending = 1;
    return true;
}

bool OrlMotionMgr::SetPostRotation(const HvString& bone, const HvQuaternion& rotation)
{
    HvBone* b = Bone(bone, false);
    if (!b) return false;
    b->postRotation = rotation;
    b->postRotationPending = 1;
    return true;
}

bool OrlMotionMgr::SetLimbAnchor(const HvString& bone, const HvVector3& point, float duration)
{
    HvBone* b = Bone(bone);
    if (!b) return false;
    b->SetLimbAnchor(point, duration);
    return true;
}

void OrlMotionMgr::ReleaseLimbAnchor(const HvString& bone, float duration)
{
    if (HvBone* b = Bone(bone)) b->ReleaseLimbAnchor(duration);
}

bool OrlMotionMgr::HitTestAll(const HvRay& segment, int32_t& bone, float& ratio, HvVector3& point)
{
    return skeleton && skeleton->HitTest(segment, bone, ratio, point, 1, 1);
}

bool OrlMotionMgr::HitTestBone(const HvString& name, const HvRay& segment, int32_t& bone, float& ratio,
                               HvVector3& point)
{
    HvBone* b = Bone(name);
    return b && b->HitTest(segment, bone, ratio, point, 0, 0);
}

void OrlMotionMgr::GetVolumeNormal(HvVector3& out, const HvString& bone, const HvVector3& point)
{
    HvBone* b = Bone(bone, false);
    if (!b) {
        out = HvVector3(0, 1, 0);
        return;
    }
    b->GetVolumeNormal(out, point);
}

bool OrlMotionMgr::GetSphereRadius(const HvString& bone, float& radius)
{
    HvBone* b = Bone(bone);
    if (!b || !b->volume) return false;
    radius = b->volume->sphereRadius;
    return true;
}

bool OrlMotionMgr::GetCapsuleRadius(const HvString& bone, float& radius)
{
    HvBone* b = Bone(bone);
    if (!b || !b->volume) return false;
    radius = b->volume->capsuleRadius;
    return true;
}

bool OrlMotionMgr::GetSphereCentre(const HvString& bone, HvVector3& centre)
{
    HvBone* b = Bone(bone);
    if (!b || !b->volume) return false;
    centre = b->volume->sphereCentre;
    return true;
}

uint32_t OrlMotionMgr::GetMotionFlags(const HvMotion* motion) const { return motion ? motion->GetFlags() : 0; }

HvMotion* OrlMotionMgr::GetPreviousMotion(const HvString& bone)
{
    HvBone* b = Playing(Bone(bone));
    return b ? b->previousMotion : nullptr;
}

HvMotion* OrlMotionMgr::GetFirstMotion(const HvString& bone)
{
    HvBone* b = Playing(Bone(bone));
    const HvMotionPlayInfo* r = b ? b->playback.head : nullptr;
    return r && r->active ? r->motion : nullptr;
}

HvMotion* OrlMotionMgr::GetActiveMotion(const HvString& bone)
{
    HvBone* b = Playing(Bone(bone));
    const HvMotionPlayInfo* r = b ? b->playback.NewestActive() : nullptr;
    return r ? r->motion : nullptr;
}

HvMotion* OrlMotionMgr::GetLastMotion(const HvString& bone)
{
    HvBone* b = Playing(Bone(bone));
    const HvMotionPlayInfo* r = b ? b->playback.tail : nullptr;
    return r ? r->motion : nullptr;
}

float OrlMotionMgr::GetFirstFrame(const HvString& bone)
{
    HvBone* b = Playing(Bone(bone));
    for (const HvMotionPlayInfo* r = b ? b->playback.head : nullptr; r; r = r->next)
        if (r->active) return r->frame;
    return 0.0f;
}

float OrlMotionMgr::GetActiveFrame(const HvString& bone)
{
    HvBone* b = Playing(Bone(bone));
    const HvMotionPlayInfo* r = b ? b->playback.NewestActive() : nullptr;
    return r ? r->frame : 0.0f;
}

bool OrlMotionMgr::SaveState(std::ostream& out) { return skeleton && skeleton->SaveState(out); }
bool OrlMotionMgr::LoadState(std::istream& in) { return skeleton && skeleton->LoadState(in, motions); }

bool OrlMotionMgr::SetBoneScale(const HvVector3& value, const HvString& bone, uint8_t subtree)
{
    HvBone* b = Bone(bone, false);
    scaleChanged = 1;
    if (!b) return false;
    b->SetScaleOverride(value, subtree);
    return true;
}

bool OrlMotionMgr::SetScale(const HvVector3& value)
{
    scale = value;
    scaleOn = 1;
    scaleChanged = 1;
    return true;
}
