// Text animation files (NOT and MOT).
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "FuzzRig.h"
#include "scene/animation/HvMotionLoadOptions.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzRig rig;
    const std::string text(reinterpret_cast<const char*>(data), size);
    for (uint8_t mot = 0; mot < 2; ++mot) {
        std::istringstream in(text);
        HvMotionTable motions(HvString(""), nullptr, 8);
        HvMotionLoadOptions options;
        options.boneCount = 2;
        options.bones = rig.bones.get();
        options.axisMode = mot;
        options.removeDrift[1] = 1;
        if (options.ReadText(in, HvString("m"), motions, mot, 0, 1 + mot, mot)) delete motions.Get(HvString("m"));
    }
    return 0;
}
