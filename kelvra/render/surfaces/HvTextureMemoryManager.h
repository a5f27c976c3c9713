// HvTextureMemoryManager: decides when a surface gets its video texture. It
// keeps the free texture memory, lets a surface take over the texture of a
// resident surface of the same shape, and otherwise evicts least recently
// used surfaces until the new one fits. Resident surfaces sit in one of 276
// category lists, linked through the surfaces, oldest to newest; the manager
// owns no surface.
//
// HvD3D8TextureMemory supplies the device steps: the budget from
// GetAvailableTextureMem, the staging texture filled from the images, the
// video texture and the upload.
#pragma once

#include "render/surfaces/HvSurface.h"

#include "d3d8/d3d8.h"

#include <cstdint>

class HvTextureMemoryManager {
public:
    HvTextureMemoryManager() = default;
    virtual ~HvTextureMemoryManager();
    HvTextureMemoryManager(const HvTextureMemoryManager&) = delete;
    HvTextureMemoryManager& operator=(const HvTextureMemoryManager&) = delete;

    // Takes the Direct3D pointers and reads the budget again.
    virtual void Init(IDirect3D8*, IDirect3DDevice8*) {}
    virtual void GetMemory(uint32_t& total, uint32_t& free) const = 0;
    // True when the surface is resident and the newest of its category.
    virtual bool MakeResident(HvSurface* surface);
    bool Release(HvSurface* surface);
    void ReleaseAll();
    void EvictAll();
    void OnAllocated(uint32_t size, uint32_t performanceType);
    void OnFreed(uint32_t size, uint32_t performanceType);

    void Append(HvSurface* surface);
    void Remove(HvSurface* surface);
    HvSurface* Oldest(int32_t category) const;
    HvSurface* Newest(int32_t category) const;
    uint32_t FreeMemory() const { return freeMemory_; }

protected:
    virtual bool LoadImage(HvSurface* surface) = 0;
    virtual bool CreateTexture(HvSurface* surface) = 0;
    virtual bool Upload(HvSurface* surface) = 0;
    virtual void DiscardImage(HvSurface* surface) = 0;
    virtual bool Evict(HvSurface* surface) = 0;
    virtual HvSurface* FindReusable(HvSurface* surface) = 0;

    // Evicts oldest surfaces from the surface's category up, then from 0,
    // until width x height x 2 bytes are free; false when nothing is left.
    bool MakeRoom(const HvSurface* surface);

    uint32_t totalMemory_ = 0;
    uint32_t freeMemory_ = 0;

private:
    struct List {
        HvSurface* newest = nullptr;
        HvSurface* oldest = nullptr;
    };
    List lists_[HvSurface::kCategoryCount];
};

class HvD3D8TextureMemory : public HvTextureMemoryManager {
public:
    void Init(IDirect3D8* d3d, IDirect3DDevice8* device) override;
    void GetMemory(uint32_t& total, uint32_t& free) const override;
    // Re-creates the video copy of a surface whose staging copy is gone.
    bool RestoreTexture(HvSurface* surface);
    bool EvictTexture(HvSurface* surface) { return Evict(surface); }

protected:
    bool LoadImage(HvSurface* surface) override;
    bool CreateTexture(HvSurface* surface) override;
    bool Upload(HvSurface* surface) override;
    void DiscardImage(HvSurface* surface) override;
    bool Evict(HvSurface* surface) override;
    HvSurface* FindReusable(HvSurface* surface) override;

private:
    IDirect3D8* d3d_ = nullptr;
    IDirect3DDevice8* device_ = nullptr;
};
