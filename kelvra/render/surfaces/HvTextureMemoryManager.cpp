/*
 * Decides which surfaces hold a texture in video memory, keeping them in one list per texture
 * category from least to most recently used. MakeResident drives the work: it loads the image if
 * needed, then creates a video texture, takes one over from a matching surface or evicts others
 * until creation succeeds, and finally uploads and moves the surface to the newest end.
 * HvD3D8TextureMemory carries out those steps with Direct3D 8. The links live in the surfaces, so
 * each can be in one list at a time and its category must not change while it is listed. Free
 * memory is a running count, lowered on creation and raised on eviction by the surface's size.
 */
#include "render/surfaces/HvTextureMemoryManager.h"

#include "render/device/HvRenderDevice.h"

namespace {

// Guards every index into lists_; surfaces without a category carry -1.
bool ValidCategory(int32_t c)
{
    return c >= 0 && c < HvSurface::kCategoryCount;
}

} // namespace

// Only detaches the surfaces, whose textures are left alone. The next pointer is read before the
// links are cleared.
HvTextureMemoryManager::~HvTextureMemoryManager()
{
    for (List& list : lists_) {
        for (HvSurface* s = list.oldest; s;) {
            HvSurface* next = s->newer;
            s->older = s->newer = nullptr;
            s->listed = false;
            s = next;
        }
        list = {};
    }
}

// Overwrites the links, so a surface that is still listed must go through Remove first.
void HvTextureMemoryManager::Append(HvSurface* surface)
{
    if (!ValidCategory(surface->category)) return;
    List& list = lists_[surface->category];
    surface->older = list.newest;
    surface->newer = nullptr;
    if (list.newest) list.newest->newer = surface;
    else list.oldest = surface;
    list.newest = surface;
    surface->listed = true;
}

// Does nothing for an unlisted surface, so callers need not check. The category picks the list
// whose ends are mended, which is why it must still be the one used by Append.
void HvTextureMemoryManager::Remove(HvSurface* surface)
{
    if (!surface->listed || !ValidCategory(surface->category)) return;
    List& list = lists_[surface->category];
    if (surface->older) surface->older->newer = surface->newer;
    else list.oldest = surface->newer;
    if (surface->newer) surface->newer->older = surface->older;
    else list.newest = surface->older;
    surface->older = surface->newer = nullptr;
    surface->listed = false;
}

HvSurface* HvTextureMemoryManager::Oldest(int32_t category) const
{
    return ValidCategory(category) ? lists_[category].oldest : nullptr;
}

HvSurface* HvTextureMemoryManager::Newest(int32_t category) const
{
    return ValidCategory(category) ? lists_[category].newest : nullptr;
}

// The size must already be known to fit, which CreateTexture checks before it creates anything.
void HvTextureMemoryManager::OnAllocated(uint32_t size, uint32_t performanceType)
{
    freeMemory_ -= size;
    if (HvRenderDevice* device = HvRenderDevice::Get()) device->AddTextureMemory(performanceType, size);
}

void HvTextureMemoryManager::OnFreed(uint32_t size, uint32_t performanceType)
{
    freeMemory_ += size;
    if (HvRenderDevice* device = HvRenderDevice::Get()) device->SubtractTextureMemory(performanceType, size);
}

// Evicts from the surface's own category upwards, then from 0, oldest first in each list. Every
// true result has cost at least one listed surface, so the retry loop in MakeResident comes to an
// end.
bool HvTextureMemoryManager::MakeRoom(const HvSurface* surface)
{
    // An estimate of two bytes per texel, 131072 for 256x256, widened before multiplying to avoid
    // overflow. A 32-bit or mip-mapped surface may need more, so the caller retries creation after
    // each success.
    const uint64_t needed = uint64_t(surface->width) * surface->height * 2;
    auto sweep = [&](int32_t from) {
        for (int32_t c = from; c < HvSurface::kCategoryCount; ++c)
            while (HvSurface* oldest = lists_[c].oldest) {
                Evict(oldest);
                if (oldest->listed) Remove(oldest); // an eviction must not leave it listed forever
                if (freeMemory_ >= needed) return true;
            }
        return false;
    };
    if (surface->category >= 0 && surface->category < HvSurface::kCategoryCount && sweep(surface->category))
        return true;
    return sweep(0);
}

