// The game display's night and alternate textures: a part whose texture has
// such a file in the data folders takes it (with the old state's parameters)
// and the draw value; the others keep theirs.
#include "display/OrlDisplayMgr.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

#include "core/PathMapper.h"
#include "foundation/HvModsSystem.h"
#include "render/states/HvRenderState.h"
#include "render/states/HvRenderStateSet.h"
#include "render/tests/RenderTestDevice.h"
#include "scene/geometry/HvGeometryNode.h"
#include "scene/geometry/HvMeshDevice.h"
#include "scene/geometry/HvMeshPart.h"
#include "scene/nodes/HvNode.h"
#include "testsupport/TempFolder.h"

namespace {

// A game folder whose data folder holds the files named, found through the
// mods system's data finder.
struct DataFiles {
    explicit DataFiles(std::initializer_list<const char*> files)
    {
        core::SetGameFolder(folder.path);
        for (const char* f : files) {
            const std::filesystem::path p = std::filesystem::path(folder.path) / "data" / "textures" / f;
            std::filesystem::create_directories(p.parent_path());
            std::ofstream(p, std::ios::binary) << "x";
        }
        CreateModsSystem(nullptr);
        GetModsSystem()->ScanMods();
    }
    ~DataFiles()
    {
        DestroyModsSystem();
        core::SetGameFolder("");
    }
    testsupport::TempFolder folder{"kelvra-night-textures"};
};

HvTextureState* Base(HvMeshPart* part)
{
    return static_cast<HvTextureState*>(hvmesh::RendererSet(part->stateSet)->FindState(HvRenderState::kBaseTexture));
}

// A model of three parts textured "crate", "wall" and "door".
struct Model {
    explicit Model(rendertest::CountingDevice& device)
    {
        node.refCount = 1;
        for (const char* name : {"crate", "wall", "door"}) {
            auto* part = new HvMeshPart;
            HvSurface* surface = device.surfaces.AcquireSurface(HvString(name), 1, 1);
            surface->performanceType = 1;
            if (std::string(name) == "door") {
                surface->images.emplace_back();
                surface->images[0].properties.hasText = 1;
                surface->images[0].properties.text = HvString("door_open.hvb");
            }
            hvmesh::RendererSet(part->stateSet)->AddState(device.GetState9(surface, 1, 2, 3));
            device.surfaces.ReleaseSurface(surface);
            node.parts.Append(part);
        }
    }
    HvMeshPart* Part(int32_t i) { return node.parts[i]; }
    HvGeometryNode node;
};

} // namespace

TEST(OrlDisplayTextures, NightTexturesReplaceOnlyThePartsThatHaveThem)
{
    DataFiles files({"crate_night.hvb", "door_open.hvb"});
    rendertest::CountingDevice device;
    {
        Model model(device);
        OrlDisplayMgr::UseNightTextures(&model.node, 5);
        HvTextureState* crate = Base(model.Part(0));
        ASSERT_NE(crate, nullptr);
        ASSERT_NE(crate->surface, nullptr);
        EXPECT_STREQ(crate->surface->name.CStr(), "crate_night.hvb");
        EXPECT_EQ(crate->surface->performanceType, 1u) << "the old surface's class";
        EXPECT_EQ(crate->words[0], 1u);
        EXPECT_EQ(crate->words[1], 2u);
        EXPECT_EQ(crate->words[2], 3u);
        EXPECT_EQ(model.Part(0)->lightingMode, 5);
        // No "wall_night.hvb": the wall keeps its texture and draw value.
        EXPECT_STREQ(Base(model.Part(1))->surface->name.CStr(), "wall");
        EXPECT_EQ(model.Part(1)->lightingMode, 0);
        EXPECT_STREQ(Base(model.Part(2))->surface->name.CStr(), "door");
    }
    {
        Model model(device);
        OrlDisplayMgr::UseAlternateTextures(&model.node, 3);
        // Only the door's image names an alternate texture.
        EXPECT_STREQ(Base(model.Part(0))->surface->name.CStr(), "crate");
        EXPECT_STREQ(Base(model.Part(2))->surface->name.CStr(), "door_open.hvb");
        EXPECT_EQ(model.Part(2)->lightingMode, 3);
        EXPECT_EQ(model.Part(0)->lightingMode, 0);
    }
    OrlDisplayMgr::UseNightTextures(nullptr, 1);
}

TEST(OrlDisplayTextures, AMissingAlternateFileChangesNothing)
{
    DataFiles files({});
    rendertest::CountingDevice device;
    Model model(device);
    OrlDisplayMgr::UseAlternateTextures(&model.node, 3);
    EXPECT_STREQ(Base(model.Part(2))->surface->name.CStr(), "door");
    EXPECT_EQ(model.Part(2)->lightingMode, 0);
}

// The parts of map and model files (a vehicle's) carry their texture as the
// first texture, not as a base layer: the night file replaces it in kind, and
// the tree walk reaches the geometry under a group.
TEST(OrlDisplayTextures, NightTexturesReachFirstTexturePartsThroughATree)
{
    DataFiles files({"crate_night.hvb"});
    rendertest::CountingDevice device;
    HvNode tree;
    auto* group = new HvNode;
    auto* geometry = new HvGeometryNode;
    geometry->lightingMode = 2;
    auto* part = new HvMeshPart;
    HvSurface* surface = device.surfaces.AcquireSurface(HvString("crate"), 1, 1);
    hvmesh::RendererSet(part->stateSet)->AddState(device.GetState2(surface, 4, 5, 6));
    device.surfaces.ReleaseSurface(surface);
    geometry->parts.Append(part);
    group->AddChild(geometry);
    tree.AddChild(group);
    OrlDisplayMgr::UseNightTexturesInTree(&tree);
    auto* first = static_cast<HvTextureState*>(
        hvmesh::RendererSet(part->stateSet)->FindState(HvRenderState::kFirstTexture));
    ASSERT_NE(first, nullptr);
    ASSERT_NE(first->surface, nullptr);
    EXPECT_STREQ(first->surface->name.CStr(), "crate_night.hvb");
    EXPECT_EQ(first->words[0], 4u);
    EXPECT_EQ(first->words[2], 6u);
    EXPECT_EQ(hvmesh::RendererSet(part->stateSet)->FindState(HvRenderState::kBaseTexture), nullptr);
    EXPECT_EQ(part->lightingMode, 2) << "the node's own draw value";
    // A group gives its geometry back to the model cache rather than deleting
    // it; this one is the test's own.
    group->RemoveChild(geometry);
    delete geometry;
}

TEST(OrlDisplayTextures, TheNightFileOfAFaceIsUsedOnlyWhenItIsThere)
{
    DataFiles files({"rifleman_face_night.hvb"});
    EXPECT_STREQ(OrlDisplayMgr::NightTextureFile(HvString("rifleman_face.tga")).CStr(), "rifleman_face_night.hvb");
    EXPECT_STREQ(OrlDisplayMgr::NightTextureFile(HvString("blue_face.tga")).CStr(), "blue_face.tga");
    EXPECT_STREQ(OrlDisplayMgr::NightTextureFile(HvString("")).CStr(), "");
}
