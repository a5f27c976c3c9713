/*
 * Draws small scenes through the Direct3D 8 interface of an OpenGL-backed device and compares the
 * pixels read back with worked-out values or golden images. The main fixture makes a fresh 32 by
 * 32 device per test, and its helpers chain: a test sets states, clears, draws one shape in a
 * scene of its own and reads the current render target. States persist on the device between
 * draws, so each expected pixel depends on the order of the calls before it. A derived fixture
 * swaps in a render target with alpha to check the texture stage arithmetic. The tests outside the
 * fixtures cover the choice of back end, the gamma ramp and the display mode list.
 */
#include "d3d8/GLDevice.h"

#include "GoldenImage.h"

#include <SDL2/SDL.h>

#include "win/EventPump.h"
#include "win/WindowClass.h"

#include <gtest/gtest.h>

#include <tuple>

#include <cstring>
#include <thread>
#include "CorvaneBuildPaths.h"

namespace {

using testsupport::Image;

// Golden images are found by appending a slash and file name to this folder, as in kGolden +
// "/fog_linear.png".
const std::string kGolden = CORVANE_D3D8_GOLDEN_DIR;
// Passed to the golden comparisons whose colours are interpolated or computed. The pixel centre
// test passes 0 instead, because its image is pure black and white and its edges must be exact.
constexpr int kTolerance = 2;

// Positions are already in pixels, so the transforms do not touch them. The member order is the
// one the vertex format prescribes, position, rhw, then diffuse, because draws hand the raw bytes
// over with sizeof as the stride.
struct ScreenVertex {  // D3DFVF_XYZRHW | D3DFVF_DIFFUSE
    float x, y, z, rhw;
    DWORD color;
};
// Format and struct describe the same bytes and must change together, or the device would read the
// colour from the wrong offset.
constexpr DWORD kScreenFVF = D3DFVF_XYZRHW | D3DFVF_DIFFUSE;

// Positions here go through the world, view and projection transforms. With the identity
// transforms of a new device they are clip space, -1 to 1 with y up.
struct ColorVertex {  // D3DFVF_XYZ | D3DFVF_DIFFUSE
    float x, y, z;
    DWORD color;
};
constexpr DWORD kColorFVF = D3DFVF_XYZ | D3DFVF_DIFFUSE;

// Texture coordinates follow the diffuse colour, as the format requires, which gives a stride of
// 28 bytes: four floats, one DWORD and two floats.
struct TexturedVertex {  // D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1
    float x, y, z, rhw;
    DWORD color;
    float u, v;
};
constexpr DWORD kTexturedFVF = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1;


// A left-handed off-centre orthographic projection: x from l to r, y from b
// to t, z from 0 to far onto D3D's clip space.
D3DMATRIX Ortho(float l, float r, float b, float t, float zFar)
{
    // Vectors are rows in Direct3D, so the translation sits in row 3. Only the entries that matter
    // are assigned and the rest rely on starting at zero. Ortho(0, 32, 32, 0, 1) gives scales
    // 0.0625 and -0.0625 and offsets -1 and 1, so the point (2, 2) lands at (-0.875, 0.875). The
    // width, height and far distance must not be zero, since each is a divisor.
    D3DMATRIX m;
    m.m[0][0] = 2.0f / (r - l);
    m.m[1][1] = 2.0f / (t - b);
    m.m[2][2] = 1.0f / zFar;
    m.m[3][0] = (l + r) / (l - r);
    m.m[3][1] = (t + b) / (b - t);
    m.m[3][3] = 1.0f;
    return m;
}

// Holds one reference to a device that lives for a single test, so states, textures and transforms
// set in one test cannot reach the next.
class GLDeviceTest : public ::testing::Test {
protected:
    // The pixel positions in the test bodies are worked out for this size, so another size would
    // shift nearly every expectation.
    void SetUp() override { Make(32, 32); }
    void TearDown() override
    {
        // The pointer is null when the device could not be made, and TearDown still runs then.
        if (device_) device_->Release();
    }
    // Lets go of an earlier device before making the new one, so it can be called again for
    // another size without leaking.
    void Make(UINT width, UINT height)
    {
        if (device_) device_->Release();
        std::string error;
        device_ = CreateGLDevice(width, height, &error);
        // A fatal failure during SetUp makes GoogleTest skip the test body, which is why the
        // bodies use device_ without checking it.
        ASSERT_NE(device_, nullptr) << "no OpenGL device: " << error;
        // Plain colours: no lighting, no culling unless a test asks.
        device_->SetRenderState(D3DRS_LIGHTING, 0);
    }
    // Returns whatever render target is bound at the time, not necessarily the back buffer.
    // Image::Rgba gives 0xRRGGBBAA while D3DCOLOR is 0xAARRGGBB, so red drawn as 0xFFFF0000 is
    // expected back as 0xFF0000FF, and blue 0xFF0000FF as 0x0000FFFF. The check is an EXPECT
    // because ASSERT cannot be used in a function that returns a value.
    Image Read()
    {
        Image image;
        EXPECT_TRUE(D3D8GLAccess::ReadRenderTarget(device_, &image.width, &image.height, &image.rgba));
        return image;
    }
    // Resets depth to 1 along with the colour, so earlier draws cannot hide later ones. It needs a
    // depth buffer: tests that bind a target without one call the device's Clear with the target
    // flag alone.
    void Clear(D3DCOLOR color)
    {
        ASSERT_EQ(device_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, color, 1.0f, 0), D3D_OK);
    }
    // Count is in primitives, not vertices: a list of 6 vertices and a strip of 4 both pass 2. The
    // call opens and closes its own scene, so tests that keep a scene open across draws call the
    // device directly instead. The vertices come from the caller's memory, which replaces any
    // stream 0 set before.
    void Draw(D3DPRIMITIVETYPE type, UINT count, const void* vertices, UINT stride, DWORD fvf)
    {
        ASSERT_EQ(device_->SetVertexShader(fvf), D3D_OK);
        ASSERT_EQ(device_->BeginScene(), D3D_OK);
        ASSERT_EQ(device_->DrawPrimitiveUP(type, count, vertices, stride), D3D_OK);
        ASSERT_EQ(device_->EndScene(), D3D_OK);
    }
    // A screen-space rectangle of one colour, two triangles clockwise.
    void Rect(float x1, float y1, float x2, float y2, DWORD color, float z = 0.5f)
    {
        // With y pointing down, top-left, top-right, bottom-left runs clockwise, which survives
        // D3DCULL_CCW and is removed by D3DCULL_CW. The default z of 0.5 lies in front of the
        // cleared depth of 1.
        const ScreenVertex v[6] = {{x1, y1, z, 1, color}, {x2, y1, z, 1, color}, {x1, y2, z, 1, color},
                                   {x2, y1, z, 1, color}, {x2, y2, z, 1, color}, {x1, y2, z, 1, color}};
        Draw(D3DPT_TRIANGLELIST, 2, v, sizeof(ScreenVertex), kScreenFVF);
    }

    // A screen-space rectangle with texture coordinates 0..1 and a diffuse colour.
    void TexturedRect(float x1, float y1, float x2, float y2, DWORD color = 0xFFFFFFFFu)
    {
        // Strip order is top-left, top-right, bottom-left, bottom-right, and v grows downwards
        // with y, so texel row 0 belongs at the top. The default white diffuse leaves texels
        // unchanged when the stage modulates.
        const TexturedVertex v[4] = {{x1, y1, 0.5f, 1, color, 0, 0}, {x2, y1, 0.5f, 1, color, 1, 0},
                                     {x1, y2, 0.5f, 1, color, 0, 1}, {x2, y2, 0.5f, 1, color, 1, 1}};
        Draw(D3DPT_TRIANGLESTRIP, 2, v, sizeof(TexturedVertex), kTexturedFVF);
    }
    // A managed texture filled level 0 with the bytes given, row after row.
    IDirect3DTexture8* MakeTexture(UINT width, UINT height, D3DFORMAT format, const std::vector<uint8_t>& bytes)
    {
        // The caller owns the returned reference and releases it. EXPECT is used because the
        // function returns a value, so a failed creation comes back as null for the caller to
        // assert on.
        IDirect3DTexture8* texture = nullptr;
        EXPECT_EQ(device_->CreateTexture(width, height, 1, 0, format, D3DPOOL_MANAGED, &texture), D3D_OK);
        if (!texture) return nullptr;
        D3DLOCKED_RECT locked;
        EXPECT_EQ(texture->LockRect(0, &locked, nullptr, 0), D3D_OK);
        // Compressed formats store rows of 4 by 4 blocks, so a 4 pixel high DXT1 texture has (4 +
        // 3) / 4 = 1 row to copy.
        const UINT rows = D3DFormatIsCompressed(format) ? (height + 3) / 4 : height;
        // Bytes per row are inferred from the data: 64 bytes for a 4 by 4 A8R8G8B8 texture make 16
        // per row. The data must therefore hold whole rows exactly. Rows are copied one at a time
        // because the locked pitch may be larger than a row.
        const size_t row = bytes.size() / rows;
        for (UINT y = 0; y < rows; ++y)
            std::memcpy(static_cast<uint8_t*>(locked.pBits) + size_t(y) * UINT(locked.Pitch), bytes.data() + y * row,
                        row);
        EXPECT_EQ(texture->UnlockRect(0), D3D_OK);
        return texture;
    }
    void PointSampling()
    {
        // Applies to stage 0 only and lasts for the rest of the test. Without it, filtering would
        // mix neighbouring texels and exact colour checks would fail.
        device_->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTEXF_POINT);
        device_->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTEXF_POINT);
    }

    // The fixture's own reference, null until SetUp succeeds and released in TearDown.
    IDirect3DDevice8* device_ = nullptr;
};

// Channel by channel within a tolerance, as 0xRRGGBBAA.
::testing::AssertionResult Near(uint32_t actual, uint32_t expected, int tolerance)
{
    // Walks from the alpha byte in the low bits up to red and fails at the first channel too far
    // off, though the message shows both whole pixels.
    for (int shift = 0; shift < 32; shift += 8) {
        // Signed ints keep the difference correct when the actual channel is the smaller one: 0x7F
        // against 0x80 gives -1, which is within a tolerance of 1.
        const int a = int((actual >> shift) & 0xFF), e = int((expected >> shift) & 0xFF);
        if (std::abs(a - e) > tolerance) {
            char text[64];
            std::snprintf(text, sizeof text, "%08X, expected %08X", actual, expected);
            return ::testing::AssertionFailure() << text;
        }
    }
    return ::testing::AssertionSuccess();
}

// OpenGL counts rows from the bottom and Direct3D from the top, so a clear of the top rows alone
// tells the two apart.
TEST_F(GLDeviceTest, ClearsAndReadsBackTopRowFirst)
{
    EXPECT_TRUE(D3D8GLAccess::IsGL(device_));
    EXPECT_NE(D3D8GLAccess::Renderer(device_).find("Compatibility"), std::string::npos)
        << D3D8GLAccess::Renderer(device_);
    Clear(D3DCOLOR_ARGB(255, 10, 20, 30));
    // A rectangle cleared in the top rows only: row 0 must come back first.
    const D3DRECT top{0, 0, 32, 4};
    ASSERT_EQ(device_->Clear(1, &top, D3DCLEAR_TARGET, D3DCOLOR_ARGB(255, 200, 0, 0), 1.0f, 0), D3D_OK);
    const Image image = Read();
    ASSERT_EQ(image.width, 32u);
    ASSERT_EQ(image.height, 32u);
    // 200 is 0xC8, and 10, 20, 30 are 0A, 14, 1E. The rectangle's right and bottom edges are
    // exclusive: row 3 is the last one cleared and row 4 still has the first colour.
    EXPECT_EQ(image.Rgba(0, 0), 0xC80000FFu);
    EXPECT_EQ(image.Rgba(31, 3), 0xC80000FFu);
    EXPECT_EQ(image.Rgba(0, 4), 0x0A141EFFu);
    EXPECT_EQ(image.Rgba(31, 31), 0x0A141EFFu);
}

