// HvMotionLoadOptions: loads a skeletal motion by name into a motion table,
// bringing it into the game's axes and scale on the way. Sources, in order:
// the table itself; a binary motion file "<folder>\<name>.BMF" (found through
// the data-file finder, else beside the folder); the motion cache
// "<folder>\<key>.DAM" while it is not older than "<folder>\<key>.NOT"
// (equal modification times count as fresh); the text file "<folder>\<name>.NOT"
// (or ".MOT"), after which the cache can be written. The key is the
// alternative name when it has text, else the name.
//
// Rules:
// - A read that fails leaves no motion behind in the table, whatever source it
//   was and however far it got; the load then tries the next source. A text
//   file without a controller block for a known bone is a failure.
// - framesPerSample below 1 is refused before any file is read.
// - Counts in binary files are checked against the bytes left before they are
//   used; frame numbers drive the fill loops only up to the frame count.
// - A cache that cannot be written (read-only folder) is skipped without a
//   word; the load still succeeds. Failures are reported by the result only.
// - Axis modes: 0 (-x, z, -y), 1 (x, -y, z), 2 unchanged, 3 (-y, -x, z); root
//   positions are then scaled per axis; rotations take the converted vector
//   part, negated unless the mode is 2.
// The caller owns the motion table and every motion put into it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <vector>

#include "foundation/HvString.h"
#include "foundation/HvVector3.h"
#include "scene/animation/HvBone.h"
#include "scene/animation/HvMotion.h"
#include "scene/animation/HvMotionPlayInfo.h"

class HvMotionLoadOptions {
public:
    // The cache's version, the float whose bits are 0x3FAEB852.
    static const float kCacheVersion;

    bool LoadMotion(const HvString& folder, const HvString& name, HvMotionTable* motions, HvBoneTable* boneTable,
                    uint8_t forward, const HvString& alternativeName, uint32_t callerValue, uint8_t writeCache,
                    uint32_t framesPerSample, uint8_t motFlag, const void* manager, uint8_t compression);

    // The three readers on bytes already in memory; each puts the motion into
    // the table under key on success and leaves nothing there on failure.
    bool ReadBinary(const uint8_t* data, size_t size, const HvString& key, HvMotionTable& motions, uint8_t forward,
                    uint32_t callerValue, int32_t framesPerSample, uint8_t compression);
    bool ReadCache(std::istream& in, const HvString& key, HvMotionTable& motions, uint32_t callerValue,
                   int32_t framesPerSample, uint8_t compression);
    bool ReadText(std::istream& in, const HvString& key, HvMotionTable& motions, uint8_t forward,
                  uint32_t callerValue, int32_t framesPerSample, uint8_t motFlag);
    static bool WriteCache(std::ostream& out, const HvMotion& motion);

    uint32_t axisMode = 0;
    float scaleX = 1.0f;
    float scaleY = 1.0f;
    float scaleZ = 1.0f;
    uint32_t boneCount = 0;
    HvBoneTable* bones = nullptr;
    uint8_t removeDrift[3] = {0, 0, 0};
    uint8_t keepStart[3] = {1, 1, 1};
    HvVector3 startOffset;
    uint32_t frameCount = 0;
    HvMotion* motion = nullptr;

private:
    HvVector3 ConvertPosition(const HvVector3& p) const;
    HvQuaternion ConvertRotation(const HvQuaternion& q) const;
    bool StoreRootPositions(HvMotion& m, std::vector<HvVector3>& buffer, uint8_t forward) const;
};

// Frame-filling of one track: positions by straight lines between keys,
// rotations by slerp. Frames are buffer indices 0 .. count-1.
class HvPositionFill {
public:
    explicit HvPositionFill(std::vector<HvVector3>& buffer) : buffer_(buffer) {}
    void Key(int64_t frame, const HvVector3& p);
    // The frames after the last key repeat the last stored position.
    void Finish();

private:
    std::vector<HvVector3>& buffer_;
    int64_t next_ = 0;
};
