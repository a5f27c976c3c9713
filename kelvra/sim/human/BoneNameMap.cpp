/*
 * Links a character's own bone numbers to the fixed canonical numbers by comparing names. Build
 * fills lookup arrays for both directions, and the getters then only index them. The map owns
 * these arrays, and Clear releases them, both before a rebuild and on destruction.
 */
#include "sim/human/BoneNameMap.h"

#include "scene/animation/IOrlMotionMgr.h"

const HvString HumanBoneNames[kHumanBoneCount] = {
    HvString(""),         HvString("SpineRoot01"), HvString("SpineLow"), HvString("SpineMid"), HvString("SpineTop"),
    HvString("Neck2"),    HvString("Neck"),        HvString("Head"),     HvString("RBicep"),   HvString("RForearm"),
    HvString("RHand"),    HvString("LBicep"),      HvString("LForearm"), HvString("LHand"),    HvString("RThigh"),
    HvString("RCalf"),    HvString("RFoot"),       HvString("RToe"),     HvString("LThigh"),   HvString("LCalf"),
    HvString("LFoot"),    HvString("LToe"),
};

bool BoneNameMap::Build(IOrlMotionMgr* character)
{
    if (!character) return false;
    Clear();
    const int32_t n = character->GetBoneCount();
    if (n <= 0) return false;
    boneCount = n;
    // Clear has already run, so these allocations replace no live array.
    boneNames = new HvString[n];
    canonicalOfBone = new int32_t[n];
    boneOfCanonical = new int32_t[kHumanBoneCount];
    for (int32_t k = 0; k < kHumanBoneCount; ++k) boneOfCanonical[k] = -1;
    for (int32_t i = 0; i < n; ++i) {
        if (const HvString* name = character->GetBoneName(i)) boneNames[i] = *name;
        canonicalOfBone[i] = 0;
        for (int32_t k = 0; k < kHumanBoneCount; ++k)
            if (boneNames[i] == HumanBoneNames[k]) {
                canonicalOfBone[i] = k;
                break;
            }
        // Starting at 1 keeps a bone with an empty name from claiming entry 0, which must stay -1.
        for (int32_t k = 1; k < kHumanBoneCount; ++k)
            if (boneNames[i] == HumanBoneNames[k]) {
                boneOfCanonical[k] = i;
                break;
            }
    }
    return true;
}

// Resetting the pointers lets Clear run repeatedly, as when an explicit call is followed by the
// destructor.
void BoneNameMap::Clear()
{
    delete[] boneNames;
    delete[] canonicalOfBone;
    delete[] boneOfCanonical;
    boneNames = nullptr;
    canonicalOfBone = nullptr;
    boneOfCanonical = nullptr;
    boneCount = 0;
}

int32_t BoneNameMap::GetBoneIndex(int32_t k) const
{
    if (k < 1 || k >= kHumanBoneCount || !boneOfCanonical) return -1;
    return boneOfCanonical[k];
}

// The reference points into the map's own array when the bone exists, so it must not be kept
// across Build or Clear.
const HvString& BoneNameMap::GetBoneName(int32_t k) const
{
    const int32_t e = GetBoneIndex(k);
    return e >= 0 && e < boneCount ? boneNames[e] : HumanBoneNames[0];
}

int32_t BoneNameMap::GetCanonicalBone(int32_t i) const
{
    return i >= 0 && i < boneCount ? canonicalOfBone[i] : 0;
}
