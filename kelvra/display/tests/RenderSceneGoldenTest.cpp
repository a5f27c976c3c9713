// Golden images on the OpenGL device: the sample map drawn by the render
// scene (visibility walk, then the draw with the material batches) from its
// first room looking east through the door into the corridor and the room
// beyond, and from the yard looking north through the door into room "0";
// and the yard under a sky with its sun.
#include "display/HvMapScene.h"

#include "GoldenImage.h"
#include "d3d8/GLDevice.h"
#include "render/device/HvMeshBatch.h"
#include "render/tests/RenderTestDevice.h"
#include "scene/geometry/HvModelCache.h"
#include "scene/nodes/HvVertexNode.h"
#include "scene/rooms/HvRoom.h"
#include "scene/rooms/HvScene.h"
#include "scene/rooms/HvSceneCamera.h"
#include "world/MAPLoader.h"
#include "display/sky/HvSky.h"
#include "SkyTestModel.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include "CorvaneBuildPaths.h"

namespace {

const std::string kData = CORVANE_SAMPLE_DATA_DIR;
const std::string kGolden = CORVANE_DISPLAY_GOLDEN_DIR;
constexpr int kTolerance = 3;
constexpr UINT kWidth = 96, kHeight = 64;
constexpr uint32_t kClear = 0xFF202040u;
// (The corridor has no lights of its own: it relights white whatever it is given.)
const HvVertexColour kRoom0{0.8f, 0.2f, 0.2f, 1}, kYard{0.5f, 0.5f, 0.5f, 1}, kCorridor{0.2f, 0.8f, 0.2f, 1},
    kRoom3{0.2f, 0.2f, 0.9f, 1};

class RenderSceneGolden : public ::testing::Test {
protected:
    void SetUp() override
    {
        HvModelCache::Publish(&cache_);
        std::string error;
        gl_ = CreateGLDevice(kWidth, kHeight, &error);
        ASSERT_NE(gl_, nullptr) << "no OpenGL device: " << error;
        device_.Context()->device = gl_;
        HvMeshBatch::SetDevice(gl_);
        gl_->SetRenderState(D3DRS_ZENABLE, TRUE);
        gl_->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
        gl_->SetRenderState(D3DRS_LIGHTING, FALSE);
        MAPLoader loader;
        root_.reset(loader.LoadStandalone((kData + "/maps/training.map").c_str(), 0, false));
        ASSERT_NE(root_, nullptr);
        ASSERT_TRUE(HvMapScene::Build(*root_, *scene_));
        scene_->FinishLoading();
        // Each room lit by an ambient of its own colour, so that the pictures
        // show which rooms were drawn, and where. The map's placed objects
        // are not lit here: they show white as loaded (room 3's table).
        Named("0")->Relight(kRoom0, 1);
        Named("1")->Relight(kYard, 1);
        Named("2")->Relight(kCorridor, 1);
        Named("3")->Relight(kRoom3, 1);
        camera_.viewport = HvScreenRect(0, float(kWidth), 0, float(kHeight));
        camera_.aspect = float(kWidth) / float(kHeight);
        camera_.nearZ = 0.1f;
        camera_.farZ = 200.0f;
        camera_.localUp = HvVector3(0, 0, 1);
        camera_.scene = scene_.get();
    }
    void TearDown() override
    {
        scene_->ReleaseBatches();
        HvMeshBatch::SetDevice(nullptr);
        device_.Context()->device = nullptr;
        if (gl_) gl_->Release();
    }
    ~RenderSceneGolden() override
    {
        scene_.reset();
        root_.reset();
        cache_.ReleaseAll();
        HvModelCache::Publish(nullptr);
    }
    HvRoom* Named(const char* name)
    {
        for (size_t i = 0; i < root_->rooms.size(); ++i)
            if (root_->rooms[i]->Name() == name) return scene_->rooms[int32_t(i)];
        return nullptr;
    }
    testsupport::Image Frame(const char* room, const HvVector3& at, const HvVector3& direction)
    {
        camera_.room = Named(room);
        camera_.localPosition = at;
        camera_.localDirection = direction;
        camera_.UpdateTransform();
        EXPECT_EQ(gl_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kClear, 1.0f, 0), D3D_OK);
        EXPECT_EQ(gl_->BeginScene(), D3D_OK);
        camera_.UpdateScene();
        camera_.DrawScene();
        EXPECT_EQ(gl_->EndScene(), D3D_OK);
        testsupport::Image image;
        EXPECT_TRUE(D3D8GLAccess::ReadRenderTarget(gl_, &image.width, &image.height, &image.rgba));
        return image;
    }

