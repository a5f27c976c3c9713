// The display's texture operations on a model's parts, on the recording
// device: faces made for the part that shows "head.hvb", put on and swapped
// (a blink), the "eviltwin" switch, the references the states carry, and the
// sample soldier as the character loader and his cache give him.
#include "display/OrlDisplayMgr.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "render/states/HvRenderState.h"
#include "render/states/HvRenderStateSet.h"
#include "render/surfaces/HvSurface.h"
#include "render/tests/RenderTestDevice.h"
#include "scene/animation/CharacterLoader.h"
#include "scene/animation/HvBone.h"
#include "scene/geometry/HvGeometryNode.h"
#include "scene/geometry/HvMeshPart.h"
#include "scene/geometry/HvModelCache.h"
#include "CorvaneBuildPaths.h"

namespace {

class DisplayFaces : public ::testing::Test {
protected:
    DisplayFaces() : display(*OrlDisplayMgr::GetInstance()) {}
    ~DisplayFaces() override
    {
        OrlDisplayMgr::Switches().evilTwin = false;
        display.Release();
    }

    // A part of the model textured with file through a base-layer state of
    // the given words.
    HvMeshPart* AddPart(const char* file, uint32_t w0, uint32_t w1, uint32_t w2)
    {
        auto* part = new HvMeshPart;
        part->SetVertexCount(3);
        for (uint32_t k = 0; k < 3; ++k) part->SetPositionIndex(int32_t(k), 0);
        model.positions.SetSize(1);
        EXPECT_TRUE(model.AddPart(part));
        HvSurface* surface = device.surfaces.AcquireSurface(HvString(file), 1, 1);
        Set(*part).AddState(device.GetState9(surface, w0, w1, w2));
        device.surfaces.ReleaseSurface(surface);
        return part;
    }
    static HvRenderStateSetBase& Set(HvMeshPart& part) { return *static_cast<HvRenderStateSetBase*>(part.stateSet); }
    static const HvBaseTextureState* Texture(HvMeshPart& part)
    {
        return static_cast<const HvBaseTextureState*>(Set(part).FindState(HvRenderState::kBaseTexture));
    }
    static std::string Shown(HvMeshPart& part)
    {
        const HvBaseTextureState* t = Texture(part);
        return t ? t->textureName.CStr() : "";
    }

    rendertest::TestDevice device;
    OrlDisplayMgr& display;
    HvGeometryNode model;
};

} // namespace

TEST_F(DisplayFaces, AFaceIsMadeWithTheWordsOfTheHeadPartAndOneReferenceForTheCaller)
{
    AddPart("body.hvb", 4, 0, 1);
    HvMeshPart* head = AddPart("head.hvb", 0, 1, 2);
    device.surfaces.created.clear();

    HvRenderState* face = display.MakeHeadTextureState(&model, HvString("Face_Smith.hvb"));
    ASSERT_NE(face, nullptr);
    ASSERT_EQ(face->kind, uint32_t(HvRenderState::kBaseTexture));
    const auto* t = static_cast<const HvBaseTextureState*>(face);
    EXPECT_EQ(std::string(t->textureName.CStr()), "face_smith.hvb");
    EXPECT_EQ(t->words[0], 0u);
    EXPECT_EQ(t->words[1], 1u);
    EXPECT_EQ(t->words[2], 2u);
    EXPECT_EQ(face->refCount, 1u) << "the caller's reference only";
    ASSERT_EQ(device.surfaces.created.size(), 1u);
    ASSERT_NE(t->surface, nullptr);
    EXPECT_EQ(t->surface->performanceType, 1u) << "loaded as a character texture";
    EXPECT_EQ(Shown(*head), "head.hvb") << "making a face puts nothing on";

    // The same face again is the cache's same state with a second reference.
    HvRenderState* again = display.MakeHeadTextureState(&model, HvString("face_smith.hvb"));
    EXPECT_EQ(again, face);
    EXPECT_EQ(face->refCount, 2u);
    display.ReleaseTextureState(again);
    EXPECT_EQ(face->refCount, 1u);
    display.ReleaseTextureState(face);
}

TEST_F(DisplayFaces, NoFaceWithoutAHeadPartALoadableFileOrAModel)
{
    AddPart("body.hvb", 0, 0, 0);
    AddPart("myhead.hvb", 0, 0, 0); // the name must match whole
    EXPECT_EQ(display.MakeHeadTextureState(&model, HvString("f.hvb")), nullptr);
    EXPECT_EQ(OrlDisplayMgr::MakeTextureState(&model, HvString("f.hvb"), HvString("boots.hvb")), nullptr);
    HvRenderState* body = OrlDisplayMgr::MakeTextureState(&model, HvString("f.hvb"), HvString("body.hvb"));
    EXPECT_NE(body, nullptr) << "any texture name, not only the head's";
    display.ReleaseTextureState(body);
    HvGeometryNode bare;
    EXPECT_EQ(display.MakeHeadTextureState(&bare, HvString("f.hvb")), nullptr);
    EXPECT_EQ(display.MakeHeadTextureState(nullptr, HvString("f.hvb")), nullptr);
    display.ReleaseTextureState(nullptr); // accepted
}

