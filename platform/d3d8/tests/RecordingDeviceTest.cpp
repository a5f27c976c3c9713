/*
 * Checks a Direct3D 8 back end that keeps its objects in CPU memory and records device calls
 * instead of drawing. Most tests build a device from a configuration, drive it through the
 * ordinary interfaces, then compare return codes, state read back through the getters, and the
 * call log. The log is reached from the device through D3D8RecordingAccess, which also gives
 * object ids, live default-pool counts and the lost state. Refused calls matter as much as
 * accepted ones: several tests rely on their being logged too. The last tests need no fixture and
 * cover format arithmetic and the version check.
 */
#include "d3d8/RecordingDevice.h"

#include <gtest/gtest.h>

namespace {

// Owns one Direct3D object and one device for the length of a test. The constructor uses EXPECT
// rather than ASSERT, because a fatal assertion cannot be used in a constructor, so a failed
// CreateDevice carries on and the destructor has to allow for a null device. The log pointer is
// obtained from the device and is not released here; use it only while the device lives.
struct Device {
    explicit Device(D3D8RecordingConfig config = D3D8RecordingConfig::Default(), bool depth = false)
    {
        d3d = CreateRecordingDirect3D8(config);
        D3DPRESENT_PARAMETERS params;
        params.Windowed = 1;
        params.BackBufferWidth = 320;
        params.BackBufferHeight = 200;
        params.EnableAutoDepthStencil = depth;
        params.AutoDepthStencilFormat = D3DFMT_D16;
        EXPECT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_SOFTWARE_VERTEXPROCESSING, &params, &device),
                  D3D_OK);
        log = D3D8RecordingAccess::Log(device);
    }
    ~Device()
    {
        if (device) device->Release();
        d3d->Release();
    }
    IDirect3D8* d3d = nullptr;
    IDirect3DDevice8* device = nullptr;
    D3D8CallLog* log = nullptr;
};

TEST(RecordingDirect3D, AdaptersModesAndFormatsComeFromTheConfiguration)
{
    D3D8RecordingConfig config = D3D8RecordingConfig::Default();
    // Adapter 1 starts as a copy of adapter 0 and then has its mode list replaced by a single
    // entry. That makes the two counts differ, 6 against 1, so an answer given for the wrong
    // adapter shows.
    config.adapters.push_back(config.adapters[0]);
    config.adapters[1].modes = {{1600, 1200, 75, D3DFMT_X8R8G8B8}};
    IDirect3D8* d3d = CreateRecordingDirect3D8(config);
    EXPECT_EQ(d3d->GetAdapterCount(), 2u);
    EXPECT_EQ(d3d->GetAdapterModeCount(0), 6u);
    EXPECT_EQ(d3d->GetAdapterModeCount(1), 1u);
    D3DDISPLAYMODE mode;
    EXPECT_EQ(d3d->EnumAdapterModes(1, 0, &mode), D3D_OK);
    EXPECT_EQ(mode.Width, 1600u);
    // Mode indices start at 0, so index 1 is already past the end of a one-mode list.
    EXPECT_EQ(d3d->EnumAdapterModes(1, 1, &mode), D3DERR_INVALIDCALL);
    // An adapter number past the last one yields a count of 0, since this method returns a count
    // and has no error code to give.
    EXPECT_EQ(d3d->GetAdapterModeCount(2), 0u);

    struct Row {
        D3DRESOURCETYPE type;
        D3DFORMAT format;
        DWORD usage;
        HRESULT expected;
    } rows[] = {
        {D3DRTYPE_TEXTURE, D3DFMT_A8R8G8B8, 0, D3D_OK},
        {D3DRTYPE_TEXTURE, D3DFMT_R8G8B8, 0, D3DERR_NOTAVAILABLE}, // 24-bit textures are not offered
        {D3DRTYPE_TEXTURE, D3DFMT_P8, 0, D3D_OK},
        {D3DRTYPE_CUBETEXTURE, D3DFMT_P8, 0, D3DERR_NOTAVAILABLE},
        {D3DRTYPE_TEXTURE, D3DFMT_DXT1, 0, D3D_OK},
        {D3DRTYPE_TEXTURE, D3DFMT_A4R4G4B4, D3DUSAGE_RENDERTARGET, D3DERR_NOTAVAILABLE},
        {D3DRTYPE_SURFACE, D3DFMT_D24S8, D3DUSAGE_DEPTHSTENCIL, D3D_OK},
    };
    // Usage and resource type decide the answer as well as the format: P8 is accepted for a plain
    // texture but not for a cube texture. The streamed format number tells which row failed.
    for (const Row& r : rows)
        EXPECT_EQ(d3d->CheckDeviceFormat(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, r.usage, r.type, r.format), r.expected)
            << r.format;
    // Same format and type as the first row, which HAL accepts, so only the device type can cause
    // this refusal.
    EXPECT_EQ(d3d->CheckDeviceFormat(0, D3DDEVTYPE_REF, D3DFMT_X8R8G8B8, 0, D3DRTYPE_TEXTURE, D3DFMT_A8R8G8B8),
              D3DERR_NOTAVAILABLE);
    D3DCAPS8 caps;
    EXPECT_EQ(d3d->GetDeviceCaps(1, D3DDEVTYPE_HAL, &caps), D3D_OK);
    EXPECT_EQ(caps.AdapterOrdinal, 1u);
    EXPECT_TRUE(caps.RasterCaps & D3DPRASTERCAPS_FOGRANGE);
    // Release returns the references left, so 0 shows that none of the queries above kept one.
    EXPECT_EQ(d3d->Release(), 0u);
}

