// HvFontMgr: the UI's bitmap fonts and the one text mesh. The fonts come from
// the font file ("font.res": the texture's name, glyph pages, fonts); text is
// not drawn at once: each character becomes a quad appended to the mesh,
// which RenderText draws in one call and ResetText empties (the UI manager
// does both once a frame). The mesh is allocated once with the capacity
// (the requested count plus 128; 1152 before Initialize), so drawing text
// allocates nothing.
//
// Reading is bounded and all or nothing: a page's columns x rows above 65,536
// or above the bytes left / 10, a count past the end or a short file refuses
// the file (one log line, nothing changes); a page with a texture size of 0 is
// refused alone. A font without a page measures and draws with the least font.
//
// As the engine's text output it draws with the font named "default" when
// there is one with a page and a drawer for the text mesh is installed
// (HvUIDraw), else with the least font.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "framework/HvManager.h"
#include "render/device/HvTextOutput.h"
#include "ui/components/HvUISurface.h"
#include "ui/fonts/HvFont.h"

class HvFontMgr : public HvManager, public HvTextOutput {
public:
    static constexpr uint16_t kTypeId = 0;
    static constexpr int32_t kExtraQuads = 128;
    static constexpr int32_t kDefaultCapacity = 1152;

    // The single instance, made on the first call.
    static HvFontMgr* GetInstance();
    // The instance, or null.
    static HvFontMgr* Existing() { return s_instance; }

    ~HvFontMgr() override;

    uint16_t GetTypeId() const override { return kTypeId; }
    HvRunnable* GetRunnable() override { return this; }
    int32_t RegisterHandlers() override;
    using HvManager::Initialize;
    // Enables drawing with a capacity of size + 128 quads; 0.
    virtual int32_t Initialize(int32_t size);
    int32_t GetGlyphStore() const { return glyphStore_; }

    // False when the file cannot be opened ("ERROR: cannot open <path> for
    // read." in the log) or is refused.
    bool LoadFromFile(const char* path);
    bool LoadFromBytes(const uint8_t* data, size_t size, const char* what = "memory");
    void AddFont(const HvFont& font);
    void FindFontPage(HvFont& font) const;

    int32_t GetFontCount() const { return static_cast<int32_t>(fonts_.size()); }
    // Font i; a missing index gives font 0 (one log line a bad index), and
    // with no fonts at all a pageless font that draws with the least font.
    const HvFont* GetFont(int32_t i) const;
    const HvFont* FindFont(const char16_t* fontName) const;
    int32_t GetPageCount() const { return static_cast<int32_t>(pages_.size()); }
    const HvGlyphPage* GetPage(int32_t i) const
    {
        return i >= 0 && i < GetPageCount() ? pages_[size_t(i)].get() : nullptr;
    }
    const std::string& GetTextureFile() const { return textureFile_; }

    // x, y in pixels of the render device.
    void DrawTextAtPixel(const char16_t* text, float x, float y, const HvColor& colour, const HvFont* font,
                         float widthOverride = 0, float heightOverride = 0, float clipWidth = 0);
    // x, y as screen fractions; the overrides replace the device's size in
    // pixels when above 0; the clip width is in pixels (0 for none).
    void DrawText(const char16_t* text, float x, float y, const HvColor& colour, const HvFont* font,
                  float widthOverride = 0, float heightOverride = 0, float clipWidth = 0);
    void RenderText();
    void ResetText();
    void FlushText()
    {
        RenderText();
        ResetText();
    }
    const HvUISurface& GetTextMesh() const { return mesh_; }
    int32_t GetUsedQuads() const { return usedQuads_; }
    int32_t GetQuadCapacity() const { return capacity_; }
    bool IsEnabled() const { return enabled_ != 0; }

    // ---- HvTextOutput
    void DrawTextAtPixel(float x, float y, const HvColor& colour, const std::u16string& text, float scaleX,
                         float scaleY) override;
    float TextWidth(const std::u16string& text, float scaleX) const override;
    float FontHeight(float scaleY) const override;

protected:
    int32_t glyphStore_ = 0;

private:
    HvFontMgr();
    void BuildMesh();
    // The "default" font when it has a page and drawing is enabled.
    const HvFont* OutputFont() const;

    std::vector<std::unique_ptr<HvFont>> fonts_;
    std::vector<std::unique_ptr<HvGlyphPage>> pages_;
    // Each page's glyphs as drawn: the texture fractions, divided once when
    // the page is read rather than for every quad, and the width. The left
    // and right fractions are held after the vertex's z (always 1), as the
    // mesh lays them out, so that a vertex is written in a few wide stores.
    struct DrawnGlyph {
        float zLeft[2], zRight[2];
        float top, bottom;
        uint8_t width;
    };
    std::vector<std::vector<DrawnGlyph>> drawnGlyphs_;
    const std::vector<DrawnGlyph>* DrawnGlyphsOf(const HvGlyphPage* page) const;
    static int32_t TextWidthOf(const char16_t* text, const HvFont& font, const std::vector<DrawnGlyph>& drawn);
    void DrawGlyphs(const char16_t* text, const HvFont& font, const std::vector<DrawnGlyph>& drawn, float pen,
                    float y, float bottom, float limit, float px, float dx, float dy, const HvColor& colour);
    std::string textureFile_;
    HvUISurface mesh_{0};
    uint8_t enabled_ = 0;
    int32_t usedQuads_ = 0;
    int32_t capacity_ = kDefaultCapacity;
    HvFont leastFont_;
    mutable std::vector<int32_t> loggedBadFonts_;

    static inline HvFontMgr* s_instance = nullptr;
};
