// The HUD message log's wrap over arbitrary input: the first bytes give the
// screen width and the font's metrics (spacing and eight glyph widths), the
// rest is a run of messages, each a length byte and its characters, the
// lengths up to 255 times a repeat byte so that long chat lines come too.
// Every message ends; at most six lines are kept; the kept lines, joined,
// end with the last message cut to 512 characters; every line but one that
// holds a single character too wide fits the screen.
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/ByteStream.h"
#include "render/tests/RenderTestDevice.h"
#include "ui/HvFontMgr.h"
#include "ui/fonts/HvFont.h"
#include "ui/hud/HudMessageLog.h"

namespace {

class Screen : public rendertest::CountingDevice {
public:
    explicit Screen(int32_t w) : w_(w) {}
    int32_t GetWidth() const override { return w_; }
    int32_t GetHeight() const override { return 480; }

private:
    int32_t w_;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    core::ByteReader in(data, size);
    const int32_t width = 1 + int32_t(in.U16() % 4096);
    const uint8_t spacing = in.U8();
    uint8_t widths[8];
    for (uint8_t& w : widths) w = in.U8();
    Screen screen(width);

    HvFontMgr* fonts = HvFontMgr::GetInstance();
    fonts->Initialize(256);
    static HvGlyphPage page;
    page.name = "f";
    page.columns = page.rows = 16;
    page.cellHeight = page.lineHeight = 12;
    page.textureWidth = page.textureHeight = 256;
    page.glyphs.assign(256, HvGlyph{});
    for (size_t i = 0; i < 256; ++i) page.glyphs[i].width = widths[i % 8];
    HvFont font;
    font.name = "f";
    font.spacing = spacing;
    font.page = &page;
    fonts->AddFont(font);
    fonts->AddFont(font);
    for (int32_t i = 0; i < fonts->GetFontCount(); ++i) const_cast<HvFont*>(fonts->GetFont(i))->page = &page;
    const HvFont* measured = fonts->GetFont(1);

    HudMessageLog log;
    log.Reset();
    while (in.Remaining()) {
        const uint32_t length = uint32_t(in.U8()) * (1 + in.U8() % 8);
        std::u16string text;
        for (uint32_t i = 0; i < length; ++i) text += char16_t(1 + (in.Remaining() ? in.U8() : uint8_t('x')) % 255);
        log.AddMessage(HvWString(text.c_str()), 0, HudMessageLog::kDefaultColour);
        const int32_t count = log.GetLineCount();
        if (count < 1 || count > HudMessageLog::kMaxLines) __builtin_trap();
        std::u16string joined;
        for (int32_t l = 0; l < count; ++l) {
            const std::u16string line(log.GetLine(l).GetBuffer());
            joined += line;
            // Every line is broken to the screen: only a single character
            // too wide for it stands wider.
            const bool fits = HudMessageLog::kLeft + measured->GetTextWidth(line) <= width;
            if (!fits && line.size() > 1) __builtin_trap();
        }
        const std::u16string cut = text.substr(0, HudMessageLog::kMaxMessage);
        const size_t tail = std::min(joined.size(), cut.size());
        if (joined.compare(joined.size() - tail, tail, cut, cut.size() - tail, tail) != 0) __builtin_trap();
    }
    delete fonts;
    return 0;
}