TEST(RecordingDirect3D, FullScreenDevicesNeedAModeOfTheAdapter)
{
    IDirect3D8* d3d = CreateRecordingDirect3D8(D3D8RecordingConfig::Default());
    D3DPRESENT_PARAMETERS params;
    params.Windowed = 0;
    // 700x500 is not a mode of the default adapter, so the full-screen request is refused and the
    // out pointer stays null. Only the size changes before the second attempt, which ties the
    // refusal to the size.
    params.BackBufferWidth = 700;
    params.BackBufferHeight = 500;
    params.BackBufferFormat = D3DFMT_X8R8G8B8;
    IDirect3DDevice8* device = nullptr;
    EXPECT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, 0, &params, &device), D3DERR_INVALIDCALL);
    EXPECT_EQ(device, nullptr);
    params.BackBufferWidth = 800;
    params.BackBufferHeight = 600;
    ASSERT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, 0, &params, &device), D3D_OK);
    D3DDISPLAYMODE mode;
    device->GetDisplayMode(&mode);
    EXPECT_EQ(mode.Width, 800u);
    device->Release();
    d3d->Release();
}

TEST(RecordingDevice, StartsWithTheDirect3DDefaults)
{
    // Created with an automatic depth buffer, because the default of D3DRS_ZENABLE depends on it:
    // D3DZB_TRUE here, D3DZB_FALSE for the device without one at the end of the test.
    Device d(D3D8RecordingConfig::Default(), true);
    struct Row {
        D3DRENDERSTATETYPE state;
        DWORD value;
    } rows[] = {
        {D3DRS_ZENABLE, D3DZB_TRUE},       {D3DRS_FILLMODE, D3DFILL_SOLID},  {D3DRS_CULLMODE, D3DCULL_CCW},
        {D3DRS_SRCBLEND, D3DBLEND_ONE},    {D3DRS_DESTBLEND, D3DBLEND_ZERO}, {D3DRS_ZFUNC, D3DCMP_LESSEQUAL},
        {D3DRS_ALPHAFUNC, D3DCMP_ALWAYS},  {D3DRS_LIGHTING, 1},              {D3DRS_ALPHABLENDENABLE, 0},
        {D3DRS_FOGEND, D3DFloatBits(1.0f)}, {D3DRS_TEXTUREFACTOR, 0xFFFFFFFFu},
    };
    for (const Row& r : rows) {
        // Several rows expect 0, so the variable starts at a value that no row expects; a getter
        // that returned D3D_OK without writing would then fail the comparison.
        DWORD value = 0xDEAD;
        EXPECT_EQ(d.device->GetRenderState(r.state, &value), D3D_OK);
        EXPECT_EQ(value, r.value) << r.state;
    }
    // Stage defaults differ by stage. Stage 0 modulates while stage 1 is disabled, and the texture
    // coordinate index defaults to the stage's own number, hence 3 for stage 3.
    DWORD op = 0;
    d.device->GetTextureStageState(0, D3DTSS_COLOROP, &op);
    EXPECT_EQ(op, DWORD(D3DTOP_MODULATE));
    d.device->GetTextureStageState(1, D3DTSS_COLOROP, &op);
    EXPECT_EQ(op, DWORD(D3DTOP_DISABLE));
    d.device->GetTextureStageState(3, D3DTSS_TEXCOORDINDEX, &op);
    EXPECT_EQ(op, 3u);
    D3DVIEWPORT8 viewport;
    d.device->GetViewport(&viewport);
    EXPECT_EQ(viewport.Width, 320u);
    EXPECT_EQ(viewport.Height, 200u);
    // Creating the device and calling the getters above leave no entries. Tests can therefore read
    // state freely without upsetting the counts they check.
    EXPECT_EQ(d.log->Size(), 0u);

    Device noDepth;
    DWORD z = 7;
    noDepth.device->GetRenderState(D3DRS_ZENABLE, &z);
    EXPECT_EQ(z, DWORD(D3DZB_FALSE));
}

