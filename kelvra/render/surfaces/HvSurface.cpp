/*
 * Hands out shared, reference-counted textures and destroys each when its last holder releases it.
 * An acquire call turns a name into a key, searches that key's bucket and either adds a reference
 * or asks a virtual loader for a new surface and stores it. The cache itself holds no reference,
 * so entries are removed when the count reaches zero. Before ReleaseSurface or ReleaseAllSurfaces
 * deletes a surface, the device is told to forget it. Palettes are counted in the same way but
 * kept in a plain list.
 */
#include "render/surfaces/HvSurface.h"

#include "render/backends/HvD3D8Palette.h"
#include "render/device/HvRenderDevice.h"

#include "foundation/HvLog.h"

#include <algorithm>
#include <cstdio>

// Numbers start at 1 because 0 marks a surface whose number ResetSerialIds took away.
uint32_t HvSurface::nextSerialId = 1;
bool HvSurface::mipMapSetting = false;

// Starts with one image, so images[0] exists from the outset.
HvSurface::HvSurface() : serialId(nextSerialId++), images(1) {}

HvSurface::HvSurface(const char* surfaceName) : HvSurface()
{
    name = surfaceName;
}

HvSurface::~HvSurface()
{
    // Its Direct3D textures go with it: a default-pool texture left alive
    // would make every later device reset fail.
    if (videoTexture) videoTexture->Release();
    if (stagingTexture) stagingTexture->Release();
    // The default-pool list holds bare pointers, so an entry left there would dangle once this
    // object is gone.
    RemoveFromDefaultPool();
}

HvSurfaceMgr::HvSurfaceMgr() = default;

HvSurfaceMgr::~HvSurfaceMgr()
{
    // Cached surfaces go whatever their reference counts, so no pointer from an acquire call may
    // be used after this.
    ForEachCached([](HvSurface* s) { delete s; });
    // Palettes nobody released are still the manager's to free.
    for (HvPalette* palette : palettes_) delete palette;
}

HvString HvSurfaceMgr::KeyOf(const HvString& fileName)
{
    HvFileName file(fileName);
    HvString key = file.GetBaseName();
    key.ToLower();
    return key;
}

// Adds up to 12 characters from the end of the key: "abc" gives 97 + 98 + 99 = 294, and 294 % 223
// is bucket 71. Order does not count, so "ab" and "ba" collide and Lookup has to compare whole
// keys.
uint32_t HvSurfaceMgr::BucketOf(const HvString& key)
{
    const char* text = key.CStr();
    const uint32_t length = key.Length();
    int32_t sum = 0;
    for (uint32_t i = 0; i < std::min<uint32_t>(length, 12); ++i) sum += int8_t(text[length - 1 - i]);
    // Characters above 127 make the sum negative: the unsigned remainder keeps
    // the bucket in range.
    return uint32_t(sum) % kBucketCount;
}

// Adds no reference; callers that hand the surface out as owned go through Hit.
HvSurface* HvSurfaceMgr::Lookup(const HvString& key) const
{
    for (const Entry& e : buckets_[BucketOf(key)])
        if (e.key == key) return e.surface;
    return nullptr;
}

HvSurface* HvSurfaceMgr::Hit(HvSurface* surface)
{
    // The number was cleared by ResetSerialIds, so the surface draws a new one on its first use
    // after that.
    if (surface->serialId == 0) surface->serialId = HvSurface::nextSerialId++;
    ++surface->refCount;
    return surface;
}

void HvSurfaceMgr::Insert(const HvString& key, HvSurface* surface)
{
    buckets_[BucketOf(key)].push_back({key, surface});
    // This one reference belongs to the caller of the acquire method, not to the cache.
    surface->refCount = 1;
}

// On a hit the performance type and resolve arguments are ignored and the surface keeps what it
// was loaded with. A failed load is not cached, so the next request tries again.
HvSurface* HvSurfaceMgr::AcquireSurface(const HvString& fileName, uint32_t performanceType, uint32_t resolve)
{
    HvString lower = fileName;
    lower.ToLower();
    const HvString key = KeyOf(lower);
    if (HvSurface* cached = Lookup(key)) return Hit(cached);
    HvSurface* surface = LoadSurface(lower, performanceType, resolve);
    if (surface) Insert(key, surface);
    return surface;
}

HvSurface* HvSurfaceMgr::AcquireCubeMap(const HvFileName* faces, uint32_t performanceType, uint32_t resolve)
{
    // The suffix keeps a cube map apart from a flat texture of the same file: base name "sky"
    // gives "skycubemap". Only the first face counts, so two sets that share it share one surface.
    HvString key = KeyOf(faces[0]) + "cubemap";
    if (HvSurface* cached = Lookup(key)) return Hit(cached);
    HvSurface* surface = LoadCubeMap(key, faces, performanceType, resolve);
    if (surface) Insert(key, surface);
    return surface;
}

HvSurface* HvSurfaceMgr::AcquireDynamicCubeMap(const HvString& surfaceName, uint32_t edge, uint8_t cubeMode,
                                               uint32_t cubeWord, const float* centre, uint32_t performanceType,
                                               uint32_t format)
{
    HvString lower = surfaceName;
    lower.ToLower();
    const HvString key = KeyOf(lower);
    // An existing surface of this name is returned as it is, even when the edge, centre or format
    // asked for differs.
    if (HvSurface* cached = Lookup(key)) return Hit(cached);
    HvSurface* surface = CreateDynamicCubeMap(lower, edge, cubeMode, cubeWord, centre, performanceType, format);
    if (surface) Insert(key, surface);
    return surface;
}

