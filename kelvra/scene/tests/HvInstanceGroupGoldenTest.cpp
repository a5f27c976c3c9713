// Golden image on the OpenGL device: one instance group of five placements
// drawn in distance mode, the near three as their detailed level (a box),
// the far two, at twice the size, as their coarse level (an upright card),
// all through the group's batches.
#include "scene/nodes/HvInstanceGroup.h"

#include "GoldenImage.h"
#include "render/tests/RenderTestDevice.h"
#include "render/tests/RenderTestSupport.h"
#include "d3d8/GLDevice.h"
#include "scene/camera/HvCamera.h"
#include "scene/nodes/HvInstanceNode.h"
#include "render/device/HvMeshBatch.h"
#include "scene/geometry/HvModelCache.h"
#include "scene/geometry/HvGeometryNode.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include "CorvaneBuildPaths.h"

namespace {

const std::string kGolden = CORVANE_RENDER_GOLDEN_DIR;
constexpr int kTolerance = 3;
constexpr UINT kWidth = 128, kHeight = 96;
// Packed as alpha, red, green, blue: opaque, with red and green 0x20 and blue 0x40. The image read
// back at the end packs red, green, blue, alpha, so the same colour is expected there as
// 0x202040FF.
constexpr uint32_t kClear = 0xFF202040u;

// "box.qob": a box of half size 0.5 standing on z = 0, orange; "card.qob":
// an upright triangle facing -x, green.
class ShapeLoader : public HvModelLoader {
public:
    // Fills the node for the two known names and returns false for others. The name is first
    // reduced to the cache's key, so the comparisons are made on that form.
    bool Load(const HvString& name, HvGeometryNode& node, int32_t, bool) override
    {
        const HvString key = HvModelCache::KeyOf(name);
        if (key == HvString("box.qob")) {
            node.BuildBox(0.5f, 0.5f, 0.5f);
            // The box is built centred on the origin; lifting it by its half height of 0.5 puts
            // the underside on z = 0, the height of the placements.
            for (HvVector3& p : node.positions) p.z += 0.5f;
            node.parts[0]->SetColourAll(HvVertexColour{1.0f, 0.5f, 0.1f, 1.0f});
            // Darker sides, so that the box reads as a solid.
            for (int32_t k = 8; k < 24; ++k)
                node.parts[0]->SetColour(k, HvVertexColour{0.6f, 0.3f, 0.05f, 1.0f});
        } else if (key == HvString("card.qob")) {
            node.positions.SetSize(3);
            node.positions[0] = HvVector3(0, -0.6f, 0);
            node.positions[1] = HvVector3(0, 0.6f, 0);
            node.positions[2] = HvVector3(0, 0, 1.6f);
            auto* part = new HvMeshPart;
            part->SetVertexCount(3);
            part->SetFaceCount(1);
            part->texSetCount = 1;
            for (uint32_t k = 0; k < 3; ++k) {
                part->Vertex(int32_t(k)).positionIndex = k;
                part->Faces()[0].corner[k] = k;
            }
            node.AddPart(part);
            part->SetColourAll(HvVertexColour{0.2f, 0.8f, 0.3f, 1.0f});
        } else {
            return false;
        }
        // Both branches write positions directly, so planes and bounds are worked out here, once
        // the positions are final.
        node.ComputeAllFacePlanes();
        node.UpdateBounds();
        return true;
    }
};

} // namespace