// Checks first that the front face is the clockwise one as seen on screen, then that each cull
// mode hides the right winding.
TEST_F(GLDeviceTest, OneTriangleWindingAndCulling)
{
    Clear(D3DCOLOR_ARGB(255, 0, 0, 0));
    // Identity transforms: clip space is the screen, y up.
    device_->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
    // Clockwise on screen (front by default): top-left, top-right, bottom-left.
    const ColorVertex clockwise[3] = {{-0.9f, 0.9f, 0.5f, 0xFFFF0000u},
                                      {0.9f, 0.9f, 0.5f, 0xFF00FF00u},
                                      {-0.9f, -0.9f, 0.5f, 0xFF0000FFu}};
    Draw(D3DPT_TRIANGLELIST, 1, clockwise, sizeof(ColorVertex), kColorFVF);
    // The same corners the other way round is culled by the default mode.
    const ColorVertex counter[3] = {clockwise[0], clockwise[2], clockwise[1]};
    // A counter-clockwise triangle in the other half of the square: bottom-right, top-right,
    // bottom-left. D3DCULL_CCW must remove it, otherwise the lower right half would turn white and
    // the check of pixel (28, 28) would fail.
    const ColorVertex counterOther[3] = {{0.9f, -0.9f, 0.5f, 0xFFFFFFFFu},
                                         {0.9f, 0.9f, 0.5f, 0xFFFFFFFFu},
                                         {-0.9f, -0.9f, 0.5f, 0xFFFFFFFFu}};
    Draw(D3DPT_TRIANGLELIST, 1, counterOther, sizeof(ColorVertex), kColorFVF);
    const Image image = Read();
    EXPECT_TRUE(testsupport::MatchesGolden(image, kGolden + "/triangle_winding.png", kTolerance));
    // Top-left corner near the red vertex; bottom-right stays black.
    EXPECT_GT(image.At(3, 3)[0], 200);
    EXPECT_EQ(image.Rgba(28, 28), 0x000000FFu);

    // One cull mode, and whether each of the two windings should still be visible under it.
    struct Case {
        DWORD cull;
        bool clockwiseShown, counterShown;
    };
    for (const Case& c : {Case{D3DCULL_NONE, true, true}, Case{D3DCULL_CW, false, true},
                          Case{D3DCULL_CCW, true, false}}) {
        SCOPED_TRACE(c.cull);
        device_->SetRenderState(D3DRS_CULLMODE, c.cull);
        Clear(0xFF000000u);
        Draw(D3DPT_TRIANGLELIST, 1, clockwise, sizeof(ColorVertex), kColorFVF);
        // Pixel (8, 8) is (-0.5, 0.5) in clip space, inside the triangle whichever way its corners
        // are listed. Any colour other than the cleared opaque black means it was drawn.
        EXPECT_EQ(Read().Rgba(8, 8) != 0x000000FFu, c.clockwiseShown);
        Clear(0xFF000000u);
        Draw(D3DPT_TRIANGLELIST, 1, counter, sizeof(ColorVertex), kColorFVF);
        EXPECT_EQ(Read().Rgba(8, 8) != 0x000000FFu, c.counterShown);
    }
}

} // namespace

namespace {

// OpenGL puts pixel centres at half coordinates, Direct3D 8 at whole ones, so an uncorrected half
// pixel would show up here as a shifted or wrongly sized square.
TEST_F(GLDeviceTest, PixelCentresLieOnIntegerCoordinates)
{
    // D3D fills the pixels whose centres (integer coordinates) lie inside:
    // 2..6 covers pixels 2, 3, 4 and 5, on both the screen-space and the
    // transformed path.
    Clear(0xFF000000u);
    Rect(2, 2, 6, 6, 0xFFFFFFFFu);
    Image image = Read();
    // Both drawing paths are held to this same image with tolerance 0, so they must fill exactly
    // the same pixels.
    EXPECT_TRUE(testsupport::MatchesGolden(image, kGolden + "/pixel_centre.png", 0));
    for (uint32_t i = 0; i < 10; ++i) {
        // The left and top edges are included and the right and bottom ones are not: 6 - 2 gives
        // four pixels, 2 to 5.
        const bool inside = i >= 2 && i < 6;
        EXPECT_EQ(image.Rgba(i, 3) == 0xFFFFFFFFu, inside) << "column " << i;
        EXPECT_EQ(image.Rgba(3, i) == 0xFFFFFFFFu, inside) << "row " << i;
    }

    Clear(0xFF000000u);
    // Bottom 32 and top 0 flip y, which makes the untransformed vertex coordinates equal to pixel
    // coordinates. The second quad can then use the same numbers 2 and 6 as the first.
    const D3DMATRIX projection = Ortho(0, 32, 32, 0, 1);
    device_->SetTransform(D3DTS_PROJECTION, &projection);
    const ColorVertex v[4] = {{2, 2, 0.5f, 0xFFFFFFFFu}, {6, 2, 0.5f, 0xFFFFFFFFu}, {2, 6, 0.5f, 0xFFFFFFFFu},
                              {6, 6, 0.5f, 0xFFFFFFFFu}};
    device_->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    Draw(D3DPT_TRIANGLESTRIP, 2, v, sizeof(ColorVertex), kColorFVF);
    EXPECT_TRUE(testsupport::MatchesGolden(Read(), kGolden + "/pixel_centre.png", 0));
}

// Direct3D measures a viewport from the top-left corner of the target and OpenGL from the
// bottom-left, so the one here sits in the upper right corner, where a missing conversion would be
// seen.
TEST_F(GLDeviceTest, ViewportPlacesDrawingFromTheTopLeft)
{
    Clear(0xFF000000u);
    D3DVIEWPORT8 viewport;
    viewport.X = 16;
    viewport.Y = 0;
    viewport.Width = 16;
    viewport.Height = 8;
    ASSERT_EQ(device_->SetViewport(&viewport), D3D_OK);
    // Clear reaches the viewport only.
    ASSERT_EQ(device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF00FF00u, 1.0f, 0), D3D_OK);
    // A full-clip-space quad fills the viewport and nothing else.
    const ColorVertex v[4] = {{-1, 1, 0.5f, 0xFFFF0000u}, {1, 1, 0.5f, 0xFFFF0000u}, {-1, -1, 0.5f, 0xFFFF0000u},
                              {1, -1, 0.5f, 0xFFFF0000u}};
    device_->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    Draw(D3DPT_TRIANGLESTRIP, 2, v, sizeof(ColorVertex), kColorFVF);
    const Image image = Read();
    // The first two pixels are opposite corners inside the viewport, columns 16 to 31 and rows 0
    // to 7. The next two lie one column to the left and one row below; green there would mean the
    // clear had spilled over, red that the quad had.
    EXPECT_EQ(image.Rgba(16, 0), 0xFF0000FFu);
    EXPECT_EQ(image.Rgba(31, 7), 0xFF0000FFu);
    EXPECT_EQ(image.Rgba(15, 0), 0x000000FFu);
    EXPECT_EQ(image.Rgba(16, 8), 0x000000FFu);
    // A viewport outside the render target is refused.
    viewport.Width = 17;
    // 16 + 17 = 33 reaches one column past the 32 pixel wide target.
    EXPECT_EQ(device_->SetViewport(&viewport), D3DERR_INVALIDCALL);
}

// Direct3D clip space runs from z = 0 to 1, where OpenGL's usual one starts at -1, so both ends of
// the range are probed.
TEST_F(GLDeviceTest, DepthRangeIsZeroToOne)
{
    Clear(0xFF000000u);
    device_->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
    device_->SetRenderState(D3DRS_ZFUNC, D3DCMP_LESS);
    device_->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    // Nearer (smaller z) wins whatever the order; z = 0 is still drawn and
    // z beyond 1 is clipped away.
    auto quad = [&](float z, DWORD color) {
        const ColorVertex v[4] = {{-1, 1, z, color}, {1, 1, z, color}, {-1, -1, z, color}, {1, -1, z, color}};
        Draw(D3DPT_TRIANGLESTRIP, 2, v, sizeof(ColorVertex), kColorFVF);
    };
    // Traced through LESS: 0.6 passes against the cleared 1, 0.0 passes against 0.6, and 0.3 fails
    // against 0.0. Green, the middle draw, is what stays.
    quad(0.6f, 0xFF0000FFu);
    quad(0.0f, 0xFF00FF00u);
    quad(0.3f, 0xFFFF0000u);
    EXPECT_EQ(Read().Rgba(16, 16), 0x00FF00FFu);
    // The clear also puts depth back to 1. Without that the stored 0 would reject the next quad
    // and the clipping would not be tested.
    Clear(0xFF000000u);
    quad(1.5f, 0xFFFFFFFFu);
    EXPECT_EQ(Read().Rgba(16, 16), 0x000000FFu);
}

// Gives every texel its own colour, so a flipped, mirrored or shifted texture changes at least one
// of the sixteen checks.
TEST_F(GLDeviceTest, TexturedQuadKeepsTexelRowsTopDown)
{
    // 4x4 texels: red grows to the right, green downwards.
    std::vector<uint8_t> bytes;
    // A8R8G8B8 is a little-endian DWORD, so its bytes lie in memory as blue, green, red, alpha.
    // Blue is fixed at 0x80 here.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) bytes.insert(bytes.end(), {0x80, uint8_t(y * 64), uint8_t(x * 64), 0xFF});
    IDirect3DTexture8* texture = MakeTexture(4, 4, D3DFMT_A8R8G8B8, bytes);
    ASSERT_NE(texture, nullptr);
    Clear(0xFF000000u);
    device_->SetTexture(0, texture);
    PointSampling();
    // 16 pixels for 4 texels makes each texel a 4 by 4 block on screen.
    TexturedRect(8, 8, 24, 24);
    const Image image = Read();
    EXPECT_TRUE(testsupport::MatchesGolden(image, kGolden + "/textured_quad.png", kTolerance));
    // Samples two pixels into each block, away from its edges. Texel x = 3, y = 1 is read at pixel
    // (22, 14) and must be 0xC04080FF: red 3 * 64, green 1 * 64, blue 0x80.
    for (uint32_t y = 0; y < 4; ++y)
        for (uint32_t x = 0; x < 4; ++x)
            EXPECT_EQ(image.Rgba(8 + 4 * x + 2, 8 + 4 * y + 2), (x * 64) << 24 | (y * 64) << 16 | 0x80FFu)
                << x << "," << y;
    // The device lets go of the texture first, so the release after it gives up the last reference
    // this test has to account for.
    device_->SetTexture(0, nullptr);
    texture->Release();
}

// Fills a 4 by 4 texture with one repeated texel per format and checks the colour that comes out,
// which catches swapped channels and wrong bit positions.
TEST_F(GLDeviceTest, TextureFormatsSampleAsD3DLaysThemOut)
{
    // One format with the raw bytes of a texel as they lie in memory, lowest address first.
    struct Case {
        const char* name;
        D3DFORMAT format;
        std::vector<uint8_t> texel;  // one texel (one 4x4 block for DXT1)
        uint32_t expected;           // 0xRRGGBB of the drawn pixel
    };
    // The 16-bit texels are little-endian: {0x00, 0xF8} is 0xF800, the five red bits of R5G6B5,
    // and {0x1F, 0x80} is 0x801F, the alpha bit and five blue bits of A1R5G5B5. In the second DXT1
    // block each 0x55 is 01 01 01 01 in binary, so all sixteen two-bit indices are 1.
    const Case cases[] = {
        {"A8R8G8B8", D3DFMT_A8R8G8B8, {0x10, 0x20, 0x30, 0xFF}, 0x302010},
        {"X8R8G8B8", D3DFMT_X8R8G8B8, {0x10, 0x20, 0x30, 0x00}, 0x302010},
        {"R8G8B8", D3DFMT_R8G8B8, {0x10, 0x20, 0x30}, 0x302010},
        {"R5G6B5 red", D3DFMT_R5G6B5, {0x00, 0xF8}, 0xFF0000},
        {"R5G6B5 green", D3DFMT_R5G6B5, {0xE0, 0x07}, 0x00FF00},
        {"X1R5G5B5 green", D3DFMT_X1R5G5B5, {0xE0, 0x03}, 0x00FF00},
        {"A1R5G5B5 blue", D3DFMT_A1R5G5B5, {0x1F, 0x80}, 0x0000FF},
        {"A4R4G4B4 red", D3DFMT_A4R4G4B4, {0x00, 0xFF}, 0xFF0000},
        {"A4R4G4B4 blue", D3DFMT_A4R4G4B4, {0x0F, 0xF0}, 0x0000FF},
        {"L8", D3DFMT_L8, {0x80}, 0x808080},
        // colour0 red above colour1 blue, every index 0: a red block.
        {"DXT1", D3DFMT_DXT1, {0x00, 0xF8, 0x1F, 0x00, 0x00, 0x00, 0x00, 0x00}, 0xFF0000},
        // every index 1 picks colour1.
        {"DXT1 second colour", D3DFMT_DXT1, {0x00, 0xF8, 0x1F, 0x00, 0x55, 0x55, 0x55, 0x55}, 0x0000FF},
    };
    PointSampling();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> bytes;
        // A DXT1 block already covers all 4 by 4 texels, while the other formats need their single
        // texel sixteen times.
        const int copies = D3DFormatIsCompressed(c.format) ? 1 : 16;
        for (int i = 0; i < copies; ++i) bytes.insert(bytes.end(), c.texel.begin(), c.texel.end());
        IDirect3DTexture8* texture = MakeTexture(4, 4, c.format, bytes);
        ASSERT_NE(texture, nullptr);
        Clear(0xFF000000u);
        device_->SetTexture(0, texture);
        TexturedRect(0, 0, 32, 32);
        // Shifting by 8 and adding 0xFF turns 0xRRGGBB into the opaque 0xRRGGBBAA that Rgba
        // returns.
        EXPECT_TRUE(Near(Read().Rgba(16, 16), c.expected << 8 | 0xFF, 4));
        device_->SetTexture(0, nullptr);
        texture->Release();
    }
}

