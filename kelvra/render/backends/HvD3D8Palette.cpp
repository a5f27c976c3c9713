/*
 * Keeps the colours of texture palettes and sends them to the Direct3D 8 device. Palettes enter a
 * shared list when constructed and leave it when destroyed; SetDevice stores the device that Apply
 * and ApplyAll use, so nothing is sent before it is called.
 */
#include "render/backends/HvD3D8Palette.h"

#include <algorithm>

namespace {

struct PaletteGlobals {
    std::vector<HvD3D8Palette*> list;
    IDirect3D8* d3d = nullptr;
    IDirect3DDevice8* device = nullptr;
};

PaletteGlobals& Globals()
{
    // Made on first use. A palette's constructor calls this, so the globals also outlive palettes
    // with static lifetime.
    static PaletteGlobals globals;
    return globals;
}

} // namespace

HvD3D8Palette::HvD3D8Palette()
{
    auto& list = Globals().list;
    if (std::find(list.begin(), list.end(), this) == list.end()) list.push_back(this);
}

HvD3D8Palette::~HvD3D8Palette()
{
    auto& list = Globals().list;
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

void HvD3D8Palette::Fill(const void* source, uint32_t count, uint32_t form)
{
    if (!source) return;
    // Clamped to the size of the entries array; with a smaller count the entries beyond it keep
    // their old values.
    count = std::min<uint32_t>(count, 256);
    const auto* p = static_cast<const uint8_t*>(source);
    if (form == 1) {
        for (uint32_t i = 0; i < count; ++i, p += 4) entries[i] = {p[1], p[2], p[3], p[0]};
    } else if (form == 3) {
        for (uint32_t i = 0; i < count; ++i, p += 2) {
            // The low byte comes first. Bytes 00 FC give 0xFC00: red 31 << 3 = 248, green and blue
            // 0, and flags 255 from the top bit.
            const uint32_t v = uint32_t(p[0]) | uint32_t(p[1]) << 8;
            entries[i] = {uint8_t(((v >> 10) & 31) << 3), uint8_t(((v >> 5) & 31) << 3), uint8_t((v & 31) << 3),
                          uint8_t(v & 0x8000 ? 255 : 0)};
        }
    }
}

void HvD3D8Palette::Apply() const
{
    IDirect3DDevice8* device = Globals().device;
    if (number < 0 || number >= kMaxPalettes || !device) return;
    device->SetPaletteEntries(UINT(number), entries);
}

void HvD3D8Palette::GetEntry(uint32_t index, uint8_t& red, uint8_t& green, uint8_t& blue, uint8_t& flags) const
{
    if (index >= 256) {
        red = green = blue = flags = 0;
        return;
    }
    const PALETTEENTRY& e = entries[index];
    red = e.peRed;
    green = e.peGreen;
    blue = e.peBlue;
    flags = e.peFlags;
}

void HvD3D8Palette::ApplyAll()
{
    for (const HvD3D8Palette* palette : Globals().list)
        if (palette->number != kNoNumber) palette->Apply();
}

void HvD3D8Palette::SetDevice(IDirect3D8* d3d, IDirect3DDevice8* device)
{
    Globals().d3d = d3d;
    Globals().device = device;
}

const std::vector<HvD3D8Palette*>& HvD3D8Palette::List()
{
    return Globals().list;
}
