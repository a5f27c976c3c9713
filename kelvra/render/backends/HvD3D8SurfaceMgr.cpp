/*
 * Turns image files or bare dimensions into surfaces and hands out palette numbers. Loading and
 * reloading both go through ReadImages, which trims mip levels and lets Describe copy the result
 * into the surface's own fields. The Create functions have no image to describe, so they fill
 * those fields themselves and then ask for a staging texture. SetDevice must have run before an
 * unset format can be resolved, because defaultFormat_ itself starts as kFormatNotSet.
 */
#include "render/backends/HvD3D8SurfaceMgr.h"

#include "render/backends/HvD3D8Palette.h"
#include "render/device/HvRenderDevice.h"

#include "foundation/HvLog.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace {

// Logged by both cube functions, which then carry on and build the surface.
constexpr const char* kCubeMessage = "Tryed to created a cubic surface, environment mapping is not supported.";

// Ignores case and tests just the first seven characters of the name, so "DarkMap_02.tga" matches
// and "old_darkmap.tga" does not.
bool StartsWithDarkmap(const HvString& fileName)
{
    HvFileName file(fileName);
    HvString part = file.GetFileName();
    part.ToLower();
    return std::strncmp(part.CStr(), "darkmap", 7) == 0;
}

bool IsTga(const HvString& fileName)
{
    HvFileName file(fileName);
    HvString ext = file.GetExtension();
    ext.ToLower();
    const char* e = ext.CStr();
    // Steps over a leading dot, so ".tga" and "tga" compare alike.
    if (*e == '.') ++e;
    return std::strcmp(e, "tga") == 0;
}

} // namespace

void HvD3D8SurfaceMgr::SetDevice(IDirect3D8* newD3d, IDirect3DDevice8* newDevice, uint32_t colorClass)
{
    d3d_ = newD3d;
    device_ = newDevice;
    // A class other than 1 ends up as format 2, not class 2 alone.
    defaultFormat_ = colorClass == 1 ? 1 : 2;
}

uint32_t HvD3D8SurfaceMgr::FormatOfImage(uint32_t imageFormat)
{
    // Indexed by image format code: code 0 gives format 2, code 3 gives 0, and codes 5 to 8 share
    // format 5.
    static constexpr uint32_t kTable[14] = {2, 3, 4, 0, 1, 5, 5, 5, 5, 6, 7, 8, 9, 10};
    return imageFormat < 14 ? kTable[imageFormat] : HvSurface::kFormatNotSet;
}

uint32_t HvD3D8SurfaceMgr::GeneratedLevels(uint32_t width, uint32_t height)
{
    const uint32_t side = std::min(width, height);
    // Looks for a power of two equal to the shorter side, from 1 up to 2048. For 256x64 the side
    // is 64 = 1 << 6, so the result is 7; a shorter side of 100 matches nothing and gives 0. The
    // longer side is not tested.
    for (uint32_t n = 0; n < 12; ++n)
        if (side == (1u << n)) return n + 1;
    return 0;
}

// Replaces just the "not set" value; other numbers pass unchanged, which is why ReadImages checks
// the range again. A null name is for surfaces without one and drops the bracketed part of the
// message.
uint32_t HvD3D8SurfaceMgr::CheckedType(uint32_t performanceType, const char* what, const HvString* name) const
{
    if (performanceType != HvSurface::kNoPerformanceType) return performanceType;
    if (name) HvLog::Line("Peformance type not set for ", what, " [", *name, "]");
    else HvLog::Line("Peformance type not set for ", what);
    return 0;
}