// A P8 texture holds only indices, so the same texture must change colour with the current
// palette, with the entries of that palette and with its own pixels.
TEST_F(GLDeviceTest, PalettisedTexturesFollowThePaletteAndItsChanges)
{
    PALETTEENTRY red[256], green[256];
    for (int i = 0; i < 256; ++i) {
        // Only entry 1 has a colour; entry 0 and the rest are black. The fields of PALETTEENTRY
        // run red, green, blue, flags.
        red[i] = {BYTE(i == 1 ? 255 : 0), 0, 0, 255};
        green[i] = {0, BYTE(i == 1 ? 255 : 0), 0, 255};
    }
    ASSERT_EQ(device_->SetPaletteEntries(0, red), D3D_OK);
    ASSERT_EQ(device_->SetPaletteEntries(1, green), D3D_OK);
    // Sixteen index bytes, all 1, so the texture takes the one coloured entry of whichever palette
    // is current.
    IDirect3DTexture8* texture = MakeTexture(4, 4, D3DFMT_P8, std::vector<uint8_t>(16, 1));
    ASSERT_NE(texture, nullptr);
    device_->SetTexture(0, texture);
    PointSampling();
    // Clears and redraws every time, so each reading shows the palette and indices in force at
    // that moment and nothing left from the draw before.
    auto drawn = [&] {
        Clear(0xFF000000u);
        TexturedRect(0, 0, 32, 32);
        return Read().Rgba(16, 16);
    };
    ASSERT_EQ(device_->SetCurrentTexturePalette(0), D3D_OK);
    EXPECT_EQ(drawn(), 0xFF0000FFu);
    ASSERT_EQ(device_->SetCurrentTexturePalette(1), D3D_OK);
    EXPECT_EQ(drawn(), 0x00FF00FFu);
    // Palette 0 changes while its expansion is cached: the new entries show.
    red[1] = {0, 0, 255, 255};
    // Entry 1 of palette 0 is now blue. An expansion kept from the first draw would still come out
    // red.
    ASSERT_EQ(device_->SetPaletteEntries(0, red), D3D_OK);
    ASSERT_EQ(device_->SetCurrentTexturePalette(0), D3D_OK);
    EXPECT_EQ(drawn(), 0x0000FFFFu);
    // So do new pixels.
    D3DLOCKED_RECT locked;
    ASSERT_EQ(texture->LockRect(0, &locked, nullptr, 0), D3D_OK);
    // Index 0 is black in both palettes, so black can only come from the rewritten indices, not
    // from the blue entry 1 drawn just before.
    std::memset(locked.pBits, 0, 16);
    ASSERT_EQ(texture->UnlockRect(0), D3D_OK);
    EXPECT_EQ(drawn(), 0x000000FFu);
    device_->SetTexture(0, nullptr);
    texture->Release();
}

// Rendering into a texture and then sampling it must keep row 0 at the top, although OpenGL stores
// rendered rows from the bottom.
TEST_F(GLDeviceTest, RenderTargetTextureNeedsNoFlip)
{
    IDirect3DTexture8* target = nullptr;
    ASSERT_EQ(device_->CreateTexture(16, 16, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &target),
              D3D_OK);
    // Each of these getters hands out a reference of its own, and all of them go back at the end
    // of the test together with the texture's.
    IDirect3DSurface8 *level = nullptr, *back = nullptr, *depth = nullptr;
    ASSERT_EQ(target->GetSurfaceLevel(0, &level), D3D_OK);
    ASSERT_EQ(device_->GetRenderTarget(&back), D3D_OK);
    ASSERT_EQ(device_->GetDepthStencilSurface(&depth), D3D_OK);
    // No depth surface is bound with this target, so the clear that follows asks for colour only.
    ASSERT_EQ(device_->SetRenderTarget(level, nullptr), D3D_OK);
    ASSERT_EQ(device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF0000FFu, 1.0f, 0), D3D_OK);
    Rect(0, 0, 16, 4, 0xFFFF0000u);  // the top rows red
    // The back buffer and its depth surface must return before the next steps: the Clear helper
    // clears depth, and the texture cannot be sampled sensibly while it is still being drawn into.
    ASSERT_EQ(device_->SetRenderTarget(back, depth), D3D_OK);
    Clear(0xFF000000u);
    device_->SetTexture(0, target);
    PointSampling();
    // 16 texel rows spread over 32 screen rows, so the red rows 0 to 3 cover screen rows 0 to 7.
    // Row 2 is red, and row 20 shows texel row 10, which is blue.
    TexturedRect(0, 0, 32, 32);
    const Image image = Read();
    EXPECT_EQ(image.Rgba(16, 2), 0xFF0000FFu);
    EXPECT_EQ(image.Rgba(16, 20), 0x0000FFFFu);
    device_->SetTexture(0, nullptr);
    // Order does not matter here, since each pointer stands for a separate reference.
    for (IUnknown* u : std::initializer_list<IUnknown*>{level, back, depth, target}) u->Release();
}

// Checks that linear fog follows eye depth, by tilting one quad so that depth grows evenly from
// left to right.
TEST_F(GLDeviceTest, LinearFogRunsFromStartToEnd)
{
    // Eye depth 0 at the left edge to 10 at the right; fog from 0 to 10.
    const D3DMATRIX projection = Ortho(-1, 1, -1, 1, 10);
    device_->SetTransform(D3DTS_PROJECTION, &projection);
    device_->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    device_->SetRenderState(D3DRS_FOGENABLE, 1);
    device_->SetRenderState(D3DRS_FOGCOLOR, 0xFF0000FFu);
    device_->SetRenderState(D3DRS_FOGTABLEMODE, D3DFOG_LINEAR);
    // SetRenderState takes a DWORD, so floating point states are passed as their bit pattern and
    // not converted to an integer.
    device_->SetRenderState(D3DRS_FOGSTART, D3DFloatBits(0.0f));
    device_->SetRenderState(D3DRS_FOGEND, D3DFloatBits(10.0f));
    Clear(0xFF000000u);
    const ColorVertex v[4] = {{-1, 1, 0, 0xFFFF0000u}, {1, 1, 10, 0xFFFF0000u}, {-1, -1, 0, 0xFFFF0000u},
                              {1, -1, 10, 0xFFFF0000u}};
    Draw(D3DPT_TRIANGLESTRIP, 2, v, sizeof(ColorVertex), kColorFVF);
    const Image image = Read();
    EXPECT_TRUE(testsupport::MatchesGolden(image, kGolden + "/fog_linear.png", kTolerance));
    // The share of the vertex colour is (10 - depth) / 10. Column 16 has depth 5 and mixes red and
    // blue equally, 0x800080. Near column 0 hardly any fog is added, and at column 31 hardly any
    // red is left. The tolerance of 8 takes up about one column's step in colour, 255 / 32.
    EXPECT_TRUE(Near(image.Rgba(0, 16), 0xFC0003FFu, 8));
    EXPECT_TRUE(Near(image.Rgba(16, 16), 0x800080FFu, 8));
    EXPECT_TRUE(Near(image.Rgba(31, 16), 0x0400FCFFu, 8));
    // Fog off: the plain colour everywhere.
    device_->SetRenderState(D3DRS_FOGENABLE, 0);
    // The same quad goes over itself without a clear, which works because equal depth passes under
    // Direct3D's default LESSEQUAL comparison.
    Draw(D3DPT_TRIANGLESTRIP, 2, v, sizeof(ColorVertex), kColorFVF);
    EXPECT_EQ(Read().Rgba(31, 16), 0xFF0000FFu);
}

// Pins what the device reports to applications, which choose their rendering paths by these bits.
TEST_F(GLDeviceTest, CapsLeaveOutWhatGLCannotDo)
{
    D3DCAPS8 caps;
    ASSERT_EQ(device_->GetDeviceCaps(&caps), D3D_OK);
    // Table fog is offered but range-based fog is not, so the two bits must differ.
    EXPECT_EQ(caps.RasterCaps & D3DPRASTERCAPS_FOGRANGE, 0u);
    EXPECT_NE(caps.RasterCaps & D3DPRASTERCAPS_FOGTABLE, 0u);
    EXPECT_EQ(caps.MaxActiveLights, 8u);
    IDirect3D8* d3d = nullptr;
    // GetDirect3D adds a reference to the parent object, which is released at the end of the test.
    ASSERT_EQ(device_->GetDirect3D(&d3d), D3D_OK);
    EXPECT_EQ(d3d->CheckDeviceFormat(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, 0, D3DRTYPE_TEXTURE, D3DFMT_DXT5), D3D_OK);
    D3DADAPTER_IDENTIFIER8 id;
    ASSERT_EQ(d3d->GetAdapterIdentifier(0, 0, &id), D3D_OK);
    // The back end choice test tells the OpenGL back end from others by this same string, so both
    // must change together.
    EXPECT_STREQ(id.Driver, "corvane-opengl");
    d3d->Release();
}

} // namespace

namespace {

// Stage combiners against hand-worked results. Diffuse is ARGB 80 40 80 C0,
// the texture ARGB 40 FF 80 00 and the texture factor ARGB C0 20 20 20; each
// case draws one 4x4 cell of an A8R8G8B8 render target, so that alpha reads
// back too.
struct CombinerCase {
    // Names the case in failure messages through SCOPED_TRACE.
    const char* name;
    // Result of the red, green and blue channels on stage 0: one operation with its two arguments.
    DWORD colorOp, colorArg1, colorArg2;
    // Alpha is combined separately, with its own operation. The colour blend cases simply select
    // the texture's alpha here, 0x40.
    DWORD alphaOp, alphaArg1, alphaArg2;
    // Compared within 3 steps per channel, since blending and scaling round.
    uint32_t expected;  // 0xRRGGBBAA
};

// Some worked through: modulate gives FF * 40 = 40 and 80 * 80 = 40 as fractions of FF. Modulate
// 4x takes those 40s to 100, which clamps to FF. Add signed is a + b - 80, so FF + 40 - 80 = BF.
// The row number picks the cell in the shared picture, so inserting or reordering rows moves cells
// and no longer fits combiners.png.
const CombinerCase kCombiners[] = {
    {"select arg1", D3DTOP_SELECTARG1, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTOP_SELECTARG1, D3DTA_TEXTURE, D3DTA_DIFFUSE,
     0xFF800040},
    {"select arg2", D3DTOP_SELECTARG2, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTOP_SELECTARG2, D3DTA_TEXTURE, D3DTA_DIFFUSE,
     0x4080C080},
    {"modulate", D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_DIFFUSE,
     0x40400020},
    {"modulate 2x", D3DTOP_MODULATE2X, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTOP_MODULATE2X, D3DTA_TEXTURE, D3DTA_DIFFUSE,
     0x80800040},
    {"modulate 4x", D3DTOP_MODULATE4X, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTOP_MODULATE4X, D3DTA_TEXTURE, D3DTA_DIFFUSE,
     0xFFFF0080},
    {"add", D3DTOP_ADD, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTOP_ADD, D3DTA_TEXTURE, D3DTA_DIFFUSE, 0xFFFFC0C0},
    {"add signed", D3DTOP_ADDSIGNED, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTOP_ADDSIGNED, D3DTA_TEXTURE, D3DTA_DIFFUSE,
     0xBF804040},
    {"blend diffuse alpha", D3DTOP_BLENDDIFFUSEALPHA, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTOP_SELECTARG1, D3DTA_TEXTURE,
     D3DTA_DIFFUSE, 0xA0806040},
    {"blend texture alpha", D3DTOP_BLENDTEXTUREALPHA, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTOP_SELECTARG1, D3DTA_TEXTURE,
     D3DTA_DIFFUSE, 0x70809040},
    {"blend factor alpha", D3DTOP_BLENDFACTORALPHA, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTOP_SELECTARG1, D3DTA_TEXTURE,
     D3DTA_DIFFUSE, 0xD0802F40},
    {"blend current alpha", D3DTOP_BLENDCURRENTALPHA, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTOP_SELECTARG1, D3DTA_TEXTURE,
     D3DTA_DIFFUSE, 0xA0806040},
    {"texture factor", D3DTOP_SELECTARG1, D3DTA_TFACTOR, D3DTA_DIFFUSE, D3DTOP_SELECTARG1, D3DTA_TFACTOR,
     D3DTA_DIFFUSE, 0x202020C0},
    {"complement", D3DTOP_SELECTARG1, D3DTA_TEXTURE | D3DTA_COMPLEMENT, D3DTA_DIFFUSE, D3DTOP_SELECTARG1,
     D3DTA_TEXTURE | D3DTA_COMPLEMENT, D3DTA_DIFFUSE, 0x007FFFBF},
    {"alpha replicate", D3DTOP_SELECTARG1, D3DTA_TEXTURE | D3DTA_ALPHAREPLICATE, D3DTA_DIFFUSE, D3DTOP_SELECTARG1,
     D3DTA_TEXTURE, D3DTA_DIFFUSE, 0x40404040},
    {"current on stage 0 is diffuse", D3DTOP_SELECTARG1, D3DTA_CURRENT, D3DTA_TEXTURE, D3DTOP_SELECTARG1,
     D3DTA_CURRENT, D3DTA_TEXTURE, 0x4080C080},
};

// Adds a render target with alpha and a one-texel texture to the basic fixture, so that a drawn
// cell has one flat colour that depends only on the stage settings.
class GLCombinerTest : public GLDeviceTest {
protected:
    void SetUp() override
    {
        // The device has to exist before anything below can be created on it.
        GLDeviceTest::SetUp();
        // The format stores alpha, which the table's expected values include in their last byte.
        ASSERT_EQ(device_->CreateRenderTarget(32, 32, D3DFMT_A8R8G8B8, D3DMULTISAMPLE_NONE, 0, &target_), D3D_OK);
        // Bound without a depth surface, so only the colour is cleared here and depth plays no
        // part in the cells.
        ASSERT_EQ(device_->SetRenderTarget(target_, nullptr), D3D_OK);
        ASSERT_EQ(device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0), D3D_OK);
        // Bytes in memory order blue, green, red, alpha, which is ARGB 40 FF 80 00. A single texel
        // makes the result independent of filtering and texture coordinates.
        texture_ = MakeTexture(1, 1, D3DFMT_A8R8G8B8, {0x00, 0x80, 0xFF, 0x40});
        ASSERT_NE(texture_, nullptr);
        device_->SetTexture(0, texture_);
        device_->SetRenderState(D3DRS_TEXTUREFACTOR, 0xC0202020u);
    }
    void TearDown() override
    {
        // Both stages are unbound before the releases, since tests may have used either. The null
        // checks cover a SetUp that stopped half way.
        device_->SetTexture(0, nullptr);
        device_->SetTexture(1, nullptr);
        if (texture_) texture_->Release();
        if (target_) target_->Release();
        // Last, because it releases the device that the calls above still need.
        GLDeviceTest::TearDown();
    }
    // Writes all six combiner states of a stage, so nothing from the previous case leaks into the
    // next. Other states of the stage, such as filters, stay as they were.
    void Stage(DWORD stage, DWORD op, DWORD arg1, DWORD arg2, DWORD alphaOp, DWORD alphaArg1, DWORD alphaArg2)
    {
        device_->SetTextureStageState(stage, D3DTSS_COLOROP, op);
        device_->SetTextureStageState(stage, D3DTSS_COLORARG1, arg1);
        device_->SetTextureStageState(stage, D3DTSS_COLORARG2, arg2);
        device_->SetTextureStageState(stage, D3DTSS_ALPHAOP, alphaOp);
        device_->SetTextureStageState(stage, D3DTSS_ALPHAARG1, alphaArg1);
        device_->SetTextureStageState(stage, D3DTSS_ALPHAARG2, alphaArg2);
    }
    // Draws one 4 by 4 cell with the current stage settings and returns a pixel from its middle.
    uint32_t Cell(int index)
    {
        // Eight cells to a row in a 32 pixel target, so index 9 lands at x = 4, y = 4 and is read
        // at (6, 6). Indices run from 0 to 63; a larger one would fall outside.
        const float x = float(index % 8) * 4, y = float(index / 8) * 4;
        TexturedRect(x, y, x + 4, y + 4, 0x804080C0u);
        return Read().Rgba(uint32_t(x) + 2, uint32_t(y) + 2);
    }

