// HvBone: one bone of a character's skeleton tree, with its bind transform,
// its current pose, its animation state and, per character mesh, the skin
// entry that lists the mesh vertices it moves.
//
// Ownership: a bone owns its first child and its next sibling (deleting the
// root deletes the tree), its skins, volume, extents record, attachments and
// its playback and anchor lists (their records go back to their pools). It
// does not own the meshes.
//
// Tree order is the bone, its first child's subtree, then its next sibling's
// chain, unless an operation says otherwise. Aims and anchors run the bone,
// its sibling chain, then its child subtree; skin records in the geometry
// cache run the same way.
//
// The bone table (HvBoneTable, kBoneTableSlots slots, empty key "") maps names
// to bones; lookups find the first bone entered under a name. It never grows:
// a skeleton whose bones do not all fit is refused with a log line, and a
// refused or damaged skeleton leaves neither bones nor table entries behind.
//
// Skeleton file body (ReadTree / WriteTree), little-endian, one record a
// bone: next-sibling flag (u8, 1 = the sibling's record follows), first-child
// flag (u8, likewise), local position (3 f32), local rotation (4 f32), bind
// matrix (12 f32), world position (3 f32), pose rotation (4 f32), world
// rotation (4 f32), name (u32 n, n bytes), bone index (i32), volume flag (u8)
// and, when 1, the volume (11 f32). Any flag value but 1 means absent. Trees
// are read with at most kMaxTreeBones records.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <memory>

#include "foundation/HvArray.h"
#include "foundation/HvBoundingBox.h"
#include "foundation/HvHashTable.h"
#include "foundation/HvMatrix43.h"
#include "foundation/HvQuaternion.h"
#include "foundation/HvRay.h"
#include "foundation/HvString.h"
#include "foundation/HvVector3.h"
#include "scene/animation/HvMotionPlayInfo.h"

class HvBone;
class HvGeometryNode;

using HvBoneTable = HvHashTable<HvString, HvBone*>;

struct HvBoneSkin {
    HvBoneSkin() = default;
    HvBoneSkin(const HvBoneSkin&) = delete;
    HvBoneSkin& operator=(const HvBoneSkin&) = delete;

    HvGeometryNode* mesh = nullptr;
    HvArray<uint32_t> vertexIndices{10};
    // One per vertex index once bound or read; null before.
    std::unique_ptr<HvVector3[]> localPositions;
    uint8_t weighted = 0;
    HvArray<float> weights{1};
};

// In the bone's frame.
struct HvBoneVolume {
    HvVector3 sphereCentre;
    float sphereRadius = 0.0f;
    HvVector3 capsuleBottom;
    HvVector3 capsuleTop;
    float capsuleRadius = 0.0f;

    bool Read(std::istream& in);
    bool Write(std::ostream& out) const;
};

struct HvBoneExtents {
    HvBoneExtents();
    int32_t flag = 1;
    HvBoundingBox box;
    HvVector3 low{-1.0f, -1.0f, -1.0f};
    HvVector3 high{1.0f, 1.0f, 1.0f};
};

// What an attachment hangs from: an offset and a rotation.
struct HvBoneMount {
    HvVector3 offset;
    HvQuaternion rotation;
};

struct HvBoneAttachment {
    const HvBoneMount* mount = nullptr;
    HvVector3 worldPosition;
    HvQuaternion worldRotation;
};

class HvBone {
public:
    static constexpr int32_t kBoneTableSlots = 255;
    static constexpr int32_t kMaxTreeBones = 1024;
    static constexpr float kDefaultFrameTime = 0.016666f;

    explicit HvBone(HvBone* parent = nullptr);
    HvBone(const HvBone&) = delete;
    HvBone& operator=(const HvBone&) = delete;
    ~HvBone();

    // A table of kBoneTableSlots slots with the empty key "".
    static std::unique_ptr<HvBoneTable> MakeTable();
    // Enters a bone under its name (an empty name is not entered); false with
    // a log line when the table is full.
    static bool EnterIntoTable(HvBoneTable& table, HvBone* bone);
    // The local position of the bone the table holds under name; the zero
    // vector when it holds none.
    static HvVector3 LocalPositionOf(const HvBoneTable& table, const HvString& name);

    // --- records and files ---
    bool AllocateSkins(int32_t count);
    bool AddSkinVertex(uint32_t vertexIndex, int32_t skinIndex, uint8_t withWeight, float weight);
    void SetSkinMesh(HvGeometryNode* mesh, int32_t skinIndex);
    void BindMesh(HvGeometryNode* mesh, int32_t skinIndex, uint8_t weighted);
    void SetName(const HvString& n) { name = n; }
    void ComputeInverseTerms();

    // Reads this bone's record (and the sibling and child records it
    // announces); the new bones are entered into the table. On failure the
    // bones made are deleted, nothing stays in the table and this bone has no
    // sibling or child.
    bool ReadTree(std::istream& in, HvBoneTable& table);
    bool WriteTree(std::ostream& out) const;
    // One skin record a bone (u32 n, n u32 vertex indices, n x 3 f32 local
    // positions), this bone, its sibling chain, then its child subtree,
    // stopping at bones without that skin. Read checks n against the bytes
    // left and needs the skins allocated.
    bool ReadSkin(std::istream& in, int32_t skinIndex);
    bool WriteSkin(std::ostream& out, int32_t skinIndex) const;
    // The skeleton file: version 2.0 (f32), bone count (u32), the tree. Null
    // (nothing entered) on a wrong version, a count that the bytes cannot
    // hold, or a damaged tree.
    static HvBone* ReadSkeletonFile(std::istream& in, HvBoneTable& table, uint32_t& boneCount);
    static bool WriteSkeletonFile(std::ostream& out, const HvBone& root, uint32_t boneCount);
    // The character geometry cache up to its geometry part: version 2.0
    // (f32) and the skin records of one character index. The model node's
    // geometry follows in the stream, read and written by the geometry node.
    // A wrong version reads nothing.
    static bool ReadCharacterGeometryFile(std::istream& in, HvBone& root, int32_t skinIndex);
    static bool WriteCharacterGeometryFile(std::ostream& out, const HvBone& root, int32_t skinIndex);

