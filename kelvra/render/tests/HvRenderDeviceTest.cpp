/*
 * Tests HvRenderDevice on two kinds of device. CountingDevice is enough for the statistics, memory
 * counters and forced locks, and D3D8Device shows the effect of camera, state and batch calls in
 * its recorded state and log. A batch draw sends the pending states, issues one draw per texture
 * pass and books its counts under the given category, which then stays current. Counters add up
 * until they are reset, so the batch test resets them before each measured draw.
 */
#include "render/device/HvRenderDevice.h"

#include "RenderTestDevice.h"
#include "render/states/HvRenderState.h"
#include "render/states/HvTextureCombiner.h"

#include <gtest/gtest.h>

using rendertest::CountingDevice;

TEST(HvRenderDevice, FreshDeviceAndStatisticsPages)
{
    CountingDevice device;
    EXPECT_FLOAT_EQ(device.GetGamma(), 0.5f);
    EXPECT_FLOAT_EQ(device.ambientColor.alpha, 1.0f);
    device.ToggleStatisticsPage(5); // slot 28: bit 64, which no page reads
    EXPECT_EQ(device.pageMask, 64u);
    device.ToggleStatisticsPage(6); // slot 29: the texture-memory page
    // Bit 64 of the first toggle is not taken back, so the checks look at bit 32 alone.
    EXPECT_EQ(device.pageMask & 32u, 32u);
    device.ToggleStatisticsPage(6);
    EXPECT_EQ(device.pageMask & 32u, 0u);
    device.BeginFrame();
    device.BeginFrame();
    EXPECT_EQ(device.frameCount, 2u);
}

TEST(HvRenderDevice, MemoryCountersIgnoreOtherCategoriesAndDrawingCountersRestartWhenShown)
{
    CountingDevice device;
    device.AddTextureMemory(2, 100);
    // Category 4 lies outside the counted ones. The amount is dropped and reads back as 0.
    device.AddTextureMemory(4, 100);
    EXPECT_EQ(device.GetTextureMemory(2), 100u);
    EXPECT_EQ(device.GetTextureMemory(4), 0u);
    device.SubtractTextureMemory(2, 40);
    EXPECT_EQ(device.GetTextureMemory(2), 60u);
    device.AddCounter(3, 7);
    EXPECT_EQ(device.geometryMemory[3], 7u);

    device.currentCategory = 1;
    // Adds to the total and to the current category, here 1, in one call.
    device.AddStatistic(9, 12);
    device.EndFrame(nullptr, false);
    EXPECT_EQ(device.totals[9], 12u); // hidden pages: the counters keep adding up
    EXPECT_EQ(device.byCategory[9][1], 12u);
    // Only a frame that ends with the statistics showing restarts the drawing counters, so counts
    // gathered while hidden appear together in the first frame shown.
    device.statisticsVisible = true;
    device.EndFrame(nullptr, false);
    EXPECT_EQ(device.totals[9], 0u);
    EXPECT_EQ(device.byCategory[9][1], 0u);
    EXPECT_EQ(device.GetTextureMemory(2), 60u); // levels, not per-frame counts
}

// The calls field counts the requests that get through to the back end. Two ordinary ones and two
// forced ones make 4, the next two ordinary ones are dropped, and another forced one makes 5.
TEST(HvRenderDevice, ForcedFogAndFillLockOutTheOrdinaryRequests)
{
    CountingDevice device;
    device.SetFog(1, 0, 0, 0, 1, 2, 0);
    device.SetFillMode(1);
    EXPECT_EQ(device.calls, 2u);
    device.ForceFog(1, 0, 0, 0, 1, 2, 0);
    device.ForceFillMode(2);
    EXPECT_EQ(device.calls, 4u);
    device.SetFog(1, 0, 0, 0, 1, 2, 0);
    device.SetFillMode(1);
    EXPECT_EQ(device.calls, 4u);
    device.ForceFog(1, 0, 0, 0, 1, 2, 0); // forcing still applies every time
    EXPECT_EQ(device.calls, 5u);
}

// --- camera frame, setters and batch draws on the Direct3D 8 device ---

#include "render/states/HvTextureCombiner.h"

using rendertest::D3D8Device;

