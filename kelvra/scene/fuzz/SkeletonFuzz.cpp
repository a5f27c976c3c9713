// Skeleton files (SKL), then the skin records of the geometry cache that
// follow a skeleton in practice.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <sstream>
#include <string>

#include "scene/animation/HvBone.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    auto table = HvBone::MakeTable();
    uint32_t count = 0;
    std::unique_ptr<HvBone> root(HvBone::ReadSkeletonFile(in, *table, count));
    if (!root) return 0;
    std::ostringstream out;
    HvBone::WriteSkeletonFile(out, *root, count);
    if (root->AllocateSkins(1)) {
        root->ReadSkin(in, 0);
        root->WriteSkin(out, 0);
    }
    int32_t bone = 0;
    float ratio = 0;
    HvVector3 point;
    root->HitTest(HvRay(HvVector3(-5, 1, 0), HvVector3(1, 0, 0)), bone, ratio, point, 1, 1);
    return 0;
}