    // Owned by the fixture, like texture_, and null until SetUp has created it.
    IDirect3DSurface8* target_ = nullptr;
    IDirect3DTexture8* texture_ = nullptr;
};

// Runs the table one cell per row, then two further cells for the second stage, and finally
// compares the whole picture.
TEST_F(GLCombinerTest, EachOperationGivesTheHandWorkedResult)
{
    int cell = 0;
    for (const CombinerCase& c : kCombiners) {
        SCOPED_TRACE(c.name);
        Stage(0, c.colorOp, c.colorArg1, c.colorArg2, c.alphaOp, c.alphaArg1, c.alphaArg2);
        // Moving to a fresh cell each time keeps all results side by side for the golden image
        // below.
        EXPECT_TRUE(Near(Cell(cell++), c.expected, 3));
    }
    // Stage 1 without a texture works on stage 0's result.
    Stage(0, D3DTOP_SELECTARG1, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTOP_SELECTARG1, D3DTA_TEXTURE, D3DTA_DIFFUSE);
    // Texture times factor: FF * 20 = 20, 80 * 20 = 10 and 00 stays 00. The alpha operation of
    // stage 1 is disabled, so stage 0's alpha of 40 passes through.
    Stage(1, D3DTOP_MODULATE, D3DTA_CURRENT, D3DTA_TFACTOR, D3DTOP_DISABLE, D3DTA_CURRENT, D3DTA_TFACTOR);
    EXPECT_TRUE(Near(Cell(cell++), 0x20100040, 3));
    // A disabled stage 1 ends the chain at stage 0.
    device_->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
    // Back to the plain texture colour. A stage 1 still active would have left the darker 0x201000
    // here.
    EXPECT_TRUE(Near(Cell(cell++), 0xFF800040, 3));
    // Covers 17 cells, the 15 of the table and the two above, and also the untouched area around
    // them.
    EXPECT_TRUE(testsupport::MatchesGolden(Read(), kGolden + "/combiners.png", kTolerance));
}

// Writing one stage state must leave the others alone, including those that still have their
// default value.
TEST_F(GLCombinerTest, ArgumentsNotWrittenKeepTheirValues)
{
    device_->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TFACTOR);
    device_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    // Alpha is masked off because the test sets no alpha states; only the three colour channels
    // matter.
    EXPECT_TRUE(Near(Cell(0) & 0xFFFFFF00u, 0x20202000, 2));
    // Only the operation changes: arg1 stays the factor, arg2 the default current.
    device_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_ADD);
    // Factor plus diffuse: 20 + 40 = 60, 20 + 80 = A0, 20 + C0 = E0. Diffuse comes in because
    // current on stage 0 means the diffuse colour.
    EXPECT_TRUE(Near(Cell(1) & 0xFFFFFF00u, 0x60A0E000, 3));
    device_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
    // Selecting argument 2 alone confirms that it was the diffuse colour, 40 80 C0, in the sum
    // above.
    EXPECT_TRUE(Near(Cell(2) & 0xFFFFFF00u, 0x4080C000, 2));
    device_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    // Argument 1 is still the factor after operations that used it, added to it and ignored it.
    EXPECT_TRUE(Near(Cell(3) & 0xFFFFFF00u, 0x20202000, 2));
}

// Uses one horizontal alpha ramp twice, once to reject pixels and once to mix them.
TEST_F(GLDeviceTest, AlphaTestAndBlend)
{
    Clear(0xFF0000FFu);
    // Red with alpha rising from 0 at the left edge to 255 at the right.
    device_->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_DIFFUSE);
    // Both bands run over the full width, so alpha at column x is about x * 255 / 32: 64 at column
    // 8, 128 at 16 and 191 at 24.
    auto band = [&](float y1, float y2) {
        const ScreenVertex v[4] = {{0, y1, 0.5f, 1, 0x00FF0000u}, {32, y1, 0.5f, 1, 0xFFFF0000u},
                                   {0, y2, 0.5f, 1, 0x00FF0000u}, {32, y2, 0.5f, 1, 0xFFFF0000u}};
        Draw(D3DPT_TRIANGLESTRIP, 2, v, sizeof(ScreenVertex), kScreenFVF);
    };
    // Top half: alpha above 0x80 passes, no blending.
    device_->SetRenderState(D3DRS_ALPHATESTENABLE, 1);
    device_->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATER);
    device_->SetRenderState(D3DRS_ALPHAREF, 0x80);
    band(0, 16);
    // Bottom half: blended over the blue by source alpha.
    device_->SetRenderState(D3DRS_ALPHATESTENABLE, 0);
    device_->SetRenderState(D3DRS_ALPHABLENDENABLE, 1);
    device_->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    device_->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    band(16, 32);
    const Image image = Read();
    EXPECT_TRUE(testsupport::MatchesGolden(image, kGolden + "/alpha_test_blend.png", kTolerance));
    // Alpha 64 is not above 0x80, so the blue stays. At column 24 alpha 191 passes and writes
    // plain red, unblended.
    EXPECT_EQ(image.Rgba(8, 8), 0x0000FFFFu);
    EXPECT_EQ(image.Rgba(24, 8), 0xFF0000FFu);
    // Half red over blue gives about 0x7F0080. At column 0 alpha is 0 and the blue comes through
    // unchanged.
    EXPECT_TRUE(Near(image.Rgba(16, 24), 0x7F0080FFu, 3));
    EXPECT_TRUE(Near(image.Rgba(0, 24), 0x0000FFFFu, 1));
    // The "both" factor sets the destination factor from the source alpha too.
    Clear(0xFF0000FFu);
    // The destination factor is set to ZERO afterwards on purpose. If it were obeyed, the blue at
    // column 16 would vanish; the expected 0x80 of blue shows that it is overridden.
    device_->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_BOTHSRCALPHA);
    device_->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ZERO);
    band(16, 32);
    EXPECT_TRUE(Near(Read().Rgba(16, 24), 0x7F0080FFu, 3));
}

// Checks the diffuse term of a light and the global ambient term separately, on a quad that faces
// the viewer.
TEST_F(GLDeviceTest, DirectionalLightAndMaterial)
{
    // There is no vertex colour, so the lit colour comes from the material alone.
    struct LitVertex {
        float x, y, z, nx, ny, nz;
    };
    // Facing the viewer (normal towards -z), lit by a light shining along +z.
    const LitVertex v[4] = {{-1, 1, 0.5f, 0, 0, -1}, {1, 1, 0.5f, 0, 0, -1}, {-1, -1, 0.5f, 0, 0, -1},
                            {1, -1, 0.5f, 0, 0, -1}};
    device_->SetRenderState(D3DRS_LIGHTING, 1);
    device_->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    // White for diffuse and ambient, so the result equals the incoming light with nothing scaled
    // away.
    D3DMATERIAL8 material;
    material.Diffuse = {1, 1, 1, 1};
    material.Ambient = {1, 1, 1, 1};
    device_->SetMaterial(&material);
    D3DLIGHT8 light;
    light.Type = D3DLIGHT_DIRECTIONAL;
    // Normal and light direction are exactly opposed, so the cosine is 1 and the light's colour
    // arrives in full: 0.5, 0.25 and 1.0 become 80, 40 and FF.
    light.Diffuse = {0.5f, 0.25f, 1.0f, 1.0f};
    light.Direction = {0, 0, 1};
    // Slot 3 is used while 0 to 2 are never set, so lights need not start at the first slot.
    // Setting a light does not switch it on; LightEnable does.
    ASSERT_EQ(device_->SetLight(3, &light), D3D_OK);
    ASSERT_EQ(device_->LightEnable(3, 1), D3D_OK);
    Clear(0xFF000000u);
    Draw(D3DPT_TRIANGLESTRIP, 2, v, sizeof(LitVertex), D3DFVF_XYZ | D3DFVF_NORMAL);
    EXPECT_TRUE(Near(Read().Rgba(16, 16), 0x8040FFFFu, 2));
    // The global ambient adds on; a disabled light leaves only it.
    device_->SetRenderState(D3DRS_AMBIENT, 0xFF202020u);
    ASSERT_EQ(device_->LightEnable(3, 0), D3D_OK);
    Clear(0xFF000000u);
    Draw(D3DPT_TRIANGLESTRIP, 2, v, sizeof(LitVertex), D3DFVF_XYZ | D3DFVF_NORMAL);
    // With the light off only ambient 0x20 times the white material remains, which shows that the
    // diffuse part has really gone.
    EXPECT_TRUE(Near(Read().Rgba(16, 16), 0x202020FFu, 2));
}

