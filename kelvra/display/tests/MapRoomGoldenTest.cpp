// Golden images on the OpenGL device: room "0" of the sample map, its
// geometry lit by the room's lamp and drawn from inside, before and after the
// room's light switch. The sample map's lights are written switched off and
// without a switch group (their record form carries none), so the test makes
// the room's own light a lamp of group 1, aims it down and switches it on.
#include "display/HvMapScene.h"

#include "GoldenImage.h"
#include "d3d8/GLDevice.h"
#include "render/device/HvMeshBatch.h"
#include "render/tests/RenderTestDevice.h"
#include "scene/camera/HvCamera.h"
#include "scene/geometry/HvGeometryNode.h"
#include "scene/geometry/HvModelCache.h"
#include "scene/lights/HvSceneLight.h"
#include "scene/rooms/HvPortal.h"
#include "scene/rooms/HvRoom.h"
#include "scene/rooms/HvScene.h"
#include "world/MAPLoader.h"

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

class MapRoomGolden : public ::testing::Test {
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
        camera_.viewport = HvScreenRect(0, float(kWidth), 0, float(kHeight));
        camera_.aspect = float(kWidth) / float(kHeight);
        camera_.nearZ = 0.25f;
        camera_.farZ = 100.0f;
        camera_.localPosition = HvVector3(1.0f, 101.0f, 2.0f);
        camera_.localDirection = HvVector3(8.0f, 8.0f, -1.2f);
        camera_.localUp = HvVector3(0, 0, 1);
        camera_.UpdateTransform();

        MAPLoader loader;
        root_.reset(loader.LoadStandalone((kData + "/maps/training.map").c_str(), 0, false));
        ASSERT_NE(root_, nullptr);
        ASSERT_TRUE(HvMapScene::Build(*root_, *scene_));
    }
    void TearDown() override
    {
        for (HvRoom* r : scene_->rooms)
            if (r->geometry) r->geometry->ReleaseDeviceResources();
        HvMeshBatch::SetDevice(nullptr);
        device_.Context()->device = nullptr;
        if (gl_) gl_->Release();
    }
    ~MapRoomGolden() override
    {
        // The rooms give their uses of the geometry back before the root does.
        scene_.reset();
        root_.reset();
        cache_.ReleaseAll();
        HvModelCache::Publish(nullptr);
    }
    HvRoom* RoomNamed(const char* name)
    {
        for (size_t i = 0; i < root_->rooms.size(); ++i)
            if (root_->rooms[i]->Name() == name) return scene_->rooms[int32_t(i)];
        return nullptr;
    }
    testsupport::Image Draw(HvRoom& room)
    {
        EXPECT_EQ(gl_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kClear, 1.0f, 0), D3D_OK);
        EXPECT_EQ(gl_->BeginScene(), D3D_OK);
        camera_.Apply();
        room.Draw(camera_);
        EXPECT_EQ(gl_->EndScene(), D3D_OK);
        testsupport::Image image;
        EXPECT_TRUE(D3D8GLAccess::ReadRenderTarget(gl_, &image.width, &image.height, &image.rgba));
        return image;
    }

    HvModelCache cache_;
    IDirect3DDevice8* gl_ = nullptr;
    rendertest::CountingDevice device_;
    HvCamera camera_;
    std::unique_ptr<HvMapRoot> root_;
    std::unique_ptr<HvScene> scene_ = std::make_unique<HvScene>();
};

} // namespace

TEST_F(MapRoomGolden, LitRoomBeforeAndAfterTheLightSwitch)
{
    HvRoom* room = RoomNamed("0");
    ASSERT_NE(room, nullptr);
    ASSERT_NE(room->geometry, nullptr);
    ASSERT_EQ(room->portals.Count(), 2);
    ASSERT_GE(room->lights.Count(), 1);
    HvSceneLight* lamp = room->lights[0];
    EXPECT_EQ(lamp->ownerRoom, room);
    EXPECT_EQ(lamp->type, uint32_t(HvSceneLight::kPlane));
    EXPECT_EQ(lamp->enabled, 0) << "written switched off";
    lamp->switchGroup = 1;
    lamp->Enable();
    // The sample writes a rotation that does not turn the X axis onto the
    // light's direction (straight down); the lamp is aimed by its direction.
    lamp->RotationFromDirection();

    // Bounds for the camera's culling, as the scene's end of loading makes them.
    room->geometry->UpdateBounds();
    room->geometry->UpdateTransform();
    const HvVertexColour ambient{0.3f, 0.3f, 0.35f, 1.0f};
    room->Relight(ambient, 1);
    const testsupport::Image on = Draw(*room);
    EXPECT_TRUE(testsupport::MatchesGolden(on, kGolden + "/map_room_lights_on.png", kTolerance));

    room->ToggleLights();
    EXPECT_EQ(lamp->enabled, 0);
    EXPECT_TRUE(room->relightPending);
    room->Relight(ambient, 1);
    const testsupport::Image off = Draw(*room);
    EXPECT_TRUE(testsupport::MatchesGolden(off, kGolden + "/map_room_lights_off.png", kTolerance));

    // The lamp lights some of the room: those pixels darken when it goes off.
    bool darker = false;
    for (uint32_t y = 0; y < kHeight && !darker; ++y)
        for (uint32_t x = 0; x < kWidth && !darker; ++x)
            darker = on.At(x, y)[0] > off.At(x, y)[0] + 20;
    EXPECT_TRUE(darker);
    EXPECT_EQ(on.Rgba(kWidth / 2, kHeight / 2) == 0x202040FFu, false) << "the room fills the view";
}
