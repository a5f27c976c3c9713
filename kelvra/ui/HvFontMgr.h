// HvFontMgr: the engine's font manager. Created and initialised (with the size
// of its glyph store, 1024) by the UI manager; it is not a child runnable.
// Fonts are not built yet.
#pragma once

#include <cstdint>

#include "framework/HvManager.h"
#include "render/device/HvTextOutput.h"

class HvFontMgr : public HvManager, public HvTextOutput {
public:
    static constexpr uint16_t kTypeId = 0;

    // The single instance, made on the first call.
    static HvFontMgr* GetInstance();
    // The instance, or null.
    static HvFontMgr* Existing() { return s_instance; }

    ~HvFontMgr() override;

    uint16_t GetTypeId() const override { return kTypeId; }
    HvRunnable* GetRunnable() override { return this; }
    int32_t RegisterHandlers() override;
    using HvManager::Initialize;
    // 0 on success.
    virtual int32_t Initialize(int32_t size);
    int32_t GetGlyphStore() const { return glyphStore_; }

    // ---- HvTextOutput
    void DrawTextAtPixel(float x, float y, const HvColor& colour, const std::u16string& text, float scaleX,
                         float scaleY) override;
    float TextWidth(const std::u16string& text, float scaleX) const override;
    float FontHeight(float scaleY) const override;

protected:
    int32_t glyphStore_ = 0;

private:
    HvFontMgr();

    static inline HvFontMgr* s_instance = nullptr;
};