// Follows buffers through their life: filling, drawing, refilling, refused ranges, buffers of
// another device and the rule that Reset sets on them.
TEST_F(GLDeviceTest, VertexAndIndexBuffers)
{
    IDirect3DVertexBuffer8* vertices = nullptr;
    // The default pool matters at the end of the test, where this living buffer makes Reset fail.
    ASSERT_EQ(device_->CreateVertexBuffer(4 * sizeof(ScreenVertex), D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY, kScreenFVF,
                                          D3DPOOL_DEFAULT, &vertices),
              D3D_OK);
    IDirect3DIndexBuffer8* indices = nullptr;
    ASSERT_EQ(device_->CreateIndexBuffer(6 * 2, 0, D3DFMT_INDEX16, D3DPOOL_MANAGED, &indices), D3D_OK);
    // Locks the whole buffer, since a size of 0 means all of it, and writes one full-screen quad
    // in strip order.
    auto fill = [&](DWORD color, DWORD flags) {
        BYTE* data = nullptr;
        ASSERT_EQ(vertices->Lock(0, 0, &data, flags), D3D_OK);
        const ScreenVertex v[4] = {{0, 0, 0.5f, 1, color}, {32, 0, 0.5f, 1, color}, {0, 32, 0.5f, 1, color},
                                   {32, 32, 0.5f, 1, color}};
        std::memcpy(data, v, sizeof v);
        ASSERT_EQ(vertices->Unlock(), D3D_OK);
    };
    fill(0xFFFF0000u, D3DLOCK_DISCARD);
    BYTE* data = nullptr;
    ASSERT_EQ(indices->Lock(0, 0, &data, 0), D3D_OK);
    // Read in pairs these are 0, 1, 2 and 1, 3, 2: the two triangles of the quad, both clockwise.
    const uint8_t quad[12] = {0, 0, 1, 0, 2, 0, 1, 0, 3, 0, 2, 0};  // little-endian 16-bit
    std::memcpy(data, quad, sizeof quad);
    ASSERT_EQ(indices->Unlock(), D3D_OK);

    device_->SetVertexShader(kScreenFVF);
    ASSERT_EQ(device_->SetStreamSource(0, vertices, sizeof(ScreenVertex)), D3D_OK);
    ASSERT_EQ(device_->SetIndices(indices, 0), D3D_OK);
    Clear(0xFF000000u);
    ASSERT_EQ(device_->BeginScene(), D3D_OK);
    // The arguments after the type are lowest index, vertex count, first index and primitive
    // count: two triangles take all 6 indices and reach vertices 0 to 3.
    EXPECT_EQ(device_->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 4, 0, 2), D3D_OK);
    EXPECT_EQ(Read().Rgba(16, 16), 0xFF0000FFu);
    // A discarding lock gives new contents to the next draw.
    fill(0xFF00FF00u, D3DLOCK_DISCARD);
    // Same vertices without the index buffer, which also shows that a plain draw is not disturbed
    // by indices still being set.
    EXPECT_EQ(device_->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2), D3D_OK);
    EXPECT_EQ(Read().Rgba(16, 16), 0x00FF00FFu);

    // Draws that would read past a buffer are refused and draw nothing.
    Clear(0xFF000000u);
    // Two strip triangles need four vertices. Starting at 1 they would be 1 to 4, but the buffer
    // ends at 3.
    EXPECT_EQ(device_->DrawPrimitive(D3DPT_TRIANGLESTRIP, 1, 2), D3DERR_INVALIDCALL);
    // Starting at index 3 and reading six would reach index 8 of a buffer that holds 0 to 5.
    EXPECT_EQ(device_->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 4, 3, 2), D3DERR_INVALIDCALL);
    ASSERT_EQ(device_->SetIndices(indices, 1), D3D_OK);  // index 3 + 1 is past the four vertices
    EXPECT_EQ(device_->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 4, 0, 2), D3DERR_INVALIDCALL);
    EXPECT_EQ(device_->DrawPrimitive(D3DPRIMITIVETYPE(99), 0, 1), D3DERR_INVALIDCALL);
    // Index 7 lies beyond the four vertices passed along, so ranges are checked for caller memory
    // too, not just for buffers.
    const uint16_t wild[3] = {0, 1, 7};
    const ScreenVertex few[4] = {};
    EXPECT_EQ(device_->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, 4, 1, wild, D3DFMT_INDEX16, few,
                                              sizeof(ScreenVertex)),
              D3DERR_INVALIDCALL);
    // Black since the clear before the refused calls: none of them left even a partial draw.
    EXPECT_EQ(Read().Rgba(16, 16), 0x000000FFu);
    ASSERT_EQ(device_->EndScene(), D3D_OK);
    // Outside a scene nothing draws.
    EXPECT_EQ(device_->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2), D3DERR_INVALIDCALL);

    // Buffers of another back end are not taken.
    IDirect3D8* recording = CreateRecordingDirect3D8(D3D8RecordingConfig::Default());
    // Describes the small device of the recording back end, made only to have a buffer that the
    // OpenGL device did not create.
    D3DPRESENT_PARAMETERS params;
    params.BackBufferWidth = 8;
    params.BackBufferHeight = 8;
    IDirect3DDevice8* other = nullptr;
    ASSERT_EQ(recording->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, 0, &params, &other), D3D_OK);
    IDirect3DVertexBuffer8* foreign = nullptr;
    ASSERT_EQ(other->CreateVertexBuffer(64, 0, 0, D3DPOOL_MANAGED, &foreign), D3D_OK);
    // The buffer has the same interface type but another owner, so the device has to recognise its
    // own buffers.
    EXPECT_EQ(device_->SetStreamSource(0, foreign, 16), D3DERR_INVALIDCALL);
    // Released from the inside out: buffer, its device, then the object that made the device.
    foreign->Release();
    other->Release();
    recording->Release();

    // Reset refuses while a default-pool buffer lives, and works after.
    device_->SetStreamSource(0, nullptr, 0);
    device_->SetIndices(nullptr, 0);
    // Asks for another size and for no depth buffer, and both effects are checked after the Reset.
    D3DPRESENT_PARAMETERS reset;
    reset.BackBufferWidth = 16;
    reset.BackBufferHeight = 8;
    reset.BackBufferFormat = D3DFMT_X8R8G8B8;
    // Unbinding was not enough: the test still holds its reference to the default-pool vertex
    // buffer.
    EXPECT_EQ(device_->Reset(&reset), D3DERR_INVALIDCALL);
    vertices->Release();
    indices->Release();
    EXPECT_EQ(device_->Reset(&reset), D3D_OK);
    // No depth buffer now: clearing one is refused.
    EXPECT_EQ(device_->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 1.0f, 0), D3DERR_INVALIDCALL);
    // Colour alone can still be cleared after the refused depth clear, and the read below shows
    // the new size of 16 by 8.
    ASSERT_EQ(device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF00FF00u, 1.0f, 0), D3D_OK);
    const Image image = Read();
    EXPECT_EQ(image.width, 16u);
    EXPECT_EQ(image.height, 8u);
    EXPECT_EQ(image.Rgba(15, 7), 0x00FF00FFu);
}

// Locking exposes the pixels to the CPU, so byte order, pitch and row order must be Direct3D's and
// not those of OpenGL.
TEST_F(GLDeviceTest, BackBufferLocksAsBGRABytesTopRowFirst)
{
    Clear(0xFF000000u);
    const D3DRECT top{0, 0, 32, 1};
    // Only row 0 gets this colour, so reading it at the start of the locked memory proves that the
    // top row comes first.
    device_->Clear(1, &top, D3DCLEAR_TARGET, 0xFF102030u, 1.0f, 0);
    IDirect3DSurface8* back = nullptr;
    ASSERT_EQ(device_->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &back), D3D_OK);
    D3DLOCKED_RECT locked;
    ASSERT_EQ(back->LockRect(&locked, nullptr, D3DLOCK_READONLY), D3D_OK);
    const auto* bytes = static_cast<const uint8_t*>(locked.pBits);
    EXPECT_EQ(locked.Pitch, 32 * 4);
    // 0x102030 as a little-endian DWORD puts blue 30 first, then green 20 and red 10.
    EXPECT_EQ(bytes[0], 0x30);
    EXPECT_EQ(bytes[1], 0x20);
    EXPECT_EQ(bytes[2], 0x10);
    EXPECT_EQ(bytes[size_t(locked.Pitch)], 0x00);  // row 1 stayed black
    EXPECT_EQ(back->LockRect(&locked, nullptr, 0), D3DERR_INVALIDCALL);  // locked once at a time
    EXPECT_EQ(back->UnlockRect(), D3D_OK);
    back->Release();
}

// The front buffer holds what the last Present showed, top row first, while
// the back buffer already holds the next frame; black before any Present.
TEST_F(GLDeviceTest, FrontBufferHoldsTheLastPresentedFrame)
{
    // System memory copy of the front buffer. Size and format have to match what the device
    // delivers, as the refusals at the end show.
    IDirect3DSurface8* image = nullptr;
    ASSERT_EQ(device_->CreateImageSurface(32, 32, D3DFMT_A8R8G8B8, &image), D3D_OK);
    // Returns the raw DWORD, so these values read 0xAARRGGBB, unlike the 0xRRGGBBAA of
    // Image::Rgba. The offset is y * pitch + x * 4.
    auto pixel = [&](int x, int y) {
        D3DLOCKED_RECT locked;
        EXPECT_EQ(image->LockRect(&locked, nullptr, D3DLOCK_READONLY), D3D_OK);
        uint32_t v = 0;
        std::memcpy(&v, static_cast<const uint8_t*>(locked.pBits) + size_t(y) * size_t(locked.Pitch) + size_t(x) * 4, 4);
        image->UnlockRect();
        return v;
    };
    Clear(0xFF405060u);
    // The back buffer is already coloured, so black here shows that the front buffer is separate
    // and that nothing has been presented.
    ASSERT_EQ(device_->GetFrontBuffer(image), D3D_OK);
    EXPECT_EQ(pixel(5, 5), 0xFF000000u);
    const D3DRECT top{0, 0, 32, 2};
    // The colour's alpha byte is 0, to check that the front buffer reports opaque pixels
    // regardless.
    device_->Clear(1, &top, D3DCLEAR_TARGET, 0x00102030u, 1.0f, 0);
    ASSERT_EQ(device_->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    // Overwrites the back buffer after the Present. If GetFrontBuffer read from there, every pixel
    // below would be blue.
    Clear(0xFF0000FFu); // the next frame, not shown yet
    ASSERT_EQ(device_->GetFrontBuffer(image), D3D_OK);
    EXPECT_EQ(pixel(0, 0), 0xFF102030u); // alpha 0xFF whatever was drawn
    EXPECT_EQ(pixel(31, 1), 0xFF102030u);
    EXPECT_EQ(pixel(0, 2), 0xFF405060u);
    EXPECT_EQ(pixel(31, 31), 0xFF405060u);
    image->Release();
    // Another format or size is refused.
    for (const auto& [w, h, format] : {std::tuple{32u, 32u, D3DFMT_X8R8G8B8}, std::tuple{16u, 32u, D3DFMT_A8R8G8B8}}) {
        IDirect3DSurface8* other = nullptr;
        // Creating the surfaces succeeds in both cases, one with a different format and one with
        // half the width. It is the copy into them that is refused.
        ASSERT_EQ(device_->CreateImageSurface(w, h, format, &other), D3D_OK);
        EXPECT_EQ(device_->GetFrontBuffer(other), D3DERR_INVALIDCALL);
        other->Release();
    }
    EXPECT_EQ(device_->GetFrontBuffer(nullptr), D3DERR_INVALIDCALL);
}

// A window of the dummy video driver shows no one anything: a Present to it
// fills the front buffer, as ever, and copies nothing into the window.
TEST_F(GLDeviceTest, APresentToADummyDriversWindowStopsAtTheFrontBuffer)
{
    // Video has to be up before the driver name can be asked for and before a window is created.
    ASSERT_TRUE(win::VideoAvailable());
    ASSERT_STREQ(SDL_GetCurrentVideoDriver(), "dummy");
    WNDCLASSEXA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.lpszClassName = "GLPresentTarget";
    RegisterClassExA(&wc);
    HWND window =
        CreateWindowExA(0, "GLPresentTarget", "", WS_POPUP | WS_VISIBLE, 0, 0, 32, 32, nullptr, nullptr, nullptr, nullptr);
    // Both checks are needed: the window handle must exist and must have an SDL window behind it,
    // otherwise the Present would skip the window for another reason.
    ASSERT_NE(window, nullptr);
    ASSERT_NE(win::SdlWindowOf(window), nullptr);
    Clear(0xFF102030u);
    // The window is passed as the override for this one Present, because the device itself was
    // made without one.
    ASSERT_EQ(device_->Present(nullptr, nullptr, window, nullptr), D3D_OK);
    EXPECT_EQ(D3D8GLAccess::WindowPresents(device_), 0u);
    IDirect3DSurface8* image = nullptr;
    ASSERT_EQ(device_->CreateImageSurface(32, 32, D3DFMT_A8R8G8B8, &image), D3D_OK);
    ASSERT_EQ(device_->GetFrontBuffer(image), D3D_OK);
    D3DLOCKED_RECT locked;
    ASSERT_EQ(image->LockRect(&locked, nullptr, D3DLOCK_READONLY), D3D_OK);
    uint32_t corner = 0;
    std::memcpy(&corner, locked.pBits, 4);
    image->UnlockRect();
    image->Release();
    // The cleared colour did reach the front buffer, so a count of zero window presents does not
    // mean that the Present did nothing.
    EXPECT_EQ(corner, 0xFF102030u);
    DestroyWindow(window);
}

// Calls that need the OpenGL context are refused off the device's own thread, while texture locks
// and releases are allowed there.
TEST_F(GLDeviceTest, OtherThreadsAreRefused)
{
    IDirect3DTexture8* texture = MakeTexture(4, 4, D3DFMT_A8R8G8B8, std::vector<uint8_t>(64, 0xFF));
    ASSERT_NE(texture, nullptr);
    // Each result starts at the opposite of what is expected, so a call that never ran would fail
    // its check instead of passing by accident.
    HRESULT state = D3D_OK, clear = D3D_OK, scene = D3D_OK, lock = E_FAIL;
    std::thread other([&] {
        state = device_->SetRenderState(D3DRS_ZENABLE, 0);
        clear = device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0);
        scene = device_->BeginScene();
        // Locks of CPU copies need no context.
        D3DLOCKED_RECT locked;
        // Expected to succeed even though the three calls before it are refused on this thread.
        lock = texture->LockRect(0, &locked, nullptr, 0);
        // Unlocked only after a successful lock, so the texture is not left locked when it is
        // released.
        if (SUCCEEDED(lock)) texture->UnlockRect(0);
        // Releasing from here defers the GL names to the device's thread.
        texture->Release();
    });
    // Must come before the results are read: the thread writes them through references to these
    // locals.
    other.join();
    EXPECT_EQ(state, D3DERR_INVALIDCALL);
    EXPECT_EQ(clear, D3DERR_INVALIDCALL);
    EXPECT_EQ(scene, D3DERR_INVALIDCALL);
    EXPECT_EQ(lock, D3D_OK);
    // Starts at 0, the value the other thread tried to set. Reading back D3DZB_TRUE shows that the
    // refused call changed nothing, not merely that it returned an error.
    DWORD z = 0;
    device_->GetRenderState(D3DRS_ZENABLE, &z);
    EXPECT_EQ(z, DWORD(D3DZB_TRUE));
    // The device goes on working on its own thread.
    Clear(0xFF00FF00u);
    EXPECT_EQ(Read().Rgba(0, 0), 0x00FF00FFu);
}

