/*
 * Shares surfaces through a map keyed by the lower-cased file name, so spellings that differ only
 * in letter case reach one counted object.
 */
#include "render/HvSurface.h"

HvSurfaceMgr::~HvSurfaceMgr()
{
    for (auto& [name, surface] : cache_) DestroySurface(surface);
}

HvSurface* HvSurfaceMgr::AcquireSurface(const HvString& fileName, uint32_t performanceType, uint32_t kind)
{
    HvString key = fileName;
    key.ToLower();
    auto it = cache_.find(key.CStr());
    HvSurface* surface = it != cache_.end() ? it->second : nullptr;
    if (!surface) {
        surface = CreateSurface(fileName, performanceType, kind);
        if (!surface) return nullptr;
        // A failed creation is not cached, so the next request for that name tries again.
        cache_[key.CStr()] = surface;
    }
    ++surface->refCount;
    return surface;
}

void HvSurfaceMgr::ReleaseSurface(HvSurface* surface)
{
    if (!surface || --surface->refCount > 0) return;
    // Only the surfaces this manager made are its to destroy.
    for (auto it = cache_.begin(); it != cache_.end(); ++it)
        if (it->second == surface) {
            // The entry goes before the surface is destroyed, so the map never holds a dead
            // pointer.
            cache_.erase(it);
            DestroySurface(surface);
            return;
        }
}
