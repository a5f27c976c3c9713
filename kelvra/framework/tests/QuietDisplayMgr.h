// A display for the tests below the display layer: publishes itself while it
// lives and answers every query as a 640 x 480 display without models, maps
// or rooms; tests override what they watch (the faces, say).
#pragma once

#include "framework/IOrlDisplayMgr.h"

class QuietDisplayMgr : public IOrlDisplayMgr {
public:
    QuietDisplayMgr() { Publish(this); }
    ~QuietDisplayMgr() { Publish(nullptr); }
    QuietDisplayMgr(const QuietDisplayMgr&) = delete;
    QuietDisplayMgr& operator=(const QuietDisplayMgr&) = delete;

    HvGeometryNode* LoadItemModel(const HvFileName&, bool, int32_t) override { return nullptr; }
    void ReleaseItemModel(HvGeometryNode*) override {}
    void RegisterMapCallback(MapDrawFn, void*) override {}
    void UnregisterMapCallback(void*) override {}
    void SetMapView(uint32_t, const float[4]) override {}
    void SetMapSize(uint32_t, int32_t, int32_t) override {}
    int32_t GetDisplayWidth() const override { return 640; }
    int32_t GetDisplayHeight() const override { return 480; }
    void MoveCursorToClient(int32_t, int32_t) override {}
    HvRoomRenderRecord* FindRoomRenderRecord(uint32_t) override { return nullptr; }
    int32_t GetSectionCount(const HvRoomRenderRecord*) const override { return 0; }
    int32_t GetSubsectionCount(const HvRoomRenderRecord*, int32_t) const override { return 0; }
    void SetSubsectionVariation(HvRoomRenderRecord*, int32_t, int32_t, int32_t) override {}
};
