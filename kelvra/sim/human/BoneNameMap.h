// The canonical bones of a soldier and the per-character map to them.
//
// HumanBoneNames: 22 names, entry 0 the empty name (no canonical bone), 1 to
// 21 the bones the motion code and the soldier address by number ("Head" is
// 7, the upper arms 8 and 11, the hands 10 and 13, ...).
//
// BoneNameMap: a character's bone names by its own bone number, the canonical
// bone of each (0 for a name not in the table) and the character's bone of
// each canonical bone (-1 none; entry 0 always -1). Names compare exactly and
// case-sensitively; of two bones carrying one canonical name the later wins.
#pragma once

#include <cstdint>

#include "foundation/HvString.h"

class IOrlMotionMgr;

constexpr int32_t kHumanBoneCount = 22;
extern const HvString HumanBoneNames[kHumanBoneCount];

class BoneNameMap {
public:
    BoneNameMap() = default;
    BoneNameMap(const BoneNameMap&) = delete;
    BoneNameMap& operator=(const BoneNameMap&) = delete;
    ~BoneNameMap() { Clear(); }

    // False, the map left empty, for no character or one without bones.
    bool Build(IOrlMotionMgr* character);
    void Clear();

    // The character's name of canonical bone k; the empty name for k outside
    // 1 to 21 or a bone the character lacks.
    const HvString& GetBoneName(int32_t k) const;
    // The canonical bone (0 to 21) of the character's bone i; 0 outside the map.
    int32_t GetCanonicalBone(int32_t i) const;
    // The character's bone number of canonical bone k, or -1.
    int32_t GetBoneIndex(int32_t k) const;

    int32_t boneCount = 0;
    HvString* boneNames = nullptr;
    int32_t* canonicalOfBone = nullptr;
    int32_t* boneOfCanonical = nullptr;
};
