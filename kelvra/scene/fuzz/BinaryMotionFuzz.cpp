// Binary motion files (BMF) against a two-bone skeleton.
#include <cstddef>
#include <cstdint>

#include "scene/HvMotionLoadOptions.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    HvBone root;
    root.SetName("pelvis");
    root.firstChild = new HvBone(&root);
    root.firstChild->SetName("spine");
    root.firstChild->boneIndex = 1;
    auto bones = HvBone::MakeTable();
    HvBone::EnterIntoTable(*bones, &root);
    HvBone::EnterIntoTable(*bones, root.firstChild);
    HvMotionTable motions(HvString(""), nullptr, 8);
    HvMotionLoadOptions options;
    options.boneCount = 2;
    options.bones = bones.get();
    options.removeDrift[0] = 1;
    for (uint8_t forward = 0; forward < 2; ++forward) {
        options.ReadBinary(data, size, HvString("m"), motions, forward, 0, 1 + forward * 3, forward);
        delete motions.Get(HvString("m"));
        motions.Remove(HvString("m"));
    }
    return 0;
}