// The environment variable is read when Direct3DCreate8 is called, so the choice can change
// several times within one process.
TEST(GLBackEndChoice, EnvironmentPicksTheBackEndOfDirect3DCreate8)
{
    // Tells the back end from the driver name in the adapter identifier, since both kinds of
    // object share one interface.
    auto makesGL = [] {
        IDirect3D8* d3d = Direct3DCreate8(D3D_SDK_VERSION);
        if (!d3d) return false;
        D3DADAPTER_IDENTIFIER8 id;
        d3d->GetAdapterIdentifier(0, 0, &id);
        d3d->Release();
        // The text is compared after the Release, which is fine because the identifier is a local
        // copy.
        return std::string(id.Driver) == "corvane-opengl";
    };
    ::unsetenv("CORVANE_D3D8");
    // Without the variable the OpenGL back end is not chosen; it has to be asked for.
    EXPECT_FALSE(makesGL());
    ::setenv("CORVANE_D3D8", "gl", 1);
    EXPECT_TRUE(makesGL());
    ::setenv("CORVANE_D3D8", "recording", 1);
    // The variable belongs to the whole process, so it is removed after this check and later tests
    // start without it.
    EXPECT_FALSE(makesGL());
    ::unsetenv("CORVANE_D3D8");
}

} // namespace

namespace {

TEST_F(GLDeviceTest, PointSpritesTakeTheTextureTopRowUp)
{
    // 2x2 texels: the top row red, the bottom row blue.
    IDirect3DTexture8* texture =
        MakeTexture(2, 2, D3DFMT_A8R8G8B8, {0, 0, 255, 255, 0, 0, 255, 255, 255, 0, 0, 255, 255, 0, 0, 255});
    // Uses just two rows of different colour, which is enough to see a sprite drawn upside down.
    ASSERT_NE(texture, nullptr);
    device_->SetTexture(0, texture);
    PointSampling();
    device_->SetRenderState(D3DRS_POINTSPRITEENABLE, 1);
    // Point size is a floating point state and is passed as its bit pattern, 16.0 and not the
    // integer 16.
    device_->SetRenderState(D3DRS_POINTSIZE, D3DFloatBits(16.0f));
    Clear(0xFF000000u);
    // The vertex has no texture coordinates; with point sprites on, they are generated across the
    // point.
    const ScreenVertex point{16, 16, 0.5f, 1, 0xFFFFFFFFu};
    Draw(D3DPT_POINTLIST, 1, &point, sizeof point, kScreenFVF);
    const Image image = Read();
    // A 16 pixel sprite centred on row 16 covers about rows 8 to 23. Row 10 falls in the upper,
    // red half and row 21 in the lower, blue one.
    EXPECT_EQ(image.Rgba(16, 10), 0xFF0000FFu);
    EXPECT_EQ(image.Rgba(16, 21), 0x0000FFFFu);
    EXPECT_EQ(image.Rgba(16, 2), 0x000000FFu);  // outside the 16-pixel sprite
    device_->SetTexture(0, nullptr);
    texture->Release();
}

} // namespace

// The device sets GL state and vertex arrays again only where something
// changed since the last draw: every change between draws still shows, and a
// vertex buffer released and replaced by another (GL hands the freed name
// out again) is drawn from, not the arrays of the one gone.
TEST_F(GLDeviceTest, ChangesBetweenDrawsShowAndReplacedBuffersAreDrawnFrom)
{
    PointSampling();
    // Bytes run blue, green, red, alpha, so this texel is red and the next one green.
    IDirect3DTexture8* red = MakeTexture(1, 1, D3DFMT_A8R8G8B8, {0x00, 0x00, 0xFF, 0xFF});
    IDirect3DTexture8* green = MakeTexture(1, 1, D3DFMT_A8R8G8B8, {0x00, 0xFF, 0x00, 0xFF});
    ASSERT_TRUE(red && green);
    Clear(0xFF000000u);
    ASSERT_EQ(device_->SetTexture(0, red), D3D_OK);
    TexturedRect(0, 0, 16, 16);
    ASSERT_EQ(device_->SetTexture(0, green), D3D_OK);
    TexturedRect(16, 0, 32, 16);
    // Blending on, then off again, with nothing else changed.
    device_->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
    // One plus one adds source to destination, which makes a blended draw easy to tell from a
    // plain one.
    device_->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
    device_->SetRenderState(D3DRS_ALPHABLENDENABLE, 1);
    ASSERT_EQ(device_->SetTexture(0, red), D3D_OK);
    TexturedRect(16, 0, 32, 8);  // green + red
    device_->SetRenderState(D3DRS_ALPHABLENDENABLE, 0);
    // Same texture as the draw above; only blending differs. If the change were missed, red would
    // be added to the green and give yellow.
    TexturedRect(16, 8, 32, 12);  // red alone
    // The stage turned off: the diffuse colour (blue) alone.
    device_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
    // Argument 2 was never set and defaults to current, which on stage 0 is the diffuse colour.
    // The texture stays bound but no longer shows.
    TexturedRect(0, 8, 8, 16, 0xFF0000FFu);
    Image image = Read();
    EXPECT_EQ(image.Rgba(4, 4), 0xFF0000FFu);
    EXPECT_EQ(image.Rgba(20, 12), 0x00FF00FFu);
    EXPECT_EQ(image.Rgba(20, 4), 0xFFFF00FFu);
    EXPECT_EQ(image.Rgba(20, 10), 0xFF0000FFu);
    EXPECT_EQ(image.Rgba(4, 12), 0x0000FFFFu);
    device_->SetTexture(0, nullptr);
    red->Release();
    green->Release();

    // Two buffers drawn one after the other, the first released in between.
    auto buffer = [&](DWORD color, float x1, float x2) {
        // Makes a managed vertex buffer with one quad in the lower half of the target, between
        // columns x1 and x2.
        IDirect3DVertexBuffer8* vertices = nullptr;
        EXPECT_EQ(device_->CreateVertexBuffer(4 * sizeof(ScreenVertex), 0, kScreenFVF, D3DPOOL_MANAGED, &vertices),
                  D3D_OK);
        BYTE* data = nullptr;
        EXPECT_EQ(vertices->Lock(0, 0, &data, 0), D3D_OK);
        const ScreenVertex v[4] = {{x1, 16, 0.5f, 1, color}, {x2, 16, 0.5f, 1, color}, {x1, 32, 0.5f, 1, color},
                                   {x2, 32, 0.5f, 1, color}};
        std::memcpy(data, v, sizeof v);
        EXPECT_EQ(vertices->Unlock(), D3D_OK);
        // The caller owns the reference, which lets the test decide exactly when the first buffer
        // goes.
        return vertices;
    };
    device_->SetVertexShader(kScreenFVF);
    // Red in the left half; the second buffer will be green in the right half, so drawing from
    // stale vertex data would leave the right side black.
    IDirect3DVertexBuffer8* first = buffer(0xFFFF0000u, 0, 16);
    ASSERT_EQ(device_->SetStreamSource(0, first, sizeof(ScreenVertex)), D3D_OK);
    ASSERT_EQ(device_->BeginScene(), D3D_OK);
    EXPECT_EQ(device_->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2), D3D_OK);
    // Unbound and then released inside the open scene, so that nothing holds the buffer when the
    // next one is created.
    ASSERT_EQ(device_->SetStreamSource(0, nullptr, 0), D3D_OK);
    first->Release();
    // Same size, format and stride as the first, so only the identity of the buffer tells them
    // apart. This is the case in which cached vertex arrays would wrongly look current.
    IDirect3DVertexBuffer8* second = buffer(0xFF00FF00u, 16, 32);
    ASSERT_EQ(device_->SetStreamSource(0, second, sizeof(ScreenVertex)), D3D_OK);
    // The seventh accepted draw, after five textured rectangles and the first buffer. The count at
    // the end expects at least that many.
    EXPECT_EQ(device_->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2), D3D_OK);
    ASSERT_EQ(device_->EndScene(), D3D_OK);
    image = Read();
    EXPECT_EQ(image.Rgba(8, 24), 0xFF0000FFu);
    EXPECT_EQ(image.Rgba(24, 24), 0x00FF00FFu);
    device_->SetStreamSource(0, nullptr, 0);
    second->Release();
    // Every draw accepted reached GL.
    EXPECT_GE(D3D8GLAccess::Draws(device_), 7u);
}

// Each block changes one state between two draws and picks its colours so that a missed change
// leaves a visibly different pixel.
TEST_F(GLDeviceTest, EachRasterStateChangedAloneBetweenDrawsTakesEffect)
{
    // No clear between the draws: each change reaches GL on its own, also
    // next to a state toggled on every draw.
    Clear(0xFF000000u);
    Rect(0, 0, 8, 8, 0xFFFF0000u);
    device_->SetRenderState(D3DRS_COLORWRITEENABLE, 0);
    Rect(0, 0, 8, 8, 0xFFFFFFFFu); // written nowhere
    // All four channel bits again. Without this the rest of the test would draw nothing.
    device_->SetRenderState(D3DRS_COLORWRITEENABLE, 0xF);
    device_->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
    device_->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
    device_->SetRenderState(D3DRS_ALPHABLENDENABLE, 1);
    Rect(8, 0, 16, 8, 0xFF00FF00u);
    // Red added to the green already there gives 0xFFFF00. A blend state that did not arrive would
    // leave plain red.
    Rect(8, 0, 16, 8, 0xFFFF0000u); // added: yellow
    device_->SetRenderState(D3DRS_ALPHABLENDENABLE, 0);
    device_->SetRenderState(D3DRS_CULLMODE, D3DCULL_CW); // the rectangles wind clockwise
    Rect(16, 0, 24, 8, 0xFF0000FFu);
    device_->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    Rect(24, 0, 32, 8, 0xFF0000FFu);
    // Depth: red at 0.5, then green behind it twice, under two functions.
    Rect(0, 16, 16, 32, 0xFFFF0000u, 0.5f);
    device_->SetRenderState(D3DRS_ZFUNC, D3DCMP_GREATER);
    // 0.75 is greater than the stored 0.5, so green replaces red in the left part and its depth is
    // stored.
    Rect(0, 16, 8, 32, 0xFF00FF00u, 0.75f); // farther passes GREATER
    device_->SetRenderState(D3DRS_ZFUNC, D3DCMP_LESSEQUAL);
    device_->SetRenderState(D3DRS_ALPHABLENDENABLE, 1);
    // On and off again with no draw between, so blending ends where it began, while the changed
    // depth function next to it must still reach OpenGL.
    device_->SetRenderState(D3DRS_ALPHABLENDENABLE, 0);
    // The right part still holds depth 0.5, so 0.75 is rejected and red stays. Under a leftover
    // GREATER it would turn green.
    Rect(8, 16, 16, 32, 0xFF00FF00u, 0.75f); // farther fails LESSEQUAL
    device_->SetRenderState(D3DRS_ZWRITEENABLE, 0);
    // Passes against the cleared 1 and paints blue, but leaves that 1 in the depth buffer.
    Rect(16, 16, 32, 32, 0xFF0000FFu, 0.25f); // drawn, depth kept at 1
    device_->SetRenderState(D3DRS_ZWRITEENABLE, 1);
    // Overlaps the right half of the blue area. Had the blue stored its 0.25, this white at 0.75
    // would be rejected.
    Rect(24, 16, 32, 32, 0xFFFFFFFFu, 0.75f); // nearer than the kept 1
    const Image image = Read();
    EXPECT_EQ(image.Rgba(4, 4), 0xFF0000FFu);
    EXPECT_EQ(image.Rgba(12, 4), 0xFFFF00FFu);
    EXPECT_EQ(image.Rgba(20, 4), 0x000000FFu);
    EXPECT_EQ(image.Rgba(28, 4), 0x0000FFFFu);
    EXPECT_EQ(image.Rgba(4, 24), 0x00FF00FFu);
    EXPECT_EQ(image.Rgba(12, 24), 0xFF0000FFu);
    EXPECT_EQ(image.Rgba(20, 24), 0x0000FFFFu);
    EXPECT_EQ(image.Rgba(28, 24), 0xFFFFFFFFu);
}

// Draws four columns with stage 1 off, on, off and on, so a stage that is not switched back fully
// shows in the next column.
TEST_F(GLDeviceTest, ASecondStageTurnedOnOffAndOnAgainShowsEachTime)
{
    PointSampling();
    IDirect3DTexture8* red = MakeTexture(1, 1, D3DFMT_A8R8G8B8, {0x00, 0x00, 0xFF, 0xFF});
    IDirect3DTexture8* green = MakeTexture(1, 1, D3DFMT_A8R8G8B8, {0x00, 0xFF, 0x00, 0xFF});
    IDirect3DTexture8* blue = MakeTexture(1, 1, D3DFMT_A8R8G8B8, {0xFF, 0x00, 0x00, 0xFF});
    ASSERT_TRUE(red && green && blue);
    Clear(0xFF000000u);
    // Stage 0 only passes its texture through. The column colours then come from red, green and
    // blue texels, not from the white diffuse.
    device_->SetTexture(0, red);
    device_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    device_->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    TexturedRect(0, 0, 8, 32); // stage 1 off: red
    device_->SetTexture(1, green);
    // The vertices carry one set of texture coordinates, so stage 1 has to use set 0 instead of a
    // set of its own.
    device_->SetTextureStageState(1, D3DTSS_TEXCOORDINDEX, 0);
    device_->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_ADD);
    device_->SetTextureStageState(1, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    // Current is the result of stage 0, so the sum is red plus green, 0xFFFF00.
    device_->SetTextureStageState(1, D3DTSS_COLORARG2, D3DTA_CURRENT);
    TexturedRect(8, 0, 16, 32); // red + green
    // The green texture stays bound to stage 1. Only the operation decides that it no longer
    // counts.
    device_->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
    device_->SetTexture(0, blue);
    TexturedRect(16, 0, 24, 32); // stage 0 alone, now blue
    device_->SetTexture(0, red);
    // The operation alone is written. Texture, coordinate index and arguments of stage 1 are still
    // those from the second column, so yellow must come back.
    device_->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_ADD);
    TexturedRect(24, 0, 32, 32);
    const Image image = Read();
    EXPECT_EQ(image.Rgba(4, 16), 0xFF0000FFu);
    EXPECT_EQ(image.Rgba(12, 16), 0xFFFF00FFu);
    EXPECT_EQ(image.Rgba(20, 16), 0x0000FFFFu);
    EXPECT_EQ(image.Rgba(28, 16), 0xFFFF00FFu);
    device_->SetTexture(0, nullptr);
    device_->SetTexture(1, nullptr);
    red->Release();
    green->Release();
    blue->Release();
}