TEST_F(DisplayFaces, TheHeadWearsTheFaceAndBlinksByTheFaceItWears)
{
    HvMeshPart* body = AddPart("body.hvb", 0, 0, 0);
    HvMeshPart* head = AddPart("head.hvb", 0, 1, 2);
    HvRenderState* open = display.MakeHeadTextureState(&model, HvString("open.hvb"));
    HvRenderState* closed = display.MakeHeadTextureState(&model, HvString("closed.hvb"));
    ASSERT_NE(open, nullptr);
    ASSERT_NE(closed, nullptr);

    display.ReplaceTexture(&model, open, HvString("head.hvb"));
    EXPECT_EQ(Texture(*head), open);
    EXPECT_EQ(open->refCount, 2u) << "the part holds its own reference";
    EXPECT_EQ(Shown(*body), "body.hvb");

    // The head no longer shows "head.hvb": found again by the face it wears.
    display.ReplaceTexture(&model, closed, HvString("head.hvb"));
    EXPECT_EQ(Texture(*head), open);
    display.ReplaceTextureByRecord(&model, closed, open);
    EXPECT_EQ(Texture(*head), closed);
    EXPECT_EQ(open->refCount, 1u);
    display.ReplaceTextureByRecord(&model, open, closed);
    EXPECT_EQ(Texture(*head), open);

    // Nothing for a null state or record, or a name no part shows.
    display.ReplaceTexture(&model, nullptr, HvString("open.hvb"));
    display.ReplaceTextureByRecord(&model, closed, nullptr);
    display.ReplaceTexture(&model, closed, HvString("none.hvb"));
    EXPECT_EQ(Texture(*head), open);

    // Given back while worn, the face stays with the part.
    display.ReleaseTextureState(open);
    display.ReleaseTextureState(closed);
    EXPECT_EQ(Texture(*head), open);
    EXPECT_EQ(open->refCount, 1u);
    EXPECT_EQ(Shown(*head), "open.hvb");
}

TEST_F(DisplayFaces, TheEvilTwinSwitchPutsItsOwnFaceOnWithTheFacesWords)
{
    HvMeshPart* head = AddPart("head.hvb", 0, 1, 2);
    HvRenderState* face = display.MakeHeadTextureState(&model, HvString("open.hvb"));
    ASSERT_NE(face, nullptr);
    OrlDisplayMgr::Switches().evilTwin = true;
    display.ReplaceTexture(&model, face, HvString("head.hvb"));
    ASSERT_NE(Texture(*head), nullptr);
    EXPECT_NE(Texture(*head), face);
    EXPECT_EQ(Shown(*head), "eviltwin.hvb");
    EXPECT_EQ(Texture(*head)->words[1], 1u);
    EXPECT_EQ(Texture(*head)->words[2], 2u);
    display.ReplaceTexture(&model, nullptr, HvString("eviltwin.hvb"));
    EXPECT_EQ(Shown(*head), "eviltwin.hvb") << "a null state does nothing, switch or not";
    display.ReleaseTextureState(face);
}

// The sample soldier read from his text source as the game reads him, and the
// same mesh written as his cache and read back: the one part textured
// "head.hvb" shows it through the base-layer state, so the side's face is made
// for it and put on.
TEST_F(DisplayFaces, TheSampleSoldierFromHisSourceAndFromHisCacheTakesTheSidesFace)
{
    std::ifstream file(std::string(CORVANE_SAMPLE_DATA_DIR) + "/characters/soldier/soldier.POZ", std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    auto table = HvBone::MakeTable();
    CharacterLoader loader(2);
    ASSERT_TRUE(loader.ReadCharacterText(text, HvString("characters\\soldier"), HvString("soldier.POZ"), table.get(),
                                         0, 1, 1));
    std::unique_ptr<HvBone> skeleton(loader.TakeSkeleton());
    HvGeometryNode* source = loader.TakeNode();
    ASSERT_NE(source, nullptr);
    std::stringstream cache(std::ios::in | std::ios::out | std::ios::binary);
    ASSERT_TRUE(source->WriteGeometry(cache));
    HvGeometryNode cached;
    ASSERT_TRUE(cached.ReadGeometry(cache));

    for (HvGeometryNode* node : {source, &cached}) {
        const char* which = node == source ? "source" : "cache";
        ASSERT_EQ(node->parts.Count(), 1) << which;
        HvMeshPart& part = *node->parts[0];
        EXPECT_EQ(Shown(part), "head.hvb") << which << ": the texture by its file name, no folder";
        EXPECT_EQ(Set(part).FindState(HvRenderState::kFirstTexture), nullptr) << which;
        HvRenderState* face = display.MakeHeadTextureState(node, HvString("rifleman_face.hvb"));
        ASSERT_NE(face, nullptr) << which;
        display.ReplaceTexture(node, face, HvString("head.hvb"));
        EXPECT_EQ(Shown(part), "rifleman_face.hvb") << which;
        display.ReleaseTextureState(face);
    }
    if (HvModelCache* models = HvModelCache::Get())
        models->Release(source);
    else
        delete source;
}
