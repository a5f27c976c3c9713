// IOrlMotionMgr: the animation object of one animated human, as its owners
// (the simulated humans' motion selector, the menu soldiers) hold it. Every
// operation is pure; OrlMotionMgr is the one implementation.
//
// A bone name that is empty means the root bone, except in FindBone,
// GetBoneWorldTransform, SetBoneWorldTransform, GetBoneLocalPosition,
// SetRotationOverride, SetPreRotation, SetPostRotation, SetBoneScale and
// GetVolumeNormal, which look an empty name up like any other.
#pragma once

#include <cstdint>
#include <iosfwd>

#include "foundation/HvBoundingBox.h"
#include "foundation/HvQuaternion.h"
#include "foundation/HvRay.h"
#include "foundation/HvString.h"
#include "foundation/HvVector3.h"

// Declarations are enough because the interface only passes these as pointers; code that looks
// inside them includes their headers.
class HvBone;
class HvGeometryNode;
class HvMotion;

class IOrlMotionMgr {
public:
    // Virtual, so an owner may delete the object through an IOrlMotionMgr pointer.
    virtual ~IOrlMotionMgr() = default;

    virtual HvBone* FindBone(const HvString& name) = 0;
    virtual HvBone* FindBoneByIndex(int32_t index) = 0;
    virtual bool SetCharacterCount(int32_t n) = 0;
    virtual bool LoadCharacter(const HvString& folder, const HvString& name, int32_t index, uint8_t writeCache) = 0;
    virtual bool LoadCharacterCHR(const HvString& fileName, int32_t index, uint8_t weighted) = 0;
    virtual void SetMotionFolder(const HvString& folder) = 0;
    // The [3] is not checked by the compiler, since the parameter is a plain pointer: the caller
    // must pass at least three bytes. The same holds for SetKeepStart.
    virtual void SetRemoveDrift(const uint8_t xyz[3]) = 0;
    virtual void SetKeepStart(const uint8_t xyz[3]) = 0;
    virtual void SetStartOffset(const HvVector3& offset) = 0;
    // The order differs from HvMotionLoadOptions::LoadMotion: here callerValue comes before
    // forward and alternativeName, and flags stands between motFlag and compression. The integer
    // types convert into each other silently, so swapped arguments still compile.
    virtual bool LoadMotion(const HvString& name, uint32_t callerValue, uint8_t forward, const HvString& alternativeName,
                            uint8_t writeCache, uint32_t framesPerSample, uint8_t motFlag, uint32_t flags,
                            uint8_t compression) = 0;
    virtual int32_t SetCurrentCharacter(int32_t index) = 0;
    // This, GetBoneCount, GetMotionFlags and GetCharacterCount are the only const operations; the
    // other getters cannot be called through a const reference.
    virtual int32_t GetCurrentCharacter() const = 0;
    virtual void PlayMotion(const HvString& motion, uint8_t looping, float blendFrames, const HvString& bone,
                            float startFrame, float fadeLength) = 0;
    // Not PlayMotion with extras at the end: blendOption sits before blendFrames, and keep sits
    // before fadeLength. Numbers convert between uint8_t and float without an error, so check each
    // position when changing one call into the other.
    virtual void BlendMotion(const HvString& motion, uint8_t looping, uint8_t blendOption, float blendFrames,
                             const HvString& bone, float startFrame, uint8_t keep, float fadeLength) = 0;
    virtual void Advance(float timeStep) = 0;
    virtual void ComputePose() = 0;
    virtual void ApplyAims(float timeStep) = 0;
    virtual void ComputeBounds() = 0;
    virtual void SkinCurrent() = 0;
    virtual void SkinAll() = 0;
    virtual void SetFrameTime(float seconds, const HvString& bone) = 0;
    virtual float GetFrameTime(const HvString& bone) = 0;
    virtual void ResetFrameTime(const HvString& bone) = 0;
    // Returns nothing, so a caller cannot learn from the call whether the bone was found.
    virtual void GetMotionVelocity(HvVector3& out, const HvString& bone) = 0;
    virtual HvGeometryNode* GetCurrentNode() = 0;
    virtual int32_t GetBoneCount() const = 0;
    virtual const HvString* GetBoneName(int32_t index) = 0;
    // The result tells whether the call succeeded; test it before using position and rotation, as
    // the interface promises nothing about them on false.
    virtual bool GetBoneWorldTransform(const HvString& bone, HvVector3& position, HvQuaternion& rotation) = 0;
    virtual bool SetBoneWorldTransform(const HvString& bone, const HvVector3& position,
                                       const HvQuaternion& rotation) = 0;
    virtual HvVector3 GetBoneLocalPosition(const HvString& bone) = 0;
    // The value comes before the bone here, unlike in the rotation setters that follow. It also
    // returns nothing, while those report a bool.
    virtual void SetPositionOverride(const HvVector3& position, const HvString& bone) = 0;
    virtual bool SetRotationOverride(const HvString& bone, const HvQuaternion& rotation, float weight) = 0;
    virtual bool SetPreRotation(const HvString& bone, const HvQuaternion& rotation) = 0;
    virtual bool SetPostRotation(const HvString& bone, const HvQuaternion& rotation) = 0;
    virtual bool SetLimbAnchor(const HvString& bone, const HvVector3& point, float duration) = 0;
    virtual void ReleaseLimbAnchor(const HvString& bone, float duration) = 0;
    // Results come back through bone, ratio and point, and they are to be read only after a true
    // result. HitTestBone takes the same outputs but starts from one named bone.
    virtual bool HitTestAll(const HvRay& segment, int32_t& bone, float& ratio, HvVector3& point) = 0;
    virtual bool HitTestBone(const HvString& name, const HvRay& segment, int32_t& bone, float& ratio,
                             HvVector3& point) = 0;
    virtual void GetVolumeNormal(HvVector3& out, const HvString& bone, const HvVector3& point) = 0;
    virtual bool GetSphereRadius(const HvString& bone, float& radius) = 0;
    virtual bool GetCapsuleRadius(const HvString& bone, float& radius) = 0;
    virtual bool GetSphereCentre(const HvString& bone, HvVector3& centre) = 0;
    // Hands out a pointer to a non-const box, not a copy, so writing through it changes the box it
    // points to.
    virtual HvBoundingBox* GetBoundingBox() = 0;
    virtual uint32_t GetMotionFlags(const HvMotion* motion) const = 0;
    virtual HvMotion* GetPreviousMotion(const HvString& bone) = 0;
    virtual HvMotion* GetFirstMotion(const HvString& bone) = 0;
    virtual HvMotion* GetActiveMotion(const HvString& bone) = 0;
    virtual HvMotion* GetLastMotion(const HvString& bone) = 0;
    virtual float GetFirstFrame(const HvString& bone) = 0;
    virtual float GetActiveFrame(const HvString& bone) = 0;
    virtual int32_t GetCharacterCount() const = 0;
    // SaveState and LoadState form a pair over one stream: whatever one writes, the other must
    // read in the same order.
    virtual bool SaveState(std::ostream& out) = 0;
    virtual bool LoadState(std::istream& in) = 0;
    // Scale comes before the bone, and subtree is a byte flag, so a number passed there by mistake
    // compiles. SetScale and ClearScale take no bone.
    virtual bool SetBoneScale(const HvVector3& scale, const HvString& bone, uint8_t subtree) = 0;
    virtual bool SetScale(const HvVector3& scale) = 0;
    virtual void ClearScale() = 0;
};
