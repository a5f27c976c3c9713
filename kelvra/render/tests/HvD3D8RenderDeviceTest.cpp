/*
 * Runs HvD3D8RenderDevice on a recording Direct3D 8 device and reads the results from its call log
 * and recorded state. A config describes the adapters, modes, formats and caps; D3D8Device starts
 * the render device on it, windowed unless the second argument is 1. Several tests clear the log
 * right before the step they measure, so that start-up calls don't count. The tests go from the
 * adapter table and mode choice through resets and window messages to whole frames, and around a
 * reset they check the order of calls as well as their presence.
 */
#include "render/backends/HvD3D8RenderDevice.h"

#include "render/backends/HvD3D8Palette.h"
#include "render/backends/HvD3D8SurfaceMgr.h"
#include "render/backends/HvD3D8TextureCombiner.h"
#include "render/surfaces/HvSurface.h"

#include "RenderTestDevice.h"
#include "RenderTestSupport.h"

#include <gtest/gtest.h>

#include <limits>

using rendertest::D3D8Device;
using rendertest::LogCapture;

namespace {

// The refresh rate is fixed at 60, so two modes with the same size and format are exact
// duplicates.
D3DDISPLAYMODE Mode(UINT w, UINT h, D3DFORMAT f)
{
    return {w, h, 60, f};
}

// The desktop mode is set apart from the list: it stays 1024 x 768 even when the adapter offers no
// such mode.
D3D8RecordingAdapter Adapter(std::vector<D3DDISPLAYMODE> modes, D3DFORMAT desktop = D3DFMT_X8R8G8B8)
{
    D3D8RecordingAdapter a;
    a.modes = std::move(modes);
    a.current = Mode(1024, 768, desktop);
    return a;
}

D3D8RecordingConfig WithAdapters(std::vector<D3D8RecordingAdapter> adapters)
{
    D3D8RecordingConfig config = D3D8RecordingConfig::Default();
    config.adapters = std::move(adapters);
    return config;
}

// Copies the used part of the adapter's fixed mode array. Mode() puts 60 in as the refresh rate,
// so comparisons cover size and format but not the rate.
std::vector<D3DDISPLAYMODE> Modes(const HvD3D8RenderDevice& device, uint32_t adapter)
{
    std::vector<D3DDISPLAYMODE> out;
    const HvD3D8AdapterInfo& a = device.Adapter(adapter);
    for (uint32_t i = 0; i < a.modeCount; ++i) out.push_back(Mode(a.modes[i].width, a.modes[i].height, a.modes[i].format));
    return out;
}

} // namespace