// Width and height are cut from the difference of the edges, not from edges already cut: 100.2 -
// 10.7 = 89.5 gives 89, where 100 - 10 would give 90. A left edge of -4 becomes x = 0, but the
// width stays 20 + 4 = 24.
TEST(HvRenderDevice, CameraFrameSetsTheViewportCutTowardZeroAndReadsBack)
{
    D3D8Device d;
    ASSERT_TRUE(d.initialized);
    const float eye[3] = {1, 2, 3}, at[3] = {0, 0, 1}, fwd[3] = {0, 0, 1}, up[3] = {0, 1, 0};
    struct Case {
        HvScreenRect rect;
        D3DVIEWPORT8 expected;
    };
    const Case cases[] = {
        {{0, 640, 0, 480}, {0, 0, 640, 480, 0.0f, 1.0f}},
        {{10.7f, 100.2f, 5.9f, 50.5f}, {10, 5, 89, 44, 0.0f, 1.0f}},
        {{-4.0f, 20.0f, 0, 10}, {0, 0, 24, 10, 0.0f, 1.0f}}, // a negative edge is no huge unsigned value
    };
    for (const Case& c : cases) {
        d->SetCameraFrame(eye, at, fwd, up, -1, 1, 0.75f, -0.75f, 0.5f, 900.0f, c.rect);
        D3DVIEWPORT8 viewport;
        d.State().GetViewport(&viewport);
        EXPECT_EQ(viewport, c.expected) << c.rect.minX;
    }
    // The camera's near and far distances are handed to the fog back end too, so a camera change
    // also moves the range it works with.
    EXPECT_FLOAT_EQ(d->FogBackEnd()->rangeNear, 0.5f);
    EXPECT_FLOAT_EQ(d->FogBackEnd()->rangeFar, 900.0f);

    const float *p, *l, *f, *u;
    float left, right, top, bottom, nearZ, farZ;
    HvScreenRect rect;
    d->GetCameraFrame(p, l, f, u, left, right, top, bottom, nearZ, farZ, rect);
    // Compares addresses: the device keeps the caller's pointers and makes no copy, so the arrays
    // must live as long as the frame is read back.
    EXPECT_EQ(p, eye);
    EXPECT_EQ(u, up);
    EXPECT_FLOAT_EQ(top, 0.75f);
    EXPECT_FLOAT_EQ(farZ, 900.0f);
    // The rectangle is kept as it was given. Only the viewport has its negative edge cut to 0.
    EXPECT_FLOAT_EQ(rect.minX, -4.0f);
    const float* vectors[4];
    float numbers[6], corners[4];
    d->GetContextParams(vectors, numbers, corners);
    // The same frame in packed form: vectors[1] is the second vector passed in, numbers[4] the
    // near distance and corners[1] the right edge.
    EXPECT_EQ(vectors[1], at);
    EXPECT_FLOAT_EQ(numbers[4], 0.5f);
    EXPECT_FLOAT_EQ(corners[1], 20.0f);

    D3DMATRIX world;
    world.m[3][0] = 7.0f;
    d->SetWorldMatrix(world);
    D3DMATRIX read;
    d.State().GetTransform(D3DTS_WORLD, &read);
    EXPECT_EQ(read, world);
}

TEST(HvRenderDevice, StateSettersReachTheBackEndsAndTheForcedLocksHold)
{
    D3D8Device d;
    d->SetCullState(0);
    EXPECT_EQ(d.State().RenderState(D3DRS_CULLMODE), DWORD(D3DCULL_NONE));
    // With the lock set, an ordinary depth request must not send a single call.
    d->depthLocked = true;
    d.Log().Clear();
    d->SetDepthState(0, 7, 0, 0, 0);
    EXPECT_EQ(d.Log().Size(), 0u);
    // Forcing stores the values and locks them. The all-zero request that follows must leave mode
    // 3, green 20 and end 50 in place.
    d->ForceFog(3, 10, 20, 30, 1, 50, 0.5f);
    d->SetFog(0, 0, 0, 0, 0, 0, 0); // ignored once forced
    uint32_t mode, r, g, b;
    float start, end, density;
    d->GetFog(mode, r, g, b, start, end, density);
    EXPECT_EQ(mode, 3u);
    EXPECT_EQ(g, 20u);
    EXPECT_FLOAT_EQ(end, 50.0f);

    HvSurface s("s");
    d->SetFirstTextureState(&s, 3, 1, uint32_t(-1));
    EXPECT_TRUE(d->Combiner()->first.present);
    // The unsigned argument is taken over as a signed number, so uint32_t(-1) arrives as -1.
    EXPECT_EQ(d->Combiner()->first.transform, -1);
    d->SetFirstTextureState(nullptr, 0, 0, 0);
    EXPECT_FALSE(d->Combiner()->first.present); // a null texture disables its layer
}

