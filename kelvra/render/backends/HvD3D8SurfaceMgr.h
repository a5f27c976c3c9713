// HvD3D8SurfaceMgr: the Direct3D 8 surface manager. It makes surfaces from
// image files (plain and cube; a file that cannot be read gives the fallback
// texture, and only when that fails too no surface), empty scratch,
// render-target and cube-target surfaces, reloads surfaces after a reset or
// a quality change, and numbers texture palettes with the lowest number
// 0 to 16383 no live palette uses.
//
// Loading drops top mip levels by the quality table entry of the surface's
// performance type (an image of detail class 3 is exempt; files named
// "darkmap..." drop them without filtering). With the mip-map setting on and
// a performance type other than 2 and 3, a power-of-two surface gets a full
// generated chain. Performance type 4 (not set) is logged and becomes 0.
// The render device stores the Direct3D pointers and its default surface
// format here after creating and after every reset.
#pragma once

#include "render/surfaces/HvSurface.h"

#include "d3d8/d3d8.h"

class HvD3D8SurfaceMgr : public HvSurfaceMgr {
public:
    // Colour class 1 (32-bit back buffer) gives A8R8G8B8 (1) as the default
    // format, class 2 R5G6B5 (2).
    void SetDevice(IDirect3D8* newD3d, IDirect3DDevice8* newDevice, uint32_t colorClass);
    uint32_t DefaultFormat() const { return defaultFormat_; }
    // The surface format of an image format code (0 to 13), 11 for others.
    static uint32_t FormatOfImage(uint32_t imageFormat);
    // Levels of a generated chain: log2(min side) + 1 for powers of two up
    // to 2048, else 0.
    static uint32_t GeneratedLevels(uint32_t width, uint32_t height);

    HvPalette* CreatePalette(const uint8_t* entries, uint32_t count, uint32_t kind) override;

protected:
    HvSurface* LoadSurface(const HvString& fileName, uint32_t performanceType, uint32_t resolve) override;
    HvSurface* LoadCubeMap(const HvString& key, const HvFileName* faces, uint32_t performanceType,
                           uint32_t resolve) override;
    HvSurface* CreateScratch(uint32_t width, uint32_t height, uint32_t performanceType, uint32_t format) override;
    HvSurface* CreateDynamicCubeMap(const HvString& name, uint32_t edge, uint8_t cubeMode, uint32_t cubeWord,
                                    const float* centre, uint32_t performanceType, uint32_t format) override;
    HvSurface* CreateRenderTarget(uint32_t width, uint32_t height, uint32_t performanceType) override;
    void ReloadSurface(HvSurface* surface) override;
    void ReloadCubeMap(HvSurface* surface) override;

private:
    uint32_t CheckedType(uint32_t performanceType, const char* what, const HvString* name) const;
    uint32_t Resolved(uint32_t format) const { return format == HvSurface::kFormatNotSet ? defaultFormat_ : format; }
    bool ReadImages(HvSurface* surface, const HvFileName* faces, uint32_t faceCount, bool resolve);
    void Describe(HvSurface* surface);

    IDirect3D8* d3d_ = nullptr;
    IDirect3DDevice8* device_ = nullptr;
    uint32_t defaultFormat_ = HvSurface::kFormatNotSet;
};