TEST(RecordingDevice, LogsStateChangesWithTheirArguments)
{
    Device d;
    d.device->SetRenderState(D3DRS_ALPHABLENDENABLE, 1);
    d.device->SetTextureStageState(1, D3DTSS_ADDRESSU, D3DTADDRESS_CLAMP);
    D3DMATERIAL8 material;
    material.Diffuse = {1, 0.5f, 0, 1};
    material.Power = 2;
    d.device->SetMaterial(&material);
    // The state number and the stage are both out of range. The calls are refused but still
    // logged, which is why the log below holds five entries, two of them SetRenderState.
    EXPECT_EQ(d.device->SetRenderState(D3DRENDERSTATETYPE(300), 1), D3DERR_INVALIDCALL);
    EXPECT_EQ(d.device->SetTextureStageState(8, D3DTSS_COLOROP, 1), D3DERR_INVALIDCALL);

    // Fatal on a mismatch, because the lines below index into the list of calls.
    ASSERT_EQ(d.log->Size(), 5u);
    // Arguments are logged as plain 32-bit words in call order: 27 is D3DRS_ALPHABLENDENABLE, and
    // in the next entry 1, 13 and 3 are the stage, D3DTSS_ADDRESSU and D3DTADDRESS_CLAMP.
    EXPECT_EQ(d.log->Calls()[0], (D3D8Call{"SetRenderState", {27, 1}}));
    EXPECT_EQ(d.log->Calls()[1], (D3D8Call{"SetTextureStageState", {1, 13, 3}}));
    const D3D8Call& m = d.log->Calls()[2];
    // A material is four colours of four floats plus the power, 17 words, each holding the float's
    // bit pattern. Word 1 is the green of the diffuse colour and word 16 the power.
    ASSERT_EQ(m.args.size(), 17u);
    EXPECT_EQ(m.args[1], D3DFloatBits(0.5f));
    EXPECT_EQ(m.args[16], D3DFloatBits(2.0f));
    EXPECT_EQ(d.log->Count("SetRenderState"), 2u);

    DWORD value = 0;
    d.device->GetRenderState(D3DRS_ALPHABLENDENABLE, &value);
    EXPECT_EQ(value, 1u);
    D3DMATERIAL8 back;
    d.device->GetMaterial(&back);
    EXPECT_EQ(back, material);
    EXPECT_EQ(D3D8RecordingAccess::State(d.device)->RenderState(D3DRS_ALPHABLENDENABLE), 1u);

    // The calls whose words are gathered first (matrices, materials,
    // palettes) log every word, over kept entries of other lengths, and
    // their null forms only the leading words.
    D3DMATRIX matrix;
    // Gives each element its own value, so a transposed or shifted matrix is caught. For example
    // m[1][2] is 6.5 and must appear as word 7, after the transform type and the six elements
    // before it.
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) matrix.m[r][c] = float(r * 4 + c) + 0.5f;
    PALETTEENTRY palette[256];
    for (int i = 0; i < 256; ++i) palette[i] = {BYTE(i), BYTE(255 - i), 7, 9};
    // Round 0 leaves entries of 17, 1, 257 and 0 words. The extra call in round 1 moves everything
    // along by one, so the 17-word matrix lands on a 1-word entry, the 1-word null form on the
    // 257-word palette, and the palette on an empty entry. Round 2 moves them back. Words left
    // over from a longer entry, or missing after a shorter one, would show in the sizes.
    for (int round = 0; round < 3; ++round) {
        d.log->Clear();
        if (round == 1) d.device->SetRenderState(D3DRS_ALPHABLENDENABLE, 1); // shifts the kept entries
        d.device->SetTransform(D3DTS_WORLD, &matrix);
        d.device->SetTransform(D3DTS_VIEW, nullptr);
        d.device->SetPaletteEntries(3, palette);
        d.device->SetMaterial(nullptr);
        const std::vector<D3D8Call> transforms = d.log->Of("SetTransform");
        ASSERT_EQ(transforms.size(), 2u) << round;
        ASSERT_EQ(transforms[0].args.size(), 17u);
        EXPECT_EQ(transforms[0].args[0], uint32_t(D3DTS_WORLD));
        for (int k = 0; k < 16; ++k) EXPECT_EQ(transforms[0].args[size_t(k) + 1], D3DFloatBits(float(k) + 0.5f));
        EXPECT_EQ(transforms[1], (D3D8Call{"SetTransform", {uint32_t(D3DTS_VIEW)}}));
        const std::vector<D3D8Call> palettes = d.log->Of("SetPaletteEntries");
        ASSERT_EQ(palettes.size(), 1u);
        ASSERT_EQ(palettes[0].args.size(), 257u);
        EXPECT_EQ(palettes[0].args[0], 3u);
        // Each palette entry is packed into one word with red in the lowest byte, then green, blue
        // and flags. Entry 0 is {0, 255, 7, 9}, giving 0x0907ff00; entry 255 is {255, 0, 7, 9},
        // giving 0x090700ff and sitting at word 256 because word 0 is the palette number.
        EXPECT_EQ(palettes[0].args[1], 0x0907ff00u);
        EXPECT_EQ(palettes[0].args[256], 0x090700ffu);
        // A material has no leading word such as a transform type, so its null form is logged with
        // no arguments at all.
        EXPECT_EQ(d.log->Of("SetMaterial"), (std::vector<D3D8Call>{{"SetMaterial", {}}}));
    }
}

