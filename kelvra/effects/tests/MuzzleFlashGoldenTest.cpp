// Golden image on the OpenGL device: the sample muzzle flash (the content
// generator's "muzzle_flash.qob") at the top of its fade, hung by the effects
// manager under a gun node whose barrel is a plain box, seen from the side.
// A change in the flash's placement (position, the orientation's transposed
// rotation), its fade scale or the model changes the picture.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "CorvaneBuildPaths.h"
#include "GoldenImage.h"
#include "d3d8/GLDevice.h"
#include "effects/OrlEffectsMgr.h"
#include "render/device/HvMeshBatch.h"
#include "render/tests/RenderTestDevice.h"
#include "scene/camera/HvCamera.h"
#include "scene/geometry/HvGeometryNode.h"
#include "scene/nodes/HvNode.h"
#include "testing/SampleEffects.h"
#include "world/HvModelFileLoaders.h"
#include "world/HvSimMAPLoader.h"

namespace {

const std::string kGolden = CORVANE_EFFECTS_GOLDEN_DIR;
constexpr UINT kWidth = 96, kHeight = 64;
constexpr uint32_t kClear = 0xFF102030u;

// The flash model read from the sample content's bytes.
struct SampleFlashParts : OrlFlashParts {
    HvTransformNode* MakeModel() override
    {
        for (const sample::ContentFile& f : sample::EffectFiles()) {
            if (f.path != "effects/muzzle_flash.qob") continue;
            auto* g = new HvGeometryNode;
            std::istringstream in(f.bytes, std::ios::binary);
            HvQOBLoader loader;
            if (!loader.ReadModel(in, *g, 0)) {
                delete g;
                return nullptr;
            }
            g->refCount = 1;
            return g;
        }
        return nullptr;
    }
    void ReleaseModel(HvTransformNode* m) override
    {
        if (--m->refCount <= 0) delete m;
    }
};

TEST(MuzzleFlashGolden, FlashAtTheMuzzleOfTheGun)
{
    std::string error;
    IDirect3DDevice8* gl = CreateGLDevice(kWidth, kHeight, &error);
    ASSERT_NE(gl, nullptr) << "no OpenGL device: " << error;
    rendertest::CountingDevice device;
    device.Context()->device = gl;
    HvMeshBatch::SetDevice(gl);
    HvInstallPolygonModelHooks();
    gl->SetRenderState(D3DRS_ZENABLE, TRUE);
    gl->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    gl->SetRenderState(D3DRS_LIGHTING, FALSE);
    HvCamera camera;
    camera.viewport = HvScreenRect(0, float(kWidth), 0, float(kHeight));
    camera.aspect = float(kWidth) / float(kHeight);
    camera.nearZ = 0.1f;
    camera.farZ = 50.0f;
    camera.localPosition = HvVector3(0.25f, -1.2f, 0.0f);
    camera.localDirection = HvVector3(0, 1, 0);
    camera.localUp = HvVector3(0, 0, 1);
    camera.UpdateTransform();

    OrlEffectsMgr* mgr = OrlEffectsMgr::GetInstance();
    SampleFlashParts parts;
    mgr->Reset(false, true);
    mgr->MuzzleFlashes().SetParts(&parts);
    mgr->PrepareMission();
    {
        HvNode gun;
        auto* barrel = new HvGeometryNode;
        barrel->BuildBox(0.5f, 0.06f, 0.06f);
        barrel->localPosition = HvVector3(-0.25f, 0, 0);
        gun.AddChild(barrel);
        // Turned a quarter about x: the diamonds' planes show differently.
        mgr->CreateMuzzleFlash(&gun, 1.5f, 0.05f, 4, HvVector3(0.02f, 0, 0),
                               HvQuaternion(0.38268343f, 0, 0, 0.92387953f));
        mgr->UpdateEffectsAt(0.0f, 0.025f, nullptr); // the top of the fade
        ASSERT_EQ(gun.children.Count(), 3) << "the barrel, the flame and its light";
        gun.UpdateTransform();
        ASSERT_EQ(gl->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kClear, 1.0f, 0), D3D_OK);
        ASSERT_EQ(gl->BeginScene(), D3D_OK);
        camera.Apply();
        gun.Render(&camera, 0);
        ASSERT_EQ(gl->EndScene(), D3D_OK);
        testsupport::Image image;
        ASSERT_TRUE(D3D8GLAccess::ReadRenderTarget(gl, &image.width, &image.height, &image.rgba));
        EXPECT_TRUE(testsupport::MatchesGolden(image, kGolden + "/muzzle_flash.png", 3));
        // The screen's centre lies in the flame, past the barrel's end.
        EXPECT_NE(image.Rgba(kWidth / 2 + 4, kHeight / 2), 0x102030FFu);
        EXPECT_EQ(image.Rgba(1, 1), 0x102030FFu);
    }
    mgr->Reset(false, true);
    mgr->MuzzleFlashes().SetParts(nullptr);
    HvMeshBatch::SetDevice(nullptr);
    device.Context()->device = nullptr;
    gl->Release();
}

} // namespace
