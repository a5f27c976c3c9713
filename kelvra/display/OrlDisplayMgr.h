// OrlDisplayMgr: the game's display manager (manager id 33, "Display").
//
// Created by the game manager with the game managers (GetInstance(gameArg)),
// initialised by the UI manager and updated as its child. The heads-up display
// is not built yet: AddMessageLine keeps the lines handed to it, newest last,
// at most kMaxLines of them.
#pragma once

#include <cstdint>

#include "foundation/HvArray.h"
#include "foundation/HvWString.h"
#include "render/device/HvColor.h"
#include "display/HvDisplayMgr.h"
#include "framework/IOrlDisplayMgr.h"

class HvFileName;
class HvGeometryNode;

class OrlDisplayMgr : public HvDisplayMgr, public IOrlDisplayMgr {
public:
    static constexpr uint16_t kTypeId = 33;
    static constexpr int32_t kMaxLines = 20;

    struct Line {
        HvWString text;
        HvColor color;
    };

    static OrlDisplayMgr* GetInstance(int32_t gameArg = 0);
    static OrlDisplayMgr* Existing() { return s_instance; }

    ~OrlDisplayMgr() override;

    uint16_t GetTypeId() const override { return kTypeId; }
    const char* GetName() const override { return "Display"; }

    void AddMessageLine(const HvWString& text, const HvColor& color);
    int32_t GetMessageLineCount() const { return lineCount_; }
    // Line i from the oldest kept; null past the end.
    const Line* GetMessageLine(int32_t i) const { return i >= 0 && i < lineCount_ ? &lines_[i] : nullptr; }

    // ---- models of inventory items ----
    // The renderer has no model cache yet, so no item model can be loaded: every
    // call logs "InventoryItem: Could not load model " with the name and answers
    // null, and the item goes on without a model. The flags (firearm look, the
    // value stored in the model) take effect once models load.
    HvGeometryNode* LoadItemModel(const HvFileName& modelFileName, bool firearm, int32_t value) override;
    // Gives a model back to the model cache; null is ignored. Until models load
    // no caller holds one.
    void ReleaseItemModel(HvGeometryNode* model) override;

private:
    explicit OrlDisplayMgr(int32_t gameArg);

    static inline OrlDisplayMgr* s_instance = nullptr;
    int32_t gameArg_ = 0;
    Line lines_[kMaxLines];
    int32_t lineCount_ = 0;
};
