// Golden images on the OpenGL device: the sample map drawn by the render
// scene (visibility walk, then the draw with the material batches) from its
// first room looking east through the door into the corridor and the room
// beyond, and from the yard looking north through the door into room "0";
// and the yard under a sky with its sun, with clouds of a generated texture,
// and with a lightning flash.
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
#include "foundation/HvRandom.h"
#include "render/images/HvImage.h"
#include "render/states/HvRenderStateSet.h"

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

// A generated cloud texture, 32 x 32 A8R8G8B8: white, its alpha diagonal
// bands of cloud, wrapping at the edges. Made on the probed device, one level.
HvSurface* CloudTexture()
{
    constexpr uint32_t kSide = 32;
    auto* s = new HvSurface("generated_clouds.hvb");
    s->refCount = 1; // the caller's hold
    s->format = 1, s->width = kSide, s->height = kSide;
    HvImage image;
    image.SetFormat(8, 8, 8, 8);
    image.width = kSide, image.height = kSide;
    image.AllocateBuffers();
    for (uint32_t y = 0; y < kSide; ++y)
        for (uint32_t x = 0; x < kSide; ++x) {
            const uint32_t band = (x + 2 * y) % 8;
            const int alpha = band < 3 ? 230 : band < 4 ? 120 : 0;
            image.PackPixel(255, 255, 255, alpha, image.pixels.data() + (size_t(y) * kSide + x) * 4);
        }
    s->images[0] = image;
    s->levels = 1;
    // Filled in system memory, then copied into the texture that is drawn.
    s->CreateStagingTexture();
    s->FillTexture();
    s->CreateVideoTexture();
    s->UploadToVideo();
    return s;
}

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
    // strike: a long flash ahead of the camera, its rise just over (the
    // random generator seeded, so the flash's spread is always the same).
    // clouds: a cloud layer overhead with a generated texture, blended by
    // its alpha. The test's device applies no states, so the layer is drawn
    // on its own after the sky, its texture and blending set on the GL device,
    // and the sun again over it, as the sky draws it.
    testsupport::Image SkyFrame(bool strike = false, bool clouds = false)
    {
        HvNode* model = skytest::Model({{"sun[2][g.hvb][s.hvb][255][230][120]", {-10, 40, 12}}}, "<skybox><vc>");
        auto* box = static_cast<HvGeometryNode*>(HvNode::AsGroup(model->children[0])->children[0]);
        for (HvMeshPart* part : box->parts) part->SetColourAll({0.3f, 0.5f, 0.9f, 1});
        IDirect3D8* d3d = nullptr;
        D3DCAPS8 caps;
        HvSurface* texture = nullptr;
        HvGeometryNode* layer = nullptr;
        if (clouds) {
            gl_->GetDirect3D(&d3d);
            gl_->GetDeviceCaps(&caps);
            HvSurface::ProbeFormats(d3d, gl_, &caps);
            texture = CloudTexture();
            layer = skytest::AddCloudLayer(model, "<cloudlayertype1>[0]", 12, texture);
        }
        HvSky sky;
        EXPECT_TRUE(sky.LoadFromModel(model, false, 0, 0, 0, 1, 1));
        if (texture) {
            EXPECT_EQ(sky.cloudTexture, texture);
            device_.surfaces.ReleaseSurface(texture); // the layer's state holds it now
        }
        if (strike) {
            const uint32_t seed = g_HvRandom.GetSeed();
            g_HvRandom.Seed(4321);
            sky.Strike(1, 9, HvVector3(0.3f, 0.9f, 0.3f)); // no descriptor 9: the default, white
            g_HvRandom.Seed(seed);
            // The short flash is over, the long one holds at full brightness.
            for (int i = 0; i < 21; ++i) sky.Update(0.05f);
            int bright = 0;
            for (const HvFlashSlot& slot : sky.flashSlots) bright += slot.active && slot.brightness == 1.0f ? 1 : 0;
            EXPECT_EQ(bright, 1);
        }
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
        if (layer) layer->hidden = 1;
        sky.Render(&camera_, 0);
        if (layer) {
            layer->hidden = 0;
            gl_->SetTexture(0, texture->videoTexture);
            gl_->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
            gl_->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
            gl_->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
            layer->Render(&camera_, 0);
            gl_->SetTexture(0, nullptr);
            gl_->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
            for (HvGeometryNode* sun : sky.suns) sun->Render(&camera_, 0);
        }
        gl_->SetRenderState(D3DRS_ZENABLE, TRUE);
        gl_->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
        camera_.UpdateScene();
        camera_.DrawScene();
        EXPECT_EQ(gl_->EndScene(), D3D_OK);
        testsupport::Image image;
        EXPECT_TRUE(D3D8GLAccess::ReadRenderTarget(gl_, &image.width, &image.height, &image.rgba));
        if (d3d) {
            HvSurface::ProbeFormats(nullptr, nullptr, nullptr);
            d3d->Release();
        }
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

TEST_F(RenderSceneGolden, LightningFlashInTheSkyOverTheYard)
{
    const testsupport::Image calm = SkyFrame();
    const testsupport::Image image = SkyFrame(true);
    EXPECT_GT(Whitish(image), Whitish(calm) + 50) << "the flash, white, ahead";
    EXPECT_GT(Grey(image), 100) << "the yard's ground below it";
    EXPECT_TRUE(testsupport::MatchesGolden(image, kGolden + "/scene_yard_lightning.png", kTolerance));
}

TEST_F(RenderSceneGolden, CloudsOfAGeneratedTextureInTheSkyOverTheYard)
{
    const testsupport::Image calm = SkyFrame();
    const testsupport::Image image = SkyFrame(false, true);
    // Clouds over sky: lighter than the sky, still bluish.
    int cloudy = 0;
    for (uint32_t y = 0; y < image.height; ++y)
        for (uint32_t x = 0; x < image.width; ++x) {
            const uint8_t* p = image.At(x, y);
            cloudy += p[0] > 120 && p[2] > 200 && p[2] >= p[0] ? 1 : 0;
        }
    EXPECT_GT(cloudy, 200) << "the clouds' bands";
    EXPECT_LT(Tinted(image, 2), Tinted(calm, 2)) << "less clear sky";
    EXPECT_GT(Tinted(image, 2), 100) << "sky between the bands";
    EXPECT_GT(Grey(image), 100) << "the yard's ground below it";
    EXPECT_TRUE(testsupport::MatchesGolden(image, kGolden + "/scene_yard_clouds.png", kTolerance));
}

