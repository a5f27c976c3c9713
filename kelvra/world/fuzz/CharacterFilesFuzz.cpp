// Fuzz target for the sample character's files: the first byte picks the
// file (0 the skeleton cache, 1 the character geometry cache read against
// the sample skeleton, skins and then the mesh, 2 a motion cache), the rest
// is its bytes.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <sstream>
#include <string>

#include "scene/animation/HvBone.h"
#include "scene/animation/HvMotion.h"
#include "scene/animation/HvMotionLoadOptions.h"
#include "scene/device/HvRendererStateSets.h"
#include "scene/geometry/HvGeometryNode.h"
#include "testing/SampleCharacter.h"

namespace {

const std::string& SampleSkeleton()
{
    static const std::string bytes = [] {
        for (const sample::ContentFile& f : sample::SoldierFiles())
            if (f.path.size() > 4 && f.path.compare(f.path.size() - 4, 4, ".SKL") == 0) return f.bytes;
        return std::string();
    }();
    return bytes;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool installed = (HvRendererStateSets::Install(), true);
    (void)installed;
    if (size < 1) return 0;
    std::istringstream in(std::string(reinterpret_cast<const char*>(data) + 1, size - 1), std::ios::binary);
    auto table = HvBone::MakeTable();
    uint32_t count = 0;
    switch (data[0] % 3) {
    case 0: {
        std::unique_ptr<HvBone> root(HvBone::ReadSkeletonFile(in, *table, count));
        break;
    }
    case 1: {
        std::istringstream skl(SampleSkeleton(), std::ios::binary);
        std::unique_ptr<HvBone> root(HvBone::ReadSkeletonFile(skl, *table, count));
        if (!root) return 0;
        for (int32_t i = 0; i < table->SlotCount(); ++i)
            if (HvBone* b = table->ValueAt(i)) b->AllocateSkins(1);
        if (HvBone::ReadCharacterGeometryFile(in, *root, 0)) {
            HvGeometryNode mesh;
            mesh.Read(in);
        }
        break;
    }
    default: {
        HvMotionTable motions(HvString(""), nullptr, 16);
        HvMotionLoadOptions options;
        options.ReadCache(in, HvString("fuzz"), motions, 0, 1, 0);
        for (int32_t i = 0; i < motions.SlotCount(); ++i) delete motions.ValueAt(i);
        break;
    }
    }
    return 0;
}
