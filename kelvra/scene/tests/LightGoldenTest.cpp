// Golden images on the OpenGL device: a sphere lit by each kind of hardware
// light through the camera's light stack, and a projected light's texture
// on a plane. Both meshes are drawn through merged mesh batches.
#include "scene/camera/HvCamera.h"
#include "scene/lights/HvLightMgr.h"
#include "render/device/HvMeshBatch.h"
#include "scene/lights/HvProjectedLight.h"

#include "GoldenImage.h"
#include "render/tests/RenderTestDevice.h"
#include "d3d8/GLDevice.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include "CorvaneBuildPaths.h"

namespace {

// Renders two small scenes at 64 by 64 on an OpenGL-backed Direct3D 8 device and compares each
// picture with a stored image, within a tolerance of 3. A test packs its mesh into a MeshPart,
// aims the fixture's camera with Look, sets render states and calls Draw, which clears, applies
// the camera and draws the part as a batch of one; Read then fetches the pixels. The fixture lends
// one device pointer to the context, the light manager and the mesh batch class, and takes it back
// from all three before releasing it.
const std::string kGolden = CORVANE_RENDER_GOLDEN_DIR;
constexpr int kTolerance = 3;
constexpr UINT kSize = 64;

// A part of packed vertices and 16-bit triangles.
class MeshPart : public HvBatchPart {
public:
    uint32_t stride = 0;
    DWORD fvf = 0;
    std::vector<uint8_t> data;
    std::vector<HvVector3> positions;
    std::vector<uint16_t> indices;

    // Appends one vertex in the order position, rest, colour, uv. The stride must be set before
    // the first call and equal 16 bytes plus 4 for each float in rest and uv: 36 for the sphere,
    // with three normal floats and two uv floats, and 24 for the plane, which has no normal.
    // Nothing here checks this, and a longer list would write past the vertex.
    void Vertex(const HvVector3& p, std::initializer_list<float> rest, uint32_t color, std::initializer_list<float> uv)
    {
        const size_t at = data.size();
        data.resize(at + stride);
        // Taken after the resize, which may move the buffer.
        uint8_t* out = &data[at];
        const float xyz[3] = {p.x, p.y, p.z};
        std::memcpy(out, xyz, 12);
        out += 12;
        for (float f : rest) {
            std::memcpy(out, &f, 4);
            out += 4;
        }
        std::memcpy(out, &color, 4);
        out += 4;
        for (float f : uv) {
            std::memcpy(out, &f, 4);
            out += 4;
        }
        // Keeps an unpacked copy, so that Position() and VertexCount() need not decode the bytes.
        positions.push_back(p);
    }
    bool Excluded() const override { return false; }
    uint32_t VertexCount() const override { return uint32_t(positions.size()); }
    uint32_t TriangleCount() const override { return uint32_t(indices.size() / 3); }
    const uint8_t* VertexData() const override { return data.data(); }
    const uint16_t* Indices() const override { return indices.data(); }
    uint32_t BaseVertex() const override { return 0; }
    HvVector3 Position(uint32_t v) const override { return positions[v]; }
    HvRenderStateSetBase* RenderState() const override { return nullptr; }
    uint32_t VertexFormat() const override { return fvf; }
};

// A unit sphere at the origin: position, normal, white, one texture set.
MeshPart Sphere()
{
    MeshPart part;
    part.stride = 36;
    part.fvf = D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_DIFFUSE | D3DFVF_TEX1;
    const int rings = 16, segments = 24;
    // Both loops include their end value, giving 17 * 25 = 425 vertices. The last column repeats
    // the first one's positions, so the quads at the seam need no wrap-around.
    for (int r = 0; r <= rings; ++r) {
        const float theta = 3.1415927f * float(r) / rings;
        for (int s = 0; s <= segments; ++s) {
            const float phi = 2.0f * 3.1415927f * float(s) / segments;
            const HvVector3 n(std::sin(theta) * std::cos(phi), std::sin(theta) * std::sin(phi), std::cos(theta));
            part.Vertex(n, {n.x, n.y, n.z}, 0xFFFFFFFFu, {0, 0});
        }
    }
    for (int r = 0; r < rings; ++r)
        for (int s = 0; s < segments; ++s) {
            // Splits the quad between ring r and the next into two triangles. With 25 vertices to
            // a ring, r = 1 and s = 2 give a = 27 and b = 52, so the triangles are 27, 52, 28 and
            // 28, 52, 53. The largest index is 424, well within 16 bits.
            const uint16_t a = uint16_t(r * (segments + 1) + s), b = uint16_t(a + segments + 1);
            part.indices.insert(part.indices.end(), {a, b, uint16_t(a + 1), uint16_t(a + 1), b, uint16_t(b + 1)});
        }
    return part;
}

class LightGolden : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string error;
        gl_ = CreateGLDevice(kSize, kSize, &error);
        ASSERT_NE(gl_, nullptr) << "no OpenGL device: " << error;
        device_.Context()->device = gl_;
        device_.LightMgr()->SetDevice(nullptr, gl_);
        HvMeshBatch::SetDevice(gl_);
        gl_->SetRenderState(D3DRS_ZENABLE, TRUE);
        // With culling off, the winding of the hand-built triangles does not matter.
        gl_->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
        camera_.viewport = HvScreenRect(0, float(kSize), 0, float(kSize));
        camera_.aspect = 1.0f;
        camera_.nearZ = 0.5f;
        camera_.farZ = 100.0f;
    }
    // Runs even when SetUp stops at its assertion, hence the null check on gl_. The shared
    // pointers are cleared first, so that none outlives the device.
    void TearDown() override
    {
        HvMeshBatch::SetDevice(nullptr);
        device_.LightMgr()->SetDevice(nullptr, nullptr);
        device_.Context()->device = nullptr;
        if (gl_) gl_->Release();
    }
    // Looks from eye along direction with z up.
    void Look(const HvVector3& eye, const HvVector3& direction)
    {
        camera_.localPosition = eye;
        camera_.localDirection = direction;
        camera_.localUp = HvVector3(0, 0, 1);
        camera_.UpdateTransform();
    }
    // Draws the part alone on a fresh background. The kind goes with the vertex layout: the tests
    // pass 4 for the sphere and 0 for the plane. Lights and render states must be set up before
    // the call.
    void Draw(MeshPart& part, uint32_t kind)
    {
        HvMeshBatch batch;
        batch.vertexKind = kind;
        batch.AddPart(&part, nullptr);
        // One flag for the single part, whose index 0 is both ends of the visible range below.
        batch.drawFlags.assign(1, 1);
        batch.firstVisible = 0;
        batch.lastVisible = 0;
        batch.enabled = true;
        ASSERT_EQ(gl_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF202040u, 1.0f, 0), D3D_OK);
        ASSERT_EQ(gl_->BeginScene(), D3D_OK);
        camera_.Apply();
        batch.Draw(0);
        ASSERT_EQ(gl_->EndScene(), D3D_OK);
    }
    testsupport::Image Read()
    {
        testsupport::Image image;
        EXPECT_TRUE(D3D8GLAccess::ReadRenderTarget(gl_, &image.width, &image.height, &image.rgba));
        return image;
    }

    IDirect3DDevice8* gl_ = nullptr;
    rendertest::CountingDevice device_;
    HvCamera camera_;
};

