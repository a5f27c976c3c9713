// IOrlDisplayMgr: what the layers below the display ask of it. The data
// layer's inventory items load and give back their models through it. The
// display manager implements it and publishes itself here while it lives.
#pragma once

#include <cstdint>

class HvFileName;
class HvGeometryNode;

class IOrlDisplayMgr {
public:
    // The model of an inventory item, or null when it cannot be loaded.
    virtual HvGeometryNode* LoadItemModel(const HvFileName& modelFileName, bool firearm, int32_t value) = 0;
    virtual void ReleaseItemModel(HvGeometryNode* model) = 0;

    // The published display manager, or null.
    static IOrlDisplayMgr* Existing() { return s_instance; }
    static void Publish(IOrlDisplayMgr* manager) { s_instance = manager; }

protected:
    ~IOrlDisplayMgr() = default;

private:
    static inline IOrlDisplayMgr* s_instance = nullptr;
};