bool HvTextureMemoryManager::MakeResident(HvSurface* surface)
{
    if (!surface) return false;
    if (!surface->videoTexture) {
        // Comes before any creation because it may change the width and height.
        surface->category = surface->GetTextureCategory();
        // An evicted surface keeps its staging copy: only a surface without
        // one needs its image read again.
        if (!surface->stagingTexture && (surface->images.empty() || surface->images[0].pixels.empty()))
            if (!LoadImage(surface)) return false;
        if (!CreateTexture(surface)) {
            if (HvSurface* reusable = FindReusable(surface)) {
                // Same category, format and cube flag: the texture changes
                // hands and the free memory stays as it is.
                Remove(reusable);
                surface->videoTexture = reusable->videoTexture;
                reusable->videoTexture = nullptr;
                reusable->resident = false;
            } else {
                bool created = false;
                while (!created && MakeRoom(surface)) created = CreateTexture(surface);
                if (!created) return false;
            }
        }
        if (!Upload(surface)) return false;
        surface->needsUpload = false;
    } else if (surface->needsUpload) {
        Upload(surface);
        surface->needsUpload = false;
    }
    surface->resident = true;
    // Taking it out and appending it again makes it the newest; for an unlisted surface the first
    // call does nothing.
    Remove(surface);
    Append(surface);
    return true;
}

// Drops the system copy as well as the video texture, so the next use has to load the image again.
bool HvTextureMemoryManager::Release(HvSurface* surface)
{
    DiscardImage(surface);
    Evict(surface);
    return true;
}

void HvTextureMemoryManager::ReleaseAll()
{
    // Reads the newest entry afresh each turn, as releasing it changes the list.
    for (List& list : lists_)
        while (HvSurface* s = list.newest) {
            Release(s);
            if (s->listed) Remove(s);
        }
}

// Keeps the staging copies, so the surfaces can return by upload alone.
void HvTextureMemoryManager::EvictAll()
{
    for (List& list : lists_)
        while (HvSurface* s = list.newest) {
            Evict(s);
            if (s->listed) Remove(s);
        }
}

void HvD3D8TextureMemory::Init(IDirect3D8* d3d, IDirect3DDevice8* device)
{
    d3d_ = d3d;
    device_ = device;
    // The driver's figure is itself an approximation; from here on the count is kept by
    // OnAllocated and OnFreed. Without a device it is 0 and no texture of any size fits.
    totalMemory_ = freeMemory_ = device ? device->GetAvailableTextureMem() : 0;
}

void HvD3D8TextureMemory::GetMemory(uint32_t& total, uint32_t& free) const
{
    total = totalMemory_;
    free = freeMemory_;
}

bool HvD3D8TextureMemory::LoadImage(HvSurface* surface)
{
    return surface->LoadImage(surface->fileName, true);
}

// Builds the staging copy first if there is none. That copy stays when video memory is short, so a
// retry after MakeRoom goes straight to the size check.
bool HvD3D8TextureMemory::CreateTexture(HvSurface* surface)
{
    if (!surface || surface->videoTexture) return false;
    if (!surface->stagingTexture) {
        if (surface->images.empty() || surface->images[0].pixels.empty()) return false;
        surface->ComputeSize();
        if (!surface->CreateStagingTexture()) return false;
        surface->FillTexture();
    }
    // Runs for an existing staging copy too, so the check and the memory count use the present
    // dimensions.
    surface->ComputeSize();
    if (surface->size > freeMemory_) return false;
    if (!surface->CreateVideoTexture()) return false;
    OnAllocated(surface->size, surface->performanceType);
    return true;
}

bool HvD3D8TextureMemory::Upload(HvSurface* surface)
{
    if (!surface->stagingTexture || !surface->videoTexture) return false;
    surface->UploadToVideo();
    return true;
}

void HvD3D8TextureMemory::DiscardImage(HvSurface* surface)
{
    surface->ReleaseStagingTexture();
}

bool HvD3D8TextureMemory::RestoreTexture(HvSurface* surface)
{
    if (!surface || !surface->videoTexture || surface->stagingTexture || surface->size > freeMemory_) return false;
    surface->ReleaseVideoTexture();
    if (!surface->CreateVideoTexture()) return false;
    OnAllocated(surface->size, surface->performanceType);
    return true;
}

// Acts only on listed surfaces and reports success for the rest. The size given back must equal
// the one counted at creation, so it must not be recomputed in between for other dimensions. The
// upload flag marks the video contents as gone.
bool HvD3D8TextureMemory::Evict(HvSurface* surface)
{
    if (!surface || !surface->listed) return true;
    Remove(surface);
    if (surface->videoTexture) {
        surface->ReleaseVideoTexture();
        OnFreed(surface->size, surface->performanceType);
    }
    surface->resident = false;
    surface->needsUpload = true;
    return true;
}

// Searches from the oldest end, so the texture taken is the one unused for longest. The shared
// category already guarantees equal sides and the same mip setting.
HvSurface* HvD3D8TextureMemory::FindReusable(HvSurface* surface)
{
    for (HvSurface* s = Oldest(surface->category); s; s = s->newer)
        if (s != surface && s->format == surface->format && s->cube == surface->cube && s->videoTexture) return s;
    return nullptr;
}
