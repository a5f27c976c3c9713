// Fuzz target for the sample character's files: the first byte picks the
// file (0 the skeleton cache, 1 the character geometry cache read against
// the sample skeleton, skins and then the mesh, 2 a motion cache, 3 a CHR
// model file, 4 a text source; for these two the first byte over 5 also
// gives the axis mode (its value modulo 4) and whether the file is read
// against the sample skeleton (bit 2) or as a new one), the rest is its bytes.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <sstream>
#include <string>

#include "scene/animation/CharacterLoader.h"
#include "scene/animation/HvBone.h"
#include "scene/animation/HvMotion.h"
#include "scene/animation/HvMotionLoadOptions.h"
#include "scene/device/HvRendererStateSets.h"
#include "scene/geometry/HvGeometryNode.h"
#include "scene/geometry/HvModelCache.h"
#include "testing/SampleCharacter.h"
#include "world/HvModelFileLoaders.h"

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
    static HvModelCache* cache = [] {
        HvRendererStateSets::Install();
        auto* c = new HvModelCache;
        c->SetLoaders(std::make_unique<HvQOBLoader>(), std::make_unique<ROBLoader>());
        HvModelCache::Publish(c);
        return c;
    }();
    (void)cache;
    if (size < 1) return 0;
    std::istringstream in(std::string(reinterpret_cast<const char*>(data) + 1, size - 1), std::ios::binary);
    auto table = HvBone::MakeTable();
    uint32_t count = 0;
    const uint8_t selector = data[0] % 5;
    if (selector >= 3) {
        const bool given = (data[0] / 5) & 4;
        std::unique_ptr<HvBone> root;
        if (given) {
            std::istringstream skl(SampleSkeleton(), std::ios::binary);
            root.reset(HvBone::ReadSkeletonFile(skl, *table, count));
            if (!root) return 0;
            for (int32_t i = 0; i < table->SlotCount(); ++i)
                if (HvBone* b = table->ValueAt(i)) b->AllocateSkins(2);
        }
        CharacterLoader loader(data[0] / 5 % 4);
        loader.sourceScale = HvVector3(0.01f, 0.01f, 0.01f);
        if (given) loader.skeleton = root.get();
        const bool ok = selector == 3
                            ? loader.ReadCharacterCHR(in, HvString("fuzz.CHR"), table.get(), 1, 2, given ? 0 : 1, 1)
                            : loader.ReadCharacterText(in, HvString("fuzz"), HvString("fuzz.POZ"), table.get(), 1, 2,
                                                       given ? 0 : 1);
        if (ok) {
            if (HvGeometryNode* node = loader.TakeNode()) cache->Release(node);
            if (!given) root.reset(loader.TakeSkeleton());
        }
        return 0;
    }
    switch (selector) {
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