    // The yard from its middle looking north under a sky: a skybox of its own
    // sky blue ("<vc>" keeps the colours) with a sun to the north-west (its
    // glow and sun textures are missing: the quads show the sun's colour). The test's device applies no render states, so the sky's
    // depth state (no test, no writes) is set on the GL device around the
    // sky's own draw, which comes first as in the scene's draw.
    testsupport::Image SkyFrame()
    {
        HvNode* model = skytest::Model({{"sun[2][g.hvb][s.hvb][255][230][120]", {-10, 40, 12}}}, "<skybox><vc>");
        auto* box = static_cast<HvGeometryNode*>(HvNode::AsGroup(model->children[0])->children[0]);
        for (HvMeshPart* part : box->parts) part->SetColourAll({0.3f, 0.5f, 0.9f, 1});
        HvSky sky;
        EXPECT_TRUE(sky.LoadFromModel(model, false, 0, 0, 0, 1, 1));
        camera_.room = Named("1");
        camera_.localPosition = HvVector3(50, 60, 1.6f);
        camera_.localDirection = HvVector3(0, 1, 0.15f);
        camera_.UpdateTransform();
        sky.rootModel->SetLocalPosition(camera_.worldPosition);
        sky.rootModel->UpdateWorld();
        EXPECT_EQ(gl_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kClear, 1.0f, 0), D3D_OK);
        EXPECT_EQ(gl_->BeginScene(), D3D_OK);
        gl_->SetRenderState(D3DRS_ZENABLE, FALSE);
        gl_->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
        camera_.Apply();
        sky.Render(&camera_, 0);
        gl_->SetRenderState(D3DRS_ZENABLE, TRUE);
        gl_->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
        camera_.UpdateScene();
        camera_.DrawScene();
        EXPECT_EQ(gl_->EndScene(), D3D_OK);
        testsupport::Image image;
        EXPECT_TRUE(D3D8GLAccess::ReadRenderTarget(gl_, &image.width, &image.height, &image.rgba));
        return image;
    }

    HvModelCache cache_;
    IDirect3DDevice8* gl_ = nullptr;
    rendertest::CountingDevice device_;
    std::unique_ptr<HvMapRoot> root_;
    std::unique_ptr<HvScene> scene_ = std::make_unique<HvScene>();
    HvSceneCamera camera_;
};

// Pixels whose strongest channel is red (0), green (1) or blue (2) by a
// clear margin: the rooms of that colour show there.
int Tinted(const testsupport::Image& image, int channel)
{
    int n = 0;
    for (uint32_t y = 0; y < image.height; ++y)
        for (uint32_t x = 0; x < image.width; ++x) {
            const auto* p = image.At(x, y);
            bool strongest = true;
            for (int c = 0; c < 3; ++c)
                if (c != channel && !(p[channel] > p[c] + 40)) strongest = false;
            n += strongest ? 1 : 0;
        }
    return n;
}

int Whitish(const testsupport::Image& image)
{
    int n = 0;
    for (uint32_t y = 0; y < image.height; ++y)
        for (uint32_t x = 0; x < image.width; ++x) {
            const auto* p = image.At(x, y);
            n += p[0] > 200 && p[1] > 200 && p[2] > 200 ? 1 : 0;
        }
    return n;
}

// The yard's ambient grey, and the sun's colour.
int Grey(const testsupport::Image& image)
{
    int n = 0;
    for (uint32_t y = 0; y < image.height; ++y)
        for (uint32_t x = 0; x < image.width; ++x) {
            const auto* p = image.At(x, y);
            n += p[0] == p[1] && p[1] == p[2] && p[0] > 100 && p[0] < 160 ? 1 : 0;
        }
    return n;
}

int Sunny(const testsupport::Image& image)
{
    int n = 0;
    for (uint32_t y = 0; y < image.height; ++y)
        for (uint32_t x = 0; x < image.width; ++x) {
            const auto* p = image.At(x, y);
            n += p[0] > 240 && p[1] > 200 && p[2] < 160 ? 1 : 0;
        }
    return n;
}

} // namespace

TEST_F(RenderSceneGolden, FirstRoomThroughTheDoorIntoTheCorridor)
{
    const testsupport::Image image = Frame("0", HvVector3(1, 105, 1.4f), HvVector3(1, 0, 0));
    EXPECT_EQ(scene_->views[0].RoomViewCount(), 3);
    EXPECT_GT(Tinted(image, 0), 1000) << "room 0 around the door";
    EXPECT_GT(Whitish(image), 0) << "the corridor through the door (no lights of its own: lit white)";
    EXPECT_GT(Tinted(image, 2), 0) << "room 3 at the corridor's end";
    EXPECT_TRUE(testsupport::MatchesGolden(image, kGolden + "/scene_room0_east.png", kTolerance));
}

TEST_F(RenderSceneGolden, YardThroughTheDoorIntoTheFirstRoom)
{
    const testsupport::Image image = Frame("1", HvVector3(5, 94, 1.4f), HvVector3(0, 1, 0.05f));
    EXPECT_EQ(scene_->views[0].RoomViewCount(), 2);
    EXPECT_GT(Tinted(image, 0), 0) << "room 0 through the door";
    EXPECT_EQ(Whitish(image) + Tinted(image, 2), 0) << "the corridor and room 3 are not reached";
    EXPECT_TRUE(testsupport::MatchesGolden(image, kGolden + "/scene_yard_north.png", kTolerance));
}

TEST_F(RenderSceneGolden, SkyWithItsSunOverTheYard)
{
    const testsupport::Image image = SkyFrame();
    EXPECT_GT(Tinted(image, 2), 1000) << "sky blue above the yard";
    EXPECT_GT(Grey(image), 100) << "the yard's ground below it";
    EXPECT_GT(Sunny(image), 0) << "the sun";
    EXPECT_TRUE(testsupport::MatchesGolden(image, kGolden + "/scene_yard_sky.png", kTolerance));
}