TEST(HvInstanceGroupGolden, PlacementsAtTwoLevelsDrawThroughTheBatches)
{
    std::string error;
    IDirect3DDevice8* gl = CreateGLDevice(kWidth, kHeight, &error);
    ASSERT_NE(gl, nullptr) << "no OpenGL device: " << error;
    {
        // The nested scopes set the order of teardown: group and owner go first, then the cache,
        // and the GL device is released last, after its users.
        rendertest::CountingDevice device;
        device.Context()->device = gl;
        HvMeshBatch::SetDevice(gl);
        HvModelCache cache;
        cache.SetLoaders(std::make_unique<ShapeLoader>(), std::make_unique<ShapeLoader>());
        HvModelCache::Publish(&cache);
        {
            // Detailed nearer than 10, cross-fade to 15, coarse to 40.
            rendertest::Bytes b;
            // The group's box, lower corner (0, -10, 0) and then upper corner (40, 10, 5).
            for (float f : {0, -10, 0, 40, 10, 5}) b.f32(f);
            // x, y, scale (the far two twice the size).
            const float places[5][3] = {{4, -1.5f, 1}, {5, 1.5f, 1}, {6.5f, 0, 1}, {16, -4, 2}, {20, 3, 2}};
            b.u32(5);
            // From the camera at (-2, 0, 2) the placement origins lie about 6.5, 7.4, 8.7, 18.5
            // and 22.3 away: three below 10, two between 15 and 40, and none inside the cross-fade
            // band.
            for (const auto& at : places) {
                const float s = at[2];
                // An unrotated 3x3 matrix with the scale on its diagonal; the position follows as
                // the fourth row.
                for (float f : {s, 0.0f, 0.0f, 0.0f, s, 0.0f, 0.0f, 0.0f, s}) b.f32(f);
                b.f32(at[0]).f32(at[1]).f32(0);
                b.u32(2).str("box.qob").f32(10).str("card.qob").f32(40);
            }
            HvInstanceNode owner;
            HvInstanceGroup group;
            group.owner = &owner;
            std::istringstream in(b.data);
            ASSERT_TRUE(group.Read(in, 0));

            HvCamera camera;
            camera.viewport = HvScreenRect(0, float(kWidth), 0, float(kHeight));
            camera.aspect = float(kWidth) / float(kHeight);
            camera.nearZ = 0.5f;
            camera.farZ = 100.0f;
            camera.localPosition = HvVector3(-2, 0, 2);
            camera.localDirection = HvVector3(1, 0, -0.25f);
            camera.localUp = HvVector3(0, 0, 1);
            camera.UpdateTransform();

            gl->SetRenderState(D3DRS_ZENABLE, TRUE);
            // The card is a single triangle, so with culling on it could vanish depending on its
            // winding. With lighting off as well, the vertex colours reach the image unshaded.
            gl->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
            gl->SetRenderState(D3DRS_LIGHTING, FALSE);
            // A global switch: 1 chooses levels by distance. It goes back to 0 after the frame for
            // the tests that follow.
            HvInstanceGroupLodMode = 1;
            ASSERT_EQ(gl->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kClear, 1.0f, 0), D3D_OK);
            ASSERT_EQ(gl->BeginScene(), D3D_OK);
            camera.Apply();
            camera.BeginDraw();
            group.Draw(&camera, 0);
            camera.EndDraw();
            ASSERT_EQ(gl->EndScene(), D3D_OK);
            HvInstanceGroupLodMode = 0;

            // The choice of levels is checked apart from the picture, so a wrong level can be told
            // from a wrong drawing.
            for (int32_t i = 0; i < 5; ++i) {
                EXPECT_EQ(group.Placement(i).drawn, 1) << i;
                EXPECT_EQ(group.Placement(i).activeLevel, i < 3 ? 0 : 1) << i;
            }
            testsupport::Image image;
            ASSERT_TRUE(D3D8GLAccess::ReadRenderTarget(gl, &image.width, &image.height, &image.rgba));
            EXPECT_TRUE(testsupport::MatchesGolden(image, kGolden + "/instance_group_levels.png", kTolerance));
            EXPECT_EQ(image.Rgba(1, 1), 0x202040FFu); // the clear colour in the corner
        }
        // The group is already destroyed here, so the cache and the device can be withdrawn from
        // the globals before they go.
        HvModelCache::Publish(nullptr);
        HvMeshBatch::SetDevice(nullptr);
        device.Context()->device = nullptr;
    }
    gl->Release();
}
