// HvTextureCombiner: the device-independent half of turning the textures in
// effect into texture stages.
//
// The device's render-state setters hand it five texture inputs (first,
// second, base, the extra layers and environment), the tint and the material.
// Per batch (SetupBatch) it builds one HvTextureLayer per texture present, in
// that order, plans passes of at most two stages by a pairing table over the
// layers' operations, binds the textures of the first pass (making them
// resident through the texture memory manager it owns) and hands the
// subclass per-stage texture-coordinate, addressing and filter values only
// when they differ from the last ones sent; a cached coordinate index of -1
// (environment reflection) is sent every batch.
//
// A layer's operation is its blend mode (0 to 7), plus 8 when it has a
// texture transform; 16 means none. With neither a base nor an environment
// texture (nor texture layers) the default surface is drawn as the base
// layer. The device draws a batch once per pass (HvRenderDevice::DrawPasses).
#pragma once

#include "render/device/HvColor.h"

#include "d3d8/d3d8.h"

#include <cstdint>
#include <memory>
#include <vector>

class HvSurface;
class HvTextureMemoryManager;
class HvPrimitiveSubmitter;
class HvLightMgr;
struct HvMaterial;

struct HvTextureLayer {
    HvSurface* surface = nullptr;
    uint32_t operation = 16;
    uint32_t addressing = 4;
    uint32_t filter = 6;
    int32_t stage = 0;
    int32_t transform = -1;
    bool ownPass = false;
    bool tintAllowed = false;
    int32_t texCoordIndex = 0;
};

// Grows in steps of 8; lowering the count keeps the records past it, so a
// record reused with a blend mode above 7 keeps the operation it held.
class HvTextureLayerArray {
public:
    HvTextureLayerArray() { records_.reserve(8); }
    HvTextureLayer& AddLayer(HvSurface* surface, uint32_t blendMode, uint32_t addressing, uint32_t filter,
                             int32_t transform, bool ownPass, bool tintAllowed, int32_t texCoordIndex);
    void Clear() { count_ = 0; }
    uint32_t Count() const { return count_; }
    uint32_t Capacity() const { return uint32_t(records_.capacity()); }
    HvTextureLayer& operator[](uint32_t i) { return records_[i]; }
    const HvTextureLayer& operator[](uint32_t i) const { return records_[i]; }

private:
    std::vector<HvTextureLayer> records_;
    uint32_t count_ = 0;
};

class HvTextureCombiner {
public:
    static constexpr uint32_t kNoMode = 16;
    // Indices of the group counts.
    enum Group : uint32_t { kFirstGroup = 0, kSecondGroup = 1, kEnvironmentGroup = 2, kBaseGroup = 3 };

    HvTextureCombiner();
    virtual ~HvTextureCombiner();
    HvTextureCombiner(const HvTextureCombiner&) = delete;
    HvTextureCombiner& operator=(const HvTextureCombiner&) = delete;

    virtual void SetPassBlending() = 0;
    virtual void ResetStages() {}
    virtual void SetDevice(IDirect3D8* d3d, IDirect3DDevice8* device);
    virtual void SetMipmapBias(float bias) = 0;
    virtual void SetStageTexture(uint32_t stage, HvSurface* surface) = 0;
    virtual void CommitStages(uint32_t stageCount) = 0;
    virtual void SetStageTexCoord(uint32_t stage, int32_t texCoordIndex) = 0;
    virtual void SetStageFilter(uint32_t stage, uint32_t filter) = 0;
    virtual void SetStageAddressing(uint32_t stage, uint32_t addressing) = 0;

    // The texture inputs, as the device's state setters record them.
    void SetFirstTexture(HvSurface* surface, uint32_t addressing, uint32_t filter, int32_t transform);
    void SetSecondTexture(HvSurface* surface, uint32_t addressing, uint32_t filter, int32_t transform);
    void SetBaseTexture(HvSurface* surface, uint32_t addressing, uint32_t filter);
    void SetEnvironmentTexture(HvSurface* surface, uint32_t addressing, uint32_t filter);
    // Null or zero layers: no extra layers.
    void SetTextureLayers(uint32_t count, HvSurface* const* surfaces, const uint32_t* modes,
                          const uint32_t* addressing, const uint32_t* filters, const uint32_t* transforms);
    void SetTint(uint32_t mode, const HvColor& color, float scale);
    void SetMaterial(const HvMaterial* newMaterial) { material = newMaterial; }

    // One batch: empties the layers, adds those present, plans the passes,
    // binds the first pass and commits its stages.
    void SetupBatch(uint32_t lightingMode);
    // After a pass is drawn: binds the batch's next pass, commits its stages
    // and sets the frame-buffer blending that lays it over the passes drawn;
    // false when the batch has no further pass.
    bool NextPass();
    void BuildLayers();
    void PlanPasses(uint32_t lightingMode);
    void BindPassTextures();
    void UpdateStageCount();
    void ApplyStageTexCoords();
    void ApplyStageAddressing();
    void ApplyStageFilters();

    bool PrepareSurface(HvSurface* surface);
    bool ReleaseSurface(HvSurface* surface);
    bool ReleaseAllSurfaces();
    bool EvictAllSurfaces();
    void Reset();

    void SetSubmitter(HvPrimitiveSubmitter* newSubmitter) { submitter = newSubmitter; }
    void SetLightMgr(HvLightMgr* newLightMgr) { lightMgr = newLightMgr; }
    HvTextureMemoryManager* TextureMemory() const { return textureMemory_.get(); }
    const HvTextureLayerArray& Layers() const { return layers_; }

    struct Input {
        bool present = false;
        HvSurface* surface = nullptr;
        uint32_t blendMode = 0;
        uint32_t addressing = 0;
        uint32_t filter = 0;
        int32_t transform = -1;
    };

    uint32_t addressingCache[4];
    uint32_t filterCache[4];
    int32_t texCoordCache[4];
    uint32_t tintMode = 0;
    HvColor tintColor{0, 0, 0, 0};
    float tintScale = 1.0f;
    const HvMaterial* material = nullptr;
    Input base, first, second, environment;
    HvSurface* defaultSurface = nullptr;
    struct ExtraLayers {
        bool present = false;
        uint32_t count = 0;
        HvSurface* const* surfaces = nullptr;
        const uint32_t* modes = nullptr;
        const uint32_t* addressing = nullptr;
        const uint32_t* filters = nullptr;
        const uint32_t* transforms = nullptr;
    } extra;
    uint32_t groupCounts[6] = {};
    bool tintActive = false;
    float mipmapBias = -1.0f;
    uint32_t blendStages = 0;
    uint32_t simultaneousTextures = 0;
    uint32_t stageCount = 0;
    HvPrimitiveSubmitter* submitter = nullptr;
    HvLightMgr* lightMgr = nullptr;
    uint32_t passStart = 0;
    uint32_t bound = 0;

protected:
    // D3DRS_LIGHTING on or off, on the subclass's device.
    virtual void SetLighting(bool on) = 0;
    void CountPass();
    static bool MayJoin(uint32_t previous, uint32_t next);
    // Sends a stage's value of the bound layers when it differs from the cache.
    template <typename Field, typename Send> void ApplyChanged(uint32_t (&cache)[4], Field field, Send send);

    HvTextureLayerArray layers_;
    // The base texture is the default surface standing in, not a state's.
    bool baseStandsIn_ = false;
    std::unique_ptr<HvTextureMemoryManager> textureMemory_;
};