struct LitCase {
    const char* golden;
    uint32_t type;
    HvVector3 position;
    HvVector3 direction;
};

} // namespace

TEST_F(LightGolden, SphereLitByEachLightType)
{
    // All three lights shine from the camera's side, negative x, so the face in view is lit. The
    // spot's direction runs from its position straight to the sphere's centre.
    const LitCase cases[] = {
        {"lit_directional.png", 1, {0, 0, 0}, {0.5f, -1.0f, -1.0f}},
        {"lit_point.png", 2, {-2.0f, -1.5f, 1.5f}, {1, 0, 0}},
        {"lit_spot.png", 5, {-3.0f, 0, 2.0f}, {3.0f, 0, -2.0f}},
    };
    MeshPart sphere = Sphere();
    for (const LitCase& c : cases) {
        Look(HvVector3(-4.5f, 0, 0), HvVector3(1, 0, 0));
        HvLight ambient;
        ambient.lightType = 0;
        ambient.ambientColor.Set(0.15f, 0.15f, 0.15f, 1.0f);
        ambient.UpdateTransform();
        HvLight light;
        light.lightType = c.type;
        light.localPosition = c.position;
        light.localDirection = c.direction;
        // The table's directions are not unit length: (0.5, -1, -1) has length 1.5 and becomes
        // (1/3, -2/3, -2/3).
        light.localDirection.Normalize();
        light.diffuseColor.Set(1.0f, 0.8f, 0.5f, 1.0f);
        // Black specular and ambient leave this light only its diffuse part; the even base level
        // comes from the separate ambient light.
        light.specularColor.Set(0, 0, 0, 1);
        light.ambientColor.Set(0, 0, 0, 1);
        light.coneAngle = 30.0f;
        light.range = 50.0f;
        light.UpdateTransform();
        camera_.PushState(&ambient);
        camera_.PushState(&light);
        gl_->SetRenderState(D3DRS_LIGHTING, TRUE);
        Draw(sphere, 4);
        // Both lights are locals of this pass, so they leave the stack before they are destroyed,
        // and the next case starts from the same stack.
        camera_.PopState();
        camera_.PopState();
        const testsupport::Image image = Read();
        EXPECT_TRUE(testsupport::MatchesGolden(image, kGolden + "/" + c.golden, kTolerance)) << c.golden;
        // The middle is lit, the corner shows the clear colour.
        EXPECT_NE(image.Rgba(kSize / 2, kSize / 2), 0x202040FFu) << c.golden;
        // The clear colour was given as ARGB, 0xFF202040, while Rgba() has alpha in the low byte.
        EXPECT_EQ(image.Rgba(1, 1), 0x202040FFu) << c.golden;
    }
}