TEST(HvRenderDevice, BatchDrawsBookTheirCountsAndIssueTheirDraw)
{
    D3D8Device d;
    IDirect3DVertexBuffer8* vb = nullptr;
    IDirect3DIndexBuffer8* ib = nullptr;
    d->Device()->CreateVertexBuffer(24 * 16, 0, 0, D3DPOOL_SYSTEMMEM, &vb);
    d->Device()->CreateIndexBuffer(64, 0, D3DFMT_INDEX16, D3DPOOL_SYSTEMMEM, &ib);
    HvPrimitiveMesh mesh;
    mesh.vertexBuffer = vb;
    mesh.indexBuffer = ib;
    mesh.fvf = D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1;
    mesh.vertexCount = 12;
    mesh.triangleCount = 5;
    mesh.lineCount = 6;
    // Mode 3 turns Direct3D lighting on, which each row of the table checks after its draw.
    mesh.lightingMode = 3;

    using Draw = void (HvRenderDevice::*)(const HvPrimitiveMesh&, uint32_t);
    struct Case {
        // A pointer to a member function, so one loop runs the five draw methods through the same
        // checks.
        Draw draw;
        uint32_t counter, primitives, vertices;
        const char* call;
        uint32_t primitiveType;
    };
    const Case cases[] = {
        {&HvRenderDevice::DrawBatch1, 9, 5, 12, "DrawIndexedPrimitive", D3DPT_TRIANGLELIST},
        {&HvRenderDevice::DrawBatch2, 11, 5, 5, "DrawPrimitive", D3DPT_TRIANGLELIST},
        {&HvRenderDevice::DrawBatch3, 9, 5, 5, "DrawPrimitive", D3DPT_TRIANGLELIST},
        {&HvRenderDevice::DrawBatch4, 12, 5, 12, "DrawIndexedPrimitive", D3DPT_TRIANGLELIST},
        {&HvRenderDevice::DrawBatch5, 13, 6, 12, "DrawPrimitive", D3DPT_LINELIST},
    };
    for (const Case& c : cases) {
        // Clears the previous row's counts. Rows share counter 9 and would otherwise add up.
        d->ResetStatistics();
        d.Log().Clear();
        (d.device.*c.draw)(mesh, 2);
        SCOPED_TRACE(c.counter);
        EXPECT_EQ(d->totals[c.counter], c.primitives);
        EXPECT_EQ(d->byCategory[c.counter][2], c.primitives);
        // The submitter books only the draw call; the vertices and primitives are booked by the
        // device method itself.
        EXPECT_EQ(d->totals[HvRenderDevice::kVertices], c.vertices);
        EXPECT_EQ(d->byCategory[HvRenderDevice::kDrawCalls][2], 1u);
        // The draw leaves its category behind as the current one, which later AddStatistic calls
        // then use.
        EXPECT_EQ(d->currentCategory, 2u);
        ASSERT_EQ(d.Log().Count(c.call), 1u);
        EXPECT_EQ(d.Log().Of(c.call)[0].args[0], c.primitiveType);
        EXPECT_EQ(d.State().RenderState(D3DRS_LIGHTING), DWORD(TRUE)); // lighting mode 3
    }
    // A batch of two texture passes (a first and a base texture, then an
    // added layer) is drawn twice, the second time added to the first
    // (frame-buffer blending one, one); the blend state in effect (off) is
    // sent again after.
    HvSurface a("a"), b("b"), c("c");
    HvSurface* layer[1] = {&c};
    const uint32_t modes[1] = {2}, addressing[1] = {0}, filters[1] = {1}, transforms[1] = {uint32_t(-1)};
    // Mode 1 leaves alpha blending off, while the destination factor is still recorded. Both have
    // to be back after the passes, as checked below.
    d->SetBlendState(1, 2, 3);
    d->Combiner()->SetFirstTexture(&a, 0, 0, -1);
    d->Combiner()->SetBaseTexture(&b, 0, 0);
    d->Combiner()->SetTextureLayers(1, layer, modes, addressing, filters, transforms);
    d->ResetStatistics();
    d.Log().Clear();
    d->DrawBatch1(mesh, 2);
    EXPECT_EQ(d.Log().Count("DrawIndexedPrimitive"), 2u);
    EXPECT_EQ(d->byCategory[HvRenderDevice::kDrawCalls][2], 2u);
    EXPECT_EQ(d->totals[HvRenderDevice::kIndexedTriangles], 5u) << "the triangles are booked once";
    bool added = false;
    // The added pass is no longer visible in the final state, because the old blend state is sent
    // again. Only the log still shows the factor of one.
    for (const auto& call : d.Log().Of("SetRenderState"))
        added |= call.args[0] == D3DRS_DESTBLEND && call.args[1] == D3DBLEND_ONE;
    EXPECT_TRUE(added);
    EXPECT_EQ(d.State().RenderState(D3DRS_ALPHABLENDENABLE), DWORD(FALSE));
    EXPECT_EQ(d.State().RenderState(D3DRS_DESTBLEND), DWORD(D3DBLEND_INVSRCALPHA));
    // The surfaces are locals and go before the device does, so the combiner must not keep
    // pointing at them.
    d->Combiner()->SetTextureLayers(0, nullptr, nullptr, nullptr, nullptr, nullptr);
    d->Combiner()->SetFirstTexture(nullptr, 0, 0, -1);
    d->Combiner()->SetBaseTexture(nullptr, 0, 0);

    // The state flush alone: lighting mode 1 counts as 0.
    d->PrepareBatch(0, nullptr, 1, 3);
    // The draws above left lighting on, so this value shows that the flush really sent the change.
    EXPECT_EQ(d.State().RenderState(D3DRS_LIGHTING), DWORD(FALSE));
    EXPECT_EQ(d->currentCategory, 3u);
    vb->Release();
    ib->Release();
}

