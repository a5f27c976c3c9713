// Golden image on the OpenGL device: two textured boxes built by the
// geometry node, the left one drawn through its mesh batch, the right one
// through node-level buffers lent to its part.
#include "scene/camera/HvCamera.h"
#include "render/device/HvMeshBatch.h"
#include "scene/geometry/HvGeometryNode.h"

#include "GoldenImage.h"
#include "render/tests/RenderTestDevice.h"
#include "d3d8/GLDevice.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include "CorvaneBuildPaths.h"

namespace {

const std::string kGolden = CORVANE_RENDER_GOLDEN_DIR;
// Small differences from the stored image still pass.
constexpr int kTolerance = 3;
constexpr UINT kWidth = 96, kHeight = 64;
// Alpha comes first here but last in Image::Rgba, so the corner check at the end looks for the
// same colour as 0x202040FF.
constexpr uint32_t kClear = 0xFF202040u;

// Holds the OpenGL device for one test and lends it to the counting device's context and to the
// mesh batches, which must both let go of it before its release.
class GeometryGolden : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string error;
        gl_ = CreateGLDevice(kWidth, kHeight, &error);
        // A failure here skips the test body but TearDown still runs, which is why it checks gl_
        // for null.
        ASSERT_NE(gl_, nullptr) << "no OpenGL device: " << error;
        device_.Context()->device = gl_;
        HvMeshBatch::SetDevice(gl_);
        gl_->SetRenderState(D3DRS_ZENABLE, TRUE);
        gl_->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
        gl_->SetRenderState(D3DRS_LIGHTING, FALSE);
        camera_.viewport = HvScreenRect(0, float(kWidth), 0, float(kHeight));
        // The casts keep the fraction: 96 / 64 gives 1.5, where whole numbers would give 1.
        camera_.aspect = float(kWidth) / float(kHeight);
        camera_.nearZ = 0.5f;
        camera_.farZ = 100.0f;
        // Looks along +x with z up; the boxes stand at x = 0, six units ahead and well between the
        // near and far planes.
        camera_.localPosition = HvVector3(-6.0f, 0, 0);
        camera_.localDirection = HvVector3(1, 0, 0);
        camera_.localUp = HvVector3(0, 0, 1);
        camera_.UpdateTransform();
    }
    void TearDown() override
    {
        HvMeshBatch::SetDevice(nullptr);
        device_.Context()->device = nullptr;
        if (gl_) gl_->Release();
    }
    // An 8 x 8 checker of orange and white with a blue first row, so that the
    // texture's orientation shows.
    IDirect3DTexture8* Checker()
    {
        IDirect3DTexture8* texture = nullptr;
        EXPECT_EQ(gl_->CreateTexture(8, 8, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture), D3D_OK);
        D3DLOCKED_RECT locked;
        EXPECT_EQ(texture->LockRect(0, &locked, nullptr, 0), D3D_OK);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) {
                // Blocks are two texels wide: (2, 1) gives 1 + 0, odd, so white; (3, 2) gives 1 +
                // 1, even, so orange. Row 0 is blue whatever x is.
                const uint32_t texel = y == 0 ? 0xFF2060FFu : ((x / 2 + y / 2) % 2 ? 0xFFFFFFFFu : 0xFFFF6000u);
                // Rows are stepped by Pitch, since a locked row may be longer than its 8 * 4 bytes
                // of texels.
                std::memcpy(static_cast<uint8_t*>(locked.pBits) + y * locked.Pitch + x * 4, &texel, 4);
            }
        texture->UnlockRect(0);
        return texture;
    }
    // A box turned about z and tilted about y, at y = side.
    static void Turn(HvGeometryNode& box, float side)
    {
        const float a = 0.6f, b = 0.35f;
        const HvMatrix3 aboutZ(std::cos(a), std::sin(a), 0, -std::sin(a), std::cos(a), 0, 0, 0, 1);
        const HvMatrix3 aboutY(std::cos(b), 0, -std::sin(b), 0, 1, 0, std::sin(b), 0, std::cos(b));
        // The two turns do not commute, so swapping the factors would change the picture.
        Matrix3Multiply(box.localRotation, aboutY, aboutZ);
        box.localPosition = HvVector3(0, side, 0);
        box.UpdateTransform();
    }

    IDirect3DDevice8* gl_ = nullptr;
    rendertest::CountingDevice device_;
    HvCamera camera_;
};

} // namespace

TEST_F(GeometryGolden, TexturedBoxesThroughABatchAndThroughNodeBuffers)
{
    HvGeometryNode batchedBox, bufferedBox;
    batchedBox.BuildBox(1.0f, 1.0f, 1.0f);
    bufferedBox.BuildBox(1.0f, 1.0f, 1.0f);
    // Must be cleared before Render, which then draws from buffers held by the node instead of a
    // batch.
    bufferedBox.batched = 0;
    Turn(batchedBox, -1.9f);
    Turn(bufferedBox, 1.9f);

    IDirect3DTexture8* texture = Checker();
    gl_->SetTexture(0, texture);
    // Point sampling keeps texel edges hard, with no blended colours between blocks.
    gl_->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTEXF_POINT);
    gl_->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTEXF_POINT);
    ASSERT_EQ(gl_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kClear, 1.0f, 0), D3D_OK);
    ASSERT_EQ(gl_->BeginScene(), D3D_OK);
    camera_.Apply();
    batchedBox.Render(&camera_, 0);
    bufferedBox.Render(&camera_, 0);
    ASSERT_EQ(gl_->EndScene(), D3D_OK);
    // Unbinding drops the stage's hold on the texture before the test gives up its own.
    gl_->SetTexture(0, nullptr);
    texture->Release();

    // The image alone could match with both boxes drawn the same way; these checks show that each
    // took its own path.
    EXPECT_EQ(batchedBox.batches.Count(), 1);
    EXPECT_NE(bufferedBox.vertexBuffer, nullptr);
    EXPECT_EQ(device_.byCategory[1][0], 2u); // meshes drawn

    testsupport::Image image;
    ASSERT_TRUE(D3D8GLAccess::ReadRenderTarget(gl_, &image.width, &image.height, &image.rgba));
    EXPECT_TRUE(testsupport::MatchesGolden(image, kGolden + "/geometry_boxes.png", kTolerance));
    // Both boxes cover the middle of their halves; the corners show the clear colour.
    EXPECT_NE(image.Rgba(kWidth / 4, kHeight / 2), 0x202040FFu);
    // Samples (72, 32), the middle of the right half; the left box was sampled at (24, 32).
    EXPECT_NE(image.Rgba(3 * kWidth / 4, kHeight / 2), 0x202040FFu);
    EXPECT_EQ(image.Rgba(1, 1), 0x202040FFu);
}
