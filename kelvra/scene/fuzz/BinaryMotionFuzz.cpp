// Binary motion files (BMF) against a two-bone skeleton.
#include <cstddef>
#include <cstdint>

#include "FuzzRig.h"
#include "scene/HvMotionLoadOptions.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzRig rig;
    HvMotionTable motions(HvString(""), nullptr, 8);
    HvMotionLoadOptions options;
    options.boneCount = 2;
    options.bones = rig.bones.get();
    options.removeDrift[0] = 1;
    for (uint8_t forward = 0; forward < 2; ++forward) {
        options.ReadBinary(data, size, HvString("m"), motions, forward, 0, 1 + forward * 3, forward);
        delete motions.Get(HvString("m"));
        motions.Remove(HvString("m"));
    }
    return 0;
}
