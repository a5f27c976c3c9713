// Binary motion files (BMF) against a two-bone skeleton. The frame count of
// the header is taken modulo kFrames + 1: a dozen bytes may claim millions of
// frames, each a sample to make and fill, and the fuzzer must stay at
// thousands of inputs a second (the loader's own bound is tested with it).
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "FuzzRig.h"
#include "scene/animation/HvMotionLoadOptions.h"

namespace {

constexpr uint32_t kFrames = 64;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<uint8_t> bytes(data, data + size);
    if (size >= 8) {
        uint32_t frames = 0;
        std::memcpy(&frames, bytes.data() + 4, 4);
        frames %= kFrames + 1;
        std::memcpy(bytes.data() + 4, &frames, 4);
    }
    FuzzRig rig;
    HvMotionTable motions(HvString(""), nullptr, 8);
    HvMotionLoadOptions options;
    options.boneCount = 2;
    options.bones = rig.bones.get();
    options.removeDrift[0] = 1;
    for (uint8_t forward = 0; forward < 2; ++forward) {
        options.ReadBinary(bytes.data(), bytes.size(), HvString("m"), motions, forward, 0, 1 + forward * 3, forward);
        delete motions.Get(HvString("m"));
        motions.Remove(HvString("m"));
    }
    return 0;
}
