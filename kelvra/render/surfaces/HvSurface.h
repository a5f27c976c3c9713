// HvSurface and HvSurfaceMgr: one texture of the renderer and the one place
// that hands textures out and takes them back.
//
// A surface holds its source images, its size, a format index, the two
// Direct3D textures behind it (a system-memory staging texture, or the render
// target itself, and a default-pool video texture) and a reference count.
//
// Format indices: 0 R8G8B8, 1 A8R8G8B8, 2 R5G6B5, 3 A1R5G5B5, 4 A4R4G4B4,
// 5 P8, 6 to 10 DXT1 to DXT5, 11 not set. ResolveFormat replaces a 24- or
// 32-bit index the device does not take (0 -> 1 -> 4), asking the device
// recorded by ProbeFormats every time, so a format lost on reset is replaced.
//
// Texture category: 0 to 275, one per power-of-two size from 1 to 2048 on a
// side (less the six 2048 x <8 sizes) with and without a mip chain; the
// texture memory manager lets a surface take over the video texture of
// another surface of its category.
//
// The manager shares loaded surfaces by the lower-cased base name of their
// file in 223 buckets; the loaders (slots 2 to 8) are the back end's.
// ReleaseSurface deletes a surface whose count reaches 0; a release of a
// surface whose count is already 0 is an error of the caller: it is logged
// and ignored, so the surface is never destroyed twice.
#pragma once

#include "render/device/HvColor.h"
#include "render/images/HvImage.h"

#include "d3d8/d3d8.h"
#include "foundation/HvFileName.h"
#include "foundation/HvString.h"

#include <atomic>
#include <cstdint>
#include <vector>

class HvPalette;

class HvSurface {
public:
    static constexpr uint32_t kFormatNotSet = 11;
    static constexpr uint32_t kNoPerformanceType = 4;
    static constexpr int32_t kCategoryCount = 276;
    static constexpr uint32_t kMaxCategorySide = 2048;

    HvSurface();
    explicit HvSurface(const char* surfaceName);
    ~HvSurface();
    HvSurface(const HvSurface&) = delete;
    HvSurface& operator=(const HvSurface&) = delete;

    // --- formats and categories ---
    // Records the Direct3D object, device and capabilities that the format and
    // texture operations use; writes the "SURFACE FORMATS" block to the log.
    static void ProbeFormats(IDirect3D8* d3d, IDirect3DDevice8* device, const D3DCAPS8* caps);
    static bool SupportsTextureFormat(D3DFORMAT format);
    static IDirect3DDevice8* ProbedDevice();
    uint32_t ResolveFormat() const;
    static uint32_t ResolveIndex(uint32_t index);
    static D3DFORMAT ToD3DFormat(uint32_t index);
    void ComputeSize();
    // Loads the first image by name and halves it to the device's largest size.
    bool LoadImage(const HvFileName& fileName, bool resolve);
    bool LoadCubeImages(const HvFileName* names, bool resolve);
    int32_t GetTextureCategory();
    // The category of a size, or -1 when no category has it.
    static int32_t CategoryOf(uint32_t width, uint32_t height, bool mipMapped);
    void ColorToValue(uint32_t value, HvColor& color) const;
    bool GetPixelColor(uint32_t x, uint32_t y, HvColor& color);

    // --- textures ---
    bool CreateStagingTexture();
    bool CreateVideoTexture();
    bool ReleaseStagingTexture();
    bool ReleaseVideoTexture();
    void FillTexture();
    void UploadToVideo();
    // Surfaces that own default-pool textures, released and rebuilt around a
    // device reset.
    static const std::vector<HvSurface*>& DefaultPoolList();

    uint32_t format = kFormatNotSet;
    HvFileName fileName;
    HvString name;
    uint32_t serialId = 0;
    uint32_t width = 0;
    uint32_t height = 0;
    bool mipMapped = false;
    uint32_t levels = 1;
    bool oneBitAlpha = false;
    bool fullAlpha = false;
    bool compressed = false;
    HvColor color{0, 0, 0, 1};
    bool cube = false;
    bool dynamicCube = false;
    uint8_t cubeMode = 1;
    uint32_t cubeWord = 1;
    float cubeCentre[3] = {0, 0, 0};
    bool renderTarget = false;
    bool generated = false;
    uint32_t size = 0;
    bool resident = false;
    int32_t category = 0;
    uint32_t performanceType = kNoPerformanceType;
    int32_t refCount = 0;
    std::vector<HvImage> images;
    HvPalette* palette = nullptr;
    IDirect3DBaseTexture8* stagingTexture = nullptr;
    IDirect3DBaseTexture8* videoTexture = nullptr;
    // Set by the video player's streaming thread, read by the device.
    std::atomic<bool> needsUpload{true};
    // Kept by the texture memory manager: the surface's category list.
    bool listed = false;
    HvSurface* older = nullptr;
    HvSurface* newer = nullptr;