TEST_F(LightGolden, ProjectedLightOnAPlane)
{
    // A torch 3 above the plane z = 0, pointing down, throwing a 4x4 checker.
    HvProjectedLight torch;
    torch.localPosition = HvVector3(0, 0, 3);
    torch.localRotation = HvMatrix3(0, 0, 1, 0, 1, 0, -1, 0, 0); // its x axis along -z
    torch.UpdateTransform();
    // An identity target frame at the origin with scale 1 lets the plane's positions go to
    // TexCoord unchanged.
    torch.SetTargetSpace(HvVector3::kZero, HvMatrix3(1, 0, 0, 0, 1, 0, 0, 0, 1), 1.0f);

    MeshPart plane;
    plane.stride = 24;
    plane.fvf = D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1;
    const int n = 16;
    for (int j = 0; j <= n; ++j)
        for (int i = 0; i <= n; ++i) {
            // Steps of 6 / 16 = 0.375 from -3 to 3; i = j = 8 falls on the origin, right under the
            // torch.
            const HvVector3 p(-3.0f + 6.0f * float(i) / n, -3.0f + 6.0f * float(j) / n, 0.0f);
            float uv[3];
            torch.TexCoord(uv, p);
            // Only the first two coordinates are stored, as the format has one two-dimensional
            // set.
            plane.Vertex(p, {}, 0xFFFFFFFFu, {uv[0], uv[1]});
        }
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            const uint16_t a = uint16_t(j * (n + 1) + i), b = uint16_t(a + n + 1);
            plane.indices.insert(plane.indices.end(), {a, uint16_t(a + 1), b, uint16_t(a + 1), uint16_t(b + 1), b});
        }

    IDirect3DTexture8* texture = nullptr;
    ASSERT_EQ(gl_->CreateTexture(8, 8, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture), D3D_OK);
    D3DLOCKED_RECT locked;
    ASSERT_EQ(texture->LockRect(0, &locked, nullptr, 0), D3D_OK);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            // A black border, so that the clamped edge shows where the light ends.
            const bool border = x == 0 || y == 0 || x == 7 || y == 7;
            // Cells are 2 by 2 texels: (3, 2) gives 1 + 1, even, so orange; (4, 2) gives 2 + 1,
            // odd, so white.
            const uint32_t texel = border ? 0xFF000000u : ((x / 2 + y / 2) % 2 ? 0xFFFFFFFFu : 0xFFFF4000u);
            // Rows are stepped by the locked pitch, which may exceed 8 * 4 bytes.
            std::memcpy(static_cast<uint8_t*>(locked.pBits) + y * locked.Pitch + x * 4, &texel, 4);
        }
    texture->UnlockRect(0);
    gl_->SetTexture(0, texture);
    gl_->SetTextureStageState(0, D3DTSS_ADDRESSU, D3DTADDRESS_CLAMP);
    gl_->SetTextureStageState(0, D3DTSS_ADDRESSV, D3DTADDRESS_CLAMP);
    // Point sampling keeps the cell edges hard, with no blended texels.
    gl_->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTEXF_POINT);
    gl_->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTEXF_POINT);
    gl_->SetRenderState(D3DRS_LIGHTING, FALSE);

    // From (-5, 0, 5) along (1, 0, -1) the view line meets the plane at the origin, so the middle
    // pixel shows the point under the torch.
    Look(HvVector3(-5.0f, 0, 5.0f), HvVector3(1, 0, -1));
    Draw(plane, 0);
    // Unbinds the texture before the test gives up its own reference.
    gl_->SetTexture(0, nullptr);
    texture->Release();
    const testsupport::Image image = Read();
    EXPECT_TRUE(testsupport::MatchesGolden(image, kGolden + "/projected_plane.png", kTolerance));
    // The plane under the light's centre is lit by the checker, not black.
    EXPECT_NE(image.Rgba(kSize / 2, kSize / 2) & 0xFFFFFF00u, 0u);
}