// Keeps the same buffers bound while their contents, the index buffer and the source of vertices
// change, so cached bindings cannot hide new data.
TEST_F(GLDeviceTest, BuffersBoundAlreadyStillTakeEveryChange)
{
    // Three quads in one buffer (top left, top right, bottom left), one
    // colour each; index buffers pick a quad.
    IDirect3DVertexBuffer8* vertices = nullptr;
    ASSERT_EQ(device_->CreateVertexBuffer(12 * sizeof(ScreenVertex), 0, kScreenFVF, D3DPOOL_MANAGED, &vertices),
              D3D_OK);
    auto fill = [&](DWORD topLeft, DWORD topRight, DWORD bottomLeft) {
        BYTE* data = nullptr;
        ASSERT_EQ(vertices->Lock(0, 0, &data, 0), D3D_OK);
        // Writes the vertices in place in the locked memory, all 12 of them, in the same layout as
        // ScreenVertex.
        auto* v = reinterpret_cast<ScreenVertex*>(data);
        const float at[3][2] = {{0, 0}, {16, 0}, {0, 16}};
        const DWORD colors[3] = {topLeft, topRight, bottomLeft};
        for (int q = 0; q < 3; ++q) {
            const float x = at[q][0], y = at[q][1];
            // Corners in the order top-left, top-right, bottom-left, bottom-right, so quad q owns
            // vertices 4q to 4q + 3.
            v[4 * q + 0] = {x, y, 0.5f, 1, colors[q]};
            v[4 * q + 1] = {x + 16, y, 0.5f, 1, colors[q]};
            v[4 * q + 2] = {x, y + 16, 0.5f, 1, colors[q]};
            v[4 * q + 3] = {x + 16, y + 16, 0.5f, 1, colors[q]};
        }
        ASSERT_EQ(vertices->Unlock(), D3D_OK);
    };
    auto pick = [&](IDirect3DIndexBuffer8* indices, uint16_t quad) {
        BYTE* data = nullptr;
        ASSERT_EQ(indices->Lock(0, 0, &data, 0), D3D_OK);
        // Quad 2 starts at vertex 8 and gives the list 8, 9, 10, 9, 11, 10, two clockwise
        // triangles.
        const uint16_t first = uint16_t(4 * quad);
        const uint16_t list[6] = {first, uint16_t(first + 1), uint16_t(first + 2), uint16_t(first + 1),
                                  uint16_t(first + 3), uint16_t(first + 2)};
        std::memcpy(data, list, sizeof list);
        ASSERT_EQ(indices->Unlock(), D3D_OK);
    };
    auto indexBuffer = [&](uint16_t quad) {
        IDirect3DIndexBuffer8* indices = nullptr;
        EXPECT_EQ(device_->CreateIndexBuffer(6 * 2, 0, D3DFMT_INDEX16, D3DPOOL_MANAGED, &indices), D3D_OK);
        // The caller asserts on the pointer, so a failed creation must return and not be written
        // to.
        if (indices) pick(indices, quad);
        return indices;
    };
    auto drawIndexed = [&](IDirect3DIndexBuffer8* indices) {
        // The base vertex stays 0 because the indices already contain the offset of their quad.
        ASSERT_EQ(device_->SetIndices(indices, 0), D3D_OK);
        // The vertex range is given as all 12 so that any of the three quads may be picked.
        ASSERT_EQ(device_->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 12, 0, 2), D3D_OK);
    };
    constexpr DWORD kRed = 0xFFFF0000u, kGreen = 0xFF00FF00u, kBlue = 0xFF0000FFu, kWhite = 0xFFFFFFFFu;
    IDirect3DIndexBuffer8* left = indexBuffer(0);
    IDirect3DIndexBuffer8* right = indexBuffer(1);
    ASSERT_TRUE(left && right);
    // Every quad gets the same colour at first, so the pixel position alone tells which quad was
    // drawn.
    fill(kRed, kRed, kRed);
    device_->SetVertexShader(kScreenFVF);
    ASSERT_EQ(device_->SetStreamSource(0, vertices, sizeof(ScreenVertex)), D3D_OK);
    Clear(0xFF000000u);
    ASSERT_EQ(device_->BeginScene(), D3D_OK);
    drawIndexed(left);
    EXPECT_EQ(Read().Rgba(8, 8), 0xFF0000FFu);

    // New vertex colours in the buffer bound already, then the index buffers switched both ways.
    fill(kGreen, kGreen, kGreen);
    // The vertex stream is not set again after the refill; the device has to notice the new
    // contents by itself.
    drawIndexed(right);
    drawIndexed(left);
    Image image = Read();
    EXPECT_EQ(image.Rgba(8, 8), 0x00FF00FFu);
    EXPECT_EQ(image.Rgba(24, 8), 0x00FF00FFu);
    // Quad 2 holds green vertices too by now, but no index buffer has picked it yet.
    EXPECT_EQ(image.Rgba(8, 24), 0x000000FFu);

    // New indices in the index buffer bound already.
    pick(left, 2);
    drawIndexed(left);
    // The left index buffer was bound already and now picks the bottom left quad, so stale indices
    // would have redrawn the top left one.
    EXPECT_EQ(Read().Rgba(8, 24), 0x00FF00FFu);

    // A draw from the caller's memory between two from the buffers.
    const ScreenVertex blue[4] = {{16, 16, 0.5f, 1, kBlue}, {32, 16, 0.5f, 1, kBlue}, {16, 32, 0.5f, 1, kBlue},
                                  {32, 32, 0.5f, 1, kBlue}};
    // Called directly on the device because the fixture's Draw would begin a second scene inside
    // this one.
    ASSERT_EQ(device_->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, blue, sizeof(ScreenVertex)), D3D_OK);
    fill(kWhite, kWhite, kWhite);
    ASSERT_EQ(device_->SetStreamSource(0, vertices, sizeof(ScreenVertex)), D3D_OK);  // unset by the draw above
    drawIndexed(right);
    image = Read();
    // Blue came from the caller's memory. White at the top right shows that the next draw went
    // back to the buffer and its refilled colours.
    EXPECT_EQ(image.Rgba(24, 24), 0x0000FFFFu);
    EXPECT_EQ(image.Rgba(24, 8), 0xFFFFFFFFu);

    // An index buffer let go while bound and a new one made (GL may hand
    // out the same name again).
    ASSERT_EQ(device_->SetIndices(nullptr, 0), D3D_OK);
    // Unbound first, so this release lets the index buffer go before its replacement is made.
    left->Release();
    // Quad 2 alone turns blue, which separates it from the red that a wrongly picked quad would
    // show.
    fill(kRed, kRed, kBlue);
    IDirect3DIndexBuffer8* again = indexBuffer(2);
    ASSERT_TRUE(again);
    drawIndexed(again);
    image = Read();
    EXPECT_EQ(image.Rgba(8, 24), 0x0000FFFFu);
    // The buffer's quad 0 is red now, so the green still on screen proves that the new index
    // buffer picked quad 2 and nothing else.
    EXPECT_EQ(image.Rgba(8, 8), 0x00FF00FFu);  // not drawn again
    ASSERT_EQ(device_->EndScene(), D3D_OK);
    // The device gives up both buffers before the test releases its own references.
    device_->SetIndices(nullptr, 0);
    device_->SetStreamSource(0, nullptr, 0);
    again->Release();
    right->Release();
    vertices->Release();
}

// Setting a state to the value it already has may be skipped, but skipping must not swallow the
// next real change.
TEST_F(GLDeviceTest, StatesSetAgainAsTheyWereKeepDrawingAndTheNextChangeShows)
{
    // Set again before every draw, as the renderer's batches do: lighting
    // off, the blend factors; each change after it still reaches GL.
    device_->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    // Despite its name it sets lighting to the value passed in, so 1 switches lighting on.
    const auto lightingOff = [&](DWORD lighting, float x1, float x2) {
        device_->SetRenderState(D3DRS_LIGHTING, lighting);
        // Deliberately written twice: the second call changes nothing and must not disturb the
        // draw.
        device_->SetRenderState(D3DRS_LIGHTING, lighting);
        // Clip space under the identity transforms, y up: rows 0 to 16.
        const ColorVertex v[4] = {{x1, 1, 0.5f, 0xFFFF0000u}, {x2, 1, 0.5f, 0xFFFF0000u},
                                  {x1, 0, 0.5f, 0xFFFF0000u}, {x2, 0, 0.5f, 0xFFFF0000u}};
        Draw(D3DPT_TRIANGLESTRIP, 2, v, sizeof(ColorVertex), kColorFVF);
    };
    Clear(0xFF000000u);
    // The x ranges become pixel columns through (x + 1) * 16: this one covers 0 to 7, the next 8
    // to 15 and the last 16 to 23.
    lightingOff(0, -1.0f, -0.5f);  // the vertex colour
    lightingOff(1, -0.5f, 0.0f);   // lit by no light and no ambient: black
    lightingOff(0, 0.0f, 0.5f);
    // Blending on twice, then off twice, over the same rectangles.
    const auto blend = [&](DWORD on) {
        // Two rounds, so that every state in the second one repeats the value of the first.
        for (int i = 0; i < 2; ++i) {
            device_->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
            device_->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
            device_->SetRenderState(D3DRS_ALPHABLENDENABLE, on);
        }
    };
    blend(1);
    Rect(0, 16, 16, 32, 0xFFFF0000u);
    Rect(16, 16, 32, 32, 0xFFFF0000u);
    // Blending is already on. The repeated calls must leave it on, or the green would replace the
    // red instead of adding to it.
    blend(1);
    Rect(0, 16, 16, 32, 0xFF00FF00u);  // added: yellow
    blend(0);
    // Had blending stayed on, red plus blue would give magenta, 0xFF00FF.
    Rect(16, 16, 32, 32, 0xFF0000FFu);  // over the red: blue
    const Image image = Read();
    EXPECT_EQ(image.Rgba(4, 8), 0xFF0000FFu);
    EXPECT_EQ(image.Rgba(12, 8), 0x000000FFu);
    EXPECT_EQ(image.Rgba(20, 8), 0xFF0000FFu);
    EXPECT_EQ(image.Rgba(8, 24), 0xFFFF00FFu);
    EXPECT_EQ(image.Rgba(24, 24), 0x0000FFFFu);
}

// The lock writes on one thread and the draw happens on another, with no call that binds the
// buffer again in between.
TEST_F(GLDeviceTest, ABoundBufferWrittenOnAnotherThreadShowsAtTheNextDraw)
{
    IDirect3DVertexBuffer8* vertices = nullptr;
    ASSERT_EQ(device_->CreateVertexBuffer(4 * sizeof(ScreenVertex), 0, kScreenFVF, D3DPOOL_MANAGED, &vertices),
              D3D_OK);
    // Used on the test's thread first and on short-lived threads later. It only locks, copies and
    // unlocks, and makes no device call.
    auto fill = [&](DWORD color) {
        BYTE* data = nullptr;
        ASSERT_EQ(vertices->Lock(0, 0, &data, 0), D3D_OK);
        const ScreenVertex v[4] = {{0, 0, 0.5f, 1, color}, {32, 0, 0.5f, 1, color}, {0, 32, 0.5f, 1, color},
                                   {32, 32, 0.5f, 1, color}};
        std::memcpy(data, v, sizeof v);
        ASSERT_EQ(vertices->Unlock(), D3D_OK);
    };
    fill(0xFFFF0000u);
    device_->SetVertexShader(kScreenFVF);
    ASSERT_EQ(device_->SetStreamSource(0, vertices, sizeof(ScreenVertex)), D3D_OK);
    Clear(0xFF000000u);
    ASSERT_EQ(device_->BeginScene(), D3D_OK);
    ASSERT_EQ(device_->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2), D3D_OK);
    EXPECT_EQ(Read().Rgba(16, 16), 0xFF0000FFu);
    // Drawn again unchanged, the stream set again as it was: still red.
    ASSERT_EQ(device_->SetStreamSource(0, vertices, sizeof(ScreenVertex)), D3D_OK);
    // The buffer has not changed since the last draw, so this covers the path where no new data
    // has to be handed over.
    ASSERT_EQ(device_->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2), D3D_OK);
    EXPECT_EQ(Read().Rgba(16, 16), 0xFF0000FFu);
    // Locks may come from any thread; what they wrote reaches GL at the next draw.
    std::thread([&] { fill(0xFF00FF00u); }).join();
    // The writing thread was joined first, so its Unlock has finished and the draw cannot meet
    // half-written vertices.
    ASSERT_EQ(device_->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2), D3D_OK);
    EXPECT_EQ(Read().Rgba(16, 16), 0x00FF00FFu);
    // Repeated with a third colour, since noticing only the first change from another thread would
    // not be enough.
    std::thread([&] { fill(0xFF0000FFu); }).join();
    ASSERT_EQ(device_->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2), D3D_OK);
    EXPECT_EQ(Read().Rgba(16, 16), 0x0000FFFFu);
    ASSERT_EQ(device_->EndScene(), D3D_OK);
    device_->SetStreamSource(0, nullptr, 0);
    vertices->Release();
}