    static uint32_t nextSerialId;
    static bool mipMapSetting;

private:
    void FillLevel(uint32_t level);
    void FillCubeLevel(uint32_t level);
    // Converts w x h texels of the image at source into the locked rows.
    void Convert(const HvImage& image, const uint8_t* source, uint32_t w, uint32_t h, uint8_t* rows, int32_t pitch,
                 uint32_t resolved, bool cubeFace);
    void AddToDefaultPool();
    void RemoveFromDefaultPool();
};

class HvSurfaceMgr {
public:
    static constexpr uint32_t kBucketCount = 223;

    HvSurfaceMgr();
    virtual ~HvSurfaceMgr();
    HvSurfaceMgr(const HvSurfaceMgr&) = delete;
    HvSurfaceMgr& operator=(const HvSurfaceMgr&) = delete;

    // The cache key of a file: its lower-cased base name, and its bucket.
    static HvString KeyOf(const HvString& fileName);
    static uint32_t BucketOf(const HvString& key);

    HvSurface* AcquireSurface(const HvString& fileName, uint32_t performanceType, uint32_t resolve);
    HvSurface* AcquireCubeMap(const HvFileName* faces, uint32_t performanceType, uint32_t resolve);
    HvSurface* AcquireDynamicCubeMap(const HvString& surfaceName, uint32_t edge, uint8_t cubeMode, uint32_t cubeWord,
                                     const float* centre, uint32_t performanceType, uint32_t format);
    HvSurface* CreateScratchSurface(uint32_t width, uint32_t height, uint32_t performanceType, uint32_t format);
    void ReleaseSurface(HvSurface* surface);
    void AddSurface(HvSurface* surface);
    HvSurface* FindSurface(const HvString& fileName) const;
    bool ReleaseAllSurfaces();
    void ResetSerialIds();
    // Adds up the cached surfaces' sizes (the answer; nothing is written).
    uint32_t DumpSurfaces(const char* title) const;
    void PrepareSurfaces(uint32_t performanceType);
    void ReloadSurfaces(uint32_t performanceType);
    void ReloadCompressibleSurfaces(bool compressionOn);
    void ReleasePalette(HvPalette* palette);
    size_t CachedCount() const;
    const std::vector<HvPalette*>& Palettes() const { return palettes_; }

    HvFileName fallbackFileName;
    int32_t qualityTable[4][3] = {};
    // Dynamic surfaces spread their updates over frames (set by the display
    // manager's switch; no surface reads it yet).
    bool staggeredUpdate = false;

    virtual HvPalette* CreatePalette(const uint8_t* entries, uint32_t count, uint32_t kind);

protected:
    virtual HvSurface* LoadSurface(const HvString& fileName, uint32_t performanceType, uint32_t resolve) = 0;
    virtual HvSurface* LoadCubeMap(const HvString&, const HvFileName*, uint32_t, uint32_t) { return nullptr; }
    virtual HvSurface* CreateScratch(uint32_t, uint32_t, uint32_t, uint32_t) { return nullptr; }
    virtual HvSurface* CreateDynamicCubeMap(const HvString&, uint32_t, uint8_t, uint32_t, const float*, uint32_t,
                                            uint32_t)
    {
        return nullptr;
    }
    virtual HvSurface* CreateRenderTarget(uint32_t, uint32_t, uint32_t) { return nullptr; }
    virtual void ReloadSurface(HvSurface*) {}
    virtual void ReloadCubeMap(HvSurface*) {}

    std::vector<HvPalette*> palettes_;

private:
    struct Entry {
        HvString key;
        HvSurface* surface;
    };
    HvSurface* Lookup(const HvString& key) const;
    HvSurface* Hit(HvSurface* surface);
    void Insert(const HvString& key, HvSurface* surface);
    void Forget(HvSurface* surface);
    template <typename F> void ForEachCached(F&& f) const
    {
        for (const auto& bucket : buckets_)
            for (const Entry& e : bucket)
                if (e.surface) f(e.surface);
    }

    std::vector<Entry> buckets_[kBucketCount];
};