    // --- playback ---
    void StartMotion(HvMotion* motion, uint8_t looping, float blendFrames, float startFrame, float fadeLength);
    void StartBlend(HvMotion* motion, uint8_t looping, float blendFrames, uint8_t blendOption, float startFrame,
                    uint8_t keep, float fadeLength);
    void AdvanceTree(float timeStep, int32_t stepMode, uint8_t forward);
    // Start at the root with no lists and weight 1.
    void PoseTree(const HvMotionPlayList* list, const HvMotionPlayList* other, float weight, uint8_t scaleFlag,
                  const HvVector3& scale);
    void SkinTree(int32_t skinIndex, float& radius, const HvVector3& rootPosition);
    void ApplyAimsTree(uint8_t scaleFlag, const HvVector3& scale);
    void AdvanceAnchorsTree(float timeStep);
    void SetLimbAnchor(const HvVector3& point, float duration);
    HvLimbAnchor* ReleaseLimbAnchor(float duration);
    void SetScaleOverride(const HvVector3& scale, uint8_t subtree);
    void GetVelocity(HvVector3& out) const;
    void SetFrameTime(float seconds);
    void ResetFrameTime() { SetFrameTime(defaultFrameTime); }

    // --- volumes ---
    // ray.direction of unit length. On a hit: the bone index, the ratio and
    // the point in the bone's frame.
    bool HitTest(const HvRay& ray, int32_t& hitBone, float& ratio, HvVector3& point, uint8_t childFlag,
                 uint8_t siblingFlag) const;
    // HitTest's test of this bone's own volume alone: the point in the
    // bone's frame and the ratio on a hit.
    bool HitsVolume(const HvRay& ray, HvVector3& point, float& ratio) const;
    // False only when the ray's line passes the bone's origin farther than
    // any point HitsVolume can answer: a sphere round the origin that
    // HitTest asks first, so that the bones a ray cannot reach cost no turn
    // into the bone's frame. The answers stay those of HitsVolume alone.
    bool MayReach(const HvRay& ray) const;
    void GetVolumeNormal(HvVector3& out, const HvVector3& point) const;
    void AddToBounds(HvBoundingBox& box) const;

    // The root's playback state.
    bool SaveState(std::ostream& out) const;
    bool LoadState(std::istream& in, const HvMotionTable* motions);

    // Rotation of a world vector into the bone's frame.
    void ToBoneFrame(HvVector3& out, const HvVector3& world) const
    {
        HvQuaternion::RotatePrepared(out, world, inverseRotationTerms);
    }

    HvBone* parent = nullptr;
    HvBone* nextSibling = nullptr;
    HvBone* firstChild = nullptr;
    HvVector3 localPosition;
    HvQuaternion localRotation;
    HvMatrix43 bindMatrix;
    HvVector3 worldPosition;
    HvQuaternion poseRotation;
    HvQuaternion worldRotation;
    HvQuaternionCache inverseRotationTerms{};
    HvString name;
    int32_t boneIndex = 0;
    HvQuaternion rotationOverride;
    float rotationOverrideWeight = 0.0f;
    uint8_t preRotationPending = 0;
    HvQuaternion preRotation;
    uint8_t postRotationPending = 0;
    HvQuaternion postRotation;
    uint8_t aimPending = 0;
    HvVector3 aimTarget;
    HvLimbAnchorList anchors;
    uint8_t positionOverridePending = 0;
    HvVector3 positionOverride;
    int32_t skinCount = 0;
    std::unique_ptr<HvBoneSkin[]> skins;
    uint8_t scaleOverrideOn = 0;
    HvVector3 scaleOverride{1.0f, 1.0f, 1.0f};
    uint8_t scaleOn = 0;
    HvVector3 effectiveScale{1.0f, 1.0f, 1.0f};
    uint8_t playbackOn = 0;
    HvMotion* previousMotion = nullptr;
    HvMotionPlayList playback;
    float frameRate = 1.0f / kDefaultFrameTime;
    float frameTime = kDefaultFrameTime;
    float defaultFrameTime = kDefaultFrameTime;
    uint8_t blendingOut = 0;
    float blendTime = 0.0f;
    float blendWeight = 1.0f;
    std::unique_ptr<HvBoneVolume> volume;
    std::unique_ptr<HvBoneExtents> extents;
    HvArray<HvBoneAttachment*> attachments{1};

private:
    bool ReadRecord(std::istream& in, int32_t& budget, HvArray<HvBone*>& entered);
    void BeginList(float blendFrames);
    bool UpdateList(float timeStep, int32_t stepMode, uint8_t forward);
    void PoseBone(const HvMotionPlayList* list, const HvMotionPlayList* other, float weight, uint8_t scaleFlag,
                  const HvVector3& scale);
    void ApplyAim(uint8_t scaleFlag, const HvVector3& scale);
    void AdvanceAnchors(float timeStep);
    void ComputeVolume();
    const HvBone* NearestPlaying() const;
};

// The rotation of bone from a list: every active record, newest first, each
// blended over what the older ones give by its weight. False when the list
// has no active record or a record lacks the bone's track.
bool HvSampleListRotation(const HvMotionPlayList& list, int32_t boneIndex, HvQuaternion& out);
bool HvSampleListRootPosition(const HvMotionPlayList& list, HvVector3& out);
