/*
 * Checks how HvD3D8Palette decodes colour entries and which palettes reach the device. Palettes
 * enter a shared list when constructed and leave it when destroyed; ApplyAll walks that list and
 * sends those with a valid number to the device given to SetDevice.
 */
#include "render/backends/HvD3D8Palette.h"

#include "d3d8/RecordingDevice.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// Owns a recording device and lends it to the palette class, which keeps it in shared state. The
// destructor takes it back before the releases, so no later palette call can reach a dead device.
struct Device {
    Device()
    {
        d3d = CreateRecordingDirect3D8(D3D8RecordingConfig::Default());
        D3DPRESENT_PARAMETERS params;
        d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, 0, &params, &device);
        HvD3D8Palette::SetDevice(d3d, device);
        log = D3D8RecordingAccess::Log(device);
    }
    ~Device()
    {
        HvD3D8Palette::SetDevice(nullptr, nullptr);
        device->Release();
        d3d->Release();
    }
    IDirect3D8* d3d = nullptr;
    IDirect3DDevice8* device = nullptr;
    D3D8CallLog* log = nullptr;
};

TEST(HvD3D8Palette, FillsFromFourByteAndSixteenBitEntries)
{
    HvD3D8Palette palette;
    // Form 1 reads alpha, red, green, blue; the alpha byte lands in the entry's flags.
    const uint8_t argb[8] = {0x80, 10, 20, 30, 0xFF, 1, 2, 3};
    palette.Fill(argb, 2, 1);
    uint8_t r, g, b, f;
    palette.GetEntry(0, r, g, b, f);
    EXPECT_EQ((std::vector<int>{r, g, b, f}), (std::vector<int>{10, 20, 30, 0x80}));

    // Form 3 reads 16-bit words with one alpha bit and five bits a channel: 0x7C00 has just the
    // red bits set, so red is 31 * 8 = 248 and the flags are 0.
    const uint8_t words[4] = {0xFF, 0xFF, 0x00, 0x7C}; // 0xFFFF, 0x7C00
    palette.Fill(words, 2, 3);
    palette.GetEntry(0, r, g, b, f);
    EXPECT_EQ((std::vector<int>{r, g, b, f}), (std::vector<int>{248, 248, 248, 255}));
    palette.GetEntry(1, r, g, b, f);
    EXPECT_EQ((std::vector<int>{r, g, b, f}), (std::vector<int>{248, 0, 0, 0}));

    // Other forms and a missing source store nothing; an index past 255 reads zeros.
    palette.Fill(argb, 2, 2);
    palette.Fill(nullptr, 256, 1);
    palette.GetEntry(0, r, g, b, f);
    EXPECT_EQ(r, 248);
    palette.GetEntry(300, r, g, b, f);
    EXPECT_EQ((std::vector<int>{r, g, b, f}), (std::vector<int>{0, 0, 0, 0}));
}

TEST(HvD3D8Palette, OnlyNumberedPalettesAreSentAndAllAreListed)
{
    Device d;
    // On the heap so that it can be destroyed halfway through the test.
    auto* unnumbered = new HvD3D8Palette;
    HvD3D8Palette first, second;
    first.number = 3;
    second.number = 16383;
    // 16383 is the highest number that is sent; 16384 must be skipped just like a palette without
    // a number.
    HvD3D8Palette outOfRange;
    outOfRange.number = 16384;
    const auto& list = HvD3D8Palette::List();
    EXPECT_NE(std::find(list.begin(), list.end(), unnumbered), list.end());

    unnumbered->Apply();
    EXPECT_EQ(d.log->Size(), 0u);
    HvD3D8Palette::ApplyAll();
    const auto sent = d.log->Of("SetPaletteEntries");
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].args[0], 3u);
    EXPECT_EQ(sent[1].args[0], 16383u);

    // A palette destroyed before it got a number leaves the list and is never sent.
    delete unnumbered;
    EXPECT_EQ(std::find(list.begin(), list.end(), unnumbered), list.end());
    d.log->Clear();
    HvD3D8Palette::ApplyAll();
    EXPECT_EQ(d.log->Count("SetPaletteEntries"), 2u);
    PALETTEENTRY back[256];
    EXPECT_EQ(d.device->GetPaletteEntries(3, back), D3D_OK);
}

} // namespace
