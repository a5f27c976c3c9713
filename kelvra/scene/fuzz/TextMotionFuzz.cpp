// Text animation files (NOT and MOT).
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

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
    const std::string text(reinterpret_cast<const char*>(data), size);
    for (uint8_t mot = 0; mot < 2; ++mot) {
        std::istringstream in(text);
        HvMotionTable motions(HvString(""), nullptr, 8);
        HvMotionLoadOptions options;
        options.boneCount = 2;
        options.bones = bones.get();
        options.axisMode = mot;
        options.removeDrift[1] = 1;
        if (options.ReadText(in, HvString("m"), motions, mot, 0, 1 + mot, mot)) delete motions.Get(HvString("m"));
    }
    return 0;
}