// A cleared log writes its next calls over the entries it kept: each round
// holds exactly its own calls, whatever the names and lengths before.
TEST(RecordingDevice, ACallLogClearedAndRefilledHoldsOnlyTheNewCalls)
{
    // Uses the log on its own, without a device, so that the names and argument lengths of each
    // round can be chosen freely.
    D3D8CallLog log;
    log.Add("SetTextureStageState", {0, 1, 4});
    log.Add("SetRenderState", {7, 1});
    log.Add("DrawPrimitiveUP", {4, 2, 28});
    EXPECT_EQ(log.Calls(), (std::vector<D3D8Call>{{"SetTextureStageState", {0, 1, 4}},
                                                  {"SetRenderState", {7, 1}},
                                                  {"DrawPrimitiveUP", {4, 2, 28}}}));
    log.Clear();
    log.Add("Present", {});
    EXPECT_EQ(log.Calls(), (std::vector<D3D8Call>{{"Present", {}}}));
    log.Clear();
    log.Add("SetRenderState", {7, 0});
    // This round has five calls where no earlier one had more than three, so it needs both reuse
    // and growth. It also uses the overload that takes a whole call, here with eight words in a
    // place that last held two.
    log.Add(D3D8Call{"SetPaletteEntries", {0, 1, 2, 3, 4, 5, 6, 7}});
    log.Add("SetTextureStageState", {1, 1, 1});
    log.Add("SetTexture", {0, 9});
    log.Add("BeginScene", {});
    EXPECT_EQ(log.Calls(), (std::vector<D3D8Call>{{"SetRenderState", {7, 0}},
                                                  {"SetPaletteEntries", {0, 1, 2, 3, 4, 5, 6, 7}},
                                                  {"SetTextureStageState", {1, 1, 1}},
                                                  {"SetTexture", {0, 9}},
                                                  {"BeginScene", {}}}));
    log.Clear();
    EXPECT_EQ(log.Size(), 0u);
    EXPECT_EQ(log.ToString(), "");
    // Clearing a log that is already empty must be harmless, and the next round must still start
    // at the first entry.
    log.Clear();
    log.Add("SetTexture", {0, 3});
    log.Add("EndScene", {});
    EXPECT_EQ(log.Count("SetTexture"), 1u);
    // The text form is one call per line, each ended by a newline, with empty parentheses when
    // there are no arguments.
    EXPECT_EQ(log.ToString(), "SetTexture(0, 3)\nEndScene()\n");
}