TEST(HvD3D8RenderDevice, AdapterTableKeepsModesFromSixForty)
{
    LogCapture log;
    // 640 x 400 is wide enough but too low, so this adapter has no usable mode and must vanish
    // from the table.
    const auto small = Adapter({Mode(320, 240, D3DFMT_X8R8G8B8), Mode(640, 400, D3DFMT_X8R8G8B8)});
    const auto mixed = Adapter({Mode(800, 600, D3DFMT_X8R8G8B8), Mode(640, 480, D3DFMT_X8R8G8B8),
                                Mode(640, 480, D3DFMT_R5G6B5), Mode(640, 480, D3DFMT_R5G6B5),
                                Mode(800, 600, D3DFMT_R5G6B5)});
    const auto wide = Adapter({Mode(640, 480, D3DFMT_X8R8G8B8), Mode(1024, 768, D3DFMT_X8R8G8B8),
                               Mode(640, 480, D3DFMT_A8R8G8B8)});
    D3D8RecordingConfig config = WithAdapters({small, mixed, wide});
    // The wide adapter lists a mode in A8R8G8B8, so the device has to know that format as a
    // surface too.
    config.formats.push_back({D3DRTYPE_SURFACE, D3DFMT_A8R8G8B8, 0});
    D3D8Device d(config);
    ASSERT_TRUE(d.initialized);
    ASSERT_EQ(d->AdapterCount(), 2u); // the adapter without 640 x 480 is left out
    // Table index and Direct3D ordinal differ once an adapter is left out: index 0 is ordinal 1
    // here. Calls to Direct3D need the ordinal.
    EXPECT_EQ(d->Adapter(0).ordinal, 1u);
    EXPECT_EQ(d->CurrentAdapter(), 0u);
    // 16-bit modes first, then by size; duplicates once.
    EXPECT_EQ(Modes(d.device, 0),
              (std::vector<D3DDISPLAYMODE>{Mode(640, 480, D3DFMT_R5G6B5), Mode(800, 600, D3DFMT_R5G6B5),
                                           Mode(640, 480, D3DFMT_X8R8G8B8), Mode(800, 600, D3DFMT_X8R8G8B8)}));
    const HvD3D8AdapterInfo& first = d->Adapter(0);
    EXPECT_EQ(first.modes[first.currentMode].format, D3DFMT_R5G6B5); // a 16-bit 640 x 480 mode wins
    EXPECT_EQ(first.modes[0].behaviour, DWORD(D3DCREATE_HARDWARE_VERTEXPROCESSING));
    // Only 32-bit 640 x 480 modes: the last of them.
    const HvD3D8AdapterInfo& second = d->Adapter(1);
    EXPECT_EQ(second.modes[second.currentMode].format, D3DFMT_X8R8G8B8);
    // The A8R8G8B8 mode sits right before the chosen one: same size but another format, so it
    // counts as a mode of its own and not as a duplicate.
    EXPECT_EQ(second.modes[second.currentMode - 1].format, D3DFMT_A8R8G8B8);
    EXPECT_NE(std::string(HvD3D8RenderDevice::ColorBitsOf(D3DFMT_A8R8G8B8) == 32 ? "32" : ""), "");
    EXPECT_NE(log.Text().find("HAL (hw vp): Corvane recording adapter X8R8G8B8"), std::string::npos);
}

TEST(HvD3D8RenderDevice, InitializeFailsWithoutAUsableAdapter)
{
    LogCapture log;
    {
        D3D8Device d(WithAdapters({Adapter({Mode(320, 200, D3DFMT_R5G6B5)})}));
        EXPECT_FALSE(d.initialized);
        // A failed start leaves no Direct3D object behind.
        EXPECT_EQ(d->Direct3D(), nullptr);
    }
    EXPECT_NE(log.Text().find("no adapter has a display mode of at least 640 x 480"), std::string::npos);
    D3D8RecordingConfig noWindow = D3D8RecordingConfig::Default();
    // The modes are fine here; the missing cap alone must stop a windowed start, with its own
    // message.
    noWindow.caps.Caps2 &= ~D3DCAPS2_CANRENDERWINDOWED;
    D3D8Device d(noWindow);
    EXPECT_FALSE(d.initialized);
    EXPECT_NE(log.Text().find("no adapter can draw into a window"), std::string::npos);
}

TEST(HvD3D8RenderDevice, FixedTablesAreBoundedAndTheOverflowIsLogged)
{
    LogCapture log;
    std::vector<D3DDISPLAYMODE> many;
    // Widths run from 640 to 759. The first 100 are kept, so the last entry, index 99, is 640 + 99
    // = 739 wide.
    for (UINT i = 0; i < 120; ++i) many.push_back(Mode(640 + i, 480, D3DFMT_R5G6B5));
    std::vector<D3DDISPLAYMODE> formats{Mode(640, 480, D3DFMT_R5G6B5)};
    // With R5G6B5 these make 26 different formats, past the limit of 20.
    for (uint32_t f = 0; f < 25; ++f) formats.push_back(Mode(800, 600, D3DFORMAT(200 + f)));
    std::vector<D3D8RecordingAdapter> adapters{Adapter(many, D3DFMT_R5G6B5), Adapter(formats, D3DFMT_R5G6B5)};
    // Ten more make twelve adapters for a table of ten. The surplus must be logged and dropped,
    // never written past the end of the array.
    for (int i = 0; i < 10; ++i) adapters.push_back(Adapter({Mode(640, 480, D3DFMT_R5G6B5)}, D3DFMT_R5G6B5));
    D3D8Device d(WithAdapters(adapters));
    ASSERT_TRUE(d.initialized);
    EXPECT_EQ(d->AdapterCount(), HvD3D8RenderDevice::kMaxAdapters);
    EXPECT_EQ(d->Adapter(0).modeCount, HvD3D8RenderDevice::kMaxEnumeratedModes);
    EXPECT_EQ(d->Adapter(0).modes[99].width, 739u);
    const std::string& text = log.Text();
    EXPECT_NE(text.find("adapter 0 has more than 100 display modes"), std::string::npos);
    EXPECT_NE(text.find("adapter 1 has more than 20 display formats"), std::string::npos);
    EXPECT_NE(text.find("more than 10 adapters; adapters from 10 on are left out"), std::string::npos);
    const HvD3D8ModeInfo* table = nullptr;
    uint32_t count = 0;
    d->GetModeTable(table, count);
    EXPECT_EQ(count, 100u);
    // The table is the current adapter's own array and not a copy, so the pointer is good only as
    // long as the device keeps that array.
    EXPECT_EQ(table, d->Adapter(0).modes);
}

