// HvSurface and HvSurfaceMgr, in the least form the render states need: a
// texture surface shared by name with a reference count and a performance
// class, and the manager that hands surfaces out by name and takes them back.
//
// AcquireSurface answers the cached surface of a name with its count raised,
// or asks the back end's CreateSurface on a miss (which may answer null, a
// file that cannot be read); ReleaseSurface lowers the count and, at zero,
// takes a surface it made out of the cache and destroys it (DestroySurface).
#pragma once

#include "foundation/HvString.h"

#include <cstdint>
#include <map>
#include <string>

class HvSurface {
public:
    HvSurface() = default;
    explicit HvSurface(const char* surfaceName) : name(surfaceName) {}
    virtual ~HvSurface() = default;

    HvString name;
    int32_t refCount = 0;
    uint32_t performanceType = 0;
};

class HvSurfaceMgr {
public:
    virtual ~HvSurfaceMgr();

    HvSurface* AcquireSurface(const HvString& fileName, uint32_t performanceType, uint32_t kind);
    void ReleaseSurface(HvSurface* surface);
    size_t CachedCount() const { return cache_.size(); }

protected:
    // Makes the surface of a name (reference count 0), or null.
    virtual HvSurface* CreateSurface(const HvString& fileName, uint32_t performanceType, uint32_t kind) = 0;
    virtual void DestroySurface(HvSurface* surface) { delete surface; }

private:
    std::map<std::string, HvSurface*> cache_;
};