// The stand-in of Direct3DCreate8 (a headless game's device) keeps its calls
// from the last Present on; a device made with the default configuration
// keeps every call for its test.
TEST(RecordingDevice, TheHeadlessStandInKeepsOnlyTheCallsFromItsLastPresent)
{
    // Two frames and the start of a third. The last call comes after the final Present, so a log
    // that keeps only the last frame must hold exactly that Present and the one state change
    // behind it.
    auto frames = [](Device& d) {
        d.device->SetRenderState(D3DRS_LIGHTING, 1);
        d.device->Present(nullptr, nullptr, nullptr, nullptr);
        d.device->SetRenderState(D3DRS_LIGHTING, 0);
        d.device->Present(nullptr, nullptr, nullptr, nullptr);
        d.device->SetRenderState(D3DRS_ZENABLE, 1);
    };
    D3D8RecordingConfig standIn = D3D8RecordingConfig::Default();
    standIn.logLastFrameOnly = true;
    Device last(standIn);
    frames(last);
    EXPECT_EQ(last.log->Calls(), (std::vector<D3D8Call>{{"Present", {}}, {"SetRenderState", {D3DRS_ZENABLE, 1}}}));
    Device all;
    frames(all);
    EXPECT_EQ(all.log->Count("Present"), 2u);
    EXPECT_EQ(all.log->Count("SetRenderState"), 3u);

    IDirect3D8* d3d = Direct3DCreate8(D3D_SDK_VERSION);
    ASSERT_NE(d3d, nullptr);
    D3DPRESENT_PARAMETERS params;
    params.Windowed = 1;
    params.BackBufferWidth = 64;
    params.BackBufferHeight = 48;
    IDirect3DDevice8* device = nullptr;
    ASSERT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_SOFTWARE_VERTEXPROCESSING, &params, &device),
              D3D_OK);
    device->SetRenderState(D3DRS_LIGHTING, 1);
    device->Present(nullptr, nullptr, nullptr, nullptr);
    // Fatal, because the next line reads through this pointer; Direct3DCreate8 is not told here
    // which back end to use, unlike CreateRecordingDirect3D8.
    ASSERT_NE(D3D8RecordingAccess::Log(device), nullptr) << "CORVANE_D3D8 names another back end";
    EXPECT_EQ(D3D8RecordingAccess::Log(device)->Calls(), (std::vector<D3D8Call>{{"Present", {}}}));
    device->Release();
    d3d->Release();
}

TEST(RecordingDevice, TexturesLiveInCpuMemoryAndLockOnceAtATime)
{
    Device d;
    IDirect3DTexture8* texture = nullptr;
    // A level count of 0 asks for the full mip chain down to 1x1.
    ASSERT_EQ(d.device->CreateTexture(8, 4, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture), D3D_OK);
    EXPECT_EQ(texture->GetLevelCount(), 4u); // 8x4, 4x2, 2x1, 1x1
    D3DSURFACE_DESC desc;
    texture->GetLevelDesc(2, &desc);
    EXPECT_EQ(desc.Width, 2u);
    EXPECT_EQ(desc.Height, 1u);
    // Level 2 is 2x1 texels of 4 bytes, so 8 bytes.
    EXPECT_EQ(desc.Size, 8u);

    D3DLOCKED_RECT locked;
    ASSERT_EQ(texture->LockRect(0, &locked, nullptr, 0), D3D_OK);
    EXPECT_EQ(locked.Pitch, 32);
    // Texel 31 is the last one of the 8x4 level: row 3, column 7, as 3 * 8 + 7 = 31. The pitch of
    // 32 bytes has no padding, so plain indexing reaches it.
    static_cast<uint8_t*>(locked.pBits)[31 * 4] = 0xAB;
    // A level that is locked cannot be locked again, and below, one that is not locked cannot be
    // unlocked.
    EXPECT_EQ(texture->LockRect(0, &locked, nullptr, 0), D3DERR_INVALIDCALL);
    EXPECT_EQ(texture->UnlockRect(0), D3D_OK);
    EXPECT_EQ(texture->UnlockRect(0), D3DERR_INVALIDCALL);

    // Right and bottom are exclusive, so this rectangle covers just the texel written above. The
    // returned pointer is to the rectangle's own corner, not the start of the level, so the marker
    // is at offset 0.
    RECT rect{7, 3, 8, 4};
    ASSERT_EQ(texture->LockRect(0, &locked, &rect, D3DLOCK_READONLY), D3D_OK);
    EXPECT_EQ(static_cast<uint8_t*>(locked.pBits)[0], 0xAB);
    texture->UnlockRect(0);
    // One column wider than the 8-texel level. The next check uses level 4, one past the last of
    // the four levels 0 to 3.
    RECT outside{0, 0, 9, 1};
    EXPECT_EQ(texture->LockRect(0, &locked, &outside, 0), D3DERR_INVALIDCALL);
    EXPECT_EQ(texture->LockRect(4, &locked, nullptr, 0), D3DERR_INVALIDCALL);

    IDirect3DSurface8* level = nullptr;
    ASSERT_EQ(texture->GetSurfaceLevel(1, &level), D3D_OK);
    level->GetDesc(&desc);
    EXPECT_EQ(desc.Width, 4u);
    level->Release();

    // Non-power-of-two sizes and formats the device does not offer are refused.
    IDirect3DTexture8* other = nullptr;
    EXPECT_EQ(d.device->CreateTexture(6, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &other), D3DERR_INVALIDCALL);
    EXPECT_EQ(d.device->CreateTexture(8, 8, 1, 0, D3DFMT_R8G8B8, D3DPOOL_MANAGED, &other), D3DERR_INVALIDCALL);
    EXPECT_EQ(d.device->CreateTexture(4096, 8, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &other), D3DERR_INVALIDCALL);
    EXPECT_EQ(other, nullptr);
    EXPECT_EQ(texture->Release(), 0u);
}