TEST(HvD3D8RenderDevice, FullScreenStartsAtSixFortyAndModeChangesPickDepthFormats)
{
    D3D8RecordingConfig config = D3D8RecordingConfig::Default();
    D3D8Device d(config, 1);
    ASSERT_TRUE(d.initialized);
    EXPECT_FALSE(d->IsWindowed());
    EXPECT_EQ(d->GetWidth(), 640);
    EXPECT_EQ(d->PresentParameters().BackBufferFormat, D3DFMT_R5G6B5);
    EXPECT_TRUE(d->IsVSync());
    EXPECT_EQ(d->GetBackBufferKind(), 2);

    // 32-bit at 1024 x 768 with 32 depth bits: no D32 here, so the first 24-bit format.
    EXPECT_TRUE(d->SetDisplayMode(1024, 768, 32, 32, false));
    EXPECT_EQ(d->PresentParameters().BackBufferFormat, D3DFMT_X8R8G8B8);
    EXPECT_EQ(d->DepthFormat(), D3DFMT_D24S8);
    EXPECT_EQ(d->GetDepthBits(), 32); // the device's own answer for a 24-bit format
    EXPECT_EQ(HvD3D8RenderDevice::DepthBitsOf(d->DepthFormat()), 24);
    EXPECT_EQ(d->GetColorBits(), 32);
    EXPECT_FALSE(d->IsVSync());
    EXPECT_EQ(d.Log().Of("Reset").back().args, (std::vector<uint32_t>{1024, 768, D3DFMT_X8R8G8B8}));

    // Other colour bits in full screen change nothing.
    d.Log().Clear();
    EXPECT_TRUE(d->SetDisplayMode(800, 600, 24, 16, false));
    EXPECT_EQ(d.Log().Count("Reset"), 0u);
    EXPECT_EQ(d->GetWidth(), 800); // the size is taken before the colour check
}

// The options' colour depth: asked for 32 bits, the first full-screen mode is
// a 32-bit one where the adapter has one at 640 x 480 (no banding on a 24-bit
// display).
TEST(HvD3D8RenderDevice, APreferredThirtyTwoBitsStartsOnAThirtyTwoBitMode)
{
    const D3D8RecordingConfig config = D3D8RecordingConfig::Default();
    HvD3D8RenderDevice device;
    // The device is set up by hand here because both the factory and the preferred colour depth
    // must be in place before Initialize picks the first mode. The factory holds its own copy of
    // the config.
    device.SetDirect3DFactory([config] { return CreateRecordingDirect3D8(config); });
    device.SetPreferredColorBits(32);
    ASSERT_TRUE(device.Initialize(nullptr, 1));
    EXPECT_EQ(device.GetWidth(), 640);
    EXPECT_EQ(device.GetColorBits(), 32);
    EXPECT_NE(device.PresentParameters().BackBufferFormat, D3DFMT_R5G6B5);
    device.Shutdown();

    // Asked for 16 bits, the same adapter starts on its 16-bit mode.
    HvD3D8RenderDevice sixteen;
    sixteen.SetDirect3DFactory([config] { return CreateRecordingDirect3D8(config); });
    sixteen.SetPreferredColorBits(16);
    ASSERT_TRUE(sixteen.Initialize(nullptr, 1));
    EXPECT_EQ(sixteen.PresentParameters().BackBufferFormat, D3DFMT_R5G6B5);
    sixteen.Shutdown();
}