// Expects performanceType and fileName to be set on the surface already, and faces to hold
// faceCount names. False means that neither the wanted images nor the fallback could be read; the
// surface still belongs to the caller, so the load functions delete it and the reload functions
// keep it.
bool HvD3D8SurfaceMgr::ReadImages(HvSurface* surface, const HvFileName* faces, uint32_t faceCount, bool resolve)
{
    auto read = [&](const HvFileName* names, bool flag) {
        if (faceCount == 6) return surface->LoadCubeImages(names, flag);
        return surface->LoadImage(names[0], flag);
    };
    if (!read(faces, resolve)) {
        // Six copies, so that the same array serves the cube read as well as the single one, which
        // takes just the first.
        const HvFileName fallback[6] = {fallbackFileName, fallbackFileName, fallbackFileName,
                                        fallbackFileName, fallbackFileName, fallbackFileName};
        if (!read(fallback, true)) return false;
    }
    const uint32_t type = surface->performanceType;
    const bool quality = !StartsWithDarkmap(surface->fileName);
    for (uint32_t face = 0; face < faceCount && face < surface->images.size(); ++face) {
        HvImage& image = surface->images[face];
        // The type indexes qualityTable, so values of 4 and above must be skipped before the
        // lookup below.
        if (image.properties.detailClass == 3 || type >= 4) continue;
        const int32_t* entry = qualityTable[type];
        // entry[0] is a detail class threshold, entry[1] the levels to drop above it and entry[2]
        // the levels to drop otherwise. With an entry of {1, 2, 0}, detail class 2 loses two
        // levels and class 1 none. The cast makes a negative threshold huge, so entry[2] is then
        // chosen.
        const int32_t reduction = image.properties.detailClass > uint32_t(entry[0]) ? entry[1] : entry[2];
        // A negative reduction must not reach the cast, where it would become an enormous level
        // count.
        if (reduction > 0) image.DropTopLevels(uint32_t(reduction), quality);
    }
    // Has to follow the level drops, since it takes size and mip count from the image as it now
    // stands.
    Describe(surface);
    return true;
}

// Reads images[0] alone, so at least one image must be present, and for a cube the first face
// speaks for the other five.
void HvD3D8SurfaceMgr::Describe(HvSurface* surface)
{
    HvImage& image = surface->images[0];
    surface->width = image.width;
    surface->height = image.height;
    surface->mipMapped = image.properties.flags[2] != 0;
    // mipCount leaves out the top level: a count of 8 means 9 levels.
    surface->levels = image.properties.mipCount + 1;
    // A TGA with neither alpha flag set is treated as having one-bit alpha. The flag is written
    // into the image too, so image and surface agree.
    if (IsTga(surface->fileName) && !image.properties.flags[0] && !image.properties.flags[1])
        image.properties.flags[0] = 1;
    surface->oneBitAlpha = image.properties.flags[0] != 0;
    surface->fullAlpha = image.properties.flags[1] != 0;
    surface->format = FormatOfImage(image.formatCode);
    const uint32_t type = surface->performanceType;
    // Overrides what the file said about mips: a 256x256 image stored without them gets 9 levels
    // here.
    if (HvSurface::mipMapSetting && type != 2 && type != 3) {
        surface->mipMapped = true;
        surface->levels = GeneratedLevels(surface->width, surface->height);
    }
    surface->ComputeSize();
}

HvSurface* HvD3D8SurfaceMgr::LoadSurface(const HvString& fileName, uint32_t performanceType, uint32_t resolve)
{
    auto* surface = new HvSurface(fileName.CStr());
    // The type and file name are set before ReadImages because it picks the quality entry by the
    // one and does the darkmap and TGA tests on the other.
    surface->performanceType = CheckedType(performanceType, "surface", &fileName);
    surface->fileName = fileName;
    const HvFileName face(fileName);
    if (!ReadImages(surface, &face, 1, resolve != 0)) {
        delete surface;
        return nullptr;
    }
    return surface;
}

// faces must point to six names. The first becomes the surface's fileName, so the darkmap and TGA
// tests follow that face, while key names the surface.
HvSurface* HvD3D8SurfaceMgr::LoadCubeMap(const HvString& key, const HvFileName* faces, uint32_t performanceType,
                                         uint32_t resolve)
{
    HvLog::Line(kCubeMessage);
    auto* surface = new HvSurface(key.CStr());
    surface->performanceType = CheckedType(performanceType, "surface", &key);
    surface->fileName = faces[0];
    surface->cube = true;
    if (!ReadImages(surface, faces, 6, resolve != 0)) {
        delete surface;
        return nullptr;
    }
    return surface;
}

HvSurface* HvD3D8SurfaceMgr::CreateScratch(uint32_t width, uint32_t height, uint32_t performanceType,
                                           uint32_t format)
{
    auto* surface = new HvSurface;
    surface->performanceType = CheckedType(performanceType, "scratch surface", nullptr);
    surface->width = width;
    surface->height = height;
    surface->levels = 1;
    // kFormatNotSet turns into the default format here, so the size is computed with a real one.
    surface->format = Resolved(format);
    surface->generated = true;
    surface->ComputeSize();
    surface->CreateStagingTexture();
    return surface;
}