TEST(RecordingDevice, DefaultPoolTexturesDrawOnTheBudgetAndCannotBeLocked)
{
    D3D8RecordingConfig config = D3D8RecordingConfig::Default();
    // Room for one 128x128 texture of 4 bytes a texel, 65536 bytes, but not two: the first leaves
    // 34464.
    config.textureMemory = 100000;
    Device d(config);
    EXPECT_EQ(d.device->GetAvailableTextureMem(), 100000u);
    IDirect3DTexture8* a = nullptr;
    ASSERT_EQ(d.device->CreateTexture(128, 128, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &a), D3D_OK); // 65536
    EXPECT_EQ(d.device->GetAvailableTextureMem(), 100000u - 65536u);
    IDirect3DTexture8* b = nullptr;
    EXPECT_EQ(d.device->CreateTexture(128, 128, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &b), D3DERR_OUTOFVIDEOMEMORY);
    // Managed textures do not draw on it.
    ASSERT_EQ(d.device->CreateTexture(128, 128, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &b), D3D_OK);
    D3DLOCKED_RECT locked;
    // Neither texture is dynamic. The default-pool one refuses the lock while the managed one
    // allows it, and the dynamic default-pool texture further down allows it as well.
    EXPECT_EQ(a->LockRect(0, &locked, nullptr, 0), D3DERR_INVALIDCALL);
    EXPECT_EQ(b->LockRect(0, &locked, nullptr, 0), D3D_OK);
    b->UnlockRect(0);
    a->Release();
    // The whole budget is back while b is still alive, which confirms that the managed texture
    // took nothing from it.
    EXPECT_EQ(d.device->GetAvailableTextureMem(), 100000u);
    b->Release();

    IDirect3DTexture8* dynamic = nullptr;
    ASSERT_EQ(d.device->CreateTexture(16, 16, 1, D3DUSAGE_DYNAMIC, D3DFMT_R5G6B5, D3DPOOL_DEFAULT, &dynamic), D3D_OK);
    EXPECT_EQ(dynamic->LockRect(0, &locked, nullptr, D3DLOCK_DISCARD), D3D_OK);
    // 16 texels of 2 bytes each.
    EXPECT_EQ(locked.Pitch, 32);
    dynamic->UnlockRect(0);
    dynamic->Release();
}

TEST(RecordingDevice, ResetFailsWhileDefaultPoolObjectsLive)
{
    Device d;
    IDirect3DVertexBuffer8* vb = nullptr;
    ASSERT_EQ(d.device->CreateVertexBuffer(240, D3DUSAGE_WRITEONLY | D3DUSAGE_DYNAMIC, D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1,
                                           D3DPOOL_DEFAULT, &vb),
              D3D_OK);
    IDirect3DTexture8* managed = nullptr;
    d.device->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &managed);
    d.device->SetStreamSource(0, vb, 24);
    d.device->SetRenderState(D3DRS_LIGHTING, 0);
    // Counts the vertex buffer only; the managed texture is not in the default pool and does not
    // hold up a reset.
    EXPECT_EQ(D3D8RecordingAccess::LiveDefaultPoolObjects(d.device), 1u);

    D3DPRESENT_PARAMETERS params;
    params.Windowed = 1;
    params.BackBufferWidth = 640;
    params.BackBufferHeight = 480;
    EXPECT_EQ(d.device->Reset(&params), D3DERR_INVALIDCALL);
    // Giving up the caller's reference is enough here, although the buffer had been set on stream
    // 0.
    vb->Release();
    EXPECT_EQ(D3D8RecordingAccess::LiveDefaultPoolObjects(d.device), 0u);
    EXPECT_EQ(d.device->Reset(&params), D3D_OK);

    // The state is back at its defaults and the managed texture survived.
    DWORD lighting = 0;
    d.device->GetRenderState(D3DRS_LIGHTING, &lighting);
    // Lighting was set to 0 before the reset, and the variable starts at 0 too, so reading 1 shows
    // the default was restored.
    EXPECT_EQ(lighting, 1u);
    D3DVIEWPORT8 viewport;
    d.device->GetViewport(&viewport);
    EXPECT_EQ(viewport.Width, 640u);
    D3DLOCKED_RECT locked;
    EXPECT_EQ(managed->LockRect(0, &locked, nullptr, 0), D3D_OK);
    managed->UnlockRect(0);
    managed->Release();
    // The refused reset is logged as well as the one that succeeded.
    EXPECT_EQ(d.log->Count("Reset"), 2u);
}