TEST(HvD3D8RenderDevice, TwentyFourDepthBitsFallBackToSixteen)
{
    D3D8RecordingConfig config = D3D8RecordingConfig::Default();
    // D24S8 is the format that serves 24 depth bits in the default config; without it the query
    // must say no and the mode change must settle for D16.
    std::erase_if(config.formats, [](const D3D8FormatSupport& f) { return f.format == D3DFMT_D24S8; });
    D3D8Device d(config);
    ASSERT_TRUE(d.initialized);
    EXPECT_FALSE(d->IsDepthBitsSupported(D3DFMT_X8R8G8B8, 24));
    EXPECT_TRUE(d->IsDepthBitsSupported(D3DFMT_X8R8G8B8, 16));
    EXPECT_FALSE(d->IsDepthBitsSupported(D3DFMT_X8R8G8B8, 8));
    d->SetDisplayMode(800, 600, 32, 24, true);
    EXPECT_EQ(d->DepthFormat(), D3DFMT_D16);
    EXPECT_EQ(d->GetWidth(), 800);
    EXPECT_EQ(d->PresentParameters().BackBufferFormat, D3DFMT_X8R8G8B8); // windowed: the desktop format
}

TEST(HvD3D8RenderDevice, GammaRamps)
{
    D3DGAMMARAMP ramp;
    // Entry i stands for i / 256 of the range: at 0.5, entry 128 is 65535 / 2 = 32767 and entry
    // 255 is 65279. At 0 the slope is a fifth, so entry 255 is 13055; at 1 the same slope starts
    // at 0.8 * 65535 = 52428. The tolerance of 1 absorbs the rounding.
    struct Case {
        float value;
        int index;
        WORD expected;
    };
    const Case cases[] = {
        {0.5f, 0, 0},      {0.5f, 128, 32767}, {0.5f, 255, 65279}, // identity
        {0.0f, 255, 13055}, {0.05f, 128, 6553},                     // a fifth of the range
        {1.0f, 0, 52428},  {1.0f, 255, 65483},                      // from 0.8 up
        {2.0f, 0, 52428},
    };
    for (const Case& c : cases) {
        HvD3D8RenderDevice::BuildGammaRamp(c.value, ramp);
        EXPECT_NEAR(ramp.red[c.index], c.expected, 1) << c.value << " at " << c.index;
        EXPECT_EQ(ramp.blue[c.index], ramp.red[c.index]);
    }
    // A NaN fails every ordered comparison and could slip past a clamp. It must end in the lowest
    // ramp, whose entries stay below 65535 / 5 = 13107.
    HvD3D8RenderDevice::BuildGammaRamp(std::numeric_limits<float>::quiet_NaN(), ramp);
    EXPECT_LE(ramp.red[255], 13108);

    D3D8Device d;
    d.Log().Clear();
    d->SetGamma(0.7f);
    EXPECT_FLOAT_EQ(d->GetGamma(), 0.7f);
    EXPECT_EQ(d.Log().Of("SetGammaRamp").at(0).args, std::vector<uint32_t>{D3DSGR_CALIBRATE});
    // Without the gamma cap the device gets no ramp, but the value is still remembered for
    // GetGamma.
    D3D8RecordingConfig noGamma = D3D8RecordingConfig::Default();
    noGamma.caps.Caps2 &= ~D3DCAPS2_FULLSCREENGAMMA;
    D3D8Device plain(noGamma);
    plain.Log().Clear();
    plain->SetGamma(0.7f);
    EXPECT_EQ(plain.Log().Count("SetGammaRamp"), 0u);
    EXPECT_FLOAT_EQ(plain->GetGamma(), 0.7f);
}