// Interleaves calls to two devices, with others made and destroyed in between, and checks that
// each drawing ends up in the right target.
TEST_F(GLDeviceTest, DevicesTakingTurnsOnOneThreadEachDrawIntoTheirOwnTarget)
{
    // Each device call finds its own context current, also after another
    // device's calls, one made and gone on this thread, and one made on
    // another thread.
    std::string error;
    // Same size as the fixture's device, so the same pixel positions can be checked in both.
    IDirect3DDevice8* other = CreateGLDevice(32, 32, &error);
    ASSERT_NE(other, nullptr) << error;
    other->SetRenderState(D3DRS_LIGHTING, 0);
    // The fixture's Draw is tied to device_, so this version takes the device as an argument. It
    // fills a full-height column between x1 and x2.
    const auto rect = [](IDirect3DDevice8* device, float x1, float x2, DWORD color) {
        const ScreenVertex v[4] = {{x1, 0, 0.5f, 1, color}, {x2, 0, 0.5f, 1, color}, {x1, 32, 0.5f, 1, color},
                                   {x2, 32, 0.5f, 1, color}};
        ASSERT_EQ(device->SetVertexShader(kScreenFVF), D3D_OK);
        ASSERT_EQ(device->BeginScene(), D3D_OK);
        ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(ScreenVertex)), D3D_OK);
        ASSERT_EQ(device->EndScene(), D3D_OK);
    };
    Clear(0xFF000000u);
    // White here and black on the fixture's device, so untouched areas also tell the two targets
    // apart.
    ASSERT_EQ(other->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFFFFFFFFu, 1.0f, 0), D3D_OK);
    rect(device_, 0, 8, 0xFFFF0000u);
    rect(other, 0, 8, 0xFF00FF00u);
    rect(device_, 8, 16, 0xFF0000FFu);
    // Making and releasing a third device changes the current context on this thread, and the next
    // draw must cope with that.
    IDirect3DDevice8* passing = CreateGLDevice(8, 8, &error);
    ASSERT_NE(passing, nullptr) << error;
    passing->Release();
    rect(other, 8, 16, 0xFF0000FFu);
    // The pointer is tested because this device only serves as a disturbance; the thread is joined
    // before drawing goes on.
    std::thread([] {
        if (IDirect3DDevice8* elsewhere = CreateGLDevice(8, 8)) elsewhere->Release();
    }).join();
    // Comes after the disturbances and shows that the fixture's device still finds its way back to
    // its own context.
    rect(device_, 16, 24, 0xFF00FF00u);
    const Image mine = Read();
    EXPECT_EQ(mine.Rgba(4, 16), 0xFF0000FFu);
    EXPECT_EQ(mine.Rgba(12, 16), 0x0000FFFFu);
    EXPECT_EQ(mine.Rgba(20, 16), 0x00FF00FFu);
    EXPECT_EQ(mine.Rgba(28, 16), 0x000000FFu);
    Image theirs;
    // Read only knows device_, so the other device is read through the same access function
    // directly.
    ASSERT_TRUE(D3D8GLAccess::ReadRenderTarget(other, &theirs.width, &theirs.height, &theirs.rgba));
    EXPECT_EQ(theirs.Rgba(4, 16), 0x00FF00FFu);
    EXPECT_EQ(theirs.Rgba(12, 16), 0x0000FFFFu);
    // Columns 16 to 23 were painted green on the fixture's device alone. White here means that
    // draw did not stray into this one.
    EXPECT_EQ(theirs.Rgba(20, 16), 0xFFFFFFFFu);
    // The fixture knows nothing of this device, so the test releases it.
    other->Release();
}

// Filtering limits belong to the texture, so binding another texture, with no other state changed,
// must bring its own number of levels and its own limit.
TEST_F(GLDeviceTest, ATextureSwitchedAloneSamplesWithItsOwnLevels)
{
    // Two-level textures: level 0 green (2 x 2), level 1 blue (1 x 1).
    auto mipmapped = [&] {
        // Builds a green and blue texture in which the colour on screen names the level that was
        // sampled.
        IDirect3DTexture8* texture = nullptr;
        EXPECT_EQ(device_->CreateTexture(2, 2, 2, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture), D3D_OK);
        if (!texture) return texture;
        for (UINT level = 0; level < 2; ++level) {
            D3DLOCKED_RECT locked;
            EXPECT_EQ(texture->LockRect(level, &locked, nullptr, 0), D3D_OK);
            // 2 texels on a side for level 0 and 1 for level 1, which is the end of the chain.
            const UINT side = 2 >> level;
            for (UINT y = 0; y < side; ++y)
                for (UINT x = 0; x < side; ++x) {
                    const DWORD texel = level == 0 ? 0xFF00FF00u : 0xFF0000FFu;
                    std::memcpy(static_cast<uint8_t*>(locked.pBits) + y * UINT(locked.Pitch) + x * 4, &texel, 4);
                }
            EXPECT_EQ(texture->UnlockRect(level), D3D_OK);
        }
        return texture;
    };
    IDirect3DTexture8* single = MakeTexture(1, 1, D3DFMT_A8R8G8B8, {0x00, 0x00, 0xFF, 0xFF});  // red
    IDirect3DTexture8* mips = mipmapped();
    // Same contents as mips. Only the level limit set below makes the two differ.
    IDirect3DTexture8* limited = mipmapped();
    ASSERT_TRUE(single && mips && limited);
    limited->SetLOD(1);  // sampled from level 1 on, magnified or not
    // Together with the point mip filter this selects exactly one texel of one level, so no
    // mixture of green and blue can appear.
    PointSampling();
    device_->SetTextureStageState(0, D3DTSS_MIPFILTER, D3DTEXF_POINT);
    Clear(0xFF000000u);
    ASSERT_EQ(device_->SetTexture(0, single), D3D_OK);
    TexturedRect(0, 0, 8, 8);
    // The whole texture onto one pixel reads level 1, which the one-level
    // texture before it had not.
    ASSERT_EQ(device_->SetTexture(0, mips), D3D_OK);
    // Two texels fall on one pixel, and log2(2) = 1 selects level 1, which is blue.
    TexturedRect(8, 0, 9, 1);
    // Magnified, level 0; then the same with a level limit of 1.
    TexturedRect(0, 16, 16, 32);
    ASSERT_EQ(device_->SetTexture(0, limited), D3D_OK);
    // Two texels spread over 16 pixels would use level 0, but the limit forbids it, so this comes
    // out blue.
    TexturedRect(16, 16, 32, 32);
    // And back to the texture without the limit.
    ASSERT_EQ(device_->SetTexture(0, mips), D3D_OK);
    // Green again. If the limit of the previous texture stuck to the stage, this would be blue.
    TexturedRect(16, 0, 32, 8);
    const Image image = Read();
    EXPECT_EQ(image.Rgba(4, 4), 0xFF0000FFu);
    EXPECT_EQ(image.Rgba(8, 0), 0x0000FFFFu);
    EXPECT_EQ(image.Rgba(8, 24), 0x00FF00FFu);
    EXPECT_EQ(image.Rgba(24, 24), 0x0000FFFFu);
    EXPECT_EQ(image.Rgba(24, 4), 0x00FF00FFu);
    device_->SetTexture(0, nullptr);
    single->Release();
    mips->Release();
    limited->Release();
}

// The gamma pass of Present: each channel through its ramp's high byte; the
// identity ramp leaves the pixels as they are.
TEST(GLDeviceGamma, PresentsPixelsThroughTheRampPerChannel)
{
    // Starts as the identity and is then altered in two of its three channels.
    D3DGAMMARAMP ramp;
    // 257 repeats the byte in both halves of the word: 200 * 257 = 0xC8C8, whose high byte is 200
    // again, and 255 * 257 = 0xFFFF.
    for (int i = 0; i < 256; ++i) ramp.red[i] = ramp.green[i] = ramp.blue[i] = WORD(i * 257);
    // Two pixels in the order blue, green, red, alpha. The last argument of ApplyGammaRamp counts
    // pixels, not bytes.
    std::vector<uint8_t> bgra = {10, 20, 30, 40, 200, 100, 0, 255};
    const std::vector<uint8_t> before = bgra;
    // False reports that nothing had to be changed, and the bytes are compared as well.
    EXPECT_FALSE(D3D8GLAccess::ApplyGammaRamp(ramp, bgra.data(), 2));
    EXPECT_EQ(bgra, before);
    for (int i = 0; i < 256; ++i) {
        // Reversed ramp: red 30 becomes 225, and 0 becomes 255.
        ramp.red[i] = WORD((255 - i) * 257);
        // Half brightness, with the value placed in the high byte: blue 10 becomes 5, and 200
        // becomes 100.
        ramp.blue[i] = WORD((i / 2) << 8);
    }
    EXPECT_TRUE(D3D8GLAccess::ApplyGammaRamp(ramp, bgra.data(), 2));
    // Green keeps its identity ramp, and alpha has no ramp at all, so 20, 100, 40 and 255 come
    // back as they were.
    EXPECT_EQ(bgra, (std::vector<uint8_t>{5, 20, 225, 40, 100, 100, 255, 255}));
}

// The display's list as adapter modes: each size and refresh rate once per
// back-buffer format, 32-bit group first, ascending, empty sizes dropped.
TEST(GLDeviceModes, DisplayListBecomesBothFormatsInTableOrder)
{
    // Unsorted on purpose, with one exact duplicate, one refresh rate that differs, one zero width
    // and one zero refresh rate.
    const std::vector<D3D8DisplayMode> display = {
        {1920, 1080, 60}, {1280, 720, 60}, {1920, 1080, 60}, {1920, 1080, 75}, {0, 768, 60}, {640, 480, 0}};
    const std::vector<D3DDISPLAYMODE> modes = D3D8ModesFromDisplay(display);
    // Tuples compare member by member with ==, so the whole list, order included, is checked in
    // one step.
    std::vector<std::tuple<UINT, UINT, UINT, D3DFORMAT>> got;
    for (const D3DDISPLAYMODE& m : modes) got.emplace_back(m.Width, m.Height, m.RefreshRate, m.Format);
    // Six entries become four. The repeated 1920 by 1080 at 60 and the zero-width one go, 75
    // counts as a mode of its own and a refresh rate of 0 is kept. The same four then appear once
    // per format.
    const std::vector<std::tuple<UINT, UINT, UINT, D3DFORMAT>> want = {
        {640, 480, 0, D3DFMT_X8R8G8B8},    {1280, 720, 60, D3DFMT_X8R8G8B8},  {1920, 1080, 60, D3DFMT_X8R8G8B8},
        {1920, 1080, 75, D3DFMT_X8R8G8B8}, {640, 480, 0, D3DFMT_R5G6B5},      {1280, 720, 60, D3DFMT_R5G6B5},
        {1920, 1080, 60, D3DFMT_R5G6B5},   {1920, 1080, 75, D3DFMT_R5G6B5}};
    EXPECT_EQ(got, want);
    // No input and input with nothing usable both give an empty list, not a made-up mode.
    EXPECT_TRUE(D3D8ModesFromDisplay({}).empty());
    EXPECT_TRUE(D3D8ModesFromDisplay({{0, 0, 60}}).empty());
}

// Headless the fixed table stays: with no video up, and on the dummy driver
// even though SDL lists a mode for it.
TEST(GLDeviceModes, HeadlessKeepsTheFixedTable)
{
    // Reduces the modes of the first adapter to tuples, so that two configurations can be compared
    // as a whole.
    auto sizes = [](const D3D8RecordingConfig& c) {
        std::vector<std::tuple<UINT, UINT, UINT, D3DFORMAT>> out;
        for (const D3DDISPLAYMODE& m : c.adapters[0].modes) out.emplace_back(m.Width, m.Height, m.RefreshRate, m.Format);
        return out;
    };
    // The table that both headless cases must reproduce.
    const D3D8RecordingConfig fixed = D3D8RecordingConfig::Default();
    // Another test in the same process may have started the video already, and then the case
    // without video cannot be checked. It has to come before the call below that starts it.
    if (!win::VideoStarted()) {
        EXPECT_EQ(sizes(D3D8GLConfig()), sizes(fixed));
    }
    // The tests' environment names the dummy driver: the video starts on it.
    ASSERT_TRUE(win::VideoAvailable());
    // Confirms that the display questions below are asked on the video thread.
    ASSERT_TRUE(win::OnVideoThread());
    ASSERT_STREQ(SDL_GetCurrentVideoDriver(), "dummy");
    // SDL really offers at least one mode, so the fixed table cannot be explained by an empty
    // display list.
    ASSERT_GT(SDL_GetNumDisplayModes(0), 0);
    const D3D8RecordingConfig gl = D3D8GLConfig();
    EXPECT_EQ(sizes(gl), sizes(fixed));
    // The current mode must stay fixed too, not just the list of modes to choose from.
    EXPECT_EQ(gl.adapters[0].current.Width, fixed.adapters[0].current.Width);
    EXPECT_EQ(gl.adapters[0].current.Height, fixed.adapters[0].current.Height);
}