TEST(RecordingDevice, ALostDeviceResetsOnlyOnceItMay)
{
    Device d;
    EXPECT_EQ(d.device->TestCooperativeLevel(), D3D_OK);
    D3D8RecordingAccess::SetLost(d.device, true);
    EXPECT_EQ(d.device->TestCooperativeLevel(), D3DERR_DEVICELOST);
    EXPECT_EQ(d.device->Present(nullptr, nullptr, nullptr, nullptr), D3DERR_DEVICELOST);
    D3DPRESENT_PARAMETERS params;
    EXPECT_EQ(d.device->Reset(&params), D3DERR_DEVICELOST);
    D3D8RecordingAccess::SetLost(d.device, false);
    // Ending the loss does not make the device usable at once. It moves from DEVICELOST, where
    // Reset itself fails, to DEVICENOTRESET, and only a successful Reset brings it back to D3D_OK.
    EXPECT_EQ(d.device->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);
    EXPECT_EQ(d.device->Reset(&params), D3D_OK);
    EXPECT_EQ(d.device->TestCooperativeLevel(), D3D_OK);
}

TEST(RecordingDevice, BuffersLockWithinTheirLengthAndDrawsNeedAScene)
{
    Device d;
    IDirect3DVertexBuffer8* vb = nullptr;
    IDirect3DIndexBuffer8* ib = nullptr;
    // 72 bytes hold three vertices of 24 bytes, and the 6-byte index buffer holds three 16-bit
    // indices: just enough for the one triangle drawn below.
    ASSERT_EQ(d.device->CreateVertexBuffer(72, 0, D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1, D3DPOOL_MANAGED, &vb),
              D3D_OK);
    ASSERT_EQ(d.device->CreateIndexBuffer(6, 0, D3DFMT_INDEX16, D3DPOOL_MANAGED, &ib), D3D_OK);
    BYTE* data = nullptr;
    // Offset 48 plus 24 ends exactly at byte 72 and is allowed; one byte more is refused.
    EXPECT_EQ(vb->Lock(48, 24, &data, 0), D3D_OK);
    vb->Unlock();
    EXPECT_EQ(vb->Lock(48, 25, &data, 0), D3DERR_INVALIDCALL);
    EXPECT_EQ(vb->Lock(0, 0, &data, D3DLOCK_DISCARD), D3DERR_INVALIDCALL); // not dynamic
    IDirect3DVertexBuffer8* tooShort = nullptr;
    EXPECT_EQ(d.device->CreateVertexBuffer(10, 0, D3DFVF_XYZ | D3DFVF_NORMAL, D3DPOOL_MANAGED, &tooShort),
              D3DERR_INVALIDCALL); // shorter than one vertex

    // From here each draw is tried before its precondition is met and again after it: first no
    // scene, then no stream, then no indices for the indexed draw.
    EXPECT_EQ(d.device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 1), D3DERR_INVALIDCALL);
    d.device->BeginScene();
    EXPECT_EQ(d.device->BeginScene(), D3DERR_INVALIDCALL);
    EXPECT_EQ(d.device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 1), D3DERR_INVALIDCALL); // no stream
    d.device->SetStreamSource(0, vb, 24);
    d.device->SetVertexShader(D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1);
    EXPECT_EQ(d.device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 1), D3D_OK);
    EXPECT_EQ(d.device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 3, 0, 1), D3DERR_INVALIDCALL);
    d.device->SetIndices(ib, 0);
    EXPECT_EQ(d.device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 3, 0, 1), D3D_OK);
    // 18 floats are 72 bytes, three vertices at the stride of 24 passed to the draw.
    float vertices[18] = {};
    EXPECT_EQ(d.device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, vertices, 24), D3D_OK);
    IDirect3DVertexBuffer8* bound = nullptr;
    UINT stride = 0;
    d.device->GetStreamSource(0, &bound, &stride);
    EXPECT_EQ(bound, nullptr); // a user-pointer draw unbinds stream 0
    d.device->EndScene();

    const auto draws = d.log->Of("DrawIndexedPrimitive");
    ASSERT_EQ(draws.size(), 2u);
    // Entry 0 is the draw refused for want of indices, so the accepted one is entry 1. Its first
    // word, 4, is D3DPT_TRIANGLELIST.
    EXPECT_EQ(draws[1], (D3D8Call{"DrawIndexedPrimitive", {4, 0, 3, 0, 1}}));
    // Objects are logged by id rather than by pointer.
    EXPECT_EQ(d.log->Of("SetIndices")[0].args[0], D3D8RecordingAccess::Id(ib));
    // The device held its own reference while bound.
    d.device->SetIndices(nullptr, 0);
    // Both counts reach 0 because nothing is bound any more: the index buffer was just unbound,
    // and the user-pointer draw had already unbound the vertex buffer from stream 0.
    EXPECT_EQ(ib->Release(), 0u);
    EXPECT_EQ(vb->Release(), 0u);
}