TEST(HvD3D8RenderDevice, ResetReleasesDefaultPoolObjectsFirstAndRestoresRenderTargets)
{
    D3D8Device d;
    ASSERT_TRUE(d.initialized);
    IDirect3DDevice8* device = d->Device();
    auto* texture = new HvSurface("wall");
    texture->fileName = "wall.hvb";
    // The image has the same 16 x 16 size as the surface, so PrepareSurface can fill a video
    // texture from it.
    texture->images[0] = rendertest::Direct(8, 8, 8, 8, 16, 16);
    texture->width = texture->height = 16;
    texture->format = 1;
    d->GetSurfaceMgr()->AddSurface(texture);
    ASSERT_TRUE(d->PrepareSurface(texture));
    ASSERT_NE(texture->videoTexture, nullptr);
    // A render target's staging texture lives in the default pool, so it blocks a reset just as a
    // video texture does.
    auto* target = new HvSurface("target");
    target->fileName = "target";
    target->renderTarget = true;
    target->width = target->height = 32;
    target->format = 1;
    ASSERT_TRUE(target->CreateStagingTexture());
    d->GetSurfaceMgr()->AddSurface(target);
    // The ids are taken now because the reset destroys both textures; afterwards the log can be
    // searched only by id.
    const uint32_t videoId = D3D8RecordingAccess::Id(texture->videoTexture);
    const uint32_t targetId = D3D8RecordingAccess::Id(target->stagingTexture);
    // Drawing with it binds it to a stage, which holds a reference too.
    d->SetBaseTextureState(texture, 0, 1);
    d->PrepareBatch(0, nullptr, 2, 0);
    ASSERT_EQ(D3D8RecordingAccess::State(device)->Texture(0), texture->videoTexture);

    // The plain device call fails while they live.
    D3DPRESENT_PARAMETERS params = d->PresentParameters();
    EXPECT_EQ(device->Reset(&params), D3DERR_INVALIDCALL);

    d.Log().Clear();
    d->ResetDevice();
    const auto& calls = d.Log().Calls();
    // Gives the position of the first matching call, or calls.size() when there is none. A Destroy
    // that was never logged therefore lies behind the Reset and fails its check.
    auto at = [&](const D3D8Call& call) {
        return size_t(std::find(calls.begin(), calls.end(), call) - calls.begin());
    };
    const size_t reset = at({"Reset", {params.BackBufferWidth, params.BackBufferHeight, params.BackBufferFormat}});
    ASSERT_LT(reset, calls.size());
    EXPECT_LT(at({"Destroy", {videoId}}), reset);
    EXPECT_LT(at({"Destroy", {targetId}}), reset);
    EXPECT_EQ(d.Log().Count("Reset"), 1u); // the first try succeeded
    // The render target is back in the default pool; the texture comes back when drawn.
    ASSERT_NE(target->stagingTexture, nullptr);
    EXPECT_GT(at({"CreateTexture", {32, 32, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT,
                                    D3D8RecordingAccess::Id(target->stagingTexture)}}),
              reset);
    // An ordinary texture is dropped and marked not resident, and nothing loads it until
    // PrepareSurface asks for it again.
    EXPECT_EQ(texture->videoTexture, nullptr);
    EXPECT_FALSE(texture->resident);
    ASSERT_TRUE(d->PrepareSurface(texture));
    EXPECT_NE(texture->videoTexture, nullptr);
    // The back ends were handed the device again: the stage programs start over.
    EXPECT_EQ(d->D3D8Combiner()->LastProgram().count, 0u);
}