HvSurface* HvD3D8SurfaceMgr::CreateDynamicCubeMap(const HvString& name, uint32_t edge, uint8_t cubeMode,
                                                  uint32_t cubeWord, const float* centre, uint32_t performanceType,
                                                  uint32_t format)
{
    HvLog::Line(kCubeMessage);
    auto* surface = new HvSurface(name.CStr());
    surface->performanceType = CheckedType(performanceType, "surface", &name);
    surface->fileName = name;
    surface->cube = true;
    surface->dynamicCube = true;
    surface->cubeMode = cubeMode;
    surface->cubeWord = cubeWord;
    // Copies three floats; with a null centre, cubeCentre keeps the value the surface was
    // constructed with.
    if (centre) std::copy(centre, centre + 3, surface->cubeCentre);
    surface->width = surface->height = edge;
    surface->format = Resolved(format);
    surface->generated = true;
    surface->levels = 1;
    // The same mip rule as in Describe, repeated because there is no image to describe. An edge of
    // 128 gives 8 levels.
    if (HvSurface::mipMapSetting && surface->performanceType != 2 && surface->performanceType != 3) {
        surface->mipMapped = true;
        surface->levels = GeneratedLevels(edge, edge);
    }
    surface->ComputeSize();
    surface->CreateStagingTexture();
    return surface;
}

HvSurface* HvD3D8SurfaceMgr::CreateRenderTarget(uint32_t width, uint32_t height, uint32_t performanceType)
{
    auto* surface = new HvSurface;
    surface->performanceType = CheckedType(performanceType, "render target surface", nullptr);
    surface->renderTarget = true;
    surface->generated = true;
    surface->width = width;
    surface->height = height;
    surface->levels = 1;
    // Takes the default format directly, so the target follows the colour class last given to
    // SetDevice.
    surface->format = defaultFormat_;
    surface->ComputeSize();
    surface->CreateStagingTexture();
    return surface;
}

// Rereads into the same object, so pointers to the surface stay valid. If reading fails, the
// function leaves before PrepareSurface, and the device has by then already been told to forget
// the surface. Without a render device the images are still reread.
void HvD3D8SurfaceMgr::ReloadSurface(HvSurface* surface)
{
    if (!surface) return;
    HvRenderDevice* device = HvRenderDevice::Get();
    if (device) device->ForgetSurface(surface);
    const HvFileName face(surface->fileName);
    if (!ReadImages(surface, &face, 1, false)) return;
    if (device) {
        // The device's current type is overwritten and not put back afterwards.
        device->currentPerformanceType = surface->performanceType;
        device->PrepareSurface(surface);
    }
}

void HvD3D8SurfaceMgr::ReloadCubeMap(HvSurface* surface)
{
    if (!surface) return;
    HvRenderDevice* device = HvRenderDevice::Get();
    if (device) device->ForgetSurface(surface);
    HvFileName faces[6];
    // Face names live in the images that are about to be reread, so they are copied out first.
    // With fewer than six images the remaining names stay empty.
    for (uint32_t i = 0; i < 6 && i < surface->images.size(); ++i) faces[i] = surface->images[i].name;
    if (!ReadImages(surface, faces, 6, false)) return;
    if (device) {
        device->currentPerformanceType = surface->performanceType;
        device->PrepareSurface(surface);
    }
}

HvPalette* HvD3D8SurfaceMgr::CreatePalette(const uint8_t* entries, uint32_t count, uint32_t kind)
{
    // Rebuilt from the palette list on each call, so a number is free again once its palette has
    // left the list. With 0, 1 and 3 taken, the new palette gets 2.
    std::vector<bool> taken(HvD3D8Palette::kMaxPalettes, false);
    for (HvPalette* p : palettes_)
        if (auto* d = dynamic_cast<HvD3D8Palette*>(p))
            if (d->number >= 0 && d->number < HvD3D8Palette::kMaxPalettes) taken[size_t(d->number)] = true;
    auto free = std::find(taken.begin(), taken.end(), false);
    if (free == taken.end()) {
        HvLog::Line("HvD3D8SurfaceMgr::CreatePalette: all ", HvD3D8Palette::kMaxPalettes, " palette numbers are in use");
        return nullptr;
    }
    auto* palette = new HvD3D8Palette;
    palette->number = int32_t(free - taken.begin());
    palette->Fill(entries, count, kind);
    // The caller starts with one reference; the list holds the plain pointer without adding
    // another.
    palette->refCount = 1;
    palettes_.push_back(palette);
    return palette;
}