TEST(RecordingDevice, PalettesAreNumberedAndMustBeFilledBeforeUse)
{
    Device d;
    PALETTEENTRY entries[256];
    entries[3] = {10, 20, 30, 255};
    // Palette 5 has not been filled yet, so it cannot be made current; the same call succeeds once
    // its entries are set.
    EXPECT_EQ(d.device->SetCurrentTexturePalette(5), D3DERR_INVALIDCALL);
    EXPECT_EQ(d.device->SetPaletteEntries(5, entries), D3D_OK);
    // Palette numbers run from 0 to kMaxPalettes - 1.
    EXPECT_EQ(d.device->SetPaletteEntries(D3D8DeviceState::kMaxPalettes, entries), D3DERR_INVALIDCALL);
    EXPECT_EQ(d.device->SetCurrentTexturePalette(5), D3D_OK);
    PALETTEENTRY back[256];
    ASSERT_EQ(d.device->GetPaletteEntries(5, back), D3D_OK);
    EXPECT_EQ(back[3], entries[3]);
    const D3D8Call call = d.log->Of("SetPaletteEntries")[0];
    ASSERT_EQ(call.args.size(), 257u);
    // Word 0 is the palette number, so entry 3 is word 4. Its bytes from the top are flags 255,
    // blue 30, green 20 and red 10.
    EXPECT_EQ(call.args[4], 0xFF1E140Au);
}

TEST(RecordingDevice, ObjectsOutlivingTheDeviceStaySafe)
{
    // Allocated on the heap so that the test can destroy the device midway, while it still holds a
    // texture and an image surface.
    auto* d = new Device;
    IDirect3DTexture8* texture = nullptr;
    d->device->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture);
    // Leaves the texture bound when the device goes. The final Release returning 0 shows that the
    // device gave up its own reference on the way out.
    d->device->SetTexture(0, texture);
    IDirect3DSurface8* image = nullptr;
    d->device->CreateImageSurface(4, 4, D3DFMT_A8R8G8B8, &image);
    delete d;
    IDirect3DDevice8* none = nullptr;
    EXPECT_EQ(texture->GetDevice(&none), D3DERR_INVALIDCALL);
    D3DLOCKED_RECT locked;
    EXPECT_EQ(image->LockRect(&locked, nullptr, 0), D3D_OK);
    image->UnlockRect();
    EXPECT_EQ(texture->Release(), 0u);
    EXPECT_EQ(image->Release(), 0u);
}

TEST(D3D8Formats, SizesOfVerticesAndLevels)
{
    // A position takes 12 bytes, a normal 12, a diffuse colour 4 and each texture coordinate set
    // 8: 12 + 4 + 8 = 24. XYZRHW carries a fourth float, so the last case is 16 + 4 = 20.
    EXPECT_EQ(D3DFVFVertexSize(D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1), 24u);
    EXPECT_EQ(D3DFVFVertexSize(D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX2), 32u);
    EXPECT_EQ(D3DFVFVertexSize(D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_DIFFUSE | D3DFVF_TEX1), 36u);
    EXPECT_EQ(D3DFVFVertexSize(D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_DIFFUSE | D3DFVF_TEX2), 44u);
    EXPECT_EQ(D3DFVFVertexSize(D3DFVF_XYZRHW | D3DFVF_DIFFUSE), 20u);
    // DXT formats are sized in 4x4 blocks, rounded up. An 8x8 DXT1 level is 4 blocks of 8 bytes,
    // and a 2x2 DXT5 level still takes one whole 16-byte block. Uncompressed levels have no row
    // padding: 3 * 5 * 2 = 30.
    EXPECT_EQ(D3DFormatLevelSize(D3DFMT_DXT1, 8, 8), 32u);
    EXPECT_EQ(D3DFormatLevelSize(D3DFMT_DXT5, 2, 2), 16u);
    EXPECT_EQ(D3DFormatLevelSize(D3DFMT_R5G6B5, 3, 5), 30u);
    EXPECT_EQ(D3DFormatLevelSize(D3DFMT_UNKNOWN, 3, 5), 0u);
}

TEST(D3D8Formats, Direct3DCreate8WantsTheSdkVersion)
{
    // A version number other than the expected one gives a null pointer, the only failure signal
    // this function has.
    EXPECT_EQ(Direct3DCreate8(119), nullptr);
    IDirect3D8* d3d = Direct3DCreate8(D3D_SDK_VERSION);
    ASSERT_NE(d3d, nullptr);
    EXPECT_EQ(d3d->GetAdapterCount(), 1u);
    d3d->Release();
}

} // namespace
