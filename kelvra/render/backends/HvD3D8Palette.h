// HvD3D8Palette: one Direct3D 8 texture palette, addressed by number (0 to
// 16,383), with its 256 entries. Every live palette is in one global list so
// that all numbered palettes can be sent again after a device reset
// (ApplyAll). The surface manager numbers them; a palette without a number
// (-1) is never sent.
#pragma once

#include "d3d8/d3d8.h"

#include <cstdint>
#include <vector>

// The abstract palette the renderer's surfaces hold.
class HvPalette {
public:
    virtual ~HvPalette() = default;
    virtual void GetEntry(uint32_t index, uint8_t& red, uint8_t& green, uint8_t& blue, uint8_t& flags) const = 0;

    // Surfaces share a palette; the surface manager gives it back at 0.
    int32_t refCount = 1;
};

class HvD3D8Palette : public HvPalette {
public:
    static constexpr int32_t kNoNumber = -1;
    static constexpr int32_t kMaxPalettes = 16384;

    HvD3D8Palette();
    ~HvD3D8Palette() override;
    HvD3D8Palette(const HvD3D8Palette&) = delete;
    HvD3D8Palette& operator=(const HvD3D8Palette&) = delete;

    // Form 1: four bytes an entry, alpha, red, green, blue (alpha becomes the
    // flags byte); form 3: 16-bit A1R5G5B5 words (flags 255 for a set top
    // bit). Other forms, a null source and entries past 256 store nothing.
    void Fill(const void* source, uint32_t count, uint32_t form);
    // Sends the entries when the palette has a number of the device's range.
    void Apply() const;
    void GetEntry(uint32_t index, uint8_t& red, uint8_t& green, uint8_t& blue, uint8_t& flags) const override;

    static void ApplyAll();
    static void SetDevice(IDirect3D8* d3d, IDirect3DDevice8* device);
    static const std::vector<HvD3D8Palette*>& List();

    int32_t number = kNoNumber;
    PALETTEENTRY entries[256];
};