// A video's surface (a scratch staging texture the player writes, drawn from
// its own video texture, listed nowhere) is drawn again after a reset (a
// focus change resets the device): its video texture is made again and
// filled from the staging copy.
TEST(HvD3D8RenderDevice, AResetGivesAVideoSurfaceItsTextureBackFilled)
{
    D3D8Device d;
    ASSERT_TRUE(d.initialized);
    HvSurface* video = d->GetSurfaceMgr()->CreateScratchSurface(1024, 512, 3, 1);
    ASSERT_NE(video, nullptr);
    ASSERT_TRUE(video->CreateVideoTexture());
    // Kept to tell a new texture from the old one after the reset.
    const uint32_t before = D3D8RecordingAccess::Id(video->videoTexture);
    d.Log().Clear();
    ASSERT_TRUE(d->ResetDevice());
    const auto& calls = d.Log().Calls();
    size_t reset = calls.size(), copy = calls.size();
    // Reset starts at calls.size(), so a CopyRects logged before the Reset is not counted; copy
    // ends as the first one after it.
    for (size_t i = 0; i < calls.size(); ++i) {
        if (calls[i].method == "Reset") reset = i;
        if (calls[i].method == "CopyRects" && i > reset) copy = std::min(copy, i);
    }
    ASSERT_LT(reset, calls.size());
    ASSERT_NE(video->videoTexture, nullptr);
    EXPECT_NE(D3D8RecordingAccess::Id(video->videoTexture), before);
    EXPECT_LT(copy, calls.size()) << d.Log().ToString();
    // The copy from staging has already been made, so no upload is left for the next draw.
    EXPECT_FALSE(video->needsUpload);
    d->GetSurfaceMgr()->ReleaseSurface(video);
}

TEST(HvD3D8RenderDevice, AResetReportsSuccessAndSendsTheNumberedPalettesAgain)
{
    D3D8Device d;
    ASSERT_TRUE(d.initialized);
    // Declared after the device, so both palettes are destroyed first and leave the shared list
    // while the device still exists.
    HvD3D8Palette numbered, unnumbered;
    numbered.number = 7;
    numbered.entries[3] = PALETTEENTRY{10, 20, 30, 255};
    d.Log().Clear();
    EXPECT_TRUE(d->ResetDevice()); // it answered false after every reset
    const auto& calls = d.Log().Calls();
    size_t reset = calls.size(), sent = calls.size(), sentCount = 0;
    for (size_t i = 0; i < calls.size(); ++i) {
        if (calls[i].method == "Reset") reset = i;
        if (calls[i].method == "SetPaletteEntries") {
            // Keeps the first position only: if even the first send lies after the Reset, all of
            // them do.
            if (sent == calls.size()) sent = i;
            ++sentCount;
            EXPECT_EQ(calls[i].args.at(0), 7u);
        }
    }
    ASSERT_LT(reset, calls.size());
    ASSERT_LT(sent, calls.size()) << d.Log().ToString();
    EXPECT_GT(sent, reset);
    EXPECT_EQ(sentCount, 1u); // the palette without a number is never sent
}

TEST(HvD3D8RenderDevice, AFailedResetIsRetriedWithSixteenDepthBitsAndLogged)
{
    LogCapture log;
    D3D8Device d;
    D3D8RecordingAccess::SetLost(d->Device(), true); // lost and not yet ready for a reset
    EXPECT_FALSE(d->ResetDevice());
    // One try with the depth format in use and one with D16. The parameters keep D16 even though
    // the second try fails too.
    EXPECT_EQ(d.Log().Count("Reset"), 2u);
    EXPECT_EQ(d->PresentParameters().AutoDepthStencilFormat, D3DFMT_D16);
    // The newline tells this message from the second one, which begins with the same words.
    EXPECT_NE(log.Text().find("Failed to Reset Device\n"), std::string::npos);
    EXPECT_NE(log.Text().find("Failed to Reset Device Again"), std::string::npos);
}