// Each single-texture state handed to the combiner and then released while
// it holds the surface's last reference: the surface goes, and so does the
// combiner's input that named it, so the next batch binds nothing freed
// (ASan would catch a batch reading it). The layers' case is the effects'
// golden rig's.
TEST(HvRenderDevice, AReleasedTextureStateLeavesTheCombinerNoSurfaceToBind)
{
    D3D8Device d;
    ASSERT_TRUE(d.initialized);
    HvTextureCombiner& combiner = *d->Combiner();
    struct Case {
        const char* kind;
        HvRenderState* (*make)(HvRenderDevice&, HvSurface*);
        void (*apply)(HvRenderDevice&, HvSurface*);
        // A reference to the combiner's live input, so the checks below see its changes without
        // fetching it again.
        const HvTextureCombiner::Input& input;
    };
    // Each row pairs the call that makes a state with the setter that hands the same surface to
    // the combiner. The lambdas capture nothing, which lets them convert to plain function
    // pointers.
    const Case cases[] = {
        {"first", [](HvRenderDevice& r, HvSurface* s) -> HvRenderState* { return r.GetState2(s, 0, 1, uint32_t(-1)); },
         [](HvRenderDevice& r, HvSurface* s) { r.SetFirstTextureState(s, 0, 1, uint32_t(-1)); }, combiner.first},
        {"second", [](HvRenderDevice& r, HvSurface* s) -> HvRenderState* { return r.GetState3(s, 0, 1, uint32_t(-1)); },
         [](HvRenderDevice& r, HvSurface* s) { r.SetSecondTextureState(s, 0, 1, uint32_t(-1)); }, combiner.second},
        {"base", [](HvRenderDevice& r, HvSurface* s) -> HvRenderState* { return r.GetState9(s, 4, 0, 1); },
         [](HvRenderDevice& r, HvSurface* s) { r.SetBaseTextureState(s, 0, 1); }, combiner.base},
        {"environment", [](HvRenderDevice& r, HvSurface* s) -> HvRenderState* { return r.GetState12(s, 0, 0, 1); },
         [](HvRenderDevice& r, HvSurface* s) { r.SetEnvironmentTextureState(s, 0, 1); }, combiner.environment},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        HvSurface* surface = d->GetSurfaceMgr()->CreateScratchSurface(4, 4, 2, 11);
        ASSERT_NE(surface, nullptr);
        HvRenderState* state = c.make(d.device, surface);
        ASSERT_NE(state, nullptr);
        // The test's own reference, so the single Release below destroys the state and with it the
        // hold on the surface.
        state->AddRef();
        // Gives up the creator's reference. From here on the surface lives only as long as the
        // state does.
        d->GetSurfaceMgr()->ReleaseSurface(surface); // the state holds its own reference
        c.apply(d.device, surface);
        // A first flush while the surface is alive: the input must still name it, so the null
        // found later comes from the release.
        d->PrepareBatch(0, nullptr, 2, 0);
        EXPECT_EQ(c.input.surface, surface);
        state->Release(); // the surface's last reference
        // The combiner holds no reference of its own, so its pointer has to be cleared when the
        // surface goes. From here the local pointer is stale and may only be compared, never
        // followed.
        EXPECT_EQ(c.input.surface, nullptr);
        EXPECT_FALSE(c.input.present);
        d->PrepareBatch(0, nullptr, 2, 0);
        // After another flush none of the resulting layers may name the freed address. With no
        // layers left the loop has nothing to check and passes.
        for (uint32_t i = 0; i < combiner.Layers().Count(); ++i) EXPECT_NE(combiner.Layers()[i].surface, surface);
    }
}
