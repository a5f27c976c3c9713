// HvLightMgr: turns the engine's lights into Direct3D 8 fixed-function lights.
// The render device owns one; cameras call SetLight for every light they push
// on or pop off their light stack.
//
// The manager keeps a record per light id (itself an HvLight used as a
// parameter copy) and rewrites a Direct3D light only when the source light's
// updateCount moved. Ambient lights (type 0) take no hardware light: their
// contributions add up into one colour written to D3DRS_AMBIENT. Every other
// light takes the lowest free of the eight light indices 0 to 7 while it is
// enabled; with all eight taken, enabling fails silently and the light is not
// drawn until it is disabled and enabled again with an index free.
//
// Records come in blocks of 16 and are found through 53 hash chains by id
// (the last found record is compared first). When a light dies its record is
// disabled and goes back on the free list (LightDestroyed), so neither the
// records nor the light indices outlive the lights.
//
// Without a Direct3D device (before SetDevice) records are kept as usual and
// nothing is sent. Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "d3d8/d3d8.h"
#include "render/device/HvColor.h"
#include "scene/lights/HvLight.h"

class HvLightMgr {
public:
    static constexpr int32_t kBucketCount = 53;
    static constexpr int32_t kBlockSize = 16;
    static constexpr int32_t kHardwareLights = 8;

    HvLightMgr();
    HvLightMgr(const HvLightMgr&) = delete;
    HvLightMgr& operator=(const HvLightMgr&) = delete;
    ~HvLightMgr();

    // Records both and sets the three material colour sources to COLOR1.
    void SetDevice(IDirect3D8* d3d, IDirect3DDevice8* device);
    void SetLight(HvLight* light, bool enable);
    // Writes the enabled hardware lights in an object's frame: position
    // (p - framePosition)·frameRotation, direction worldDirection·frameRotation.
    void UpdateForView(const HvVector3& framePosition, const HvMatrix3& frameRotation);
    // Writes the enabled hardware lights from their world values.
    void RefreshAll();

    HvLight* FindOrCreate(uint32_t id);
    HvLight* Find(uint32_t id);
    // Disables the id's record and returns it to the free list.
    void Forget(uint32_t id);
    // Tells every live manager that the light with this id is gone.
    static void LightDestroyed(uint32_t id);

    // Record types of the manager's own table (see the record's lightType).
    static uint32_t RecordType(const HvLight& source, uint32_t previous);

    // Queries for diagnostics and tests.
    int32_t AmbientCount() const { return ambientCount_; }
    const HvColor& AmbientSum() const { return ambientSum_; }
    int32_t EnabledCount(int32_t list) const { return lists_[list].count; }
    int32_t FreeCount() const;
    int32_t RecordCount() const { return int32_t(blocks_.size()) * kBlockSize; }
    bool SlotUsed(int32_t slot) const { return slotUsed_[slot]; }
    const D3DLIGHT8& HardwareLight(int32_t slot) const { return hardware_[slot]; }
    const HvLight& DefaultLight() const;

private:
    struct Record;
    struct EnabledList {
        HvLight* head = nullptr;
        int32_t count = 0;
    };

    void AddBlock();
    bool Enable(HvLight* r);
    void Disable(HvLight* r);
    void WriteAmbient();
    void WriteHardware(HvLight* r, const HvVector3& position, const HvVector3& direction, bool world);
    EnabledList* ListOf(const HvLight* r);
    void CopyFrom(HvLight* r, HvLight* light);

    IDirect3D8* d3d_ = nullptr;
    IDirect3DDevice8* device_ = nullptr;
    std::unique_ptr<Record> defaultLight_;
    int32_t ambientCount_ = 0;
    HvColor ambientSum_{0, 0, 0, 0};
    EnabledList lists_[3];
    HvLight* freeList_ = nullptr;
    HvLight* lastFound_ = nullptr;
    HvLight* buckets_[kBucketCount] = {};
    std::vector<std::unique_ptr<Record[]>> blocks_;
    D3DLIGHT8 hardware_[kHardwareLights] = {};
    bool slotUsed_[kHardwareLights] = {};
};