TEST(HvD3D8RenderDevice, WindowMessages)
{
    D3D8Device d;
    ASSERT_TRUE(d.initialized);
    // Starts as true so that the false checked below must have been written by the handler.
    bool handled = true;
    LRESULT result = 0;
    // A size change that keeps the client size: no reset.
    d.Log().Clear();
    d->HandleWindowMessage(&handled, &result, nullptr, 0x0232, 0, 0);
    EXPECT_FALSE(handled);
    EXPECT_EQ(d.Log().Count("Reset"), 0u);
    // Only records the new client size. The device compares it with its own when the size message
    // comes, and resets then.
    d->SetClientSize(800, 500);
    d->HandleWindowMessage(&handled, &result, nullptr, 0x0232, 0, 0);
    EXPECT_EQ(d.Log().Of("Reset").at(0).args[0], 800u);
    EXPECT_EQ(d->GetHeight(), 500);
    EXPECT_TRUE(d->ready);

    // Five pairs of 32-bit integers, the layout of the Win32 MINMAXINFO. The handler gets just an
    // address in the last argument and writes through it, so order and field sizes must not
    // change.
    struct {
        int32_t reserved[2], maxSize[2], maxPosition[2], minTrack[2], maxTrack[2];
    } info{};
    d->HandleWindowMessage(&handled, &result, nullptr, 0x0024, 0, reinterpret_cast<LPARAM>(&info));
    EXPECT_EQ(info.minTrack[0], 100);
    EXPECT_EQ(info.minTrack[1], 100);
    // Hit tests are the window's own while windowed, all client in full screen.
    d->HandleWindowMessage(&handled, &result, nullptr, 0x0084, 0, 0);
    EXPECT_FALSE(handled);
    // A second device in full screen; the first stays windowed for the paint checks further down.
    D3D8Device full(D3D8RecordingConfig::Default(), 1);
    full->HandleWindowMessage(&handled, &result, nullptr, 0x0084, 0, 0);
    EXPECT_TRUE(handled);
    EXPECT_EQ(result, 1);
    // Paint presents only while drawing is suspended.
    d.Log().Clear();
    d->HandleWindowMessage(&handled, &result, nullptr, 0x000F, 0, 0);
    EXPECT_EQ(d.Log().Count("Present"), 0u);
    d->SetSuspended(true);
    d->HandleWindowMessage(&handled, &result, nullptr, 0x000F, 0, 0);
    EXPECT_EQ(d.Log().Count("Present"), 1u);
}

TEST(HvD3D8RenderDevice, FrameClearsAmbientAndPresentation)
{
    D3D8Device d;
    d->clearColor = 0xFF102030;
    d.Log().Clear();
    d->BeginScene();
    d->Clear(0);
    // With the colour buffer switched off, Clear still clears the depth buffer; ClearDepth touches
    // depth alone whatever this flag says.
    d->clearColorBuffer = false;
    d->Clear(0);
    d->ClearDepth(0);
    // The rectangle is given as left, right, top, bottom, while Present logs left, top, right,
    // bottom. Edges are rounded to the nearest pixel: 10.4 becomes 10 and 330.6 becomes 331.
    HvScreenRect viewport(10.4f, 330.6f, 20, 260);
    d->EndFrame(&viewport, true);
    d->BeginScene();
    d->EndFrame(nullptr, false);
    const auto clears = d.Log().Of("Clear");
    ASSERT_EQ(clears.size(), 3u);
    EXPECT_EQ(clears[0].args, (std::vector<uint32_t>{0, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF102030,
                                                     D3DFloatBits(1.0f), 0}));
    EXPECT_EQ(clears[1].args[1], DWORD(D3DCLEAR_ZBUFFER));
    EXPECT_EQ(clears[2].args[1], DWORD(D3DCLEAR_ZBUFFER));
    const auto presents = d.Log().Of("Present");
    ASSERT_EQ(presents.size(), 2u);
    EXPECT_EQ(presents[0].args, (std::vector<uint32_t>{10, 20, 331, 260}));
    // No viewport means that the whole back buffer is presented, logged without arguments.
    EXPECT_TRUE(presents[1].args.empty());
    EXPECT_EQ(d.Log().Count("EndScene"), 2u);

    d->SetAmbientColor(HvColor(0.5f, 2.0f, -1.0f, 1.0f));
    EXPECT_EQ(d.State().RenderState(D3DRS_AMBIENT), 0xFF80FF00u); // 127.5 to the even 128; clamped
    EXPECT_TRUE(d->SupportsDXT1());
    EXPECT_FALSE(d->SupportsDXT2());
    EXPECT_TRUE(d->SupportsPointSprites());
    IDirect3DSurface8* rt = d->CreateRenderTarget(64, 64);
    ASSERT_NE(rt, nullptr);
    D3DSURFACE_DESC desc;
    rt->GetDesc(&desc);
    EXPECT_EQ(desc.Format, D3DFMT_X8R8G8B8);
    d->SetRenderTarget(rt, nullptr); // keeps the current depth surface
    // Drops the reference that CreateRenderTarget handed out. The device holds its own on the
    // bound target, so the surface lives on until another one is set.
    rt->Release();
}
