// OrlMotionMgr: one animated human's skeleton, character meshes, bone table
// and playback, over the game's shared motion table (not owned).
//
// Characters load from the binary caches ("<name>.SKL", the skeleton, and
// "<name>.CRP", the skins and the mesh of one character index): a cache is
// used when it exists and is not older than the text source "<name>.POZ".
// Without fresh caches the character loader reads the text source, and with
// the write-cache flag the caches are written again, into the per-user cache
// folder (the data folder is only read; see CacheFile in the .cpp for where
// the copies go and which one is read). LoadCharacterCHR reads a CHR model
// file through the same loader.
//
// Bone operations find their bone through the table (255 slots) and do
// nothing without it; operations on the pose need the skeleton.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "scene/animation/HvBone.h"
#include "scene/animation/HvMotionPlayInfo.h"
#include "scene/animation/IOrlMotionMgr.h"

class OrlMotionMgr : public IOrlMotionMgr {
public:
    // The display manager's factory passes axis mode 2 and (0.01, 0.01, 0.01).
    OrlMotionMgr(int32_t axisMode, const HvVector3& sourceScale);
    OrlMotionMgr(const OrlMotionMgr&) = delete;
    OrlMotionMgr& operator=(const OrlMotionMgr&) = delete;
    ~OrlMotionMgr() override;

    void SetMotionTable(HvMotionTable* table) { motions = table; }

    HvBone* FindBone(const HvString& name) override;
    HvBone* FindBoneByIndex(int32_t index) override;
    bool SetCharacterCount(int32_t n) override;
    bool LoadCharacter(const HvString& folder, const HvString& name, int32_t index, uint8_t writeCache) override;
    bool LoadCharacterCHR(const HvString& fileName, int32_t index, uint8_t weighted) override;
    void SetMotionFolder(const HvString& folder) override { motionFolder = folder; }
    void SetRemoveDrift(const uint8_t xyz[3]) override;
    void SetKeepStart(const uint8_t xyz[3]) override;
    void SetStartOffset(const HvVector3& offset) override { startOffset = offset; }
    bool LoadMotion(const HvString& name, uint32_t callerValue, uint8_t forward, const HvString& alternativeName,
                    uint8_t writeCache, uint32_t framesPerSample, uint8_t motFlag, uint32_t flags,
                    uint8_t compression) override;
    int32_t SetCurrentCharacter(int32_t index) override;
    int32_t GetCurrentCharacter() const override { return current; }
    void PlayMotion(const HvString& motion, uint8_t looping, float blendFrames, const HvString& bone, float startFrame,
                    float fadeLength) override;
    void BlendMotion(const HvString& motion, uint8_t looping, uint8_t blendOption, float blendFrames,
                     const HvString& bone, float startFrame, uint8_t keep, float fadeLength) override;
    void Advance(float timeStep) override;
    void ComputePose() override;
    void ApplyAims(float timeStep) override;
    void ComputeBounds() override;
    void SkinCurrent() override;
    void SkinAll() override;
    void SetFrameTime(float seconds, const HvString& bone) override;
    float GetFrameTime(const HvString& bone) override;
    void ResetFrameTime(const HvString& bone) override;
    void GetMotionVelocity(HvVector3& out, const HvString& bone) override;
    HvGeometryNode* GetCurrentNode() override;
    int32_t GetBoneCount() const override { return boneCount; }
    const HvString* GetBoneName(int32_t index) override;
    bool GetBoneWorldTransform(const HvString& bone, HvVector3& position, HvQuaternion& rotation) override;
    bool SetBoneWorldTransform(const HvString& bone, const HvVector3& position, const HvQuaternion& rotation) override;
    HvVector3 GetBoneLocalPosition(const HvString& bone) override;
    void SetPositionOverride(const HvVector3& position, const HvString& bone) override;
    bool SetRotationOverride(const HvString& bone, const HvQuaternion& rotation, float weight) override;
    bool SetPreRotation(const HvString& bone, const HvQuaternion& rotation) override;
    bool SetPostRotation(const HvString& bone, const HvQuaternion& rotation) override;
    bool SetLimbAnchor(const HvString& bone, const HvVector3& point, float duration) override;
    void ReleaseLimbAnchor(const HvString& bone, float duration) override;
    bool HitTestAll(const HvRay& segment, int32_t& bone, float& ratio, HvVector3& point) override;
    bool HitTestBone(const HvString& name, const HvRay& segment, int32_t& bone, float& ratio,
                     HvVector3& point) override;
    void GetVolumeNormal(HvVector3& out, const HvString& bone, const HvVector3& point) override;
    bool GetSphereRadius(const HvString& bone, float& radius) override;
    bool GetCapsuleRadius(const HvString& bone, float& radius) override;
    bool GetSphereCentre(const HvString& bone, HvVector3& centre) override;
    HvBoundingBox* GetBoundingBox() override { return &bounds; }
    uint32_t GetMotionFlags(const HvMotion* motion) const override;
    HvMotion* GetPreviousMotion(const HvString& bone) override;
    HvMotion* GetFirstMotion(const HvString& bone) override;
    HvMotion* GetActiveMotion(const HvString& bone) override;
    HvMotion* GetLastMotion(const HvString& bone) override;
    float GetFirstFrame(const HvString& bone) override;
    float GetActiveFrame(const HvString& bone) override;
    int32_t GetCharacterCount() const override { return count; }
    bool SaveState(std::ostream& out) override;
    bool LoadState(std::istream& in) override;
    bool SetBoneScale(const HvVector3& scale, const HvString& bone, uint8_t subtree) override;
    bool SetScale(const HvVector3& scale) override;
    void ClearScale() override { scaleOn = 0; }

    // The loading steps of LoadCharacter.
    bool LoadSkeletonBinary(const HvString& folder, const HvString& name);
    bool LoadGeometryBinary(const HvString& folder, const HvString& name, int32_t index);
    bool LoadFromSource(const HvString& folder, const HvString& name, int32_t index, bool loadSkeleton,
                        uint8_t writeCache);

    int32_t count = 0;
    std::vector<HvGeometryNode*> nodes;
    int32_t current = -1;
    uint8_t currentChanged = 0;
    uint8_t scaleChanged = 0;
    std::unique_ptr<HvBoneTable> boneTable;
    std::unique_ptr<HvBone> skeleton;
    int32_t boneCount = 0;
    HvVector3 sourceScale;
    int32_t axisMode = 2;
    HvMotionTable* motions = nullptr;
    uint8_t scaleOn = 0;
    // The constructor gives the scale no value in the original design; ours
    // starts at (1, 1, 1) so that a velocity asked before SetScale is as played.
    HvVector3 scale{1.0f, 1.0f, 1.0f};
    uint8_t stepMode = 0;
    uint8_t forward = 1;
    HvBoundingBox bounds;
    HvString motionFolder;
    uint8_t removeDrift[3] = {0, 0, 0};
    uint8_t keepStart[3] = {0, 0, 0};
    HvVector3 startOffset;

private:
    // The bone of the name, the root for an empty name when rootWhenEmpty.
    HvBone* Bone(const HvString& name, bool rootWhenEmpty = true);
    // The nearest bone from this one towards the root that owns a playback list.
    static HvBone* Playing(HvBone* bone);
    void Skin(int32_t index);
};