// The surface never enters the cache: no lookup finds it, and ReleaseAllSurfaces and the
// destructor do not free it. Its holder must release it.
HvSurface* HvSurfaceMgr::CreateScratchSurface(uint32_t width, uint32_t height, uint32_t performanceType,
                                              uint32_t format)
{
    HvSurface* surface = CreateScratch(width, height, performanceType, format);
    if (!surface) return nullptr;
    // Large enough for the 7 letters, at most 10 digits and the terminator.
    char text[32];
    std::snprintf(text, sizeof text, "Scratch%u", surface->serialId);
    surface->name = text;
    surface->refCount = 1;
    return surface;
}

void HvSurfaceMgr::Forget(HvSurface* surface)
{
    if (HvRenderDevice* device = HvRenderDevice::Get()) device->ForgetSurface(surface);
}

void HvSurfaceMgr::ReleaseSurface(HvSurface* surface)
{
    if (!surface) return;
    if (surface->refCount <= 0) {
        // Its last holder has gone already: destroying it again would free
        // it twice.
        HvLog::Line("HvSurfaceMgr::ReleaseSurface: [", surface->name, "] released more often than acquired\n");
        return;
    }
    if (--surface->refCount > 0) return;
    // Has to come before the delete, while the pointer is still valid for the device to work with.
    Forget(surface);
    // Looked for in every bucket: a cube map or a dynamic cube map is cached
    // under a key other than its file's, and its entry must not outlive it.
    for (auto& b : buckets_)
        std::erase_if(b, [surface](const Entry& e) { return e.surface == surface; });
    delete surface;
}

// Unlike Insert it leaves the reference count alone. Duplicates are not checked: an earlier entry
// with the same key is still the one Lookup finds.
void HvSurfaceMgr::AddSurface(HvSurface* surface)
{
    if (!surface) return;
    const HvString key = KeyOf(surface->fileName);
    buckets_[BucketOf(key)].push_back({key, surface});
}

// The result carries no reference, so the caller must not release it on the strength of this call.
HvSurface* HvSurfaceMgr::FindSurface(const HvString& fileName) const
{
    HvString lower = fileName;
    lower.ToLower();
    return Lookup(KeyOf(lower));
}

// Ignores reference counts: pointers still held by callers are invalid afterwards and must not be
// released.
bool HvSurfaceMgr::ReleaseAllSurfaces()
{
    for (auto& bucket : buckets_) {
        for (Entry& e : bucket)
            if (e.surface) {
                Forget(e.surface);
                delete e.surface;
            }
        bucket.clear();
    }
    return true;
}

// Cached surfaces and new ones then draw from the same restarted counter: if a cached surface is
// acquired first it gets 1, and the next one created gets 2.
void HvSurfaceMgr::ResetSerialIds()
{
    ForEachCached([](HvSurface* s) { s->serialId = 0; });
    HvSurface::nextSerialId = 1;
}

uint32_t HvSurfaceMgr::DumpSurfaces(const char*) const
{
    uint32_t total = 0;
    ForEachCached([&total](HvSurface* s) { total += s->size; });
    return total;
}

void HvSurfaceMgr::PrepareSurfaces(uint32_t performanceType)
{
    HvRenderDevice* device = HvRenderDevice::Get();
    if (!device) return;
    ForEachCached([&](HvSurface* s) {
        // kNoPerformanceType selects all cached surfaces; the return skips just this one.
        if (performanceType != HvSurface::kNoPerformanceType && s->performanceType != performanceType) return;
        // Set for each surface before the device prepares it, and left at the last one's type
        // afterwards.
        device->currentPerformanceType = s->performanceType;
        device->PrepareSurface(s);
    });
}

void HvSurfaceMgr::ReloadSurfaces(uint32_t performanceType)
{
    ForEachCached([&](HvSurface* s) {
        // There is no wildcard here: kNoPerformanceType matches only surfaces that hold that
        // value.
        if (s->generated || s->performanceType != performanceType) return;
        // The cube test comes first, so a cube map is reloaded even when it is marked as a render
        // target, while a flat render target is left alone.
        if (s->cube) ReloadCubeMap(s);
        else if (!s->renderTarget) ReloadSurface(s);
    });
}

void HvSurfaceMgr::ReloadCompressibleSurfaces(bool compressionOn)
{
    ForEachCached([&](HvSurface* s) {
        if (s->images.empty()) return;
        // Switching on picks surfaces by a flag of their first image, switching off those now
        // compressed, so the others are not loaded again for nothing.
        const bool reload = compressionOn ? s->images[0].properties.flags[6] != 0 : s->compressed;
        if (!reload) return;
        if (s->cube) ReloadCubeMap(s);
        else if (!s->renderTarget) ReloadSurface(s);
    });
}

size_t HvSurfaceMgr::CachedCount() const
{
    size_t n = 0;
    for (const auto& bucket : buckets_) n += bucket.size();
    return n;
}

HvPalette* HvSurfaceMgr::CreatePalette(const uint8_t* entries, uint32_t count, uint32_t kind)
{
    auto* palette = new HvD3D8Palette;
    palette->Fill(entries, count, kind);
    // The caller owns this reference; the list entry only lets the destructor free palettes that
    // were never released.
    palette->refCount = 1;
    palettes_.push_back(palette);
    return palette;
}

void HvSurfaceMgr::ReleasePalette(HvPalette* palette)
{
    if (!palette || --palette->refCount >= 1) return;
    auto it = std::find(palettes_.begin(), palettes_.end(), palette);
    // Taken off the list before the delete, or the destructor would delete the palette a second
    // time.
    if (it != palettes_.end()) palettes_.erase(it);
    delete palette;
}
